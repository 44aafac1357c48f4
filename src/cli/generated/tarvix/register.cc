#include "cli/generated/tarvix/register.h"

#include <google/protobuf/descriptor.h>

#include "cli/generated/engine/schema_hook.h"
#include "cli/generated/inschema/input_schema.h"
#include "cli/generated/inschema/schema_options.h"
#include "cli/generated/inschema/structure.h"
#include "cli/generated/tarvix/compute/compute.h"

namespace tarvix::generated {

namespace {

// The input schema and the structure description of a command come from the
// schema module, which knows the create, update and parent-fill rules of each
// method.
Result<engine::SchemaTexts> schemaTexts(const google::protobuf::MethodDescriptor& method, engine::MethodMode) {
  const inschema::SchemaOptions opts = inschema::SchemaOptionsFor(method);
  auto schema = inschema::InputSchema(*method.input_type(), opts);
  if (!schema) return schema.error();
  auto structure = inschema::InputJsonSchema(*method.input_type(), opts);
  if (!structure) return structure.error();
  return engine::SchemaTexts{*schema, *structure};
}

}  // namespace

void RegisterGeneratedCommands() {
  engine::SetSchemaAnnotator(schemaTexts);
  compute::Register();
}

}  // namespace tarvix::generated
