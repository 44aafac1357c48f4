#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::cli {
namespace {

// The amounts of the "committed:" row of the allocator's statistics (peak,
// total, freed, current), each a number with its unit or a bare "0"; empty
// when the row is missing.
std::vector<std::string> CommittedAmounts(const std::string& stats) {
  std::istringstream lines(stats);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "committed:") continue;
    std::vector<std::string> amounts;
    while (words >> word) {
      if (!amounts.empty() && word.back() == 'B' && amounts.back() != "0") {
        amounts.back() += " " + word;
      } else {
        amounts.push_back(word);
      }
    }
    return amounts;
  }
  return {};
}

// A run of the shipped executable gives no memory back to the system by
// default (freed pages stay committed for the next allocations), and the
// user's own MIMALLOC_* variables still decide when set. `tarvix version`
// frees enough that returning it at once shows in the allocator's count of
// decommitted memory ("freed" of "committed").
TEST(ShippedAllocatorTest, KeepsFreedMemoryUnlessTheUserSaysOtherwise) {
  const char* allocator = std::getenv("TARVIX_TEST_ALLOCATOR");
  if (allocator == nullptr || std::string(allocator) != "mimalloc") {
    GTEST_SKIP() << "the executable is built with the C library's allocator";
  }
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool decommits;
  };
  const Case cases[] = {
      {"no MIMALLOC_ variables", {}, false},
      {"the user's decommit at once",
       {{"MIMALLOC_ALLOW_DECOMMIT", "1"}, {"MIMALLOC_DECOMMIT_DELAY", "0"}, {"MIMALLOC_SEGMENT_DECOMMIT_DELAY", "0"}},
       true},
      {"the user's long delays",
       {{"MIMALLOC_DECOMMIT_DELAY", "1000000"}, {"MIMALLOC_SEGMENT_DECOMMIT_DELAY", "1000000"}},
       false},
  };
  const std::string home = testing::MakeTempDir();
  for (const Case& c : cases) {
    testing::ProcessOptions opts;
    opts.args = {"version"};
    opts.env = testing::IsolatedEnv(home);
    opts.env["MIMALLOC_SHOW_STATS"] = "1";
    opts.env.insert(c.env.begin(), c.env.end());
    testing::ProcessResult r = testing::RunProcess(testing::TarvixBinary(), opts);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    const std::vector<std::string> amounts = CommittedAmounts(r.err);
    ASSERT_EQ(amounts.size(), 4u) << c.name << ": no committed row in the statistics:\n" << r.err;
    EXPECT_EQ(amounts[2] != "0", c.decommits) << c.name << ": decommitted " << amounts[2] << "\n" << r.err;
  }
  testing::RemoveAll(home);
}

}  // namespace
}  // namespace tarvix::cli
