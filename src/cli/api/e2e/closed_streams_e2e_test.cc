// End-to-end tests of a run started with a standard stream closed (`<&-`,
// `>&-`, `2>&-`): the files the run opens, its log file first, never take the
// stream's place, so nothing meant for the stream lands in them and a closed
// input reads as its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix {
namespace {

constexpr const char* kToken = "e2e-closed-streams-token";

class ClosedStreamsE2E : public GeneratedE2E {
 protected:
  ClosedStreamsE2E() : GeneratedE2E({.token = kToken}) {}
};

TEST_F(ClosedStreamsE2E, EachClosedStreamStaysClosed) {
  // get-access-token checks the token it prints.
  answer("/tarvix.iam.v1.ProfileService/Get", "{}");
  struct Case {
    const char* name;
    int fd;
    std::vector<std::string> args;
    int wantExit;  // of the run with the stream closed
  };
  const Case cases[] = {
      // The token's first write fails, as any write to a closed output.
      {"standard output", STDOUT_FILENO, {"iam", "get-access-token"}, 5},
      // The command keeps its own status; its report goes nowhere.
      {"standard error", STDERR_FILENO, {"compute", "disk", "get", "computedisk-e00missing"}, 13},
      // A prompt reads the end of input, as from /dev/null.
      {"standard input", STDIN_FILENO, {"compute", "disk", "create", "-i"}, 2},
  };
  for (const Case& c : cases) {
    // The same run with every stream open (standard input at its end) shows
    // what the command writes.
    auto open = run(c.args);
    // Its first line (the error report's is "Error: ..."; a later one
    // names the trace of the run).
    const std::string output = c.fd == STDOUT_FILENO ? open.out : open.err;
    const std::string written = output.substr(0, output.find('\n'));
    ASSERT_FALSE(written.empty()) << c.name << ": the open run wrote nothing; " << open.exitCode << " " << open.err;

    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto opts = options(c.args);
    opts.closedFds = {c.fd};
    auto closed = runWith(opts);
    EXPECT_EQ(closed.exitCode, c.wantExit) << c.name << ": " << closed.err;
    const std::string logs = logFiles();
    EXPECT_FALSE(logs.empty()) << c.name << ": the run wrote no log file";
    if (c.fd == STDIN_FILENO) {
      EXPECT_EQ(closed.exitCode, open.exitCode) << c.name;
      EXPECT_EQ(closed.err, open.err) << c.name;
      EXPECT_EQ(closed.out, open.out) << c.name;
    } else {
      EXPECT_FALSE(contains(logs, written)) << c.name << ": the log file holds what was written:\n" << logs;
    }
    EXPECT_FALSE(contains(logs, kToken)) << c.name;
  }
}

// A reader that quits early (`| head -1`) takes the first line and closes
// the pipe; the rest of a result larger than the pipe holds cannot be
// written, which ends the run as a failed write (5), reported nowhere. A
// script sees that status under `set -o pipefail`, and head's 0 without it.
TEST_F(ClosedStreamsE2E, AReaderThatQuitsEarly) {
  const std::string id = "computedisk-e00large";
  answer("/tarvix.compute.v1.DiskService/Get",
         R"({"metadata":{"id":")" + id + R"(","name":")" + std::string(1 << 20, 'x') + R"("}})");
  struct Case {
    std::string shellOptions;
    int wantExit;
  };
  const Case cases[] = {{"-o pipefail", 5}, {"", 0}};
  for (const Case& c : cases) {
    auto opts = options({});
    opts.env["TARVIX"] = testing::TarvixBinary();
    opts.args = {"-c", "set " + (c.shellOptions.empty() ? std::string("+o pipefail") : c.shellOptions) +
                           "; \"$TARVIX\" compute disk get " + id + " 2>err.txt | head -1; echo \"status=$?\""};
    auto r = testing::RunProcess("/bin/bash", opts);
    EXPECT_EQ(r.out, "metadata:\nstatus=" + std::to_string(c.wantExit) + "\n") << c.shellOptions << r.err;
    std::ifstream err(home_ + "/err.txt");
    const std::string reported((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(contains(reported, "Error")) << c.shellOptions << ": " << reported;
  }
}

}  // namespace
}  // namespace tarvix
