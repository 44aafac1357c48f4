// Golden files for output tests: compared byte for byte; with
// TARVIX_UPDATE_GOLDEN=1 the file is written instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvix::output::testing {

inline void ExpectMatchesGolden(const std::string& dir, const std::string& name, const std::string& got) {
  const std::string path = std::string(TARVIX_SOURCE_DIR) + "/" + dir + "/" + name;
  if (const char* update = std::getenv("TARVIX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing " << path;
  std::ostringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str()) << name << " differs";
}

}  // namespace tarvix::output::testing
