/*
 * Checks how progress is computed and how it follows polling. withTracker builds a valid message
 * with a chosen tracker, and oneAnswer supplies the message that the next Poll stores. Fractions
 * are compared exactly, with time passed in through TimeFractionAt so that no result depends on
 * the clock.
 */
#include <gtest/gtest.h>

#include <deque>

#include "sdk/operations/operation.h"
#include "tarvix/common/v1/operation_service.pb.h"

namespace tarvix::operations {
namespace {

namespace pb = common::v1;

Time at(int64_t seconds) { return Time(std::chrono::seconds(seconds)); }

// The tracker is created only when fill is set, so a null fill gives an operation without one. The
// ID and created_at are there to pass the check in New.
std::shared_ptr<pb::Operation> withTracker(std::function<void(pb::ProgressTracker&)> fill) {
  auto m = std::make_shared<pb::Operation>();
  m->set_id("op-1");
  m->mutable_created_at()->set_seconds(1000);
  if (fill) fill(*m->mutable_progress_tracker());
  return m;
}

// Gives the same stored message on each Get, however often it is polled.
class oneAnswer : public OperationServiceClient {
 public:
  explicit oneAnswer(std::shared_ptr<const pb::Operation> next) : next_(std::move(next)) {}
  Result<std::shared_ptr<const pb::Operation>> Get(const Context&, const pb::GetOperationRequest&,
                                                   const pipeline::CallOptions&) override {
    return next_;
  }
  Result<std::shared_ptr<pb::ListOperationsResponse>> List(const Context&, const pb::ListOperationsRequest&,
                                                           const pipeline::CallOptions&) override {
    return errors::New("not used");
  }

 private:
  std::shared_ptr<const pb::Operation> next_;
};

TEST(ProgressTest, TimeFraction) {
  auto startAndEstimate = [](int64_t start, int64_t estimate) {
    return [=](pb::ProgressTracker& t) {
      t.mutable_started_at()->set_seconds(start);
      t.mutable_estimated_finished_at()->set_seconds(estimate);
    };
  };
  struct Case {
    std::string name;
    std::function<void(pb::ProgressTracker&)> fill;
    int64_t now;
    Fraction want;
  };
  // When start and estimate are both 100, 99 counts as before the start and 101 as after the
  // estimate. At exactly 100 neither test applies and the span is 0, so the fraction is unknown.
  const std::vector<Case> cases = {
      {"half way", startAndEstimate(100, 200), 150, {0.5, true}},
      {"before the start", startAndEstimate(100, 200), 50, {0, true}},
      {"after the estimate", startAndEstimate(100, 200), 250, {1, true}},
      {"estimate at the start, before", startAndEstimate(100, 100), 99, {0, true}},
      {"estimate at the start, after", startAndEstimate(100, 100), 101, {1, true}},
      {"estimate at the start, at that instant", startAndEstimate(100, 100), 100, {0, false}},
      {"no estimate", [](pb::ProgressTracker& t) { t.mutable_started_at()->set_seconds(1); }, 5, {0, false}},
  };
  for (const auto& c : cases) {
    // A null service is enough because nothing here polls.
    auto op = New(withTracker(c.fill), nullptr);
    ASSERT_TRUE(op.ok()) << c.name;
    auto tracker = (*op)->ProgressTracker();
    ASSERT_NE(tracker, nullptr) << c.name;
    EXPECT_EQ(tracker->TimeFractionAt(at(c.now)), c.want) << c.name;
  }
}

TEST(ProgressTest, WorkFractionAndSteps) {
  auto m = withTracker([](pb::ProgressTracker& t) {
    t.set_description("copying");
    t.mutable_work_done()->set_total_tick_count(4);
    t.mutable_work_done()->set_done_tick_count(3);
    auto* s = t.add_steps();
    s->set_description("step 1");
    s->mutable_work_done()->set_total_tick_count(2);
    s->mutable_work_done()->set_done_tick_count(1);
    t.add_steps()->set_description("step 2");
  });
  // The copy keeps the tracker at 3 of 4 ticks and gains only an empty status, so the later jump
  // from 0.75 to 1 must come from the status.
  auto done = std::make_shared<pb::Operation>(*m);
  done->mutable_status();
  auto op = New(m, std::make_shared<oneAnswer>(done));
  ASSERT_TRUE(op.ok());
  auto tracker = (*op)->ProgressTracker();
  EXPECT_EQ(tracker->Description(), "copying");
  EXPECT_EQ(tracker->WorkFraction(), (Fraction{0.75, true}));
  auto steps = tracker->Steps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->WorkFraction(), (Fraction{0.5, true}));
  EXPECT_EQ(steps[1]->WorkFraction(), (Fraction{0, false}));
  EXPECT_EQ(steps[1]->Description(), "step 2");

  ASSERT_TRUE((*op)->Poll(Context::Background()).ok());
  EXPECT_TRUE((*op)->Successful()) << "an empty status is a successful one";
  EXPECT_EQ(tracker->WorkFraction(), (Fraction{1, true})) << "the tracker reads the newest message";
  // The tracker has no start or estimate, which would normally make this unknown; the status is
  // looked at first.
  EXPECT_EQ(tracker->TimeFractionAt(at(0)), (Fraction{1, true}));
  // Steps are fetched again from the new message, where step 1 still has 1 of 2 ticks. A finished
  // operation doesn't lift its steps to 1.
  EXPECT_EQ(tracker->Steps()[0]->WorkFraction(), (Fraction{0.5, true})) << "steps keep their own fractions";

  // Work that is present but has a total of 0 ticks is unknown, not zero progress.
  auto zero = New(withTracker([](pb::ProgressTracker& t) { t.mutable_work_done(); }), nullptr);
  EXPECT_EQ((*zero)->ProgressTracker()->WorkFraction(), (Fraction{0, false}));
}

TEST(ProgressTest, EstimatedFinishAndLateTracker) {
  // The three candidate times descend, 500, 400 and 300, so each result shows which field was
  // chosen: first the operation's finish over the estimate, then the tracker's finish over both.
  auto m = withTracker([](pb::ProgressTracker& t) { t.mutable_estimated_finished_at()->set_seconds(500); });
  m->mutable_finished_at()->set_seconds(400);
  auto op = New(m, nullptr);
  EXPECT_EQ((*op)->ProgressTracker()->EstimatedFinishedAt(), at(400)) << "the operation's finish before the estimate";
  m->mutable_progress_tracker()->mutable_finished_at()->set_seconds(300);
  op = New(m, nullptr);
  EXPECT_EQ((*op)->ProgressTracker()->EstimatedFinishedAt(), at(300));

  auto plain = withTracker(nullptr);
  plain->clear_progress_tracker();
  auto later = withTracker([](pb::ProgressTracker& t) { t.set_description("now with progress"); });
  auto polled = New(plain, std::make_shared<oneAnswer>(later));
  ASSERT_TRUE(polled.ok());
  EXPECT_EQ((*polled)->ProgressTracker(), nullptr);
  ASSERT_TRUE((*polled)->Poll(Context::Background()).ok());
  // A null tracker isn't remembered: after a poll brings progress, ProgressTracker has to be
  // called again to get one.
  ASSERT_NE((*polled)->ProgressTracker(), nullptr);
  EXPECT_EQ((*polled)->ProgressTracker()->Description(), "now with progress");
}

}  // namespace
}  // namespace tarvix::operations
