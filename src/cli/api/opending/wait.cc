/*
 * Keeps one process-wide wait function behind a mutex; Wait runs it when set and otherwise lets
 * the operation poll.
 */
#include "cli/api/opending/wait.h"

#include <mutex>

#include "sdk/operations/operation.h"

namespace tarvix::opending {
namespace {

std::mutex& slotMutex() {
  static std::mutex m;
  return m;
}

WaitFunc& slot() {
  static WaitFunc fn;
  return fn;
}

}  // namespace

void SetWaitFunc(WaitFunc fn) {
  std::lock_guard lock(slotMutex());
  slot() = std::move(fn);
}

Result<std::shared_ptr<operations::Operation>> Wait(const Context& ctx, command::Command& cmd,
                                                    std::shared_ptr<operations::Operation> op, bool color) {
  // Copied out so that the lock is not held during the wait, which may be long.
  WaitFunc fn;
  {
    std::lock_guard lock(slotMutex());
    fn = slot();
  }
  if (fn) return fn(ctx, cmd, std::move(op), color);
  return op->Wait(ctx);
}

}  // namespace tarvix::opending
