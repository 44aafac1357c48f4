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
  auto texts = inschema::InputStructureTexts(*method.input_type(), opts, listPaths);
  if (!texts) return texts.error();
  return StructureTexts{std::move(texts->text), std::move(texts->elements)};
}

Result<std::string> InputSchemaOf(const google::protobuf::MethodDescriptor& method) {
  return inschema::InputSchema(*method.input_type(), inschema::SchemaOptionsFor(method));
}

}  // namespace tarvix::engine
