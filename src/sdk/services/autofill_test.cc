/*
 * Builds a small schema at run time, fills dynamic requests through AutoFillParentID and reads the
 * parent field back by path. The fixture layers that schema over the generated one, so a case can
 * name a method of either. Each row of the rules table goes from method descriptor to ParentFillOf
 * to the fill, which tests the choice of rule together with its effect. Two further tests check
 * how updates are recognised and whether the exceptions table still agrees with the real schema.
 */
#include "sdk/services/autofill.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "sdk/schemadocs/schema_pool.h"
#include "tarvix/annotations.pb.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/mk8s/v1/node_group_service.pb.h"

namespace tarvix::services {
namespace {

namespace gp = google::protobuf;

// A service with the method shapes the rules tell apart. The parent fields
// of List and Create accept projects only; the others any ID.
constexpr char kSchema[] = R"pb(
  name: "tarvix/autofilltest/v1/thing_service.proto"
  package: "tarvix.autofilltest.v1"
  dependency: "tarvix/annotations.proto"
  dependency: "tarvix/common/v1/metadata.proto"
  syntax: "proto3"
  message_type {
    name: "ListThingsRequest"
    field { name: "parent_id" number: 1 type: TYPE_STRING label: LABEL_OPTIONAL
            options { [tarvix.tvid] { resource: "project" } } }
    field { name: "page_token" number: 2 type: TYPE_STRING label: LABEL_OPTIONAL }
  }
  message_type {
    name: "ByParentRequest"
    field { name: "parent_id" number: 1 type: TYPE_STRING label: LABEL_OPTIONAL
            options { [tarvix.tvid] { resource: "*" } } }
  }
  message_type {
    name: "CreateThingRequest"
    field { name: "metadata" number: 1 type: TYPE_MESSAGE label: LABEL_OPTIONAL
            type_name: ".tarvix.common.v1.ResourceMetadata"
            options { [tarvix.tvid] { parent_resource: "project" } } }
  }
  message_type {
    name: "AnyParentRequest"
    field { name: "metadata" number: 1 type: TYPE_MESSAGE label: LABEL_OPTIONAL
            type_name: ".tarvix.common.v1.ResourceMetadata" }
  }
  message_type {
    name: "GetThingRequest"
    field { name: "id" number: 1 type: TYPE_STRING label: LABEL_OPTIONAL }
    field { name: "parent_id" number: 2 type: TYPE_STRING label: LABEL_OPTIONAL }
  }
  service {
    name: "ThingService"
    method { name: "List" input_type: ".tarvix.autofilltest.v1.ListThingsRequest" output_type: ".tarvix.autofilltest.v1.ListThingsRequest" }
    method { name: "ListAggregated" input_type: ".tarvix.autofilltest.v1.ListThingsRequest" output_type: ".tarvix.autofilltest.v1.ListThingsRequest" }
    method { name: "GetByName" input_type: ".tarvix.common.v1.GetByNameRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest" }
    method { name: "Get" input_type: ".tarvix.autofilltest.v1.GetThingRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest" }
    method { name: "ListOperationsByParent" input_type: ".tarvix.autofilltest.v1.ByParentRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest" }
    method { name: "Create" input_type: ".tarvix.autofilltest.v1.CreateThingRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest" }
    method { name: "Issue" input_type: ".tarvix.autofilltest.v1.AnyParentRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest" }
    method { name: "Update" input_type: ".tarvix.autofilltest.v1.CreateThingRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest" }
    method { name: "UpdateBulk" input_type: ".tarvix.autofilltest.v1.AnyParentRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest"
             options { [tarvix.method_behavior]: METHOD_UPDATER } }
    method { name: "UpdateDeletionDelay" input_type: ".tarvix.autofilltest.v1.AnyParentRequest" output_type: ".tarvix.autofilltest.v1.GetThingRequest" }
  }
)pb";

// GoogleTest makes a new fixture for each TEST_F, so the test file is built into an empty pool
// every time and never collides with an earlier build of the same file name.
class AutoFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The imports must be in the generated pool before it is used as an underlay.
    tarvix::common::v1::ResourceMetadata::descriptor();
    // kSchema does not import this file. It is touched because the node-group cases look its
    // service up by full name, which pool_ can only answer from the generated pool.
    tarvix::mk8s::v1::PreflightCheckNodeGroupRequest::descriptor();
    gp::FileDescriptorProto file;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs against a
    // half-built pool.
    ASSERT_TRUE(gp::TextFormat::ParseFromString(kSchema, &file));
    // BuildFile returns null when an import or a type name does not resolve, for example after a
    // typo in a type_name of kSchema.
    ASSERT_NE(pool_.BuildFile(file), nullptr);
  }

  // A method of the test service, or of the schema by its full name.
  const gp::MethodDescriptor& method(const std::string& name) {
    // A dot marks a full name: "List" becomes "tarvix.autofilltest.v1.ThingService.List", while
    // kNodeGroupCheck is looked up as it stands.
    const bool full = name.find('.') != std::string::npos;
    const auto* m = pool_.FindMethodByName(full ? name : "tarvix.autofilltest.v1.ThingService." + name);
    // ASSERT_NE works only in functions that return void, hence the non-fatal form. Each name
    // passed in has to exist in the pool.
    EXPECT_NE(m, nullptr) << name;
    return *m;
  }

  // An empty request of the method's input type. The prototype stays with factory_ and New() gives
  // the caller its own message, which must be gone before the factory is; locals of a test body
  // meet this.
  std::unique_ptr<gp::Message> request(const gp::MethodDescriptor& m) {
    return std::unique_ptr<gp::Message>(factory_.GetPrototype(m.input_type())->New());
  }

  // The generated pool is the underlay: what this pool does not hold itself, such as the imported
  // ResourceMetadata, is looked up there.
  gp::DescriptorPool pool_{gp::DescriptorPool::generated_pool()};
  // Declared after pool_ so that it is destroyed first; its prototypes refer to descriptors that
  // the pool owns.
  gp::DynamicMessageFactory factory_{&pool_};
};

