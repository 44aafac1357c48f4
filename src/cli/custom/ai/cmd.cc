/*
 * Registers hooks that add hand-written commands to the generated `ai v1` groups and put some of
 * them in place of generated ones. AddCustomCommands stores the callbacks, and the engine hands
 * each one the group it is building. The parent getters here are shared by the `logs` commands:
 * each fetches a resource by ID through its own service, so that one Logs implementation serves
 * jobs, endpoints and Workbays.
 */
#include "cli/custom/ai/cmd.h"

#include <memory>

#include "cli/custom/ai/create.h"
#include "cli/custom/ai/create_interactive.h"
#include "cli/custom/ai/hardware.h"
#include "cli/custom/ai/lifecycle.h"
#include "cli/custom/ai/run.h"
#include "cli/custom/ai/ssh.h"
#include "cli/custom/ai/templates.h"
#include "cli/custom/ai/views.h"
#include "cli/api/engine/handles.h"
#include "cli/msp/common/parent_getter.h"
#include "sdk/services/tarvix/ai/v1/endpoint_service.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "sdk/services/tarvix/ai/v1/workbay_service.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"

namespace tarvix::ai {

namespace pb = ::tarvix::ai::v1;
using command::Command;
using msp::common::ParentGetter;

// The first lambda builds the service client from the SDK and the second calls Get on it;
// MSPParentGetter is generic over the request type and joins the two.
ParentGetter jobParent() {
  return msp::common::MSPParentGetter<pb::GetJobRequest>(
      [](std::shared_ptr<iface::SDK> sdk) { return services::ai::v1::Services(sdk).Job(); },
      [](services::ai::v1::JobService& s, const Context& ctx, pb::GetJobRequest& r) { return s.Get(ctx, r); });
}

namespace {

ParentGetter endpointParent() {
  return msp::common::MSPParentGetter<pb::GetEndpointRequest>(
      [](std::shared_ptr<iface::SDK> sdk) { return services::ai::v1::Services(sdk).Endpoint(); },
      [](services::ai::v1::EndpointService& s, const Context& ctx, pb::GetEndpointRequest& r) {
        return s.Get(ctx, r);
      });
}

}  // namespace

ParentGetter workbayParent() {
  return msp::common::MSPParentGetter<pb::GetWorkbayRequest>(
      [](std::shared_ptr<iface::SDK> sdk) { return services::ai::v1::Services(sdk).Workbay(); },
      [](services::ai::v1::WorkbayService& s, const Context& ctx, pb::GetWorkbayRequest& r) {
        return s.Get(ctx, r);
      });
}

void AddCustomCommands(engine::TreeHooks& hooks) {
  overrideLifecycleCommands(hooks);
  hooks.OnVersionGroup("ai", "v1", [](Command& v1) {
    v1.AddCommand(GetCmd());
    v1.AddCommand(ListCmd());
    v1.AddCommand(HardwareCmd());
    v1.AddCommand(InteractiveCreateCmd());
    // The table maps a resource type to the getter for its parent. This command accepts three
    // types, while those in the service groups below accept one each.
    auto logs = msp::common::Logs(
        "default", "vmapp_id", {{"aijob", jobParent()}, {"aiendpoint", endpointParent()}, {"workbay", workbayParent()}});
    logs->shortDesc = "Gets logs for the specified job, endpoint, or Workbay.";
    v1.AddCommand(logs);
  });
  hooks.OnServiceGroup("tarvix.ai.v1.JobService", [](engine::ServiceGroup& job) {
    // The generated Get goes before the hand-written one is added, so the group does not hold
    // both.
    job.Remove("Get");
    job.Add(JobGetCmd());
    job.Add(JobListCmd());
    // CreateCmd serves both groups: false builds the job form, true the endpoint form.
    job.Add(CreateCmd(false));
    job.Add(msp::common::Logs("default", "vmapp_id", {{"aijob", jobParent()}}));
    job.Add(JobSSHCmd());
    job.Add(RunCmd());
  });
  hooks.OnServiceGroup("tarvix.ai.v1.EndpointService", [](engine::ServiceGroup& endpoint) {
    endpoint.Remove("Get");
    endpoint.Add(EndpointGetCmd());
    endpoint.Add(EndpointListCmd());
    endpoint.Add(CreateCmd(true));
    endpoint.Add(msp::common::Logs("default", "vmapp_id", {{"aiendpoint", endpointParent()}}));
    endpoint.Add(EndpointSSHCmd());
  });
  hooks.OnServiceGroup("tarvix.ai.v1.WorkbayService",
                       [](engine::ServiceGroup& workbay) { workbay.Add(WorkbayTemplateCmd()); });
}

}  // namespace tarvix::ai
