// Semantic versions: MAJOR.MINOR.PATCH with an optional "-" pre-release and
// "+" build part, parsed strictly (no leading "v", no leading zeros in
// numbers) and ordered by semantic-version precedence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::semver {

struct Version {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> prerelease;  // the dot-separated identifiers after "-"
  std::vector<std::string> build;       // the dot-separated identifiers after "+"

  // The canonical text, e.g. "1.2.3-rc.1+build.5".
  std::string String() const;
};

// Errors read `invalid semantic version "x": <reason>`.
Result<Version> Parse(std::string_view text);

// Precedence: <0, 0 or >0. Numbers compare numerically; a pre-release sorts
// before its release; pre-release identifiers compare one by one (numeric
// ones numerically and before alphanumeric ones, which compare as ASCII),
// and a longer list wins a tie. Build parts are ignored.
int Compare(const Version& a, const Version& b);

}  // namespace tarvix::semver
