/*
 * Builds the CLI's version text from the build stamps and the platform macros of the build target.
 * Version passes the process's own stamps to VersionFrom, which checks them before it formats
 * anything.
 */
#include "cli/version/version.h"

#include "base/semver/semver.h"
#include "cli/version/stamps.h"

namespace tarvix::cli {

const BuildStamps& Stamps() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const BuildStamps stamps{kStampVersion, kStampBuildTime, kStampMarker};
  return stamps;
}

const char* TargetOS() {
#if defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

const char* TargetArch() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

Result<std::string> VersionFrom(const BuildStamps& stamps, bool full) {
  // Callers print the text even on error, so the error carries "unknown".
  if (stamps.marker == "<unknown>" || !semver::Parse(stamps.version).ok()) {
    return errors::New("Unknown version");
  }
  if (!full) return stamps.version;
  return std::string("Tarvix CLI ") + stamps.version + " " + stamps.buildTime + " " + TargetOS() + "/" +
         TargetArch();
}

Result<std::string> Version(bool full) { return VersionFrom(Stamps(), full); }

}  // namespace tarvix::cli
