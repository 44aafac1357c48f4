// Client connections over gRPC: serialized messages through a generic stub,
// a fresh client context per attempt, and gRPC's own retries off (the
// pipeline retries).
#pragma once

#include <memory>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/conn/address.h"
#include "sdk/conn/client_conn.h"
#include "sdk/conn/dial_option.h"

namespace tarvix::conn {

// A connection to address (the dial target unchanged); gRPC connects lazily,
// on the first call.
Result<std::shared_ptr<ClientConn>> NewGRPCConn(const Address& address, const std::vector<DialOption>& opts);

}  // namespace tarvix::conn
