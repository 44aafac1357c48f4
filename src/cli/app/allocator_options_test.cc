#include <gtest/gtest.h>

#include <cctype>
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

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A run of the shipped executable gives no memory back to the system by
// default (freed pages stay committed for the next allocations), and the
// user's own MIMALLOC_* variables still decide when set, in either case and
// behind many others, as the allocator reads them. `tarvix version` frees
// enough that returning it at once shows in the allocator's count of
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
    bool lowerCase = false;    // the allocator's variables named in lower case
    int otherVariables = 0;    // unrelated variables beside them
  };
  const std::map<std::string, std::string> atOnce = {
      {"MIMALLOC_ALLOW_DECOMMIT", "1"}, {"MIMALLOC_DECOMMIT_DELAY", "0"}, {"MIMALLOC_SEGMENT_DECOMMIT_DELAY", "0"}};
  const Case cases[] = {
      {"no MIMALLOC_ variables", {}, false},
      {"the user's decommit at once", atOnce, true},
      {"the user's long delays",
       {{"MIMALLOC_DECOMMIT_DELAY", "1000000"}, {"MIMALLOC_SEGMENT_DECOMMIT_DELAY", "1000000"}},
       false},
      {"the user's decommit at once, in lower case", atOnce, true, true},
      {"the user's decommit at once among a hundred other variables", atOnce, true, false, 100},
      {"a hundred other variables", {}, false, false, 100},
  };
  const std::string home = testing::MakeTempDir();
  for (const Case& c : cases) {
    testing::ProcessOptions opts;
    opts.args = {"version"};
    opts.env = testing::IsolatedEnv(home);
    std::map<std::string, std::string> allocatorEnv = c.env;
    allocatorEnv["MIMALLOC_SHOW_STATS"] = "1";
    for (const auto& [name, value] : allocatorEnv) opts.env[c.lowerCase ? LowerCase(name) : name] = value;
    for (int i = 0; i < c.otherVariables; ++i) opts.env["OTHER_VARIABLE_" + std::to_string(i)] = "some value";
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
