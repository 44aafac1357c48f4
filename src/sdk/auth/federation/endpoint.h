// The federation endpoint as a profile gives it, checked and completed
// before any sign-in uses it.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::federation {

// Rejects characters that have no place in a URL, adds "https://" when the
// text names no scheme, and checks the scheme, host, IPv4/IPv6 form and
// port. The result is otherwise the text as given.
Result<std::string> NormalizeEndpoint(const std::string& endpoint);

// Plain http only for a loopback host: the authorization code, the PKCE
// verifier and the token would otherwise cross the network in clear.
Error CheckTransport(const std::string& normalized);

// The platform's own federation, whose "/ui/success" page the browser is
// sent to after a successful sign-in.
std::string DefaultFederationEndpoint();

}  // namespace tarvix::federation
