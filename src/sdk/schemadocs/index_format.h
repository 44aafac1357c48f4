// The layout of the embedded indexes (see indexer.cc and name_index.h).
//
// Native byte order (written and read on the build's host):
//   8 bytes magic, uint32 count, uint32 slotBits, uint32 blobSize, uint32 0,
//   count entries {uint32 nameOffset, nameLength, textOffset, textLength}
//     sorted by name (byte order),
//   2^slotBits uint32 slots: 1 + the number of an entry, or 0 for none; each
//     entry in the first free slot from NameSlot(its name) on,
//   then the blob of blobSize bytes that the entries point into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarvix::schemadocs {

inline constexpr char kIndexMagic[8] = {'T', 'V', 'X', 'D', 'O', 'C', '2', '\0'};
inline constexpr char kServiceIndexMagic[8] = {'T', 'V', 'X', 'S', 'V', 'C', '2', '\0'};
inline constexpr char kSymbolIndexMagic[8] = {'T', 'V', 'X', 'S', 'Y', 'M', '2', '\0'};
inline constexpr char kKindIndexMagic[8] = {'T', 'V', 'X', 'K', 'N', 'D', '1', '\0'};
// The text of a kind's entry in the kind index where some resource has a
// parent of that kind; the other kinds' text is empty.
inline constexpr char kParentKindMark[] = "parent";

struct IndexEntry {
  std::uint32_t nameOffset;
  std::uint32_t nameLength;
  std::uint32_t textOffset;
  std::uint32_t textLength;
};

inline constexpr std::size_t kIndexHeadSize = sizeof kIndexMagic + 4 * sizeof(std::uint32_t);

// The slot where the search for a name starts in a table of 2^slotBits
// slots (1 <= slotBits <= 31). Names are mostly dotted paths of a few dozen
// bytes, hashed eight bytes at a time.
inline std::uint32_t NameSlot(std::string_view name, unsigned slotBits) {
  constexpr std::uint64_t kMul = 0xFF51AFD7ED558CCDull;
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, sizeof word);
    h = (h ^ word) * kMul;
    h ^= h >> 32;
  }
  if (i < name.size()) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; i + k < name.size(); ++k) word |= std::uint64_t{static_cast<unsigned char>(name[i + k])} << (8 * k);
    h = (h ^ word) * kMul;
    h ^= h >> 32;
  }
  h *= 0xC4CEB9FE1A85EC53ull;
  return static_cast<std::uint32_t>(h >> (64 - slotBits));
}

}  // namespace tarvix::schemadocs
