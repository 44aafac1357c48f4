// The schema texts of a generated command: the structure description
// ("input_json_schema", as a tree that help reads and whose text is written
// when first read) with the nodes of its JSON-list flags as trees, made with
// the command, and the request's JSON Schema ("tarvix_input_schema"), which only
// --schema reads and which is made when it is first read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/api/engine/schema_info.h"
#include "cli/usage/json_sample.h"

namespace google::protobuf {
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::engine {

struct StructureTexts {
  std::shared_ptr<const usage::Entry> inputStructure;  // the structure description; null: left out
  // The nodes of repeated fields in the description, without their own
  // name, tags and comments (the element structures of JSON-list flags), one
  // per field path asked for; null where it has no such node.
  std::vector<std::shared_ptr<const usage::Entry>> listElements;
};

// omitted: full names of the request's fields that the command gives no
// flag; the description leaves them out. listPaths: the field paths of the
// JSON-list flags.
Result<StructureTexts> StructureTextsOf(const google::protobuf::MethodDescriptor& method,
                                        const std::vector<std::string>& omitted,
                                        const std::vector<std::string>& listPaths);

// The compact JSON Schema of the request.
Result<std::string> InputSchemaOf(const google::protobuf::MethodDescriptor& method);

}  // namespace tarvix::engine
