// gRPC's own log lines (a failed handshake, the traces GRPC_TRACE turns on)
// as records of a logger instead of raw lines on standard error, with any
// token they quote hidden.
#pragma once

#include "sdk/logging/logger.h"

namespace tarvix::conn {

// From now on, for the whole process, gRPC's log lines go to logger, and
// nowhere when it is empty; a later call replaces the logger. Call it before
// the first channel is made, or gRPC may already have written to stderr.
void RouteGRPCLogs(sdklog::Logger logger);

}  // namespace tarvix::conn
