// The characters at the edges of YAML's printable set, for the tests of
// every writer of YAML: each must read back, to every reader, as itself,
// written as it is where a scalar may carry it so and escaped where not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::yamldoc::testing {

struct EdgeCharacter {
  const char* name;
  char32_t code;
  std::string utf8;
  // Whether a plain scalar carries it as it is: printable and no line break.
  bool bare;
};

inline const std::vector<EdgeCharacter>& EdgeCharacters() {
  static const std::vector<EdgeCharacter> characters = {
      {"U+0000", 0x0000, std::string(1, '\0'), false},
      {"U+0007 bell", 0x0007, "\x07", false},
      {"U+007F DEL", 0x007F, "\x7F", false},
      {"U+0085 next line", 0x0085, "\xC2\x85", false},
      {"U+00A0 no-break space", 0x00A0, "\xC2\xA0", true},
      {"U+D7FF", 0xD7FF, "\xED\x9F\xBF", true},
      {"U+E000", 0xE000, "\xEE\x80\x80", true},
      {"U+FDD0, a noncharacter", 0xFDD0, "\xEF\xB7\x90", true},
      {"U+FFFD", 0xFFFD, "\xEF\xBF\xBD", true},
      {"U+FFFE", 0xFFFE, "\xEF\xBF\xBE", false},
      {"U+FFFF", 0xFFFF, "\xEF\xBF\xBF", false},
      {"U+10000", 0x10000, "\xF0\x90\x80\x80", true},
      {"U+1FFFE, a noncharacter", 0x1FFFE, "\xF0\x9F\xBF\xBE", true},
      {"U+10FFFF", 0x10FFFF, "\xF4\x8F\xBF\xBF", true},
  };
  return characters;
}

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The character as the escape \UXXXXXXXX of a double-quoted scalar, as
// another writer may have written it into a file.
inline std::string EscapeOf(const EdgeCharacter& c) {
  std::string out = "\\U";
  for (int shift = 28; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(c.code >> shift) & 0xF];
  return out;
}

}  // namespace tarvix::yamldoc::testing
