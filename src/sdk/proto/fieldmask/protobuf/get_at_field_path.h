// Reading the value at a field path of a message: field names, list indexes
// and map keys, as the table output fills its cells.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/field_path.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::fieldmask {

// A whole repeated or map field of a message.
struct ListRef {
  const google::protobuf::Message* message;
  const google::protobuf::FieldDescriptor* field;
};
struct MapRef {
  const google::protobuf::Message* message;
  const google::protobuf::FieldDescriptor* field;
};
struct EnumNumber {
  int number;
};

// A value found in a message. std::monostate stands for "nothing" (the
// invalid value). Strings and bytes are copied; messages, lists and maps
// point into the message that was read and live as long as it does.
using Value = std::variant<std::monostate, bool, int32_t, int64_t, uint32_t, uint64_t, float, double, std::string,
                           EnumNumber, const google::protobuf::Message*, ListRef, MapRef>;

inline bool IsValid(const Value& v) { return !std::holds_alternative<std::monostate>(v); }

struct FieldPathValue {
  Value value;
  // The field whose value was found (for a map entry, the map's value field);
  // null for the message itself and where nothing was found.
  const google::protobuf::FieldDescriptor* field = nullptr;
  Error error;
};

// The fixed errors of the lookup, found again with errors::Is.
Error ErrFieldNameNotFound();        // "field name not found"
Error ErrOutOfListBounds();          // "out of list bounds"
Error ErrBasicTypeInTheMiddle();     // "found basic type in the middle of the path, can't descend deeper"

// Walks message along path. A key that names a oneof stands for its member
// that is set (nothing, without error, when none is). An unset field with
// explicit presence gives nothing with its descriptor; an unset message
// field its empty default. Some errors still carry what was found so far.
FieldPathValue GetAtFieldPath(const google::protobuf::Message& message, const mask::FieldPath& path);

}  // namespace tarvix::fieldmask
