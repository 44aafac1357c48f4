// The call of a method that returns an operation and the operation ending,
// for both generations of the operation message.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/api/engine/request.h"
#include "cli/api/engine/runs.h"
#include "cli/api/engine/schema_info.h"
#include "cli/api/engine/service_table.h"
#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/operations/operation.h"

namespace tarvix::engine {

// A null entry or a false printsOperation only falls through to the schema tests, so the table can
// turn printing on but never off. The last test catches a service described without a get method,
// and a Delete method answers true before any of that is looked at.
bool PrintsOperation(const CommandState& state) {
  if (state.method->name().starts_with("Delete")) return true;
  if (state.entry != nullptr && state.entry->printsOperation) return true;
  if (IsWithoutGet(*state.method)) return true;
  return opending::DescribeService(*state.method->service()).get == nullptr;
}

// Sends the request once, by the invoke call that fits the method's operation generation. A failed
// call returns its error at once, so Finish only ever gets an operation the service returned.
Error InvokeAndFinish(const Context& ctx, command::Command& cmd, const log::Logger& logger,
                      const services::ServiceClient& client, const CommandState& state,
                      google::protobuf::Message& request, const opending::Options& options) {
  const opending::ServiceInfo service = opending::DescribeService(*state.method->service());
  if (ReturnsAlphaOperation(*state.method)) {
    auto op = client.InvokeAlphaOperation(ctx, MethodPath(state), request);
    if (!op) return op.error();
    return opending::Finish(ctx, cmd, logger, client, service, *op, options);
  }
  auto op = client.InvokeOperation(ctx, MethodPath(state), request);
  if (!op) return op.error();
  return opending::Finish(ctx, cmd, logger, client, service, *op, options);
}

}  // namespace tarvix::engine
