/*
 * Runs the real lookup and spawn code against a shell script that poses as the system opener.
 * FakeOpener writes the script to a temporary folder and makes that folder the whole PATH, so
 * NewCommand finds the script and Run executes it. PATH belongs to the whole process, so these
 * tests must not run in parallel threads.
 */
#include "sdk/logging/recording_handler_test.h"
#include "sdk/browser/browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "base/fs/testing_tempdir.h"

namespace tarvix::browser {
namespace {

// A fake opener on a PATH of its own.
class FakeOpener {
 public:
  explicit FakeOpener(const std::string& script) {
#ifdef __APPLE__
    const std::string name = "open";
#else
    const std::string name = "xdg-open";
#endif
    path_ = dir_ / name;
    std::string body = script;
    // Puts the folder's path in place of each %DIR%, so a script can leave files where the test
    // finds them.
    for (size_t at; (at = body.find("%DIR%")) != std::string::npos;) body.replace(at, 5, dir_.path());
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run.
    std::ofstream(path_) << "#!/bin/sh\n" << body;
    ::chmod(path_.c_str(), 0755);
    const char* old = ::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer from getenv.
    saved_ = old ? old : "";
    ::setenv("PATH", dir_.path().c_str(), 1);
  }
  ~FakeOpener() { ::setenv("PATH", saved_.c_str(), 1); }
  const std::string& path() const { return path_; }
  std::string dir() const { return dir_.path(); }

 private:
  fs::testing::TempDir dir_;
  std::string path_;
  std::string saved_;
};

TEST(Browser, RunsTheOpenerWithTheURLAsOneArgument) {
  // printf ends each argument with "|", so a URL split in two would show a second bar.
  FakeOpener opener("printf '%s|' \"$@\" > %DIR%/args\necho opened\n");
  // The characters &, $( ) and ; would act as syntax if a shell ever read the URL.
  const std::string url = "http://127.0.0.1:9/a?b=c&d=$(touch x);e";
  auto cmd = NewCommand(Context::Background(), url);
  ASSERT_TRUE(cmd.ok());
  EXPECT_EQ(cmd->path, opener.path());
  auto recording = std::make_shared<sdklog::RecordingHandler>();
  sdklog::Logger logger(recording);
  ASSERT_FALSE(browser::Run(Context::Background(), &logger, *cmd));
  std::ifstream in(opener.dir() + "/args");
  std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(args, url + "|");
  ASSERT_EQ(recording->Find("open browser command completed").size(), 1u);
  EXPECT_EQ(recording->Find("open browser command completed")[0].Value("output"), "opened\n");
}

TEST(Browser, Failures) {
  {
    FakeOpener opener("echo 'no display' >&2\nexit 3\n");
    auto cmd = NewCommand(Context::Background(), "https://example.invalid/");
    ASSERT_TRUE(cmd.ok());
    Error err = browser::Run(Context::Background(), nullptr, *cmd);
    // The exit status and the collected output are joined by a newline, and the output keeps its
    // own.
    EXPECT_EQ(err.Message(), "exit status 3\nno display\n");
  }
  {
    // The PATH holds only the fake's folder: the script names where sleep is,
    // or a shell that gets that far before the kill would exit 127 instead.
    FakeOpener opener("PATH=/usr/bin:/bin exec sleep 30\n");
    auto [ctx, cancel] = Context::Background().WithCancel();
    auto cmd = NewCommand(ctx, "https://example.invalid/");
    // Cancelled before Run starts, so the child is killed as soon as the stop callback is
    // registered. Run's own context never ends, which leaves the command's context as the only
    // cause.
    cancel();
    EXPECT_EQ(browser::Run(Context::Background(), nullptr, *cmd).Message().rfind("signal: Killed", 0), 0u);
  }
  fs::testing::TempDir empty;
  const char* old = ::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", empty.path().c_str(), 1);
  EXPECT_FALSE(NewCommand(Context::Background(), "x").ok());
  ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace tarvix::browser
