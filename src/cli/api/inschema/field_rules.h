// What both input texts read from a request field: its validation rules,
// behaviours and comment, and which fields a mode lets the user set.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/api/inschema/schema_options.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class FileDescriptor;
}  // namespace google::protobuf

namespace tarvix::inschema {

// The field carries the validation rule "required".
bool ValidationRequired(const google::protobuf::FieldDescriptor& field);

// The field carries the field behaviour with this number.
bool HasBehavior(const google::protobuf::FieldDescriptor& field, int behavior);

// The field gets a proto flag and a node in the structure description:
// never an output-only one, no immutable one in update mode and no
// identifier in create mode.
bool Settable(const google::protobuf::FieldDescriptor& field, MethodMode mode);

// The request's own metadata field of the common resource metadata type.
bool IsResourceMetadata(const google::protobuf::FieldDescriptor& field);

// A create request must carry the resource's name unless it is unnamed.
bool NameRequired(const SchemaOptions& opts);

// The comment of the element with this full name, declared in file, through
// opts.comments or the kept schema comments.
Result<std::string> CommentOf(const SchemaOptions& opts, const std::string& fullName,
                              const google::protobuf::FileDescriptor& file);

// As CommentOf, read in place when the comment comes from the kept schema
// comments of an element of the process-wide pool (held stays as it was);
// otherwise the text is kept in held.
Result<std::string_view> CommentViewOf(const SchemaOptions& opts, const std::string& fullName,
                                       const google::protobuf::FileDescriptor& file, std::string& held);

// <, > and & written as JSON escapes, so that the text can be embedded in
// markup; they only ever stand inside strings of a JSON text.
std::string EscapeMarkup(const std::string& json);

}  // namespace tarvix::inschema
