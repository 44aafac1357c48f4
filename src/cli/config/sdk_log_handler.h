// The SDK logs through its own small logger interface; this handler hands
// its records to the CLI's structured logger (the per-run log file and,
// under --debug, standard error).
#pragma once

#include <memory>

#include "base/log/logger.h"
#include "sdk/logging/logger.h"

namespace tarvix::cli {

std::shared_ptr<sdklog::Handler> NewSDKLogHandler(log::Logger logger);

// The CLI's logger as the SDK's.
sdklog::Logger SDKLogger(const log::Logger& logger);

}  // namespace tarvix::cli
