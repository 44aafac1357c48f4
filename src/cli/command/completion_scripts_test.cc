// The generated completion scripts, run in real shells against a small
// program built on the framework (completion_testprog.cc).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/io/io.h"
#include "cli/command/command.h"

namespace tarvix::command {
namespace {

// Checks the scripts at three depths. The bash and fish cases load the script that the test
// program prints, complete one command line in a scratch directory and compare the exact output.
// The zsh and PowerShell scripts are generated in this process and only parsed, each if its shell
// is installed. The last test needs no shell and looks for key pieces of text. The shell tests
// pass through run(), which gives back output alone, so whatever a case wants to know must be
// printed.
const std::string kProgDir = std::string(TARVIX_BINARY_DIR) + "/src/cli/command";
const std::string kProg = kProgDir + "/command_completion_testprog";

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  // Both branches make a std::string, because the two sides of ?: need a common type.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a command line through /bin/sh and returns its standard output.
std::string run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  // A marker rather than an empty string, so that a comparison fails and shows the cause.
  if (!p) return "<popen failed>";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The exit status is dropped here; a caller that needs it has the command line echo $?.
  pclose(p);
  return out;
}

// "command -v" prints nothing for an unknown name. The name is not quoted, so pass plain words
// only.
bool haveShell(const std::string& shell) { return run("command -v " + shell + " 2>/dev/null") != ""; }

// Gives each test its own directory with known contents, as the file-name cases list all that is
// there. A failed assertion in SetUp keeps the test body from running, but TearDown still runs.
class ShellScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kProg.c_str(), X_OK), 0) << kProg << " is not built";
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/tarvix-completion-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Set only once the directory exists; until then dir_ is empty and TearDown removes nothing.
    dir_ = tmpl;
    // Files for the file-name directives.
    std::ofstream(dir_ + "/config.yaml") << "a: 1\n";
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // shell looks. The "yaml" filter must leave this one out.
    std::ofstream(dir_ + "/notes.txt") << "x\n";
    mkdir((dir_ + "/sub").c_str(), 0755);
    // Must follow its parent, since mkdir makes one level. Completion of an empty word should list
    // "sub" but not this.
    mkdir((dir_ + "/sub/inner").c_str(), 0755);
  }
  void TearDown() override {
    if (!dir_.empty()) (void)run("rm -rf " + shellQuote(dir_));
  }
  std::string dir_;
};

