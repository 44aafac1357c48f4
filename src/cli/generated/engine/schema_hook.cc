#include "cli/generated/engine/schema_hook.h"

#include <google/protobuf/descriptor.h>

#include "cli/generated/engine/proto_flags.h"
#include "cli/usage/requestschema/request_schema.h"
#include "nlohmann/json.hpp"

namespace tarvix::engine {

namespace {

SchemaAnnotator& annotator() {
  static SchemaAnnotator a;
  return a;
}

Result<SchemaTexts> defaultTexts(const google::protobuf::MethodDescriptor& method, MethodMode mode) {
  usage::RequestSchemaOptions opts;
  opts.kind = mode == MethodMode::kCreate   ? usage::RequestKind::kCreate
              : mode == MethodMode::kUpdate ? usage::RequestKind::kUpdate
                                            : usage::RequestKind::kOther;
  opts.fieldComment = [](const google::protobuf::FieldDescriptor& f) { return Comment(f.full_name()); };
  auto schema = usage::GenerateRequestSchema(*method.input_type(), opts);
  if (!schema) return schema.error();
  return SchemaTexts{EscapeJSONForAnnotation(*schema), ""};
}

}  // namespace

void SetSchemaAnnotator(SchemaAnnotator a) { annotator() = std::move(a); }

Result<SchemaTexts> SchemaTextsOf(const google::protobuf::MethodDescriptor& method, MethodMode mode) {
  if (annotator()) return annotator()(method, mode);
  return defaultTexts(method, mode);
}

std::string ListElementStructure(const std::string& inputJSONSchema, const std::string& fieldPath) {
  if (inputJSONSchema.empty()) return "";
  auto doc = nlohmann::ordered_json::parse(inputJSONSchema, nullptr, false);
  if (doc.is_discarded()) return "";
  const nlohmann::ordered_json* node = &doc;
  size_t start = 0;
  while (start <= fieldPath.size()) {
    size_t dot = fieldPath.find('.', start);
    std::string part = fieldPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const nlohmann::ordered_json* next = nullptr;
    // Children, and the children of oneof branches, by name.
    std::vector<const nlohmann::ordered_json*> lists;
    if (node->contains("children")) lists.push_back(&(*node)["children"]);
    if (node->contains("oneofs")) {
      for (const auto& o : (*node)["oneofs"]) {
        if (o.is_object() && o.contains("children")) lists.push_back(&o["children"]);
      }
    }
    for (const auto* list : lists) {
      if (list->is_object() && list->contains(part)) next = &(*list)[part];
      if (list->is_array()) {
        for (const auto& c : *list) {
          if (c.is_object() && c.value("name", "") == part) next = &c;
        }
      }
      if (next) break;
    }
    if (!next) return "";
    node = next;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  nlohmann::ordered_json out = *node;
  out.erase("name");
  out.erase("tags");
  out.erase("comments");
  return EscapeJSONForAnnotation(out.dump());
}

}  // namespace tarvix::engine
