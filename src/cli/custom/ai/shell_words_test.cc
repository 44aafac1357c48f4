// The word layer against real shells: the splitter agrees with a POSIX
// shell's own parsing (with globbing off) wherever the two rules meet, and
// every quoted word reads back unchanged under dash and bash.
#include "base/text/shell_quote.h"
#include "cli/custom/ai/shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::ai {
namespace {

// Each NUL ends one word, so two in a row yield an empty word: the bytes a NUL NUL b NUL become
// "a", "" and "b". Bytes after the last NUL are dropped, and empty output gives no words.
std::vector<std::string> nulSeparated(const std::string& out) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\0') continue;
    words.push_back(out.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

// The words a shell makes of script's arguments, printed NUL-separated.
std::vector<std::string> shellWords(const std::string& shell, const std::string& script) {
  // The script travels as the single argument after -c, so this shell is the first to parse it and
  // no quoting is added on the way.
  testing::ProcessOptions o;
  o.args = {"-c", script};
  o.env = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
  const testing::ProcessResult r = testing::RunProcess(shell, o);
  // EXPECT rather than ASSERT: the function returns a value, and ASSERT works only in functions
  // returning void. The words are still compared after a failed run.
  EXPECT_EQ(r.exitCode, 0) << shell << " " << script << "\n" << r.err;
  return nulSeparated(r.out);
}

TEST(SplitRerunbenchArgsTest, AgreesWithTheShell) {
  // Inputs without expansions, operators or line breaks: there the two rules
  // must agree word for word.
  const std::vector<std::string> inputs = {
      "./train --epochs 3",
      "  leading   and trailing  ",
      "tab\tseparated\t\twords",
      "--name 'my run'",
      "\"double quoted\" words",
      "x='a b' y=\"c d\"",
      "a \"\" b ''",
      "\"\"",
      "joined:'single'\"double\"plain",
      "a\\ b \\\"q\\\" back\\\\slash",
      "'it'\"'\"'s'",
      "\"it's\" 'say \"hi\"'",
      "'single \\ keeps backslash'",
      "\"a\\\"b\" \"c\\\\d\"",
      "a\\'b",
      "'héllo wörld' ünïcode 日本",
      "python -c 'print(1)'",
  };
  for (const std::string& in : inputs) {
    auto got = splitRerunbenchArgs(in);
    // ASSERT, because *got is read below and needs a successful result.
    ASSERT_TRUE(got.ok()) << in << ": " << got.error().Message();
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
      // The input is pasted into the script unquoted so that the shell does the splitting. "set
      // -f" turns globbing off, and "--" keeps a word such as --name from being taken as an option
      // of set. printf repeats its format for each argument; with no arguments it would still
      // print one NUL, so an input without words cannot be compared this way.
      EXPECT_EQ(*got, shellWords(shell, "set -f; set -- " + in + "; printf '%s\\0' \"$@\"")) << shell << ": " << in;
    }
  }
}

TEST(SplitRerunbenchArgsTest, WhereItDepartsFromTheShell) {
  struct Case {
    std::string name, in;
    std::vector<std::string> want;
  };
  // In "'it's here'" the middle quote stands between t and s and stays, while the last one has no
  // word character after it and closes. In "x' y'" a blank follows the first quote, so it opens a
  // part holding " y", which joins x. The literal "a\xff" "b" is split because a hex escape would
  // otherwise take the b as another digit.
  const std::vector<Case> cases = {
      {"an apostrophe between word characters", "echo don't stop", {"echo", "don't", "stop"}},
      {"an apostrophe inside single quotes", "'it's here'", {"it's here"}},
      {"letters of any script around it", "l'été ß'1", {"l'été", "ß'1"}},
      {"no word character after it opens a quote", "x' y'", {"x y"}},
      {"line breaks separate words", "a\nb\r\nc", {"a", "b", "c"}},
      {"an escaped line break is kept", "a\\\nb", {"a\nb"}},
      {"a backslash escapes any character inside double quotes", "\"a\\b\"", {"ab"}},
      {"only blanks", " \t\n ", {}},
      {"an invalid byte is carried over", "a\xff" "b 'c\xfe'", {"a\xff" "b", "c\xfe"}},
  };
  for (const Case& c : cases) {
    auto got = splitRerunbenchArgs(c.in);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(SplitRerunbenchArgsTest, Unterminated) {
  struct Case {
    std::string in, err;
  };
  // A backslash at the very end is reported as an unterminated escape even while a double quote is
  // open. In don't' the first quote is an apostrophe between n and t; the second has nothing after
  // it, so it opens a quote that never closes.
  const std::vector<Case> cases = {
      {"train \"--name x", "unterminated double quote"},
      {"train '--name", "unterminated single quote"},
      {"train \\", "unterminated escape"},
      {"\"open \\", "unterminated escape"},
      {"don't'", "unterminated single quote"},
  };
  for (const Case& c : cases) {
    auto got = splitRerunbenchArgs(c.in);
    ASSERT_FALSE(got.ok()) << c.in;
    EXPECT_EQ(got.error().Message(), c.err) << c.in;
  }
}

// The POSIX splitter agrees with the shells also where the Rerunbench one
// departs: apostrophes quote, and a backslash inside double quotes is kept
// before an ordinary character.
TEST(SplitShellWordsTest, AgreesWithTheShell) {
  // Here "don't stop'" is the one word "dont stop", since both quotes group. Inside double quotes
  // a\b keeps its backslash, c\$d and e\\f lose one, and a backslash before a line break vanishes
  // with the break, giving xy.
  const std::vector<std::string> inputs = {
      "sh", "bash -l", "  zsh   -i  ", "don't stop'", "\"a\\b\" \"c\\$d\" \"e\\\\f\"", "\"x\\\ny\"",
      "a\\\nb", "bash -c 'echo \"$0\"'", "'' \"\"",
  };
  for (const std::string& in : inputs) {
    auto got = splitShellWords(in);
    ASSERT_TRUE(got.ok()) << in << ": " << got.error().Message();
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
      EXPECT_EQ(*got, shellWords(shell, "set -f; set -- " + in + "; printf '%s\\0' \"$@\"")) << shell << ": " << in;
    }
  }
  for (const char* bad : {"bash 'unclosed", "sh \"open", "tail\\"}) EXPECT_FALSE(splitShellWords(bad).ok()) << bad;
}

TEST(ShellQuoteTest, Forms) {
  struct Case {
    std::string in, want;
  };
  // Three forms appear: bare words, double quotes when a single quote is present, and single
  // quotes otherwise. A word with a single quote and also $, a backtick, a double quote, a
  // backslash, ! or a line break cannot use plain double quotes, so each single quote in it is
  // written as '"'"' between single-quoted parts.
  const std::vector<Case> cases = {
      {"", "''"},
      {"nginx:1.25", "nginx:1.25"},
      {"registry/app@sha256:0a1b", "registry/app@sha256:0a1b"},
      {"--name=x_y.z", "--name=x_y.z"},
      {"a b", "'a b'"},
      {"a+b%c", "'a+b%c'"},
      {"it's", "\"it's\""},
      {"don't stop; go *", "\"don't stop; go *\""},
      {"it's $HOME", "'it'\"'\"'s $HOME'"},
      {"it's\nnext", "'it'\"'\"'s\nnext'"},
      {"it's\rnext", "'it'\"'\"'s\rnext'"},
      {"it's \"q\"", "'it'\"'\"'s \"q\"'"},
      {"it's a\\b", "'it'\"'\"'s a\\b'"},
      {"it's `id`", "'it'\"'\"'s `id`'"},
      {"it's!", "'it'\"'\"'s!'"},
      {"'", "\"'\""},
      {"$HOME `id` \"q\" !", "'$HOME `id` \"q\" !'"},
      {"wörd", "'wörd'"},
      {"l'wörd", "\"l'wörd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(text::ShellQuote(c.in), c.want) << c.in;
}

TEST(ShellQuoteTest, RoundTripsThroughTheShell) {
  const std::vector<std::string> words = {
      "",           "plain",        "two words",   "it's",        "it's $HOME", "\"quoted\"", "back\\slash",
      "$HOME",      "`date`",       "!!",          "a!b'c",       "line\nbreak", "cr\rhere",  "tab\there",
      "ünïcödé 日本", "'",            "''",          "\"'\"",       "*",          "~",         "a;b|c&d",
      "-n",         "--flag=value", "%s %d",       "#comment",    "{a,b}",      "$(x)",      "\\'",
  };
  // One command line carries all the words, so a word that leaked out of its quotes would also
  // disturb its neighbours in the comparison.
  std::string script = "printf '%s\\0'";
  for (const std::string& w : words) script += " " + text::ShellQuote(w);
  for (const char* shell : {"/bin/sh", "/bin/bash"}) EXPECT_EQ(shellWords(shell, script), words) << shell;
}

TEST(ShellJoinTest, RawWordsReachTheShellUnquoted) {
  // The raw word is a variable reference: the shell substitutes the value,
  // while every other word, quotes and line breaks included, stays literal.
  const std::vector<shellArg> words = {{"printf"},           {"%s\\0"},        {"it's $HOME"},
                                       {"a=1,b=2"},          {"line\nbreak"},  {"\"${SECRET}\"", true},
                                       {"ünïcödé"},          {""}};
  const std::string line = shellJoin(words);
  // The joined line must hold the reference and not the value, which exists only in the
  // environment given to the shell.
  EXPECT_EQ(line.find("hunter2"), std::string::npos);
  testing::ProcessOptions o;
  o.args = {"-c", line};
  o.env = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}, {"SECRET", "hunter2 x"}};
  const testing::ProcessResult r = testing::RunProcess("/bin/sh", o);
  ASSERT_EQ(r.exitCode, 0) << line << "\n" << r.err;
  // The first two words are the command and its format, so six of the eight come back. The
  // substituted value contains a blank yet stays one word, because the raw word brings its own
  // double quotes.
  const std::vector<std::string> want = {"it's $HOME", "a=1,b=2", "line\nbreak", "hunter2 x", "ünïcödé", ""};
  EXPECT_EQ(nulSeparated(r.out), want) << line;
}

TEST(QuoteForServerSplitTest, Forms) {
  struct Case {
    std::string in, want;
  };
  // Escaping and quoting are independent: back\slash gets its backslash doubled but no outer
  // quotes, while a blank, tab or line break brings the quotes and is itself left as it is. A
  // single quote has no meaning here.
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain", "plain"},
      {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "back\\\\slash"},
      {"line\nbreak", "\"line\nbreak\""},
      {"tab\t", "\"tab\t\""},
      {"it's", "it's"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteForServerSplit(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tarvix::ai
