// `iam auth-public-key generate`: makes an RSA key pair here, registers the
// public key as an authentication key of a service account and writes the
// private key, as a credentials document or as PEM, to a file. Only the
// public key leaves the machine.
#pragma once

#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/command/command.h"
#include "cli/flags/timestamp_flag.h"

namespace tarvix::cli {

struct AuthPublicKeyGenerateFlags {
  std::string ServiceAccountID;
  std::string ParentID;
  std::shared_ptr<flags::TimestampFlag> ExpiresAt = std::make_shared<flags::TimestampFlag>();
  std::string Output;
  std::string OutputFormat;
};

struct Generator {
  // expiresAt is null when not given. The output is opened first: where
  // nothing stood, an empty 0600 file is made, which stays when a later
  // step fails. The key reaches output only after it was registered and
  // written whole: until then it is in a new 0600 file beside output,
  // removed when the run fails. An output that exists and is no regular
  // file is refused before a key is made.
  Error run(const std::string& serviceAccountID, const std::string& parentID,
            const google::protobuf::Timestamp* expiresAt, const std::string& output, const std::string& outputFormat,
            const Context& ctx) const;
};

command::CommandPtr AuthPublicKeyGenerate();

}  // namespace tarvix::cli
