// The JSON Schema (2020-12) of a generated command's request body: the
// "tarvix_input_schema" annotation that --schema prints.
#pragma once

#include <string>

#include "base/errors/errors.h"
#include "cli/api/inschema/schema_options.h"

namespace google::protobuf {
class Descriptor;
}  // namespace google::protobuf

namespace tarvix::inschema {

// Compact JSON, keys of every object in byte order, <, > and & escaped.
// Fails only when a comment cannot be looked up.
Result<std::string> InputSchema(const google::protobuf::Descriptor& request, const SchemaOptions& opts);

}  // namespace tarvix::inschema
