// Call logging: one debug record when a call starts and one when it ends,
// with the method, the outcome and the time taken. Messages are not logged
// here, so no request field can reach the log through this layer.
#pragma once

#include "sdk/logging/logger.h"
#include "sdk/pipeline/call.h"

namespace tarvix::pipeline {

UnaryInterceptor CallLoggingInterceptor(sdklog::Logger logger);

}  // namespace tarvix::pipeline