// The text at a dotted path of string fields ("metadata.parent_id"), or
// "<absent>" when a message on the way is not set.
std::string read(const gp::Message& m, const std::string& path) {
  const gp::Message* cur = &m;
  std::string rest = path;
  // For "metadata.parent_id" the first dot is at 8: the loop steps into "metadata", leaves
  // "parent_id" in rest, finds no further dot and ends. A path without a dot skips the loop.
  for (size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
    const auto* f = cur->GetDescriptor()->FindFieldByName(rest.substr(0, dot));
    // Presence has to be asked before GetMessage, which returns a default instance for an unset
    // field. Without this check an absent metadata would read as "", the same as a present one
    // with an empty parent.
    if (!cur->GetReflection()->HasField(*cur, f)) return "<absent>";
    cur = &cur->GetReflection()->GetMessage(*cur, f);
    rest = rest.substr(dot + 1);
  }
  return cur->GetReflection()->GetString(*cur, cur->GetDescriptor()->FindFieldByName(rest));
}

// Sets the string at a dotted path. MutableMessage creates the messages on the way, so presetting
// "metadata.name" gives a request whose metadata is present while its parent_id is still empty.
void write(gp::Message& m, const std::string& path, const std::string& value) {
  gp::Message* cur = &m;
  std::string rest = path;
  for (size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
    cur = cur->GetReflection()->MutableMessage(cur, cur->GetDescriptor()->FindFieldByName(rest.substr(0, dot)));
    rest = rest.substr(dot + 1);
  }
  cur->GetReflection()->SetString(cur, cur->GetDescriptor()->FindFieldByName(rest), value);
}

constexpr char kNodeGroupCheck[] = "tarvix.mk8s.v1.NodeGroupService.PreflightCheck";

