#include "cli/api/engine/schema_hook.h"

#include <google/protobuf/descriptor.h>

#include "cli/api/inschema/input_schema.h"
#include "cli/api/inschema/schema_options.h"
#include "cli/api/inschema/structure.h"

namespace tarvix::engine {

// The texts come from the schema module, which knows the create, update and
// parent-fill rules of each method.
Result<StructureTexts> StructureTextsOf(const google::protobuf::MethodDescriptor& method,
                                        const std::vector<std::string>& omitted,
                                        const std::vector<std::string>& listPaths) {
  inschema::SchemaOptions opts = inschema::SchemaOptionsFor(method);
  opts.structureOmits.insert(omitted.begin(), omitted.end());
  auto tree = inschema::InputStructure(*method.input_type(), opts, {});
  if (!tree) return tree.error();
  StructureTexts out{std::move(tree->root), {}};
  out.listElements.resize(listPaths.size());
  if (out.inputStructure == nullptr) return out;
  for (size_t i = 0; i < listPaths.size(); ++i) {
    const usage::Entry* node = out.inputStructure.get();
    for (std::string_view rest = listPaths[i]; node != nullptr;) {
      const size_t dot = rest.find('.');
      auto it = node->Children.find(std::string(rest.substr(0, dot)));
      node = it == node->Children.end() ? nullptr : &it->second;
      if (dot == std::string_view::npos) break;
      rest.remove_prefix(dot + 1);
    }
    if (node == nullptr) continue;
    // The element stands alone: the field's own name, tags and comments
    // belong to the flag.
    auto element = std::make_shared<usage::Entry>(*node);
    element->Name.clear();
    element->Tags.clear();
    element->Comments.clear();
    out.listElements[i] = std::move(element);
  }
  return out;
}

Result<std::string> InputSchemaOf(const google::protobuf::MethodDescriptor& method) {
  return inschema::InputSchema(*method.input_type(), inschema::SchemaOptionsFor(method));
}

}  // namespace tarvix::engine
