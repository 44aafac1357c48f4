// What each byte is to the search where no form has begun: the table
// HeldForms::Matchers::plain holds, a word a byte, its kind in the high
// bits and in the low ones the value of the base64 character and of the hex
// digit it is, each plus one (0 where it is none), so that the byte reading
// looks a byte up once. The accessors below are the only readers of the
// packed parts, and packedKind their only writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvix::secrets::internal {

// The kinds: a byte that is itself (kPlain), a line break, a blank or a tab,
// and whether it begins a form (kBegins). 0 for the bytes the byte reading
// reads one at a time (those that begin an escape).
inline constexpr uint32_t kPlain = 0x8000;
inline constexpr uint32_t kBreak = 0x4000;
inline constexpr uint32_t kBlank = 0x2000;
inline constexpr uint32_t kBegins = 0x0080;
// A base64 character that begins no form, and is no hex digit (kLetter) or
// is one (kHexLetter): most of a text, which the search reads by the
// shortest path.
inline constexpr uint32_t kLetter = 0x10000;
inline constexpr uint32_t kHexLetter = 0x20000;
// Either of them.
inline constexpr uint32_t kCounted = 0x40000;
// A byte that begins white space of the loose reading (looseSpaceBegun,
// escapes.h), where forms are held for it (HeldForms::Matchers::loose).
inline constexpr uint32_t kGapByte = 0x80000;

// The packed parts: the base64 character's value plus one in the low seven
// bits, the hex digit's plus one in the five from bit 8.
inline constexpr uint32_t kCharPart = 0x7f;
inline constexpr unsigned kDigitShift = 8;
inline constexpr uint32_t kDigitPart = 0x1f << kDigitShift;

// The word of a byte of kind whose base64 value is base64 and hex value hex
// (-1 for none).
constexpr uint32_t packedKind(uint32_t kind, int base64, int hex) {
  return kind | static_cast<uint32_t>(base64 + 1) | static_cast<uint32_t>(hex + 1) << kDigitShift;
}
// The value of the base64 character a byte is, plus one; 0 where it is none.
constexpr uint32_t charPlusOne(uint32_t kind) { return kind & kCharPart; }
// The value of the hex digit a byte is, plus one; 0 where it is none.
constexpr uint32_t digitPlusOne(uint32_t kind) { return (kind & kDigitPart) >> kDigitShift; }
constexpr bool isChar(uint32_t kind) { return (kind & kCharPart) != 0; }
constexpr bool isDigit(uint32_t kind) { return (kind & kDigitPart) != 0; }

// The hex digits the run of base64 characters [from, to) ends with.
inline size_t lastHexLetters(const std::array<uint32_t, 256>& kinds, const unsigned char* bytes, size_t from,
                             size_t to) {
  size_t i = to;
  while (i > from && isDigit(kinds[bytes[i - 1]])) --i;
  return to - i;
}

// The bits of six base64 characters.
inline constexpr uint64_t kWindowMask = (uint64_t{1} << 36) - 1;

}  // namespace tarvix::secrets::internal