// To add a rule, add a row. The preset columns may both be empty, which leaves the request
// untouched before the fill.
TEST_F(AutoFillTest, Rules) {
  // The prefixes match the resource names in kSchema, so List and Create accept the project IDs
  // and refuse the tenant one. Some rows pass a project as tenantID: what counts is the type of
  // the ID, not the argument it comes in.
  const std::string project = "project-e00parent";
  const std::string tenant = "tenant-e00tenant";
  const std::string otherProject = "project-e00other";
  // In want, "" means the field is empty but its enclosing message can be read, and "<absent>"
  // means the fill did not even create the metadata.
  struct Case {
    std::string name;
    std::string method;
    std::string parentID, tenantID;
    std::string presetPath, presetValue;  // a field set before the call
    std::string field;                    // the field looked at afterwards
    std::string want;
  };
  // Rows with two usable IDs pin the precedence: Create with project and "project-e00tx" must end
  // with project. Rows with one usable ID pin the fallback: List with "tenant-e00x" and project
  // skips the first and takes the second.
  const std::vector<Case> cases = {
      {"List fills the project", "List", project, tenant, "", "", "parent_id", project},
      {"List keeps a given parent", "List", project, tenant, "parent_id", otherProject, "parent_id", otherProject},
      {"List skips a tenant parent and a tenant", "List", tenant, "tenant-e00x", "", "", "parent_id", ""},
      {"List falls back to a tenant of an allowed type", "List", "tenant-e00x", project, "", "", "parent_id", project},
      {"List skips a malformed parent", "List", "not-an-id", "project-e00tx", "", "", "parent_id", "project-e00tx"},
      {"ListAggregated fills too", "ListAggregated", project, "", "", "", "parent_id", project},
      {"GetByName takes any well-formed ID", "GetByName", tenant, "", "", "", "parent_id", tenant},
      {"Get fills nothing", "Get", project, tenant, "", "", "parent_id", ""},
      {"ListOperationsByParent fills nothing", "ListOperationsByParent", project, tenant, "", "", "parent_id", ""},
      {"Create fills metadata", "Create", project, tenant, "", "", "metadata.parent_id", project},
      {"Create prefers the parent over the tenant", "Create", project, "project-e00tx", "", "",
       "metadata.parent_id", project},
      {"Create takes the tenant when the parent does not qualify", "Create", tenant, "project-e00tx", "", "",
       "metadata.parent_id", "project-e00tx"},
      {"Create leaves metadata absent when nothing qualifies", "Create", tenant, tenant, "", "",
       "metadata.parent_id", "<absent>"},
      {"Create keeps a given parent", "Create", project, "", "metadata.parent_id", otherProject,
       "metadata.parent_id", otherProject},
      {"Create fills beside other metadata", "Create", project, "", "metadata.name", "n", "metadata.parent_id",
       project},
      {"other methods with metadata fill any type", "Issue", tenant, "", "", "", "metadata.parent_id", tenant},
      {"Update fills nothing", "Update", project, tenant, "", "", "metadata.parent_id", "<absent>"},
      {"a marked updater fills nothing", "UpdateBulk", project, tenant, "", "", "metadata.parent_id", "<absent>"},
      {"an unmarked Update… method is no update", "UpdateDeletionDelay", project, "", "", "",
       "metadata.parent_id", project},
      {"an SDK without IDs fills nothing", "List", "", "", "", "", "parent_id", ""},
      // The node-group check: its metadata has no parent type in the
      // schema, and the exception gives it the cluster a node group lives in.
      {"the node-group check skips a project", kNodeGroupCheck, project, tenant, "", "", "metadata.parent_id",
       "<absent>"},
      {"the node-group check takes a cluster", kNodeGroupCheck, "mk8scluster-e00clus", tenant, "", "",
       "metadata.parent_id", "mk8scluster-e00clus"},
      {"the node-group check takes a cluster tenant", kNodeGroupCheck, project, "mk8scluster-e00tenant", "", "",
       "metadata.parent_id", "mk8scluster-e00tenant"},
  };
  for (const auto& c : cases) {
    const auto& m = method(c.method);
    auto req = request(m);
    // The preset goes in before the fill, since these rows check what the fill does with a request
    // the caller has partly set.
    if (!c.presetPath.empty()) write(*req, c.presetPath, c.presetValue);
    AutoFillParentID(ParentFillOf(m), *req, c.parentID, c.tenantID);
    // A non-fatal check lets the remaining rows run, and the row's name tells which one failed.
    EXPECT_EQ(read(*req, c.field), c.want) << c.name;
  }
}

// The name alone does not settle it: UpdateBulk counts through its METHOD_UPDATER option, and
// UpdateDeletionDelay does not count although it starts with "Update". A plain prefix test would
// fail on that row.
TEST_F(AutoFillTest, UpdateMethods) {
  struct Case {
    std::string method;
    bool update;
  };
  const std::vector<Case> cases = {
      {"Update", true}, {"UpdateBulk", true}, {"UpdateDeletionDelay", false}, {"Create", false}, {"List", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUpdateMethod(method(c.method)), c.update) << c.method;
}

// An exception names a method of the schema whose request has a field that
// a fill could write: either the schema leaves out the types it accepts, or
// the method keeps the field as its caller gives it (no fill at all).
TEST_F(AutoFillTest, ExceptionsNameMethodsOfTheSchema) {
  // With an empty table the loop below would pass without checking anything.
  ASSERT_FALSE(FillExceptions().empty());
  for (const FillException& e : FillExceptions()) {
    // Looks in the schema that the program itself uses, not in pool_, so a method that was renamed
    // or removed there makes its exception fail here.
    const auto* m = schemadocs::FindMethod(e.method);
    ASSERT_NE(m, nullptr) << e.method;
    // An exception of kind None switches a fill off. It has a purpose only if the request has a
    // metadata or parent ID field, so one of the two is enough.
    if (e.fill.kind == FillKind::None) {
      EXPECT_TRUE(MetadataField(*m->input_type()) != nullptr || ParentIDField(*m->input_type()) != nullptr)
          << e.method << ": nothing that would be filled";
      continue;
    }
    // None is already handled, so every kind other than Metadata is checked against the request's
    // own parent ID field.
    const gp::FieldDescriptor* filled =
        e.fill.kind == FillKind::Metadata ? MetadataField(*m->input_type()) : ParentIDField(*m->input_type());
    // Fatal, because the options of the field are read next.
    ASSERT_NE(filled, nullptr) << e.method << ": nothing to fill";
    // GetExtension returns the default instance when the option is not set, so a field without the
    // annotation gives two empty lists and passes.
    const auto& tvid = filled->options().GetExtension(tarvix::tvid);
    // The types stand in different lists: a metadata field names its parent's types in
    // parent_resource, as CreateThingRequest does, and a plain parent_id names them in resource,
    // as ListThingsRequest does.
    const int given = e.fill.kind == FillKind::Metadata ? tvid.parent_resource_size() : tvid.resource_size();
    // A failure here means the schema has gained types of its own for the field, so the exception
    // no longer fills a gap and should be looked at again.
    EXPECT_EQ(given, 0) << e.method << ": the schema gives the types itself now";
  }
}

}  // namespace
}  // namespace tarvix::services
