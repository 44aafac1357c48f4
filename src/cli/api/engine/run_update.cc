// Update commands: patch or full mode, the reset mask (sent as X-ResetMask
// in patch mode), label edits on top of the current labels, the diff shown
// before sending, then the common operation ending, or the service's answer
// printed for an update that returns no operation. One call context
// carries the header through the diff's read, the update, the polls and the
// final read.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <optional>

#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/flags/reset_mask.h"
#include "cli/api/engine/request.h"
#include "cli/api/engine/runs.h"
#include "cli/api/opending/finish.h"
#include "cli/api/opending/service_calls.h"
#include "cli/api/updaterun/update_run.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/operations/operation.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

namespace {

bool answersWithOperation(const CommandState& state) {
  return ReturnsOperation(*state.method) || ReturnsAlphaOperation(*state.method);
}

updaterun::UpdateFlagValues& valuesOf(CommandState& state) {
  return *static_cast<updaterun::UpdateFlagValues*>(state.familyData.get());
}

Error mergeClearMask(const std::vector<std::string>& paths, Assembled& in) {
  if (paths.empty()) return nullptr;
  auto cleared = flags::ResetMaskByPaths(paths);
  if (!cleared) return clierrors::NewBadInputError(errors::Wrap(cleared.error(), "parse --clear-mask"));
  if (!in.resetMask) in.resetMask = mask::New();
  if (Error err = in.resetMask->Merge(cleared->get())) return clierrors::NewInternalError(err);
  return nullptr;
}

Error runUpdate(command::Command& cmd, CommandState& state, const command::Args& args) {
  updaterun::UpdateFlagValues& values = valuesOf(state);
  const opending::ServiceInfo service = opending::DescribeService(*state.method->service());
  const Context ctx = cmd.GetContext();
  flags::UpdateMode mode;
  std::optional<services::ServiceClient> client;
  std::unique_ptr<updaterun::CurrentResource> current;

  AssembleOptions options;
  options.withInputMask = true;
  options.beforeInput = [&](const std::string& positionalInput) -> Error {
    auto decided = updaterun::DecideUpdateMode(cmd.Flags(), positionalInput);
    if (!decided) return decided.error();
    mode = *decided;
    return nullptr;
  };
  options.beforeMerge = [&](Assembled& in) -> Error {
    TARVIX_RETURN_IF_ERROR(mergeClearMask(values.clearMask, in));
    // A mask the header cannot carry is refused before the read of the
    // labels, the first call.
    TARVIX_RETURN_IF_ERROR(updaterun::CheckPatchResetMask(mode, in.resetMask.get(), in.inputMask.get()));
    // Validate-only mode sends nothing, not even the read of the labels.
    if (in.validateOnlyMode) return nullptr;
    auto made = ClientFor(state, *in.deps);
    if (!made) return made.error();
    client.emplace(std::move(*made));
    current = std::make_unique<updaterun::CurrentResource>(
        *client, service.get, updaterun::ResourceIDForRead(*state.request, *in.request));
    return updaterun::ApplyLabelEdits(ctx, cmd.Flags(), state.labels, state.request.get(), *current);
  };
  // Validate-only mode checks what the update would change; the rules of the
  // fields it leaves alone are for the resource as the service holds it.
  options.validationScope = [&](const Assembled& in) {
    return updaterun::ChangedByUpdate(mode, *in.request, in.resetMask.get(), in.inputMask.get());
  };
  auto in = AssembleRequest(cmd, state, args, options);
  if (!in) return in.error();
  if (in->validatedOnly) return nullptr;

  const log::Logger logger =
      updaterun::ModeLogger(in->deps->Logger ? *in->deps->Logger : log::Logger::Discard(), mode);
  if (!in->resetMask) in->resetMask = mask::New();
  auto callCtx = updaterun::AttachPatchResetMask(ctx, mode, *in->resetMask, in->inputMask.get(), logger);
  if (!callCtx) return callCtx.error();
  LogRequest(logger, *in->request);
  auto proceed = RunPreflight(*callCtx, cmd, state, *in->deps, *in->request);
  if (!proceed) return proceed.error();
  if (!*proceed) return nullptr;
  if (values.diff) TARVIX_RETURN_IF_ERROR(updaterun::ConfirmDiff(*callCtx, cmd, *current, *in->request));

  if (!answersWithOperation(state)) {
    // The service answers with the update's result: printed as it comes,
    // with nothing to wait for and nothing to read again.
    auto reply = NewResponse(state);
    TARVIX_RETURN_IF_ERROR(services::InvokeMethod(*client->SDK(), *callCtx, MethodPath(state), *in->request, *reply, {}));
    auto text = output::MarshalOutput(*reply, false);
    if (!text) return text.error();
    return output::Println(cmd, *text);
  }
  opending::Options ending;
  ending.async = values.async;
  ending.operationOutcome = PrintsOperation(state);
  return InvokeAndFinish(*callCtx, cmd, logger, *client, state, *in->request, ending);
}

}  // namespace

FamilyPlugin UpdatePlugin() {
  FamilyPlugin p;
  p.addFlags = [](command::Command& cmd, CommandState& state) {
    auto values = std::make_shared<updaterun::UpdateFlagValues>();
    // The diff compares the resource the request names (its metadata.id)
    // with the one the service holds: an update by other means (the bulk
    // replacement of a parent's resources) has none to show.
    const pb::FieldDescriptor* metadata = state.method->input_type()->FindFieldByName("metadata");
    bool canRead = opending::DescribeService(*state.method->service()).get != nullptr && metadata != nullptr &&
                   metadata->message_type() != nullptr && IsResourceMetadata(*metadata->message_type());
    updaterun::AddUpdateFlags(cmd.Flags(), values.get(), canRead, !PrintsOperation(state),
                              answersWithOperation(state));
    state.familyData = values;
  };
  p.addTrailingFlags = AddPreflightFlags;
  p.makeRun = [](std::shared_ptr<CommandState> state) -> command::RunEFunc {
    return [state](command::Command& cmd, const command::Args& args) { return runUpdate(cmd, *state, args); };
  };
  return p;
}

}  // namespace tarvix::engine
