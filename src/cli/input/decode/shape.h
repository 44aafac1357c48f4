// What the converter of request documents refuses for its kind alone, told
// to the readers as they read, so that they keep no members of a container
// that is refused whole (a long list where a message stands took hundreds
// of megabytes only to be refused).
#pragma once

#include <string>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
}  // namespace google::protobuf

namespace tarvix::inputdecode {

// How the converter reads the value at a place of a document, as far as the
// schema tells: a field as a whole, or one value of a field (a singular one,
// an element of a list, a value of a map); unknown otherwise.
struct Slot {
  enum Kind { kUnknown, kField, kValue } kind = kUnknown;
  const google::protobuf::FieldDescriptor* field = nullptr;
};

// How the converter reads the members of a container: as the fields of a
// message, as the values of a map or the elements of a list of a field, or
// without guidance.
struct Members {
  enum Kind { kUnknown, kMessage, kValues } kind = kUnknown;
  const google::protobuf::Descriptor* type = nullptr;
  const google::protobuf::FieldDescriptor* field = nullptr;
};

// The members of a document read as a message of type: the fields of type
// for one that reads from a mapping, else unknown.
Members DocumentMembers(const google::protobuf::Descriptor* type);

// The field a key of a mapping read as a message names, found as the
// converter finds it: by name, then, with byNumber (YAML), by number.
const google::protobuf::FieldDescriptor* FieldOfKey(const google::protobuf::Descriptor* type, const std::string& key,
                                                     bool byNumber);

// The slot of a member value of a container read with members, after its
// key (for a message's) names field.
Slot MemberSlot(const Members& members, const google::protobuf::FieldDescriptor* field);

// Whether the converter refuses a container (a sequence, or a mapping) at
// slot whatever it holds, as one of the wrong shape; if not, inner tells how
// it reads the members.
bool RefusedWhole(const Slot& slot, bool sequence, Members& inner);

}  // namespace tarvix::inputdecode
