/*
 * Tests the pager runner against small shell scripts written to a temporary directory, so that
 * real processes, pipes and exit codes are exercised. One script records its arguments and input
 * in files that the test reads back; the others fail, quit at once or sleep. The fixture creates
 * the scripts before each test and removes the directory afterwards.
 */
#include "cli/usage/pager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tarvix::usage::pager_test {
namespace {

namespace sfs = std::filesystem;

// A file that cannot be opened reads as "", so a script that never ran shows up as a failed
// comparison.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

class PagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps test processes that run at the same time out of each other's
    // directories.
    dir_ = sfs::temp_directory_path() / ("tarvix-pager-" + std::to_string(::getpid()));
    sfs::create_directories(dir_);
    // Records its arguments and its input next to the file named first.
    writeScript("record", "#!/bin/sh\nout=\"$1\"\nprintf '%s\\n' \"$#\" > \"$out\"\n"
                          "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\ncat > \"$out.in\"\n");
    writeScript("complain", "#!/bin/sh\necho \"cannot page\" >&2\nexit 1\n");
    writeScript("quit", "#!/bin/sh\nexit 0\n");
    // With exec, sleep takes over the shell's process, so the kill reaches it directly. As a child
    // of the shell it would survive and hold the error pipe open, and TryPager would keep waiting
    // for end of file.
    writeScript("wait", "#!/bin/sh\nexec sleep 30\n");
  }
  void TearDown() override { sfs::remove_all(dir_); }

  void writeScript(const std::string& name, const std::string& body) {
    std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the script is complete and
    // no longer open for writing when it is run.
    std::ofstream(path) << body;
    ::chmod(path.c_str(), 0755);
  }
  std::string script(const std::string& name) const { return (dir_ / name).string(); }

  sfs::path dir_;
};

TEST_F(PagerTest, SplitsTheCommandAtSingleBlanks) {
  struct Case {
    const char* command;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"less", {"less"}},
      {"less -r", {"less", "-r"}},
      {"less  -r", {"less", "", "-r"}},
      {"less ", {"less"}},
      {"more -d -s", {"more", "-d", "-s"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPagerCommand(c.command), c.want) << c.command;
}

TEST_F(PagerTest, RunsWithoutAShell) {
  std::string out = (dir_ / "out").string();
  PagerResult r = TryPager(Context::Background(), script("record") + " " + out + " a  $HOME;b", "the help\n");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.errOutput, "");
  // Four arguments: the empty one between two blanks, and "$HOME;b" as written.
  EXPECT_EQ(readFile(out), "4\n[" + out + "]\n[a]\n[]\n[$HOME;b]\n");
  EXPECT_EQ(readFile(out + ".in"), "the help\n");
}

TEST_F(PagerTest, Failures) {
  struct Case {
    const char* name;
    std::string command;
    bool ok;
    std::string errOutput;
  };
  // A missing program fails in the spawn itself, so no error output is collected; " less" has an
  // empty program name and is rejected before any pipe is made.
  const Case cases[] = {
      {"exits with an error", script("complain"), false, "cannot page\n"},
      {"missing program", (dir_ / "missing").string(), false, ""},
      {"missing program in PATH", "tarvix-no-such-pager-anywhere -r", false, ""},
      {"empty program", " less", false, ""},
  };
  for (const Case& c : cases) {
    PagerResult r = TryPager(Context::Background(), c.command, "text");
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.errOutput, c.errOutput) << c.name;
  }
}

TEST_F(PagerTest, PagerThatQuitsEarly) {
  // More input than a pipe holds, to a pager that never reads it.
  std::string big(4 << 20, 'x');
  PagerResult r = TryPager(Context::Background(), script("quit"), big);
  EXPECT_TRUE(r.ok);
}

TEST_F(PagerTest, CancelledContextEndsThePager) {
  auto [ctx, cancel] = Context::Background().WithCancel();
  std::thread canceller([cancel = cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel();
  });
  // The input is empty, so only the error pipe keeps the loop going until the cancellation at
  // about 200 ms; the next poll timeout then lets the loop see it.
  PagerResult r = TryPager(ctx, script("wait"), "");
  canceller.join();
  EXPECT_FALSE(r.ok);
  auto [done, cancelDone] = Context::Background().WithCancel();
  cancelDone();
  EXPECT_FALSE(TryPager(done, script("quit"), "").ok) << "a finished context starts nothing";
}

}  // namespace
}  // namespace tarvix::usage::pager_test
