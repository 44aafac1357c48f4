/*
 * Translates map keys between three forms: the key stored in a map entry, the text used in masks
 * and paths, and a typed value for comparison. MapKeyOf and MapKeyFromFieldKey both widen integers
 * to 64 bits, signed or unsigned, so their results can be compared directly. Text is parsed by
 * parseDecimal, and keyOf then widens the number or adds the key type to the error.
 * MapKeyToFieldKey goes the other way and builds on MapKeyOf.
 */
#include "sdk/proto/fieldmask/protobuf/map_key.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <charconv>
#include <limits>

#include "base/text/quote.h"

namespace tarvix::fieldmask {
namespace {

using google::protobuf::FieldDescriptor;

Error syntaxError(std::string_view text) {
  return errors::New(fmt::format("parsing {}: invalid syntax", tarvix::text::Quote(text)));
}

Error rangeError(std::string_view text) {
  return errors::New(fmt::format("parsing {}: value out of range", tarvix::text::Quote(text)));
}

// Decimal with an optional sign (only when signed), within [lo, hi].
template <class T>
Result<T> parseDecimal(std::string_view text, T lo, T hi) {
  std::string_view digits = text;
  bool negative = false;
  // For an unsigned type the sign stays in digits and fails the check below, so "-1" is a syntax
  // error there and not a range error.
  if (std::numeric_limits<T>::is_signed && !digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Turns away an empty text, a lone or doubled sign, and spaces.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return syntaxError(text);
  // A plus is left out because std::from_chars does not accept one: "+7" becomes "7", "-7" stays
  // as it is.
  std::string normalized = (negative ? "-" : "") + std::string(digits);
  T value{};
  auto [end, ec] = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
  // The bounds let 32-bit keys be parsed in 64 bits: "2147483648" fits int64_t but lies above the
  // int32 limit, so it is out of range. The error quotes the text as it was given.
  if (ec == std::errc::result_out_of_range || value < lo || value > hi) return rangeError(text);
  if (ec != std::errc() || end != normalized.data() + normalized.size()) return syntaxError(text);
  return value;
}

template <class T>
Result<MapKeyValue> keyOf(const Result<T>& parsed, const char* what) {
  // The type's name comes in as text because T is 64 bits wide even for 32-bit keys.
  if (!parsed) return errors::Wrap(parsed.error(), fmt::format("failed to convert to {} map key", what));
  if constexpr (std::numeric_limits<T>::is_signed) {
    return MapKeyValue(static_cast<int64_t>(*parsed));
  } else {
    return MapKeyValue(static_cast<uint64_t>(*parsed));
  }
}

}  // namespace

MapKeyValue MapKeyOf(const google::protobuf::Message& entry) {
  const FieldDescriptor* key = entry.GetDescriptor()->map_key();
  const auto* r = entry.GetReflection();
  // Variants are equal only when they hold the same alternative, so a 32-bit key left unwidened
  // could not match a parsed one. Protobuf allows integer, bool and string keys, which leaves
  // strings for the default branch.
  switch (key->cpp_type()) {
    case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(entry, key);
    case FieldDescriptor::CPPTYPE_INT32: return static_cast<int64_t>(r->GetInt32(entry, key));
    case FieldDescriptor::CPPTYPE_INT64: return static_cast<int64_t>(r->GetInt64(entry, key));
    case FieldDescriptor::CPPTYPE_UINT32: return static_cast<uint64_t>(r->GetUInt32(entry, key));
    case FieldDescriptor::CPPTYPE_UINT64: return static_cast<uint64_t>(r->GetUInt64(entry, key));
    default: return r->GetString(entry, key);
  }
}

mask::FieldKey MapKeyToFieldKey(const google::protobuf::Message& entry) {
  return std::visit(
      [](const auto& v) -> mask::FieldKey {
        using T = std::decay_t<decltype(v)>;
        // Handled before the numbers, as std::to_string would turn true into "1".
        if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else {
          return std::to_string(v);
        }
      },
      MapKeyOf(entry));
}

Result<MapKeyValue> MapKeyFromFieldKey(const mask::FieldKey& key, const FieldDescriptor* keyField) {
  // Switches on the declared type, not the C++ type; encodings of the same width and sign share a
  // parser and are named alike in errors, so sint64 is reported as int64.
  switch (keyField->type()) {
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_SINT64:
    case FieldDescriptor::TYPE_SFIXED64:
      return keyOf(parseDecimal<int64_t>(key, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()),
                   "int64");
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_FIXED64:
      return keyOf(parseDecimal<uint64_t>(key, 0, std::numeric_limits<uint64_t>::max()), "uint64");
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_SINT32:
    case FieldDescriptor::TYPE_SFIXED32:
      return keyOf(parseDecimal<int64_t>(key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
                   "int32");
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_FIXED32:
      return keyOf(parseDecimal<uint64_t>(key, 0, std::numeric_limits<uint32_t>::max()), "uint32");
    case FieldDescriptor::TYPE_BOOL:
      // Several spellings give the same key, but case matters beyond those listed: "tRUE" is
      // refused.
      if (key == "1" || key == "t" || key == "T" || key == "TRUE" || key == "true" || key == "True") return true;
      if (key == "0" || key == "f" || key == "F" || key == "FALSE" || key == "false" || key == "False") return false;
      return errors::Wrap(syntaxError(key), "failed to convert to bool map key");
    case FieldDescriptor::TYPE_STRING: return MapKeyValue(key);
    default: return errors::New(fmt::format("unsupported map key kind {}", keyField->type_name()));
  }
}

}  // namespace tarvix::fieldmask
