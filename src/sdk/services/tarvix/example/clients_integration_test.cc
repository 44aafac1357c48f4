// The example clients against the fake cloud, reached from the root of the
// accessor tree: the client names that differ from the API's, where each
// call goes, and the fills that only some methods make.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/conn/registry.h"
#include "sdk/services/profile_sdk_test.h"
#include "sdk/services/tarvix/example/compute/v1alpha1/cli_disabled_service.h"
#include "sdk/services/tarvix/example/compute/v1alpha1/deprecated_service.h"
#include "sdk/services/tarvix/example/compute/v1alpha1/instance_service.h"
#include "sdk/services/tarvix/example/compute/v1alpha1/reflections_service.h"
#include "sdk/services/tarvix/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#pragma GCC diagnostic push
// The testing fixture's header names its deprecated enum values.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "tarvix/example/compute/v1alpha1/instance.pb.h"
#include "tarvix/example/compute/v1alpha1/instance_service.pb.h"
#include "tarvix/example/compute/v1alpha1/reflections_service.pb.h"
#pragma GCC diagnostic pop
#include "testing/fakecloud/store.h"

namespace tarvix::services {
namespace {

namespace ex = ::tarvix::example::compute::v1alpha1;
using fixture = testing::ProfileCloud<Services>;
using testing::bg;
using Call = std::function<void(const Services&)>;

// The renamed interface is what the accessor hands out.
static_assert(std::is_same_v<decltype(std::declval<example::compute::v1alpha1::Services>().CLIDisabled()),
                             std::shared_ptr<example::compute::v1alpha1::ThisServiceIsRenamed>>);

// Each case starts from the root Services, so the way through the accessor tree is exercised
// together with the call.
example::compute::v1alpha1::Services compute(const Services& s) { return s.Example().Compute().V1Alpha1(); }

TEST(ExampleClientsTest, MethodsCallTheirAPIMethods) {
  // Shared by the cases that capture by reference, so it must be declared before them and outlive
  // the loop that runs them.
  ex::GetInstanceRequest get;
  get.set_id("instance-e00x");
  // Pairs the full API path that the fake must see with the client call that should lead to it.
  // The call's result is dropped, because only its destination is checked.
  struct Case {
    std::string method;
    Call call;
  };
  const std::vector<Case> cases = {
      {"/tarvix.example.compute.v1alpha1.CLIDisabledService/Get",
       [&](const Services& s) { (void)compute(s).CLIDisabled()->Get(bg(), get); }},
      {"/tarvix.example.compute.v1alpha1.InstanceService/Get",
       [&](const Services& s) { (void)compute(s).Instance()->GetInstance(bg(), get); }},
      {"/tarvix.example.compute.v1alpha1.InstanceService/GetByName",
       [](const Services& s) {
         common::v1::GetByNameRequest r;
         r.set_name("vm");
         (void)compute(s).Instance()->ByName(bg(), r);
       }},
      {"/tarvix.example.compute.v1alpha1.InstanceService/GetByInstanceName",
       [](const Services& s) {
         ex::GetByInstanceNameRequest r;
         r.set_instance_name("vm");
         (void)compute(s).Instance()->ByInstanceName(bg(), r);
       }},
      {"/tarvix.example.compute.v1alpha1.InstanceService/GetSecret",
       [](const Services& s) {
         // Left empty: the test looks at where the call goes, not at what it answers.
         ex::GetSecretRequest r;
         (void)compute(s).Instance()->InstanceSecret(bg(), r);
       }},
      {"/tarvix.example.compute.v1alpha1.InstanceService/Delete",
       [](const Services& s) {
         ex::DeleteInstanceRequest r;
         r.set_id("instance-e00x");
         (void)compute(s).Instance()->DeleteInstance(bg(), r);
       }},
      {"/tarvix.example.compute.v1alpha1.DeprecatedService/GetDeprecated",
       [&](const Services& s) { (void)compute(s).Deprecated()->GetDeprecated(bg(), get); }},
      {"/tarvix.example.compute.v1alpha1.ReflectionsService/Public",
       [](const Services& s) { (void)compute(s).Reflections()->Public(bg(), ex::ReflectionsRequest()); }},
  };
  RegisterServiceNames();  // as the program does at start-up
  for (const auto& c : cases) {
    // A new cloud for each case keeps the recorded calls and resolved names down to those of that
    // case, which the exact comparisons below rely on.
    fixture f = testing::StartProfileCloud<Services>();
    c.call(f.services());
    const auto calls = f.env.fake->Calls();
    // ASSERT and not EXPECT, since calls[0] is read next; a failure leaves the whole test, so
    // later cases don't run.
    ASSERT_EQ(calls.size(), 1u) << c.method;
    EXPECT_EQ(calls[0].method, c.method);
    // Cuts the service out of the path by dropping the leading slash and all from the last slash
    // on. For "/tarvix.example.compute.v1alpha1.InstanceService/Get" the last slash is at index
    // 48, so substr(1, 47) gives "tarvix.example.compute.v1alpha1.InstanceService".
    const std::string service = c.method.substr(1, c.method.rfind('/') - 1);
    // Compares the whole list, so resolving a second service, or the same one twice, fails the
    // case.
    EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{service}) << c.method;
    EXPECT_EQ(conn::APIServiceName(service).value_or("<none>"), "example") << c.method;
  }
}

TEST(ExampleClientsTest, ParentFills) {
  // parentID and tenantID go into the profile, not into the request. want is text that the sent
  // JSON must contain and unwanted is text that it must not; an empty one is not checked.
  struct Case {
    std::string name, parentID, tenantID;
    Call call;
    std::string method, want, unwanted;
  };
  const std::string kList = "/tarvix.example.compute.v1alpha1.InstanceService/List";
  const std::string kCreate = "/tarvix.example.compute.v1alpha1.InstanceService/Create";
  const std::vector<Case> cases = {
      {"list: an unparsable parent gives way to the tenant", "not an id", "tenant-e00tnt",
       [](const Services& s) {
         // The request names no parent, so a parent_id in the sent JSON can only have come from
         // the profile.
         ex::ListInstancesRequest r;
         (void)compute(s).Instance()->List(bg(), r);
       },
       kList,
       R"("parent_id":"tenant-e00tnt")", ""},
      {"instance IDs are listed without a parent", "project-e00p", "tenant-e00tnt",
       [](const Services& s) {
         // The profile has both a parent and a tenant here, so a missing parent_id shows that this
         // method makes no fill, not that there was nothing to fill from.
         ex::ListInstancesRequest r;
         (void)compute(s).Instance()->ListInstanceIDs(bg(), r);
       },
       "/tarvix.example.compute.v1alpha1.InstanceService/ListInstanceIDs", "", "parent_id"},
      {"create: the parent ID wins over the tenant ID", "testresource-e00prnt", "testresource-e00tnt",
       [](const Services& s) {
         // Both profile IDs are of the testresource type, so either would fit and the case tests
         // their order alone.
         ex::CreateInstanceRequest r;
         (void)compute(s).Instance()->CreateInstance(bg(), r);
       },
       kCreate, R"("parent_id":"testresource-e00prnt")", ""},
      {"create: a tenant of another type adds no metadata", "", "tenant-e00tnt",
       [](const Services& s) {
         // The tenant ID is the one that the list case above accepts, but create wants another
         // type. The check is for the word metadata, so even an empty metadata object in the
         // request would fail.
         ex::CreateInstanceRequest r;
         (void)compute(s).Instance()->CreateInstance(bg(), r);
       },
       kCreate, "", "metadata"},
  };
  for (const auto& c : cases) {
    fixture f = testing::StartProfileCloud<Services>(c.parentID, c.tenantID);
    c.call(f.services());
    // Counts only the calls to the method under test, so calls to other methods would not disturb
    // the case.
    const auto calls = f.env.fake->CallsTo(c.method);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    // A plain text search: it depends on the JSON having snake_case names and no space after the
    // colon.
    if (!c.want.empty()) EXPECT_NE(calls[0].requestJSON.find(c.want), std::string::npos) << c.name << calls[0].requestJSON;
    if (!c.unwanted.empty()) {
      EXPECT_EQ(calls[0].requestJSON.find(c.unwanted), std::string::npos) << c.name << calls[0].requestJSON;
    }
  }
}

TEST(ExampleClientsTest, FilterEndsAtTheFirstError) {
  fixture f = testing::StartProfileCloud<Services>();
  const std::string kList = "/tarvix.example.compute.v1alpha1.InstanceService/List";
  // Set before the walk starts, so the very first List call is the one that fails.
  f.env.fake->InjectFault(kList, {.code = grpc::StatusCode::PERMISSION_DENIED, .message = "no"});
  int items = 0, errors = 0;
  // The callback returns true, which asks for more, even after an error. That the walk ends is
  // therefore Filter's own doing and not the callback's.
  compute(f.services()).Instance()->Filter(bg(), ex::ListInstancesRequest())([&](Result<ex::Instance> item) {
    (item ? items : errors)++;
    return true;
  });
  EXPECT_EQ(items, 0);
  EXPECT_EQ(errors, 1);
  // One call in all: the failed page was neither tried again nor followed by another.
  EXPECT_EQ(f.env.fake->CallsTo(kList).size(), 1u);
}

// The levels of the areas without clients, and of the example audit
// sub-tree, are there by their names; a client at the end of a path calls
// through the SDK the root was made over.
TEST(ExampleClientsTest, AccessorTree) {
  fixture f = testing::StartProfileCloud<Services>();
  // One root is used for all the paths below. Most of these lines test by compiling: a renamed or
  // missing level breaks the build.
  const Services root = f.services();
  (void)root.Alerting().V1Alpha1();
  (void)root.Builder().V1();
  (void)root.Connect().V1();
  (void)root.Edge().V1();
  (void)root.Firewall().V1();
  (void)root.Example().Audit().Demo().V1();
  (void)root.Example().Audit().Test().Maintenance();
  (void)root.Example().Audit().Test().V2();
  (void)root.MSP().Airflow().V1Alpha1();
  (void)root.MSP().V1Alpha1();
  // The managed products' levels keep their inner capitals.
  (void)root.MSP().IK8S().PostgreSQL().V1Alpha1();
  (void)root.MSP().MLFlow().V1Alpha1();
  (void)root.MSP().MySQL().V1Alpha1();
  (void)root.MSP().PostgreSQL().V1Alpha1();
  ex::GetInstanceRequest get;
  get.set_id("instance-e00x");
  (void)root.Example().Compute().V1Alpha1().Instance()->GetInstance(bg(), get);
  // Only the service that was called is listed, so walking the accessors above resolved nothing.
  EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{"tarvix.example.compute.v1alpha1.InstanceService"});
}

}  // namespace
}  // namespace tarvix::services
