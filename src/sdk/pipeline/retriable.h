// The retry classifier: which failures are worth another attempt. The call
// pipeline's retries and the operation pollers both ask it.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::pipeline {

// A failure of a network operation outside gRPC (the HTTP clients of token
// providers): the operation ("dial", "read", ...), whether it ran out of
// time, and the cause. Its text is "<op>: <cause>".
class NetworkError : public errors::ErrorImpl {
 public:
  NetworkError(std::string op, bool timeout, Error cause)
      : op_(std::move(op)), timeout_(timeout), cause_(std::move(cause)) {}
  std::string Message() const override { return QuotedMessage().text; }
  errors::QuotedText QuotedMessage() const override {
    errors::QuotedText out;
    out.Add(op_).Add(": ").Add(cause_.QuotedMessage());
    return out;
  }
  std::vector<Error> Unwrap() const override { return {cause_}; }
  const std::string& Op() const { return op_; }
  bool Timeout() const { return timeout_; }
  const Error& Cause() const { return cause_; }

 private:
  std::string op_;
  bool timeout_;
  Error cause_;
};

Error NewNetworkError(std::string op, bool timeout, const Error& cause);

// The first rule that applies decides:
//  1. no error: false;
//  2. a context cancellation or deadline expiry: false;
//  3. a service error: its first detail with a retry type decides (CALL:
//     true; NOTHING, UNIT_OF_WORK: false);
//  4. a gRPC status: ResourceExhausted and Unavailable are retried, Unknown
//     only for a proxy's 520-529 answer;
//  5. otherwise network timeouts, refused or reset dials and name
//     resolution failures are retried.
bool IsRetriableTarvixError(const Error& err);

// True when message holds "unexpected HTTP status code received from server: "
// directly followed by a number from 520 to 529.
bool hasUnexpectedHTTP52xStatus(std::string_view message);

}  // namespace tarvix::pipeline
