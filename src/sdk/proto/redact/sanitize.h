// Redaction of API messages for logs. One walker reads the schema's
// `sensitive` and `credentials` field options at run time, so no message
// type needs code of its own: sensitive values become "**HIDDEN**",
// credential tokens keep only their displayable part, and messages packed in
// google.protobuf.Any are unpacked, redacted and packed again.
#pragma once

#include <string_view>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::redact {

// What a hidden text or byte value becomes.
inline constexpr std::string_view kHidden = "**HIDDEN**";

// The field is marked `sensitive` or `credentials`: whatever it holds is a
// secret, to be shown nowhere in the clear.
bool IsSecretField(const google::protobuf::FieldDescriptor& field);

// A field of the type, or of a message type further down (not one packed in
// an Any), is marked secret. Only types of the product schema count.
bool HoldsSecretField(const google::protobuf::Descriptor& type);

// Whether messages of this type can carry something to redact, directly or
// further down: a marked field, an Any, a google.rpc.Status or a field of a
// type for which this holds. Only types of the product schema (package
// "tarvix" and below) qualify; the walk never enters other types except for
// the details of a google.rpc.Status field.
bool HasSanitize(const google::protobuf::Descriptor& type);

// Redacts message in place; does nothing for a type without HasSanitize.
// Meant for a message nobody else uses (a copy, or one just unpacked).
void Sanitize(google::protobuf::Message& message);

// Sanitize for a copy that is shown beside another (a diff): a marked field
// that holds no value is left as it is, so the copy gains no hidden value
// that the message lacks, and a value set on one side only still differs.
void SanitizeSetFields(google::protobuf::Message& message);

}  // namespace tarvix::redact
