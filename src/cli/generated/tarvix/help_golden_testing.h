// Help listings of the real binary compared byte for byte with files under
// testdata/, as printed with the classic help template (whose flag listing
// is pre-rendered with fixed column widths) or with the default help.
// TARVIX_UPDATE_GOLDEN=1 rewrites the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::helpgolden {

struct Case {
  std::string golden;  // the file name under testdata/<dir>
  std::vector<std::string> args;
  bool oldHelp;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Runs every case and compares its output with its file in testdata/<dir>
// ("" for testdata/ itself).
inline void Check(const std::string& dir, const std::vector<Case>& cases) {
  const std::string root =
      std::string(TARVIX_SOURCE_DIR) + "/src/cli/generated/tarvix/testdata/" + (dir.empty() ? "" : dir + "/");
  const std::string home = testing::MakeTempDir();
  const char* update = std::getenv("TARVIX_UPDATE_GOLDEN");
  for (const Case& c : cases) {
    testing::ProcessOptions opts;
    opts.args = c.args;
    opts.env = testing::IsolatedEnv(home);
    if (c.oldHelp) opts.env["TARVIX_OLD_HELP"] = "1";
    auto r = testing::RunProcess(testing::TarvixBinary(), opts);
    ASSERT_EQ(r.exitCode, 0) << c.golden << ": " << r.err;
    if (update != nullptr && *update != '\0') {
      std::ofstream(root + c.golden, std::ios::binary) << r.out;
      continue;
    }
    EXPECT_EQ(r.out, ReadFile(root + c.golden)) << c.golden;
  }
  testing::RemoveAll(home);
}

}  // namespace tarvix::helpgolden
