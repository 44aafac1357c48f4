// The messages that can carry any message of the schema inside them: a
// google.protobuf.Any, and a google.rpc.Status through its details. The
// walks that redact and hold secrets look inside both alike.
#pragma once

#include <memory>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::redact {

bool IsAny(const google::protobuf::Descriptor& type);
bool IsStatus(const google::protobuf::Descriptor& type);

// The message an Any packs, as a new message of its type; null when this
// build does not know the type or the bytes do not parse as it.
std::unique_ptr<google::protobuf::Message> Unpack(const google::protobuf::Message& any);

// The details field of a google.rpc.Status (a list of Any); null when the
// type has none of that shape.
const google::protobuf::FieldDescriptor* StatusDetails(const google::protobuf::Descriptor& status);

}  // namespace tarvix::redact
