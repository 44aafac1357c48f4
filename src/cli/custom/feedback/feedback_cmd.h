#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/io/io.h"
#include "base/log/logger.h"
#include "cli/command/command.h"

namespace tarvix::cli {

// `feedback` with its `disable` child.
command::CommandPtr NewFeedbackCommand();

// Records the invitation as shown, prints the feedback page's address and,
// unless noBrowser, opens it; a browser that cannot be opened is only
// logged. The logger may be null; a null out is standard output.
Error RunFeedbackCommand(const Context& ctx, const log::Logger* logger, std::shared_ptr<io::Writer> out,
                         bool noBrowser);

}  // namespace tarvix::cli
