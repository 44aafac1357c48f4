// The ending of every generated command whose call returned an operation:
// the ID alone under --async; otherwise the waiting notice, the wait, and
// the resource read again (or the finished operation) as the result.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/api/opending/service_calls.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::command {
class Command;
}  // namespace tarvix::command
namespace tarvix::log {
class Logger;
}  // namespace tarvix::log
namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations
namespace tarvix::alphaops {
class Operation;
}  // namespace tarvix::alphaops

namespace tarvix::opending {

// Reads the resource again after the wait.
using Reread = std::function<Result<std::unique_ptr<google::protobuf::Message>>(const Context& ctx)>;

struct Options {
  // --async: print only the operation ID.
  bool async = false;
  // Print the finished operation even when it names a resource (delete
  // commands). An operation whose request was a delete is treated so too.
  bool operationOutcome = false;
  // Replaces the read by the operation's resource ID with the service's Get
  // (edit commands read with their fetch request). Called only when the
  // operation names a resource.
  Reread reread;
  // --debug and --color; the global flags when unset.
  std::optional<bool> debug;
  std::optional<bool> color;
};

// Ends the run after the main call returned op. ctx is the run's call
// context (a reset-mask header on it travels with the polls and the read).
// Failures after the main call are ExtraCallErrors; a rendering error is
// returned as it is; a failed write of the result is an InternalError.
// Writes "Operation created" to logger unless async.
Error Finish(const Context& ctx, command::Command& cmd, const log::Logger& logger,
             const services::ServiceClient& client, const ServiceInfo& service,
             std::shared_ptr<operations::Operation> op, const Options& options);

// The same for the operations of the v1alpha1 services: they are polled
// quietly, without a progress view.
Error Finish(const Context& ctx, command::Command& cmd, const log::Logger& logger,
             const services::ServiceClient& client, const ServiceInfo& service,
             std::shared_ptr<alphaops::Operation> op, const Options& options);

// The usage of --async: the longer form promises the resource, read again
// after the wait.
std::string AsyncUsage(bool returnsResource);

// The notice on standard error before the wait: the CLI's words, and the
// IDs it quotes.
tokensanitizer::FixedText WaitingNotice(const std::string& operationID, const std::string& resourceID);

}  // namespace tarvix::opending
