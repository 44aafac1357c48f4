#include "cli/generated/engine/schema_hook.h"

#include <google/protobuf/descriptor.h>

#include "cli/generated/inschema/input_schema.h"
#include "cli/generated/inschema/schema_options.h"
#include "cli/generated/inschema/structure.h"

namespace tarvix::engine {

// The texts come from the schema module, which knows the create, update and
// parent-fill rules of each method.
Result<StructureTexts> StructureTextsOf(const google::protobuf::MethodDescriptor& method,
                                        const std::vector<std::string>& omitted,
                                        const std::vector<std::string>& listPaths) {
  inschema::SchemaOptions opts = inschema::SchemaOptionsFor(method);
  opts.structureOmits.insert(omitted.begin(), omitted.end());
  auto tree = inschema::InputStructure(*method.input_type(), opts, listPaths);
  if (!tree) return tree.error();
  return StructureTexts{std::move(tree->root), std::move(tree->elements)};
}

Result<std::string> InputSchemaOf(const google::protobuf::MethodDescriptor& method) {
  return inschema::InputSchema(*method.input_type(), inschema::SchemaOptionsFor(method));
}

}  // namespace tarvix::engine
