// Hostile YAML for the tests of the readers that load documents through
// LoadDocument.
#pragma once

#include <string>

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

}  // namespace tarvix::yamldoc::testing
