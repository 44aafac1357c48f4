/*
 * Checks the CI probe against made-up sets of variables and the terminal probe against writers it
 * must refuse. Each CI case answers lookups from its own map, so variables of the process running
 * the tests do not change the result.
 */
#include "cli/output/printer/terminal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tarvix::output {
namespace {

TEST(IsCIWithLookupTest, Variables) {
  struct Case {
    std::string name;
    // The transparent comparator lets find take the string_view name without building a
    // std::string from it.
    std::map<std::string, std::string, std::less<>> env;
    bool want;
  };
  const Case cases[] = {
      {"nothing set", {}, false},
      {"github actions", {{"GITHUB_ACTIONS", "true"}}, true},
      {"CI=0", {{"CI", "0"}}, false},
      {"CI=FALSE", {{"CI", "FALSE"}}, false},
      {"CI empty", {{"CI", ""}}, false},
      {"CI=no counts", {{"CI", "no"}}, true},
      {"CI=1", {{"CI", "1"}}, true},
      {"teamcity version", {{"TEAMCITY_VERSION", "2024.1"}}, true},
      {"a false CI does not hide a later one", {{"CI", "false"}, {"JENKINS_URL", "http://ci"}}, true},
      {"unrelated variable", {{"TRAVIS", "true"}}, false},
  };
  for (const auto& c : cases) {
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(IsCIWithLookup(lookup), c.want) << c.name;
  }
}

// A writer that passes through to standard output but is not the file.
class Wrapper : public io::Writer {
 public:
  Error Write(std::string_view data) override { return inner_.Write(data); }
  int Fd() const override { return inner_.Fd(); }

 private:
  // Descriptor 1 is standard output, so on a terminal Fd() does name one; the expected false must
  // come from the writer's type, not from its number.
  io::FdWriter inner_{1};
};

TEST(IsTerminalTest, OnlyFilesCanBeTerminals) {
  io::StringWriter buffer;
  EXPECT_FALSE(IsTerminal(buffer));
  Wrapper wrapper;
  EXPECT_FALSE(IsTerminal(wrapper));
  // No open file has descriptor -1, so this covers a real file writer that is not on a terminal.
  io::FdWriter closed(-1);
  EXPECT_FALSE(IsTerminal(closed));
}

}  // namespace
}  // namespace tarvix::output
