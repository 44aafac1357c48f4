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

// gRPC reads a port as the decimal number its text begins with, after blanks
// and a sign, and keeps the number's low 16 bits: "99999" reaches 34463,
// "-1" 65535 and "443x" 443. Such a text would send the call, token and all,
// to a port other than the one written, so it is refused. Any other address
// goes to gRPC as written, an empty one included: a word or nothing after
// the colon, port 0 or no address at all fail there or take the default port.
Error checkAddress(const conn::Override& o) {
  const std::optional<std::string_view> port = portOf(o.Address);
  if (!port) return nullptr;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  while (i < port->size() && blank((*port)[i])) ++i;
  bool negative = false;
  if (i < port->size() && ((*port)[i] == '+' || (*port)[i] == '-')) negative = (*port)[i++] == '-';
  const size_t start = i;
  while (i < port->size() && digit((*port)[i])) ++i;
  if (i == start) return nullptr;  // no number to read
  const std::string_view digits = port->substr(start, i - start);
  while (i < port->size() && blank((*port)[i])) ++i;
  // Leading zeros are the same number; more than five significant digits
  // are out of range whatever they say.
  const size_t first = digits.find_first_not_of('0');
  const bool zero = first == std::string_view::npos;
  const bool inRange =
      zero || (digits.size() - first <= 5 && std::stoi(std::string(digits.substr(first))) <= 65535);
  if (i == port->size() && inRange && (!negative || zero)) return nullptr;
  return errors::New(fmt::format("port {} of address {} would be read as another port than written",
                                 text::Quote(*port), text::Quote(o.Address)));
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
