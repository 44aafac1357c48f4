// The managed Kubernetes v1 clients against the fake cloud: what each call
// sends, where it goes and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/conn/registry.h"
#include "sdk/fake_reader_test.h"
#include "sdk/services/profile_sdk_test.h"
#include "sdk/metadata/metadata.h"
#include "sdk/operations/operation.h"
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"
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

fixture start(std::string parentID = "project-e00parent", std::string tenantID = "tenant-e00tenant") {
  return testing::StartProfileCloud<v1::Services>(std::move(parentID), std::move(tenantID));
}

using Call = std::function<void(const v1::Services&)>;

TEST(Mk8sClientsTest, ServicesAreRegisteredUnderMk8s) {
  v1::RegisterServiceNames();
  for (const auto& id : v1::ServiceIDs()) {
    EXPECT_EQ(conn::APIServiceName(id).value_or(""), "mk8s") << id;
  }
  EXPECT_EQ(v1::ServiceIDs().size(), 3u);
}

TEST(Mk8sClientsTest, ParentIDFill) {
  grpcheader::RegisterSDKResetMaskHook();  // the update case sends its mask
  struct Case {
    std::string name;
    std::string parentID, tenantID;
    std::string method;
    Call call;
    std::string want;      // in the request sent; empty: nothing to find
    std::string unwanted;  // not in the request sent
  };
  const Call listClusters = [](const v1::Services& s) {
    k1::ListClustersRequest r;
    (void)s.Cluster()->List(bg(), r);
  };
  const Call clusterByName = [](const v1::Services& s) {
    common::GetByNameRequest r;
    r.set_name("k8s");
    (void)s.Cluster()->GetByName(bg(), r);
  };
  const Call createCluster = [](const v1::Services& s) {
    k1::CreateClusterRequest r;
    (void)s.Cluster()->Create(bg(), r);
  };
  const Call listNodeGroups = [](const v1::Services& s) {
    k1::ListNodeGroupsRequest r;
    (void)s.NodeGroup()->List(bg(), r);
  };
  const Call createNodeGroup = [](const v1::Services& s) {
    k1::CreateNodeGroupRequest r;
    (void)s.NodeGroup()->Create(bg(), r);
  };
  const Call preflight = [](const v1::Services& s) {
    k1::PreflightCheckNodeGroupRequest r;
    r.mutable_context()->set_action(common::PreflightCheckContext::CREATE);
    (void)s.NodeGroup()->PreflightCheck(bg(), r);
  };
  constexpr char kListClusters[] = "/tarvix.mk8s.v1.ClusterService/List";
  constexpr char kCreateCluster[] = "/tarvix.mk8s.v1.ClusterService/Create";
  constexpr char kPreflight[] = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
  const std::vector<Case> cases = {
      {"cluster list takes the project parent", "project-e00proj", "tenant-e00tnt", kListClusters, listClusters,
       R"("parent_id":"project-e00proj")", ""},
      {"cluster list takes neither tenant ID", "tenant-e00aa", "tenant-e00bb", kListClusters, listClusters, "",
       "parent_id"},
      {"cluster list falls back to a project-kind tenant ID", "", "project-e00tnt", kListClusters, listClusters,
       R"("parent_id":"project-e00tnt")", ""},
      {"aggregated cluster list takes the project parent", "project-e00proj", "",
       "/tarvix.mk8s.v1.ClusterService/ListAggregated",
       [](const v1::Services& s) {
         k1::ListAggregatedClustersRequest r;
         (void)s.Cluster()->ListAggregated(bg(), r);
       },
       R"("parent_id":"project-e00proj")", ""},
      {"cluster by name takes the tenant when the parent is ill-formed", "not an id", "tenant-e00tnt",
       "/tarvix.mk8s.v1.ClusterService/GetByName", clusterByName, R"("parent_id":"tenant-e00tnt")", ""},
      {"node group by name takes a parent of any kind", "mk8scluster-e00clu", "",
       "/tarvix.mk8s.v1.NodeGroupService/GetByName",
       [](const v1::Services& s) {
         common::GetByNameRequest r;
         (void)s.NodeGroup()->GetByName(bg(), r);
       },
       R"("parent_id":"mk8scluster-e00clu")", ""},
      {"cluster create writes only the parent into new metadata", "project-e00proj", "tenant-e00tnt", kCreateCluster,
       createCluster, R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"cluster create ignores a tenant ID", "", "tenant-e00tnt", kCreateCluster, createCluster, "", "metadata"},
      {"cluster create keeps the caller's parent", "project-e00proj", "", kCreateCluster,
       [](const v1::Services& s) {
         k1::CreateClusterRequest r;
         r.mutable_metadata()->set_parent_id("project-e00mine");
         (void)s.Cluster()->Create(bg(), r);
       },
       R"("parent_id":"project-e00mine")", "e00proj"},
      {"node group list takes a cluster parent", "mk8scluster-e00clu", "", "/tarvix.mk8s.v1.NodeGroupService/List",
       listNodeGroups, R"("parent_id":"mk8scluster-e00clu")", ""},
      {"node group list skips a project parent", "project-e00proj", "tenant-e00tnt",
       "/tarvix.mk8s.v1.NodeGroupService/List", listNodeGroups, "", "parent_id"},
      {"node group create takes a cluster parent", "mk8scluster-e00clu", "tenant-e00tnt",
       "/tarvix.mk8s.v1.NodeGroupService/Create", createNodeGroup, R"("metadata":{"parent_id":"mk8scluster-e00clu"})",
       ""},
      {"node group create skips a project parent", "project-e00proj", "", "/tarvix.mk8s.v1.NodeGroupService/Create",
       createNodeGroup, "", "metadata"},
      {"preflight takes a cluster parent", "mk8scluster-e00clu", "tenant-e00tnt", kPreflight, preflight,
       R"("parent_id":"mk8scluster-e00clu")", ""},
      {"preflight skips IDs that are not clusters", "project-e00proj", "tenant-e00tnt", kPreflight, preflight, "",
       "metadata"},
      {"node group update is not filled", "mk8scluster-e00clu", "", "/tarvix.mk8s.v1.NodeGroupService/Update",
       [](const v1::Services& s) {
         k1::UpdateNodeGroupRequest r;
         r.mutable_metadata()->set_id("mk8snodegroup-e00ng");
         (void)s.NodeGroup()->Update(bg(), r);
       },
       "", "parent_id"},
      {"search names no parent", "project-e00proj", "", "/tarvix.mk8s.v1.NodeImageVersionService/Search",
       [](const v1::Services& s) {
         k1::SearchNodeImageVersionsRequest r;
         r.set_region("eu-north1");
         (void)s.NodeImageVersion()->Search(bg(), r);
       },
       R"("region":"eu-north1")", "parent"},
  };
  for (const auto& c : cases) {
    fixture f = start(c.parentID, c.tenantID);
    c.call(f.services());
    const auto calls = f.env.fake->CallsTo(c.method);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    const std::string& sent = calls[0].requestJSON;
    if (!c.want.empty()) EXPECT_NE(sent.find(c.want), std::string::npos) << c.name << ": " << sent;
    if (!c.unwanted.empty()) EXPECT_EQ(sent.find(c.unwanted), std::string::npos) << c.name << ": " << sent;
  }
}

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
    fixture f = start();
    c.call(f.services());
    const auto calls = f.env.fake->Calls();
    ASSERT_EQ(calls.size(), 1u) << c.method;
    EXPECT_EQ(calls[0].method, c.method);
    EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{c.method.substr(1, c.method.rfind('/') - 1)}) << c.method;
  }
}

