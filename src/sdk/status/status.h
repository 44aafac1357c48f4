// gRPC status errors as error values.
//
// A failed call comes back from the transport as a status: a code, a message
// and packed details. StatusError is that status as a node of an error chain,
// so that classification (exit codes, retry decisions) can read the code out
// of any error that is or wraps one. This header stays free of gRPC: the
// codes are the 17 numbers every gRPC implementation shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::status {

enum class Code : int {
  OK = 0,
  Canceled = 1,
  Unknown = 2,
  InvalidArgument = 3,
  DeadlineExceeded = 4,
  NotFound = 5,
  AlreadyExists = 6,
  PermissionDenied = 7,
  ResourceExhausted = 8,
  FailedPrecondition = 9,
  Aborted = 10,
  OutOfRange = 11,
  Unimplemented = 12,
  Internal = 13,
  Unavailable = 14,
  DataLoss = 15,
  Unauthenticated = 16,
};

// "NotFound", "DeadlineExceeded", ...; a number outside the table gives
// "Code(<number>)".
std::string CodeName(Code code);

// One packed status detail (a google.protobuf.Any): the type URL and the
// serialized message. Unpacking is left to whoever knows the message type.
struct PackedDetail {
  std::string typeURL;
  std::string value;
};

struct Status {
  Code code = Code::OK;
  std::string message;
  std::vector<PackedDetail> details;
};

// A status as an error node. Its text is the conventional gRPC client form
// "rpc error: code = <CodeName> desc = <message>".
class StatusError : public errors::ErrorImpl {
 public:
  explicit StatusError(Status status) : status_(std::move(status)) {}
  std::string Message() const override { return QuotedMessage().text; }
  // The server's message is quoted.
  errors::QuotedText QuotedMessage() const override;
  const Status& GetStatus() const { return status_; }

 private:
  Status status_;
};

// The status as an error; an OK status is no error and gives nil.
Error NewError(Status status);
Error NewError(Code code, std::string message);

// The status of the first status error in err's chain, or nothing when the
// chain holds none (a nil error holds none either).
std::optional<Status> StatusFromError(const Error& err);

// The code of StatusFromError, or nothing.
std::optional<Code> CodeFromError(const Error& err);

}  // namespace tarvix::status
