// The v1alpha1 managed Kubernetes clients against the fake cloud: what each
// call sends, where it goes and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/conn/registry.h"
#include "sdk/fake_reader_test.h"
#include "sdk/services/profile_sdk_test.h"
#include "sdk/metadata/metadata.h"
#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"
#include "sdk/services/tarvix/mk8s/v1alpha1/cluster_service.h"
#include "sdk/services/tarvix/mk8s/v1alpha1/node_group_service.h"
#include "sdk/services/tarvix/mk8s/v1alpha1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1alpha1/operation.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"
#include "tarvix/mk8s/v1alpha1/cluster.pb.h"
#include "tarvix/mk8s/v1alpha1/cluster_service.pb.h"
#include "tarvix/mk8s/v1alpha1/node_group.pb.h"
#include "tarvix/mk8s/v1alpha1/node_group_service.pb.h"
#include "testing/fakecloud/store.h"

namespace tarvix::services::mk8s::v1alpha1 {
namespace {

namespace alpha = ::tarvix::common::v1alpha1;

using fixture = testing::ProfileCloud<Services>;
using testing::bg;

fixture start(std::string parentID = "project-e00parent", std::string tenantID = "tenant-e00tenant") {
  return testing::StartProfileCloud<Services>(std::move(parentID), std::move(tenantID));
}

using Call = std::function<void(const Services&)>;

constexpr char kClusterList[] = "/tarvix.mk8s.v1alpha1.ClusterService/List";
constexpr char kClusterGetByName[] = "/tarvix.mk8s.v1alpha1.ClusterService/GetByName";
constexpr char kClusterCreate[] = "/tarvix.mk8s.v1alpha1.ClusterService/Create";
constexpr char kClusterUpdate[] = "/tarvix.mk8s.v1alpha1.ClusterService/Update";
constexpr char kNodeGroupList[] = "/tarvix.mk8s.v1alpha1.NodeGroupService/List";
constexpr char kNodeGroupGetByName[] = "/tarvix.mk8s.v1alpha1.NodeGroupService/GetByName";
constexpr char kNodeGroupCreate[] = "/tarvix.mk8s.v1alpha1.NodeGroupService/Create";

TEST(MK8SV1Alpha1ClientsTest, ParentIDFill) {
  grpcheader::RegisterSDKResetMaskHook();  // the update case sends one
  struct Case {
    std::string name;
    std::string parentID, tenantID;
    std::string method;
    Call call;
    std::string want;      // in the request sent; empty: nothing to find
    std::string unwanted;  // not in the request sent
  };
  const Call listClusters = [](const Services& s) {
    pb::ListClustersRequest r;
    (void)s.Cluster()->List(bg(), r);
  };
  const Call clusterByName = [](const Services& s) {
    pb::GetClusterByNameRequest r;
    r.set_name("k8s");
    (void)s.Cluster()->GetByName(bg(), r);
  };
  const Call createCluster = [](const Services& s) {
    pb::CreateClusterRequest r;
    (void)s.Cluster()->Create(bg(), r);
  };
  const Call listNodeGroups = [](const Services& s) {
    pb::ListNodeGroupsRequest r;
    (void)s.NodeGroup()->List(bg(), r);
  };
  const Call nodeGroupByName = [](const Services& s) {
    pb::GetNodeGroupByNameRequest r;
    r.set_name("workers");
    (void)s.NodeGroup()->GetByName(bg(), r);
  };
  const Call createNodeGroup = [](const Services& s) {
    pb::CreateNodeGroupRequest r;
    (void)s.NodeGroup()->Create(bg(), r);
  };
  const std::vector<Case> cases = {
      {"cluster list takes the project parent", "project-e00proj", "tenant-e00tnt", kClusterList, listClusters,
       R"("parent_id":"project-e00proj")", ""},
      {"cluster list falls back to a project-kind tenant ID", "computedisk-e00disk", "project-e00tnt", kClusterList,
       listClusters, R"("parent_id":"project-e00tnt")", ""},
      {"cluster list sends no parent when neither ID is a project", "mk8scluster-e00clus", "tenant-e00tnt",
       kClusterList, listClusters, "", "parent_id"},
      {"cluster by name fills an empty parent", "project-e00proj", "", kClusterGetByName, clusterByName,
       R"("parent_id":"project-e00proj")", ""},
      {"cluster by name keeps the caller's parent", "project-e00proj", "project-e00tnt", kClusterGetByName,
       [](const Services& s) {
         pb::GetClusterByNameRequest r;
         r.set_parent_id("project-e00mine");
         r.set_name("k8s");
         (void)s.Cluster()->GetByName(bg(), r);
       },
       R"("parent_id":"project-e00mine")", "e00proj"},
      {"cluster create: the parent ID wins over the tenant ID", "project-e00proj", "project-e00tnt", kClusterCreate,
       createCluster, R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"cluster create takes a project-kind tenant ID", "", "project-e00tnt", kClusterCreate, createCluster,
       R"("metadata":{"parent_id":"project-e00tnt"})", ""},
      {"cluster create adds no metadata when neither ID is accepted", "computedisk-e00disk", "tenant-e00tnt",
       kClusterCreate, createCluster, "", "metadata"},
      {"node-group list skips a project parent and a tenant", "project-e00proj", "tenant-e00tnt", kNodeGroupList,
       listNodeGroups, "", "parent_id"},
      {"node-group list takes a cluster parent", "mk8scluster-e00clus", "tenant-e00tnt", kNodeGroupList, listNodeGroups,
       R"("parent_id":"mk8scluster-e00clus")", ""},
      {"node-group list falls back to a cluster-kind tenant ID", "project-e00proj", "mk8scluster-e00tnt",
       kNodeGroupList, listNodeGroups, R"("parent_id":"mk8scluster-e00tnt")", ""},
      {"node-group by name takes a cluster parent", "mk8scluster-e00clus", "", kNodeGroupGetByName, nodeGroupByName,
       R"("parent_id":"mk8scluster-e00clus")", ""},
      {"node-group create takes a cluster parent", "mk8scluster-e00clus", "tenant-e00tnt", kNodeGroupCreate,
       createNodeGroup, R"("metadata":{"parent_id":"mk8scluster-e00clus"})", ""},
      {"node-group create adds no metadata for a project parent", "project-e00proj", "tenant-e00tnt",
       kNodeGroupCreate, createNodeGroup, "", "metadata"},
      {"update fills nothing", "project-e00proj", "project-e00tnt", kClusterUpdate,
       [](const Services& s) {
         pb::UpdateClusterRequest r;
         r.mutable_metadata()->set_id("mk8scluster-e00x");
         (void)s.Cluster()->Update(bg(), r);
       },
       R"("id":"mk8scluster-e00x")", "parent_id"},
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

TEST(MK8SV1Alpha1ClientsTest, FillWritesIntoTheCallersRequest) {
  fixture f = start("mk8scluster-e00clus", "");
  pb::CreateNodeGroupRequest r;
  r.mutable_metadata()->set_name("workers");
  (void)f.services().NodeGroup()->Create(bg(), r);
  EXPECT_EQ(r.metadata().parent_id(), "mk8scluster-e00clus");
  EXPECT_EQ(r.metadata().name(), "workers");
}

TEST(MK8SV1Alpha1ClientsTest, UpdateSendsTheResetMaskOnce) {
  grpcheader::RegisterSDKResetMaskHook();
  struct Case {
    std::string name;
    std::string callerMask;  // already in the caller's context; empty: none
  };
  const std::vector<Case> cases = {{"computed from the request", ""}, {"the caller's own", "spec.custom"}};
  for (const auto& c : cases) {
    fixture f = start();
    pb::UpdateNodeGroupRequest r;
    r.mutable_metadata()->set_id("mk8snodegroup-e00x");
    r.mutable_spec()->set_version("1.31");
    Context ctx = bg();
    if (!c.callerMask.empty()) ctx = metadata::SetOutgoing(ctx, "X-ResetMask", c.callerMask);
    (void)f.services().NodeGroup()->Update(ctx, r);
    const auto calls = f.env.fake->CallsTo("/tarvix.mk8s.v1alpha1.NodeGroupService/Update");
    ASSERT_EQ(calls.size(), 1u) << c.name;
    const auto masks = calls[0].Values("x-resetmask");
    ASSERT_EQ(masks.size(), 1u) << c.name;
    if (c.callerMask.empty()) {
      EXPECT_NE(masks[0].find("version"), std::string::npos) << c.name << ": " << masks[0];
    } else {
      EXPECT_EQ(masks[0], c.callerMask) << c.name;
    }
  }
}

// Operations come back as the v1alpha1 kind, and are read through the
// operation service at the address of the client's own service.
TEST(MK8SV1Alpha1ClientsTest, OperationsAreOfTheAlphaKind) {
  fixture f = start("mk8scluster-e00clus", "");
  pb::CreateNodeGroupRequest create;
  create.mutable_metadata()->set_name("workers");
  auto op = f.services().NodeGroup()->Create(bg(), create);
  ASSERT_TRUE(op.ok()) << op.error().Message();
  ASSERT_FALSE((*op)->ID().empty());
  EXPECT_FALSE((*op)->ResourceID().empty());

  alpha::GetOperationRequest get;
  get.set_id((*op)->ID());
  auto again = f.services().NodeGroup()->GetOperation(bg(), get);
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_EQ((*again)->ID(), (*op)->ID());

  alpha::ListOperationsRequest list;
  list.set_resource_id((*op)->ResourceID());
  auto ops = f.services().NodeGroup()->ListOperations(bg(), list);
  ASSERT_TRUE(ops.ok()) << ops.error().Message();
  ASSERT_EQ((*ops)->operations_size(), 1);
  EXPECT_EQ((*ops)->operations(0).id(), (*op)->ID());

  const std::string ng = "tarvix.mk8s.v1alpha1.NodeGroupService";
  EXPECT_EQ(f.sdk->Resolved(), (std::vector<std::string>{ng, ng, ng}));
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1alpha1.OperationService/Get").size(), 1u);
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1alpha1.OperationService/List").size(), 1u);
}

TEST(MK8SV1Alpha1ClientsTest, AnOperationWithoutIDIsRefused) {
  struct Case {
    std::string name;
    std::string method;
    std::function<Result<std::shared_ptr<alphaops::Operation>>(const Services&)> call;
  };
  const std::vector<Case> cases = {
      {"get operation", "/tarvix.common.v1alpha1.OperationService/Get",
       [](const Services& s) {
         alpha::GetOperationRequest r;
         r.set_id("op-1");
         return s.Cluster()->GetOperation(bg(), r);
       }},
      {"upgrade", "/tarvix.mk8s.v1alpha1.NodeGroupService/Upgrade",
       [](const Services& s) {
         pb::UpgradeNodeGroupRequest r;
         r.set_id("mk8snodegroup-e00x");
         r.mutable_latest_infra_version();
         return s.NodeGroup()->Upgrade(bg(), r);
       }},
  };
  for (const auto& c : cases) {
    fixture f = start();
    f.env.fake->SetHandler(c.method, [](const google::protobuf::Message&, google::protobuf::Message&) {
      return grpc::Status::OK;  // an operation message without an ID
    });
    auto op = c.call(f.services());
    ASSERT_FALSE(op.ok()) << c.name;
    EXPECT_NE(op.error().Message().find("id: empty operation ID"), std::string::npos)
        << c.name << ": " << op.error().Message();
  }
}

TEST(MK8SV1Alpha1ClientsTest, MethodPaths) {
  struct Case {
    std::string method;
    Call call;
  };
  const std::vector<Case> cases = {
      {"/tarvix.mk8s.v1alpha1.ClusterService/Get",
       [](const Services& s) {
         pb::GetClusterRequest r;
         r.set_id("mk8scluster-e00x");
         (void)s.Cluster()->Get(bg(), r);
       }},
      {"/tarvix.mk8s.v1alpha1.ClusterService/Delete",
       [](const Services& s) {
         pb::DeleteClusterRequest r;
         r.set_id("mk8scluster-e00x");
         (void)s.Cluster()->Delete(bg(), r);
       }},
      {"/tarvix.mk8s.v1alpha1.ClusterService/ListControlPlaneVersions",
       [](const Services& s) {
         pb::ListClusterControlPlaneVersionsRequest r;
         (void)s.Cluster()->ListControlPlaneVersions(bg(), r);
       }},
      {"/tarvix.mk8s.v1alpha1.NodeGroupService/Get",
       [](const Services& s) {
         pb::GetNodeGroupRequest r;
         r.set_id("mk8snodegroup-e00x");
         (void)s.NodeGroup()->Get(bg(), r);
       }},
      {"/tarvix.mk8s.v1alpha1.NodeGroupService/Delete",
       [](const Services& s) {
         pb::DeleteNodeGroupRequest r;
         r.set_id("mk8snodegroup-e00x");
         (void)s.NodeGroup()->Delete(bg(), r);
       }},
      {"/tarvix.mk8s.v1alpha1.NodeGroupService/Upgrade",
       [](const Services& s) {
         pb::UpgradeNodeGroupRequest r;
         r.set_id("mk8snodegroup-e00x");
         r.mutable_latest_infra_version();
         (void)s.NodeGroup()->Upgrade(bg(), r);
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

// Three clusters under the profile's project, listed two per page.
TEST(MK8SV1Alpha1ClientsTest, FilterWalksEveryPageOnACopy) {
  fixture f = start();
  for (int i = 0; i < 3; ++i) {
    pb::Cluster c;
    c.mutable_metadata()->set_name("k" + std::to_string(i));
    c.mutable_metadata()->set_parent_id("project-e00parent");
    f.env.fake->State().AddResource(c);
  }
  pb::ListClustersRequest req;
  req.set_page_size(2);
  std::vector<std::string> names;
  f.services().Cluster()->Filter(bg(), req)([&](Result<pb::Cluster> item) {
    EXPECT_TRUE(item.ok());
    if (item.ok()) names.push_back(item->metadata().name());
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"k0", "k1", "k2"}));
  EXPECT_EQ(f.env.fake->CallsTo(kClusterList).size(), 2u);
  EXPECT_TRUE(req.parent_id().empty()) << "the caller's request is not touched";
}

TEST(MK8SV1Alpha1ClientsTest, BothServicesAreServedUnderMK8S) {
  RegisterServiceNames();
  ASSERT_EQ(ServiceIDs().size(), 2u);
  for (const auto& id : ServiceIDs()) EXPECT_EQ(conn::APIServiceName(id).value_or("<none>"), "mk8s") << id;
}

}  // namespace
}  // namespace tarvix::services::mk8s::v1alpha1
