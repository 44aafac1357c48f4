/*
 * Asks the server about an operation before the real call is made and decides from the answer
 * whether that call may follow. Run sends the check with the action, reads the result through
 * reflection into a resultView and prints its diagnostics. It then weighs a required recreation,
 * failed diagnostics, a dry run and the user's approval, in this order. True tells the caller to
 * go on, false that a dry run ends here, and an error that the operation is not to take place.
 */
#include "cli/interactive/preflight/preflight.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "base/term/terminal.h"
#include "cli/command/command.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/prompt/confirm.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/marshal_output.h"
#include "base/text/strings.h"
#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/grpcheader/reset_mask_header.h"
#include "sdk/status/status.h"
#include "tarvix/common/v1/preflight_check.pb.h"

namespace tarvix::interactive {

namespace {

namespace pb = google::protobuf;
using Check = common::v1::PreflightCheckContext;
using Diagnostic = common::v1::PreflightCheckDiagnostic;

// The parts of a result that the check reads, whatever message carries them.
struct resultView {
  // These point into the message that viewOf read, so that message must outlive the view.
  std::vector<const pb::Message*> diagnostics;
  std::string pathsRequireRecreate;
  bool requiresUserApproval = false;
};

const pb::FieldDescriptor* fieldOf(const pb::Message& m, const char* name, pb::FieldDescriptor::CppType type,
                                   bool repeated) {
  // Found by name, then checked for type and shape, because the reflection getters abort the
  // process on a field of another kind. On null the callers treat the field as not there.
  const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(name);
  if (!f || f->cpp_type() != type || f->is_repeated() != repeated) return nullptr;
  return f;
}

resultView viewOf(const pb::Message& m) {
  resultView v;
  const pb::Reflection* r = m.GetReflection();
  if (const auto* f = fieldOf(m, "diagnostics", pb::FieldDescriptor::CPPTYPE_MESSAGE, true)) {
    for (int i = 0; i < r->FieldSize(m, f); ++i) v.diagnostics.push_back(&r->GetRepeatedMessage(m, f, i));
  }
  if (const auto* f = fieldOf(m, "paths_require_recreate", pb::FieldDescriptor::CPPTYPE_STRING, false)) {
    v.pathsRequireRecreate = r->GetString(m, f);
  }
  if (const auto* f = fieldOf(m, "requires_user_approval", pb::FieldDescriptor::CPPTYPE_BOOL, false)) {
    v.requiresUserApproval = r->GetBool(m, f);
  }
  return v;
}

std::string stringField(const pb::Message& m, const char* name) {
  const auto* f = fieldOf(m, name, pb::FieldDescriptor::CPPTYPE_STRING, false);
  return f ? m.GetReflection()->GetString(m, f) : "";
}

// Does its own lookup instead of using fieldOf because the field may be an enum or an int32; both
// give a plain number. Anything else gives 0.
int severityOf(const pb::Message& m) {
  const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName("severity");
  if (!f || f->is_repeated()) return 0;
  if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) return m.GetReflection()->GetEnumValue(m, f);
  if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_INT32) return m.GetReflection()->GetInt32(m, f);
  return 0;
}

// Prints one diagnostic; true when it counts as a failed check.
bool report(const PreflightIO& io, const pb::Message& d) {
  // Builds "summary (path)" with the details on the line below; an empty path or empty details
  // drop out together with their brackets or line break.
  std::string text = stringField(d, "summary");
  if (std::string path = stringField(d, "path"); !path.empty()) text += " (" + path + ")";
  if (std::string details = stringField(d, "details"); !details.empty()) text += "\n" + details;
  // A warning alone lets the check pass. An unspecified severity, or a number this switch does not
  // name, is printed as an error and fails the check.
  switch (severityOf(d)) {
    case Diagnostic::WARNING:
      output::PrintWarn(*io.err, io.color, "Warning: " + text);
      return false;
    case Diagnostic::ERROR:
      output::PrintError(*io.err, io.color, "Error: " + text);
      return true;
    case Diagnostic::UNSPECIFIED:
      output::PrintError(*io.err, io.color, "Invalid preflight diagnostic: " + text);
      return true;
    default:
      output::PrintError(*io.err, io.color, "Unknown preflight diagnostic severity: " + text);
      return true;
  }
}

// The check sees the update as the real call will: with the reset-mask
// header of the request, unless the caller already put one there.
Result<Context> ensureResetMask(const Context& ctx, const pb::Message& request) {
  // The metadata is searched by the lower-case name, so the header's constant is lowered before
  // the lookup.
  std::string key = text::ToLower(grpcheader::kResetMaskHeader);
  if (const metadata::MD* md = metadata::OutgoingView(ctx); md != nullptr && md->count(key) != 0) return ctx;
  auto header = grpcheader::ResetMaskHeader(request);
  if (!header) return header.error();
  return metadata::AppendOutgoing(ctx, header->first, header->second);
}

