// The compact one-line text format of a message: `name:value` pairs in
// declaration order separated by single blanks, nested messages in braces
// (`spec:{cpu:4 labels:{key:"a" value:"b"}}`), repeated fields as one pair per
// element, map entries as key/value messages ordered by key, enums by name,
// 64-bit integers as bare numbers, strings and bytes double-quoted with C-like
// escapes, and an Any of a known type expanded as `[type URL]:{...}`.
// Unknown fields are left out. A message with nothing set gives "".
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::marshal {

// Fails only for a proto3 string field that is not UTF-8 and for a missing
// required field.
Result<std::string> MessageToText(const google::protobuf::Message& message);

}  // namespace tarvix::marshal
