// `cluster get-token`: the exec plugin that get-credentials installs runs
// it; it prints the caller's access token as a client-authentication
// ExecCredential for kubectl.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"
#include "sdk/auth/bearer_token.h"

namespace tarvix::mk8s {

struct GetTokenOptions {
  // The checked token of the invocation (Deps::BearerToken).
  std::function<Result<auth::BearerToken>(const Context&)> bearerToken;
  // The kind of --format ("yaml" unless the user gave another).
  std::string format;
  std::shared_ptr<io::Writer> out;
};

// The ExecCredential of a token in the format: "json" is one compact line,
// "yaml" the record with every field; other kinds are invalid arguments.
Result<std::string> FormatExecCredential(const auth::BearerToken& token, const std::string& format);

Error RunGetToken(const Context& ctx, const GetTokenOptions& opts);

command::CommandPtr GetToken();

}  // namespace tarvix::mk8s
