/*
 * Builds the error texts from stored fields on each call, caching nothing.
 */
#include "o11y/lokiapi/error_response.h"

#include <fmt/format.h>

namespace tarvix::lokiapi {

errors::QuotedText ErrorStatusCodeWithHeaders::QuotedMessage() const {
  errors::QuotedText out;
  // Only the server's text goes through Quote; the prefix is added as is.
  out.Add(fmt::format("code {}: ", StatusCode)).Quote(static_cast<const std::string&>(Response));
  return out;
}

std::string DecodeBodyError::Message() const {
  return fmt::format("decode {}: {}", content_type_, cause_.Message());
}

// The body is appended whole, with no length limit.
std::string DecodeBodyError::Detailed() const { return Message() + "\nbody: " + body_; }

}  // namespace tarvix::lokiapi
