// The two input texts of real compute commands, as their methods give them.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/inschema/input_schema.h"
#include "cli/api/inschema/inschema_testing.h"
#include "cli/api/inschema/structure.h"
#include "cli/usage/json_sample.h"
#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::inschema {
namespace {

using nlohmann::json;
namespace pb = google::protobuf;

// Gives null for an unknown service as well as for an unknown method, so a caller has one check to
// make before using the result.
const pb::MethodDescriptor* Method(const std::string& service, const std::string& method) {
  const pb::ServiceDescriptor* s = schemadocs::FindService(service);
  return s == nullptr ? nullptr : s->FindMethodByName(method);
}

// The two texts of one method, built side by side. Where a build fails, its field holds "error: "
// and the message in place of JSON, so a failed comparison shows the reason.
struct Texts {
  std::string schema;
  std::string structure;
};

// An unknown service or method gives two empty texts. Goldens therefore asserts that the method
// exists before it compares anything.
Texts TextsOf(const std::string& service, const std::string& method) {
  const pb::MethodDescriptor* m = Method(service, method);
  if (m == nullptr) return {};
  // Both texts are built from the same options, so the rules for a create or an update apply to
  // the two alike.
  SchemaOptions opts = SchemaOptionsFor(*m);
  Result<std::string> schema = InputSchema(*m->input_type(), opts);
  Result<std::string> structure = InputJsonSchema(*m->input_type(), opts);
  return {schema.ok() ? *schema : "error: " + schema.error().Message(),
          structure.ok() ? *structure : "error: " + structure.error().Message()};
}

// A fact of a method's text at a JSON pointer.
struct Fact {
  std::string name;
  std::string service;
  std::string method;
  // Names between slashes are object keys and numbers are array indexes. The dots and the colon in
  // a key such as "tarvix.common.v1.ResourceMetadata:1" need no escaping; a slash or a tilde
  // inside a key would.
  std::string pointer;
  // The nlohmann library reads a brace list of pairs that each start with a string as an object,
  // so {{"$ref", "x"}} means {"$ref": "x"}. The rows spell arrays with json::array or json::parse,
  // which leaves no doubt about the kind, above all for arrays of one element.
  json want;  // null: absent
};

constexpr const char* kInstance = "tarvix.compute.v1.InstanceService";
constexpr const char* kDisk = "tarvix.compute.v1.DiskService";

TEST(ComputeInputTexts, Goldens) {
  struct Case {
    // The stem of two file names: "disk_create" stands for compute/disk_create.schema.json and
    // compute/disk_create.structure.json.
    std::string golden;
    std::string service;
    std::string method;
  };
  const Case cases[] = {
      {"instance_get", kInstance, "Get"},
      {"instance_list", kInstance, "List"},
      {"instance_create", kInstance, "Create"},
      {"instance_update", kInstance, "Update"},
      {"disk_create", kDisk, "Create"},
      {"disk_update", kDisk, "Update"},
      {"platform_get_by_name", "tarvix.compute.v1.PlatformService", "GetByName"},
      {"node_set_unhealthy", "tarvix.compute.v1.NodeService", "SetUnhealthy"},
      {"nvl_instance_group_create", "tarvix.compute.v1.NVLInstanceGroupService", "Create"},
      {"gpu_cluster_list", "tarvix.compute.v1.GpuClusterService", "List"},
  };
  for (const Case& c : cases) {
    // This ends the whole test at the first unknown method, while the checks below let the loop go
    // on, so one run reports the differences of all the cases it reaches.
    ASSERT_NE(Method(c.service, c.method), nullptr) << c.golden;
    Texts got = TextsOf(c.service, c.method);
    EXPECT_EQ(got.schema, testutil::Golden("compute/" + c.golden + ".schema.json", got.schema)) << c.golden;
    EXPECT_EQ(got.structure, testutil::Golden("compute/" + c.golden + ".structure.json", got.structure)) << c.golden;
    // Equality with the stored text does not prove that the text can be read back, so it is also
    // parsed into an entry.
    EXPECT_TRUE(usage::UnmarshalEntry(got.structure).ok()) << c.golden;
  }
}

// The smallest structure, written out here so that the exact layout can be seen without a stored
// file: two spaces per level, "type" before "children" at the root, and "name" before "type" in a
// field.
TEST(ComputeInputTexts, InstanceGetStructure) {
  Texts got = TextsOf(kInstance, "Get");
  EXPECT_EQ(got.structure,
            "{\n  \"type\": \"structure\",\n  \"children\": {\n    \"id\": {\n      \"name\": \"id\",\n"
            "      \"type\": \"string\"\n    }\n  }\n}");
  // The last line break is character 106 and the closing brace is 107, so the text ends without a
  // line break of its own.
  EXPECT_EQ(got.structure.size(), 107u);
}

// Facts the texts must show, by JSON pointer, so that a failure names them.
TEST(ComputeInputTexts, SchemaFacts) {
  // The key with ":1" holds the metadata as a create sees it: id is read-only and name is
  // required. The update rows use the plain key, where id is writable and region is read-only. A
  // row must use the key that fits its method.
  const std::string meta1 = "/$defs/tarvix.common.v1.ResourceMetadata:1";
  const std::string meta = "/$defs/tarvix.common.v1.ResourceMetadata";
  const std::string spec = "/$defs/tarvix.compute.v1.InstanceSpec";
  const std::string disk = "/$defs/tarvix.compute.v1.AttachedDiskSpec";
  const std::string diskSpec = "/$defs/tarvix.compute.v1.DiskSpec";
  // Under "oneOf" exactly one alternative may match, so a request with two members set fails.
  // Where no member is a valid choice too, one more alternative follows the members, a "not" over
  // all of them, and its index equals their number: 2 after the two disk types of an update, 4
  // after the four disk sizes, 3 for the pricing model. Adding a member to such a oneof shifts
  // that index in these rows.
  const Fact cases[] = {
      {"create metadata", kInstance, "Create", "/properties/metadata", {{"$ref", "#/$defs/tarvix.common.v1.ResourceMetadata:1"}}},
      {"create spec", kInstance, "Create", "/properties/spec", {{"$ref", "#/$defs/tarvix.compute.v1.InstanceSpec"}}},
      {"create required", kInstance, "Create", "/required", json::array({"metadata"})},
      {"create variant id", kInstance, "Create", meta1 + "/properties/id/readOnly", true},
      {"create variant created_at", kInstance, "Create", meta1 + "/properties/created_at/readOnly", true},
      {"create variant region writable", kInstance, "Create", meta1 + "/properties/region/readOnly", nullptr},
      {"create variant required", kInstance, "Create", meta1 + "/required", json::array({"name"})},
      {"create resource_version", kInstance, "Create", meta1 + "/properties/resource_version/minimum", 0},
      {"spec required", kInstance, "Create", spec + "/required",
       json::array({"resources", "network_interfaces", "boot_disk"})},
      {"pricing model admits none", kInstance, "Create", spec + "/allOf/0/oneOf/3/not/anyOf/0/required/0",
       "on_demand"},
      {"network interfaces min", kInstance, "Create", spec + "/properties/network_interfaces/minItems", 1},
      {"network interfaces max", kInstance, "Create", spec + "/properties/network_interfaces/maxItems", 8},
      {"attached disk required", kInstance, "Create", disk + "/required", json::array({"attach_mode"})},
      {"attach mode values", kInstance, "Create", disk + "/properties/attach_mode/enum",
       json::array({"READ_ONLY", "READ_WRITE"})},
      {"disk type exactly one", kInstance, "Create", disk + "/allOf/0/oneOf",
       json::parse(R"([{"required":["existing_disk"]},{"required":["managed_disk"]}])")},
      {"resources preset", kInstance, "Create", "/$defs/tarvix.compute.v1.ResourcesSpec/allOf",
       json::parse(R"([{"oneOf":[{"required":["preset"]}]}])")},
      {"update plain metadata", kInstance, "Update", "/properties/metadata/$ref", "#/$defs/tarvix.common.v1.ResourceMetadata"},
      {"update requires nothing", kInstance, "Update", "/required", nullptr},
      {"update spec requires nothing", kInstance, "Update", spec + "/required", nullptr},
      {"update id writable", kInstance, "Update", meta + "/properties/id/readOnly", nullptr},
      {"update region read-only", kInstance, "Update", meta + "/properties/region/readOnly", true},
      {"update service account read-only", kInstance, "Update", spec + "/properties/service_account_id/readOnly", true},
      {"update disk type admits none", kInstance, "Update", disk + "/allOf/0/oneOf/2/not/anyOf",
       json::parse(R"([{"required":["existing_disk"]},{"required":["managed_disk"]}])")},
      {"get-by-name requires name only", "tarvix.compute.v1.PlatformService", "GetByName", "/required",
       json::array({"name"})},
      {"list requires nothing", "tarvix.compute.v1.PlatformService", "List", "/required", nullptr},
      {"disk spec required", kDisk, "Create", diskSpec + "/required", json::array({"type"})},
      {"disk type values", kDisk, "Create", diskSpec + "/properties/type/enum",
       json::array({"NETWORK_SSD", "NETWORK_HDD", "NETWORK_SSD_NON_REPLICATED", "NETWORK_SSD_IO_M3"})},
      {"disk size exactly one", kDisk, "Create", diskSpec + "/allOf/0/oneOf",
       json::parse(R"([{"required":["size_bytes"]},{"required":["size_kibibytes"]},{"required":["size_mebibytes"]},{"required":["size_gibibytes"]}])")},
      {"disk update size admits none", kDisk, "Update", diskSpec + "/allOf/0/oneOf/4",
       json::parse(R"({"not":{"anyOf":[{"required":["size_bytes"]},{"required":["size_kibibytes"]},{"required":["size_mebibytes"]},{"required":["size_gibibytes"]}]}})")},
      {"disk encryption values", kDisk, "Create", "/$defs/tarvix.compute.v1.DiskEncryption/properties/type/enum",
       json::array({"DISK_ENCRYPTION_UNSPECIFIED", "DISK_ENCRYPTION_MANAGED"})},
      {"disk encryption description", kDisk, "Create", diskSpec + "/properties/disk_encryption/description",
       "Defines how data on the disk is encrypted. By default, no encryption is applied."},
      {"source image family required", kDisk, "Create", "/$defs/tarvix.compute.v1.SourceImageFamily/required",
       json::array({"image_family"})},
  };
  for (const Fact& c : cases) {
    // Each row builds its texts afresh, so rows do not depend on each other and can be added or
    // moved freely.
    testutil::ExpectAt(TextsOf(c.service, c.method).schema, c.pointer, c.want, c.name);
  }
  // Exactly the definitions the disk create request reaches.
  json disks = json::parse(TextsOf(kDisk, "Create").schema);
  std::vector<std::string> keys;
  // The json type keeps object keys sorted, so the list comes out in name order whatever the order
  // in the text, and the expected names must be written sorted as well. If "$defs" were absent,
  // the lookup would add a null, the loop would find nothing, and the comparison would fail.
  for (const auto& [key, value] : disks["$defs"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"tarvix.common.v1.ResourceMetadata:1", "tarvix.compute.v1.DiskEncryption",
                                            "tarvix.compute.v1.DiskSpec", "tarvix.compute.v1.SourceImageFamily"}));
}

