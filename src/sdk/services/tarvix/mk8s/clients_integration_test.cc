// The managed Kubernetes v1 clients against the fake cloud: what each call
// sends, where it goes and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/fake_reader_test.h"
#include "sdk/services/profile_sdk_test.h"
#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/mk8s/services.h"
#include "sdk/services/tarvix/mk8s/v1/cluster_service.h"
#include "sdk/services/tarvix/mk8s/v1/node_group_service.h"
#include "sdk/services/tarvix/mk8s/v1/node_image_version_service.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/common/v1/preflight_check.pb.h"
#include "tarvix/mk8s/v1/cluster.pb.h"
#include "tarvix/mk8s/v1/cluster_service.pb.h"
#include "tarvix/mk8s/v1/node_group.pb.h"
#include "tarvix/mk8s/v1/node_group_service.pb.h"
#include "tarvix/mk8s/v1/node_image_version_service.pb.h"

namespace tarvix::services::mk8s {
namespace {

namespace k1 = ::tarvix::mk8s::v1;
namespace common = ::tarvix::common::v1;

using fixture = testing::ProfileCloud<v1::Services>;
using testing::bg;

// The defaults make a project the profile's parent and set a tenant beside it. A test that needs a
// cluster as the parent passes its own IDs, because the prefix of an ID tells its kind.
fixture start(std::string parentID = "project-e00parent", std::string tenantID = "tenant-e00tenant") {
  return testing::StartProfileCloud<v1::Services>(std::move(parentID), std::move(tenantID));
}

using Call = std::function<void(const v1::Services&)>;

// Results are thrown away on purpose: the test looks at the path recorded by the fake cloud and
// the service whose address was resolved, so a call may fail and still pass here.
TEST(Mk8sClientsTest, CallsGoToTheirOwnServicePath) {
  struct Case {
    std::string method;
    Call call;
  };
  const std::vector<Case> cases = {
      {"/tarvix.mk8s.v1.ClusterService/GetUpgradeChecks",
       [](const v1::Services& s) {
         k1::GetClusterUpgradeChecksRequest r;
         (void)s.Cluster()->GetUpgradeChecks(bg(), r);
       }},
      {"/tarvix.mk8s.v1.ClusterService/ListControlPlaneVersions",
       [](const v1::Services& s) {
         k1::ListClusterControlPlaneVersionsRequest r;
         (void)s.Cluster()->ListControlPlaneVersions(bg(), r);
       }},
      {"/tarvix.mk8s.v1.NodeGroupService/Upgrade",
       [](const v1::Services& s) {
         k1::UpgradeNodeGroupRequest r;
         r.set_id("mk8snodegroup-e00ng");
         // Calling the mutable accessor is enough to mark the field as present in the request,
         // even though the message inside it stays empty.
         r.mutable_latest_infra_version();
         (void)s.NodeGroup()->Upgrade(bg(), r);
       }},
      {"/tarvix.mk8s.v1.NodeGroupService/GetCompatibilityMatrix",
       [](const v1::Services& s) {
         k1::GetNodeGroupCompatibilityMatrixRequest r;
         r.set_cluster_kubernetes_version("1.34");
         (void)s.NodeGroup()->GetCompatibilityMatrix(bg(), r);
       }},
      {"/tarvix.mk8s.v1.NodeImageVersionService/Search",
       [](const v1::Services& s) {
         k1::SearchNodeImageVersionsRequest r;
         (void)s.NodeImageVersion()->Search(bg(), r);
       }},
  };
  for (const auto& c : cases) {
    // A new cloud for each case keeps the recorded calls and resolved names of one case out of the
    // next.
    fixture f = start();
    c.call(f.services());
    const auto calls = f.env.fake->Calls();
    // This must be an ASSERT because calls[0] is read right after. It leaves the whole test, so
    // the cases after a failing one do not run.
    ASSERT_EQ(calls.size(), 1u) << c.method;
    EXPECT_EQ(calls[0].method, c.method);
    // The expected service ID is the path without its leading slash and method name. For
    // "/tarvix.mk8s.v1.NodeGroupService/Upgrade" the last slash is at index 32, so substr(1, 31)
    // gives "tarvix.mk8s.v1.NodeGroupService".
    EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{c.method.substr(1, c.method.rfind('/') - 1)}) << c.method;
  }
}

TEST(Mk8sClientsTest, PreflightCheckRoundTrip) {
  // The parent has to be a cluster ID here, as the preflight fill takes no other kind. With the
  // default project the parent checks at the end would find an empty string.
  fixture f = start("mk8scluster-e00clu", "");
  constexpr char kMethod[] = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
  // Holds the request as the server received it, so the checks below compare what was sent and not
  // merely what the caller built.
  k1::PreflightCheckNodeGroupRequest seen;
  f.env.fake->SetHandler(kMethod, [&](const google::protobuf::Message& request, google::protobuf::Message& response) {
    seen.CopyFrom(request);
    // A dynamic_cast to a reference throws on a wrong type instead of giving null, so a handler
    // set for the wrong method cannot go on silently.
    auto& out = dynamic_cast<k1::PreflightCheckNodeGroupResponse&>(response);
    auto* d = out.add_diagnostics();
    d->set_severity(common::PreflightCheckDiagnostic::WARNING);
    d->set_summary("preset is scarce");
    d->set_path("spec.template.resources.preset");
    out.set_paths_require_recreate("spec.template.resources");
    out.set_requires_user_approval(true);
    return grpc::Status::OK;
  });

  // No parent is set in the metadata, which leaves room for the fill; the other fields are there
  // to show that they survive it.
  k1::PreflightCheckNodeGroupRequest req;
  req.mutable_context()->set_action(common::PreflightCheckContext::UPDATE);
  req.mutable_context()->set_tool("cli");
  req.mutable_spec()->set_fixed_node_count(2);
  auto got = f.services().NodeGroup()->PreflightCheck(bg(), req);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  ASSERT_EQ(got->diagnostics_size(), 1);
  EXPECT_EQ(got->diagnostics(0).severity(), common::PreflightCheckDiagnostic::WARNING);
  EXPECT_EQ(got->diagnostics(0).summary(), "preset is scarce");
  EXPECT_EQ(got->diagnostics(0).path(), "spec.template.resources.preset");
  EXPECT_EQ(got->paths_require_recreate(), "spec.template.resources");
  EXPECT_TRUE(got->requires_user_approval());

  EXPECT_EQ(seen.context().action(), common::PreflightCheckContext::UPDATE);
  EXPECT_EQ(seen.context().tool(), "cli");
  EXPECT_EQ(seen.spec().fixed_node_count(), 2);
  // The parent was filled before sending, since the server already saw it.
  EXPECT_EQ(seen.metadata().parent_id(), "mk8scluster-e00clu");
  EXPECT_EQ(req.metadata().parent_id(), "mk8scluster-e00clu") << "the fill writes into the caller's request";
  EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{"tarvix.mk8s.v1.NodeGroupService"});
}

