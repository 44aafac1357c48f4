// The connection dialer: one client connection per address for the life of
// the SDK, shared by every service at that address. Concurrent first dials
// of one address share a single dial.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/conn/address.h"
#include "sdk/conn/client_conn.h"
#include "sdk/conn/dial_option.h"
#include "sdk/logging/logger.h"

namespace tarvix::conn {

class Dialer {
 public:
  virtual ~Dialer() = default;
  // Closes every connection once; later dials fail with "dialer is closed".
  virtual Error Close() = 0;
  virtual Result<std::shared_ptr<ClientConn>> Dial(const Context& ctx, const Address& address) = 0;
};

// Makes a connection to address with the given options (address options
// already spliced in). The default makes gRPC connections.
using ConnFactory =
    std::function<Result<std::shared_ptr<ClientConn>>(const Address& address, const std::vector<DialOption>& opts)>;

// The shared error of every refused dial: "dialer is closed".
Error ErrDialerClosed();

// opts apply to every connection, in order; the options of an address
// option apply after them, to that exact address only.
std::shared_ptr<Dialer> NewDialer(sdklog::Logger logger, std::vector<DialOption> opts, ConnFactory factory);

}  // namespace tarvix::conn
