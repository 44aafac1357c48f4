// Waiting for an operation on behalf of a command. The interactive progress
// view registers itself here at program start; until it does, the wait
// polls quietly.
#pragma once

#include <functional>
#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command
namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations

namespace tarvix::opending {

// Waits until op is done, drawing any progress on the command's output
// stream (coloured when color is set). The finished, successful operation,
// or the failure (a failed operation's error included).
using WaitFunc = std::function<Result<std::shared_ptr<operations::Operation>>(
    const Context& ctx, command::Command& cmd, std::shared_ptr<operations::Operation> op, bool color)>;

void SetWaitFunc(WaitFunc fn);

Result<std::shared_ptr<operations::Operation>> Wait(const Context& ctx, command::Command& cmd,
                                                    std::shared_ptr<operations::Operation> op, bool color);

}  // namespace tarvix::opending
