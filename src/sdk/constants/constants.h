// Settings of the SDK that are fixed when the program is built.
#pragma once

#include <string_view>

namespace tarvix::constants {

// The public API endpoint used when the configuration names none (a host
// name; ":443" is added where a port is needed).
std::string_view DefaultAPIEndpoint();

// The port of an endpoint that names none.
inline constexpr std::string_view kDefaultPort = "443";

}  // namespace tarvix::constants
