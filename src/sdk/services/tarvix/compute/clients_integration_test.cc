// The compute clients against the fake cloud: what each call sends, where it
// goes and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/fake_reader_test.h"
#include "sdk/services/profile_sdk_test.h"
#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/services.h"
#include "sdk/services/tarvix/compute/v1/disk_service.h"
#include "sdk/services/tarvix/compute/v1/disk_snapshot_service.h"
#include "sdk/services/tarvix/compute/v1/image_service.h"
#include "sdk/services/tarvix/compute/v1/instance_service.h"
#include "sdk/services/tarvix/compute/v1/maintenance_service.h"
#include "sdk/services/tarvix/compute/v1/node_service.h"
#include "sdk/services/tarvix/compute/v1/nvlinstancegroup_service.h"
#include "sdk/services/tarvix/compute/v1/platform_service.h"
#include "sdk/services/tarvix/compute/v2/maintenance_service.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/compute/v1/disk_service.pb.h"
#include "tarvix/compute/v1/disk_snapshot_service.pb.h"
#include "tarvix/compute/v1/image_service.pb.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"
#include "tarvix/compute/v1/maintenance_service.pb.h"
#include "tarvix/compute/v1/node_service.pb.h"
#include "tarvix/compute/v1/nvlinstancegroup_service.pb.h"
#include "tarvix/compute/v1/operation_service.pb.h"
#include "tarvix/compute/v1/platform_service.pb.h"
#include "tarvix/compute/v2/maintenance_service.pb.h"
#include "testing/fakecloud/store.h"

