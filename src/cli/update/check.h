// Whether a newer release than the running one exists: the version text of
// the stable release channel, asked at most once a day unless forced.
#pragma once

#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/log/logger.h"

namespace tarvix::common::v1 {
class Warning;
}  // namespace tarvix::common::v1

namespace tarvix::update {

struct CheckResult {
  bool outdated = false;
  std::string updateTo;  // empty when not outdated
};

Result<CheckResult> Check(const Context& ctx, const log::Logger& logger, bool force);

// The stable release's version text. It comes from the network and ends up
// in a download path and on screen, so anything but a semantic version is
// refused.
Result<std::string> GetStableVersion(const Context& ctx, const log::Logger& logger);

// Which caller asked, for the User-Agent of the stable-version request.
Context WithOriginCallsite(const Context& ctx, std::string callsite);
// "update-check-background cmd/tarvix-compute-instance-get" for a command
// path, "update-check-background" for an empty one.
Context WithBackgroundOriginCallsite(const Context& ctx, const std::string& commandPath);
std::string OriginCallsiteFromContext(const Context& ctx);

// The warning that ends a command when a newer release exists.
std::shared_ptr<common::v1::Warning> NewVersionAvailableWarning(const std::string& current,
                                                                const std::string& newVersion);

}  // namespace tarvix::update
