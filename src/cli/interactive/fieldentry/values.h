// Typed values for schema fields from the text a user enters: which texts a
// field accepts while the user types (validators) and how an accepted text
// becomes the field's value. Lists are entered as "a,b,c" and maps as
// "k=v,k2=v2"; timestamps, durations and Any messages are entered as text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/interactive/prompt/input_value.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::interactive {

using FieldValidator = std::function<Error(std::string_view answer)>;

// Required by its validation rules, or the only member of a oneof that its
// rules require.
bool isEffectivelyRequired(const google::protobuf::FieldDescriptor* field);

// The validator of one value of the field's kind.
FieldValidator validateOneFunc(const google::protobuf::FieldDescriptor* field,
                               const PathResolver& resolve = cli::GetAbsolutePath);
// The validator of the whole answer for the field (one value, a list or a
// map); with allowEmpty the empty answer is accepted.
FieldValidator validateFunc(const google::protobuf::FieldDescriptor* field, bool allowEmpty,
                            const PathResolver& resolve = cli::GetAbsolutePath);

// A "file:<path>" answer names an existing file that is not a directory.
Error checkIfFileAndExists(std::string_view answer, std::string_view kind,
                           const PathResolver& resolve = cli::GetAbsolutePath);

// Sets the field of msg from the text: a list or map is replaced by the
// elements entered (those parsed before a failure stay); any other field
// takes the one value.
Error parseToValue(const google::protobuf::FieldDescriptor* field, std::string_view text,
                   google::protobuf::Message& msg);

// The text of the field's current value that parseToValue accepts again:
// empty when the field is not populated; "k=v,…" for a map (in its order),
// "a,b" for a list.
std::string valueText(const google::protobuf::Message& msg, const google::protobuf::FieldDescriptor* field);

// The kind name used in labels and parse errors: the schema's kind, or
// "timestamp", "duration", "protobuf.Any".
std::string kindName(const google::protobuf::FieldDescriptor* field);

}  // namespace tarvix::interactive
