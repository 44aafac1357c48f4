// Golden files of the documentation tools' tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvix::cli::docs::testutil {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The contents of src/cli/custom/docs/testdata/<name>; with
// TARVIX_UPDATE_GOLDEN set, got is written there first (review the change
// before committing).
inline std::string Golden(const std::string& name, const std::string& got) {
  std::string path = std::string(TARVIX_SOURCE_DIR) + "/src/cli/custom/docs/testdata/" + name;
  if (const char* update = std::getenv("TARVIX_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    std::ofstream(path, std::ios::binary) << got;
  }
  return ReadFile(path);
}

}  // namespace tarvix::cli::docs::testutil
