#include "cli/grpc/overrides/overrides.h"

#include <fmt/format.h>

#include <string>

#include "base/text/quote.h"
#include "cli/errors/kinds.h"

namespace tarvix::cli {
namespace {

// The SDK's parser takes any address text; an empty address or a port that
// does not fit would only come back later as raw resolver errors, or (a port
// past 65535) wrap silently into another port. A trailing ":" and digits is
// the port; other forms (a bracketed IPv6 host, a target with a scheme) are
// the resolver's to judge.
Error checkAddress(const conn::Override& o) {
  if (o.Address.empty()) return errors::New(fmt::format("empty address for {}", text::Quote(o.ServiceID)));
  const size_t colon = o.Address.rfind(':');
  if (colon == std::string::npos) return nullptr;
  const std::string port = o.Address.substr(colon + 1);
  if (port.find_first_not_of("0123456789") != std::string::npos) return nullptr;
  // Leading zeros are the same number; more than five significant digits
  // are out of range whatever they say.
  const size_t first = port.find_first_not_of('0');
  const bool inRange = first != std::string::npos && port.size() - first <= 5 && std::stoi(port.substr(first)) <= 65535;
  if (!inRange) {
    return errors::New(
        fmt::format("port {} of address {} is not in the range 1-65535", text::Quote(port), text::Quote(o.Address)));
  }
  return nullptr;
}

}  // namespace

Result<std::optional<conn::ResolverAndDialOptions>> ResolverOverridesFromEnv(const env::Env& env) {
  const std::string text = env.Get(kOverrideResolversEnv);
  if (text.empty()) return std::optional<conn::ResolverAndDialOptions>();
  auto bad = [](const Error& err) {
    return clierrors::NewBadInputError(errors::Wrap(err, "parse ZORP_OVERRIDE_RESOLVERS"));
  };
  auto entries = conn::ParseOverrides(text);
  if (!entries) return bad(entries.error());
  for (const conn::Override& o : *entries) {
    if (Error err = checkAddress(o)) return bad(err);
  }
  auto parsed = conn::ParseResolverAndDialOptions(text);
  if (!parsed) return bad(parsed.error());
  return std::optional<conn::ResolverAndDialOptions>(std::move(*parsed));
}

}  // namespace tarvix::cli
