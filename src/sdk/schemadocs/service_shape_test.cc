#include "sdk/schemadocs/service_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/schemadocs.h"
#include "sdk/schemadocs/unnamed_resource.h"

namespace tarvix::schemadocs {
namespace {

// The build reads the field behaviours: an ID that a create leaves to the
// server, or that is output only, is no argument.
TEST(ServiceShape, MethodsThatTakeAnID) {
  struct Case {
    std::string method;
    bool takesID;
  };
  const std::vector<Case> cases = {
      {"Get", true}, {"Update", true}, {"Delete", true}, {"Start", true},
      {"Create", false}, {"GetByName", false}, {"List", false},
  };
  const ServiceShape* shape = IndexedServiceShape("tarvix.compute.v1.InstanceService");
  ASSERT_NE(shape, nullptr);
  for (const auto& c : cases) {
    const MethodShape* m = shape->Method(c.method);
    ASSERT_NE(m, nullptr) << c.method;
    EXPECT_EQ(m->takesID, c.takesID) << c.method;
  }
}

// A service whose reads answer with a resource marked unnamed has unnamed
// resources; the index says so for each method without the output types.
TEST(ServiceShape, UnnamedResources) {
  struct Case {
    std::string service;
    bool unnamed;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v2.MaintenanceService", true},
      {"tarvix.quotas.v1.QuotaAllowanceService", true},
      {"tarvix.compute.v1.InstanceService", false},
      {"tarvix.compute.v1.DiskService", false},
  };
  for (const auto& c : cases) {
    const ServiceShape* shape = IndexedServiceShape(c.service);
    ASSERT_NE(shape, nullptr) << c.service;
    EXPECT_EQ(shape->ResourceUnnamed(), c.unnamed) << c.service;
  }
  // The index agrees with the descriptors on every method of the schema.
  for (const std::string& name : IndexedServiceNames()) {
    const ServiceShape* shape = IndexedServiceShape(name);
    const google::protobuf::ServiceDescriptor* service = FindService(name);
    ASSERT_NE(shape, nullptr) << name;
    ASSERT_NE(service, nullptr) << name;
    ASSERT_EQ(shape->methods.size(), static_cast<size_t>(service->method_count())) << name;
    for (int i = 0; i < service->method_count(); ++i) {
      EXPECT_EQ(shape->methods[i].returnsUnnamed, ReturnsUnnamedResource(*service->method(i)))
          << service->method(i)->full_name();
    }
  }
}

TEST(ServiceShape, UnknownNames) {
  struct Case {
    std::string name;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.NoSuchService"},
      {"tarvix.compute.v1.Instance"},              // a message
      {"tarvix.compute.v1.InstanceService.Get"},  // a method
      {""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IndexedServiceShape(c.name), nullptr) << c.name;
    EXPECT_EQ(FindServiceShape(c.name), nullptr) << c.name;
  }
  const ServiceShape* shape = FindServiceShape("tarvix.compute.v1.InstanceService");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Method("get"), nullptr);
  EXPECT_EQ(shape->Method(""), nullptr);
}

// Services and methods are answered from the service index; a method the
// service does not have is still unknown.
TEST(ServiceShape, CommentsOfServicesAndMethods) {
  struct Case {
    std::string name;
    bool known;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.InstanceService", true},
      {"tarvix.compute.v1.InstanceService.Get", true},
      {"tarvix.compute.v1.InstanceService.NoSuchMethod", false},
      {"tarvix.compute.v1.NoSuchService.Get", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingComment(c.name).ok(), c.known) << c.name;
}

}  // namespace
}  // namespace tarvix::schemadocs
