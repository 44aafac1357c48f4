// The ending of every command whose call returned an operation (operation,
// update and edit commands): the operation ID with --async, otherwise the
// waiting notice, the wait and the outcome.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli
namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations
namespace tarvix::services {
class ServiceClient;
}  // namespace tarvix::services

namespace tarvix::engine {

struct CommandState;

enum class Outcome {
  kReRead,     // the resource the operation names, read again with the service's Get
  kOperation,  // the finished operation
};

struct OperationEnding {
  command::Command* cmd = nullptr;
  const CommandState* state = nullptr;
  std::shared_ptr<const cli::Deps> deps;
  // The run's call context: metadata attached for the main call (a reset
  // mask) travels with the polls and the re-read.
  Context ctx;
  const services::ServiceClient* client = nullptr;
  std::shared_ptr<operations::Operation> operation;
  bool async = false;
  Outcome outcome = Outcome::kReRead;
};

Error FinishOperation(const OperationEnding& ending);

// The outcome of a method by its name: delete methods print the operation.
Outcome OutcomeOf(const CommandState& state);

}  // namespace tarvix::engine