TEST(Mk8sClientsTest, PreflightCheckErrorsComeBackUnchanged) {
  fixture f = start();
  constexpr char kMethod[] = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
  // The fault replaces the answer of this one method, so the error text below can only come from
  // the injected status.
  f.env.fake->InjectFault(kMethod, {.code = grpc::StatusCode::UNIMPLEMENTED, .message = "no preflight here"});
  k1::PreflightCheckNodeGroupRequest req;
  auto got = f.services().NodeGroup()->PreflightCheck(bg(), req);
  ASSERT_FALSE(got.ok());
  // The match is by substring, so text added around the server's message does not break the test.
  EXPECT_NE(got.error().Message().find("no preflight here"), std::string::npos) << got.error().Message();
}

TEST(Mk8sClientsTest, OperationsAreReadAtTheServicesAddress) {
  fixture f = start();
  k1::CreateClusterRequest create;
  create.mutable_metadata()->set_name("k8s");
  auto op = f.services().Cluster()->Create(bg(), create);
  ASSERT_TRUE(op.ok()) << op.error().Message();

  auto clusters = f.services().Cluster();
  common::GetOperationRequest get;
  // The first dereference opens the Result and the second goes through the shared pointer inside
  // it, hence the ASSERT on op above.
  get.set_id((*op)->ID());
  auto again = clusters->GetOperation(bg(), get);
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_EQ((*again)->ID(), (*op)->ID());

  // One entry is for Create and one for GetOperation. Both name ClusterService, although the
  // second call travels on the OperationService path checked below.
  EXPECT_EQ(f.sdk->Resolved(),
            (std::vector<std::string>{"tarvix.mk8s.v1.ClusterService", "tarvix.mk8s.v1.ClusterService"}));
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1.OperationService/Get").size(), 1u);
}

}  // namespace
}  // namespace tarvix::services::mk8s
