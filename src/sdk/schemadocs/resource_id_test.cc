#include "sdk/schemadocs/resource_id.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// The kinds are the schema's own: a field its annotation marks, the
// request's own "id" and its metadata's by the service's Get. Where the
// schema marks none there is none, and a field of another package's request
// is not taken for the service's own resource.
TEST(ResourceIDTest, KindsComeFromTheSchemaAlone) {
  struct Case {
    std::string service, request, field;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"tarvix.vpc.v1.NetworkService", "tarvix.vpc.v1.GetNetworkRequest", "id", {"vpcnetwork"}},
      {"tarvix.vpc.v1.NetworkService", "tarvix.common.v1.ResourceMetadata", "id", {"vpcnetwork"}},
      {"tarvix.common.v1.OperationService", "tarvix.common.v1.GetOperationRequest", "id", {"*"}},
      {"tarvix.iam.v1.FederationService", "tarvix.iam.v1.GetFederationRequest", "id", {}},
      {"tarvix.iam.v1.FederationService", "tarvix.iam.v1.ActivateFederationRequest", "federation_id", {}},
      {"tarvix.iam.v1.GroupService", "tarvix.common.v1.ResourceMetadata", "id", {}},
      {"tarvix.iam.v1.GroupService", "tarvix.vpc.v1.GetNetworkRequest", "id", {"vpcnetwork"}},
      {"tarvix.vpc.v1.NetworkService", "tarvix.common.v1.ResourceMetadata", "parent_id", {}},
  };
  for (const Case& c : cases) {
    const pb::ServiceDescriptor* service = FindService(c.service);
    const pb::Descriptor* request = FindMessageType(c.request);
    ASSERT_TRUE(service != nullptr && request != nullptr) << c.service << " " << c.request;
    const pb::FieldDescriptor* field = request->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr) << c.field;
    EXPECT_EQ(IDFieldTypes(*field, service), c.want) << c.request << "." << c.field;
  }
  const pb::ServiceDescriptor* federations = FindService("tarvix.iam.v1.FederationService");
  ASSERT_NE(federations, nullptr);
  EXPECT_EQ(ServiceResourceTypes(*federations), std::vector<std::string>());
}

// The types any ID annotation names (of a field, of a resource's metadata,
// of a parent) are the schema's kinds; a word of the fake's or the server's
// own, and "*", are none.
TEST(ResourceIDTest, TheSchemasKinds) {
  for (const char* kind : {"computeinstance", "project", "tenant", "vpcnetwork", "vcsecver", "federation", "group"}) {
    EXPECT_TRUE(IsSchemaIDKind(kind)) << kind;
  }
  for (const char* word : {"computeoperation", "iamfederation", "supersecrettypeword", "*", "", "Computeinstance"}) {
    EXPECT_FALSE(IsSchemaIDKind(word)) << word;
  }
  // A parent's kind is one that some metadata names as its parent, also
  // where the same kind is an ID field's elsewhere.
  for (const char* kind : {"project", "tenant", "mk8scluster", "storagebucket"}) {
    EXPECT_TRUE(IsSchemaParentKind(kind)) << kind;
  }
  for (const char* kind : {"serviceaccount", "computeinstance", "vpcnetwork", "supersecrettypeword", "*", ""}) {
    EXPECT_FALSE(IsSchemaParentKind(kind)) << kind;
  }
}

}  // namespace
}  // namespace tarvix::schemadocs
