// The prompts, the spinner and the paged list in a real terminal: a tmux
// server of the test's own runs a shell, the test types into it and reads
// the screen. Every wait polls the screen until the expected text appears,
// with a generous bound, and asserts nothing about time.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/lookpath.h"
#include "testing/process/process.h"

namespace tarvix::interactive {
namespace {


const std::string kDemo = std::string(TARVIX_BINARY_DIR) + "/src/cli/interactive/demo/tarvix_interactive_demo";
constexpr auto kBound = std::chrono::seconds(20);

// Runs tmux with the arguments; its standard output, and its status in rc.
std::string tmux(const std::vector<std::string>& args, int* rc = nullptr) {
  static const std::string program = [] {
    auto path = fs::LookPath("tmux");
    return path.ok() ? *path : std::string();
  }();
  if (program.empty()) {
    if (rc) *rc = -1;
    return "";
  }
  testing::ProcessOptions o;
  o.args = args;
  // The server and the shell it starts see only this environment.
  o.env = {{"PATH", ::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin"}};
  auto r = testing::RunProcess(program, o);
  if (rc) *rc = r.exitCode;
  return r.out;
}

bool haveTmux() {
  int rc = -1;
  tmux({"-V"}, &rc);
  return rc == 0;
}

// One tmux server and session, 80 by 24, running a plain shell with "$ " as
// its prompt, and a scratch folder for files the shell writes.
class Terminal {
 public:
  Terminal() {
    static int counter = 0;
    socket_ = "tarvix-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    dir_ = testing::MakeTempDir();
    int rc = -1;
    tmux({"-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "24", "-s", "t",
          "env PS1='$ ' TERM=xterm bash --norc --noprofile"},
         &rc);
    started_ = rc == 0;
  }
  ~Terminal() {
    tmux({"-L", socket_, "kill-server"});
    testing::RemoveAll(dir_);
  }
  bool started() const { return started_; }
  const std::string& dir() const { return dir_; }

  void type(const std::string& text) { tmux({"-L", socket_, "send-keys", "-t", "t", "-l", text}); }
  // Named keys: Enter, C-c, C-d, Up, Down, Left, Right, Escape, BSpace.
  void press(const std::string& key) { tmux({"-L", socket_, "send-keys", "-t", "t", key}); }
  // Each entry is a key name, or "text:" and text to type.
  void keys(const std::vector<std::string>& entries) {
    for (const auto& k : entries) {
      if (k.rfind("text:", 0) == 0) {
        type(k.substr(5));
      } else {
        press(k);
      }
    }
  }
  void line(const std::string& text) {
    type(text);
    press("Enter");
  }
  std::string screen() { return tmux({"-L", socket_, "capture-pane", "-p", "-t", "t"}); }
  void resize(int cols, int rows) {
    tmux({"-L", socket_, "resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }

  // Polls the screen until pred holds; false (with the screen shown) when
  // the bound passes.
  bool waitFor(const std::function<bool(const std::string&)>& pred, const std::string& what) {
    auto end = std::chrono::steady_clock::now() + kBound;
    std::string s;
    while (std::chrono::steady_clock::now() < end) {
      s = screen();
      if (pred(s)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "waited in vain for " << what << "; the screen:\n" << s;
    return false;
  }
  bool waitForText(const std::string& text) {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, "\"" + text + "\"");
  }

  // Runs a command line in the shell between two snapshots of the terminal
  // settings; the line "<tag>-end rc=<status>" ends it (a text the command
  // line itself does not contain).
  void start(const std::string& tag, const std::string& command) {
    line("stty -g > " + dir_ + "/" + tag + ".before; " + command + "; printf '%s-end rc=%s\\n' " + tag +
         " $?; stty -g > " + dir_ + "/" + tag + ".after");
  }
  // Waits for the end of a command started with `start`; its status.
  int finish(const std::string& tag) {
    std::string marker = tag + "-end rc=";
    if (!waitForText(marker)) return -1;
    std::string s = screen();
    size_t p = s.rfind(marker) + marker.size();
    waitFor([&](const std::string&) { return std::filesystem::exists(dir_ + "/" + tag + ".after") && !read(tag + ".after").empty(); },
            "the settings after " + tag);
    return std::stoi(s.substr(p));
  }
  // The terminal settings are those from before the command.
  void expectRestored(const std::string& tag) {
    EXPECT_EQ(read(tag + ".before"), read(tag + ".after")) << tag << ": terminal settings differ";
    // And the shell echoes typed input again.
    std::string probe = "echo " + tag + "-echo-$((6*7))";
    line(probe);
    waitForText(tag + "-echo-42");
    EXPECT_NE(screen().find(probe), std::string::npos) << tag << ": typed input is not echoed";
  }
  std::string read(const std::string& name) const {
    std::ifstream f(dir_ + "/" + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void clear() {
    line("clear");
    waitFor([](const std::string& s) { return s.rfind("$\n", 0) == 0; }, "a cleared screen");
  }

 private:
  std::string socket_;
  std::string dir_;
  bool started_ = false;
};

class RealTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(kDemo)) << kDemo << " is not built";
    term_ = std::make_unique<Terminal>();
    ASSERT_TRUE(term_->started()) << "tmux did not start";
    // The screen capture drops trailing blanks: the prompt shows as "$".
    ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  }
  std::unique_ptr<Terminal> term_;
};

TEST_F(RealTerminalTest, ConfirmationAnsweredAndTimedOut) {
  struct Case {
    std::string name;
    std::string flags;
    std::string answer;  // typed before Enter; "-" types nothing and waits for the time-out
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"yes", "", "y", "answer: yes", 0},
      {"no", "--default-yes", "n", "answer: no", 0},
      {"enter takes the default", "--default-yes", "", "answer: yes", 0},
      {"asks again", "", "maybe", "Please choose one of: y, yes, n, no.", -1},
      {"time-out answers no", "--default-yes --timeout-ms 1000", "-", "error: confirmation timed out after 1s", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "confirm" + std::to_string(n++);
    term_->clear();
    term_->start(tag, kDemo + " confirm " + c.flags);
    ASSERT_TRUE(term_->waitForText("Do you want to continue? [")) << c.name;
    if (c.answer != "-") term_->line(c.answer);
    ASSERT_TRUE(term_->waitForText(c.want)) << c.name;
    if (c.rc < 0) {
      term_->line("no");  // the question came again; finish it
      ASSERT_TRUE(term_->waitForText("answer: no")) << c.name;
      EXPECT_EQ(term_->finish(tag), 0) << c.name;
    } else {
      EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    }
    term_->expectRestored(tag);
  }
}

TEST_F(RealTerminalTest, ConfirmationReadsLinesFromRedirectedInput) {
  term_->start("piped", "printf 'what\\n YES \\n' | " + kDemo + " confirm");
  EXPECT_EQ(term_->finish("piped"), 0);
  std::string s = term_->screen();
  EXPECT_NE(s.find("Please choose one of: y, yes, n, no."), std::string::npos) << s;
  EXPECT_NE(s.find("answer: yes"), std::string::npos) << s;
}

TEST_F(RealTerminalTest, LinePrompt) {
  struct Case {
    std::string name;
    std::string flags;
    std::vector<std::string> keys;  // "text:" types text, else a key name
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"enter keeps the default", "--default web-1", {"Enter"}, "answer: web-1", 0},
      {"editing the default", "--default web-1", {"BSpace", "text:2", "Left", "Left", "text:x", "Enter"},
       "answer: webx-2", 0},
      {"ctrl-c interrupts", "", {"text:abc", "C-c"}, "error: ^C", 130},
      {"ctrl-d ends the input", "", {"C-d"}, "error: ^D", 2},
      {"masked entry", "--sensitive", {"text:hunter2", "Enter"}, "answer length: 7", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "input" + std::to_string(n++);
    term_->clear();
    term_->start(tag, kDemo + " input " + c.flags);
    ASSERT_TRUE(term_->waitForText(c.flags == "--sensitive" ? "Secret:" : "Name:")) << c.name;
    term_->keys(c.keys);
    ASSERT_TRUE(term_->waitForText(c.want)) << c.name;
    EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    if (c.flags == "--sensitive") {
      EXPECT_EQ(term_->screen().find("hunter2"), std::string::npos) << "the secret stays hidden";
      EXPECT_EQ(term_->screen().find("Secret: *"), std::string::npos) << "the masked line is cleared";
    }
    term_->expectRestored(tag);
  }
}

TEST_F(RealTerminalTest, SelectList) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"arrow keys", {"Down", "Down", "Down", "Up", "Enter"}, "chosen: 2 charlie", 0},
      {"scrolls past the first page", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                                      "Down", "Enter"}, "chosen: 11 lima", 0},
      {"type to search in any case", {"text:GAM", "Enter"}, "chosen: 26 Gamma Ray", 0},
      {"search then move", {"text:ra", "Down", "Enter"}, "chosen: 18 sierra", 0},
      {"escape clears the search", {"text:zu", "Escape", "Enter"}, "chosen: 0 alpha", 0},
      {"ctrl-c interrupts", {"Down", "C-c"}, "error: ^C", 130},
      {"ctrl-d ends the input", {"C-d"}, "error: ^D", 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "select" + std::to_string(n++);
    term_->clear();
    term_->start(tag, kDemo + " select");
    ASSERT_TRUE(term_->waitForText("> alpha")) << c.name;
    std::string s = term_->screen();
    EXPECT_NE(s.find("Pick a word:"), std::string::npos) << c.name;
    EXPECT_NE(s.find("  juliett"), std::string::npos) << c.name << ": ten items are shown";
    EXPECT_EQ(s.find("  kilo"), std::string::npos) << c.name << ": not eleven";
    term_->keys(c.keys);
    ASSERT_TRUE(term_->waitForText(c.want)) << c.name;
    EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    s = term_->screen();
    EXPECT_EQ(s.find("type to search"), std::string::npos) << c.name << ": the list is gone\n" << s;
    if (c.rc == 0) {
      std::string word = c.want.substr(c.want.find(' ', 8) + 1);
      EXPECT_NE(s.find("Pick a word: " + word), std::string::npos) << c.name << ": the choice stays\n" << s;
    }
    term_->expectRestored(tag);
  }
}

// The first line of the view's text (the row below the blank top row).
std::string firstTextRow(const std::string& screen) {
  std::istringstream in(screen);
  std::string row;
  std::getline(in, row);
  std::getline(in, row);
  return row;
}

TEST_F(RealTerminalTest, PagedListScrollsAndQuits) {
  term_->start("pager", kDemo + " pager");
  ASSERT_TRUE(term_->waitForText("page 1 \u2022 \u2190/\u2192 pages"));
  std::string s = term_->screen();
  EXPECT_EQ(firstTextRow(s).rfind("page 1 wide ---", 0), 0u) << s;
  EXPECT_EQ(s.find("[END]"), std::string::npos) << "the wide line is cut at the width";
  EXPECT_NE(s.find("page 1 line 21"), std::string::npos) << "22 rows of text fit";
  EXPECT_EQ(s.find("page 1 line 22"), std::string::npos);

  term_->type("j");
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return firstTextRow(s) == "page 1 line 1"; }, "one line down"));
  term_->press("PPage");
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return firstTextRow(s).rfind("page 1 wide", 0) == 0; },
                             "back at the top"));
  for (int i = 0; i < 10; ++i) term_->type("d");
  ASSERT_TRUE(term_->waitForText("-[END]")) << "sideways to the end of the wide line";
  term_->type("a");
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.find("[END]") == std::string::npos; },
                             "four columns back"));

  // A wider terminal shows the whole wide line.
  term_->resize(120, 24);
  ASSERT_TRUE(term_->waitForText("-[END]")) << "the view follows the new width";
  term_->resize(80, 24);
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.find("[END]") == std::string::npos; },
                             "the old width again"));

  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("page 2 \u2022"));
  EXPECT_EQ(firstTextRow(term_->screen()).rfind("page 2 wide", 0), 0u);
  term_->press("Right");
  ASSERT_TRUE(term_->waitForText("page 3 \u2022"));
  term_->press("Right");  // the last page: nothing happens
  term_->press("Left");
  ASSERT_TRUE(term_->waitForText("page 2 \u2022"));

  term_->type("q");
  EXPECT_EQ(term_->finish("pager"), 0);
  s = term_->screen();
  EXPECT_NE(s.find("pager done"), std::string::npos) << s;
  EXPECT_EQ(s.find("page 2 line"), std::string::npos) << "nothing of the view stays on the screen\n" << s;
  EXPECT_NE(s.find("stty -g"), std::string::npos) << "the shell's screen is back\n" << s;
  term_->expectRestored("pager");
}

