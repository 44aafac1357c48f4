// Where releases come from. The address is a setting so that a private
// mirror, or a test's loopback server, can stand in for the public one.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::update {

inline constexpr const char* kReleaseBaseURLEnv = "TARVIX_RELEASE_BASE_URL";

// $TARVIX_RELEASE_BASE_URL when set, else the public release directory; the
// result always ends in "/".
std::string ReleaseBaseURL();

// The architecture word of the release folders for this build ("x86_64"),
// which is not the word that the version line and the user agent use
// ("amd64").
const char* ReleaseArch();

// The base URL joined with the path segments, each escaped.
Result<std::string> ReleaseURL(const std::string& base, std::initializer_list<std::string_view> segments);

// Release files are fetched over https only; plain http is accepted for a
// loopback address (a local mirror or a test server).
Error CheckReleaseURL(const std::string& url);

}  // namespace tarvix::update
