// A client connection to one address. Every call made on it passes through
// the connection's interceptor chain.
#pragma once

#include <string>

#include "base/context/context.h"
#include "sdk/pipeline/call.h"

namespace tarvix::conn {

class ClientConn {
 public:
  virtual ~ClientConn() = default;
  // One unary call: method is "/package.Service/Method"; reply is filled on
  // success.
  virtual Error Invoke(const Context& ctx, const std::string& method, const pipeline::Message& request,
                       pipeline::Message& reply, const pipeline::CallOptions& opts = {}) = 0;
  // Ends the connection; calls made afterwards fail.
  virtual Error Close() = 0;
};

}  // namespace tarvix::conn
