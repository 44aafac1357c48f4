// Following a job with the service calls and the log stream replaced and
// times in milliseconds: the poller, the follower and Ctrl+C together.
#include "cli/custom/ai/run_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "cli/errors/exit_code.h"
#include "tarvix/ai/v1/job.pb.h"

namespace tarvix::ai {
namespace {

using ai::v1::JobStatus;
using namespace std::chrono_literals;

// Locked because the poller, the follower and the interrupt callback may write from different
// threads.
class memWriter : public io::Writer {
 public:
  Error Write(std::string_view s) override {
    std::lock_guard<std::mutex> lock(mu_);
    text_ += s;
    return Error();
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }

 private:
  std::mutex mu_;
  std::string text_;
};

// Sets no state details, which is why the messages expected below are as bare as "job FAILED".
std::shared_ptr<const ai::v1::Job> jobIn(JobStatus::State state) {
  auto job = std::make_shared<ai::v1::Job>();
  job->mutable_status()->set_state(state);
  return job;
}

// The poll lambda captures this, so a fixture has to stay in place while its f is in use.
struct fixture {
  std::shared_ptr<memWriter> out = std::make_shared<memWriter>();
  jobFollow f;
  std::atomic<int> polls{0};

  explicit fixture(std::vector<JobStatus::State> states) {
    f.jobID = "aijob-e00x";
    f.messages = out;
    f.interval = 2ms;
    f.grace = 5ms;
    // Only a safety net: a follower that stops when told ends long before,
    // however busy the machine.
    f.drain = 1min;
    f.poll = [this, states](const Context&) -> Result<std::shared_ptr<const ai::v1::Job>> {
      // The last state repeats once the list is used up: with four states, the fifth poll still
      // reads index 3. The list needs at least one entry, since size() - 1 wraps around for an
      // empty one.
      const size_t i = std::min<size_t>(polls++, states.size() - 1);
      return jobIn(states[i]);
    };
    // A follower that streams until stopped, the way the log reader does.
    f.follow = [](const Context& ctx, airun::jobWaiter& w) {
      while (!ctx.Done() && !w.until()) (void)ctx.WaitDone(1ms);
    };
  }
};

TEST(FollowJobTest, TerminalStateAfterTheFollowerDrained) {
  // Covers both silent cases: the unspecified state prints nothing, and the repeated RUNNING
  // prints once.
  fixture x({JobStatus::STATE_UNSPECIFIED, JobStatus::RUNNING, JobStatus::RUNNING, JobStatus::FAILED});
  Error err = followJob(Context::Background(), x.f, Context::Background());
  EXPECT_EQ(x.out->text(), "[tarvix-run] RUNNING\n[tarvix-run] FAILED\n");
  EXPECT_EQ(err.Message(), "job FAILED");
}

TEST(FollowJobTest, FollowerThatNeverEndsIsCutAfterTheDrain) {
  fixture x({JobStatus::COMPLETED});
  x.f.drain = 10ms;
  // Ignores the waiter, so only the cancel after the 10 ms drain can end it; the job's success
  // must still be returned.
  x.f.follow = [](const Context& ctx, airun::jobWaiter&) { (void)ctx.WaitDone(Clock::duration::max()); };
  EXPECT_FALSE(followJob(Context::Background(), x.f, Context::Background()));
  EXPECT_EQ(x.out->text(),
            "[tarvix-run] COMPLETED\n[tarvix-run] stopped waiting for the log stream to drain\n");
}

TEST(FollowJobTest, InterruptWhileRunningLeavesTheJob) {
  fixture x({JobStatus::RUNNING});
  auto [interrupt, press] = Context::Background().WithCancel();
  x.f.poll = [&, inner = x.f.poll](const Context& ctx) {
    // The counter is 2 when the third poll begins, so RUNNING has already been printed and the
    // expected text has a fixed order.
    if (x.polls == 2) press();
    return inner(ctx);
  };
  Error err = followJob(Context::Background(), x.f, interrupt);
  EXPECT_EQ(clierrors::ExitCode(err), 6);
  EXPECT_EQ(err.Message(), "interrupted; job aijob-e00x still running");
  EXPECT_EQ(x.out->text(),
            "[tarvix-run] RUNNING\n\n[tarvix-run] interrupted; the job keeps running.\n"
            "  follow: tarvix ai job logs aijob-e00x --follow\n  cancel: tarvix ai job cancel aijob-e00x\n");
}

TEST(FollowJobTest, InterruptDuringTheDrainKeepsTheTerminalResult) {
  fixture x({JobStatus::CANCELLED});
  // With an hour for both grace and drain, the test can finish soon only if the interrupt itself
  // cuts the wait.
  x.f.grace = 1h;
  x.f.drain = 1h;
  auto [interrupt, press] = Context::Background().WithCancel();
  x.f.follow = [&](const Context& ctx, airun::jobWaiter& w) {
    while (!w.final()) std::this_thread::sleep_for(1ms);
    // Pressed only once the waiter holds the final job, so the callback takes its "already
    // terminal" branch. The state line is printed before the job is marked, which fixes the order
    // of the output.
    press();
    (void)ctx.WaitDone(Clock::duration::max());
  };
  Error err = followJob(Context::Background(), x.f, interrupt);
  // The same exit code as for an interrupted running job, so the message check below is what tells
  // the two apart.
  EXPECT_EQ(clierrors::ExitCode(err), 6);
  EXPECT_EQ(err.Message(), "job CANCELLED");
  EXPECT_EQ(x.out->text(), "[tarvix-run] CANCELLED\n\n[tarvix-run] interrupted; job is already terminal (CANCELLED); "
                           "stopped waiting for the log stream to drain.\n");
}

TEST(FollowJobTest, PollFailures) {
  fixture x({JobStatus::COMPLETED});
  int calls = 0;
  x.f.poll = [&](const Context&) -> Result<std::shared_ptr<const ai::v1::Job>> {
    // Exactly as many failures as kPollFailuresTolerated allows; the fourth call succeeds and the
    // job's result wins.
    if (++calls <= 3) return errors::New("poll " + std::to_string(calls));
    return jobIn(JobStatus::COMPLETED);
  };
  EXPECT_FALSE(followJob(Context::Background(), x.f, Context::Background()));
  EXPECT_EQ(calls, 4);

  fixture y({JobStatus::COMPLETED});
  // Reset so that the message numbers match this run's failures: polls 1 to 3 are tolerated, and
  // "poll 4" is the error handed back.
  calls = 0;
  y.f.poll = [&](const Context&) -> Result<std::shared_ptr<const ai::v1::Job>> {
    return errors::New("poll " + std::to_string(++calls));
  };
  Error err = followJob(Context::Background(), y.f, Context::Background());
  EXPECT_EQ(err.Message(), "poll 4");
  EXPECT_EQ(y.out->text(), "") << "failed polls print nothing";
}

TEST(FollowJobTest, TheCommandsContextEndsFollowing) {
  fixture x({JobStatus::RUNNING});
  auto [ctx, cancel] = Context::Background().WithCancel();
  x.f.poll = [&, inner = x.f.poll](const Context& c) {
    // Cancels as the second poll begins, yet that poll still succeeds. Following therefore ends
    // through the wait between polls, not through the failure count.
    if (x.polls == 1) cancel();
    return inner(c);
  };
  Error err = followJob(ctx, x.f, Context::Background());
  // The interrupt context is never cancelled here, so the error must be the context's own and not
  // the one for a user interrupt.
  EXPECT_TRUE(errors::Is(err, ContextCanceledError())) << err.Message();
}

}  // namespace
}  // namespace tarvix::ai
