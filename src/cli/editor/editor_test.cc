/*
 * Checks the editor launcher in two ways: tables of inputs cover how environment values become a
 * program with its arguments, and one test really starts a generated shell script as the editor.
 * That script logs the arguments it receives and appends a line to the file, so a launch can be
 * judged from the log, the file and the returned content. The launch cases run one after another
 * in a shared directory and process environment, so each one has to clear what the previous one
 * left.
 */
#include "cli/editor/editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/env/env.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::editor {
namespace {

using Words = std::vector<std::string>;

// Each case brings its own in-memory environment, so an EDITOR or SHELL set on the machine running
// the test cannot change the outcome. The backslash case sets no SHELL and therefore expects
// /bin/bash.
TEST(EditorTest, Choice) {
  struct Case {
    std::string name;
    env::MapEnv env;
    Words words;
    bool shell;
  };
  // The order matters: the first case sets both variables and expects the earlier name to win.
  const std::vector<std::string> names = {"TARVIX_EDITOR", "EDITOR"};
  const Case cases[] = {
      {"first variable wins", {{"TARVIX_EDITOR", "nano"}, {"EDITOR", "emacs"}}, {"nano"}, false},
      {"empty value counts as unset", {{"TARVIX_EDITOR", ""}, {"EDITOR", "emacs"}}, {"emacs"}, false},
      {"vi without any", {}, {"vi"}, false},
      {"no blank keeps quotes", {{"EDITOR", "my\"ed"}}, {"my\"ed"}, false},
      {"program and option", {{"EDITOR", "code --wait"}}, {"code", "--wait"}, false},
      {"two blanks give an empty argument", {{"EDITOR", "ed  -s"}}, {"ed", "", "-s"}, false},
      {"quote runs through SHELL", {{"EDITOR", "'my ed' -w"}, {"SHELL", "/bin/zsh"}}, {"/bin/zsh", "-c", "'my ed' -w"},
       true},
      {"backslash with default shell", {{"EDITOR", "my\\ ed"}}, {"/bin/bash", "-c", "my\\ ed"}, true},
      {"cmd takes /C", {{"EDITOR", "\"c:\\ed\" x"}, {"SHELL", "cmd"}}, {"cmd", "/C", "\"c:\\ed\" x"}, true},
  };
  for (const auto& c : cases) {
    EditorCommand got = ChooseEditor(names, c.env);
    EXPECT_EQ(got.words, c.words) << c.name;
    EXPECT_EQ(got.shell, c.shell) << c.name;
  }
}

TEST(EditorTest, CommandLineAndNames) {
  struct Case {
    std::string name;
    EditorCommand editor;
    Words want;
  };
  // For a POSIX shell, the first word after the command text becomes $0, so the shell's name is
  // repeated there and the path lands in $1. The blank in the path shows that it stays one
  // argument.
  const Case cases[] = {
      {"path is the last argument", {{"code", "--wait"}, false}, {"code", "--wait", "/t/a b.yaml"}},
      {"shell gets the path as $1", {{"/bin/sh", "-c", "'ed' -w"}, true},
       {"/bin/sh", "-c", "'ed' -w \"$1\"", "/bin/sh", "/t/a b.yaml"}},
      {"cmd gets the quoted path", {{"cmd", "/C", "\"ed\" x"}, true}, {"cmd", "/C", "\"ed\" x \"/t/a b.yaml\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLine(c.editor, "/t/a b.yaml"), c.want) << c.name;

  struct NameCase {
    std::string in, want;
  };
  // In the third case ";", "$" and "(" turn into three underscores while the "-" of "-rf" stays,
  // one output byte for each input byte.
  const NameCase names[] = {
      {"computeinstance-e00abc", "computeinstance-e00abc"},
      {"../../etc/x", ".._.._etc_x"},
      {"a b;$(rm -rf ~)`x`", "a_b___rm_-rf____x_"},
      {"", ""},
  };
  for (const auto& n : names) EXPECT_EQ(SafeFileNamePart(n.in), n.want) << n.in;
}

// A scripted editor: appends its arguments (one per line) to a log and a
// marker line to the file named by its last argument.
std::string writeScript(const std::string& dir, const std::string& body) {
  std::string path = dir + "/editor.sh";
  // The stream is a temporary that closes at the end of this statement. The script must be
  // complete and no longer open for writing before it is run.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

TEST(EditorTest, Launch) {
  fs::testing::TempDir dir;
  // The loop over "last" does nothing but leave the final argument in that variable. The FAIL
  // check comes after the logging and before the append, so a failing run leaves the document as
  // it was written.
  const std::string script = writeScript(dir.path(),
                                         "for a in \"$@\"; do echo \"arg:$a\" >> \"" + dir.path() + "/args\"; done\n"
                                         "for last; do :; done\n"
                                         "[ \"$FAIL\" = 1 ] && exit 3\n"
                                         "echo 'edited: yes' >> \"$last\"\n");
  // A temporary directory whose name a shell would expand if it were pasted
  // into command text.
  const std::string tricky = dir.path() + "/t \"$(touch " + dir.path() + "/pwned)\"";
  // The embedded path contains slashes, so this one string names several nested directories, and
  // all of them must exist before a file can be created there.
  std::filesystem::create_directories(tricky);

  struct Case {
    std::string name;
    std::string editorValue;
    std::string fail;
    std::string wantErr;
    Words wantArgs;  // after the script's own path is removed
  };
  const Case cases[] = {
      {"plain program", script, "", "", {}},
      {"program with option", script + " -w", "", "", {"-w"}},
      {"through the shell", "'" + script + "' --x", "", "", {"--x"}},
      {"editor fails", script, "1", "there was a problem with the editor \"" + script + "\"", {}},
      {"editor missing", "no-such-editor-for-tarvix", "", "unable to launch the editor \"no-such-editor-for-tarvix\"",
       {}},
  };
  for (const auto& c : cases) {
    // The script appends to its log, so arguments from the previous case would otherwise show up
    // in this one.
    std::filesystem::remove(dir.path() + "/args");
    env::MapEnv env{{"TARVIX_EDITOR", c.editorValue}, {"TMPDIR", tricky}, {"SHELL", "/bin/sh"},
                    {"PATH", env::ProcessEnv()->Get("PATH")}};
    // FAIL goes into the process environment, which the editor inherits, and not into the map. It
    // is unset right after the launch, before any ASSERT can leave the test early.
    if (!c.fail.empty()) ::setenv("FAIL", c.fail.c_str(), 1);
    Launcher launcher(ChooseEditor({"TARVIX_EDITOR", "EDITOR"}, env), env);
    Edited got = launcher.LaunchTempFile("computeinstance-e00x-", "-edit.yaml", "spec: {}\n");
    ::unsetenv("FAIL");

    ASSERT_FALSE(got.path.empty()) << c.name;
    EXPECT_EQ(std::filesystem::path(got.path).parent_path().string(), tricky) << c.name;
    const std::string base = std::filesystem::path(got.path).filename().string();
    EXPECT_TRUE(base.starts_with("computeinstance-e00x-") && base.ends_with("-edit.yaml")) << c.name << ": " << base;
    struct stat st;
    ASSERT_EQ(::stat(got.path.c_str(), &st), 0) << c.name << ": the file stays";
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    // Failing cases end here, after the checks that the file still exists with its name and mode.
    if (!c.wantErr.empty()) {
      EXPECT_EQ(got.err.Message(), c.wantErr) << c.name;
      continue;
    }
    ASSERT_FALSE(got.err) << c.name << ": " << got.err.Message();
    EXPECT_EQ(got.content, "spec: {}\nedited: yes\n") << c.name;
    auto args = fs::ReadFile(dir.path() + "/args", io::kDocumentSizeLimit);
    ASSERT_TRUE(args.ok()) << c.name;
    // For "--x" the expected log is "arg:--x" followed by "arg:" and the file's path, each on its
    // own line.
    std::string want;
    for (const auto& a : c.wantArgs) want += "arg:" + a + "\n";
    want += "arg:" + got.path + "\n";
    EXPECT_EQ(*args, want) << c.name;

    // A later cycle runs the editor on the same file.
    ASSERT_FALSE(launcher.Launch(got.path)) << c.name;
    auto again = fs::ReadFile(got.path, io::kDocumentSizeLimit);
    EXPECT_EQ(*again, "spec: {}\nedited: yes\nedited: yes\n") << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/pwned")) << "the path was run as shell text";
}

}  // namespace
}  // namespace tarvix::editor
