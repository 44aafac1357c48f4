// `profile create` and `profile update`: fill one profile with an endpoint,
// one kind of credentials and a default tenant and project, from flags or
// prompts, sign in, make the profile the default and save the file once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "cli/command/command.h"
#include "cli/custom/profile/interactive.h"

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::cli::profile {

// The values of the command's flags.
struct CreateFlags {
  std::string endpoint;
  std::string parentID;
  std::string tenantID;
  bool skipAuth = false;
  std::string federationEndpoint;
  std::string federationID;
  std::string serviceAccountID;
  std::string publicKeyID;
  std::string privateKeyFile;
  std::string privateKeyFilePath;
  std::string serviceAccountFile;
  std::string serviceAccountFilePath;
  std::string federatedSubjectCredentialsFilePath;
  std::string tokenFile;
  std::string tokenEndpoint;
};

// Which groups of credential flags were given.
struct FlagMarks {
  bool federation = false;
  bool serviceAccount = false;
  bool serviceAccountFile = false;
  bool federatedSubject = false;
  bool privateKey = false;
};
FlagMarks deriveMarks(const CreateFlags& f);

// The first of the flag rules that the combination breaks, as an
// InvalidArgumentError with its text; nothing when none does.
Error checkFlagRules(const CreateFlags& f);

// What the run needs from outside besides the command's streams.
struct CreateOrUpdateOptions {
  CreateFlags flags;
  bool update = false;
  // Builds the bundle that signs in (NewDepsWithBase by default).
  std::function<Result<std::shared_ptr<const Deps>>(const Context&, const Deps& base)> newDeps;
  // The tenant and project listings over the bundle's SDK (SDKListings by
  // default).
  std::function<Listings(const Deps&)> listings;
};

Error runCreateOrUpdate(command::Command& cmd, const command::Args& args, const CreateOrUpdateOptions& opts);

// The command with its flags, the flag rules as its pre-run check and the
// run above.
command::CommandPtr GenerateCreateOrUpdateCommand(const std::string& use, const std::string& shortDesc, bool update);

// Defines the flags on cmd, bound to f.
void bindFlags(command::Command& cmd, CreateFlags& f);

}  // namespace tarvix::cli::profile
