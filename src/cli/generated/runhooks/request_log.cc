/*
 * Turns a request into a log attribute, through a registered formatter if there is one and
 * otherwise as redacted text. The formatter sits in one process-wide slot guarded by a mutex.
 */
#include "cli/generated/runhooks/request_log.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <memory>
#include <mutex>

#include "cli/output/filters/filters.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::runhooks {
namespace {

std::mutex& slotMutex() {
  // A function-local static is constructed on first use, so registering from another file's static
  // initialiser works whatever the initialisation order.
  static std::mutex m;
  return m;
}

RequestLogValue& slot() {
  static RequestLogValue fn;
  return fn;
}

bool secret(const google::protobuf::FieldDescriptor* field, const google::protobuf::Message&) {
  const auto& opts = field->options();
  return opts.GetExtension(tarvix::sensitive) || opts.GetExtension(tarvix::credentials);
}

}  // namespace

void SetRequestLogValue(RequestLogValue fn) {
  std::lock_guard lock(slotMutex());
  slot() = std::move(fn);
}

std::string redactedText(const google::protobuf::Message& request) {
  // Clearing works on a copy, since the caller still needs the secrets in the request itself.
  std::unique_ptr<google::protobuf::Message> copy(request.New());
  copy->CopyFrom(request);
  filters::cleanProtoFields(copy.get(), secret);
  google::protobuf::TextFormat::Printer printer;
  // Single-line mode leaves a space after the last field, which the loop below trims.
  printer.SetSingleLineMode(true);
  std::string out;
  printer.PrintToString(*copy, &out);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

log::Attr RequestAttr(std::string key, const google::protobuf::Message& request) {
  RequestLogValue fn;
  {
    std::lock_guard lock(slotMutex());
    // Copied under the lock and called after it is released, so a formatter that registers another
    // one or logs a request itself does not deadlock.
    fn = slot();
  }
  if (fn) return log::Attr{std::move(key), fn(request)};
  return log::String(std::move(key), redactedText(request));
}

}  // namespace tarvix::runhooks
