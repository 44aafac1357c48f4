// The SDK's own part of the user agent of its connections.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::sdk {

// "tarvix-corekit (<os> <arch>; <toolchain>/<release>)", for example
// "tarvix-corekit (darwin amd64; clang/17.0.6)".
std::string sdkUserAgent();

// The toolchain's version text without its leading name, cut before an
// " X:" experiment suffix: "gcc 12.2.0 X:foo" → "12.2.0".
std::string toolchainRelease(std::string_view version);

// prefix, a blank and the SDK's text; the SDK's text alone without prefix.
std::string userAgent(std::string_view prefix);

}  // namespace tarvix::sdk