TEST(ComputeInputTexts, StructureFacts) {
  // In the structure text nested fields sit under "children" at each level, so a field is reached
  // by its path from the request and not through "$defs": spec.type is
  // /children/spec/children/type.
  const std::string diskSpec = "/children/spec/children";
  // Fields that the method does not accept are left out of this text, where the JSON Schema keeps
  // them and marks them readOnly: id in a create, service_account_id in an update. A list shows
  // the fields of its element directly under its own "children", with no step for the element.
  // "oneofs" names the other members, so size_bytes lists three of the four sizes. The expected
  // enum name contains its quotation marks as part of the string.
  const Fact cases[] = {
      {"disk type tags", kDisk, "Create", diskSpec + "/type/tags", json::array({"[required]", "[immutable]"})},
      {"disk type values", kDisk, "Create", diskSpec + "/type/enum_values/0/name", "\"UNSPECIFIED\""},
      {"encryption value comments", kDisk, "Create", diskSpec + "/disk_encryption/children/type/enum_values/1/comments",
       json::array({"Enables encryption using the platform's default root key from KMS.",
                    "Available for disks with NETWORK_SSD_NON_REPLICATED and NETWORK_SSD_IO_M3 types only."})},
      {"size oneofs", kDisk, "Create", diskSpec + "/size_bytes/oneofs",
       json::array({"size_kibibytes", "size_mebibytes", "size_gibibytes"})},
      {"image family required", kDisk, "Create", diskSpec + "/source_image_family/children/image_family/tags",
       json::array({"[required]"})},
      {"create name required", kDisk, "Create", "/children/metadata/children/name/tags", json::array({"[required]"})},
      {"create parent required", kDisk, "Create", "/children/metadata/children/parent_id/tags", json::array({"[required]"})},
      {"create no identifier", kDisk, "Create", "/children/metadata/children/id", nullptr},
      {"create region tags", kDisk, "Create", "/children/metadata/children/region/tags",
       json::array({"[immutable]", "[non_empty_default]"})},
      {"labels map", kDisk, "Create", "/children/metadata/children/labels",
       json::parse(R"({"name":"labels","type":"map","tags":["[map]"],"comments":["Labels associated with the resource."],"children":{"key":{"name":"key","type":"string"},"value":{"name":"value","type":"string"}}})")},
      {"update identifier", kInstance, "Update", "/children/metadata/children/id/tags", json::array({"[identifier]"})},
      {"update no immutable", kInstance, "Update", "/children/spec/children/service_account_id", nullptr},
      {"update list drops immutable", kInstance, "Update", "/children/spec/children/network_interfaces/children/subnet_id",
       nullptr},
      {"deprecated filter tags", "tarvix.compute.v1.GpuClusterService", "List", "/children/filter/tags",
       json::array({"[deprecated: supported until 2025-06-16]"})},
      {"deprecated filter comment", "tarvix.compute.v1.GpuClusterService", "List", "/children/filter/comments",
       json::array({"It is not implemented, filtering could be done on client side."})},
      {"timestamp tags", "tarvix.compute.v1.NodeService", "SetUnhealthy",
       "/children/health_check_info/children/observed_at/tags",
       json::array({"[required]", "[google.protobuf.Timestamp]"})},
      {"timestamp type", "tarvix.compute.v1.NodeService", "SetUnhealthy",
       "/children/health_check_info/children/observed_at/type", "timestamp"},
  };
  for (const Fact& c : cases) {
    testutil::ExpectAt(TextsOf(c.service, c.method).structure, c.pointer, c.want, c.name);
  }
}