namespace tarvix::services::compute {
namespace {

namespace c1 = ::tarvix::compute::v1;
namespace c2 = ::tarvix::compute::v2;
namespace common = ::tarvix::common::v1;

using fixture = testing::ProfileCloud<Services>;
using testing::bg;

// With these defaults the parent is a project and the tenant is not, so a filled parent_id can
// come from the parent alone.
fixture start(std::string parentID = "project-e00parent", std::string tenantID = "tenant-e00tenant") {
  return testing::StartProfileCloud<Services>(std::move(parentID), std::move(tenantID));
}

using Call = std::function<void(const Services&)>;

// The metadata exists already and holds a name. The fill must add the parent to it and not replace
// the whole message.
TEST(ComputeClientsTest, FillWritesIntoTheCallersRequest) {
  // The empty tenant leaves the profile's parent as the one source for the value expected below.
  fixture f = start("project-e00proj", "");
  c1::CreateInstanceRequest r;
  r.mutable_metadata()->set_name("vm");
  (void)f.services().V1().Instance()->Create(bg(), r);
  EXPECT_EQ(r.metadata().parent_id(), "project-e00proj");
  EXPECT_EQ(r.metadata().name(), "vm");
}

// Every row makes one call through the accessor tree and drops its result. What counts is the path
// that the fake recorded and the service whose address was resolved, so the requests can stay
// nearly empty and the calls may fail.
TEST(ComputeClientsTest, MethodPaths) {
  struct Case {
    std::string method;
    Call call;
  };
  const std::vector<Case> cases = {
      {"/tarvix.compute.v1.InstanceService/Get",
       [](const Services& s) {
         c1::GetInstanceRequest r;
         r.set_id("computeinstance-e00x");
         (void)s.V1().Instance()->Get(bg(), r);
       }},
      {"/tarvix.compute.v1.DiskService/GetByName",
       [](const Services& s) {
         // The request type is the common one, but the call has to go to the disk service's own
         // path.
         common::GetByNameRequest r;
         (void)s.V1().Disk()->GetByName(bg(), r);
       }},
      {"/tarvix.compute.v1.NVLInstanceGroupService/Create",
       [](const Services& s) {
         c1::CreateNVLInstanceGroupRequest r;
         (void)s.V1().NVLInstanceGroup()->Create(bg(), r);
       }},
      {"/tarvix.compute.v1.NodeService/SetUnhealthy",
       [](const Services& s) {
         c1::NodeSetUnhealthyRequest r;
         (void)s.V1().Node()->SetUnhealthy(bg(), r);
       }},
      {"/tarvix.compute.v1.ImageService/ListPublic",
       [](const Services& s) {
         c1::ListPublicRequest r;
         (void)s.V1().Image()->ListPublic(bg(), r);
       }},
      {"/tarvix.compute.v1.InstanceService/ListInstancesByNVLInstanceGroup",
       [](const Services& s) {
         c1::ListInstancesByNVLInstanceGroupRequest r;
         (void)s.V1().Instance()->ListInstancesByNVLInstanceGroup(bg(), r);
       }},
      {"/tarvix.compute.v2.MaintenanceService/GetByResource",
       [](const Services& s) {
         // Reached through V2, so the version in both the path and the resolved service name must
         // be v2.
         c2::GetMaintenanceEventByResourceRequest r;
         (void)s.V2().Maintenance()->GetByResource(bg(), r);
       }},
  };
  for (const auto& c : cases) {
    // A fresh cloud for each row, so that the recorded calls and resolved names belong to this row
    // alone.
    fixture f = start();
    c.call(f.services());
    const auto calls = f.env.fake->Calls();
    // Exactly one: the client must not add a call of its own, such as reading the operation after
    // Create. The check also guards the index below.
    ASSERT_EQ(calls.size(), 1u) << c.method;
    EXPECT_EQ(calls[0].method, c.method);
    // Cuts the service name out of the path. For "/tarvix.compute.v1.DiskService/GetByName" the
    // last slash is at 30, so the 29 characters from index 1 give "tarvix.compute.v1.DiskService".
    EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{c.method.substr(1, c.method.rfind('/') - 1)}) << c.method;
  }
}

TEST(ComputeClientsTest, NodeSetUnhealthyAnswersEmpty) {
  fixture f = start();
  c1::NodeSetUnhealthyRequest r;
  auto resp = f.services().V1().Node()->SetUnhealthy(bg(), r);
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  // A size of zero means that no field is set and no unknown field came along.
  EXPECT_EQ(resp->ByteSizeLong(), 0u);
}

// Five instances under the profile's project, listed two per page.
fixture withInstances() {
  fixture f = start();
  for (int i = 0; i < 5; ++i) {
    c1::Instance vm;
    vm.mutable_metadata()->set_name("vm" + std::to_string(i));
    // Must equal the default parent of start(), since the listing is filled with that ID.
    vm.mutable_metadata()->set_parent_id("project-e00parent");
    f.env.fake->State().AddResource(vm);
  }
  return f;
}

constexpr char kListInstances[] = "/tarvix.compute.v1.InstanceService/List";

// Covers how a walk over pages ends: at the last page, by the visitor's choice, or on an error.
TEST(ComputeClientsTest, FilterPages) {
  struct Case {
    std::string name;
    int stopAfter;  // items taken before the visitor says stop; -1 never
    bool failSecondPage;
    std::vector<std::string> wantNames;
    bool wantError;
    size_t wantCalls;
  };
  // Five items at two per page make pages of 2, 2 and 1, hence three calls. Stopping at the second
  // item must cost one call: the next page is not to be fetched before its first item is needed.
  // The failing walk keeps the two items of its first page and ends with its second call.
  const std::vector<Case> cases = {
      {"all pages", -1, false, {"vm0", "vm1", "vm2", "vm3", "vm4"}, false, 3},
      {"stop after the first item", 1, false, {"vm0"}, false, 1},
      {"stop at the end of a page", 2, false, {"vm0", "vm1"}, false, 1},
      {"error on the second page", -1, true, {"vm0", "vm1"}, true, 2},
  };
  for (const auto& c : cases) {
    fixture f = withInstances();
    if (c.failSecondPage) {
      // Faults are used up in the order injected. This one carries no error code and lasts for one
      // call, so it lets the first page through, and the refusal injected next meets the second
      // page. Swapping the two would fail the walk before any item.
      f.env.fake->InjectFault(kListInstances, {.times = 1});
      f.env.fake->InjectFault(kListInstances, {.code = grpc::StatusCode::PERMISSION_DENIED, .message = "no"});
    }
    c1::ListInstancesRequest req;
    req.set_page_size(2);
    auto seq = f.services().V1().Instance()->Filter(bg(), req);
    EXPECT_TRUE(f.env.fake->Calls().empty()) << c.name << ": nothing is fetched before the walk";
    std::vector<std::string> names;
    int errors = 0;
    // An error arrives as an item of the sequence. The visitor answers true even then, so the
    // count of one error and two calls shows that the walk ends by itself after a failure.
    seq([&](Result<c1::Instance> item) {
      if (!item) {
        ++errors;
        return true;
      }
      names.push_back(item->metadata().name());
      // With stopAfter 2, vm0 gives 1 < 2 and goes on, while vm1 gives 2 < 2 and stops. The name
      // is stored first, so the item that stops the walk is counted.
      return c.stopAfter < 0 || static_cast<int>(names.size()) < c.stopAfter;
    });
    EXPECT_EQ(names, c.wantNames) << c.name;
    EXPECT_EQ(errors, c.wantError ? 1 : 0) << c.name;
    const auto lists = f.env.fake->CallsTo(kListInstances);
    EXPECT_EQ(lists.size(), c.wantCalls) << c.name;
    // Checks each page's request and not just the first, as a fill lost between pages would list
    // under no parent.
    for (const auto& call : lists) {
      EXPECT_NE(call.requestJSON.find(R"("parent_id":"project-e00parent")"), std::string::npos)
          << c.name << ": every page is filled: " << call.requestJSON;
    }
    // The parent found in the sent JSON must have gone into a copy, so the same request can start
    // another walk.
    EXPECT_TRUE(req.parent_id().empty()) << c.name << ": the caller's request is not touched";
    EXPECT_TRUE(req.page_token().empty()) << c.name;
  }
}

TEST(ComputeClientsTest, OperationsAreReadAtTheServicesAddress) {
  fixture f = start();
  c1::CreateDiskRequest create;
  create.mutable_metadata()->set_name("d1");
  auto op = f.services().V1().Disk()->Create(bg(), create);
  ASSERT_TRUE(op.ok()) << op.error().Message();

  // Read through another compute client: the operation service is reached
  // at that client's own (compute) address.
  auto images = f.services().V1().Image();
  common::GetOperationRequest get;
  get.set_id((*op)->ID());
  auto again = images->GetOperation(bg(), get);
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_EQ((*again)->ID(), (*op)->ID());
  common::ListOperationsRequest list;
  list.set_resource_id((*op)->ResourceID());
  auto ops = images->ListOperations(bg(), list);
  ASSERT_TRUE(ops.ok()) << ops.error().Message();
  // One operation, the disk's creation: neither creating nor reading it through another client
  // adds a second.
  EXPECT_EQ((*ops)->operations_size(), 1);

  // Create resolves the disk service; the two reads resolve the image service that they were made
  // through.
  EXPECT_EQ(f.sdk->Resolved(),
            (std::vector<std::string>{"tarvix.compute.v1.DiskService", "tarvix.compute.v1.ImageService",
                                      "tarvix.compute.v1.ImageService"}));
  // The resolved name picks the address, while the method path still names the common operation
  // service. These counts show that both reads used that path although the address was the image
  // service's.
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1.OperationService/Get").size(), 1u);
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1.OperationService/List").size(), 1u);
}

}  // namespace
}  // namespace tarvix::services::compute
