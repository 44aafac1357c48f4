/*
 * Follows a path one step at a time by mutual recursion: lookup resolves a field or oneof name,
 * then reads the value, descends into a message, or hands over to inList or inMap. Those two use
 * up a second key, the index or map key, and return to lookup with the rest. Depth grows by one
 * per message entered. Errors are wrapped as the calls return, so the text reads from the
 * outermost message to the point of failure, and a value found before the failure travels with it.
 */
#include "sdk/proto/fieldmask/protobuf/get_at_field_path.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <charconv>
#include <span>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/protobuf/map_key.h"

namespace tarvix::fieldmask {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

Value singular(const Message& m, const FieldDescriptor* f) {
  const auto* r = m.GetReflection();
  // Maps are tested first because a map field also reports itself as repeated.
  if (f->is_map()) return MapRef{&m, f};
  if (f->is_repeated()) return ListRef{&m, f};
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return r->GetInt32(m, f);
    case FieldDescriptor::CPPTYPE_INT64: return r->GetInt64(m, f);
    case FieldDescriptor::CPPTYPE_UINT32: return r->GetUInt32(m, f);
    case FieldDescriptor::CPPTYPE_UINT64: return r->GetUInt64(m, f);
    case FieldDescriptor::CPPTYPE_DOUBLE: return r->GetDouble(m, f);
    case FieldDescriptor::CPPTYPE_FLOAT: return r->GetFloat(m, f);
    // Naming the alternative keeps the choice from resting on implicit conversions, such as
    // pointer to bool.
    case FieldDescriptor::CPPTYPE_BOOL: return Value(std::in_place_type<bool>, r->GetBool(m, f));
    // The wrapper keeps an enum apart from a plain int32. The number is read rather than the
    // enum's descriptor, so values unknown to the schema come through as well.
    case FieldDescriptor::CPPTYPE_ENUM: return EnumNumber{r->GetEnumValue(m, f)};
    case FieldDescriptor::CPPTYPE_STRING: return r->GetString(m, f);
    // For an unset field, reflection hands out the type's default instance, so the pointer is not
    // null and shows an empty message.
    case FieldDescriptor::CPPTYPE_MESSAGE: return Value(std::in_place_type<const Message*>, &r->GetMessage(m, f));
  }
  return {};
}

// The index must be within the field's size, which inList checks first.
Value element(const Message& m, const FieldDescriptor* f, int i) {
  const auto* r = m.GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return r->GetRepeatedInt32(m, f, i);
    case FieldDescriptor::CPPTYPE_INT64: return r->GetRepeatedInt64(m, f, i);
    case FieldDescriptor::CPPTYPE_UINT32: return r->GetRepeatedUInt32(m, f, i);
    case FieldDescriptor::CPPTYPE_UINT64: return r->GetRepeatedUInt64(m, f, i);
    case FieldDescriptor::CPPTYPE_DOUBLE: return r->GetRepeatedDouble(m, f, i);
    case FieldDescriptor::CPPTYPE_FLOAT: return r->GetRepeatedFloat(m, f, i);
    case FieldDescriptor::CPPTYPE_BOOL: return Value(std::in_place_type<bool>, r->GetRepeatedBool(m, f, i));
    case FieldDescriptor::CPPTYPE_ENUM: return EnumNumber{r->GetRepeatedEnumValue(m, f, i)};
    case FieldDescriptor::CPPTYPE_STRING: return r->GetRepeatedString(m, f, i);
    case FieldDescriptor::CPPTYPE_MESSAGE:
      return Value(std::in_place_type<const Message*>, &r->GetRepeatedMessage(m, f, i));
  }
  return {};
}

// The keys of the path not yet followed (descending takes no copy of them).
using Keys = std::span<const mask::FieldKey>;

FieldPathValue lookup(const Message& m, Keys path, int depth);

// Needs at least two keys, the field's name and the index; lookup answers one-key paths itself.
FieldPathValue inList(const Message& m, const FieldDescriptor* f, Keys path, int depth) {
  const std::string& name = f->name();
  const std::string& text = path[1];
  // Decimal with an optional sign.
  std::string normalized = text;
  // std::from_chars takes a minus but refuses a plus, so "+1" is parsed as "1".
  if (!normalized.empty() && normalized[0] == '+') normalized.erase(0, 1);
  std::string_view digits = normalized;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  int64_t index = 0;
  auto [end, ec] = std::from_chars(normalized.data(), normalized.data() + normalized.size(), index);
  // Rejects an empty text, a lone sign and stray characters. A number too large for 64 bits also
  // ends here, as a failed conversion rather than an index out of bounds.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || ec != std::errc() ||
      end != normalized.data() + normalized.size()) {
    return {{}, nullptr, errors::New(fmt::format("{}.{}: failed to convert to list index", name, text))};
  }
  int size = m.GetReflection()->FieldSize(m, f);
  // Compared in 64 bits before the narrowing below: cast first, 4294967296 would become index 0.
  if (index < 0 || index >= size) return {{}, nullptr, errors::Wrap(ErrOutOfListBounds(), fmt::format("{}[{}]", name, index))};
  int i = static_cast<int>(index);
  auto at = [&] { return fmt::format("{}[{}]", name, i); };
  if (path.size() == 2) return {element(m, f, i), f, nullptr};
  // Keys remain but a scalar cannot be entered. The element is returned along with the error, so
  // tags.0.x still yields "t0".
  if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
    return {element(m, f, i), f, errors::Wrap(ErrBasicTypeInTheMiddle(), at())};
  }
  FieldPathValue found = lookup(m.GetReflection()->GetRepeatedMessage(m, f, i), path.subspan(2), depth + 1);
  if (found.error) found.error = errors::Wrap(found.error, at());
  return found;
}

