// The service-account assertion: a JWT signed with RS256 (RSASSA-PKCS1-v1_5
// over SHA-256), in compact serialisation.
#pragma once

#include <chrono>
#include <string>

#include "base/errors/errors.h"
#include "sdk/auth/exchange/service_account.h"

namespace tarvix::auth {

// Header {alg, kid, typ} and claims {iss, sub, aud: [audience], exp, iat},
// exp = iat + 60 s, whole seconds; empty iss and sub are left out.
Result<std::string> SignServiceAccountAssertion(const ServiceAccount& account, const std::string& audience,
                                                std::chrono::system_clock::time_point now);

// The token service's audience name: the host name of the identity
// service's token service, one setting for every account.
std::string TokenServiceAudience();

}  // namespace tarvix::auth
