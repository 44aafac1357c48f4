/*
 * Creates a job, then follows it with three parties at once: the calling thread polls the state, a
 * second thread streams the log, and a callback reacts to Ctrl+C. They meet in a shared waiter,
 * which holds the final job, and in one cancellable context, whose end stops both the polling and
 * the streaming. waitForJob supplies the real service calls and hands over to followJob, which
 * joins the log thread before it returns.
 */
#include "cli/custom/ai/run_wait.h"

#include <fmt/format.h>

#include <atomic>
#include <thread>

#include "base/env/env.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/cmd.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/run/follow_text.h"
#include "cli/custom/ai/run_output.h"
#include "cli/errors/kinds.h"
#include "cli/interrupt/interrupt.h"
#include "cli/msp/common/logs.h"
#include "cli/msp/common/parent_getter.h"
#include "cli/output/printer/printer.h"
#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"

namespace tarvix::ai {

namespace pb = ::tarvix::ai::v1;

namespace {


// A range check on the enum's numbers: any state numbered from COMPLETED to ERROR counts as final,
// so a new non-final state must be numbered outside it. The 0 that followJob uses for a missing
// job must stay outside too.
bool terminalState(int state) { return state >= pb::JobStatus::COMPLETED && state <= pb::JobStatus::ERROR; }

Error terminalResult(const pb::Job& job) {
  const pb::JobStateDetails* details = job.status().has_state_details() ? &job.status().state_details() : nullptr;
  const std::string suffix = airun::stateDetailsSuffix(details ? details->code() : "", details ? details->message() : "",
                                                       jobQuotaDetails(details));
  return airun::jobTerminalResult(job, suffix);
}

}  // namespace

Result<submittedJob> submitJob(const Context& ctx, command::Command& cmd, const RunImpl& impl) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  auto req = impl.proto(false);
  if (!req.ok()) return clierrors::NewExtraCallError(req.error());
  // The cast pointer borrows from req, which therefore has to live until the Create call below has
  // returned.
  auto* create = dynamic_cast<pb::CreateJobRequest*>(req->get());
  if (create == nullptr) {
    return clierrors::NewInternalError(errors::New(fmt::format("unexpected request type {}", (*req)->GetTypeName())));
  }
  auto op = services::ai::v1::Services((*deps)->SDK).Job()->Create(ctx, *create);
  if (!op.ok()) return op.error();
  auto parts = parseTvid((*op)->ResourceID());
  if (!parts.ok()) {
    return clierrors::NewInternalError(errors::WithMessage(
        parts.error(), fmt::format("job create returned no usable ID: {}", parts.error().Message())));
  }
  submittedJob out{parts->Serialize(), *op};
  // Printed before the operation is checked, so the user has the ID even when the job was created
  // but its operation has already failed.
  Say(*cmd.ErrOrStderr(), fmt::format("Job ID: {}\n", out.id));
  // An operation still in progress is not waited for; it goes back to the caller as it is.
  if (out.op->Done()) {
    if (Error err = operations::NewError(out.op)) return err;
  }
  return out;
}

