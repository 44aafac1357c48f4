// The security source of the log API client: it hands out the value of the
// Authorization header for every request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "o11y/lokiapi/json_record.h"

namespace tarvix::lokiapi {

struct IAMToken {
  LOKIAPI_FIELD(std::string, APIKey)  // the whole header value, sent as is
  LOKIAPI_FIELD(std::vector<std::string>, Roles)  // carried along, not read
};

class SecuritySource {
 public:
  virtual ~SecuritySource() = default;
  // Asked once per request, after it is built and before it is sent, with
  // the operation's name ("QueryRange", "Labels", ...).
  virtual Result<lokiapi::IAMToken> IAMToken(const Context& ctx, std::string_view operation_name) = 0;
};

// The error ("skip client security") a source returns to let a request go
// without an Authorization header.
errors::Error ErrSkipClientSecurity();

}  // namespace tarvix::lokiapi
