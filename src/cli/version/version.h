// The CLI's version text, from the stamps the build puts in.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::cli {

struct BuildStamps {
  std::string version;    // a semantic version: 0.12.318
  std::string buildTime;  // UTC, dashes in the time: 2026-12-09T12-27-20Z
  std::string marker;     // "<unknown>" when the build was not stamped
};
const BuildStamps& Stamps();

// The operating system and architecture words of the build target
// ("linux", "amd64"), as the version line and the user agent name them (the
// release folders name the architecture their own way, update::ReleaseArch).
const char* TargetOS();
const char* TargetArch();

// The short version, or with full the line
// "Tarvix CLI <version> <build time> <os>/<arch>". "unknown" with the error
// "Unknown version" for an unstamped build or a version that is not semver.
Result<std::string> Version(bool full);
// The same from given stamps (tests).
Result<std::string> VersionFrom(const BuildStamps& stamps, bool full);

}  // namespace tarvix::cli