TEST_F(RealTerminalTest, PagedListLeftWithCtrlCOrEscOrKilled) {
  struct Case {
    std::string name;
    std::string key;  // "TERM": the process gets SIGTERM
    int rc;
  };
  const Case cases[] = {{"ctrl-c", "C-c", 0}, {"escape", "Escape", 0}, {"terminated", "TERM", 128 + SIGTERM}};
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "pager" + std::to_string(n++);
    std::string pidFile = term_->dir() + "/" + tag + ".pid";
    term_->clear();
    term_->start(tag, kDemo + " pager --pid-file " + pidFile);
    ASSERT_TRUE(term_->waitForText("page 1 \u2022")) << c.name;
    if (c.key == "TERM") {
      pid_t pid = std::stoi(term_->read(tag + ".pid"));
      ASSERT_EQ(::kill(pid, SIGTERM), 0) << c.name;
    } else {
      term_->press(c.key);
    }
    EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    std::string s = term_->screen();
    EXPECT_EQ(s.find("page 1 line"), std::string::npos) << c.name << ": the view is gone\n" << s;
    term_->expectRestored(tag);
  }
}

TEST_F(RealTerminalTest, SpinnerOnlyOnATerminalAndWithProgress) {
  // The demo spins until the file exists; nothing is typed meanwhile.
  const std::string stop = term_->dir() + "/stop";
  term_->start("spin", kDemo + " spinner --until-file " + stop);
  ASSERT_TRUE(term_->waitForText(" waiting for the demo"));
  std::ofstream(stop) << "";
  EXPECT_EQ(term_->finish("spin"), 0);
  std::string s = term_->screen();
  EXPECT_NE(s.find("spinner stopped"), std::string::npos);
  EXPECT_EQ(s.find("waiting for the demo"), std::string::npos) << "the spinner's line is erased\n" << s;
  term_->expectRestored("spin");

  term_->clear();
  term_->start("quiet", kDemo + " spinner --no-progress --until-file " + stop);
  EXPECT_EQ(term_->finish("quiet"), 0);
  EXPECT_EQ(term_->screen().find("waiting for the demo"), std::string::npos) << "no spinner with --no-progress";

  std::string file = term_->dir() + "/spinner.out";
  term_->start("redirected", kDemo + " spinner --until-file " + stop + " > " + file);
  EXPECT_EQ(term_->finish("redirected"), 0);
  EXPECT_EQ(term_->read("spinner.out"), "spinner stopped\n") << "no frames in a file";
}

}  // namespace
}  // namespace tarvix::interactive
