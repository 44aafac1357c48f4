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

// The nodes of repeated fields in a structure description, without their
// "name", "tags" and "comments" keys (the "json_schema" annotations of
// JSON-list flags), one per field path in the same order; empty where the
// description has no such node. The description is read once for all of
// them: a request with many lists has a large one.
std::vector<std::string> ListElementStructures(const std::string& inputJSONSchema,
                                               const std::vector<std::string>& fieldPaths);

}  // namespace tarvix::engine
