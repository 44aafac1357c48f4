/*
 * Pins the registered mk8s protobuf schema to literal tables, so that a change to a name, number,
 * order, option or comment listed here shows up as a failed test. The tests look up descriptors by
 * path or full name through schemadocs, then walk them with the protobuf reflection API and
 * compare the result with the expected rows. Custom options are read as extensions, through the
 * generated headers for the validation and tarvix annotations. The tests only read descriptors and
 * share no changing state, so their order does not matter. A deliberate schema change needs the
 * matching row changed with it.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buf/validate/validate.pb.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/schemadocs.h"
#include "tarvix/annotations.pb.h"

namespace tarvix {
namespace {

namespace pb = google::protobuf;

// Gives null both for an unknown message and for an unknown field, so callers check the result
// before they read options from it. The message name is the full one with its package, while the
// field name is the short one from the proto source.
const pb::FieldDescriptor* Field(const std::string& message, const std::string& field) {
  const pb::Descriptor* d = schemadocs::FindMessageType(message);
  if (d == nullptr) return nullptr;
  return d->FindFieldByName(field);
}

// Counts the message itself and then everything nested below it, at any depth. Protobuf represents
// a map field as a nested entry type, so a message with one map field and no other nested type
// counts as 2.
int CountMessages(const pb::Descriptor* d) {
  int n = 1;
  for (int i = 0; i < d->nested_type_count(); ++i) n += CountMessages(d->nested_type(i));
  return n;
}

// Starts from the enums declared directly in this message, not from 1, because the message is not
// an enum. Enums at file level belong to no message, so the caller has to add them separately.
int CountEnums(const pb::Descriptor* d) {
  int n = d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) n += CountEnums(d->nested_type(i));
  return n;
}

TEST(Mk8sSchema, FilesAreRegisteredWithTheirContentsAndImports) {
  struct Case {
    std::string name;  // below tarvix/mk8s/v1/
    int topMessages;
    int allMessages;  // nested ones and map entries included
    int enums;        // file-level and nested
    int services;
    // Compared as an ordered list, so moving an import fails just as adding or dropping one does.
    std::vector<std::string> imports;
  };
  const std::vector<std::string> none;
  // Rows with zeros and no imports still check something: the file has to be registered under its
  // path and declare the expected package, even though it has no contents to count.
  const std::vector<Case> cases = {
      {"addon.proto", 0, 0, 0, 0, none},
      {"addon_service.proto", 0, 0, 0, 0, none},
      {"annotations.proto", 0, 0, 0, 0, none},
      {"cluster.proto", 19, 19, 1, 0,
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto",
        "tarvix/common/v1/resource_event.proto"}},
      {"cluster_inner.proto", 0, 0, 0, 0, none},
      {"cluster_service.proto", 17, 17, 2, 1,
       {"buf/validate/validate.proto", "google/protobuf/timestamp.proto", "tarvix/annotations.proto",
        "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto", "tarvix/mk8s/v1/cluster.proto"}},
      {"condition.proto", 0, 0, 0, 0, none},
      {"instance_template.proto", 3, 3, 2, 0, {"buf/validate/validate.proto", "tarvix/annotations.proto"}},
      {"node.proto", 0, 0, 0, 0, none},
      // Two label maps add their entry messages.
      {"node_group.proto", 29, 31, 6, 0,
       {"buf/validate/validate.proto", "google/protobuf/duration.proto", "tarvix/annotations.proto",
        "tarvix/common/v1/metadata.proto", "tarvix/common/v1/resource_event.proto",
        "tarvix/mk8s/v1/instance_template.proto"}},
      {"node_group_inner.proto", 0, 0, 0, 0, none},
      {"node_group_service.proto", 13, 13, 0, 1,
       {"buf/validate/validate.proto", "google/protobuf/empty.proto", "tarvix/annotations.proto",
        "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
        "tarvix/common/v1/preflight_check.proto", "tarvix/mk8s/v1/node_group.proto"}},
      {"node_image_version.proto", 3, 3, 0, 0, none},
      {"node_image_version_service.proto", 2, 2, 0, 1,
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/mk8s/v1/node_image_version.proto"}},
      {"node_infra_version.proto", 0, 0, 0, 0, none},
      {"node_infra_version_service.proto", 0, 0, 0, 0, none},
      {"node_service.proto", 0, 0, 0, 0, none},
      {"progress_data.proto", 2, 2, 0, 0, none},
      {"status_message.proto", 0, 0, 0, 0, none},
  };
  for (const Case& c : cases) {
    const std::string path = "tarvix/mk8s/v1/" + c.name;
    const pb::FileDescriptor* f = schemadocs::FindFile(path);
    // ASSERT leaves the test here, since the lines below would dereference a null pointer. The
    // EXPECT checks that follow let the loop go on, so one run can report several mismatches
    // across files.
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(f->package(), "tarvix.mk8s.v1") << path;
    EXPECT_EQ(f->message_type_count(), c.topMessages) << path;
    int all = 0;
    // Seeded with the file-level enums; the loop then adds those nested in messages. A file with
    // one enum of its own and one inside a message ends at 2.
    int enums = f->enum_type_count();
    for (int i = 0; i < f->message_type_count(); ++i) {
      all += CountMessages(f->message_type(i));
      enums += CountEnums(f->message_type(i));
    }
    EXPECT_EQ(all, c.allMessages) << path;
    EXPECT_EQ(enums, c.enums) << path;
    EXPECT_EQ(f->service_count(), c.services) << path;
    std::vector<std::string> imports;
    // The descriptor keeps dependencies in the order of the import statements, which is what the
    // expected lists rely on.
    for (int i = 0; i < f->dependency_count(); ++i) imports.push_back(f->dependency(i)->name());
    EXPECT_EQ(imports, c.imports) << path;
  }
}

TEST(Mk8sSchema, EnumsKeepTheirValues) {
  struct Case {
    std::string name;
    // The position in this list stands for the number, so a new value goes at the end. Inserting
    // one in the middle would renumber the values after it and change the meaning of data already
    // encoded.
    std::vector<std::string> values;  // in number order from 0
  };
  // A nested enum is named through its message, as in DiskSpec.DiskType, while ConditionStatus
  // sits directly in the package. The value names are the short ones, without the enum's name in
  // front.
  const std::vector<Case> cases = {
      {"tarvix.mk8s.v1.ClusterStatus.State", {"STATE_UNSPECIFIED", "PROVISIONING", "RUNNING", "DELETING"}},
      {"tarvix.mk8s.v1.ClusterUpgradeCheck.Type", {"TYPE_UNSPECIFIED", "REMOVED_API_USAGE", "NODE_VERSION_SKEW"}},
      {"tarvix.mk8s.v1.ClusterUpgradeCheck.Result",
       {"RESULT_UNSPECIFIED", "ISSUE_DETECTED", "NO_ISSUE_DETECTED", "UNKNOWN"}},
      {"tarvix.mk8s.v1.DiskSpec.DiskType",
       {"UNSPECIFIED", "NETWORK_SSD", "NETWORK_HDD", "NETWORK_SSD_IO_M3", "NETWORK_SSD_NON_REPLICATED"}},
      {"tarvix.mk8s.v1.DiskEncryption.DiskEncryptionType", {"DISK_ENCRYPTION_UNSPECIFIED", "DISK_ENCRYPTION_MANAGED"}},
      {"tarvix.mk8s.v1.ConditionStatus", {"CONDITION_STATUS_UNSPECIFIED", "TRUE", "FALSE", "UNKNOWN"}},
      {"tarvix.mk8s.v1.AttachedFilesystemSpec.AttachMode", {"UNSPECIFIED", "READ_ONLY", "READ_WRITE"}},
      {"tarvix.mk8s.v1.NodeTaint.Effect", {"EFFECT_UNSPECIFIED", "NO_EXECUTE", "NO_SCHEDULE", "PREFER_NO_SCHEDULE"}},
      {"tarvix.mk8s.v1.ReservationPolicy.Policy", {"AUTO", "FORBID", "STRICT"}},
      {"tarvix.mk8s.v1.NodeGroupStatus.State", {"STATE_UNSPECIFIED", "PROVISIONING", "RUNNING", "DELETING"}},
      {"tarvix.mk8s.v1.ContainerRuntime.SOCIPullMode", {"SOCI_PULL_MODE_UNSPECIFIED", "LAZY", "PARALLEL"}},
  };
  for (const Case& c : cases) {
    const pb::EnumDescriptor* e = schemadocs::FindEnumType(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    std::vector<std::string> got;
    for (int i = 0; i < e->value_count(); ++i) {
      // Ties the index to the number, which makes the plain list of names enough to describe the
      // enum. NETWORK_HDD, for example, is third in its row and must have number 2. A gap, an
      // alias or values declared out of number order fails here even if the names match.
      EXPECT_EQ(e->value(i)->number(), i) << c.name;
      got.push_back(e->value(i)->name());
    }
    EXPECT_EQ(got, c.values) << c.name;
  }
}

TEST(Mk8sSchema, FieldNumbersAndDeclarationOrder) {
  struct Case {
    std::string message;
    // Pairs the name with the number because each matters on its own: the binary format identifies
    // a field by number, while the JSON and text forms use names.
    std::vector<std::pair<std::string, int>> fields;  // in declaration order
  };
  // The order is that of the proto source, not of the numbers: in NodeGroupSpec, autoscaling with
  // number 5 stands before template with number 3. Members of a oneof are listed among the other
  // fields at the place where they are declared.
  const std::vector<Case> cases = {
      {"tarvix.mk8s.v1.NodeGroupSpec",
       {{"version", 1}, {"fixed_node_count", 2}, {"autoscaling", 5}, {"template", 3}, {"strategy", 4},
        {"auto_repair", 6}}},
      {"tarvix.mk8s.v1.NodeTemplate",
       {{"metadata", 1},        {"taints", 2},
        {"resources", 3},       {"boot_disk", 9},
        {"gpu_settings", 13},   {"os", 16},
        {"gpu_cluster", 4},     {"network_interfaces", 5},
        {"filesystems", 7},     {"cloud_init_user_data", 6},
        {"service_account_id", 10}, {"instance_metadata", 12},
        {"preemptible", 15},    {"nvlink", 17},
        {"reservation_policy", 18}, {"local_disks", 19},
        {"max_pods", 20},       {"on_demand", 21},
        {"follows_spot_price", 22}, {"spot_pricing_policy", 23},
        {"container_runtime", 24}}},
      {"tarvix.mk8s.v1.NodeGroupStatus",
       {{"state", 1}, {"version", 2}, {"target_node_count", 3}, {"node_count", 4}, {"outdated_node_count", 5},
        {"ready_node_count", 6}, {"events", 61}, {"strategy", 62}, {"reconciling", 100}}},
      {"tarvix.mk8s.v1.LocalDisksSpec", {{"passthrough_group", 1}, {"config", 101}}},
      {"tarvix.mk8s.v1.NodeGroupCompatibilityVersionItem", {{"os", 1}, {"drivers_preset", 3}, {"compatible_platforms", 5}}},
      // The reverse of the other list responses.
      {"tarvix.mk8s.v1.SearchNodeImageVersionsResponse", {{"next_page_token", 1}, {"items", 2}}},
      {"tarvix.mk8s.v1.ClusterSpec", {{"control_plane", 2}, {"kube_network", 3}}},
      {"tarvix.mk8s.v1.ClusterStatus", {{"state", 1}, {"control_plane", 2}, {"events", 3}, {"reconciling", 100}}},
      {"tarvix.mk8s.v1.PreflightCheckNodeGroupRequest", {{"context", 1}, {"metadata", 2}, {"spec", 3}}},
      {"tarvix.mk8s.v1.PreflightCheckNodeGroupResponse",
       {{"diagnostics", 1}, {"paths_require_recreate", 2}, {"requires_user_approval", 3}}},
  };
  for (const Case& c : cases) {
    const pb::Descriptor* d = schemadocs::FindMessageType(c.message);
    ASSERT_NE(d, nullptr) << c.message;
    std::vector<std::pair<std::string, int>> got;
    // Reflection indexes fields by declaration, so this one list catches a renamed, renumbered,
    // moved, added or removed field. Looking each field up by name would miss additions and
    // changes of order.
    for (int i = 0; i < d->field_count(); ++i) got.emplace_back(d->field(i)->name(), d->field(i)->number());
    EXPECT_EQ(got, c.fields) << c.message;
  }
}

TEST(Mk8sSchema, OneofsAndOptionalFields) {
  struct Case {
    std::string message;
    std::string oneof;
    std::vector<std::string> members;
    // Whether the validation option demands that one member be set. Without it, protobuf itself
    // accepts a oneof in which nothing is chosen.
    bool required;
  };
  // A oneof with a single member, such as size in ResourcesSpec, is still a real oneof and can
  // take the required option like the larger ones. The two rows with false are oneofs that may be
  // left unset.
  const std::vector<Case> cases = {
      {"tarvix.mk8s.v1.DiskSpec", "size", {"size_bytes", "size_kibibytes", "size_mebibytes", "size_gibibytes"}, true},
      {"tarvix.mk8s.v1.ResourcesSpec", "size", {"preset"}, true},
      {"tarvix.mk8s.v1.NodeGroupSpec", "size", {"fixed_node_count", "autoscaling"}, true},
      {"tarvix.mk8s.v1.NodeTemplate", "pricing_model", {"on_demand", "follows_spot_price", "spot_pricing_policy"},
       false},
      {"tarvix.mk8s.v1.NVLinkSpec", "nvl_group", {"nvl_instance_group_id"}, true},
      {"tarvix.mk8s.v1.AttachedFilesystemSpec", "type", {"existing_filesystem"}, true},
      {"tarvix.mk8s.v1.PercentOrCount", "value", {"percent", "count"}, true},
      {"tarvix.mk8s.v1.NodeAutoRepairCondition", "trigger", {"timeout", "disabled"}, true},
      {"tarvix.mk8s.v1.LocalDisksSpec", "request", {"passthrough_group"}, true},
      {"tarvix.mk8s.v1.LocalDisksSpecConfig", "type", {"none", "kubelet_ephemeral"}, true},
      {"tarvix.mk8s.v1.UpgradeNodeGroupRequest", "upgrade_type", {"latest_infra_version"}, true},
      {"tarvix.mk8s.v1.ClusterUpgradeCheck", "details", {"removed_api_usage", "node_version_skew"}, false},
  };
  for (const Case& c : cases) {
    const pb::Descriptor* d = schemadocs::FindMessageType(c.message);
    ASSERT_NE(d, nullptr) << c.message;
    const pb::OneofDescriptor* o = d->FindOneofByName(c.oneof);
    ASSERT_NE(o, nullptr) << c.message << "." << c.oneof;
    std::vector<std::string> members;
    // Lists the members in declaration order, so a field that moves into or out of the oneof fails
    // here even if its name and number stay the same.
    for (int i = 0; i < o->field_count(); ++i) members.push_back(o->field(i)->name());
    EXPECT_EQ(members, c.members) << c.message;
    // Reading an extension that is not set yields its default instance, where required is false. A
    // oneof without the validation option therefore matches a row with false, and needs no
    // separate check for presence.
    EXPECT_EQ(o->options().GetExtension(buf::validate::oneof).required(), c.required) << c.message;
  }

  // Explicit presence: a set zero differs from an absent value.
  for (const auto& [message, field] : std::vector<std::pair<std::string, std::string>>{
           {"tarvix.mk8s.v1.NodeGroupAutoscalingSpec", "initial_node_count"},
           {"tarvix.mk8s.v1.PrefixedClaimMapping", "prefix"}}) {
    const pb::FieldDescriptor* f = Field(message, field);
    ASSERT_NE(f, nullptr) << message << "." << field;
    // Presence alone does not settle the matter, because members of an ordinary oneof and fields
    // of message type have it too. The two checks below narrow it down to a field declared
    // optional.
    EXPECT_TRUE(f->has_presence()) << field;
    ASSERT_NE(f->containing_oneof(), nullptr) << field;
    // In proto3 the compiler wraps an optional field in a oneof of its own, marked synthetic. This
    // tells it apart from a member of a oneof written in the source; the null check above has to
    // come first.
    EXPECT_TRUE(f->containing_oneof()->is_synthetic()) << field;
  }
}

TEST(Mk8sSchema, FieldBehaviorsAndSensitivity) {
  const pb::FieldDescriptor* cloudInit = Field("tarvix.mk8s.v1.NodeTemplate", "cloud_init_user_data");
  ASSERT_NE(cloudInit, nullptr);
  // The redaction test fills this same field and expects it to be hidden in the log text, so the
  // annotation and that behavior should be kept in step.
  EXPECT_TRUE(cloudInit->options().GetExtension(tarvix::sensitive));

  struct Case {
    std::string message, field;
    // Compared in the order in which the options are written, so {NON_EMPTY_DEFAULT, IMMUTABLE}
    // and its reverse are different. An empty list states that the field carries no behavior at
    // all.
    std::vector<tarvix::FieldBehavior> behaviors;
  };
  // Rows with an empty list are as deliberate as the others. Of the pricing fields in
  // NodeTemplate, on_demand and follows_spot_price are marked as meaningful when empty, while
  // spot_pricing_policy must not be.
  const std::vector<Case> cases = {
      {"tarvix.mk8s.v1.ControlPlaneSpec", "audit_logs", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.ControlPlaneSpec", "karpenter", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.ControlPlaneEndpointsSpec", "public_endpoint", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.NodeTemplate", "preemptible", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.NodeTemplate", "on_demand", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.NodeTemplate", "follows_spot_price", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.NodeTemplate", "spot_pricing_policy", {}},
      {"tarvix.mk8s.v1.NetworkInterfaceTemplate", "public_ip_address", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.UpgradeNodeGroupRequest", "latest_infra_version", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.mk8s.v1.ControlPlaneSpec", "subnet_id", {tarvix::NON_EMPTY_DEFAULT, tarvix::IMMUTABLE}},
      {"tarvix.mk8s.v1.KubeNetworkSpec", "service_cidrs", {tarvix::IMMUTABLE}},
      {"tarvix.mk8s.v1.NVLinkSpec", "nvl_instance_group_id", {tarvix::IMMUTABLE}},
      {"tarvix.mk8s.v1.LocalDisksSpec", "config", {tarvix::NON_EMPTY_DEFAULT}},
      {"tarvix.mk8s.v1.NodeTemplate", "cloud_init_user_data", {}},
  };
  for (const Case& c : cases) {
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr) << c.message << "." << c.field;
    std::vector<tarvix::FieldBehavior> got;
    const auto& opts = f->options();
    // field_behavior is a repeated extension, so it is read by size and index. If the option is
    // absent the size is 0, the loop does not run, and the result equals an empty row.
    for (int i = 0; i < opts.ExtensionSize(tarvix::field_behavior); ++i) {
      got.push_back(opts.GetExtension(tarvix::field_behavior, i));
    }
    EXPECT_EQ(got, c.behaviors) << c.message << "." << c.field;
  }
}

// The rules whose exact form matters to the validator and to the input
// schema of the commands.
TEST(Mk8sSchema, ValidationRules) {
  // Uses EXPECT because ASSERT needs a function that returns void, and this lambda returns a
  // value. A missing field is recorded as a failure and empty rules are returned, so the reads
  // that follow do not go through a null pointer. The rules come back by value, as a copy.
  auto rules = [](const std::string& message, const std::string& field) {
    const pb::FieldDescriptor* f = Field(message, field);
    EXPECT_NE(f, nullptr) << message << "." << field;
    return f ? f->options().GetExtension(buf::validate::field) : buf::validate::FieldRules();
  };
  // Generic so that it takes the rule lists of both fields and messages. IDs are collected in
  // declaration order, which makes the order of the rules part of each comparison.
  auto celIDs = [](const auto& celRules) {
    std::vector<std::string> ids;
    for (const auto& r : celRules) ids.push_back(r.id());
    return ids;
  };

  // The pattern is compared as text and is not run here. It admits an empty string, "1.31" and
  // "1.31-tarvix-node.2", but not "1.31-tarvix-node.0", because the last number may not begin with
  // zero.
  EXPECT_EQ(rules("tarvix.mk8s.v1.NodeGroupSpec", "version").string().pattern(),
            R"(^$|^\d+\.\d+(-tarvix-node\.[1-9]\d*)?$)");
  EXPECT_EQ(rules("tarvix.mk8s.v1.ControlPlaneSpec", "version").string().pattern(), R"(|^\d\.\d\d$)");
  // One number and up to two more parts: "580", "580.95" and "580.95.05" match, while a fourth
  // part does not. The outer question mark also lets an empty string through, which leaves the
  // filter unset.
  EXPECT_EQ(rules("tarvix.mk8s.v1.SearchNodeImageVersionsRequest", "gpu_drivers_version").string().pattern(),
            R"(^([0-9]+(\.[0-9]+){0,2})?$)");
  // Declared as a value, so the rules are copied out of the temporary that the lambda returned. A
  // reference would dangle after this statement, and the next line still reads from it. The list
  // admits 0, 1 and 3, so 2 is refused.
  const auto etcd = rules("tarvix.mk8s.v1.ControlPlaneSpec", "etcd_cluster_size").int64();
  EXPECT_EQ(std::vector<int64_t>(etcd.in().begin(), etcd.in().end()), (std::vector<int64_t>{0, 1, 3}));

  const auto maxPods = rules("tarvix.mk8s.v1.NodeTemplate", "max_pods");
  // Without this setting, a field left at zero would break the lower bound of 8. With it, the
  // accepted values are 0 and 8 to 256; 7 and 257 are refused.
  EXPECT_EQ(maxPods.ignore(), buf::validate::IGNORE_IF_ZERO_VALUE);
  EXPECT_EQ(maxPods.int64().gte(), 8);
  EXPECT_EQ(maxPods.int64().lte(), 256);
  // The bound is 64 GiB written in bytes: 64 * 1024 * 1024 * 1024 = 68719476736.
  EXPECT_EQ(rules("tarvix.mk8s.v1.DiskSpec", "size_bytes").int64().gte(), 68719476736);
  const auto drain = rules("tarvix.mk8s.v1.NodeGroupDeploymentStrategy", "drain_timeout").duration();
  // An unset bound would also read as zero seconds, so the next line alone could not tell "at
  // least 0" from no bound. This check makes sure the rule is really there.
  ASSERT_TRUE(drain.has_gte());
  EXPECT_EQ(drain.gte().seconds(), 0);
  EXPECT_EQ(rules("tarvix.mk8s.v1.NodeMetadataTemplate", "labels").map().max_pairs(), 100u);

  // The cluster's name rule admits no dot; the node group's does.
  const auto clusterMeta = rules("tarvix.mk8s.v1.CreateClusterRequest", "metadata");
  // Fixes the order as well as the IDs, which is why the rule at index 0 can be read below as the
  // one for the name.
  EXPECT_EQ(celIDs(clusterMeta.cel()), (std::vector<std::string>{"metadata_name", "metadata_parent_id"}));
  EXPECT_TRUE(clusterMeta.required());
  // Looks for the end of a character class that contains a dot, "_.]", and expects not to find it.
  // The node group check further down searches for the full class, dot included.
  EXPECT_EQ(clusterMeta.cel(0).expression().find("_.]"), std::string::npos);
  const auto nodeGroupMeta = rules("tarvix.mk8s.v1.CreateNodeGroupRequest", "metadata");
  EXPECT_EQ(celIDs(nodeGroupMeta.cel()), std::vector<std::string>{"metadata_name"});
  EXPECT_NE(nodeGroupMeta.cel(0).expression().find("[-A-Za-z0-9_.]*"), std::string::npos);
  EXPECT_TRUE(rules("tarvix.mk8s.v1.CreateNodeGroupRequest", "spec").required());
  // The name rules belong to creation only: the metadata of both update requests must carry no CEL
  // rules.
  EXPECT_TRUE(rules("tarvix.mk8s.v1.UpdateClusterRequest", "metadata").cel().empty());
  EXPECT_TRUE(rules("tarvix.mk8s.v1.UpdateNodeGroupRequest", "metadata").cel().empty());
  // An update may omit the spec, whereas the create request just above must have one. False is
  // also what an absent option reads as.
  EXPECT_FALSE(rules("tarvix.mk8s.v1.UpdateNodeGroupRequest", "spec").required());

  const auto cidrs = rules("tarvix.mk8s.v1.KubeNetworkSpec", "service_cidrs");
  // The size is asserted first because indexing a repeated field past its end is not allowed. The
  // same guard stands before the item rules below.
  ASSERT_EQ(cidrs.cel_size(), 1);
  EXPECT_EQ(cidrs.cel(0).message(), R"(value must be a CIDR block or prefix length from "/12" to "/28")");
  EXPECT_EQ(cidrs.repeated().max_items(), 1u);
  const auto allowed = rules("tarvix.mk8s.v1.PublicEndpointSpec", "allowed_cidrs").repeated();
  // Limits the list as a whole, while the rules under items() apply to each entry. A list of 100
  // valid CIDRs passes and a list of 101 does not, whatever its entries are.
  EXPECT_EQ(allowed.max_items(), 100u);
  ASSERT_EQ(allowed.items().cel_size(), 1);
  EXPECT_EQ(allowed.items().cel(0).id(), "string.valid_ipv4_cidr");
  EXPECT_EQ(allowed.items().cel(0).expression(), "this.isIpPrefix(4, true)");

  // Rules set on a message rather than on one field, which lets an expression compare several
  // fields with each other.
  struct MessageCase {
    std::string message;
    std::vector<std::string> ids;
  };
  // The two empty rows matter: a create request has a rule on the initial node count, but the
  // update and preflight requests must have no message-level rules.
  const std::vector<MessageCase> messageCases = {
      {"tarvix.mk8s.v1.NodeGroupSpec", {"node_group_spec.nvlink_autoscaling", "node_group_spec.nvlink_max_surge"}},
      {"tarvix.mk8s.v1.NodeGroupAutoscalingSpec", {"autoscaling.protovalidate.message"}},
      {"tarvix.mk8s.v1.CreateNodeGroupRequest", {"node_group_create.initial_node_count"}},
      {"tarvix.mk8s.v1.PrefixedClaimMapping", {"claim_expression_exclusive", "expression_prefix_exclusive"}},
      {"tarvix.mk8s.v1.ClaimValidationRule", {"claim_validation_rule", "claim_validation_fields"}},
      {"tarvix.mk8s.v1.UpdateNodeGroupRequest", {}},
      {"tarvix.mk8s.v1.PreflightCheckNodeGroupRequest", {}},
  };
  for (const auto& c : messageCases) {
    const pb::Descriptor* d = schemadocs::FindMessageType(c.message);
    ASSERT_NE(d, nullptr) << c.message;
    // A message without the option yields the default instance with an empty rule list, so it
    // matches an empty row without a special case.
    EXPECT_EQ(celIDs(d->options().GetExtension(buf::validate::message).cel()), c.ids) << c.message;
  }
}

TEST(Mk8sSchema, IDSettings) {
  struct Case {
    std::string message, field;
    // Types of the ID held by the field itself, and types of the parent ID held inside a metadata
    // field. In the rows below at most one of the two lists is filled.
    std::vector<std::string> resource, parentResource;
  };
  // A field that holds an ID names its own type, as UpgradeNodeGroupRequest.id does with
  // mk8snodegroup. A metadata field names its parent's type instead, so creating a node group
  // expects mk8scluster. The preflight metadata expects neither, unlike the metadata of the create
  // and update requests.
  const std::vector<Case> cases = {
      {"tarvix.mk8s.v1.ListClustersRequest", "parent_id", {"project"}, {}},
      {"tarvix.mk8s.v1.ListAggregatedClustersRequest", "parent_id", {"project"}, {}},
      {"tarvix.mk8s.v1.CreateClusterRequest", "metadata", {}, {"project"}},
      {"tarvix.mk8s.v1.GetClusterRequest", "id", {"mk8scluster"}, {}},
      {"tarvix.mk8s.v1.ListNodeGroupsRequest", "parent_id", {"mk8scluster"}, {}},
      {"tarvix.mk8s.v1.CreateNodeGroupRequest", "metadata", {}, {"mk8scluster"}},
      {"tarvix.mk8s.v1.UpdateNodeGroupRequest", "metadata", {}, {"mk8scluster"}},
      {"tarvix.mk8s.v1.PreflightCheckNodeGroupRequest", "metadata", {}, {}},
      {"tarvix.mk8s.v1.UpgradeNodeGroupRequest", "id", {"mk8snodegroup"}, {}},
      {"tarvix.mk8s.v1.NodeGroupVersionSkew", "node_group_id", {"mk8snodegroup"}, {}},
      {"tarvix.mk8s.v1.SpotPricingPolicySpec", "id", {"pricingpolicy"}, {}},
  };
  for (const Case& c : cases) {
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr) << c.message << "." << c.field;
    const auto& tvid = f->options().GetExtension(tarvix::tvid);
    // Copies the repeated field into a vector so that it can be compared with the row. An absent
    // annotation gives two empty lists.
    EXPECT_EQ(std::vector<std::string>(tvid.resource().begin(), tvid.resource().end()), c.resource) << c.message;
    EXPECT_EQ(std::vector<std::string>(tvid.parent_resource().begin(), tvid.parent_resource().end()),
              c.parentResource)
        << c.message;
  }

  // The field must remain in both Get requests although it is ignored; removing it from the schema
  // would fail the null check.
  for (const std::string message : {"tarvix.mk8s.v1.GetClusterRequest", "tarvix.mk8s.v1.GetNodeGroupRequest"}) {
    const pb::FieldDescriptor* f = Field(message, "resource_version");
    ASSERT_NE(f, nullptr) << message;
    // The standard deprecated flag and the tarvix description are separate options, so setting one
    // does not imply the other. Both are checked.
    EXPECT_TRUE(f->options().deprecated()) << message;
    EXPECT_EQ(f->options().GetExtension(tarvix::field_deprecation_details).description(),
              "This field is ignored. Omit it from requests.")
        << message;
  }
}

TEST(Mk8sSchema, ServicesAndMethods) {
  struct Case {
    std::string service;
    // In declaration order, so a new method needs its place in the list and not just its name.
    std::vector<std::string> methods;
  };
  const std::vector<Case> cases = {
      {"tarvix.mk8s.v1.ClusterService",
       {"Get", "GetByName", "List", "ListAggregated", "Create", "Update", "Delete", "ListControlPlaneVersions",
        "GetUpgradeChecks"}},
      {"tarvix.mk8s.v1.NodeGroupService",
       {"Get", "GetByName", "List", "Create", "Update", "Delete", "Upgrade", "PreflightCheck",
        "GetCompatibilityMatrix"}},
      {"tarvix.mk8s.v1.NodeImageVersionService", {"Search"}},
  };
  for (const Case& c : cases) {
    const pb::ServiceDescriptor* s = schemadocs::FindService(c.service);
    ASSERT_NE(s, nullptr) << c.service;
    EXPECT_EQ(s->options().GetExtension(tarvix::api_service_name), "mk8s") << c.service;
    std::vector<std::string> methods;
    for (int i = 0; i < s->method_count(); ++i) {
      methods.push_back(s->method(i)->name());
      // Both flags must be off, which makes the method a unary call with one request and one
      // response.
      EXPECT_FALSE(s->method(i)->client_streaming() || s->method(i)->server_streaming()) << s->method(i)->name();
    }
    EXPECT_EQ(methods, c.methods) << c.service;
  }

  const pb::MethodDescriptor* search = schemadocs::FindMethod("tarvix.mk8s.v1.NodeImageVersionService.Search");
  ASSERT_NE(search, nullptr);
  // Demands exactly one behavior before reading index 0, so a second one added beside
  // METHOD_PAGINATED fails as well.
  ASSERT_EQ(search->options().ExtensionSize(tarvix::method_behavior), 1);
  EXPECT_EQ(search->options().GetExtension(tarvix::method_behavior, 0), tarvix::METHOD_PAGINATED);

  const pb::MethodDescriptor* preflight = schemadocs::FindMethod("tarvix.mk8s.v1.NodeGroupService.PreflightCheck");
  ASSERT_NE(preflight, nullptr);
  EXPECT_EQ(preflight->input_type()->full_name(), "tarvix.mk8s.v1.PreflightCheckNodeGroupRequest");
  EXPECT_EQ(preflight->output_type()->full_name(), "tarvix.mk8s.v1.PreflightCheckNodeGroupResponse");
  // The field table above fixes the names and numbers of these messages but not their types. Full
  // names are compared here because context, metadata and diagnostics use types from the common
  // package, while spec uses the mk8s one.
  EXPECT_EQ(preflight->input_type()->FindFieldByName("context")->message_type()->full_name(),
            "tarvix.common.v1.PreflightCheckContext");
  EXPECT_EQ(preflight->output_type()->FindFieldByName("diagnostics")->message_type()->full_name(),
            "tarvix.common.v1.PreflightCheckDiagnostic");
  EXPECT_EQ(preflight->input_type()->FindFieldByName("metadata")->message_type()->full_name(),
            "tarvix.common.v1.ResourceMetadata");
  EXPECT_EQ(preflight->input_type()->FindFieldByName("spec")->message_type()->full_name(),
            "tarvix.mk8s.v1.NodeGroupSpec");
}

// Flag usage texts of the generated commands are these comments, word for
// word; fields whose flag shows no usage text carry none.
TEST(Mk8sSchema, CommentsAreTheHelpTexts) {
  struct Case {
    // Full name of a method or a field: the service or message name, a dot, then the member.
    std::string element;
    std::string comment;
  };
  // A "\n" stands for a line break in the proto comment. Where a row is split into two literals
  // without one, as for CreateClusterRequest.spec, the compiler joins them into a single line, so
  // the space at the end of the first literal is needed.
  const std::vector<Case> cases = {
      {"tarvix.mk8s.v1.ClusterService.ListControlPlaneVersions",
       "ListControlPlaneVersions returns all k8s release versions available in Tarvix API."},
      {"tarvix.mk8s.v1.ClusterService.GetUpgradeChecks",
       "Returns the upgrade checks of a cluster for the next Kubernetes minor version.\n"
       "The checks show what can break after the upgrade. They do not prevent an upgrade."},
      {"tarvix.mk8s.v1.NodeGroupService.Create", ""},
      {"tarvix.mk8s.v1.NodeImageVersionService.Search",
       "Returns node image versions in descending release number order.\n"
       "All specified filters must match the same image.\n"
       "Each returned version contains only matching images.\n"
       "Versions without matching images are excluded.\n"
       "Without filters, returns all available versions and images.\n"
       "Set page_size to 1 for the latest matching version."},
      {"tarvix.mk8s.v1.CreateClusterRequest.spec",
       "Specification of a cluster to create. If spec is not specified cluster will be created within default "
       "network of the specified parent project."},
      {"tarvix.mk8s.v1.UpdateClusterRequest.metadata", "Metadata associated with the instance."},
      {"tarvix.mk8s.v1.ListClustersRequest.parent_id", "ID of the IAM container we are listing the resources in."},
      {"tarvix.mk8s.v1.GetClusterRequest.id", ""},
      {"tarvix.mk8s.v1.ControlPlaneEndpointsSpec.public_endpoint",
       "Public endpoint specification. When set, a public endpoint is created."},
      {"tarvix.mk8s.v1.AuthenticationSpec.oidc", "Configures OIDC providers for Kubernetes user authentication."},
      {"tarvix.mk8s.v1.NodeGroupSpec.fixed_node_count",
       "Number of nodes in the group. Can be changed manually at any time, except for a node group with NVLink."},
      {"tarvix.mk8s.v1.NodeTemplate.preemptible",
       "Makes the nodes preemptible.\nSet to empty value to enable preemptible nodes."},
      {"tarvix.mk8s.v1.ReservationPolicy.reservation_ids", "Capacity block groups, order matters."},
      {"tarvix.mk8s.v1.NodeAutoRepairCondition.disabled", "When true, disables the default auto-repair condition rules."},
      {"tarvix.mk8s.v1.NetworkInterfaceTemplate.subnet_id",
       "Tarvix VPC Subnet ID that will be attached to a node cloud instance network interface.\n"
       "By default Cluster control plane subnet_id used.\n"
       "Subnet should be located in the same network with control plane."},
      {"tarvix.mk8s.v1.UpgradeNodeGroupRequest.latest_infra_version",
       "Upgrades to the latest node image version for the current Kubernetes minor version.\n"
       "This includes the latest supported Kubernetes patch version."},
      {"tarvix.mk8s.v1.ListNodeGroupsRequest.parent_id", "ID of the parent Cluster."},
      {"tarvix.mk8s.v1.SearchNodeImageVersionsRequest.gpu_drivers_version",
       "Filter by complete GPU driver version components: \"580\", \"580.95\", or \"580.95.05\".\n"
       "\"580\" matches the entire branch. \"580.95\" matches all patch versions in that branch."},
      // No usage text on these flags.
      {"tarvix.mk8s.v1.NodeGroupAutoscalingSpec.min_node_count", ""},
      {"tarvix.mk8s.v1.PercentOrCount.percent", ""},
      {"tarvix.mk8s.v1.DiskSpec.size_gibibytes", ""},
      {"tarvix.mk8s.v1.DiskSpec.type", ""},
      {"tarvix.mk8s.v1.NodeTemplate.network_interfaces", ""},
      {"tarvix.mk8s.v1.ResourcesSpec.preset", ""},
      {"tarvix.mk8s.v1.GpuClusterSpec.id", ""},
  };
  for (const Case& c : cases) {
    Result<std::string> got = schemadocs::LeadingComment(c.element);
    // Separates a failed lookup from an element without a comment. Rows with an empty text still
    // need a successful result that holds an empty string, and the value may be read only after
    // this check.
    ASSERT_TRUE(got.ok()) << c.element;
    EXPECT_EQ(*got, c.comment) << c.element;
  }
}

}  // namespace
}  // namespace tarvix
