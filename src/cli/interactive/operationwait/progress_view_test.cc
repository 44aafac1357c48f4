/*
 * Checks whole frames of the progress view, its step selection and the cleaning of descriptions. A
 * scripted service stands in for the remote side and the clock is a fixed number, so the frames
 * can be compared character by character. A fixture bundles the service, the operation and a model
 * that shares this operation; polling the operation and then reporting the result to the model are
 * two separate steps, in that order. The table tests bring a fresh fixture to one of several
 * endings and compare both the text and, without a tracker, the resulting error.
 */
#include "cli/interactive/operationwait/progress_view.h"

#include <gtest/gtest.h>

#include "cli/interactive/operationwait/options.h"
#include "cli/interactive/operationwait/testing_operation.h"
#include "sdk/pipeline/timeout.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::operationwait {
namespace {

using namespace testing;
using std::chrono::seconds;

TimePoint at(int64_t unix) { return TimePoint(seconds(unix)); }

// Colour is off, so the expected frames contain no escape sequences.
LineSettings plainSettings() {
  WaitOptions o;
  o.color = false;
  o.stdoutIsTerminal = false;
  o.progressEnabled = true;
  return resolveOptions(o, nullptr).line;
}

void setTime(google::protobuf::Timestamp* ts, int64_t unix) { ts->set_seconds(unix); }

// An operation whose tracker stands at 3 of 10 ticks, with a finished step
// and a running one.
std::shared_ptr<pb::Operation> withTracker(std::shared_ptr<pb::Operation> m) {
  auto* t = m->mutable_progress_tracker();
  t->set_description("Creating");
  setTime(t->mutable_started_at(), 1700000000);
  setTime(t->mutable_estimated_finished_at(), 1700000100);
  t->mutable_work_done()->set_total_tick_count(10);
  t->mutable_work_done()->set_done_tick_count(3);
  auto* net = t->add_steps();
  net->set_description("Network");
  setTime(net->mutable_started_at(), 1700000000);
  setTime(net->mutable_finished_at(), 1700000010);
  auto* disk = t->add_steps();
  disk->set_description("Boot disk");
  setTime(disk->mutable_started_at(), 1700000010);
  disk->mutable_work_done()->set_total_tick_count(4);
  disk->mutable_work_done()->set_done_tick_count(1);
  return m;
}

// The model and op refer to the same operation, so what a test polls through op is what the model
// reads at its next PollResult.
struct Fixture {
  std::shared_ptr<ScriptedService> service;
  std::shared_ptr<operations::Operation> op;
  ProgressModel model;
};

// The first message is the state at the start, and polled is the single answer the service has
// ready, so a test built on this can poll once.
Fixture make(std::shared_ptr<pb::Operation> first, std::shared_ptr<pb::Operation> polled) {
  auto service = std::make_shared<ScriptedService>(
      std::deque<Result<std::shared_ptr<const pb::Operation>>>{std::shared_ptr<const pb::Operation>(polled)});
  auto op = NewOperation(first, service);
  // The clock stands 65 s after the tracker's start and 35 s before its estimated end, which gives
  // the "elapsed 1m5s, eta 35s" in the frames below.
  ProgressModel model(op, plainSettings(), std::string(kProgressBarFrames), at(1700000065));
  model.Resize(80, 24);
  return Fixture{service, op, std::move(model)};
}

// Applies the way the view ends to the model.
enum class Ending { Running, Succeeded, Failed, Interrupted, PollFailed };

// A failed ASSERT leaves only this function; the calling test goes on and compares its frame all
// the same.
void end(Fixture& f, Ending e) {
  switch (e) {
    case Ending::Running:
      return;
    case Ending::Succeeded:
    case Ending::Failed:
      // Success and failure share this path, because the outcome lies in the message the caller
      // scripted. The poll has to come first: PollResult only reads what the operation already
      // holds.
      ASSERT_TRUE(f.op->Poll(Context::Background()).ok());
      ASSERT_TRUE(f.model.PollResult(Error(), at(1700000065)));
      return;
    case Ending::Interrupted:
      f.model.Interrupt();
      return;
    case Ending::PollFailed:
      // The error is handed to the model directly, without a poll, so the operation itself still
      // counts as running.
      ASSERT_TRUE(f.model.PollResult(errors::New("can't get operation: unavailable"), at(1700000065)));
      return;
  }
}

TEST(ProgressViewTest, FramesWithoutTracker) {
  struct Case {
    std::string name;
    Ending ending;
    std::string frame;
    std::string outcome;  // empty: none
  };
  // Without a tracker a frame is the header and one line. In both stopped cases the words for
  // success must not appear, and the outcome is the reason for stopping.
  const std::vector<Case> cases = {
      {"running", Ending::Running, "Waiting for operation op-1\nCreate instance ⠈⠁\n", ""},
      {"succeeded", Ending::Succeeded,
       "Operation completed successfully: op-1\ncompleted successfully: Create instance\n", ""},
      {"failed", Ending::Failed, "Operation failed: op-1\nfailed: Create instance\n",
       "operation failed [id=op-1, code=9]: precondition"},
      {"Ctrl+C is not a success", Ending::Interrupted,
       "Stopped waiting for operation op-1; it may still be running\nstopped waiting: Create instance\n",
       "cancelled by user"},
      {"poll error is not a success", Ending::PollFailed,
       "Stopped waiting for operation op-1; it may still be running\nstopped waiting: Create instance\n",
       "can't get operation: unavailable"},
  };
  for (const auto& c : cases) {
    // The finished message is scripted for the running and stopped cases too, but these never poll
    // and so never see it.
    auto polled = c.ending == Ending::Failed ? FinishedMessage(9, "precondition") : FinishedMessage(0, "");
    Fixture f = make(RunningMessage(), polled);
    end(f, c.ending);
    EXPECT_EQ(f.model.View(), c.frame) << c.name;
    Error got = f.model.Outcome();
    EXPECT_EQ(got ? got.Message() : "", c.outcome) << c.name;
  }
}

TEST(ProgressViewTest, FramesWithTracker) {
  struct Case {
    std::string name;
    Ending ending;
    std::vector<std::string> lines;
  };
  // At 80 columns a bar has 10 cells between its caps: 1 of 4 fills 2.5 of them, 3 of 10 fills
  // three. In the successful case the tracker still stands at 3 of 10 and the disk step has no
  // finish time, yet both lines show full counts and a tick.
  const std::vector<Case> cases = {
      {"running",
       Ending::Running,
       {"Waiting for operation op-1", "✓  - Network", "⠈⠁ - 1/4 25%:▕██▌       ▏Boot disk",
        "⠈⠁ 3/10 30%:▕███       ▏Creating elapsed 1m5s, eta 35s"}},
      {"succeeded",
       Ending::Succeeded,
       {"Operation completed successfully: op-1", "✓  - Network", "✓  - 4/4 100%: Boot disk",
        "✓  10/10 100%: Creating elapsed 1m5s"}},
      // The bar and the remaining time stay; nothing carries a tick that
      // has not finished, and no spinner turns.
      {"interrupted",
       Ending::Interrupted,
       {"Stopped waiting for operation op-1; it may still be running", "✓  - Network",
        "   - 1/4 25%:▕██▌       ▏Boot disk", "stopped waiting 3/10 30%:▕███       ▏Creating elapsed 1m5s, eta 35s"}},
      {"poll failed",
       Ending::PollFailed,
       {"Stopped waiting for operation op-1; it may still be running", "✓  - Network",
        "   - 1/4 25%:▕██▌       ▏Boot disk", "stopped waiting 3/10 30%:▕███       ▏Creating elapsed 1m5s, eta 35s"}},
  };
  for (const auto& c : cases) {
    auto done = withTracker(FinishedMessage(0, ""));
    done->mutable_progress_tracker()->clear_estimated_finished_at();
    Fixture f = make(withTracker(RunningMessage()), done);
    end(f, c.ending);
    std::string want;
    for (const auto& l : c.lines) want += l + "\n";
    EXPECT_EQ(f.model.View(), want) << c.name;
  }
}

TEST(ProgressViewTest, PollOutcomes) {
  Fixture f = make(RunningMessage(), RunningMessage());
  // The time-out is reported without a poll, which leaves the one scripted answer for the Poll
  // below.
  EXPECT_FALSE(f.model.PollResult(pipeline::NewTimeoutError(errors::New("deadline exceeded")), at(1700000066)))
      << "a request time-out keeps the view running";
  EXPECT_FALSE(f.model.stopped());
  ASSERT_TRUE(f.op->Poll(Context::Background()).ok());
  EXPECT_FALSE(f.model.PollResult(Error(), at(1700000067))) << "still running";
  EXPECT_FALSE(f.model.Outcome());
}

TEST(ProgressViewTest, AlreadyDoneBeforeAnySize) {
  // The script holds an error instead of an answer, and the count at the end confirms that nobody
  // asked for it.
  auto service = std::make_shared<ScriptedService>(std::deque<Result<std::shared_ptr<const pb::Operation>>>{
      errors::New("no poll expected")});
  ProgressModel model(NewOperation(FinishedMessage(0, ""), service), plainSettings(),
                      std::string(kProgressBarFrames), at(1700000065));
  // Called with no Resize before it, so View takes the path for an unknown size: one line and no
  // header.
  model.MarkDone();
  EXPECT_EQ(model.View(), "completed successfully: Create instance\n");
  EXPECT_EQ(service->Gets(), 0);
}

TEST(ProgressViewTest, StepRowsFollowTerminalHeight) {
  struct Case {
    std::string name;
    int rows;
    size_t steps;
  };
  // Five rows are held back from the height: 10 rows leave room for 5 of the 8 steps, and 24 leave
  // 19, more than there are.
  const std::vector<Case> cases = {{"5 rows: no steps", 5, 0}, {"10 rows: five steps", 10, 5}, {"24 rows: all", 24, 8}};
  for (const auto& c : cases) {
    auto m = withTracker(RunningMessage());
    auto* t = m->mutable_progress_tracker();
    t->clear_steps();
    for (int i = 0; i < 8; ++i) {
      auto* s = t->add_steps();
      s->set_description("step " + std::to_string(i));
      setTime(s->mutable_started_at(), 1700000000 + i);
    }
    Fixture f = make(m, m);
    // The height is passed in directly, so the 24 rows set by the fixture play no part.
    EXPECT_EQ(f.model.renderSteps(80, c.rows).size(), c.steps) << c.name;
  }
}

TEST(ProgressViewTest, HeaderIsCutToWidth) {
  Fixture f = make(RunningMessage("operation-with-a-rather-long-identifier"), RunningMessage());
  std::string h = f.model.headerLine(20);
  // Nineteen characters and the ellipsis make 20. The ellipsis takes three bytes in UTF-8, so a
  // limit counted in bytes would cut earlier.
  EXPECT_EQ(h, "Waiting for operati…");
  EXPECT_EQ(runeLen(h), 20u);
}

// A 0 stands for a time that is not set, so a step made with finished at 0 counts as unfinished.
StepSnapshot step(std::string d, int64_t started, int64_t finished) {
  return StepSnapshot{std::move(d), started ? at(started) : TimePoint{}, finished ? at(finished) : TimePoint{}, {}};
}

TEST(ProgressViewTest, SelectSteps) {
  struct Case {
    std::string name;
    std::vector<StepSnapshot> steps;
    int limit;
    std::vector<std::string> want;
  };
  // The inputs are out of order, so a selection that merely kept the given order would fail. In
  // the second case two unfinished steps leave room for three finished ones, and f1, the earliest
  // to finish, drops out.
  const std::vector<Case> cases = {
      {"eight unfinished, limit 5: earliest started first",
       {step("h", 8, 0), step("g", 7, 0), step("f", 6, 0), step("e", 5, 0), step("d", 4, 0), step("c", 3, 0),
        step("b", 2, 0), step("a", 1, 0)},
       5,
       {"a", "b", "c", "d", "e"}},
      {"two unfinished, four finished: latest finished, oldest first, then unfinished",
       {step("f1", 1, 10), step("f2", 1, 20), step("u1", 5, 0), step("f3", 1, 30), step("f4", 1, 40),
        step("u0", 4, 0)},
       5,
       {"f2", "f3", "f4", "u0", "u1"}},
      {"equal times by description", {step("b", 1, 0), step("a", 1, 0)}, 5, {"a", "b"}},
      {"no limit", {step("a", 1, 0)}, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& s : selectSteps(c.steps, c.limit)) got.push_back(s.Description);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(ProgressViewTest, SanitizeDescription) {
  struct Case {
    std::string in, want;
  };
  // Carriage returns vanish, the first line feed cuts the text and leaves an ellipsis, and a tab
  // stays. Other control characters come out as visible escapes, so the raw string expects a real
  // backslash. The literal is split before "disk" because the compiler would otherwise read the d
  // as a further digit of the hex escape.
  const std::vector<Case> cases = {
      {"\r\nrest", "…"}, {"first\nsecond", "first…"}, {"a\rb", "ab"}, {"plain", "plain"},
      {"\x1b]0;owned\x07" "disk\x1b[2J", R"(\x1b]0;owned\adisk\x1b[2J)"}, {"tab\tkept", "tab\tkept"}};
  for (const auto& c : cases) EXPECT_EQ(sanitizeDescription(c.in, kEllipsis), c.want) << c.in;
}

// A held secret in a description is hidden before the line is cut at its
// first line feed or at the terminal's width: a cut through the value
// would leave a part of it that no later search finds.
TEST(ProgressViewTest, HidesHeldSecretsBeforeCuttingTheLine) {
  const std::string held = "tv1.progress-SECRET-4711";
  // Has to come before the calls below, which can hide only a value that is already registered.
  secrets::HeldSecrets().Add(held);
  struct Case {
    std::string in, want;
  };
  // In the second case the value is broken by a line feed and indentation and must still be
  // recognised as one. Only the later line feed then cuts the text, which is why the ellipsis
  // follows "here".
  const std::vector<Case> cases = {
      {"desc " + held + " here", "desc **HIDDEN** here"},
      {"desc tv1.progress-SEC\n    RET-4711 here\nmore", "desc **HIDDEN** here…"},
      {"\x1b[2J" + held, R"(\x1b[2J**HIDDEN**)"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeDescription(c.in, kEllipsis), c.want) << c.in;

  auto m = withTracker(RunningMessage());
  m->mutable_progress_tracker()->set_description("Creating " + held);
  Fixture f = make(m, m);
  // The narrow widths make the cut fall at different places in the line. The search looks for just
  // the first characters of the value, so a leftover beginning of it is caught as well as the
  // whole.
  for (int width : {20, 24, 30, 80}) {
    f.model.Resize(width, 24);
    const std::string view = f.model.View();
    EXPECT_EQ(view.find("tv1.pr"), std::string::npos) << width << ": " << view;
  }
}

}  // namespace
}  // namespace tarvix::operationwait