// Two of the three flags at once. The command line refuses them before the
// run in its own words; this guards a caller that sets the options itself.
Error conflictingFlags() {
  return clierrors::NewInvalidArgumentError(
      errors::New("--dry-run, --no-preflight-check, and --auto-approve cannot be used together"));
}

}  // namespace

PreflightIO PreflightIOFromCommand(command::Command& cmd) {
  PreflightIO io;
  io.in = cmd.InOrStdin();
  io.out = cmd.OutOrStdout();
  io.err = cmd.ErrOrStderr();
  // A reader without a descriptor counts as no terminal, and Run then does not ask for approval.
  io.inputIsTerminal = io.in && io.in->Fd() >= 0 && term::IsTerminal(io.in->Fd());
  io.color = cli::ColorEnabled();
  io.render = [](const pb::Message& m) { return output::MarshalOutput(m, false); };
  return io;
}

void PreflightOptions::AddFlags(command::Command& cmd) {
  auto& flags = cmd.Flags();
  flags.BoolVar(&NoPreflightCheck, kNoPreflightCheckFlag, "", false, "Skip the server-side preflight check.");
  flags.BoolVar(&DryRun, kDryRunFlag, "", false,
                "Run only the server-side preflight check. Do not change the resource.");
  flags.BoolVar(&AutoApprove, kAutoApproveFlag, "", false,
                "Approve the operation when the preflight check requires user approval.");
  std::vector<std::string> group = {kNoPreflightCheckFlag, kDryRunFlag, kAutoApproveFlag};
  cmd.MarkFlagsMutuallyExclusive(group);
  flags::DocumentMutuallyExclusive(flags, group);
}

Result<bool> PreflightOptions::Run(const Context& ctx, command::Command& cmd, const pb::Message& request, int action,
                                   const PreflightCheckFunc& check) const {
  return Run(ctx, PreflightIOFromCommand(cmd), request, action, check);
}

Result<bool> PreflightOptions::Run(const Context& ctx, const PreflightIO& io, const pb::Message& request, int action,
                                   const PreflightCheckFunc& check) const {
  // Each flag counts as 0 or 1, so a sum above 1 means that two or three of them are set.
  if (int(NoPreflightCheck) + int(DryRun) + int(AutoApprove) > 1) return conflictingFlags();
  if (NoPreflightCheck) return true;
  Context callCtx = ctx;
  // The reset mask is added for an update alone; other actions are checked with the caller's
  // context as it is.
  if (action == Check::UPDATE) {
    auto withMask = ensureResetMask(ctx, request);
    if (!withMask) return clierrors::NewInternalError(withMask.error());
    callCtx = *withMask;
  }
  Check checkContext;
  checkContext.set_action(static_cast<Check::Action>(action));
  checkContext.set_tool("cli");
  auto result = check(callCtx, checkContext);
  if (!result) {
    // A server that does not implement the check cannot stop the operation, so it goes on; in a
    // dry run the answer is false, and the real call does not follow.
    if (status::CodeFromError(result.error()) == status::Code::Unimplemented) return !DryRun;
    return clierrors::NewExtraCallError(errors::Wrap(result.error(), "preflight check failed"));
  }
  if (!*result) return clierrors::NewInternalError(errors::New("the server returned an empty preflight result"));
  resultView view = viewOf(**result);
  bool failed = false;
  // report stands first in the ||, so the diagnostics after a failed one are still printed.
  for (const pb::Message* d : view.diagnostics) failed = report(io, *d) || failed;
  // The result is written before the verdicts below, so a dry run shows it even when one of them
  // then returns an error.
  if (DryRun) {
    auto rendered = io.render ? io.render(**result) : Result<std::string>(std::string());
    if (!rendered) return rendered.error();
    if (Error err = io.out->Write(*rendered + "\n")) return err;
  }
  if (action == Check::UPDATE && !view.pathsRequireRecreate.empty()) {
    return clierrors::NewInvalidArgumentError(
        errors::New("cannot update the resource: recreation is required for " + view.pathsRequireRecreate));
  }
  if (failed) return clierrors::NewInvalidArgumentError(errors::New("preflight check failed"));
  // Leaves before the approval question: a dry run changes nothing, so there is nothing to
  // approve.
  if (DryRun) return false;
  if (view.requiresUserApproval && !AutoApprove) {
    if (!io.inputIsTerminal) {
      output::PrintWarn(*io.err, io.color, kNoTerminalApprovalWarning);
      return true;
    }
    auto yes = Confirm(Streams{io.in, io.err, io.color}, "Approve the operation?", false);
    // A prompt that fails counts like a no: both end as cancelled by the user.
    if (!yes.ok() || !*yes) return clierrors::NewCancelledByUserError(errors::New("operation cancelled"));
  }
  return true;
}

}  // namespace tarvix::interactive
