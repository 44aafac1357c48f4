// Completion of tarvix in an interactive bash on a real terminal (a tmux
// server of the test's own): the script that `tarvix completion bash` prints
// is loaded into a shell without rc files, the test types a line, presses
// Tab and reads what bash made of the line and what it listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process/cli_home.h"
#include "testing/process/terminal_testing.h"

namespace tarvix::completion_terminal_test {
namespace {

using testing::CLIHome;
using testing::Terminal;

// Typed after the Tabs: bash reads it only once the completion is done, so
// its appearance on the screen says the line is final.
constexpr char kEnd[] = "@@";

struct Screen {
  std::string line;    // the command line after the Tabs, without the prompt
  std::string listed;  // the candidates bash listed, one blank between each
};

// Reads a screen that began with the prompt of the typed line.
Screen parse(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  size_t last = rows.size();
  while (last > 0 && rows[last - 1].find(kEnd) == std::string::npos) --last;
  Screen s;
  if (last == 0) return s;
  const std::string& lineRow = rows[last - 1];
  s.line = lineRow.substr(0, lineRow.rfind(kEnd));
  if (s.line.rfind("$ ", 0) == 0) s.line.erase(0, 2);
  for (size_t i = 1; i + 1 < last; ++i) {
    std::istringstream words(rows[i]);
    for (std::string w; words >> w;) s.listed += (s.listed.empty() ? "" : " ") + w;
  }
  return s;
}

class BashCompletionTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    home_.writeConfig(
        "default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n  prod:\n    endpoint: api.example\n"
        "  \"a:b\":\n    endpoint: api.example\n");
    term_ = std::make_unique<Terminal>();
    ASSERT_TRUE(term_->started()) << "tmux did not start";
    ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
    const std::string bin = std::filesystem::path(testing::TarvixBinary()).parent_path().string();
    term_->line("export HOME=" + home_.path() + " TARVIX_CLI_TEST=1 PATH=" + bin +
                ":$PATH; source <(tarvix completion bash) && echo loaded-$((6*7))");
    ASSERT_TRUE(term_->waitForText("loaded-42"));
  }

  CLIHome home_;
  std::unique_ptr<Terminal> term_;
};

TEST_F(BashCompletionTerminal, TabCompletesWhatBeginsWithTheWord) {
  struct Case {
    std::string name;
    std::string typed;
    // Bash lists on a Tab that follows one that changed nothing.
    int tabs;
    std::string wantLine;
    std::string wantListed;
  };
  const Case cases[] = {
      // The format and profile completions offer all their values.
      {"fixed list narrowed to one", "tarvix --format y", 1, "tarvix --format yaml ", ""},
      {"after =, the common beginning", "tarvix --format=j", 3, "tarvix --format=json", "json jsonpath"},
      {"after =, narrowed to one", "tarvix --format=ya", 1, "tarvix --format=yaml ", ""},
      {"empty word lists every value", "tarvix --format ", 2, "tarvix --format ", "json jsonpath table text yaml"},
      {"profiles narrowed to one", "tarvix --profile p", 1, "tarvix --profile prod ", ""},
      {"profiles by the short flag", "tarvix -p d", 1, "tarvix -p dev ", ""},
      {"no value begins with the word", "tarvix --profile x", 2, "tarvix --profile x", ""},
      // Bash breaks words at ":" as well: the value is completed where it stands.
      {"a colon in the value", "tarvix --profile a:", 1, "tarvix --profile a:b ", ""},
      {"a colon in the value after =", "tarvix --profile=a:", 1, "tarvix --profile=a:b ", ""},
      {"no format begins with the word", "tarvix --format=x", 2, "tarvix --format=x", ""},
      // These completions narrow by themselves.
      {"enum values", "tarvix compute disk create --type network_h", 1, "tarvix compute disk create --type network_hdd ",
       ""},
      {"regions", "tarvix compute disk create --region eu-w", 3, "tarvix compute disk create --region eu-west",
       "eu-west1 eu-west2"},
  };
  for (const Case& c : cases) {
    term_->clear();
    term_->type(c.typed);
    for (int i = 0; i < c.tabs; ++i) term_->press("Tab");
    term_->type(kEnd);
    ASSERT_TRUE(term_->waitForText(kEnd)) << c.name;
    Screen s = parse(term_->screen());
    EXPECT_EQ(s.line, c.wantLine) << c.name;
    EXPECT_EQ(s.listed, c.wantListed) << c.name;
    term_->press("C-u");
  }
}

}  // namespace
}  // namespace tarvix::completion_terminal_test
