#include "cli/generated/engine/schema_hook.h"

#include <google/protobuf/descriptor.h>

#include "cli/generated/engine/proto_flags.h"
#include "cli/generated/inschema/input_schema.h"
#include "cli/generated/inschema/schema_options.h"
#include "cli/generated/inschema/structure.h"
#include "nlohmann/json.hpp"

namespace tarvix::engine {

// The input schema and the structure description come from the schema
// module, which knows the create, update and parent-fill rules of each
// method; the mode is the method's own.
Result<SchemaTexts> SchemaTextsOf(const google::protobuf::MethodDescriptor& method, MethodMode,
                                  const std::vector<std::string>& omitted) {
  inschema::SchemaOptions opts = inschema::SchemaOptionsFor(method);
  auto schema = inschema::InputSchema(*method.input_type(), opts);
  if (!schema) return schema.error();
  opts.structureOmits.insert(omitted.begin(), omitted.end());
  auto structure = inschema::InputJsonSchema(*method.input_type(), opts);
  if (!structure) return structure.error();
  return SchemaTexts{*schema, *structure};
}

namespace {

std::string elementStructure(const nlohmann::ordered_json& doc, const std::string& fieldPath) {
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

}  // namespace

std::vector<std::string> ListElementStructures(const std::string& inputJSONSchema,
                                               const std::vector<std::string>& fieldPaths) {
  std::vector<std::string> out(fieldPaths.size());
  if (inputJSONSchema.empty() || fieldPaths.empty()) return out;
  auto doc = nlohmann::ordered_json::parse(inputJSONSchema, nullptr, false);
  if (doc.is_discarded()) return out;
  for (size_t i = 0; i < fieldPaths.size(); ++i) out[i] = elementStructure(doc, fieldPaths[i]);
  return out;
}

}  // namespace tarvix::engine
