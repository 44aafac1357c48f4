/*
 * Follows the schema down a document, so that a reader knows at each container whether the field
 * there can take its shape. The members of the root come first; a key then names a field, members
 * and field make a slot, and judging a container at that slot yields the members for the next
 * level. No state is kept between calls.
 */
#include "cli/input/decode/shape.h"

#include <google/protobuf/descriptor.h>

#include <cstdint>

#include "cli/input/decode/convert.h"

namespace tarvix::inputdecode {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

Members DocumentMembers(const Descriptor* type) {
  if (type == nullptr || type->well_known_type() != Descriptor::WELLKNOWNTYPE_UNSPECIFIED) return {};
  return {Members::kMessage, type, nullptr};
}

const FieldDescriptor* FieldOfKey(const Descriptor* type, const std::string& key, bool byNumber) {
  if (const FieldDescriptor* field = FindFieldByKey(type, key)) return field;
  // INT32_MAX (2147483647) has ten digits, so the cap keeps std::stoull from throwing on overflow;
  // 9999999999 still parses and falls to the range check below.
  if (!byNumber || key.empty() || key.size() > 10 || key.find_first_not_of("0123456789") != std::string::npos) {
    return nullptr;
  }
  const uint64_t number = std::stoull(key);
  return number > INT32_MAX ? nullptr : type->FindFieldByNumber(static_cast<int>(number));
}

Slot MemberSlot(const Members& members, const FieldDescriptor* field) {
  if (members.kind == Members::kValues) return {Slot::kValue, members.field};
  if (members.kind == Members::kMessage && field != nullptr) return {Slot::kField, field};
  return {};
}

bool RefusedWhole(const Slot& slot, bool sequence, Members& inner) {
  inner = Members();
  const FieldDescriptor* field = slot.field;
  if (slot.kind == Slot::kUnknown) return false;
  // Maps come first because is_repeated() holds for them too. A kValue slot passes both tests by,
  // so one element of a repeated field is judged by its own type.
  if (slot.kind == Slot::kField && field->is_map()) {
    inner = {Members::kValues, nullptr, field->message_type()->map_value()};
    return sequence;
  }
  if (slot.kind == Slot::kField && field->is_repeated()) {
    inner = {Members::kValues, nullptr, field};
    return !sequence;
  }
  // Enums and scalars take scalars only.
  if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return true;
  const Descriptor* type = field->message_type();
  switch (type->well_known_type()) {
    case Descriptor::WELLKNOWNTYPE_UNSPECIFIED:
      inner = {Members::kMessage, type, nullptr};
      return sequence;
    case Descriptor::WELLKNOWNTYPE_LISTVALUE:
      return !sequence;
    case Descriptor::WELLKNOWNTYPE_VALUE:
      return false;
    case Descriptor::WELLKNOWNTYPE_STRUCT:
    case Descriptor::WELLKNOWNTYPE_ANY:
      return sequence;
    default:  // strings in JSON (a timestamp, a duration), or a wrapped scalar
      return true;
  }
}

}  // namespace tarvix::inputdecode
