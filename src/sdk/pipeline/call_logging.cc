/*
 * Wraps a call in two debug records that share one set of attributes, and hands the result of the
 * inner stages back unchanged. With debug logging off, the call goes straight through.
 */
#include "sdk/pipeline/call_logging.h"

#include <fmt/format.h>

#include "sdk/status/status.h"

namespace tarvix::pipeline {
namespace {

// "/pkg.Service/Method" → ("pkg.Service", "Method").
std::pair<std::string, std::string> splitMethod(const std::string& method) {
  // A missing leading slash is tolerated. A name with no other slash, such as "/Do", gives
  // ("unknown", "Do").
  std::string_view m = method;
  if (!m.empty() && m.front() == '/') m.remove_prefix(1);
  const size_t slash = m.find('/');
  if (slash == std::string_view::npos) return {"unknown", std::string(m)};
  return {std::string(m.substr(0, slash)), std::string(m.substr(slash + 1))};
}

}  // namespace

UnaryInterceptor CallLoggingInterceptor(sdklog::Logger logger) {
  return [logger](const Context& ctx, const std::string& method, const Message& request, Message& reply,
                  const CallOptions& opts, const UnaryInvoker& next) -> Error {
    // Tested first so that a disabled logger costs no attribute building.
    if (!logger.Enabled(sdklog::Level::Debug)) return next(ctx, method, request, reply, opts);
    auto [service, name] = splitMethod(method);
    std::vector<sdklog::Attr> attrs = {
        {"protocol", "grpc"}, {"grpc.component", "client"}, {"grpc.service", service},
        {"grpc.method", name},  {"grpc.method_type", "unary"},
    };
    if (auto deadline = ctx.Deadline()) {
      // Whole milliseconds, cut towards zero; negative when the deadline has already passed.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      attrs.push_back({"grpc.request.deadline_ms", std::to_string(left.count())});
    }
    const sdklog::Logger callLogger = logger.With(std::move(attrs));
    callLogger.Debug("started call");
    // Taken after the first record, so the measured time covers the inner stages and not the
    // writing of that record.
    const auto start = Clock::now();
    Error err = next(ctx, method, request, reply, opts);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // An error that yields no status code is logged as Unknown.
    const status::Code code = err ? status::CodeFromError(err).value_or(status::Code::Unknown) : status::Code::OK;
    std::vector<sdklog::Attr> done = {{"grpc.code", status::CodeName(code)}, {"grpc.time_ms", fmt::format("{:.3f}", ms)}};
    if (err) done.push_back(sdklog::ErrorAttr("grpc.error", err));
    callLogger.Debug("finished call", std::move(done));
    return err;
  };
}

}  // namespace tarvix::pipeline
