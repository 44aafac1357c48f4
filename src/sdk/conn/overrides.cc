/*
 * Turns override text into entries, and the entries into one resolver plus transport options.
 * ParseResolverAndDialOptions passes on an error of ParseOverrides, so malformed text yields
 * neither. Services choose the resolver's answer, but transport belongs to the address, so
 * services that share an address share its setting.
 */
#include "sdk/conn/overrides.h"

#include <fmt/format.h>

#include <map>

#include "base/text/quote.h"
#include "base/text/strings.h"

namespace tarvix::conn {

Result<std::vector<Override>> ParseOverrides(std::string_view text) {
  std::vector<Override> out;
  for (const std::string& raw : text::Split(text, ",")) {
    const std::string piece(text::TrimSpace(raw));
    if (piece.empty()) continue;
    // The count of pieces tells the errors apart: "a" gives one, "a=b=c" three. Either side may be
    // empty, so "=" is accepted.
    const std::vector<std::string> halves = text::Split(piece, "=");
    if (halves.size() < 2) {
      return errors::New(fmt::format("missing {} in {}", text::Quote("="), text::Quote(piece)));
    }
    if (halves.size() > 2) {
      return errors::New(fmt::format("unexpected second {} in {}", text::Quote("="), text::Quote(piece)));
    }
    Override o;
    o.ServiceID = std::string(text::TrimSpace(halves[0]));
    const std::vector<std::string> parts = text::Split(halves[1], ";");
    o.Address = std::string(text::TrimSpace(parts[0]));
    for (size_t i = 1; i < parts.size(); ++i) {
      const std::string_view option = text::TrimSpace(parts[i]);
      if (option.empty()) continue;
      if (option == "insecure") {
        o.Insecure = true;
      } else if (option == "no-tls-verify") {
        o.NoTLSVerify = true;
      } else {
        return errors::New(fmt::format("unknown option {}", text::Quote(option)));
      }
    }
    // Checked after the loop, so the order of the two options doesn't matter.
    if (o.Insecure && o.NoTLSVerify) {
      return errors::New(fmt::format("options {} and {} are mutually exclusive in {}", text::Quote("insecure"),
                                     text::Quote("no-tls-verify"), text::Quote(piece)));
    }
    out.push_back(std::move(o));
  }
  return out;
}

Result<ResolverAndDialOptions> ParseResolverAndDialOptions(std::string_view text) {
  auto overrides = ParseOverrides(text);
  if (!overrides) return overrides.error();
  std::vector<std::shared_ptr<const Resolver>> resolvers;
  std::map<Address, TransportSecurity> transports;
  for (const auto& o : *overrides) {
    resolvers.push_back(NewBasicResolver(o.ServiceID, o.Address));
    // A later option for the same address replaces the earlier one; an entry without options
    // leaves it in place.
    if (o.Insecure) {
      transports[o.Address] = TransportSecurity::Insecure;
    } else if (o.NoTLSVerify) {
      transports[o.Address] = TransportSecurity::TLSNoVerify;
    }
  }
  ResolverAndDialOptions out;
  // Without entries this is an empty chain, not a null pointer, and it answers every ID with an
  // unknown service error.
  out.resolver = resolvers.size() == 1 ? resolvers.front() : std::make_shared<ResolversChain>(std::move(resolvers));
  for (const auto& [address, security] : transports) {
    out.dialOptions.push_back(WithAddressOptions(address, {WithTransportSecurity(security)}));
  }
  return out;
}

}  // namespace tarvix::conn
