// What fuzz targets share: a broken promise of the code under test (a
// printed value that does not read back, a rewrite that loses data) is a
// finding like a crash, so it stops the run where the engine records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarvix::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input's first line and the rest after its line break, for targets
// that take two parts; false when there is no line break.
inline bool SplitAtFirstLine(std::string_view input, std::string_view& first, std::string_view& rest) {
  const size_t eol = input.find('\n');
  if (eol == std::string_view::npos) return false;
  first = input.substr(0, eol);
  rest = input.substr(eol + 1);
  return true;
}

// Aborts with the message when ok is false.
inline void Check(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace tarvix::fuzz
