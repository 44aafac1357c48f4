// Operation commands: the call returns an operation, which
// FinishOperation ends.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/core/deps.h"
#include "cli/generated/engine/finish_operation.h"
#include "cli/generated/engine/request.h"
#include "cli/generated/engine/runs.h"
#include "sdk/operations/operation.h"

namespace tarvix::engine {

namespace {

Error runOperation(command::Command& cmd, CommandState& state, const command::Args& args) {
  auto in = AssembleRequest(cmd, state, args);
  if (!in) return in.error();
  if (in->validatedOnly) return nullptr;
  auto client = ClientFor(state, *in->deps);
  if (!client) return client.error();
  LogRequest(*in->deps, *in->request);
  Context ctx = cmd.GetContext();
  auto op = client->InvokeOperation(ctx, MethodPath(state), *in->request);
  if (!op) return op.error();
  OperationEnding ending;
  ending.cmd = &cmd;
  ending.state = &state;
  ending.deps = in->deps;
  ending.ctx = ctx;
  ending.client = &*client;
  ending.operation = *op;
  ending.async = state.async;
  ending.outcome = OutcomeOf(state);
  return FinishOperation(ending);
}

}  // namespace

FamilyPlugin OperationPlugin() {
  FamilyPlugin p;
  p.addFlags = [](command::Command& cmd, CommandState& state) {
    bool deletes = OutcomeOf(state) == Outcome::kOperation;
    cmd.Flags().BoolVar(&state.async, "async", "", false,
                        deletes ? "If set, returns operation id. Otherwise, waits for the operation to complete"
                                : "If set, returns operation id. Otherwise, waits for the operation to complete and "
                                  "returns its resource");
  };
  p.makeRun = [](std::shared_ptr<CommandState> state) -> command::RunEFunc {
    return [state](command::Command& cmd, const command::Args& args) { return runOperation(cmd, *state, args); };
  };
  return p;
}

}  // namespace tarvix::engine
