// Read commands: one call, the response printed.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/api/engine/request.h"
#include "cli/api/engine/runs.h"
#include "cli/grpc/headers/headers.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/config/reader/reader.h"
#include "sdk/sdk.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

// Fails in two ways: a missing SDK gives the common no-SDK error, and a method path that maps to
// no service ID is reported as an internal error, since the user didn't choose that path.
Result<services::ServiceClient> ClientFor(const CommandState& state, const cli::Deps& deps) {
  if (!deps.SDK) return NoSDKError();
  auto id = services::ServiceIDOfMethod(MethodPath(state));
  if (!id) return clierrors::NewInternalError(id.error());
  return services::ServiceClient(deps.SDK, *id);
}

// The generated factory knows only message types compiled into the program, so the output type
// must be one of them. New() hands over ownership, which the unique_ptr takes.
std::unique_ptr<pb::Message> NewResponse(const CommandState& state) {
  return std::unique_ptr<pb::Message>(
      pb::MessageFactory::generated_factory()->GetPrototype(state.method->output_type())->New());
}

namespace {

Error runRead(command::Command& cmd, CommandState& state, const command::Args& args) {
  auto in = AssembleRequest(cmd, state, args);
  if (!in) return in.error();
  // Validate-only runs stop here with success, before the client is needed and before anything is
  // logged or sent.
  if (in->validatedOnly) return nullptr;
  auto client = ClientFor(state, *in->deps);
  if (!client) return client.error();
  LogRequest(*in->deps, *in->request);
  Context ctx = cmd.GetContext();
  // Only aggregated lists get the freshness context, and only when a config is there to give the
  // endpoint. Other reads keep the command's own context.
  if (IsAggregated(*state.method) && in->deps->SDKConfig) {
    ctx = headers::ContextWithListAggregatedFreshness(ctx, in->deps->SDKConfig->Endpoint(), *in->request);
  }
  auto reply = NewResponse(state);
  TARVIX_RETURN_IF_ERROR(
      services::InvokeMethod(*client->SDK(), ctx, MethodPath(state), *in->request, *reply, {}));
  // The text is made in full before printing, so a marshalling error leaves the output empty.
  auto text = output::MarshalOutput(*reply, false);
  if (!text) return text.error();
  return output::Println(cmd, *text);
}

}  // namespace

FamilyPlugin ReadPlugin() {
  FamilyPlugin p;
  p.makeRun = [](std::shared_ptr<CommandState> state) -> command::RunEFunc {
    return [state](command::Command& cmd, const command::Args& args) { return runRead(cmd, *state, args); };
  };
  return p;
}

}  // namespace tarvix::engine
