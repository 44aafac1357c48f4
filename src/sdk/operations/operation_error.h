// The error of a failed operation, for every operation version:
// "operation failed [id=<id>, code=<n>]: <message>" with the operation's
// current ID and the status code as a number.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/errors/errors.h"

namespace tarvix::operations {

template <class Op>
class OperationError : public errors::ErrorImpl {
 public:
  OperationError(std::shared_ptr<Op> op, uint32_t code, std::string message)
      : op_(std::move(op)), code_(code), message_(std::move(message)) {}
  std::string Message() const override { return QuotedMessage().text; }
  // The operation's ID and status message are the server's.
  errors::QuotedText QuotedMessage() const override {
    errors::QuotedText out;
    out.Add("operation failed [id=").Quote(op_ ? op_->ID() : std::string());
    out.Add(fmt::format(", code={}]: ", code_)).Quote(message_);
    return out;
  }
  const std::shared_ptr<Op>& GetOperation() const { return op_; }
  uint32_t Code() const { return code_; }
  const std::string& StatusMessage() const { return message_; }

 private:
  std::shared_ptr<Op> op_;
  uint32_t code_;
  std::string message_;
};

}  // namespace tarvix::operations
