#include "cli/config/sdk_log_handler.h"

namespace tarvix::cli {
namespace {

log::Level toLevel(sdklog::Level level) { return static_cast<log::Level>(static_cast<int>(level)); }

class sdkLogHandler : public sdklog::Handler {
 public:
  explicit sdkLogHandler(log::Logger logger) : logger_(std::move(logger)) {}
  bool Enabled(sdklog::Level level) const override { return logger_.Enabled(toLevel(level)); }
  void Handle(sdklog::Level level, sdklog::Message message, const std::vector<sdklog::Attr>& attrs) override {
    logger_.LogAttrs(toLevel(level), message, convert(attrs));
  }
  void HandleHidden(sdklog::Level level, std::string_view message, const std::vector<sdklog::Attr>& attrs) override {
    logger_.LogFiltered(toLevel(level), message, convert(attrs));
  }

 private:
  static std::vector<log::Attr> convert(const std::vector<sdklog::Attr>& attrs) {
    std::vector<log::Attr> out;
    out.reserve(attrs.size());
    for (const auto& a : attrs) {
      // A value that quotes texts goes on as an error, whose message keeps
      // where, for the gate of the records.
      out.push_back(a.quotes.empty() ? log::String(a.key, a.value)
                                     : log::Err(a.key, errors::New(errors::QuotedText{a.value, a.quotes})));
    }
    return out;
  }

  log::Logger logger_;
};

}  // namespace

std::shared_ptr<sdklog::Handler> NewSDKLogHandler(log::Logger logger) {
  return std::make_shared<sdkLogHandler>(std::move(logger));
}

sdklog::Logger SDKLogger(const log::Logger& logger) { return sdklog::Logger(NewSDKLogHandler(logger)); }

}  // namespace tarvix::cli