TEST(Mk8sClientsTest, UpdateSendsTheResetMaskOnce) {
  grpcheader::RegisterSDKResetMaskHook();
  struct Case {
    std::string name;
    std::string callerMask;  // already in the caller's context; empty: none
    std::function<void(const v1::Services&, const Context&)> update;
    std::string method;
  };
  const auto updateCluster = [](const v1::Services& s, const Context& ctx) {
    k1::UpdateClusterRequest r;
    r.mutable_metadata()->set_id("mk8scluster-e00clu");
    r.mutable_spec()->mutable_control_plane()->set_version("1.31");
    (void)s.Cluster()->Update(ctx, r);
  };
  const auto updateNodeGroup = [](const v1::Services& s, const Context& ctx) {
    k1::UpdateNodeGroupRequest r;
    r.mutable_metadata()->set_id("mk8snodegroup-e00ng");
    r.mutable_spec()->set_fixed_node_count(2);
    (void)s.NodeGroup()->Update(ctx, r);
  };
  const std::vector<Case> cases = {
      {"cluster: computed from the request", "", updateCluster, "/tarvix.mk8s.v1.ClusterService/Update"},
      {"cluster: the caller's own", "spec.custom", updateCluster, "/tarvix.mk8s.v1.ClusterService/Update"},
      {"node group: computed from the request", "", updateNodeGroup, "/tarvix.mk8s.v1.NodeGroupService/Update"},
      {"node group: the caller's own", "spec.custom", updateNodeGroup, "/tarvix.mk8s.v1.NodeGroupService/Update"},
  };
  for (const auto& c : cases) {
    fixture f = start();
    Context ctx = bg();
    if (!c.callerMask.empty()) ctx = metadata::SetOutgoing(ctx, "X-ResetMask", c.callerMask);
    c.update(f.services(), ctx);
    const auto calls = f.env.fake->CallsTo(c.method);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    const auto masks = calls[0].Values("x-resetmask");
    ASSERT_EQ(masks.size(), 1u) << c.name;
    if (c.callerMask.empty()) {
      EXPECT_NE(masks[0].find("spec"), std::string::npos) << c.name << ": " << masks[0];
    } else {
      EXPECT_EQ(masks[0], c.callerMask) << c.name;
    }
  }
}

