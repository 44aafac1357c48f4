// Submitting the job of ai job run and following it to its end: the poller
// (the caller's thread), the log follower and the interrupt watcher.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/run/follow.h"

namespace tarvix::ai {

struct submittedJob {
  std::string id;
  std::shared_ptr<operations::Operation> op;
};

// Creates the job and prints "Job ID: ..." on the command's error stream.
Result<submittedJob> submitJob(const Context& ctx, command::Command& cmd, const RunImpl& impl);

inline constexpr std::chrono::seconds kPollInterval{5};
inline constexpr int kPollFailuresTolerated = 3;

// What following a job needs; the command gives the service's calls and the
// log stream, tests their own, with short times.
struct jobFollow {
  std::string jobID;
  std::shared_ptr<io::Writer> messages;
  std::function<Result<std::shared_ptr<const ai::v1::Job>>(const Context&)> poll;
  // Streams the job's log until ctx ends or the waiter says stop; reports
  // its own failures on messages.
  std::function<void(const Context&, airun::jobWaiter&)> follow;
  Clock::duration interval = kPollInterval;
  Clock::duration grace = airun::kLogGrace;
  Clock::duration drain = airun::kLogDrain;
};

// Follows the job until it ends, polls fail too often, ctx ends, or
// interrupt (cancelled by the first Ctrl+C) ends; the job's terminal result
// or why following stopped. The job is never cancelled.
Error followJob(const Context& ctx, const jobFollow& follow, const Context& interrupt);

// followJob with the job service, the log stream on the command's output and
// Ctrl+C claimed for as long as it runs.
Error waitForJob(const Context& ctx, command::Command& cmd, const RunImpl& impl, const std::string& jobID);

}  // namespace tarvix::ai
