// Schema questions about fields (required, deprecated, output-only, printed
// as a single value) and two walks built on them: clearing selected fields
// throughout a message, and telling whether a message type reaches itself.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
class OneofDescriptor;
}  // namespace google::protobuf

namespace tarvix::filters {

// The field's validation rules say `required: true`.
bool IsRequired(const google::protobuf::FieldDescriptor* field);
// The oneof's validation rules say `required: true`.
bool IsOneofRequired(const google::protobuf::OneofDescriptor* oneof);
// The standard `deprecated` option is set and true.
bool IsFieldDeprecated(const google::protobuf::FieldDescriptor* field);
// The field's behaviour list holds OUTPUT_ONLY or PUBLIC_OUTPUT_ONLY.
bool IsOutputOnly(const google::protobuf::FieldDescriptor* field);
// The field's behaviour list holds the behaviour (a FieldBehavior number).
bool hasBehavior(const google::protobuf::FieldDescriptor* field, int behavior);
// Timestamp, Duration and Any: the types printed as one value, never
// descended into.
bool IsWellKnown(const google::protobuf::Descriptor* message);

// Decides whether a populated field is cleared; value is the message that
// holds the field.
using FieldPredicate =
    std::function<bool(const google::protobuf::FieldDescriptor* field, const google::protobuf::Message& holder)>;

// Clears, in place, every populated field for which the predicate is true,
// descending into singular messages, list elements and message values of
// maps. Nothing happens for a null message.
void cleanProtoFields(google::protobuf::Message* message, const FieldPredicate& predicate);

// cleanProtoFields with IsOutputOnly.
void RemoveOutputOnlyFields(google::protobuf::Message* message);

// Whether the type can reach itself through its message fields (map entries
// included) and nested types. The walk stops 256 levels deep; visited
// collects the full names seen and is returned updated.
std::pair<bool, std::set<std::string>> traverseMessage(const google::protobuf::Descriptor* message, int depth,
                                                       std::set<std::string> visited);

}  // namespace tarvix::filters
