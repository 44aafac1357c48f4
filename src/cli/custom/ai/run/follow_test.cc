/*
 * Tests the end of following a job: the waiter's stop rule, the bounded drain wait and the mapping
 * from job state to message and exit status. The waiter runs on a clock the test moves by hand, so
 * its grace boundary is exact. The drain test uses real time and a thread, with short waits and a
 * wide limit where success is expected.
 */
#include "cli/custom/ai/run/follow.h"

#include <gtest/gtest.h>

#include <thread>

#include "cli/errors/exit_code.h"
#include "tarvix/ai/v1/job.pb.h"

namespace tarvix::airun {
namespace {

using ai::v1::JobStatus;
using namespace std::chrono_literals;

// Sets only the state; callers add an exit code or details code where the case needs them.
std::shared_ptr<ai::v1::Job> jobIn(JobStatus::State state) {
  auto job = std::make_shared<ai::v1::Job>();
  job->mutable_status()->set_state(state);
  return job;
}

TEST(FollowTest, WaiterGrantsOneFetchAfterTheGrace) {
  Clock::time_point now = Clock::now();
  // The lambda captures now by reference, so adding to the variable moves the waiter's clock.
  jobWaiter w(15ms, [&] { return now; });
  EXPECT_FALSE(w.until());
  EXPECT_EQ(w.final(), nullptr);
  auto first = jobIn(JobStatus::FAILED);
  w.markTerminal(first);
  // A second terminal job must change neither the recorded job nor the start of the grace.
  w.markTerminal(jobIn(JobStatus::COMPLETED));
  EXPECT_EQ(w.final(), first);
  now += 14ms;
  EXPECT_FALSE(w.until());
  // 14 ms + 1 ms reaches the 15 ms grace exactly, and the boundary counts as passed.
  now += 1ms;
  EXPECT_FALSE(w.until());  // the one fetch after the grace
  EXPECT_TRUE(w.until());
  EXPECT_TRUE(w.until());
}

TEST(FollowTest, DrainWait) {
  auto [done, finish] = Context::Background().WithCancel();
  int cancels = 0;
  std::thread follower([finish = finish] {
    std::this_thread::sleep_for(5ms);
    finish();
  });
  // The wait ends when the thread calls finish, long before the 30 s limit.
  EXPECT_TRUE(waitForLogDrain(done, [&] { ++cancels; }, 15ms, 30s));
  follower.join();
  EXPECT_EQ(cancels, 0);
  auto [never, keep] = Context::Background().WithCancel();
  // Nothing finishes this context, so the wait runs out after 5 + 10 ms and cancels once.
  EXPECT_FALSE(waitForLogDrain(never, [&] { ++cancels; }, 5ms, 10ms));
  EXPECT_EQ(cancels, 1);
  keep();
}

TEST(FollowTest, TerminalResults) {
  struct Case {
    const char* name;
    JobStatus::State state;
    std::optional<int64_t> exitCode;
    const char* detailsCode;
    const char* message;
    int exit;
  };
  for (const Case& c : {
           // An exit code passes through only for FAILED, within 1 to 255, and with an empty or
           // "ContainerFailed" details code. So 42 with "OutOfMemory" gives 1, and a cancelled job
           // gives 6 whatever its code.
           Case{"completed", JobStatus::COMPLETED, std::nullopt, "", "", 0},
           Case{"container code", JobStatus::FAILED, 42, "ContainerFailed", "job FAILED (x)", 42},
           Case{"no details code", JobStatus::FAILED, 42, "", "job FAILED (x)", 42},
           Case{"another details code", JobStatus::FAILED, 42, "OutOfMemory", "job FAILED (x)", 1},
           Case{"code 3", JobStatus::FAILED, 3, "", "job FAILED (x)", 3},
           Case{"code 0", JobStatus::FAILED, 0, "", "job FAILED (x)", 1},
           Case{"code 256", JobStatus::FAILED, 256, "", "job FAILED (x)", 1},
           Case{"code 300", JobStatus::FAILED, 300, "", "job FAILED (x)", 1},
           Case{"code -1", JobStatus::FAILED, -1, "", "job FAILED (x)", 1},
           Case{"no code", JobStatus::FAILED, std::nullopt, "", "job FAILED (x)", 1},
           Case{"cancelled with a code", JobStatus::CANCELLED, 1, "", "job CANCELLED (x)", 6},
           Case{"error", JobStatus::ERROR, 42, "", "job ERROR (x)", 5},
           Case{"running", JobStatus::RUNNING, std::nullopt, "", "job ended in unexpected state RUNNING", 1},
       }) {
    auto job = jobIn(c.state);
    // Left unset for nullopt, since the code under test distinguishes an absent exit code from 0.
    if (c.exitCode) job->mutable_status()->set_exit_code(*c.exitCode);
    job->mutable_status()->mutable_state_details()->set_code(c.detailsCode);
    Error err = jobTerminalResult(*job, " (x)");
    EXPECT_EQ(err ? err.Message() : "", c.message) << c.name;
    EXPECT_EQ(clierrors::ExitCode(err), c.exit) << c.name;
  }
  EXPECT_EQ(jobStateName(JobStatus::IMAGE_PULLING), "IMAGE_PULLING");
  EXPECT_EQ(jobStateName(99), "99");
}

}  // namespace
}  // namespace tarvix::airun