TEST(Mk8sClientsTest, PreflightCheckRoundTrip) {
  fixture f = start("mk8scluster-e00clu", "");
  constexpr char kMethod[] = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
  k1::PreflightCheckNodeGroupRequest seen;
  f.env.fake->SetHandler(kMethod, [&](const google::protobuf::Message& request, google::protobuf::Message& response) {
    seen.CopyFrom(request);
    auto& out = dynamic_cast<k1::PreflightCheckNodeGroupResponse&>(response);
    auto* d = out.add_diagnostics();
    d->set_severity(common::PreflightCheckDiagnostic::WARNING);
    d->set_summary("preset is scarce");
    d->set_path("spec.template.resources.preset");
    out.set_paths_require_recreate("spec.template.resources");
    out.set_requires_user_approval(true);
    return grpc::Status::OK;
  });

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
  EXPECT_EQ(seen.metadata().parent_id(), "mk8scluster-e00clu");
  EXPECT_EQ(req.metadata().parent_id(), "mk8scluster-e00clu") << "the fill writes into the caller's request";
  EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{"tarvix.mk8s.v1.NodeGroupService"});
}

TEST(Mk8sClientsTest, PreflightCheckErrorsComeBackUnchanged) {
  fixture f = start();
  constexpr char kMethod[] = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
  f.env.fake->InjectFault(kMethod, {.code = grpc::StatusCode::UNIMPLEMENTED, .message = "no preflight here"});
  k1::PreflightCheckNodeGroupRequest req;
  auto got = f.services().NodeGroup()->PreflightCheck(bg(), req);
  ASSERT_FALSE(got.ok());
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
  get.set_id((*op)->ID());
  auto again = clusters->GetOperation(bg(), get);
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_EQ((*again)->ID(), (*op)->ID());

  EXPECT_EQ(f.sdk->Resolved(),
            (std::vector<std::string>{"tarvix.mk8s.v1.ClusterService", "tarvix.mk8s.v1.ClusterService"}));
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1.OperationService/Get").size(), 1u);
}

}  // namespace
}  // namespace tarvix::services::mk8s
