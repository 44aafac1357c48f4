/*
 * Tests the wait from the outside: a scripted service supplies the poll answers, a string writer
 * collects what the view draws, and a pipe stands in for the keyboard. Most checks split the
 * collected text at the redraw codes and compare frames, together with the returned error. The
 * loop and its poll thread run for real, so a script with a running answer before the finished one
 * takes about a second.
 */
#include "cli/interactive/operationwait/wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <regex>

#include "cli/errors/exit_code.h"
#include "cli/interactive/operationwait/progress_view.h"
#include "cli/interactive/operationwait/testing_operation.h"

namespace tarvix::operationwait {
namespace {

using namespace testing;
using Answers = std::deque<Result<std::shared_ptr<const pb::Operation>>>;

// The last frame the view drew: what follows its last erase.
std::string lastFrame(const std::string& out) {
  size_t at = out.rfind("\x1b[J");
  // Skips the 3 bytes of the erase code. Output without one holds a single frame and is returned
  // whole.
  return at == std::string::npos ? out : out.substr(at + 3);
}

// Every frame the view wrote, in order: the first, then what follows each
// return to the start of the frame before.
std::vector<std::string> framesWritten(const std::string& out) {
  static const std::regex redraw("\r\x1b\\[[0-9]+A\x1b\\[J");
  // Submatch -1 selects the text between the matches, so "A", a redraw code and "B" give the
  // frames A and B.
  return {std::sregex_token_iterator(out.begin(), out.end(), redraw, -1), std::sregex_token_iterator()};
}

struct Pipe {
  int fds[2] = {-1, -1};
  // EXPECT rather than ASSERT, which returns from the function and so does not compile in a
  // constructor.
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
};

// Settings that turn the view on without a real terminal. Colour is off so that frames compare as
// plain text, and the fixed size keeps the result independent of the window the tests run in. A
// keyFd of -1 means no keyboard.
WaitOptions viewOptions(std::shared_ptr<io::StringWriter> out, int keyFd) {
  WaitOptions o;
  o.writer = std::move(out);
  o.interactive = true;
  o.progressEnabled = true;
  o.stdoutIsTerminal = true;
  o.color = false;
  o.keyFd = keyFd;
  o.size = term::Size{80, 24};
  return o;
}

// The view is asked for, yet the null check comes first, so not even a first frame may appear.
TEST(WaitTest, NilOperationWritesNothing) {
  auto out = std::make_shared<io::StringWriter>();
  auto got = WaitWithProgress(Context::Background(), nullptr, viewOptions(out, -1));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "operation is nil");
  EXPECT_EQ(out->str(), "");
}

TEST(WaitTest, PlainWaitWritesNothing) {
  struct Case {
    std::string name;
    // Unset leaves the choice to the other settings; the second case sets it to true and expects
    // progress being off to win.
    std::optional<bool> interactive;
    bool progress;
    bool stdoutTerminal;
  };
  const std::vector<Case> cases = {
      {"standard output not a terminal", std::nullopt, true, false},
      {"--no-progress overrides interactivity", true, false, true},
  };
  for (const auto& c : cases) {
    // The operation starts as running and the first answer finishes it, so the silent path has to
    // ask the service to succeed.
    auto service = std::make_shared<ScriptedService>(Answers{std::shared_ptr<const pb::Operation>(FinishedMessage(0, ""))});
    auto out = std::make_shared<io::StringWriter>();
    WaitOptions o = viewOptions(out, -1);
    o.interactive = c.interactive;
    o.progressEnabled = c.progress;
    o.stdoutIsTerminal = c.stdoutTerminal;
    auto got = WaitWithProgress(Context::Background(), NewOperation(RunningMessage(), service), o);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_TRUE((*got)->Done()) << c.name;
    EXPECT_EQ(out->str(), "") << c.name;
  }
}

TEST(WaitTest, ViewEndings) {
  struct Case {
    std::string name;
    Answers answers;
    bool pressCtrlC;
    std::string lastFrame;
    std::string err;  // empty: success
  };
  // A last answer of running repeats without end, so in the Ctrl+C case the service cannot finish
  // the wait and the key has to.
  auto running = std::shared_ptr<const pb::Operation>(RunningMessage());
  const std::vector<Case> cases = {
      {"done after a poll",
       {running, std::shared_ptr<const pb::Operation>(FinishedMessage(0, ""))},
       false,
       "Operation completed successfully: op-1\ncompleted successfully: Create instance\n",
       ""},
      {"operation failed",
       {std::shared_ptr<const pb::Operation>(FinishedMessage(13, "boom"))},
       false,
       "Operation failed: op-1\nfailed: Create instance\n",
       "operation failed [id=op-1, code=13]: boom"},
      {"poll error",
       {errors::New("permission denied")},
       false,
       "Stopped waiting for operation op-1; it may still be running\nstopped waiting: Create instance\n",
       "can't get operation: permission denied"},
      {"Ctrl+C",
       {running},
       true,
       "Stopped waiting for operation op-1; it may still be running\nstopped waiting: Create instance\n",
       "cancelled by user"},
  };
  for (const auto& c : cases) {
    auto service = std::make_shared<ScriptedService>(c.answers);
    auto out = std::make_shared<io::StringWriter>();
    // The write end stays open during the wait, so in the cases without a key the view sees a
    // silent keyboard, not one that has ended.
    Pipe keys;
    // Written before the wait starts, so the byte is readable in the loop's first round. The pipe
    // is not a terminal, so this also covers reading keys without raw mode.
    if (c.pressCtrlC) ASSERT_EQ(::write(keys.fds[1], "\x03", 1), 1);
    auto got = WaitWithProgress(Context::Background(), NewOperation(RunningMessage(), service),
                                viewOptions(out, keys.fds[0]));
    if (c.err.empty()) {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.err) << c.name;
      // A stopped wait is a plain error, of none of the CLI's kinds.
      if (c.pressCtrlC) EXPECT_EQ(clierrors::ExitCode(got.error()), 1) << c.name;
    }
    EXPECT_EQ(lastFrame(out->str()), c.lastFrame) << c.name;
  }
}

