// The authentication error: a failure to obtain or use credentials.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::auth {

// Its text is the cause's text. It deliberately does not unwrap: whoever
// needs to tell a configuration or file failure from other authentication
// failures reads Cause().
class Error : public errors::ErrorImpl {
 public:
  explicit Error(tarvix::Error cause) : cause_(std::move(cause)) {}
  std::string Message() const override { return cause_.Message(); }
  errors::QuotedText QuotedMessage() const override { return cause_.QuotedMessage(); }
  const tarvix::Error& Cause() const { return cause_; }

 private:
  tarvix::Error cause_;
};

// Nil for a nil cause.
tarvix::Error NewError(const tarvix::Error& cause);

}  // namespace tarvix::auth
