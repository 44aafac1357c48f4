// The layout of the embedded indexes (see indexer.cc).
#pragma once

#include <cstdint>

namespace tarvix::schemadocs {

inline constexpr char kIndexMagic[8] = {'T', 'V', 'X', 'D', 'O', 'C', '1', '\0'};
inline constexpr char kServiceIndexMagic[8] = {'T', 'V', 'X', 'S', 'V', 'C', '1', '\0'};
inline constexpr char kSymbolIndexMagic[8] = {'T', 'V', 'X', 'S', 'Y', 'M', '1', '\0'};

struct IndexEntry {
  std::uint32_t nameOffset;
  std::uint32_t nameLength;
  std::uint32_t textOffset;
  std::uint32_t textLength;
};

}  // namespace tarvix::schemadocs
