#include "cli/input/decode/enum_names.h"

#include <google/protobuf/descriptor.h>

namespace tarvix::inputdecode {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Enum names are ASCII identifiers. Besides the ASCII case pairs, only two
// code points fold onto their letters: U+017F (long s) onto s and U+212A
// (Kelvin sign) onto k.
bool EqualFold(std::string_view name, std::string_view text) {
  size_t i = 0;
  for (char want : name) {
    if (i >= text.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (Lower(static_cast<char>(c)) != Lower(want)) return false;
      ++i;
    } else if (text.substr(i, 2) == "\xC5\xBF") {
      if (Lower(want) != 's') return false;
      i += 2;
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
      if (Lower(want) != 'k') return false;
      i += 3;
    } else {
      return false;
    }
  }
  return i == text.size();
}

}  // namespace

const google::protobuf::EnumValueDescriptor* lookupEnumValueName(
    const google::protobuf::EnumDescriptor* type, std::string_view text) {
  for (int i = 0; i < type->value_count(); ++i) {
    const google::protobuf::EnumValueDescriptor* value = type->value(i);
    if (EqualFold(value->name(), text)) return value;
  }
  return nullptr;
}

}  // namespace tarvix::inputdecode
