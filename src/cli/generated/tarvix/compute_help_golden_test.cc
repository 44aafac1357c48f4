// The help of a few disk, snapshot and image commands, byte for byte, as the
// real binary prints it with the classic help template (whose flag listing
// is pre-rendered with fixed column widths) and with the default help.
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
  return std::string(TARVIX_SOURCE_DIR) + "/src/cli/generated/tarvix/testdata/" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

TEST(ComputeHelpGolden, Listings) {
  struct Case {
    std::string golden;
    std::vector<std::string> args;
    bool oldHelp;
  };
  const Case cases[] = {
      {"disk_create_old_help.golden", {"compute", "disk", "create", "--help"}, true},
      {"image_list_public_old_help.golden", {"compute", "image", "list-public", "--help"}, true},
      {"disk_list_old_help.golden", {"compute", "disk", "list", "--help"}, true},
      {"disk_get_by_name_old_help.golden", {"compute", "disk", "get-by-name", "--help"}, true},
      {"image_create_old_help.golden", {"compute", "image", "create", "--help"}, true},
      {"disk_snapshot_old_help.golden", {"compute", "disk-snapshot", "--help"}, true},
      {"disk_snapshot_help.golden", {"compute", "disk-snapshot", "--help"}, false},
      {"filesystem_delete_help.golden", {"compute", "filesystem", "delete", "--help"}, false},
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
