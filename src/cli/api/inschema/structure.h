// The structure description of a generated command's request (the
// "input_json_schema" annotation that help and the documentation render) and
// the subtree of a JSON-list flag (its "json_schema" annotation).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/api/inschema/schema_options.h"
#include "cli/usage/json_sample.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
}  // namespace google::protobuf

namespace tarvix::inschema {

// JSON indented by two blanks, <, > and & escaped, no final line feed. The
// empty text for a request without fields: such a command carries no
// structure description. Fails only when a comment cannot be looked up.
Result<std::string> InputJsonSchema(const google::protobuf::Descriptor& request, const SchemaOptions& opts);

struct StructureTexts {
  std::string text;  // as InputJsonSchema
  // For each dotted field path asked for ("spec.ports"), that node of the
  // description without its name, tags and comments, as compact JSON with
  // <, > and & escaped; empty where the description has no such node.
  std::vector<std::string> elements;
};
// The description and some of its nodes, made together: the nodes of a
// command's JSON-list flags come from the same tree.
Result<StructureTexts> InputStructureTexts(const google::protobuf::Descriptor& request, const SchemaOptions& opts,
                                           const std::vector<std::string>& elementPaths);

struct InputStructureTree {
  // The description as a tree (usage::EntryText writes it as
  // InputJsonSchema does); null for a request without fields.
  std::shared_ptr<const usage::Entry> root;
  std::vector<std::string> elements;  // as StructureTexts::elements
};
// The description as a tree, with the texts of some of its nodes.
Result<InputStructureTree> InputStructure(const google::protobuf::Descriptor& request, const SchemaOptions& opts,
                                          const std::vector<std::string>& elementPaths);

// The field's node of the structure description without its name, tags and
// comments, in the same form.
Result<std::string> FieldJsonSchema(const google::protobuf::FieldDescriptor& field, const SchemaOptions& opts);

}  // namespace tarvix::inschema
