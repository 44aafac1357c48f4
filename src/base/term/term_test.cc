/*
 * Checks the colour helpers, the escaping of control characters and the terminal queries. The
 * first two compare tables of inputs with exact bytes. The queries need real descriptors: a pipe
 * stands for output that is no terminal, a pseudo terminal for output that is one. Environments
 * are passed in as maps, so the variables of the process running the tests do not affect the
 * results.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/term/color.h"
#include "base/io/io.h"
#include "base/term/terminal.h"
#include "testing/pty/pseudo_terminal.h"

namespace tarvix::term {
namespace {

TEST(ColorTest, Sequences) {
  // got is computed while the table is built, so the loop below only compares.
  struct Case {
    const char* name;
    std::string got, want;
  };
  const Case cases[] = {
      {"red", Red("boom"), "\x1b[31mboom\x1b[0m"},
      {"yellow", Yellow("warn"), "\x1b[33mwarn\x1b[0m"},
      {"green", Green("+x"), "\x1b[32m+x\x1b[0m"},
      {"cyan", Cyan("c"), "\x1b[36mc\x1b[0m"},
      {"bold", Bold("b"), "\x1b[1mb\x1b[0m"},
      {"faint", Faint("f"), "\x1b[2mf\x1b[0m"},
      {"several attributes", Colorize("Examine", {Color::kHiCyan, Color::kBold}, true),
       "\x1b[96;1mExamine\x1b[0m"},
      {"disabled", Colorize("plain", Color::kRed, false), "plain"},
      {"disabled several", Colorize("plain", {Color::kRed, Color::kBold}, false), "plain"},
      {"empty text", Colorize("", Color::kHiYellow, true), "\x1b[93m\x1b[0m"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

using testing::PseudoTerminal;

TEST(TerminalTest, TextFromElsewhereIsShownWithItsControlsEscaped) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // The C1 case splits its literal after \x9b because a hex escape takes in every hex digit that
  // follows, and the 2 would join it.
  const Case cases[] = {
      {"nothing to escape", "name\tnext\nline", "name\tnext\nline"},
      {"the window retitled", "name\x1b]0;owned\x07\tnext\n", "name\\x1b]0;owned\\a\tnext\n"},
      {"the screen cleared", "n\x1b[2Jx", "n\\x1b[2Jx"},
      {"a carriage return", "done\rfailed", "done\\rfailed"},
      {"C1 and DEL", "a\xc2\x9b" "2Jb\x7f", "a\\u009b2Jb\\x7f"},
      {"backslashes stay", "C:\\x1b", "C:\\x1b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.text), c.shown) << c.name;
    // MakeShown overwrites its argument, so it gets a copy and both functions start from the same
    // input.
    std::string inPlace = c.text;
    MakeShown(inPlace);
    EXPECT_EQ(inPlace, c.shown) << c.name;
  }
}

TEST(TerminalTest, ColorDecisions) {
  // A pipe is never a terminal, so the default is off whatever TERM says.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(IsTerminal(fds[1]));
  EXPECT_FALSE(ColorDefault(fds[1], env::MapEnv{{"TERM", "xterm"}}));
  EXPECT_FALSE(GetSize(fds[1]).ok());
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(IsTerminal(-1));

  const PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int tty = pty.tty;
  EXPECT_TRUE(IsTerminal(tty));
  EXPECT_TRUE(ColorDefault(tty, env::MapEnv{{"TERM", "xterm-256color"}}));
  EXPECT_TRUE(ColorDefault(tty, env::MapEnv{}));
  EXPECT_FALSE(ColorDefault(tty, env::MapEnv{{"TERM", "dumb"}}));
  // Only the whole word "dumb" turns colour off, not a prefix.
  EXPECT_TRUE(ColorDefault(tty, env::MapEnv{{"TERM", "dumber"}}));
  struct winsize ws {};
  ws.ws_col = 132;
  ws.ws_row = 43;
  // Setting the size first gives GetSize known numbers to read back; they differ, so swapped
  // columns and rows would fail.
  ASSERT_EQ(::ioctl(tty, TIOCSWINSZ, &ws), 0);
  Result<Size> size = GetSize(tty);
  ASSERT_TRUE(size.ok()) << size.error().Message();
  EXPECT_EQ(size->cols, 132);
  EXPECT_EQ(size->rows, 43);

  struct Case {
    const char* name;
    env::MapEnv env;
    bool set;
  };
  // Only emptiness counts, not meaning: "false" still counts as set.
  const Case cases[] = {
      {"unset", env::MapEnv{}, false},
      {"empty", env::MapEnv{{"NO_COLOR", ""}}, false},
      {"one", env::MapEnv{{"NO_COLOR", "1"}}, true},
      {"any text", env::MapEnv{{"NO_COLOR", "false"}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(NoColorSet(c.env), c.set) << c.name;
}

}  // namespace
}  // namespace tarvix::term
