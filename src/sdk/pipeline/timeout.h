// Time limits on calls. The SDK sets two: the auth timeout around
// authentication and the call, and the request timeout around all attempts
// of a call. Running out of a limit the SDK set is a TimeoutError; a deadline
// of the caller's own comes back unchanged.
#pragma once

#include <string>

#include "base/context/context.h"
#include "sdk/pipeline/call.h"

namespace tarvix::pipeline {

// "corekit request timeout: <wrapped>"; unwraps to the expired call's error.
class TimeoutError : public errors::ErrorImpl {
 public:
  explicit TimeoutError(Error wrapped) : wrapped_(std::move(wrapped)) {}
  std::string Message() const override { return QuotedMessage().text; }
  errors::QuotedText QuotedMessage() const override {
    errors::QuotedText out;
    out.Add("corekit request timeout: ").Add(wrapped_.QuotedMessage());
    return out;
  }
  std::vector<Error> Unwrap() const override { return {wrapped_}; }

 private:
  Error wrapped_;
};

Error NewTimeoutError(const Error& wrapped);

// True when err is, or carries the gRPC code of, a deadline expiry.
bool IsDeadlineExceeded(const Error& err);

UnaryInterceptor UnaryClientTimeoutInterceptor(Clock::duration limit);

}  // namespace tarvix::pipeline
