/*
 * Turns a protobuf message into a log value in two stages: the Of overloads copy and redact at
 * once, and Text renders the copy whenever it is asked for. MessageAttr wraps the result as a log
 * attribute, and LogGRPCRequest uses that for debug records. A null message_ stands for an absent
 * message throughout.
 */
#include "sdk/proto/redact/log_value.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include "sdk/proto/redact/sanitize.h"
#include "sdk/schemadocs/any_types.h"

namespace tarvix::redact {

RedactedMessage::RedactedMessage(std::unique_ptr<google::protobuf::Message> redacted)
    : message_(std::move(redacted)) {}

// Defined here because destroying message_ needs the full Message type, which the header only
// forward-declares.
RedactedMessage::~RedactedMessage() = default;

std::shared_ptr<const RedactedMessage> RedactedMessage::Of(const google::protobuf::Message& message) {
  // New() on the base class gives an object of the caller's concrete type, so CopyFrom gets
  // matching types.
  std::unique_ptr<google::protobuf::Message> copy(message.New());
  copy->CopyFrom(message);
  Sanitize(*copy);
  return std::shared_ptr<const RedactedMessage>(new RedactedMessage(std::move(copy)));
}

std::shared_ptr<const RedactedMessage> RedactedMessage::Of(const google::protobuf::Message* message) {
  if (message) return Of(*message);
  return std::shared_ptr<const RedactedMessage>(new RedactedMessage(nullptr));
}

std::string RedactedMessage::Text() const {
  if (!message_) return std::string();
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  printer.SetUseUtf8StringEscaping(true);
  printer.SetExpandAny(true);
  printer.SetFinder(schemadocs::AnyTypeFinder());
  // Fields the schema of this build does not know might be secret in the
  // schema the server uses; they are not shown.
  printer.SetHideUnknownFields(true);
  std::string out;
  printer.PrintToString(*message_, &out);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

log::Value RedactedMessage::LogValue() const {
  // Absent gives the empty value, while a present message with nothing to print gives the string
  // "".
  if (!message_) return log::Value();
  return log::StringValue(Text());
}

log::Attr MessageAttr(std::string key, const google::protobuf::Message& message) {
  return log::Any(std::move(key), std::shared_ptr<const log::LogValuer>(RedactedMessage::Of(message)));
}

void LogGRPCRequest(const log::Logger& logger, const google::protobuf::Message& request) {
  // Checked before MessageAttr is evaluated, since that call makes the deep copy.
  if (!logger.Enabled(log::Level::kDebug)) return;
  logger.Debug("grpc request", MessageAttr("data", request));
}

}  // namespace tarvix::redact