TEST_F(ShellScripts, BashCompletesThroughTheProgram) {
  struct Case {
    std::string name;
    std::string line;       // the command line up to the cursor
    std::string words;      // COMP_WORDS as bash splits it (a bash array body)
    // Index into words as bash split them, before the script joins any: 4 for "get --output = y",
    // although the joined word is number 2.
    int cword;
    // In sorted order, because the output goes through sort.
    std::string wantReply;  // COMPREPLY, one per line
    // In the order of the calls, which is not sorted.
    std::string wantOpts;   // compopt calls, one per line
    bool descriptions = false;
    // Pasted unquoted into the bash code, so bash itself decodes the $'...' form.
    std::string wordbreaks = "$' \\t\\n\"\\'><=;|&(:'";  // COMP_WORDBREAKS, bash's default
  };
  // In "a colon after =", the words from --zone to a are joined to "--zone=zone:a". The part after
  // "=" is "zone:a", so "zone:a1" and "zone:a2" match and lose "zone:", which leaves a1 and a2.
  // The error case expects no compopt call because bit 1 returns before the first one.
  const Case cases[] = {
      {"subcommands", "command_completion_testprog ", "command_completion_testprog ''", 1, "completion\nget\nhelp\nlist\n", "+o default\n"},
      {"subcommand prefix", "command_completion_testprog l", "command_completion_testprog l", 1, "list\n", "+o default\n"},
      {"flag names", "command_completion_testprog get --n", "command_completion_testprog get --n", 2, "--name\n", "+o default\n"},
      {"flag value", "command_completion_testprog get --output ", "command_completion_testprog get --output ''", 3, "json\nyaml\n", "+o default\n"},
      {"flag value after =", "command_completion_testprog get --output=y", "command_completion_testprog get --output = y", 4, "yaml\n", "+o default\n"},
      {"flag value right after =", "command_completion_testprog get --output=", "command_completion_testprog get --output =", 3, "json\nyaml\n",
       "+o default\n"},
      {"words with colons", "command_completion_testprog get zone:a", "command_completion_testprog get zone : a", 4, "a1\na2\n", "+o default\n"},
      {"no space", "command_completion_testprog get --name ", "command_completion_testprog get --name ''", 3, "prefix-\n", "-o nospace\n+o default\n"},
      {"file extension filter", "command_completion_testprog get --file ", "command_completion_testprog get --file ''", 3, "config.yaml\nsub\n",
       "-o filenames\n"},
      {"directories", "command_completion_testprog get --dir ", "command_completion_testprog get --dir ''", 3, "sub\n", "-o filenames\n"},
      // The zone completion offers every zone: the script keeps those that
      // begin with the word.
      {"values narrowed to the word", "command_completion_testprog get --zone zone:a",
       "command_completion_testprog get --zone zone : a", 5, "a1\na2\n", "+o default\n"},
      {"values narrowed after =", "command_completion_testprog get --zone=o", "command_completion_testprog get --zone = o", 4,
       "other\n", "+o default\n"},
      // Bash replaces what follows the last ":" of the value.
      {"a colon after =", "command_completion_testprog get --zone=zone:a",
       "command_completion_testprog get --zone = zone : a", 6, "a1\na2\n", "+o default\n"},
      {"a colon after = that is no break", "command_completion_testprog get --zone=zone:a",
       "command_completion_testprog get --zone=zone : a", 4, "a1\na2\n", "+o default\n", false,
       "$' \\t\\n\"\\'><;|&(:'"},
      {"no value begins with the word", "command_completion_testprog get --zone x", "command_completion_testprog get --zone x",
       3, "", "+o default\n"},
      {"narrowed list keeps descriptions", "command_completion_testprog get --zone zone:a",
       "command_completion_testprog get --zone zone : a", 5, "a1  (First zone)\na2  (Second zone)\n", "+o default\n", true},
      {"narrowed to one without description", "command_completion_testprog get --zone zone:b",
       "command_completion_testprog get --zone zone : b", 5, "b1\n", "+o default\n", true},
      {"error offers nothing", "command_completion_testprog get --region ", "command_completion_testprog get --region ''", 3, "", ""},
      {"descriptions in a list", "command_completion_testprog ", "command_completion_testprog ''", 1,
       "completion  (Generate the autocompletion script for the specified shell)\n"
       "get         (Get one thing.)\n"
       "help        (Help about any command)\n"
       "list        (List things.)\n",
       "+o default\n", true},
      {"single candidate without description", "command_completion_testprog g", "command_completion_testprog g", 1, "get\n", "+o default\n", true},
  };
  for (const Case& c : cases) {
    std::string script = c.descriptions ? "completion bash" : "completion bash --no-descriptions";
    // compopt only works inside a real completion; record its calls instead.
    std::string body =
        "cd " + shellQuote(dir_) + " || exit 1\n"
        "PATH=" + shellQuote(kProgDir) + ":$PATH\n"
        "source <(command_completion_testprog " + script + ") || exit 1\n"
        "compopt() { printf '%s\\n' \"$*\" >> \"$OPTS\"; }\n"
        "COMP_WORDBREAKS=" + c.wordbreaks + "\n"
        "COLUMNS=200\n"
        "COMP_WORDS=(" + c.words + ")\n"

        "COMP_CWORD=" + std::to_string(c.cword) + "\n"
        "COMP_LINE=" + shellQuote(c.line) + "\n"

        "COMP_POINT=${#COMP_LINE}\n"
        "COMPREPLY=()\n"
        "__command_completion_testprog_complete\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n"
        "echo ---\n"
        "cat \"$OPTS\" 2>/dev/null\n";
    std::string opts = dir_ + "/opts";
    std::remove(opts.c_str());
    // sh only starts bash, because the body uses arrays and <(...). Error output is merged in, so
    // a complaint from the script fails the comparison.
    std::string out = run("OPTS=" + shellQuote(opts) + " bash -c " + shellQuote(body) + " 2>&1");
    // With an empty COMPREPLY, printf still prints its format once, which gives a blank line.
    std::string reply = c.wantReply.empty() ? "\n" : c.wantReply;
    EXPECT_EQ(out, reply + "---\n" + c.wantOpts) << c.name;
  }
}

