// gRPC's own log lines (a failed handshake, the traces GRPC_TRACE turns on)
// as records of a logger instead of raw lines on standard error, with any
// token they quote hidden.
#pragma once

#include <string>
#include <string_view>

#include "sdk/logging/logger.h"

namespace tarvix::conn {

// The text a gRPC log line is recorded with. Its byte dumps (metadata
// values, the wire bytes of the transport and of TLS, as hex pairs with or
// without their column of printable bytes) can hold any secret, the
// process's own and those of the answers it reads, so each is replaced by
// "[N bytes not logged]". In the rest every secret the process holds
// (secrets::HeldSecrets) is hidden in whatever form it takes, and
// then the credentials it never held that gRPC may quote, known by their
// shape, as tokensanitizer::SanitizeTraceText shows them.
std::string GRPCLogText(std::string_view message);

// From now on, for the whole process, gRPC's and protobuf's log lines go to
// logger, and nowhere when it is empty; a later call replaces the logger. Call it before
// the first channel is made, or gRPC may already have written to stderr.
void RouteGRPCLogs(sdklog::Logger logger);

}  // namespace tarvix::conn