// A second between two polls: the spinner ticks, each tick a new frame,
// and no frame is written twice in a row (the view drew the same frame
// about 160 times a second, spinning before each tick).
TEST(WaitTest, WritesAFrameOnlyWhenItChanges) {
  auto running = std::shared_ptr<const pb::Operation>(RunningMessage());
  auto service = std::make_shared<ScriptedService>(
      Answers{running, std::shared_ptr<const pb::Operation>(FinishedMessage(0, ""))});
  auto out = std::make_shared<io::StringWriter>();
  auto got = WaitWithProgress(Context::Background(), NewOperation(RunningMessage(), service), viewOptions(out, -1));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  const std::vector<std::string> frames = framesWritten(out->str());
  // The least that shows a redraw in between: the first frame, one spinner tick and the closing
  // frame.
  ASSERT_GE(frames.size(), 3u) << out->str();
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_NE(frames[i], frames[i - 1]) << "frame " << i << " of " << frames.size() << " written again";
  }
  EXPECT_EQ(lastFrame(out->str()), "Operation completed successfully: op-1\ncompleted successfully: Create instance\n");
}

// The wait for the next tick is never cut short to 0 while the tick is
// still ahead.
TEST(WaitTest, PollTimeoutRoundsUp) {
  using std::chrono::microseconds, std::chrono::milliseconds, std::chrono::nanoseconds, std::chrono::hours;
  struct Case {
    Clock::duration untilTick;
    int want;
  };
  // Covers both sides of the rounding and both clamps: 999 microseconds give 1, 1 ms and 1 ns give
  // 2, and an overdue tick gives 0. A hundred years are about 3.15 trillion ms, beyond an int, and
  // give INT_MAX.
  const std::vector<Case> cases = {
      {nanoseconds(1), 1},       {microseconds(999), 1}, {milliseconds(1), 1},
      {milliseconds(1) + nanoseconds(1), 2}, {milliseconds(300), 300}, {Clock::duration::zero(), 0},
      {-milliseconds(5), 0},     {hours(24 * 365 * 100), INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pollTimeout(c.untilTick), c.want) << std::chrono::duration_cast<nanoseconds>(c.untilTick).count() << " ns";
  }
}

TEST(WaitTest, CancelledContextIsNotDrawnAsSuccess) {
  auto service = std::make_shared<ScriptedService>(Answers{std::shared_ptr<const pb::Operation>(RunningMessage())});
  auto out = std::make_shared<io::StringWriter>();
  auto [ctx, cancel] = Context::Background().WithCancel();
  // The context has ended before the wait begins, so the poll task reports its error instead of an
  // operation. The script holds only a running answer, so a success frame could come only from
  // mistaking that error for completion.
  cancel();
  auto got = WaitWithProgress(ctx, NewOperation(RunningMessage(), service), viewOptions(out, -1));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(lastFrame(out->str()),
            "Stopped waiting for operation op-1; it may still be running\nstopped waiting: Create instance\n");
}

TEST(WaitTest, AlreadyDoneWritesOneLine) {
  // Any request would get this error, and the count below shows that none was made.
  auto service = std::make_shared<ScriptedService>(Answers{errors::New("no poll expected")});
  auto out = std::make_shared<io::StringWriter>();
  auto got = WaitWithProgress(Context::Background(), NewOperation(FinishedMessage(5, "gone"), service),
                              viewOptions(out, -1));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "operation failed [id=op-1, code=5]: gone");
  // The whole output is compared, not the last frame: an operation already done is written once,
  // with no cursor or erase codes.
  EXPECT_EQ(out->str(), "failed: Create instance\n");
  EXPECT_EQ(service->Gets(), 0);
}

}  // namespace
}  // namespace tarvix::operationwait
