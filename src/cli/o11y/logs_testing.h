// A log command run in-process against the fake log server: the options a
// command would fill, with captured streams, a clock that moves only when
// the command waits, and a scripted bucket prompt.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/headers/container.h"
#include "cli/o11y/logs.h"
#include "cli/output/format/outputformat.h"
#include "o11y/logssdk/fake_client_testing.h"

namespace tarvix::o11y::testing {

using logssdk::testing::kBase;
using logssdk::testing::kSecond;

// A captured output that counts its writes and, when asked, claims a
// pseudo-terminal's descriptor as its own, so that the code under test
// takes it for a terminal.
class CapturedOutput : public io::StringWriter {
 public:
  explicit CapturedOutput(bool terminal = false) {
    if (!terminal) return;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      tty_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    EXPECT_GE(tty_, 0) << "no pseudo-terminal";
  }
  ~CapturedOutput() override {
    if (tty_ >= 0) ::close(tty_);
    if (master_ >= 0) ::close(master_);
  }
  Error Write(std::string_view data) override {
    ++writes;
    return io::StringWriter::Write(data);
  }
  int Fd() const override { return tty_; }

  size_t writes = 0;

 private:
  int master_ = -1;
  int tty_ = -1;
};

struct Harness {
  logssdk::testing::FakeLogAPI api;
  std::shared_ptr<CapturedOutput> out = std::make_shared<CapturedOutput>();
  std::shared_ptr<io::StringWriter> err = std::make_shared<io::StringWriter>();
  std::shared_ptr<headers::Container> container = std::make_shared<headers::Container>();
  RunOptions opts;
  // The clock: kBase + 3000 s, moved on by every wait.
  TimePoint now = TimePoint(std::chrono::nanoseconds(kBase + 3000 * kSecond));
  std::vector<std::chrono::nanoseconds> waits;
  // Runs at each wait; true ends the wait as a finished context would.
  std::function<bool(const Context&)> onWait = [](const Context&) { return false; };
  std::vector<std::vector<std::string>> prompts;
  Result<int> promptAnswer = 0;

  explicit Harness(logfake::DataSet data = {}) : api(std::move(data)) {
    opts.ctx = headers::ContextWithContainer(Context::Background(), container);
    opts.out = out;
    opts.err = err;
    opts.timing.now = [this] { return now; };
    opts.timing.sleep = [this](const Context& ctx, std::chrono::nanoseconds d) {
      waits.push_back(d);
      now += d;
      return onWait(ctx);
    };
    opts.timing.random = [] { return 0.5; };
    opts.selectItem = [this](std::string_view label, const std::vector<std::string>& items) {
      std::vector<std::string> seen = {std::string(label)};
      seen.insert(seen.end(), items.begin(), items.end());
      prompts.push_back(seen);
      return promptAnswer;
    };
  }

  void format(const char* value) {
    auto f = std::make_shared<cli::OutputFormat>();
    ASSERT_FALSE(f->Set(value)) << value;
    opts.format = f;
  }

  std::vector<std::string> outLines() const {
    std::vector<std::string> lines;
    std::string s = out->str();
    size_t start = 0;
    for (size_t i; (i = s.find('\n', start)) != std::string::npos; start = i + 1)
      lines.push_back(s.substr(start, i - start));
    return lines;
  }
};

}  // namespace tarvix::o11y::testing
