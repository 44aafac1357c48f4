// `iam get-access-token`: prints the access token of the current profile,
// after checking it with one call of the IAM profile service.
#pragma once

#include <functional>

#include "base/context/context.h"
#include "base/io/io.h"
#include "cli/command/command.h"
#include "sdk/auth/bearer_token.h"

namespace tarvix::cli {

struct GetAccessTokenOptions {
  // The checked token of the invocation (Deps::BearerToken).
  std::function<Result<auth::BearerToken>(const Context&)> bearerToken;
};

// Prints the token text and a line break; the expiry is not printed.
Error RunGetAccessToken(const Context& ctx, const GetAccessTokenOptions& opts, command::Command& cmd);

command::CommandPtr NewGetAccessTokenCommand();

}  // namespace tarvix::cli