// Needs at least two keys, like inList. The text is converted to the map's key type before
// comparing, so different spellings of one key, such as "T" and "true", find the same entry. The
// search is linear in the number of entries.
FieldPathValue inMap(const Message& m, const FieldDescriptor* f, Keys path, int depth) {
  const std::string& name = f->name();
  const std::string& text = path[1];
  const FieldDescriptor* keyField = f->message_type()->map_key();
  const FieldDescriptor* valueField = f->message_type()->map_value();
  auto key = MapKeyFromFieldKey(text, keyField);
  if (!key) return {{}, nullptr, errors::Wrap(errors::Wrap(key.error(), "failed to convert to map key"), name + "." + text)};
  const auto* r = m.GetReflection();
  const Message* entry = nullptr;
  for (int i = 0, n = r->FieldSize(m, f); i < n && entry == nullptr; ++i) {
    const Message& candidate = r->GetRepeatedMessage(m, f, i);
    if (MapKeyOf(candidate) == *key) entry = &candidate;
  }
  bool messages = valueField->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
  // A missing entry of a scalar map with keys left over passes this test: labels.gone.x is
  // reported as a basic type in the middle, without a value, while children.missing.a is not
  // found.
  if (entry == nullptr && (path.size() == 2 || messages)) {
    return {{}, valueField, errors::Wrap(ErrFieldNameNotFound(), name + "[" + text + "]")};
  }
  Value value = entry ? singular(*entry, valueField) : Value();
  if (path.size() == 2) return {value, valueField, nullptr};
  if (!messages) return {value, valueField, errors::Wrap(ErrBasicTypeInTheMiddle(), name + "[" + text + "]")};
  // The entry cannot be null here: for message values the missing case has returned above.
  FieldPathValue found = lookup(entry->GetReflection()->GetMessage(*entry, valueField), path.subspan(2), depth + 1);
  // Names the key as the entry holds it, not as the path spelled it: "+7" on an integer map is
  // shown as 7.
  if (found.error) found.error = errors::Wrap(found.error, name + "[" + MapKeyToFieldKey(*entry) + "]");
  return found;
}

FieldPathValue lookup(const Message& m, Keys path, int depth) {
  if (depth >= mask::kMaxDepth) return {{}, nullptr, mask::ErrRecursionTooDeep()};
  // An empty path comes from the outermost call; the recursive calls are made with at least one
  // key left.
  if (path.empty()) return {Value(std::in_place_type<const Message*>, &m), nullptr, nullptr};
  const std::string& key = path[0];
  const auto* descriptor = m.GetDescriptor();
  const auto* r = m.GetReflection();
  const FieldDescriptor* f = descriptor->FindFieldByName(key);
  if (f == nullptr) {
    const auto* oneof = descriptor->FindOneofByName(key);
    if (oneof == nullptr) return {{}, nullptr, errors::Wrap(ErrFieldNameNotFound(), key)};
    f = r->GetOneofFieldDescriptor(m, oneof);
    // With no member set there is nothing to descend into, so keys still to come are ignored
    // without an error.
    if (f == nullptr) return {};
  }
  if (path.size() == 1) {
    // Reflection does not allow HasField on a repeated field, hence the guard. An unset
    // description, without presence, then gives "", an unset count gives nothing but its
    // descriptor, and an unset message gives its default.
    bool set = f->is_repeated() ? true : r->HasField(m, f);
    if (!f->has_presence() || set || f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) return {singular(m, f), f, nullptr};
    return {{}, f, nullptr};
  }
  if (f->is_map()) return inMap(m, f, path, depth);
  if (f->is_repeated()) return inList(m, f, path, depth);
  if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    // A message member named through its oneof descends like a field named
    // directly.
    FieldPathValue found = lookup(r->GetMessage(m, f), path.subspan(1), depth + 1);
    // Wraps with the key as the path gave it, so a failure below large reached through kind begins
    // with "kind: ".
    if (found.error) found.error = errors::Wrap(found.error, key);
    return found;
  }
  return {singular(m, f), f, errors::Wrap(ErrBasicTypeInTheMiddle(), key)};
}

}  // namespace

Error ErrFieldNameNotFound() {
  // Built once, on first use, so the error is ready even for a call made during static
  // initialisation; the other two work alike.
  static const Error err = errors::New("field name not found");
  return err;
}

Error ErrOutOfListBounds() {
  static const Error err = errors::New("out of list bounds");
  return err;
}

Error ErrBasicTypeInTheMiddle() {
  static const Error err = errors::New("found basic type in the middle of the path, can't descend deeper");
  return err;
}

FieldPathValue GetAtFieldPath(const google::protobuf::Message& message, const mask::FieldPath& path) {
  return lookup(message, Keys(path.begin(), path.end()), 0);
}

}  // namespace tarvix::fieldmask
