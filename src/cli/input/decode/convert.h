// Turns an input document into the JSON that the schema's strict JSON decoder
// takes, guided by the schema:
// - mapping keys are found as fields by JSON name, then by schema name (and,
//   for YAML, by field number); a key that names no field is an error that
//   names it and the fields it may have meant;
// - enum values may be written in any letter case, as help and the flags
//   write them, and are given their exact names;
// - durations may be written as the flags take them ("2h30m10s") besides the
//   JSON mapping's "9010s";
// - YAML scalars become what the JSON mapping expects for the field: a plain
//   5 for a string field is "5"; 0x1F, +7 or 1_000 for an integer field are
//   decimal numbers; .inf and .nan for a float field are "Infinity" and "NaN";
//   True is true for a bool field; a 64-bit integer may be a number or a
//   string;
// - an Any of the empty message may carry "value": {}, as the writer puts it;
//   an Any names its type once, and one whose type has a JSON form of its own
//   (a well-known type, Empty) holds one "value" and nothing else.
// Values the mapping would refuse are refused here, with the path of the
// value as the document wrote it and its place ("field spec.disabled:
// expected true or false, found a string at line 3, column 17"): a bool
// given as a string, one value where the field is a list or a map, a key
// given twice, two members of one oneof, a number out of its type's range,
// an enum name, a duration, a time, base64 text or an Any's type that is
// none, a map key that is no integer or bool of the key's type, null as an
// element of a list or a value of a map.
#pragma once

#include <string_view>

#include "base/errors/errors.h"
#include "cli/input/decode/doc_node.h"
#include "cli/output/marshal/node.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
}  // namespace google::protobuf

namespace tarvix::inputdecode {

struct ConvertOptions {
  // Scalars are YAML scalars, typed by the field they fill. Off: they are JSON
  // tokens and pass unchanged.
  bool yamlScalars = false;
  // A decimal key may name a field by its number.
  bool fieldNumbers = false;
};

// A JSON document or the JSON value of a flag.
inline constexpr ConvertOptions kJSONDocumentOptions{};
inline constexpr ConvertOptions kYAMLDocumentOptions{.yamlScalars = true, .fieldNumbers = true};

// The field a document key names: by JSON name ("parentId"), else by schema
// name ("parent_id"); nullptr for neither.
const google::protobuf::FieldDescriptor* FindFieldByKey(const google::protobuf::Descriptor* type,
                                                        std::string_view key);

// The document as JSON for a message of the given type. A null document (an
// empty YAML stream) is an empty message.
Result<marshal::Node> ToProtoJSON(const DocNode& document, const google::protobuf::Descriptor* type,
                                  const ConvertOptions& options);

}  // namespace tarvix::inputdecode
