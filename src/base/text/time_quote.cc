/*
 * Quotes a string byte by byte, so a multi-byte character comes out as one hex escape per byte.
 */
#include "base/text/time_quote.h"

namespace tarvix::text::internal {

std::string TimeQuote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (char ch : s) {
    // Unsigned, so that c >> 4 is an index from 0 to 15: 0xE9 becomes \xe9.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c < ' ') {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
      continue;
    }
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(ch);
  }
  out.push_back('"');
  return out;
}

}  // namespace tarvix::text::internal
