#include "cli/interactive/spinner/spinner.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tarvix::interactive {
namespace {

size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
  return n;
}

TEST(SpinnerTest, DrawsOnlyWhenItShould) {
  struct Case {
    std::string name;
    bool progressEnabled;
    bool terminal;
    bool draws;
  };
  const Case cases[] = {
      {"no progress", false, true, false},
      {"output redirected", true, false, false},
      {"terminal", true, true, true},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    SpinnerOptions o;
    o.writer = out;
    o.progressEnabled = c.progressEnabled;
    o.stdoutIsTerminal = c.terminal;
    o.suffix = " waiting for the assistant";
    StopSpinner stop = StartSpinner(o);
    if (c.draws) {
      EXPECT_EQ(out->str().rfind("\x1b[?25l\r\x1b[K\x1b[37m.  \x1b[0m waiting for the assistant", 0), 0u)
          << c.name << ": the first frame is drawn before StartSpinner returns";
    }
    stop();
    stop();
    std::string s = out->str();
    if (!c.draws) {
      EXPECT_EQ(s, "") << c.name;
      continue;
    }
    const std::string erase = "\r\x1b[K\x1b[?25h";
    EXPECT_EQ(s.substr(s.size() - erase.size()), erase) << c.name;
    EXPECT_EQ(count(s, "\x1b[?25h"), 1u) << c.name << ": one erase only";
  }
}

TEST(SpinnerTest, VisibleCursorOnRequestAndStopFromAnotherThread) {
  auto out = std::make_shared<io::StringWriter>();
  SpinnerOptions o;
  o.writer = out;
  o.hideCursor = false;
  o.stdoutIsTerminal = true;
  StopSpinner stop = StartSpinner(o);
  std::thread other([&] { stop(); });
  other.join();
  stop();
  std::string s = out->str();
  EXPECT_EQ(s.find("\x1b[?25"), std::string::npos) << "the cursor is never touched";
  EXPECT_EQ(count(s, "\r\x1b[K"), count(s, "\x1b[37m") + 1) << "each frame and the final erase clear the line";
}

TEST(SpinnerTest, StopsWhenTheLastStopFunctionGoes) {
  auto out = std::make_shared<io::StringWriter>();
  SpinnerOptions o;
  o.writer = out;
  o.stdoutIsTerminal = true;
  { StopSpinner stop = StartSpinner(o); }
  std::string s = out->str();
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(s.substr(s.size() - 6), "\x1b[?25h");
}

}  // namespace
}  // namespace tarvix::interactive
