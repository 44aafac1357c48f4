#include "cli/grpc/overrides/overrides.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/text/quote.h"
#include "cli/errors/kinds.h"

namespace tarvix::cli {
namespace {

// gRPC's own target schemes: a target written with one of them is the
// resolver's to judge (a socket path, an address list).
constexpr std::string_view kTargetSchemes[] = {"dns", "unix", "unix-abstract", "ipv4", "ipv6", "vsock"};

// The port text of a "host:port" or "[v6]:port" address; none for an address
// without a port ("host", "[::1]", a bare IPv6 address) or a target with a
// scheme or a path.
std::optional<std::string_view> portOf(std::string_view address) {
  if (address.find('/') != std::string_view::npos) return std::nullopt;
  if (address.starts_with('[')) {
    const size_t close = address.find(']');
    if (close == std::string_view::npos || close + 1 == address.size()) return std::nullopt;
    if (address[close + 1] != ':') return address.substr(close + 1);  // "[::1]x": refused as a port
    return address.substr(close + 2);
  }
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  for (std::string_view scheme : kTargetSchemes) {
    if (address.substr(0, colon) == scheme) return std::nullopt;
  }
  if (address.find(':', colon + 1) != std::string_view::npos) return std::nullopt;  // a bare IPv6 address
  return address.substr(colon + 1);
}

// The SDK's parser takes any address text; an empty address or a port that
// is not a plain number of 1-65535 would only come back later as raw
// resolver errors, or (a sign, a hexadecimal or too large a number) reach a
// port the user did not write.
Error checkAddress(const conn::Override& o) {
  if (o.Address.empty()) return errors::New(fmt::format("empty address for {}", text::Quote(o.ServiceID)));
  const std::optional<std::string_view> port = portOf(o.Address);
  if (!port) return nullptr;
  // Leading zeros are the same number; more than five significant digits
  // are out of range whatever they say.
  const bool digits = !port->empty() && port->find_first_not_of("0123456789") == std::string_view::npos;
  const size_t first = port->find_first_not_of('0');
  const bool inRange = digits && first != std::string_view::npos && port->size() - first <= 5 &&
                       std::stoi(std::string(port->substr(first))) <= 65535;
  if (!inRange) {
    return errors::New(
        fmt::format("port {} of address {} is not in the range 1-65535", text::Quote(*port), text::Quote(o.Address)));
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
