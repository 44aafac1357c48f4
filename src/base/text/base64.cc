/*
 * Decodes padded base64 in one pass: each full group of four digits gives three bytes, and the
 * first character that is no digit must begin the padding that ends the text.
 */
#include "base/text/base64.h"

#include <cstdint>

namespace tarvix::text {
namespace {

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Result<std::string> DecodeBase64(std::string_view text, size_t offset) {
  auto illegalAt = [&](size_t i) {
    return errors::New("illegal base64 data at input byte " + std::to_string(offset + i));
  };
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  size_t digits = 0;  // of the group being read
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const int v = base64Digit(text[i]);
    if (v < 0) break;
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++digits < 4) continue;
    for (int shift : {16, 8, 0}) bytes.push_back(static_cast<char>((group >> shift) & 0xff));
    group = 0;
    digits = 0;
  }
  if (i == text.size()) {
    // The text ended inside a group without padding: "QUI" fails at byte 3.
    if (digits != 0) return illegalAt(i);
    return bytes;
  }
  // The padding: after two or three digits, up to the end of the group,
  // and the end of the text.
  if (text[i] != '=' || digits < 2) return illegalAt(i);
  // i is at the first "=": for "QQ==" both i and digits are 2, so the group ends at 4.
  const size_t end = i + 4 - digits;
  for (; i < end; ++i) {
    if (i == text.size() || text[i] != '=') return illegalAt(i);
  }
  if (end != text.size()) return illegalAt(end);
  // Moves the digits to where a full group has them, so the first byte is again at bit 16: "QQ=="
  // gives 1040, shifted by 12, and then byte 65.
  group <<= 6 * (4 - digits);
  bytes.push_back(static_cast<char>((group >> 16) & 0xff));
  if (digits == 3) bytes.push_back(static_cast<char>((group >> 8) & 0xff));
  return bytes;
}

}  // namespace tarvix::text
