// The preflight step of creates and updates: three flags after the proto
// flags, and the check right before the real call.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/api/engine/request.h"
#include "cli/api/engine/runs.h"
#include "cli/api/preflightstep/preflight_step.h"
#include "sdk/sdk.h"
#include "tarvix/common/v1/preflight_check.pb.h"

namespace tarvix::engine {

// A null method leaves state.preflight unset and adds no flags. RunPreflight tests the same two
// members, so such a command passes straight through it.
void AddPreflightFlags(command::Command& cmd, CommandState& state) {
  state.preflightMethod = preflightstep::MethodFor(*state.method->service(), *state.method->input_type());
  if (state.preflightMethod == nullptr) return;
  state.preflight = std::make_shared<interactive::PreflightOptions>();
  state.preflight->AddFlags(cmd);
}

Result<bool> RunPreflight(const Context& ctx, command::Command& cmd, const CommandState& state,
                          const cli::Deps& deps, google::protobuf::Message& request) {
  if (state.preflightMethod == nullptr || !state.preflight) return true;
  // Checked only once a preflight call is possible, so commands without the step don't fail here.
  if (!deps.SDK) return NoSDKError();
  // Any mode other than kUpdate is checked as a create.
  const bool update = state.mode == MethodMode::kUpdate;
  const int action = update ? common::v1::PreflightCheckContext::UPDATE : common::v1::PreflightCheckContext::CREATE;
  // The create method is handed on only for creates. An update passes null, and its check then
  // carries no filled-in parent ID, only what the update itself names.
  return state.preflight->Run(ctx, cmd, request, action,
                              preflightstep::CheckFunc(deps.SDK, *state.preflightMethod, request,
                                                       update ? nullptr : state.method));
}

}  // namespace tarvix::engine