TEST_F(ShellScripts, FishCompletesThroughTheProgram) {
  if (!haveShell("fish")) GTEST_SKIP() << "fish is not installed";
  struct Case {
    std::string name, line, want;
  };
  // After "=" fish expects the whole word, hence "--output=json" where bash gets "json". The extra
  // "prefix-." keeps fish from adding a blank after "prefix-".
  const Case cases[] = {
      {"subcommands", "command_completion_testprog l", "list\tList things.\n"},
      {"flag value", "command_completion_testprog get --output ", "json\nyaml\n"},
      {"flag value after =", "command_completion_testprog get --output=j", "--output=json\n"},
      {"no space keeps a second candidate", "command_completion_testprog get --name ", "prefix-\nprefix-.\n"},
      {"file extension filter", "command_completion_testprog get --file ", "config.yaml\nsub/\n"},
  };
  for (const Case& c : cases) {
    // "complete -C" prints the candidates for a given line, so no terminal is needed. PATH is set
    // first because the script runs the program by the name on the line.
    std::string body = "cd " + shellQuote(dir_) + "; or exit 1\n"
                       "set -x PATH " + shellQuote(kProgDir) + " $PATH\n"
                       "command_completion_testprog completion fish | source\n"
                       "complete -C" + shellQuote(c.line) + " | sort\n";
    // --no-config keeps the user's own fish settings out of the result.
    EXPECT_EQ(run("fish --no-config -c " + shellQuote(body) + " 2>&1"), c.want) << c.name;
  }
}

TEST_F(ShellScripts, ZshAndPowerShellScriptsParse) {
  auto root = Command::New();
  root->use = "my-prog";
  struct Case {
    std::string shell, check;
    Error (Command::*gen)(io::Writer&, bool);
  };
  const Case cases[] = {
      // -f: zsh -n reads the account's startup files, whatever HOME says.
      {"zsh", "zsh -f -n", &Command::GenZshCompletion},
      {"pwsh", "pwsh -NoProfile -Command '$null = [ScriptBlock]::Create((Get-Content -Raw $args[0]))'",
       &Command::GenPowerShellCompletion},
  };
  for (const Case& c : cases) {
    // A missing shell drops just its own case, so the other is still checked.
    if (!haveShell(c.shell)) continue;
    io::StringWriter w;
    ASSERT_FALSE((root.get()->*c.gen)(w, true));
    std::string path = dir_ + "/script";
    std::ofstream(path) << w.str();
    // Expecting exactly "rc=0" also rejects a parser that prints a message yet exits with zero.
    EXPECT_EQ(run(c.check + " " + shellQuote(path) + " 2>&1; echo rc=$?"), "rc=0\n") << c.shell;
  }
}

TEST(CompletionScripts, NameTheProgramAndTheRequest) {
  auto root = Command::New();
  root->use = "my-prog";
  struct Case {
    std::string name;
    Error (Command::*gen)(io::Writer&, bool);
    bool desc;
    std::vector<std::string> want;
  };
  // The hyphen in "my-prog" shows which form goes where: "__my_prog" in bash and fish functions,
  // "_my-prog" in zsh, and the quoted name where the script registers itself.
  const Case cases[] = {
      {"bash", &Command::GenBashCompletion, false,
       {"__my_prog_complete()", "__completeNoDesc", "complete -o default -F __my_prog_complete 'my-prog'"}},
      {"bash with descriptions", &Command::GenBashCompletion, true, {"\"${words[0]}\" __complete \"${words"}},
      {"zsh", &Command::GenZshCompletion, true, {"#compdef my-prog", "compdef _my-prog 'my-prog'"}},
      {"fish", &Command::GenFishCompletion, false, {"complete -c 'my-prog' -n __my_prog_prepare", "__completeNoDesc"}},
      {"powershell", &Command::GenPowerShellCompletion, true, {"-CommandName 'my-prog'", "__complete @before"}},
  };
  for (const Case& c : cases) {
    io::StringWriter w;
    ASSERT_FALSE((root.get()->*c.gen)(w, c.desc)) << c.name;
    // EXPECT rather than ASSERT, so one run reports every missing piece.
    for (const std::string& part : c.want) EXPECT_NE(w.str().find(part), std::string::npos) << c.name << ": " << part;
  }
}

}  // namespace
}  // namespace tarvix::command
