#include "o11y/lokiapi/error_response.h"

#include <fmt/format.h>

namespace tarvix::lokiapi {

std::string ErrorStatusCodeWithHeaders::Message() const {
  return fmt::format("code {}: {}", StatusCode, static_cast<const std::string&>(Response));
}

std::string DecodeBodyError::Message() const {
  return fmt::format("decode {}: {}", content_type_, cause_.Message());
}

std::string DecodeBodyError::Detailed() const { return Message() + "\nbody: " + body_; }

}  // namespace tarvix::lokiapi
