/*
 * Tells which resource types an ID field may hold and whether a word is such a type. The first is
 * read from descriptors, where a field's own annotation comes before that of the service's Get;
 * the second is looked up in the embedded kind index.
 */
#include "sdk/schemadocs/resource_id.h"

#include <google/protobuf/descriptor.h>

#include "sdk/schemadocs/comment_index.h"
#include "sdk/schemadocs/index_format.h"
#include "sdk/schemadocs/name_index.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::schemadocs {

namespace pb = google::protobuf;

namespace {

// Parent types in the annotation are not included, so a field that names only those yields an
// empty list.
std::vector<std::string> ownTypes(const pb::FieldDescriptor& field) {
  const auto& types = field.options().GetExtension(::tarvix::tvid).resource();
  return {types.begin(), types.end()};
}

}  // namespace

std::vector<std::string> ServiceResourceTypes(const pb::ServiceDescriptor& service) {
  std::vector<std::string> types;
  const pb::MethodDescriptor* get = service.FindMethodByName("Get");
  const pb::FieldDescriptor* id = get == nullptr ? nullptr : get->input_type()->FindFieldByName("id");
  if (id != nullptr && id->type() == pb::FieldDescriptor::TYPE_STRING) types = ownTypes(*id);
  return types;
}

std::vector<std::string> IDFieldTypes(const pb::FieldDescriptor& field, const pb::ServiceDescriptor* service) {
  if (field.type() != pb::FieldDescriptor::TYPE_STRING) return {};
  std::vector<std::string> types = ownTypes(field);
  if (!types.empty() || service == nullptr) return types;
  if (field.full_name() == "tarvix.common.v1.ResourceMetadata.id") return ServiceResourceTypes(*service);
  // A request's own "id" names the resource the service serves.
  if (field.name() == "id" && field.containing_type()->containing_type() == nullptr &&
      field.containing_type()->file()->package() == service->file()->package()) {
    // Only a top-level message in the service's own package gets here, so an unannotated "id" of
    // another package's message stays without types.
    return ServiceResourceTypes(*service);
  }
  return {};
}

namespace {

// Loaded once, on the first call, and shared by both checks below.
const NameIndex& kindIndex() {
  static const NameIndex index = NameIndex::Load(EmbeddedKindIndex(), kKindIndexMagic);
  return index;
}

}  // namespace

bool IsSchemaIDKind(std::string_view type) { return kindIndex().Find(type).has_value(); }

// A kind can be in the index without the mark: "computeinstance" is an ID kind but no parent.
bool IsSchemaParentKind(std::string_view type) {
  const auto text = kindIndex().Find(type);
  return text.has_value() && *text == kParentKindMark;
}

}  // namespace tarvix::schemadocs
