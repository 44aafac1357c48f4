// base64url without padding (RFC 4648 section 5), as JWTs and PKCE use it.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::auth {

std::string Base64URL(std::string_view data);

}  // namespace tarvix::auth
