// The validation rules whose exact form the request validator and the
// input schema of the commands depend on, as each area's schema states them.
// What every area shares is checked by the area tables (src/testing/areas).
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buf/validate/validate.pb.h"
#include "tarvix/annotations.pb.h"
#include "testing/areas/schema.h"

namespace tarvix {
namespace {

namespace pb = google::protobuf;
using areas::Field;

// Ends in a dot so that a message name can be appended directly. Only the v1alpha1 test uses it.
const std::string kPkg = "tarvix.mk8s.v1alpha1.";

TEST(ValidationRules, Compute) {
  // Returns a copy of the rules of one field. An unknown field is recorded as a failure and gives
  // empty rules, so the test goes on without touching a null descriptor. A field that states no
  // rules gives empty ones as well, because GetExtension falls back to the default.
  const auto rules = [](const std::string& message, const std::string& field) {
    const pb::FieldDescriptor* f = Field(message + "." + field);
    EXPECT_NE(f, nullptr) << message << "." << field;
    return f == nullptr ? buf::validate::FieldRules() : f->options().GetExtension(buf::validate::field);
  };

  const buf::validate::FieldRules hostname = rules("tarvix.compute.v1.InstanceSpec", "hostname");
  // ASSERT, since the lines below read cel(0), which needs an entry.
  ASSERT_EQ(hostname.cel_size(), 1);
  EXPECT_EQ(hostname.cel(0).id(), "hostname.valid");
  EXPECT_EQ(hostname.cel(0).message(), "value must be a valid hostname");
  // The pattern wants one character at each end and up to 61 between them, which makes 2 to 63
  // characters, with hyphens only inside. The empty text passes through the first clause.
  EXPECT_EQ(hostname.cel(0).expression(), "this == '' || this.matches('^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$')");
  // Asks for presence rather than value, so even an explicit `required = false` would fail here.
  EXPECT_FALSE(hostname.has_required());

  const buf::validate::FieldRules ids = rules("tarvix.compute.v1.BatchGetRequest", "instance_ids");
  EXPECT_TRUE(ids.required());
  EXPECT_EQ(ids.repeated().max_items(), 1000u);
  // On a list, `required` already means at least one entry. The lower bound comes from there, and
  // the accepted sizes are 1 to 1000.
  EXPECT_FALSE(ids.repeated().has_min_items());

  const buf::validate::FieldRules nics = rules("tarvix.compute.v1.InstanceSpec", "network_interfaces");
  EXPECT_TRUE(nics.required());
  EXPECT_EQ(nics.repeated().max_items(), 8u);

  const buf::validate::FieldRules name = rules("tarvix.compute.v1.NetworkInterfaceSpec", "name");
  EXPECT_TRUE(name.required());
  EXPECT_EQ(name.string().min_len(), 1u);
  EXPECT_EQ(name.string().max_len(), 60u);
  // Only the first character is barred from being a hyphen, so "a-" matches and "-a" does not.
  EXPECT_EQ(name.string().pattern(), "^[0-9a-z][0-9a-z-]*$");

  const buf::validate::FieldRules size = rules("tarvix.compute.v1.NVLInstanceGroupSpec", "size");
  EXPECT_TRUE(size.required());
  EXPECT_EQ(size.int64().gt(), 0);
  // gt() also returns 0 when no bound is set, so the line above proves nothing by itself. Only
  // this check shows that the bound exists.
  EXPECT_TRUE(size.int64().has_gt());

  const buf::validate::FieldRules cloudInit = rules("tarvix.compute.v1.InstanceSpec", "cloud_init_user_data");
  EXPECT_EQ(cloudInit.string().max_len(), 32768u);
}

// Maintenance events of v2 are resources without a name.
TEST(ValidationRules, ComputeUnnamedResource) {
  const pb::Descriptor* event = areas::Message("tarvix.compute.v2.MaintenanceEvent");
  ASSERT_NE(event, nullptr);
  // The option is a repeated extension. Its size is checked first because the next line reads
  // index 0.
  ASSERT_EQ(event->options().ExtensionSize(tarvix::resource_behavior), 1);
  EXPECT_EQ(event->options().GetExtension(tarvix::resource_behavior, 0), tarvix::UNNAMED);
}

// Character limits of the descriptions.
TEST(ValidationRules, ComputeDescriptions) {
  for (const char* message : {"tarvix.compute.v1.DiskSnapshotSpec", "tarvix.compute.v1.ImageSpec"}) {
    const pb::FieldDescriptor* f = Field(std::string(message) + ".description");
    ASSERT_NE(f, nullptr) << message;
    // A reference is enough here, as the options belong to the descriptor and not to a temporary.
    const auto& rules = f->options().GetExtension(buf::validate::field);
    EXPECT_EQ(rules.string().max_len(), 1024u) << message;
    // max_len counts characters and max_bytes counts bytes. With only the first set, 1024 two-byte
    // characters are accepted although they take 2048 bytes.
    EXPECT_FALSE(rules.string().has_max_bytes()) << message;
  }
}

// The rules whose exact form matters to the validator and to the input
// schema of the commands.
TEST(ValidationRules, Mk8s) {
  auto rules = [](const std::string& message, const std::string& field) {
    const pb::FieldDescriptor* f = Field(message + "." + field);
    EXPECT_NE(f, nullptr) << message << "." << field;
    return f ? f->options().GetExtension(buf::validate::field) : buf::validate::FieldRules();
  };
  // Collects rule IDs in schema order, for field rules and message rules alike. The comparisons
  // are therefore sensitive to order, and swapping two rules in the schema fails them.
  auto celIDs = [](const auto& celRules) {
    std::vector<std::string> ids;
    for (const auto& r : celRules) ids.push_back(r.id());
    return ids;
  };

  // Accepts the empty text, "1.2" and "1.2-tarvix-node.1". The suffix number cannot start with
  // zero, so "1.2-tarvix-node.0" is refused.
  EXPECT_EQ(rules("tarvix.mk8s.v1.NodeGroupSpec", "version").string().pattern(),
            R"(^$|^\d+\.\d+(-tarvix-node\.[1-9]\d*)?$)");
  EXPECT_EQ(rules("tarvix.mk8s.v1.ControlPlaneSpec", "version").string().pattern(), R"(|^\d\.\d\d$)");
  EXPECT_EQ(rules("tarvix.mk8s.v1.SearchNodeImageVersionsRequest", "gpu_drivers_version").string().pattern(),
            R"(^([0-9]+(\.[0-9]+){0,2})?$)");
  // `rules` returns a temporary, and plain `auto` copies the part taken from it. With `auto&` the
  // reference would dangle after this line. The same holds for `drain` and `allowed` below.
  const auto etcd = rules("tarvix.mk8s.v1.ControlPlaneSpec", "etcd_cluster_size").int64();
  EXPECT_EQ(std::vector<int64_t>(etcd.in().begin(), etcd.in().end()), (std::vector<int64_t>{0, 1, 3}));

  const auto maxPods = rules("tarvix.mk8s.v1.NodeTemplate", "max_pods");
  // The range is skipped for zero, so an unset value is valid although it lies below 8. Otherwise
  // 7 and 257 are refused, and 8 and 256 are accepted.
  EXPECT_EQ(maxPods.ignore(), buf::validate::IGNORE_IF_ZERO_VALUE);
  EXPECT_EQ(maxPods.int64().gte(), 8);
  EXPECT_EQ(maxPods.int64().lte(), 256);
  // The bound is 64 GiB: 64 times 1073741824 bytes.
  EXPECT_EQ(rules("tarvix.mk8s.v1.DiskSpec", "size_bytes").int64().gte(), 68719476736);
  const auto drain = rules("tarvix.mk8s.v1.NodeGroupDeploymentStrategy", "drain_timeout").duration();
  // An unset bound would also read as 0 seconds, so its presence has to be checked first.
  ASSERT_TRUE(drain.has_gte());
  EXPECT_EQ(drain.gte().seconds(), 0);
  EXPECT_EQ(rules("tarvix.mk8s.v1.NodeMetadataTemplate", "labels").map().max_pairs(), 100u);

  // The cluster's name rule admits no dot; the node group's does.
  const auto clusterMeta = rules("tarvix.mk8s.v1.CreateClusterRequest", "metadata");
  EXPECT_EQ(celIDs(clusterMeta.cel()), (std::vector<std::string>{"metadata_name", "metadata_parent_id"}));
  EXPECT_TRUE(clusterMeta.required());
  // "_.]" is the end of the character class that the node group's expression contains. Entry 0 is
  // the name rule, as the list of IDs compared above puts it first.
  EXPECT_EQ(clusterMeta.cel(0).expression().find("_.]"), std::string::npos);
  const auto nodeGroupMeta = rules("tarvix.mk8s.v1.CreateNodeGroupRequest", "metadata");
  EXPECT_EQ(celIDs(nodeGroupMeta.cel()), std::vector<std::string>{"metadata_name"});
  EXPECT_NE(nodeGroupMeta.cel(0).expression().find("[-A-Za-z0-9_.]*"), std::string::npos);
  EXPECT_TRUE(rules("tarvix.mk8s.v1.CreateNodeGroupRequest", "spec").required());
  // The name rules belong to the create requests. The two update requests carry no CEL rule on
  // their metadata.
  EXPECT_TRUE(rules("tarvix.mk8s.v1.UpdateClusterRequest", "metadata").cel().empty());
  EXPECT_TRUE(rules("tarvix.mk8s.v1.UpdateNodeGroupRequest", "metadata").cel().empty());
  EXPECT_FALSE(rules("tarvix.mk8s.v1.UpdateNodeGroupRequest", "spec").required());

  const auto cidrs = rules("tarvix.mk8s.v1.KubeNetworkSpec", "service_cidrs");
  ASSERT_EQ(cidrs.cel_size(), 1);
  EXPECT_EQ(cidrs.cel(0).message(), R"(value must be a CIDR block or prefix length from "/12" to "/28")");
  EXPECT_EQ(cidrs.repeated().max_items(), 1u);
  const auto allowed = rules("tarvix.mk8s.v1.PublicEndpointSpec", "allowed_cidrs").repeated();
  EXPECT_EQ(allowed.max_items(), 100u);
  // These rules sit under items() and apply to each entry, while the rule of `service_cidrs` sits
  // on the field and sees the whole list.
  ASSERT_EQ(allowed.items().cel_size(), 1);
  EXPECT_EQ(allowed.items().cel(0).id(), "string.valid_ipv4_cidr");
  // The arguments ask for IPv4 and for a strict prefix, so a block with host bits set is refused.
  EXPECT_EQ(allowed.items().cel(0).expression(), "this.isIpPrefix(4, true)");

  struct MessageCase {
    std::string message;
    std::vector<std::string> ids;
  };
  // An empty list is a check too: it states that the message has no CEL rule of its own. A message
  // without the option passes, as its extension reads as the empty default.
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
    const pb::Descriptor* d = areas::Message(c.message);
    ASSERT_NE(d, nullptr) << c.message;
    EXPECT_EQ(celIDs(d->options().GetExtension(buf::validate::message).cel()), c.ids) << c.message;
  }
}

// The CEL rules travel with the schema exactly as the service states them.
TEST(ValidationRules, Mk8sV1Alpha1) {
  struct Case {
    std::string where;
    buf::validate::Rule rule;
  };
  // Gives the rule only when the field has exactly one. With none or several it returns an empty
  // rule, whose ID "" then fails the comparison. The field must exist, because its descriptor is
  // used directly.
  auto fieldRule = [](const std::string& message, const std::string& field) {
    const auto& rules = Field(kPkg + message + "." + field)->options().GetExtension(buf::validate::field);
    return rules.cel_size() == 1 ? rules.cel(0) : buf::validate::Rule();
  };
  auto messageRule = [](const std::string& message) {
    const auto& rules = areas::Message(kPkg + message)->options().GetExtension(buf::validate::message);
    return rules.cel_size() == 1 ? rules.cel(0) : buf::validate::Rule();
  };
  // The size clause is what refuses an empty name, since the pattern alone would match it. Letters
  // or digits are needed at both ends, so "a.b" passes while "a_b" and "a." do not.
  const std::string nameExpr =
      "size(this.name) >= 1 && size(this.name) <= 63 && "
      "this.name.matches('^(([A-Za-z0-9][-A-Za-z0-9.]*)?[A-Za-z0-9])?$')";
  const std::vector<Case> cases = {
      {"Cluster.metadata", fieldRule("Cluster", "metadata")},
      {"CreateClusterRequest.metadata", fieldRule("CreateClusterRequest", "metadata")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rule.id(), "metadata_name") << c.where;
    EXPECT_EQ(c.rule.expression(), nameExpr) << c.where;
  }
  EXPECT_EQ(Field(kPkg + "UpdateClusterRequest.metadata")->options().GetExtension(buf::validate::field).cel_size(), 0);

  const auto cidrs = fieldRule("KubeNetworkSpec", "service_cidrs");
  EXPECT_EQ(cidrs.id(), "string.valid_cidr");
  EXPECT_EQ(cidrs.message(), "value must be a CIDR block or prefix length from \"/12\" to \"/28\"");
  // Only the ending is tested, and the part before the slash may be empty. So "/16" passes as a
  // bare prefix length, while "/11" and "/29" fail. An empty list passes, as all() holds for it.
  EXPECT_EQ(cidrs.expression(), "this.all(x, x.matches('^(.*)/(1[2-9]|2[0-8])$'))");
  EXPECT_EQ(messageRule("NodeGroupAutoscalingSpec").id(), "autoscaling.protovalidate.message");
  EXPECT_EQ(messageRule("CreateNodeGroupRequest").id(), "node_group_create.initial_node_count");
  // Counts directly instead of using messageRule, which returns the same empty rule for no rules
  // and for two.
  EXPECT_EQ(areas::Message(kPkg + "UpdateNodeGroupRequest")->options().GetExtension(buf::validate::message).cel_size(),
            0);

  const auto& etcd = Field(kPkg + "ControlPlaneSpec.etcd_cluster_size")->options().GetExtension(buf::validate::field);
  // The order of the values counts in this comparison. The list includes 0, the value of an unset
  // field, and leaves out 2.
  EXPECT_EQ(std::vector<int64_t>(etcd.int64().in().begin(), etcd.int64().in().end()), (std::vector<int64_t>{0, 1, 3}));
}

}  // namespace
}  // namespace tarvix
