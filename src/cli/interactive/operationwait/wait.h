// Waiting for a long-running operation: with a live progress view when a
// person watches standard output and progress output is on, otherwise
// silently.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/interactive/operationwait/options.h"

namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations

namespace tarvix::operationwait {

// Waits until op is done and returns it when it succeeded. A failed
// operation gives its operation error; Ctrl+C at the view gives
// ErrCancelledByUser(); a poll failure (other than a request time-out,
// which is retried) and the end of ctx give their errors. A missing op gives
// "operation is nil" and writes nothing. Before a wait that has to wait,
// the feedback suggestion may be shown.
Result<std::shared_ptr<operations::Operation>> WaitWithProgress(const Context& ctx,
                                                                std::shared_ptr<operations::Operation> op,
                                                                const WaitOptions& options = {});

// The progress view itself on resolved options: redraws its frame on the
// writer after every event that changes it until the operation is done, a
// poll fails or Ctrl+C is read from the key descriptor. The last frame
// stays.
Error waitInteractive(const Context& ctx, const std::shared_ptr<operations::Operation>& op,
                      const ResolvedOptions& options);

// The view's poll time-out until the next spinner tick, in milliseconds
// rounded up (0 once it is due): rounded down, the last fraction of a
// millisecond polls with 0, which returns at once, again and again.
int pollTimeout(Clock::duration untilTick);

}  // namespace tarvix::operationwait
