#include "sdk/schemadocs/service_shape.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/schemadocs/id_argument.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/schemadocs.h"
#include "sdk/schemadocs/service_deprecation.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// The index must say what the descriptors say: services of several areas and
// versions, with and without the address option, with many methods and few.
TEST(ServiceShape, IndexMatchesTheDescriptors) {
  const std::vector<std::string> services = {
      "tarvix.compute.v1.InstanceService", "tarvix.compute.v1.DiskService",
      "tarvix.compute.v1.NVLInstanceGroupService", "tarvix.compute.v2.MaintenanceService",
      "tarvix.mk8s.v1.ClusterService",     "tarvix.mk8s.v1alpha1.NodeGroupService",
      "tarvix.common.v1.OperationService", "tarvix.iam.v1.ProfileService",
  };
  for (const auto& name : services) {
    const ServiceShape* shape = IndexedServiceShape(name);
    ASSERT_NE(shape, nullptr) << name;
    EXPECT_EQ(FindServiceShape(name), shape) << name << ": the index is asked first, and once";
    const pb::ServiceDescriptor* d = FindService(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(shape->fullName, name);
    EXPECT_EQ(shape->apiServiceName, d->options().GetExtension(::tarvix::api_service_name)) << name;
    EXPECT_EQ(shape->deprecationDetails, ServiceDeprecationDetailsJSON(*d)) << name;
    ASSERT_EQ(shape->methods.size(), static_cast<size_t>(d->method_count())) << name;
    for (int i = 0; i < d->method_count(); ++i) {
      const MethodShape& m = shape->methods[i];
      EXPECT_EQ(m.name, d->method(i)->name()) << name << " #" << i;
      EXPECT_EQ(m.inputType, d->method(i)->input_type()->full_name()) << name << "." << m.name;
      EXPECT_EQ(m.outputType, d->method(i)->output_type()->full_name()) << name << "." << m.name;
      EXPECT_EQ(m.takesID, TakesIDArgument(*d->method(i))) << name << "." << m.name;
      EXPECT_EQ(shape->Method(m.name), &m) << name << "." << m.name;
    }
  }
  EXPECT_EQ(IndexedServiceShape("tarvix.compute.v1.InstanceService")->apiServiceName, "compute");
  EXPECT_EQ(IndexedServiceShape("tarvix.compute.v1.InstanceService")->deprecationDetails, "");
  EXPECT_EQ(IndexedServiceShape("tarvix.mk8s.v1alpha1.ClusterService")->deprecationDetails,
            R"({"description":"Cluster v1alpha1 API is deprecated, please migrate to v1."})");
}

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
