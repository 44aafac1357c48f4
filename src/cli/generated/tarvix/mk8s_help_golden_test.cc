// The help of a few mk8s commands, byte for byte, as the real binary prints
// it with the classic help template and with the default help.
// TARVIX_UPDATE_GOLDEN=1 rewrites the files in testdata/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix {
namespace {

std::string goldenPath(const std::string& name) {
  return std::string(TARVIX_SOURCE_DIR) + "/src/cli/generated/tarvix/testdata/mk8s/" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

TEST(Mk8sHelpGolden, Listings) {
  struct Case {
    std::string golden;
    std::vector<std::string> args;
    bool oldHelp;
  };
  const Case cases[] = {
      {"cluster_create_old_help.golden", {"mk8s", "cluster", "create", "--help"}, true},
      {"node_group_create_old_help.golden", {"mk8s", "node-group", "create", "--help"}, true},
      {"node_group_update_old_help.golden", {"mk8s", "node-group", "update", "--help"}, true},
      {"node_group_upgrade_old_help.golden", {"mk8s", "node-group", "upgrade", "--help"}, true},
      {"node_image_version_search_old_help.golden", {"mk8s", "node-image-version", "search", "--help"}, true},
      {"node_group_edit_help.golden", {"mk8s", "node-group", "edit", "--help"}, false},
  };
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
      std::ofstream(goldenPath(c.golden), std::ios::binary) << r.out;
      continue;
    }
    EXPECT_EQ(r.out, readFile(goldenPath(c.golden))) << c.golden;
  }
  testing::RemoveAll(home);
}

}  // namespace
}  // namespace tarvix
