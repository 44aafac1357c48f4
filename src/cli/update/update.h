// Replacing the installed CLI with the newest release.
#pragma once

#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/log/logger.h"

namespace tarvix::update {

struct UpdateResult {
  std::string version;  // the version installed now
  std::string message;  // one line for the user
  Error err;
};

// Checks for a newer release (forced: ignores the daily limit), downloads
// the executable of this build's OS and architecture, verifies it (the
// published SHA-256 when there is one, and the new program must report the
// expected version) and puts it in place of the executable at
// executablePath, keeping the old one in ~/.tarvix/bin/.backup. out gets
// the progress spinner, errOut the feedback suggestion.
UpdateResult Update(const Context& ctx, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                    std::shared_ptr<io::Writer> errOut, const std::string& executablePath, bool force);

// The hex SHA-256 of data.
std::string Sha256Hex(std::string_view data);

// Runs `<path> version` and checks that it prints expectedVersion.
Error SelfCheck(const std::string& path, const std::string& expectedVersion);

}  // namespace tarvix::update
