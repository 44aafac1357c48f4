// Server-side preflight checks before a create or update: the service
// examines the request and answers with diagnostics, the paths that would
// require recreating the resource, and whether the user must approve. The
// commands that offer a check register three flags and run the check before
// the real call.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::command {
class Command;
}  // namespace tarvix::command
namespace tarvix::common::v1 {
class PreflightCheckContext;
}  // namespace tarvix::common::v1

namespace tarvix::interactive {

inline constexpr char kNoPreflightCheckFlag[] = "no-preflight-check";
inline constexpr char kDryRunFlag[] = "dry-run";
inline constexpr char kAutoApproveFlag[] = "auto-approve";

inline constexpr char kNoTerminalApprovalWarning[] =
    "Warning: The preflight check requires user approval, but no terminal is available. The operation will proceed "
    "without confirmation. From approximately November 2026, this will fail without --auto-approve. Add "
    "--auto-approve to your scripts to approve the operation explicitly.";

// The check itself: the request's service is asked with the check context.
// The answer is any message with the fields diagnostics,
// paths_require_recreate and requires_user_approval (as the common
// PreflightCheckResult has them); null counts as no result.
using PreflightCheckFunc = std::function<Result<std::shared_ptr<const google::protobuf::Message>>(
    const Context& ctx, const common::v1::PreflightCheckContext& check)>;

// Where the check reports, and how: the command's streams.
struct PreflightIO {
  std::shared_ptr<io::Reader> in;   // the approval answer
  std::shared_ptr<io::Writer> out;  // the rendered result of a dry run
  std::shared_ptr<io::Writer> err;  // diagnostics and the approval question
  bool inputIsTerminal = false;     // the approval is asked only then
  bool color = false;               // warnings and errors coloured
  // The result as --format renders it, unpopulated fields left out.
  std::function<Result<std::string>(const google::protobuf::Message&)> render;
};

// The command's streams, --format and the colour setting of warnings.
PreflightIO PreflightIOFromCommand(command::Command& cmd);

struct PreflightOptions {
  bool NoPreflightCheck = false;
  bool DryRun = false;
  bool AutoApprove = false;

  // Registers --no-preflight-check, --dry-run and --auto-approve on the
  // command's own flags, as a mutually exclusive group.
  void AddFlags(command::Command& cmd);

  // Runs the check for action (a PreflightCheckContext action number) and
  // reports it. True: make the real call. False without an error: the
  // command ends successfully without it (a dry run).
  Result<bool> Run(const Context& ctx, const PreflightIO& io, const google::protobuf::Message& request, int action,
                   const PreflightCheckFunc& check) const;
  Result<bool> Run(const Context& ctx, command::Command& cmd, const google::protobuf::Message& request, int action,
                   const PreflightCheckFunc& check) const;
};

}  // namespace tarvix::interactive
