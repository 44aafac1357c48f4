// Hostile YAML for the tests of the readers that load documents through
// LoadDocument, and documents in the wide encodings YAML reads.
#pragma once

#include <string>
#include <string_view>

#include "base/text/utf8.h"

namespace tarvix::yamldoc::testing {

// levels of lists, each holding ten aliases of the one before: 10^levels
// scalars from a few hundred bytes.
inline std::string AliasBomb(int levels) {
  std::string yaml = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level < levels; ++level) {
    yaml += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) yaml += (i > 0 ? ", *l" : "*l") + std::to_string(level - 1);
    yaml += "]\n";
  }
  return yaml;
}

// levels of lists of n aliases each of the list before, over the word lol:
// "x0: &l0 lol", "x1: &l1 [*l0, *l0, ...]", ... for n^levels words.
inline std::string AliasLevels(int levels, int n) {
  std::string yaml = "x0: &l0 lol\n";
  for (int level = 1; level <= levels; ++level) {
    const std::string below = "*l" + std::to_string(level - 1);
    yaml += "x" + std::to_string(level) + ": &l" + std::to_string(level) + " [" + below;
    for (int i = 1; i < n; ++i) yaml += ", " + below;
    yaml += "]\n";
  }
  return yaml;
}

// The UTF-8 text utf8 in UTF-16 (unitSize 2) or UTF-32 (4), in the byte
// order given, after its byte order mark when withMark.
inline std::string WideText(std::string_view utf8, size_t unitSize, bool bigEndian, bool withMark = true) {
  std::string out;
  const auto unit = [&](char32_t value) {
    for (size_t k = 0; k < unitSize; ++k) {
      const size_t shift = 8 * (bigEndian ? unitSize - 1 - k : k);
      out += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  if (withMark) unit(0xFEFF);
  while (!utf8.empty()) {
    const auto [rune, size] = text::DecodeRune(utf8);
    utf8.remove_prefix(size);
    if (unitSize == 2 && rune > 0xFFFF) {
      unit(0xD800 + ((rune - 0x10000) >> 10));
      unit(0xDC00 + ((rune - 0x10000) & 0x3FF));
    } else {
      unit(rune);
    }
  }
  return out;
}

}  // namespace tarvix::yamldoc::testing
