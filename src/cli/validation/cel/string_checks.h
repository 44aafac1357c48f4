// Checks of well-known string forms, shared by the expression functions
// (isEmail, isIp, ...) and the validator's string rules.
#pragma once

#include <string_view>

namespace tarvix::validation::cel {

bool IsHostname(std::string_view s);
bool IsEmail(std::string_view s);
// version 0 accepts either version; 4 or 6 only that one.
bool IsIp(std::string_view s, int version = 0);
// An address, "/" and a prefix length. With strict, the host bits must be 0.
bool IsIpPrefix(std::string_view s, int version = 0, bool strict = false);
// An address with an optional "/length".
bool IsIpWithPrefixLen(std::string_view s, int version = 0);
bool IsUuid(std::string_view s);
bool IsTrimmedUuid(std::string_view s);
// Host (name, IPv4 or bracketed IPv6) ":" port; with port_required false the
// port may be left out.
bool IsHostAndPort(std::string_view s, bool port_required);
// An absolute URI (scheme ":" ...); IsUriRef also takes relative references.
bool IsUri(std::string_view s);
bool IsUriRef(std::string_view s);

}  // namespace tarvix::validation::cel