// The text of a single list field must agree with the same field inside the whole request, since a
// user may fill in either form.
TEST(ComputeInputTexts, NetworkInterfacesFlagSubtree) {
  const pb::MethodDescriptor* create = Method(kInstance, "Create");
  ASSERT_NE(create, nullptr);
  const pb::FieldDescriptor* field =
      schemadocs::FindMessageType("tarvix.compute.v1.InstanceSpec")->FindFieldByName("network_interfaces");
  ASSERT_NE(field, nullptr);
  // The same options go to both calls below. With those of an update the two sides would describe
  // other fields: subnet_id, for one, is dropped there.
  SchemaOptions opts = SchemaOptionsFor(*create);
  Result<std::string> got = FieldJsonSchema(*field, opts);
  ASSERT_TRUE(got.ok());
  // The same node as in the command's structure, less its label.
  json tree = json::parse(*InputJsonSchema(*create->input_type(), opts));
  json node = tree["/children/spec/children/network_interfaces"_json_pointer];
  // These are the three parts that StructureTextsOf also clears from its list elements. Erasing a
  // key that is not there does nothing, so the field need not have tags or comments.
  node.erase("name");
  node.erase("tags");
  node.erase("comments");
  // Parsed values are compared here, so spacing and key order do not count; the two checks after
  // this one hold the text itself.
  EXPECT_EQ(json::parse(*got), node);
  // Searching backwards from position 0 can match just at the start, so this is a prefix test: the
  // element's text must open with "is_list".
  EXPECT_EQ(got->rfind("{\n  \"is_list\": true,", 0), 0u);
  EXPECT_EQ(*got, testutil::Golden("compute/instance_create.network_interfaces.json", *got));
}

}  // namespace
}  // namespace tarvix::inschema
