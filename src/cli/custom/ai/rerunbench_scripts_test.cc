// The Rerunbench scripts run for real under dash and bash, in a temporary
// directory that stands for the container's file system.
#include "cli/custom/ai/rerunbench_scripts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/custom/ai/shell_words.h"
#include "tarvix/ai/v1/job.pb.h"
#include "testing/process/process.h"

namespace tarvix::ai {
namespace {

// A file that cannot be opened reads as an empty string, so a copy the script failed to make shows
// up as a mismatch in the comparison.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content. The stream closes when the function returns, so the text is on disk
// before a script started afterwards reads it.
void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// True for a directory as well as a file, and it follows symbolic links, like the shell's own -e
// test.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The arguments go over as a list, so the tests need no quoting of their own. PATH names the
// directories in which the scripts look up mkdir, cp and chmod.
testing::ProcessResult run(const std::string& shell, std::vector<std::string> args, const std::string& dir) {
  testing::ProcessOptions o;
  o.args = std::move(args);
  o.env = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
  o.workDir = dir;
  return testing::RunProcess(shell, o);
}

v1::JobSpec spec(std::string command, std::string args, std::string workingDir = "") {
  v1::JobSpec s;
  s.set_container_command(std::move(command));
  s.set_args(std::move(args));
  s.set_working_dir(std::move(workingDir));
  return s;
}

// Each case compares the complete script, so a missing line break at the end or a stray blank
// fails it.
TEST(RerunbenchCommandFileTest, Content) {
  struct Case {
    std::string name;
    v1::JobSpec spec;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"words quoted only where needed", spec("./train", "--name 'my run'"), "#!/bin/sh\n./train --name 'my run'\n"},
      {"a working directory first", spec("./train", "--name 'my run'", "/app"),
       "#!/bin/sh\ncd /app || exit $?\n./train --name 'my run'\n"},
      {"a quoted working directory", spec("run", "", "/my dir"), "#!/bin/sh\ncd '/my dir' || exit $?\nrun\n"},
      {"an apostrophe, an escaped blank and an empty word", spec("echo", "don't a\\ b \"\""),
       "#!/bin/sh\necho \"don't\" 'a b' ''\n"},
      {"the command's own words come first", spec("python -u", "train.py"), "#!/bin/sh\npython -u train.py\n"},
  };
  for (const Case& c : cases) {
    auto got = rerunbenchCommandFile(&c.spec);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

// Of the 131 bytes the "#!/bin/sh" line takes 10, printf with its format 14 and the quoted
// sentence 95, which leaves 12 for the rest of the script.
TEST(RerunbenchCommandFileTest, EntrypointFallbackIs131Bytes) {
  // Arguments without a command do not count as an override, so this spec must give the same
  // script as a null one.
  const v1::JobSpec noCommand = spec("", "--ignored");
  // The cast gives both list elements one pointer type; a bare nullptr beside &noCommand would not
  // let the list's type be deduced.
  for (const v1::JobSpec* s : {static_cast<const v1::JobSpec*>(nullptr), &noCommand}) {
    auto got = rerunbenchCommandFile(s);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->size(), 131u);
    EXPECT_TRUE(got->starts_with("#!/bin/sh\nprintf '%s\\n' 'The source Job did not override")) << *got;
  }
}

// A command of blanks is not empty as a string, so it misses the entrypoint fallback; it then
// splits into no words and must be reported as an error.
TEST(RerunbenchCommandFileTest, Errors) {
  struct Case {
    v1::JobSpec spec;
    std::string err;
  };
  const std::vector<Case> cases = {
      {spec("train \"--x", ""), "parse source Job container command: unterminated double quote"},
      {spec("  \t", ""), "source Job container command is empty"},
      {spec("train", "'open"), "parse source Job arguments: unterminated single quote"},
  };
  for (const Case& c : cases) {
    auto got = rerunbenchCommandFile(&c.spec);
    ASSERT_FALSE(got.ok()) << c.err;
    EXPECT_EQ(got.error().Message(), c.err);
  }
}

// The expected text ends in "fi" without a line break, which is why the idle loop further down is
// joined with a "\n" of its own.
TEST(RerunbenchBootstrapScriptTest, Lines) {
  EXPECT_EQ(rerunbenchBootstrapScript("/workspace", "/tarvix-rerunbench"),
            "mkdir -p /workspace/rerunbench || exit $?\n"
            "if [ ! -e /workspace/rerunbench/command.sh ]; then\n"
            "  cp /tarvix-rerunbench/original-command.sh /workspace/rerunbench/command.sh || exit $?\n"
            "  chmod u+rw /workspace/rerunbench/command.sh || exit $?\n"
            "fi\n"
            "if [ ! -e /workspace/rerunbench/rerun-job.json ]; then\n"
            "  cp /tarvix-rerunbench/rerun-job.json /workspace/rerunbench/rerun-job.json || exit $?\n"
            "  chmod u+rw /workspace/rerunbench/rerun-job.json || exit $?\n"
            "fi");
  // The container arguments read back, for the service's splitting, as -c and
  // the script followed by the idle loop.
  auto words = splitRerunbenchArgs(rerunbenchBootstrapArgs("/my ws", "/tarvix-rerunbench-1"));
  ASSERT_TRUE(words.ok());
  // The blank in "/my ws" is quoted once for the shell and the script again for the service.
  // Equality after one splitting shows that the inner quoting came through unchanged.
  EXPECT_EQ(*words, (std::vector<std::string>{
                        "-c", rerunbenchBootstrapScript("/my ws", "/tarvix-rerunbench-1") +
                                  "\nwhile :; do sleep 3600; done"}));
}

// The scripts in a directory tree standing for the container: D holds the
// injected files, W is the persistent workspace; both have blanks and a quote
// in their names to show the quoting holds.
class RerunbenchScriptsRun : public ::testing::TestWithParam<const char*> {
 protected:
  // W exists but W/rerunbench does not: making it is the bootstrap's work, and a test that wants
  // something else there creates it before the first run.
  void SetUp() override {
    root = testing::MakeTempDir();
    D = root + "/injected it's";
    W = root + "/work space";
    ASSERT_EQ(::mkdir(D.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(W.c_str(), 0755), 0);
  }
  void TearDown() override { testing::RemoveAll(root); }

  // Lays out D as the container would see it. The helper's text is generated with both paths in
  // it, so it fits this test's directories and no others.
  void inject(const std::string& command) {
    writeFile(D + "/original-command.sh", command);
    writeFile(D + "/rerun-job.json", "{}");
    writeFile(D + "/rerunbench", rerunbenchHelper(W, D));
    // The mode changes after the writes, because a file with mode 0444 can no longer be opened for
    // writing by an ordinary user.
    for (const char* f : {"/original-command.sh", "/rerun-job.json", "/rerunbench"}) {
      ::chmod((D + f).c_str(), 0444);  // injected files are read-only
    }
  }
  // Runs the bootstrap lines without the idle loop of the container arguments, which would keep
  // the shell from ever returning.
  testing::ProcessResult bootstrap() { return run(GetParam(), {"-c", rerunbenchBootstrapScript(W, D)}, root); }
  // The helper's path becomes the shell's first argument, as in `sh D/rerunbench run`. The shell
  // reads the file, so it needs no execute permission.
  testing::ProcessResult helper(std::vector<std::string> args) {
    args.insert(args.begin(), D + "/rerunbench");
    return run(GetParam(), args, root);
  }

  std::string root, D, W;
};

TEST_P(RerunbenchScriptsRun, AnEditedCopySurvivesASecondBootstrap) {
  inject("#!/bin/sh\necho original\n");
  auto first = bootstrap();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string copy = W + "/rerunbench/command.sh";
  EXPECT_EQ(readFile(copy), "#!/bin/sh\necho original\n");
  EXPECT_EQ(readFile(W + "/rerunbench/rerun-job.json"), "{}");
  writeFile(copy, "echo edited\n");  // writable although the source was not
  // The second run finds command.sh in place and skips both its cp and its chmod; a copy made
  // without that test would bring "echo original" back.
  auto second = bootstrap();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(readFile(copy), "echo edited\n");
}

// No argument, a wrong word and a word that merely begins with "run" are all refused, so the
// helper has to compare the whole argument.
TEST_P(RerunbenchScriptsRun, HelperUsage) {
  inject("#!/bin/sh\necho original\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"start"}, {"run2"}}) {
    auto r = helper(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Usage: rerunbench run\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(exists(W + "/rerunbench/command.sh")) << "the copies are made before the usage check";
}

TEST_P(RerunbenchScriptsRun, HelperRunsTheEditableCommandAndPassesItsStatus) {
  // For `sh -c SCRIPT arg` the first word after the script becomes $0, hence "out: arg". Exit
  // status 7 is one that the helper does not use for its own refusals.
  const v1::JobSpec s = spec("sh", "-c 'echo \"out: $0\"; exit 7' arg");
  auto command = rerunbenchCommandFile(&s);
  ASSERT_TRUE(command.ok());
  inject(*command);
  auto r = helper({"run"});
  EXPECT_EQ(r.exitCode, 7) << r.err;
  EXPECT_EQ(r.out, "out: arg\n");
  const std::string path = W + "/rerunbench/command.sh";
  // The listing and the status line go to stderr, each script line indented by two blanks, so
  // stdout holds nothing but the command's output.
  EXPECT_EQ(r.err, "Running editable Job command from " + path + ":\n  #!/bin/sh\n  sh -c 'echo \"out: $0\"; exit 7' arg\n" +
                       "Rerunbench command exited with status 7\n");

  // An edit without a final line break is shown in full and run; a deleted
  // copy is made again from the injected original.
  writeFile(path, "echo edited; exit 0");
  r = helper({"run"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "edited\n");
  EXPECT_NE(r.err.find("\n  echo edited; exit 0\n"), std::string::npos) << r.err;
  ASSERT_EQ(::unlink(path.c_str()), 0);
  r = helper({"run"});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(readFile(path), *command);
}

// The script's own exit 2 is reported as the command's status, and that last line tells it apart
// from the usage error, which also exits with 2.
TEST_P(RerunbenchScriptsRun, TheFallbackSaysSoAndExits2) {
  auto command = rerunbenchCommandFile(nullptr);
  ASSERT_TRUE(command.ok());
  inject(*command);
  auto r = helper({"run"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("The source Job did not override its image entrypoint; run the image default command "
                       "manually.\nRerunbench command exited with status 2\n"),
            std::string::npos)
      << r.err;
}

// A directory named command.sh passes the bootstrap's -e test, so no copy is attempted. The helper
// has to notice by itself that there is no file to run.
TEST_P(RerunbenchScriptsRun, ACommandFileThatIsNoRegularFile) {
  inject("echo x\n");
  ASSERT_EQ(::mkdir((W + "/rerunbench").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((W + "/rerunbench/command.sh").c_str(), 0755), 0);
  auto r = helper({"run"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Editable Rerunbench command " + W + "/rerunbench/command.sh is not a regular file.\n");
}

// substr(5) drops "/bin/", leaving "dash" and "bash": GoogleTest accepts letters, digits and
// underscores in these names, but no slash.
INSTANTIATE_TEST_SUITE_P(Shells, RerunbenchScriptsRun, ::testing::Values("/bin/dash", "/bin/bash"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

}  // namespace
}  // namespace tarvix::ai
