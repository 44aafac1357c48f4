// The two schema annotations of a generated command ("tarvix_input_schema"
// and "input_json_schema"), made on first need.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/generated/engine/schema_info.h"

namespace google::protobuf {
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::engine {

struct SchemaTexts {
  std::string inputSchema;      // compact JSON Schema of the request
  std::string inputJSONSchema;  // the indented structure description; empty: left out
};

// omitted: full names of the request's fields that the command gives no
// flag; the structure description leaves them out.
Result<SchemaTexts> SchemaTextsOf(const google::protobuf::MethodDescriptor& method, MethodMode mode,
                                  const std::vector<std::string>& omitted = {});

// The node of a repeated field in a structure description, without its
// "name", "tags" and "comments" keys (the "json_schema" annotation of a
// JSON-list flag); empty when the description has no such node.
std::string ListElementStructure(const std::string& inputJSONSchema, const std::string& fieldPath);

}  // namespace tarvix::engine
