#include "sdk/schemadocs/resource_id.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/service_shape.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// Every ID a request names its resource by has a kind, from the schema or
// from the table beside it, so that a command can hold a word to it: the
// request's own "id" and its metadata's. The example schemas are not the
// platform's.
TEST(ResourceIDTest, EveryResourceIDOfARequestHasAKind) {
  std::vector<std::string> without;
  int checked = 0;
  for (const std::string& name : IndexedServiceNames()) {
    if (name.starts_with("tarvix.example.")) continue;
    const pb::ServiceDescriptor* service = FindService(name);
    ASSERT_NE(service, nullptr) << name;
    for (int i = 0; i < service->method_count(); ++i) {
      const pb::Descriptor& request = *service->method(i)->input_type();
      const pb::FieldDescriptor* id = request.FindFieldByName("id");
      const pb::FieldDescriptor* metadata = request.FindFieldByName("metadata");
      if (metadata != nullptr && metadata->message_type() != nullptr &&
          metadata->message_type()->full_name() == "tarvix.common.v1.ResourceMetadata") {
        id = metadata->message_type()->FindFieldByName("id");
      }
      if (id == nullptr || id->type() != pb::FieldDescriptor::TYPE_STRING) continue;
      ++checked;
      if (IDFieldTypes(*id, service).empty()) without.push_back(std::string(service->method(i)->full_name()));
    }
  }
  EXPECT_GT(checked, 250);
  EXPECT_EQ(without, std::vector<std::string>());
}

// The kinds the schema marks stand; the table fills only where it marks
// none, and a field of another package's request is not taken for the
// service's own resource.
TEST(ResourceIDTest, KindsFromTheSchemaAndFromTheTable) {
  struct Case {
    std::string service, request, field;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"tarvix.vpc.v1.NetworkService", "tarvix.vpc.v1.GetNetworkRequest", "id", {"vpcnetwork"}},
      {"tarvix.iam.v1.FederationService", "tarvix.iam.v1.GetFederationRequest", "id", {"federation"}},
      {"tarvix.iam.v1.FederationService", "tarvix.iam.v1.ActivateFederationRequest", "federation_id", {"federation"}},
      {"tarvix.iam.v1.GroupService", "tarvix.common.v1.ResourceMetadata", "id", {"group"}},
      {"tarvix.iam.v1.GroupService", "tarvix.vpc.v1.GetNetworkRequest", "id", {"vpcnetwork"}},
      {"tarvix.iam.v1.GroupService", "tarvix.common.v1.ResourceMetadata", "parent_id", {}},
  };
  for (const Case& c : cases) {
    const pb::ServiceDescriptor* service = FindService(c.service);
    const pb::Descriptor* request = FindMessageType(c.request);
    ASSERT_TRUE(service != nullptr && request != nullptr) << c.service << " " << c.request;
    const pb::FieldDescriptor* field = request->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr) << c.field;
    EXPECT_EQ(IDFieldTypes(*field, service), c.want) << c.request << "." << c.field;
  }
}

}  // namespace
}  // namespace tarvix::schemadocs
