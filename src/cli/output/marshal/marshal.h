// Messages as json, yaml and text output: the encoders behind the printer.
//
// JSON and YAML are written from one tree (proto_json.h describes the
// mapping): JSON indented by two spaces with every member on a line of its
// own and no line break after the last bracket; YAML in block style indented
// by two spaces, mappings in the JSON member order, strings quoted where a
// plain scalar would read as something else (64-bit integers, which JSON
// writes as strings, therefore appear quoted), ending with a line break.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/errors/errors.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::marshal {

struct ProtoJSONOptions;

// The message in the JSON mapping. `multiline` is accepted for callers that
// ask for either layout: the result is the indented layout in both cases
// (table cells and the JSONPath input use it too).
Result<std::string> marshalJSON(const google::protobuf::Message& message, bool emitUnpopulated,
                                bool multiline = true);

Result<std::string> marshalYAML(const google::protobuf::Message& message, bool emitUnpopulated);

// The same with every option of the mapping.
Result<std::string> marshalJSON(const google::protobuf::Message& message, const ProtoJSONOptions& options);
Result<std::string> marshalYAML(const google::protobuf::Message& message, const ProtoJSONOptions& options);

// The compact one-line text format (proto_text.h).
Result<std::string> marshalText(const google::protobuf::Message& message);

// The message's JSON mapping as a generic JSON value (objects with sorted
// keys, integers as integers, other numbers as doubles): the input of JSONPath
// templates.
Result<nlohmann::json> MessageToPlainValue(const google::protobuf::Message& message,
                                           bool emitUnpopulated);
// The same for the value of one member of a message: the field's value
// (index < 0) or one element of a repeated field.
Result<nlohmann::json> FieldToPlainValue(const google::protobuf::Message& message,
                                         const google::protobuf::FieldDescriptor* field, int index,
                                         bool emitUnpopulated);

}  // namespace tarvix::marshal
