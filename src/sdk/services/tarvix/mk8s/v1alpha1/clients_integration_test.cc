// The v1alpha1 managed Kubernetes clients against the fake cloud: what each
// call sends, where it goes and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/fake_reader_test.h"
#include "sdk/services/profile_sdk_test.h"
#include "sdk/operations/alphaops/alphaops.h"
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

// The default parent is a project, which suits the cluster calls. Tests that create node groups
// pass a cluster ID instead, because that is the parent a node group takes.
fixture start(std::string parentID = "project-e00parent", std::string tenantID = "tenant-e00tenant") {
  return testing::StartProfileCloud<Services>(std::move(parentID), std::move(tenantID));
}

using Call = std::function<void(const Services&)>;

// Used by the paging test to count how many List requests were sent.
constexpr char kClusterList[] = "/tarvix.mk8s.v1alpha1.ClusterService/List";

TEST(MK8SV1Alpha1ClientsTest, FillWritesIntoTheCallersRequest) {
  fixture f = start("mk8scluster-e00clus", "");
  pb::CreateNodeGroupRequest r;
  // Sets a name but no parent, so the metadata exists and the fill has to add to it without
  // replacing it.
  r.mutable_metadata()->set_name("workers");
  (void)f.services().NodeGroup()->Create(bg(), r);
  // The request is read after the call even though its result is ignored: the fill happens on the
  // client's side, in the caller's own message.
  EXPECT_EQ(r.metadata().parent_id(), "mk8scluster-e00clus");
  EXPECT_EQ(r.metadata().name(), "workers");
}

// Operations come back as the v1alpha1 kind, and are read through the
// operation service at the address of the client's own service.
TEST(MK8SV1Alpha1ClientsTest, OperationsAreOfTheAlphaKind) {
  fixture f = start("mk8scluster-e00clus", "");
  pb::CreateNodeGroupRequest create;
  create.mutable_metadata()->set_name("workers");
  auto op = f.services().NodeGroup()->Create(bg(), create);
  // The later steps need the ID and the resource ID of this operation, so the test stops here if
  // it is missing.
  ASSERT_TRUE(op.ok()) << op.error().Message();
  ASSERT_FALSE((*op)->ID().empty());
  EXPECT_FALSE((*op)->ResourceID().empty());

  alpha::GetOperationRequest get;
  get.set_id((*op)->ID());
  // Asks for a second client on purpose; the operation is found by its ID and is not tied to the
  // client that started it.
  auto again = f.services().NodeGroup()->GetOperation(bg(), get);
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_EQ((*again)->ID(), (*op)->ID());

  alpha::ListOperationsRequest list;
  // Narrows the list to the node group just created. The cloud is new and one change was made, so
  // exactly one operation is expected.
  list.set_resource_id((*op)->ResourceID());
  auto ops = f.services().NodeGroup()->ListOperations(bg(), list);
  ASSERT_TRUE(ops.ok()) << ops.error().Message();
  ASSERT_EQ((*ops)->operations_size(), 1);
  EXPECT_EQ((*ops)->operations(0).id(), (*op)->ID());

  const std::string ng = "tarvix.mk8s.v1alpha1.NodeGroupService";
  // One entry each for Create, GetOperation and ListOperations. All three resolve the node group
  // service, while the last two are sent on OperationService paths, as the next two checks show.
  EXPECT_EQ(f.sdk->Resolved(), (std::vector<std::string>{ng, ng, ng}));
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1alpha1.OperationService/Get").size(), 1u);
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1alpha1.OperationService/List").size(), 1u);
}

// Covers both ways in which a client receives an operation: reading one back, and starting a
// change.
TEST(MK8SV1Alpha1ClientsTest, AnOperationWithoutIDIsRefused) {
  struct Case {
    std::string name;
    std::string method;
    // Returns the result, unlike the Call alias above, because this test examines the error. Both
    // cases fit one signature as both yield an operation.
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
    // The server reports success and leaves the reply at its defaults, so the refusal checked
    // below has to come from the client.
    f.env.fake->SetHandler(c.method, [](const google::protobuf::Message&, google::protobuf::Message&) {
      return grpc::Status::OK;  // an operation message without an ID
    });
    auto op = c.call(f.services());
    ASSERT_FALSE(op.ok()) << c.name;
    // The text is checked as well as the failure, so that an unrelated error does not pass for the
    // refusal.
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
         // No such cluster was added to the fake cloud. That does not matter, as the result is
         // dropped and only the recorded call counts.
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
         // Marks the field as present without putting anything in it.
         r.mutable_latest_infra_version();
         (void)s.NodeGroup()->Upgrade(bg(), r);
       }},
  };
  for (const auto& c : cases) {
    // Started anew for each case, so the count of one call below holds for this case alone.
    fixture f = start();
    c.call(f.services());
    const auto calls = f.env.fake->Calls();
    ASSERT_EQ(calls.size(), 1u) << c.method;
    EXPECT_EQ(calls[0].method, c.method);
    // Cuts the service ID out of the path: from "/tarvix.mk8s.v1alpha1.ClusterService/Get" it
    // keeps "tarvix.mk8s.v1alpha1.ClusterService".
    EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{c.method.substr(1, c.method.rfind('/') - 1)}) << c.method;
  }
}

// Three clusters under the profile's project, listed two per page.
TEST(MK8SV1Alpha1ClientsTest, FilterWalksEveryPageOnACopy) {
  fixture f = start();
  for (int i = 0; i < 3; ++i) {
    pb::Cluster c;
    c.mutable_metadata()->set_name("k" + std::to_string(i));
    // Has to equal the default profile parent given by start, since the listing request names no
    // parent and gets it from the profile.
    c.mutable_metadata()->set_parent_id("project-e00parent");
    f.env.fake->State().AddResource(c);
  }
  pb::ListClustersRequest req;
  // Two per page splits the three clusters into k0 and k1, then k2, so the walk has to ask for a
  // second page.
  req.set_page_size(2);
  std::vector<std::string> names;
  // Filter returns a sequence that is itself called with a callback. The walk runs inside this
  // statement, so names is complete when it ends.
  f.services().Cluster()->Filter(bg(), req)([&](Result<pb::Cluster> item) {
    EXPECT_TRUE(item.ok());
    if (item.ok()) names.push_back(item->metadata().name());
    // Returning true asks for the next item.
    return true;
  });
  // The order is checked too: items arrive page by page, in the order the server lists them.
  EXPECT_EQ(names, (std::vector<std::string>{"k0", "k1", "k2"}));
  // Two requests for three items: the short second page ends the walk without a further call.
  EXPECT_EQ(f.env.fake->CallsTo(kClusterList).size(), 2u);
  // The parent needed for the listing went into a copy, unlike with Create, which writes it into
  // the caller's message.
  EXPECT_TRUE(req.parent_id().empty()) << "the caller's request is not touched";
}

}  // namespace
}  // namespace tarvix::services::mk8s::v1alpha1
