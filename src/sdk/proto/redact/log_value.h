// How API messages reach logs. A message is never a log value itself: the
// only log value for one is a RedactedMessage, and the only way to make that
// is from a redacted deep copy, so an unredacted message cannot be logged
// through these types. Log messages with MessageAttr (or LogGRPCRequest);
// never pass a message's own text or JSON form to a logger.
#pragma once

#include <memory>
#include <string>

#include "base/log/logger.h"
#include "base/log/value.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::redact {

class RedactedMessage final : public log::LogValuer {
 public:
  // A redacted deep copy of message; message itself is not touched, so a
  // request can be logged just before it is sent and still go out whole.
  static std::shared_ptr<const RedactedMessage> Of(const google::protobuf::Message& message);
  // A null message stays absent (logged as an empty value).
  static std::shared_ptr<const RedactedMessage> Of(const google::protobuf::Message* message);

  ~RedactedMessage() override;
  RedactedMessage(const RedactedMessage&) = delete;
  RedactedMessage& operator=(const RedactedMessage&) = delete;

  // The redacted copy; null for an absent message.
  const google::protobuf::Message* message() const { return message_.get(); }
  // The copy's single-line text form ("" for an absent message).
  std::string Text() const;
  log::Value LogValue() const override;

 private:
  explicit RedactedMessage(std::unique_ptr<google::protobuf::Message> redacted);

  std::unique_ptr<google::protobuf::Message> message_;
};

// The attribute key=<redacted text form of message>. The copy is made now;
// its text only when a handler writes the record.
log::Attr MessageAttr(std::string key, const google::protobuf::Message& message);

// The debug record "grpc request" with the request, redacted, as "data".
// Nothing is copied when debug records are off.
void LogGRPCRequest(const log::Logger& logger, const google::protobuf::Message& request);

}  // namespace tarvix::redact
