#include "cli/custom/ai/lifecycle.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <functional>
#include <memory>

#include "cli/aiassistant/assistant_env.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create.h"
#include "cli/errors/kinds.h"
#include "cli/api/engine/handles.h"
#include "cli/input/positional_args.h"
#include "cli/input/request_input.h"
#include "cli/validation/validator.h"
#include "sdk/operations/operation.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/endpoint_service.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"

namespace tarvix::ai {

using command::Command;
using google::protobuf::Message;

namespace {

using RequestMaker = std::function<std::unique_ptr<Message>()>;
using LifecycleCall = std::function<Result<std::shared_ptr<operations::Operation>>(
    const Context&, const std::shared_ptr<iface::SDK>&, const Message&)>;

constexpr char kAsyncUsage[] = "Return the operation in JSON or YAML, or its ID in text mode. Otherwise, wait for completion.";

template <class Request>
RequestMaker maker() {
  return [] { return std::make_unique<Request>(); };
}

// Puts a hand-written step before the generated run: the assistant's
// validation without a call, and the whole operation with --async in a
// structured format. Everything else is the generated command's own.
void overrideAsyncLifecycle(Command& cmd, RequestMaker make, LifecycleCall call) {
  engine::Wrapping wrapping;
  wrapping.usages["async"] = kAsyncUsage;
  wrapping.run = [make, call](Command& c, const command::Args& args, const command::RunEFunc& next) -> Error {
    if (aiassistant::IsValidateOnly()) {
      auto request = make();
      return validateLifecycleCommand(c, args, *request);
    }
    auto async = c.Flags().Lookup("async");
    if (async == nullptr) return clierrors::NewInternalError(errors::New("flag accessed but not defined: async"));
    if (async->value->String() == "true" && structuredKind(formatKind())) {
      auto request = make();
      if (Error err = readLifecycleRequest(c, args, *request)) return err;
      auto deps = cli::GetDepsFromContext(c.GetContext());
      if (!deps.ok()) return deps.error();
      auto op = call(c.GetContext(), (*deps)->SDK, *request);
      if (!op.ok()) return op.error();
      return printSubmissionResult(c, **op);
    }
    return next(c, args);
  };
  engine::Wrap(cmd, std::move(wrapping));
}

template <class Request, class Client, class Method>
LifecycleCall action(Client (services::ai::v1::Services::*client)() const, Method method) {
  return [client, method](const Context& ctx, const std::shared_ptr<iface::SDK>& sdk, const Message& request) {
    auto c = (services::ai::v1::Services(sdk).*client)();
    return ((*c).*method)(ctx, static_cast<const Request&>(request), pipeline::CallOptions{});
  };
}

}  // namespace

Error readLifecycleRequest(Command& cmd, const command::Args& args, Message& request) {
  auto positional = input::ParsePositionalArgs(args);
  if (!positional.ok()) return positional.error();
  auto idFlag = cmd.Flags().Lookup("id");
  if (idFlag == nullptr) return clierrors::NewInternalError(errors::New("flag accessed but not defined: id"));
  auto id = input::GetResourceID(positional->ID, idFlag->value->String());
  if (!id.ok()) return id.error();
  if (Error err = input::UnmarshalInput(*cmd.InOrStdin(), positional->Input, &request)) return err;
  // The command line's ID wins over the document's.
  if (!id->empty() || idFlag->changed) {
    const auto* field = request.GetDescriptor()->FindFieldByName("id");
    if (field != nullptr) request.GetReflection()->SetString(&request, field, *id);
  }
  return Error();
}

Error validateLifecycleCommand(Command& cmd, const command::Args& args, Message& request) {
  if (Error err = readLifecycleRequest(cmd, args, request)) return err;
  if (Error err = validation::Validate(request)) {
    if (errors::As<validation::ValidationError>(err) == nullptr) {
      return clierrors::NewInternalError(errors::Wrap(err, "create protovalidate validator"));
    }
    return clierrors::NewBadInputError(errors::Wrap(err, "validation failed"));
  }
  return Error();
}

void overrideLifecycleCommands(engine::TreeHooks& hooks) {
  using services::ai::v1::Services;
  hooks.OnServiceGroup("tarvix.ai.v1.JobService", [](engine::ServiceGroup& job) {
    overrideAsyncLifecycle(*job.Method("Restart"), maker<v1::RestartJobRequest>(),
                           action<v1::RestartJobRequest>(&Services::Job, &services::ai::v1::JobService::Restart));
    overrideAsyncLifecycle(*job.Method("Cancel"), maker<v1::CancelJobRequest>(),
                           action<v1::CancelJobRequest>(&Services::Job, &services::ai::v1::JobService::Cancel));
  });
  hooks.OnServiceGroup("tarvix.ai.v1.EndpointService", [](engine::ServiceGroup& endpoint) {
    overrideAsyncLifecycle(*endpoint.Method("Stop"), maker<v1::StopEndpointRequest>(),
                           action<v1::StopEndpointRequest>(&Services::Endpoint,
                                                           &services::ai::v1::EndpointService::Stop));
  });
}

}  // namespace tarvix::ai
