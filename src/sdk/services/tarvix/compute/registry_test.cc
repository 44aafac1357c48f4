/*
 * Checks that the v1 and v2 compute services are registered under the address name their schema
 * declares, and that the ID lists agree with the schema. The first test runs both registrations,
 * then follows each ID from the schema option to the registry entry to the resolved address. The
 * second needs no registration and compares in both directions: listed IDs against their package,
 * then the services of the named proto files against the lists.
 */
#include "sdk/conn/registry.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "sdk/conn/resolver.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "sdk/services/tarvix/compute/v2/services.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::services::compute {
namespace {

TEST(ComputeRegistryTest, EveryServiceIsServedUnderCompute) {
  // Both registrations come before the lookups, which read the names back from the registry.
  v1::RegisterServiceNames();
  v2::RegisterServiceNames();
  std::vector<std::string> ids = v1::ServiceIDs();
  ids.insert(ids.end(), v2::ServiceIDs().begin(), v2::ServiceIDs().end());
  // The total spans both versions, so adding or removing a service ID means changing this number.
  ASSERT_EQ(ids.size(), 11u);
  for (const auto& id : ids) {
    const auto* service = schemadocs::FindService(id);
    ASSERT_NE(service, nullptr) << id;
    EXPECT_EQ(service->options().GetExtension(::tarvix::api_service_name), "compute") << id;
    EXPECT_EQ(conn::APIServiceName(id).value_or("<none>"), "compute") << id;
    auto address = conn::ConventionResolver().Resolve(Context::Background(), id);
    ASSERT_TRUE(address.ok()) << id;
    // The resolver leaves {domain} as a placeholder; the result is a template, not a finished host
    // name.
    EXPECT_EQ(*address, "compute.{domain}") << id;
  }
}

// The list the registration walks is the schema's: no compute service is
// left out of it.
TEST(ComputeRegistryTest, TheListCoversTheSchema) {
  struct Case {
    std::string package;
    std::vector<std::string> ids;
  };
  // An ID put in the other version's list fails the package comparison.
  const std::vector<Case> cases = {{"tarvix.compute.v1", v1::ServiceIDs()}, {"tarvix.compute.v2", v2::ServiceIDs()}};
  for (const auto& c : cases) {
    for (const auto& id : c.ids) EXPECT_EQ(schemadocs::FindService(id)->file()->package(), c.package) << id;
  }
  // Kept by hand: services in a new proto file are checked here only after its name is added.
  std::vector<std::string> files = {"tarvix/compute/v1/disk_service.proto",
                                    "tarvix/compute/v1/disk_snapshot_service.proto",
                                    "tarvix/compute/v1/filesystem_service.proto",
                                    "tarvix/compute/v1/gpu_cluster_service.proto",
                                    "tarvix/compute/v1/image_service.proto",
                                    "tarvix/compute/v1/instance_service.proto",
                                    "tarvix/compute/v1/maintenance_service.proto",
                                    "tarvix/compute/v1/node_service.proto",
                                    "tarvix/compute/v1/nvlinstancegroup_service.proto",
                                    "tarvix/compute/v1/platform_service.proto",
                                    "tarvix/compute/v2/maintenance_service.proto"};
  for (const auto& name : files) {
    const auto* file = schemadocs::FindFile(name);
    ASSERT_NE(file, nullptr) << name;
    for (int i = 0; i < file->service_count(); ++i) {
      const std::string& id = file->service(i)->full_name();
      // An ID that starts with "tarvix.compute.v2." fails the prefix test and is looked up in the
      // v2 list.
      const auto& listed = id.starts_with("tarvix.compute.v1.") ? v1::ServiceIDs() : v2::ServiceIDs();
      EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << id;
    }
  }
}

}  // namespace
}  // namespace tarvix::services::compute
