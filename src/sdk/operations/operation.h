// A long-running operation: the operation message a mutating call returned,
// kept up to date by polling the operation service of the same connection.
// Every accessor reads the newest version of the message; a poll replaces it
// whole, so values handed out stay valid and unchanged.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/operations/operation_error.h"
#include "sdk/operations/operation_service.h"
#include "sdk/operations/unpack.h"
#include "sdk/operations/wait.h"
#include "sdk/pipeline/call.h"
#include "sdk/status/status.h"

namespace tarvix::common::v1 {
class ProgressTracker_WorkDone;
}  // namespace tarvix::common::v1

namespace tarvix::operations {

// A fraction and whether it is known.
using Fraction = std::pair<double, bool>;

class CurrentStep {
 public:
  virtual ~CurrentStep() = default;
  virtual std::string Description() const = 0;
  virtual std::optional<Time> FinishedAt() const = 0;
  virtual std::optional<Time> StartedAt() const = 0;
  // Null when the step reports none.
  virtual std::shared_ptr<const common::v1::ProgressTracker_WorkDone> WorkDone() const = 0;
  virtual Fraction WorkFraction() const = 0;
};

// The server's structured progress of the operation, read from the newest
// message at each call. Times are absent when the tracker has none.
class OperationProgressTracker {
 public:
  virtual ~OperationProgressTracker() = default;
  virtual std::string Description() const = 0;
  // The tracker's finish time, else the operation's, else the estimate.
  virtual std::optional<Time> EstimatedFinishedAt() const = 0;
  virtual std::optional<Time> FinishedAt() const = 0;
  virtual std::optional<Time> StartedAt() const = 0;
  virtual std::vector<std::shared_ptr<CurrentStep>> Steps() const = 0;
  // The share of the estimated time that has passed (1 once done).
  Fraction TimeFraction() const;
  virtual Fraction TimeFractionAt(Time now) const = 0;
  virtual std::shared_ptr<const common::v1::ProgressTracker_WorkDone> WorkDone() const = 0;
  // done / total ticks (1 once done); not clamped.
  virtual Fraction WorkFraction() const = 0;
};

class Operation {
 public:
  virtual ~Operation() = default;
  // The Unix epoch when the message has none.
  virtual Time CreatedAt() const = 0;
  virtual std::string CreatedBy() const = 0;
  virtual std::string Description() const = 0;
  // The message has a status.
  virtual bool Done() const = 0;
  virtual std::optional<Time> FinishedAt() const = 0;
  virtual std::string ID() const = 0;
  // Fetches the newest version unless done; returns this operation.
  // Failures: "can't get operation: …", or the new message's check failure
  // (the stored message stays).
  virtual Result<std::shared_ptr<Operation>> Poll(const Context& ctx, const pipeline::CallOptions& opts = {}) = 0;
  virtual std::shared_ptr<const google::protobuf::Message> ProgressData() const = 0;
  // Null when the message has no tracker.
  virtual std::shared_ptr<OperationProgressTracker> ProgressTracker() const = 0;
  virtual std::shared_ptr<const common::v1::Operation> Raw() const = 0;
  virtual std::shared_ptr<const google::protobuf::Message> Request() const = 0;
  virtual HeaderMap RequestHeaders() const = 0;
  virtual std::string ResourceID() const = 0;
  virtual std::optional<status::Status> Status() const = 0;
  virtual bool Successful() const = 0;
  // Polls every second until done. A finished operation comes back as
  // itself when it succeeded, else as NewError of it (which carries it);
  // transient poll failures are retried with a back-off, others end the
  // wait, and so does the end of ctx with ctx's error.
  virtual Result<std::shared_ptr<Operation>> Wait(const Context& ctx, const pipeline::CallOptions& opts = {}) = 0;
};

// The error of a failed operation; GetOperation gives the operation.
using Error = OperationError<Operation>;

// Checks and unpacks msg; the joined check failures and no operation when
// it is not valid.
Result<std::shared_ptr<Operation>> New(std::shared_ptr<const common::v1::Operation> msg,
                                       std::shared_ptr<OperationServiceClient> service);

// Nil for a successful operation; otherwise an Error (code 0 and an empty
// message while it has no status), wrapped in a service error when its
// status carries service-error details.
tarvix::Error NewError(const std::shared_ptr<Operation>& op);

// The operation Wait of op with other timing (tests).
Result<std::shared_ptr<Operation>> WaitWithTiming(const std::shared_ptr<Operation>& op, const Context& ctx,
                                                  const pipeline::CallOptions& opts, const WaitTiming& timing);

}  // namespace tarvix::operations
