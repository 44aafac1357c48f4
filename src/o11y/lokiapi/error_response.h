// What a failed log API call reports: the error body of a non-200 answer
// with its status and trace headers, and the decoding failures of answers.
#pragma once

#include <string>

#include "base/errors/errors.h"
#include "o11y/lokiapi/json_record.h"
#include "o11y/lokiapi/optional.h"

namespace tarvix::lokiapi {

// The body of every non-200 answer: one JSON string.
inline constexpr char kErrorName[] = "Error";
using Error = StringAlias<kErrorName>;

// A non-200 answer with a readable error body, returned as the operation's
// error; callers find it in the chain (errors::As) for retry decisions.
struct ErrorStatusCodeWithHeaders : errors::ErrorImpl {
  LOKIAPI_FIELD(int, StatusCode)
  LOKIAPI_FIELD(OptString, TraceID)   // "Trace-Id", when present
  LOKIAPI_FIELD(OptString, XTraceID)  // "X-Trace-Id", when present
  LOKIAPI_FIELD(lokiapi::Error, Response)

  // "code 503: too many outstanding requests", the body quoted.
  std::string Message() const override { return QuotedMessage().text; }
  errors::QuotedText QuotedMessage() const override;
};

// A body that could not be decoded: "decode <content type>: <cause>". The
// raw body is kept so callers can show what the server said.
class DecodeBodyError : public errors::ErrorImpl {
 public:
  DecodeBodyError(std::string content_type, std::string body, errors::Error cause)
      : content_type_(std::move(content_type)), body_(std::move(body)), cause_(std::move(cause)) {}
  std::string Message() const override;
  std::vector<errors::Error> Unwrap() const override { return {cause_}; }
  // The message with the raw body on a line of its own: "body: ...".
  std::string Detailed() const;

  const std::string& ContentType() const { return content_type_; }
  const std::string& Body() const { return body_; }

 private:
  std::string content_type_, body_;
  errors::Error cause_;
};

// An answer of a media type other than JSON: "unexpected Content-Type: %s".
class ContentTypeError : public errors::ErrorImpl {
 public:
  explicit ContentTypeError(std::string content_type) : content_type_(std::move(content_type)) {}
  std::string Message() const override { return "unexpected Content-Type: " + content_type_; }
  const std::string& ContentType() const { return content_type_; }

 private:
  std::string content_type_;
};

}  // namespace tarvix::lokiapi
