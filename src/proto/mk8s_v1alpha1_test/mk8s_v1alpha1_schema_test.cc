/*
 * Pins the v1alpha1 Kubernetes schema by looking descriptors up by name at run time and comparing
 * them with tables written by hand. The tests start from the schemadocs finders, which yield a
 * descriptor pointer that is checked for null in the table loops, and then read names, numbers,
 * options and comments from it. Options defined by extensions read as their defaults when unset,
 * so a missing annotation shows up as a mismatch and not as a crash. The last test goes past
 * descriptors: it fills generated messages and checks what redaction does to them. The tests share
 * constants and a lookup helper but no mutable state, so their order doesn't matter.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buf/validate/validate.pb.h"
#include "sdk/proto/redact/log_value.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/schemadocs.h"
#include "tarvix/annotations.pb.h"
#include "tarvix/mk8s/v1alpha1/node_group.pb.h"
#include "tarvix/mk8s/v1alpha1/node_group_service.pb.h"

namespace tarvix {
namespace {

namespace pb = google::protobuf;

// The trailing dot lets a message, enum, service or field name be appended directly: kPkg +
// "ClusterStatus.State" gives "tarvix.mk8s.v1alpha1.ClusterStatus.State". Where a bare package
// name is compared with it, the dot has to be added to the other side first.
const std::string kPkg = "tarvix.mk8s.v1alpha1.";

// Finds a field in two steps, the message in the schema pool and then the field by its declared
// name, such as "subnet_id". Null stands for either step failing, so a null result alone doesn't
// tell whether the message or the field is missing.
const pb::FieldDescriptor* Field(const std::string& message, const std::string& field) {
  const pb::Descriptor* d = schemadocs::FindMessageType(kPkg + message);
  // FindFieldByName is a member call on the descriptor, so an unknown message has to leave here.
  if (d == nullptr) return nullptr;
  return d->FindFieldByName(field);
}

// Every file of the package is registered with what it declares, in the
// order it declares it, and is deprecated in favour of v1.
TEST(MK8SV1Alpha1Schema, FilesDeclareTheirTypesAndAreDeprecated) {
  // The lists are not checked alike. Messages and services are compared as whole vectors, so an
  // addition, a removal or a new order fails the test, while each enum is looked up by name and
  // must belong to this file.
  struct FileCase {
    std::string file;
    std::vector<std::string> messages;  // top-level, in declaration order
    std::vector<std::string> enums;     // full names below the package, nested ones included
    std::vector<std::string> services;
  };
  // An empty messages or services list is a claim too: the file must declare none. Only top-level
  // messages belong in the lists, while enums nested in a message are written with the message in
  // front, as in "NodeTaint.Effect".
  const std::vector<FileCase> cases = {
      {"cluster.proto",
       {"Cluster", "ClusterSpec", "ControlPlaneSpec", "ControlPlaneEndpointsSpec", "PublicEndpointSpec",
        "KubeNetworkSpec", "ClusterStatus", "ControlPlaneStatus", "ControlPlaneStatusEndpoints",
        "ControlPlaneStatusAuth"},
       {"ClusterStatus.State"},
       {}},
      {"cluster_service.proto",
       {"CreateClusterRequest", "GetClusterRequest", "GetClusterByNameRequest", "ListClustersRequest",
        "ListClustersResponse", "UpdateClusterRequest", "DeleteClusterRequest",
        "ListClusterControlPlaneVersionsRequest", "ListClusterControlPlaneVersionsResponse",
        "ClusterControlPlaneVersion"},
       {},
       {"ClusterService"}},
      {"instance_template.proto", {"DiskSpec", "ResourcesSpec"}, {"DiskSpec.DiskType"}, {}},
      {"node_group.proto",
       {"NodeGroup", "NodeGroupSpec", "NodeTemplate", "NodeMetadataTemplate", "GpuSettings", "GpuClusterSpec",
        "NetworkInterfaceTemplate", "PublicIPAddress", "AttachedFilesystemSpec", "ExistingFilesystem",
        "NodeGroupAutoscalingSpec", "PreemptibleSpec", "NodeTaint", "NodeGroupDeploymentStrategy", "PercentOrCount",
        "NodeGroupAutoRepairSpec", "NodeAutoRepairCondition", "NodeGroupStatus"},
       {"ConditionStatus", "AttachedFilesystemSpec.AttachMode", "NodeTaint.Effect", "NodeGroupStatus.State"},
       {}},
      {"node_group_service.proto",
       {"CreateNodeGroupRequest", "GetNodeGroupRequest", "GetNodeGroupByNameRequest", "ListNodeGroupsRequest",
        "ListNodeGroupsResponse", "UpdateNodeGroupRequest", "DeleteNodeGroupRequest", "UpgradeNodeGroupRequest"},
       {},
       {"NodeGroupService"}},
      {"progress_data.proto", {"ProgressData", "Problem"}, {}, {}},
      // Placeholders: registered by path, declaring nothing.
      {"cluster_inner.proto", {}, {}, {}},
      {"condition.proto", {}, {}, {}},
      {"node_group_inner.proto", {}, {}, {}},
      {"status_message.proto", {}, {}, {}},
  };
  for (const FileCase& c : cases) {
    // Adds the file name to each failure in this iteration, which is why most of the expectations
    // below don't print it themselves.
    SCOPED_TRACE(c.file);
    const pb::FileDescriptor* f = schemadocs::FindFile("tarvix/mk8s/v1alpha1/" + c.file);
    // The assertion guards the dereferences that follow. It also ends the whole test, so files
    // further down the table are not looked at once one is missing.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->package(), "tarvix.mk8s.v1alpha1");
    EXPECT_EQ(f->syntax(), pb::FileDescriptor::SYNTAX_PROTO3);
    EXPECT_TRUE(f->options().deprecated());
    // An option that was never set reads as an empty description here, so dropping the annotation
    // fails this comparison just as changing its text would.
    EXPECT_EQ(f->options().GetExtension(tarvix::file_deprecation_details).description(), "migrate to v1");

    std::vector<std::string> messages;
    // message_type() walks only the top level of the file in declaration order, which makes the
    // vector comparison sensitive to order.
    for (int i = 0; i < f->message_type_count(); ++i) messages.push_back(f->message_type(i)->name());
    EXPECT_EQ(messages, c.messages);
    for (const auto& e : c.enums) {
      const pb::EnumDescriptor* d = schemadocs::FindEnumType(kPkg + e);
      ASSERT_NE(d, nullptr) << e;
      // Descriptors are unique within a pool, so pointer equality shows that the enum is declared
      // in this very file and not in another file of the same package.
      EXPECT_EQ(d->file(), f) << e;
    }
    std::vector<std::string> services;
    for (int i = 0; i < f->service_count(); ++i) services.push_back(f->service(i)->name());
    EXPECT_EQ(services, c.services);
  }
}

// The two services: their address name, deprecation texts and methods.
TEST(MK8SV1Alpha1Schema, ServicesAreDeprecatedAndServedUnderMK8S) {
  // One row pins a whole service. The details text must match exactly, and methods are listed in
  // declaration order.
  struct ServiceCase {
    std::string name;
    std::string details;
    // The request goes without its package and the response with it, because responses come from
    // two packages: this one and the one that declares Operation.
    std::vector<std::string> methods;  // "Name(Request) Response"
  };
  // The calls that change something (Create, Update, Delete, Upgrade) answer with this shared
  // Operation, whereas the reads answer with types of this package.
  const std::string op = "tarvix.common.v1alpha1.Operation";
  const std::vector<ServiceCase> cases = {
      {"ClusterService",
       "Cluster v1alpha1 API is deprecated, please migrate to v1.",
       {"Get(GetClusterRequest) " + kPkg + "Cluster", "GetByName(GetClusterByNameRequest) " + kPkg + "Cluster",
        "List(ListClustersRequest) " + kPkg + "ListClustersResponse", "Create(CreateClusterRequest) " + op,
        "Update(UpdateClusterRequest) " + op, "Delete(DeleteClusterRequest) " + op,
        "ListControlPlaneVersions(ListClusterControlPlaneVersionsRequest) " + kPkg +
            "ListClusterControlPlaneVersionsResponse"}},
      {"NodeGroupService",
       "NodeGroup v1alpha1 API is deprecated, please migrate to v1.",
       {"Get(GetNodeGroupRequest) " + kPkg + "NodeGroup", "GetByName(GetNodeGroupByNameRequest) " + kPkg + "NodeGroup",
        "List(ListNodeGroupsRequest) " + kPkg + "ListNodeGroupsResponse", "Create(CreateNodeGroupRequest) " + op,
        "Update(UpdateNodeGroupRequest) " + op, "Delete(DeleteNodeGroupRequest) " + op,
        "Upgrade(UpgradeNodeGroupRequest) " + op}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pb::ServiceDescriptor* s = schemadocs::FindService(kPkg + c.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->options().GetExtension(tarvix::api_service_name), "mk8s");
    EXPECT_TRUE(s->options().deprecated());
    EXPECT_EQ(s->options().GetExtension(tarvix::service_deprecation_details).description(), c.details);
    std::vector<std::string> methods;
    for (int i = 0; i < s->method_count(); ++i) {
      const pb::MethodDescriptor* m = s->method(i);
      EXPECT_FALSE(m->client_streaming() || m->server_streaming()) << m->name();
      // The extension is repeated, so its size is the number of behaviours listed, and zero means
      // the method declares none.
      EXPECT_EQ(m->options().ExtensionSize(tarvix::method_behavior), 0) << m->name();
      // The string built below holds just the short name of the request, so its package is checked
      // separately. package() has no trailing dot and kPkg has one, hence the added ".".
      EXPECT_EQ(m->input_type()->file()->package() + ".", kPkg) << m->name();
      // For the first method of ClusterService this gives "Get(GetClusterRequest)
      // tarvix.mk8s.v1alpha1.Cluster", the form used in the table.
      methods.push_back(m->name() + "(" + m->input_type()->name() + ") " + m->output_type()->full_name());
    }
    EXPECT_EQ(methods, c.methods);
  }
}

// The ID kinds that parent-ID auto-fill and the commands read from fields.
TEST(MK8SV1Alpha1Schema, ResourceIDKinds) {
  // The two lists mirror the two lists of the tvid option. In this table each row fills exactly
  // one of them: metadata fields name the kind of the parent, and plain ID fields name the kind of
  // the ID they hold.
  struct Case {
    std::string message, field;
    std::vector<std::string> resource, parentResource;
  };
  // A parent_id field is listed under resource, not parentResource, since the field itself holds
  // that ID. So "mk8scluster" is a resource for ListNodeGroupsRequest.parent_id but a parent
  // resource for NodeGroup.metadata.
  const std::vector<Case> cases = {
      {"Cluster", "metadata", {}, {"project"}},
      {"CreateClusterRequest", "metadata", {}, {"project"}},
      {"UpdateClusterRequest", "metadata", {}, {"project"}},
      {"GetClusterRequest", "id", {"mk8scluster"}, {}},
      {"DeleteClusterRequest", "id", {"mk8scluster"}, {}},
      {"GetClusterByNameRequest", "parent_id", {"project"}, {}},
      {"ListClustersRequest", "parent_id", {"project"}, {}},
      {"ControlPlaneSpec", "subnet_id", {"vpcsubnet"}, {}},
      {"NodeGroup", "metadata", {}, {"mk8scluster"}},
      {"CreateNodeGroupRequest", "metadata", {}, {"mk8scluster"}},
      {"UpdateNodeGroupRequest", "metadata", {}, {"mk8scluster"}},
      {"GetNodeGroupByNameRequest", "parent_id", {"mk8scluster"}, {}},
      {"ListNodeGroupsRequest", "parent_id", {"mk8scluster"}, {}},
      {"GetNodeGroupRequest", "id", {"mk8snodegroup"}, {}},
      {"DeleteNodeGroupRequest", "id", {"mk8snodegroup"}, {}},
      {"UpgradeNodeGroupRequest", "id", {"mk8snodegroup"}, {}},
      {"NodeTemplate", "service_account_id", {"serviceaccount"}, {}},
      {"GpuClusterSpec", "id", {"computegpucluster"}, {}},
      {"NetworkInterfaceTemplate", "subnet_id", {"vpcsubnet"}, {}},
      {"ExistingFilesystem", "id", {"computefilesystem"}, {}},
  };
  for (const auto& c : cases) {
    const std::string name = c.message + "." + c.field;
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr) << name;
    // For a field without the option this is the default instance with both lists empty, so the
    // comparisons below fail on their content and need no presence check.
    const auto& tvid = f->options().GetExtension(tarvix::tvid);
    // Copying the repeated field into a vector compares count, order and values in one step and
    // lets gtest print both sides on a mismatch.
    EXPECT_EQ(std::vector<std::string>(tvid.resource().begin(), tvid.resource().end()), c.resource) << name;
    EXPECT_EQ(std::vector<std::string>(tvid.parent_resource().begin(), tvid.parent_resource().end()),
              c.parentResource)
        << name;
  }
}

// Field options and numbers that the wire and the commands depend on.
TEST(MK8SV1Alpha1Schema, FieldOptionsAndNumbers) {
  // A row states everything about its field, the negatives included: an empty behavior list or a
  // false flag means the field must not carry that option.
  struct Case {
    std::string message, field;
    int number;
    std::vector<tarvix::FieldBehavior> behavior;
    bool required;
    bool sensitive;
  };
  const auto kImmutable = tarvix::IMMUTABLE;
  const auto kEmpty = tarvix::MEANINGFUL_EMPTY_VALUE;
  const auto kDefault = tarvix::NON_EMPTY_DEFAULT;
  // Read {"ControlPlaneSpec", "subnet_id", 2, {kImmutable}, true, false} as field number 2, marked
  // immutable, required and not sensitive. cloud_init_user_data is the one row marked sensitive,
  // in line with the redaction test at the end.
  const std::vector<Case> cases = {
      {"ClusterStatus", "reconciling", 100, {}, false, false},
      {"ControlPlaneStatus", "auth", 100, {}, false, false},
      {"ControlPlaneSpec", "subnet_id", 2, {kImmutable}, true, false},
      {"ControlPlaneSpec", "version", 1, {}, false, false},
      {"ControlPlaneEndpointsSpec", "public_endpoint", 1, {kEmpty}, false, false},
      {"KubeNetworkSpec", "service_cidrs", 1, {kImmutable}, false, false},
      {"ClusterSpec", "control_plane", 2, {}, true, false},
      {"CreateClusterRequest", "spec", 2, {}, true, false},
      {"UpdateClusterRequest", "spec", 2, {}, false, false},
      {"NodeTemplate", "cloud_init_user_data", 6, {}, false, true},
      {"NodeTemplate", "preemptible", 15, {kEmpty}, false, false},
      {"NodeTemplate", "boot_disk", 9, {kDefault}, false, false},
      {"NodeTemplate", "network_interfaces", 5, {kDefault}, false, false},
      {"NodeTemplate", "resources", 3, {}, true, false},
      {"NodeTemplate", "os", 16, {}, false, false},
      {"DiskSpec", "type", 6, {kDefault}, false, false},
      {"NetworkInterfaceTemplate", "public_ip_address", 1, {kEmpty}, false, false},
      {"NetworkInterfaceTemplate", "subnet_id", 3, {kDefault}, false, false},
      {"NodeTaint", "effect", 3, {}, true, false},
      {"GpuSettings", "drivers_preset", 1, {}, true, false},
      {"NodeGroupAutoRepairSpec", "conditions", 4, {}, false, false},
      {"NodeGroupStatus", "reconciling", 100, {}, false, false},
      {"NodeGroupSpec", "autoscaling", 5, {}, false, false},
      {"UpgradeNodeGroupRequest", "latest_infra_version", 2, {kEmpty}, false, false},
      {"UpdateNodeGroupRequest", "metadata", 1, {}, true, false},
  };
  for (const auto& c : cases) {
    const std::string name = c.message + "." + c.field;
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr) << name;
    // The binary format identifies a field by its number and not by its name, so a changed number
    // would stop data encoded earlier from being read into this field.
    EXPECT_EQ(f->number(), c.number) << name;
    std::vector<tarvix::FieldBehavior> behavior;
    // Repeated extensions are read by index. The order is kept, so a row with several behaviours
    // would have to list them as the schema does.
    for (int i = 0; i < f->options().ExtensionSize(tarvix::field_behavior); ++i) {
      behavior.push_back(f->options().GetExtension(tarvix::field_behavior, i));
    }
    EXPECT_EQ(behavior, c.behavior) << name;
    // Without a rule on the field this reads the default rules, where required is false, so fields
    // with no rules and fields with other rules are both covered.
    EXPECT_EQ(f->options().GetExtension(buf::validate::field).required(), c.required) << name;
    EXPECT_EQ(f->options().GetExtension(tarvix::sensitive), c.sensitive) << name;
  }
  // With presence, a value that was never set can be told from one set to its default.
  // initial_node_count has it and min_node_count doesn't, so code can ask whether the former was
  // given but not the latter.
  EXPECT_TRUE(Field("NodeGroupAutoscalingSpec", "initial_node_count")->has_presence());
  EXPECT_FALSE(Field("NodeGroupAutoscalingSpec", "min_node_count")->has_presence());
}

// Oneofs, all of which the rules require to be set.
TEST(MK8SV1Alpha1Schema, RequiredOneofs) {
  struct Case {
    std::string message, oneof;
    std::vector<std::string> members;
  };
  // A oneof with a single member, such as ResourcesSpec.size with just "preset", is still looked
  // up as a oneof. Turning it into a plain field would fail the lookup even though the field kept
  // its name.
  const std::vector<Case> cases = {
      {"DiskSpec", "size", {"size_bytes", "size_kibibytes", "size_mebibytes", "size_gibibytes"}},
      {"ResourcesSpec", "size", {"preset"}},
      {"NodeGroupSpec", "size", {"fixed_node_count", "autoscaling"}},
      {"AttachedFilesystemSpec", "type", {"existing_filesystem"}},
      {"PercentOrCount", "value", {"percent", "count"}},
      {"NodeAutoRepairCondition", "trigger", {"timeout", "disabled"}},
      {"UpgradeNodeGroupRequest", "upgrade_type", {"latest_infra_version"}},
  };
  for (const auto& c : cases) {
    const std::string name = c.message + "." + c.oneof;
    const pb::Descriptor* d = schemadocs::FindMessageType(kPkg + c.message);
    ASSERT_NE(d, nullptr) << name;
    const pb::OneofDescriptor* o = d->FindOneofByName(c.oneof);
    ASSERT_NE(o, nullptr) << name;
    std::vector<std::string> members;
    // Members come in declaration order and are compared as a whole, so a member added to the
    // schema has to be added to the row as well.
    for (int i = 0; i < o->field_count(); ++i) members.push_back(o->field(i)->name());
    EXPECT_EQ(members, c.members) << name;
    EXPECT_TRUE(o->options().GetExtension(buf::validate::oneof).required()) << name;
  }
}

// The CEL rules travel with the schema exactly as the service states them.
TEST(MK8SV1Alpha1Schema, CELRules) {
  // Holds its own copy of the rule, with the place it came from for failure messages.
  struct Case {
    std::string where;
    buf::validate::Rule rule;
  };
  // Yields the rule only if the field has exactly one. With none or several it returns an empty
  // Rule, whose id and expression then fail to match the expected texts. The result is a copy, so
  // callers hold no reference into the options.
  auto fieldRule = [](const std::string& message, const std::string& field) {
    const auto& rules = Field(message, field)->options().GetExtension(buf::validate::field);
    return rules.cel_size() == 1 ? rules.cel(0) : buf::validate::Rule();
  };
  // The same for rules set on a message as a whole, which live in a different extension from the
  // field rules.
  auto messageRule = [](const std::string& message) {
    const auto& rules =
        schemadocs::FindMessageType(kPkg + message)->options().GetExtension(buf::validate::message);
    return rules.cel_size() == 1 ? rules.cel(0) : buf::validate::Rule();
  };
  // The pattern demands a letter or digit at both ends: "web-1" and "a" match, "web-" and "-web"
  // don't. It would also match an empty name, because the outer group is optional, so the lower
  // size bound is what rules that out.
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
  // The update request differs from the create request on purpose of this check: its metadata must
  // carry no CEL rule, the name rule included.
  EXPECT_EQ(Field("UpdateClusterRequest", "metadata")->options().GetExtension(buf::validate::field).cel_size(), 0);

  const auto cidrs = fieldRule("KubeNetworkSpec", "service_cidrs");
  EXPECT_EQ(cidrs.id(), "string.valid_cidr");
  EXPECT_EQ(cidrs.message(), "value must be a CIDR block or prefix length from \"/12\" to \"/28\"");
  EXPECT_EQ(cidrs.expression(), "this.all(x, x.matches('^(.*)/(1[2-9]|2[0-8])$'))");
  EXPECT_EQ(messageRule("NodeGroupAutoscalingSpec").id(), "autoscaling.protovalidate.message");
  EXPECT_EQ(messageRule("CreateNodeGroupRequest").id(), "node_group_create.initial_node_count");
  EXPECT_EQ(schemadocs::FindMessageType(kPkg + "UpdateNodeGroupRequest")
                ->options()
                .GetExtension(buf::validate::message)
                .cel_size(),
            0);

  const auto& etcd = Field("ControlPlaneSpec", "etcd_cluster_size")->options().GetExtension(buf::validate::field);
  // The inner parentheses around the expected vector are needed: the preprocessor would otherwise
  // split the macro arguments at the commas inside the braces.
  EXPECT_EQ(std::vector<int64_t>(etcd.int64().in().begin(), etcd.int64().in().end()), (std::vector<int64_t>{0, 1, 3}));
}

// Commands show these comments as flag usage texts; where a flag has none,
// the field has no comment.
TEST(MK8SV1Alpha1Schema, CommentsThatCommandsShow) {
  struct Case {
    std::string name;     // below the package
    std::string text;     // the whole comment, or its start when prefix is set
    bool prefix = false;
    size_t size = 0;      // the comment's length in bytes, when set
  };
  // An empty text is an exact expectation, not a skipped check: the lookup must succeed and yield
  // no comment. Rows that give a start and a size pin a long comment without spelling it out, so a
  // change further down is noticed when it alters the length.
  const std::vector<Case> cases = {
      {"ClusterService.ListControlPlaneVersions",
       "ListControlPlaneVersions returns all k8s release versions available in Tarvix API."},
      {"ClusterService", ""},
      {"ClusterService.Get", ""},
      {"NodeGroupService.Upgrade", ""},
      {"ListClustersRequest.parent_id", "ID of the IAM container we are listing the resources in."},
      {"ListNodeGroupsRequest.parent_id", "ID of the parent Cluster."},
      {"GetClusterRequest.id", ""},
      {"CreateClusterRequest.metadata", ""},
      {"ClusterSpec", ""},
      {"ControlPlaneSpec.endpoints", ""},
      {"UpdateClusterRequest.metadata", "Metadata associated with the instance.\nIncludes ID of the instance to update."},
      {"ControlPlaneSpec.version",
       "Version is desired Kubernetes version of the cluster. For now only acceptable format is\n`MAJOR.MINOR` like "
       "\"1.31\". Option for patch version update will be added later."},
      {"KubeNetworkSpec.service_cidrs", "CIDR blocks for Service ClusterIP allocation.\nFor now,", true},
      {"NodeTemplate.os", "OS version that will be used to create the boot disk", true, 985},
      {"GpuSettings.drivers_preset", "Identifier of the predefined set of drivers", true, 473},
      {"NodeTemplate.taints", ""},
      {"NodeTaint", "See https://kubernetes.io/docs/concepts/scheduling-eviction/taint-and-toleration/"},
      {"NodeAutoRepairCondition.disabled", "When true, disables the default auto-repair condition rules."},
      {"UpgradeNodeGroupRequest.latest_infra_version",
       "Upgrades to the latest infra version, which includes latest supported kubernetes patch version. Kubernetes "
       "minor version remain the\nsame."},
  };
  for (const auto& c : cases) {
    auto text = schemadocs::LeadingComment(kPkg + c.name);
    // The text is dereferenced below, so a failed lookup has to end the test here.
    ASSERT_TRUE(text.ok()) << c.name << ": " << text.error().Message();
    if (c.prefix) {
      // rfind with position 0 can match only at the very start, which makes this a prefix test
      // that doesn't scan the rest of the text.
      EXPECT_EQ(text->rfind(c.text, 0), 0u) << c.name << ": " << *text;
    } else {
      EXPECT_EQ(*text, c.text) << c.name;
    }
    if (c.size != 0) EXPECT_EQ(text->size(), c.size) << c.name << ": " << *text;
  }
  auto account = schemadocs::LeadingComment(kPkg + "NodeTemplate.service_account_id");
  ASSERT_TRUE(account.ok());
  // The search string spans the end of one paragraph and the start of the next, so it is found
  // only if both newlines between them survive.
  EXPECT_NE(account->find("container registry.\n\n`resource.serviceaccount"), std::string::npos)
      << "the blank line stays:\n" << *account;
}

// Checks redaction at three levels: whether a message type can hold anything to hide, what the
// logged copy of a filled request shows, and what sanitizing a message in place does to empty and
// absent parts.
TEST(MK8SV1Alpha1Schema, OnlyCloudInitDataIsRedacted) {
  struct Case {
    std::string message;
    bool redacts;
  };
  // The true rows are NodeTemplate, which has the sensitive field, and the messages that contain
  // it at some depth, such as ListNodeGroupsResponse through its node groups. Cluster messages and
  // the node group status don't reach it.
  const std::vector<Case> cases = {
      {"NodeTemplate", true},           {"NodeGroupSpec", true},         {"NodeGroup", true},
      {"CreateNodeGroupRequest", true}, {"UpdateNodeGroupRequest", true}, {"ListNodeGroupsResponse", true},
      {"NodeGroupStatus", false},       {"ProgressData", false},         {"Cluster", false},
      {"CreateClusterRequest", false},  {"ListClustersResponse", false},
  };
  for (const auto& c : cases) {
    const pb::Descriptor* d = schemadocs::FindMessageType(kPkg + c.message);
    ASSERT_NE(d, nullptr) << c.message;
    // The question is put to the descriptor, so the answer holds for the type whatever a
    // particular message contains.
    EXPECT_EQ(redact::HasSanitize(*d), c.redacts) << c.message;
  }

  mk8s::v1alpha1::CreateNodeGroupRequest req;
  req.mutable_metadata()->set_name("workers");
  // The accessor is called mutable_template_ because template is a C++ keyword and the generated
  // code appends an underscore to such names.
  req.mutable_spec()->mutable_template_()->set_cloud_init_user_data("#cloud-config\npassword: s3cr3t");
  const auto logged = redact::RedactedMessage::Of(req);
  EXPECT_NE(logged->Text().find("**HIDDEN**"), std::string::npos) << logged->Text();
  EXPECT_EQ(logged->Text().find("s3cr3t"), std::string::npos) << logged->Text();
  // The name proves that the rest of the message is still logged; without this check, hiding
  // everything would pass too.
  EXPECT_NE(logged->Text().find("workers"), std::string::npos) << logged->Text();
  EXPECT_EQ(req.spec().template_().cloud_init_user_data(), "#cloud-config\npassword: s3cr3t")
      << "the request itself goes out whole";

  // An empty value is hidden too; a group without a template is left alone.
  mk8s::v1alpha1::NodeGroup empty;
  // Calling the mutable accessor is enough to make the template present, with its user data still
  // empty.
  empty.mutable_spec()->mutable_template_();
  redact::Sanitize(empty);
  EXPECT_EQ(empty.spec().template_().cloud_init_user_data(), "**HIDDEN**");
  mk8s::v1alpha1::NodeGroup bare;
  bare.mutable_spec()->set_fixed_node_count(2);
  redact::Sanitize(bare);
  // Looking for the sensitive field must not go through a mutable accessor on an absent template,
  // since that would create one and change the message.
  EXPECT_FALSE(bare.spec().has_template_());
}

}  // namespace
}  // namespace tarvix
