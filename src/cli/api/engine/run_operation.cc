// Operation commands: the call returns an operation, which the common
// operation ending finishes. Create commands can fill their request field by
// field first (--interactive).
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/core/deps.h"
#include "cli/api/engine/request.h"
#include "cli/api/engine/runs.h"
#include "cli/api/opending/finish.h"
#include "cli/api/opending/service_calls.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/fieldentry/entry.h"
#include "cli/interactive/fieldentry/prompts.h"
#include "cli/output/printer/marshal_output.h"
#include "sdk/operations/operation.h"
#include "sdk/sdk.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

namespace {

// The profile's tenant ID, else its parent ID, as metadata.parent_id of a
// request that names none yet.
void fillParentID(const cli::Deps& deps, pb::Message& request) {
  // Both descriptor checks come before any reflection call. message_type() is null for a field
  // that isn't a message, and the singular accessors below abort on a repeated field, so requests
  // of another shape are left untouched.
  const pb::FieldDescriptor* md = request.GetDescriptor()->FindFieldByName("metadata");
  if (!md || md->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE || md->is_repeated()) return;
  const pb::FieldDescriptor* parent = md->message_type()->FindFieldByName("parent_id");
  if (!parent || parent->cpp_type() != pb::FieldDescriptor::CPPTYPE_STRING || parent->is_repeated()) return;
  // The tenant ID comes first and wins. With tenant "t" and parent "p", the first pass writes "t"
  // and the second finds the field filled. A parent_id already in the request survives both
  // passes.
  for (const std::string& id : {deps.SDK->TenantID(), deps.SDK->ParentID()}) {
    // Skipping before MutableMessage matters, because that call would create an empty metadata in
    // the request even with no ID to write.
    if (id.empty()) continue;
    pb::Message* meta = request.GetReflection()->MutableMessage(&request, md);
    if (meta->GetReflection()->GetString(*meta, parent).empty()) meta->GetReflection()->SetString(meta, parent, id);
  }
}

// Edits the request in place. The parent ID goes in first, so the entry starts from a request that
// already has it. Needs a non-null deps.SDK, which fillParentID dereferences.
Error enterFields(command::Command& cmd, const cli::Deps& deps, pb::Message& request) {
  fillParentID(deps, request);
  interactive::Streams streams{cmd.InOrStdin(), cmd.OutOrStdout(), cli::ColorEnabled()};
  auto prompts = interactive::NewTerminalPrompts(streams, cmd.ErrOrStderr());
  interactive::EntryOptions options;
  options.shortDescription = cmd.shortDesc;
  options.color = cli::ColorEnabled();
  // A field without a flag of its name gets an empty usage text. The lambda borrows cmd, which
  // outlives the entry below.
  options.flagUsage = [&cmd](std::string_view name) -> std::string {
    command::FlagPtr flag = cmd.Flags().Lookup(std::string(name));
    return flag ? flag->usage : std::string();
  };
  // The preview shows what will be sent; the entry hides its secrets first.
  options.render = [](const pb::Message& m) { return output::MarshalOutput(m, false); };
  return interactive::InteractiveInput(*prompts, request, options);
}

Error runOperation(command::Command& cmd, CommandState& state, const command::Args& args) {
  auto in = AssembleRequest(cmd, state, args);
  if (!in) return in.error();
  if (in->validatedOnly) return nullptr;
  auto client = ClientFor(state, *in->deps);
  if (!client) return client.error();
  // Runs after ClientFor, which has refused a missing SDK, and before logging and the preflight
  // step, so both see the request with the entered fields.
  if (state.interactive) TARVIX_RETURN_IF_ERROR(enterFields(cmd, *in->deps, *in->request));
  LogRequest(*in->deps, *in->request);
  Context ctx = cmd.GetContext();
  auto proceed = RunPreflight(ctx, cmd, state, *in->deps, *in->request);
  if (!proceed) return proceed.error();
  if (!*proceed) return nullptr;
  opending::Options options;
  options.async = state.async;
  options.operationOutcome = PrintsOperation(state);
  // The ending takes a logger by reference, so a run without one gets a logger that discards its
  // lines.
  const log::Logger logger = in->deps->Logger ? *in->deps->Logger : log::Logger::Discard();
  return InvokeAndFinish(ctx, cmd, logger, *client, state, *in->request, options);
}

}  // namespace

FamilyPlugin OperationPlugin() {
  FamilyPlugin p;
  p.addFlags = [](command::Command& cmd, CommandState& state) {
    // The flag writes straight into the command's state, where runOperation reads it after
    // parsing. The negation makes the usage text promise a resource only when the ending prints
    // one.
    cmd.Flags().BoolVar(&state.async, "async", "", false, opending::AsyncUsage(!PrintsOperation(state)));
    if (state.mode == MethodMode::kCreate) {
      cmd.Flags().BoolVar(&state.interactive, "interactive", "i", false,
                          "If set, suggests to insert field values in interactive mode");
    }
  };
  p.addTrailingFlags = [](command::Command& cmd, CommandState& state) {
    if (state.mode == MethodMode::kCreate) AddPreflightFlags(cmd, state);
  };
  p.makeRun = [](std::shared_ptr<CommandState> state) -> command::RunEFunc {
    // The copied shared_ptr keeps the state alive as long as the run function, since the flags
    // hold addresses inside it.
    return [state](command::Command& cmd, const command::Args& args) { return runOperation(cmd, *state, args); };
  };
  return p;
}

}  // namespace tarvix::engine
