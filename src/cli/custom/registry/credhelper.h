// The Docker credential helper of the container registries: a shell script
// beside the executable that Docker runs as `docker-credential-tarvix get`,
// which calls back `tarvix registry docker-credential get` for the CLI's
// token; `configure-helper` also maps the registry hosts to it in Docker's
// client configuration.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/auth/bearer_token.h"
#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"

namespace tarvix::registry {

// The helper script, byte for byte.
std::string HelperScript();

// The directory of the executable as invoked (not of a link's target).
Result<std::string> BinPath(const std::string& invokedPath);

// Writes the helper script into the executable's directory.
Error SaveCredHelper(const std::string& invokedPath);

// The registry host of an address as Docker passes it ("https://host:443/v2/"
// gives "host"); empty when it names none of the registry hosts.
std::string RegistryHostOf(std::string_view address);

struct CredentialGetOptions {
  std::shared_ptr<io::Reader> in;
  std::shared_ptr<io::Writer> out;
  std::function<Result<auth::BearerToken>(const Context&)> bearerToken;
};

// Answers Docker's `get`: the address read first, then the token fetched
// only for a registry host.
Error RunCredentialGet(const Context& ctx, const CredentialGetOptions& opts);

// Adds configure-helper, docker-credential and create-helper to the
// registry area group.
void AddCustomCommands(command::Command& area);

}  // namespace tarvix::registry