Error followJob(const Context& parent, const jobFollow& f, const Context& interrupt) {
  // A child context: it ends with the parent, but cancelling it here stops the poller and the
  // follower without touching the caller's context.
  auto made = parent.WithCancel();
  const Context ctx = made.first;
  const CancelFunc cancel = made.second;
  airun::jobWaiter waiter(f.grace);
  std::atomic<bool> interrupted{false};
  io::Writer& out = *f.messages;

  // The interrupt watcher: the first Ctrl+C stops following, never the job.
  auto unwatch = interrupt.AfterCancel([&] {
    // The exchange lets one interrupt through. Testing ctx first keeps the flag false when
    // following had already ended for another reason, so the result is not reported as a user
    // interrupt.
    if (ctx.Done() || interrupted.exchange(true)) return;
    if (auto job = waiter.final()) {
      Say(out, fmt::format("\n[tarvix-run] interrupted; job is already terminal ({}); stopped waiting for the log "
                           "stream to drain.\n",
                           airun::jobStateName(job->status().state())));
    } else {
      Say(out, fmt::format("\n[tarvix-run] interrupted; the job keeps running.\n  follow: tarvix ai job logs {} "
                           "--follow\n  cancel: tarvix ai job cancel {}\n",
                           f.jobID, f.jobID));
    }
    // Comes after the flag is set, so the poll loop that this wakes finds interrupted true and
    // returns the matching error.
    cancel();
  });

  // Built on Background rather than ctx: it must mean that the follower has really returned, not
  // just that it was told to stop.
  auto doneMade = Context::Background().WithCancel();
  const Context followerDone = doneMade.first;
  const CancelFunc markFollowerDone = doneMade.second;
  std::thread follower([&] {
    f.follow(ctx, waiter);
    markFollowerDone();
  });
  auto waitFollower = [&] { (void)followerDone.WaitDone(Clock::duration::max()); };
  // Every way out stops the watcher and the follow context; the follower
  // has ended or been told to end by then.
  auto finish = [&](Error result) {
    unwatch();
    cancel();
    // The follower thread uses ctx and waiter, which are locals here, so it must be joined before
    // they go; destroying a joinable std::thread would also terminate the process.
    follower.join();
    return result;
  };

  // Starting at 0 keeps an unspecified state silent: polls of 0, RUNNING, RUNNING, FAILED print
  // just RUNNING and FAILED.
  int last = 0;
  int failures = 0;
  Clock::time_point next = Clock::now();
  for (;;) {
    auto job = f.poll(ctx);
    if (job.ok()) {
      // A successful poll without a job counts as state 0: not final, and not a failure.
      const int state = *job ? (*job)->status().state() : 0;
      if (state != last) Say(out, fmt::format("[tarvix-run] {}\n", airun::jobStateName(state)));
      if (terminalState(state)) {
        // Must precede the drain wait, because the follower and the interrupt callback learn from
        // the waiter that the job has ended.
        waiter.markTerminal(*job);
        if (!airun::waitForLogDrain(followerDone, cancel, f.grace, f.drain)) {
          Say(out, "[tarvix-run] stopped waiting for the log stream to drain\n");
        }
        // Once a final state is seen the job's own result is returned, even if the drain was cut
        // short or interrupted.
        return finish(terminalResult(*waiter.final()));
      }
      last = state;
      // Only failures in a row add up: with 3 tolerated, the fourth one ends following with its
      // error.
      failures = 0;
    } else if (++failures > kPollFailuresTolerated) {
      // Without this the wait below could block forever, as the job may still run and the follower
      // still stream.
      cancel();
      waitFollower();
      return finish(job.error());
    }
    next += f.interval;
    const Clock::time_point now = Clock::now();
    // A slow poll moves the schedule instead of causing a burst. With a 5 s interval and a poll of
    // 7 s, next would be 5 while now is 7, so the next poll starts at once and later ones count
    // from 7.
    if (next < now) next = now;
    if (ctx.WaitDone(next - now)) break;
  }
  waitFollower();
  if (interrupted.load()) {
    return finish(clierrors::NewCancelledByUserError(
        errors::New(fmt::format("interrupted; job {} still running", f.jobID))));
  }
  // The parent's error goes first, so the caller sees its own reason for ending.
  return finish(parent.Err() ? parent.Err() : ctx.Err());
}

Error waitForJob(const Context& ctx, command::Command& cmd, const RunImpl& impl, const std::string& jobID) {
  jobFollow f;
  f.jobID = jobID;
  f.messages = cmd.ErrOrStderr();
  f.poll = [&impl, jobID](const Context& c) -> Result<std::shared_ptr<const pb::Job>> {
    auto deps = cli::GetDepsFromContext(c);
    if (!deps.ok()) return deps.error();
    pb::GetJobRequest req;
    req.set_id(jobID);
    auto got = services::ai::v1::Services((*deps)->SDK).Job()->Get(c, req);
    if (!got.ok()) return clierrors::NewExtraCallError(got.error());
    return std::shared_ptr<const pb::Job>(std::make_shared<pb::Job>(std::move(got).value()));
  };
  // The log goes to the command's output, status messages to its error stream, so the log can be
  // redirected alone.
  auto logOut = cmd.OutOrStdout();
  auto messages = f.messages;
  f.follow = [jobID, logOut, messages](const Context& c, airun::jobWaiter& waiter) {
    msp::common::LogsImpl logs;
    if (auto testURL = logsURLForTest(*env::ProcessEnv())) {
      if (testURL->empty()) {
        Say(*messages, "[tarvix-run] log streaming unavailable: no log endpoint set in test mode\n");
        return;
      }
      logs.baseURLForTest = *testURL;
    }
    auto id = msp::common::ParseResourceID(jobID);
    if (!id.ok()) {
      Say(*messages, fmt::format("[tarvix-run] log streaming unavailable: {}\n", id.error().Message()));
      return;
    }
    logs.ID = *id;
    logs.Follow = true;
    logs.Limit = 100;
    logs.Bucket = "default";
    logs.Label = "vmapp_id";
    logs.TvidTypeMap = {{"aijob", jobParent()}};
    logs.PrintTimestamp = false;
    logs.Writer = logOut;
    logs.Until = [&waiter](const Context&) -> Result<bool> { return waiter.until(); };
    if (Error err = logs.Init(c)) {
      Say(*messages, fmt::format("[tarvix-run] log streaming unavailable: {}\n", err.Message()));
      return;
    }
    // An error after c has ended comes from being told to stop, so it is not reported. Other
    // errors only end the streaming; polling goes on and still decides the result.
    if (Error err = logs.Run(c); err && !c.Done()) {
      Say(*messages, fmt::format("[tarvix-run] log stream stopped: {}\n", err.Message()));
    }
  };
  // Only SIGINT, and only while following: the follower stops within a
  // bounded time, so later ones are ignored rather than ending the process.
  auto claimed = interrupt::CancelOnInterrupt(Context::Background(), {.terminate = false, .ignoreLater = true});
  return followJob(ctx, f, claimed.first);
}

}  // namespace tarvix::ai
