// Address overrides given by the user as text (the CLI reads it from
// ZORP_OVERRIDE_RESOLVERS): "service=address[;option]" entries separated by
// ",". A service ending in "*" is a prefix; the options "insecure" and
// "no-tls-verify" change the transport of the overridden address.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/conn/dial_option.h"
#include "sdk/conn/resolver.h"

namespace tarvix::conn {

struct Override {
  std::string ServiceID;
  std::string Address;
  bool Insecure = false;
  bool NoTLSVerify = false;
};

// The entries in text order; the first malformed entry ends parsing.
Result<std::vector<Override>> ParseOverrides(std::string_view text);

struct ResolverAndDialOptions {
  std::shared_ptr<const Resolver> resolver;
  // At most one address option per overridden address.
  std::vector<DialOption> dialOptions;
};

// One resolver for all entries (a chain unless there is exactly one) and the
// transport options of the addresses that carry an option.
Result<ResolverAndDialOptions> ParseResolverAndDialOptions(std::string_view text);

}  // namespace tarvix::conn
