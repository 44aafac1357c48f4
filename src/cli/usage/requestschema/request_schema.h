// The JSON Schema (2020-12) of an API request message, as a generated
// command stores it in its "tarvix_input_schema" annotation: the body that
// the command accepts through --file, standard input or an argument. Built
// from the message's descriptor: field kinds, field behaviours, comments
// and, where the schema has them, its validation rules.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
}  // namespace google::protobuf

namespace tarvix::usage {

// The family of the command; it decides the description and which fields
// are read-only.
enum class RequestKind {
  kOther,
  kCreate,     // identifier fields are read-only
  kUpdate,     // immutable fields are read-only; the --patch sentences
  kPreflight,  // the preflight sentences
};

struct RequestSchemaOptions {
  RequestKind kind = RequestKind::kOther;
  // Field paths from the request ("metadata.parent_id", "id") that the
  // command can fill from elsewhere (an identifier on the command line, a
  // parent ID from the profile): they are left out of "required".
  std::vector<std::string> filledElsewhere;
  // The documentation comment of a field, lines joined by "\n". Unset: the
  // comment the descriptor pool kept from the schema source, if any.
  std::function<std::string(const google::protobuf::FieldDescriptor&)> fieldComment;
};

// Compact JSON with the keys of every object sorted.
Result<std::string> GenerateRequestSchema(const google::protobuf::Descriptor& request,
                                          const RequestSchemaOptions& options);

}  // namespace tarvix::usage
