// Map keys as field keys: masks address a map entry by the text of its key.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/field_key.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::fieldmask {

// A map key of any valid key type: signed integers as int64, unsigned ones
// as uint64.
using MapKeyValue = std::variant<bool, int64_t, uint64_t, std::string>;

// The key of a map entry (the repeated-field view of a map field). The
// runtime admits only integer, bool and string keys, so every key converts.
MapKeyValue MapKeyOf(const google::protobuf::Message& entry);

// The key's text: "true"/"false", decimal numbers, strings unchanged.
mask::FieldKey MapKeyToFieldKey(const google::protobuf::Message& entry);

// The key named by a field key, for a map whose key field is keyField.
// Numbers are decimal (signed kinds allow a sign); bools accept 1 t T TRUE
// true True and 0 f F FALSE false False.
Result<MapKeyValue> MapKeyFromFieldKey(const mask::FieldKey& key, const google::protobuf::FieldDescriptor* keyField);

}  // namespace tarvix::fieldmask
