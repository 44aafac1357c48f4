#include "sdk/auth/federation/endpoint.h"

#include <arpa/inet.h>

#include <regex>

#include "base/text/strings.h"

namespace tarvix::federation {
namespace {

const char* const kInvalidChars = "HTTP or HTTPS URL contains invalid characters";
const char* const kNotAbsolute = "expected an absolute HTTP or HTTPS URL with a host";

bool isPortNumber(const std::string& s) {
  // Limiting the length to five digits keeps stoi from overflowing; 65535 passes and 65536 does
  // not.
  if (s.empty() || s.size() > 5) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(s) <= 65535;
}

struct parsedURL {
  std::string scheme;
  std::string hostPart;  // host with brackets, without port
  std::string port;
  bool hasPort = false;
};

Result<parsedURL> parse(const std::string& text) {
  parsedURL u;
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return errors::New(kNotAbsolute);
  u.scheme = text::ToLower(text.substr(0, colon));
  for (char c : u.scheme) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) {
      return errors::New(kNotAbsolute);
    }
  }
  if (u.scheme != "http" && u.scheme != "https") return errors::New(kNotAbsolute);
  if (text.compare(colon + 1, 2, "//") != 0) return errors::New(kNotAbsolute);
  const size_t start = colon + 3;
  const size_t end = text.find_first_of("/?#", start);
  std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Anything up to the last '@' is user information and not part of the host: u:p@host:1 leaves
  // host:1.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return errors::New("HTTP or HTTPS URL contains an invalid IPv6 address");
    u.hostPart = authority.substr(0, close + 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return errors::New("HTTP or HTTPS URL contains an invalid host");
      u.hasPort = true;
      u.port = rest.substr(1);
    }
  } else {
    const size_t portColon = authority.rfind(':');
    // A single colon separates the port. With several, as in a:1:2, the whole text becomes the
    // host part, which NormalizeEndpoint then rejects for its colons.
    if (portColon != std::string::npos && authority.find(':') == portColon) {
      u.hostPart = authority.substr(0, portColon);
      u.hasPort = true;
      u.port = authority.substr(portColon + 1);
    } else {
      u.hostPart = authority;
    }
  }
  // Guarantees a non-empty host part, so callers may read its first character.
  if (u.hostPart.empty()) return errors::New(kNotAbsolute);
  return u;
}

bool isIPv4(const std::string& host) {
  struct in_addr a {};
  return ::inet_pton(AF_INET, host.c_str(), &a) == 1;
}

bool isIPv6(const std::string& host) {
  struct in6_addr a {};
  return ::inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

// The host name without brackets or zone.
std::string bareHost(const std::string& hostPart) {
  std::string host = hostPart;
  // Turns [fe80::1%25eth0] into fe80::1, the form inet_pton can read.
  if (!host.empty() && host[0] == '[') host = host.substr(1, host.size() - 2);
  if (const size_t zone = host.find('%'); zone != std::string::npos) host = host.substr(0, zone);
  return host;
}

}  // namespace

std::string DefaultFederationEndpoint() { return TARVIX_DEFAULT_FEDERATION_ENDPOINT; }

Result<std::string> NormalizeEndpoint(const std::string& endpoint) {
  // The unsigned type matters: as negative chars, bytes from 128 up would fall under the <= 32
  // test and be refused.
  for (unsigned char c : endpoint) {
    if (c <= 32 || c == 127 || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string::npos) {
      return errors::New(kInvalidChars);
    }
  }
  std::string text = endpoint;
  // Looks only at the part before any path, query or fragment, so a colon further on is not taken
  // for the end of a scheme.
  const std::string head = text.substr(0, text.find_first_of("/?#"));
  const size_t colon = head.find(':');
  const bool hasScheme = colon != std::string::npos && colon > 0 && head[0] != '[' &&
                         !isPortNumber(head.substr(colon + 1));
  if (!hasScheme) text = "https://" + text;

  auto u = parse(text);
  if (!u.ok()) return u.error();
  if (u->hostPart[0] == '[') {
    std::string inner = u->hostPart.substr(1, u->hostPart.size() - 2);
    if (const size_t zone = inner.find('%'); zone != std::string::npos) inner = inner.substr(0, zone);
    if (!isIPv6(inner)) return errors::New("HTTP or HTTPS URL contains an invalid IPv6 address");
  } else {
    if (u->hostPart.find_first_of("%:[]") != std::string::npos) {
      return errors::New("HTTP or HTTPS URL contains an invalid host");
    }
    static const std::regex dotted(R"(^(?:0|[1-9][0-9]*)(?:\.(?:0|[1-9][0-9]*)){3}\.?$)");
    if (std::regex_match(u->hostPart, dotted)) {
      std::string host = u->hostPart;
      if (host.back() == '.') host.pop_back();
      if (!isIPv4(host)) return errors::New("HTTP or HTTPS URL contains an invalid IPv4 address");
    }
  }
  // A colon with nothing after it is accepted as no port.
  if (u->hasPort && !u->port.empty() && !isPortNumber(u->port)) {
    return errors::New("HTTP or HTTPS URL contains an invalid port");
  }
  return text;
}

Error CheckTransport(const std::string& normalized) {
  auto u = parse(normalized);
  if (!u.ok()) return u.error();
  if (u->scheme != "http") return Error();
  const std::string host = text::ToLower(bareHost(u->hostPart));
  struct in_addr v4 {};
  struct in6_addr v6 {};
  const bool loopback = host == "localhost" ||
                        (::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
                        (::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
  if (loopback) return Error();
  return errors::New("federation endpoint " + normalized +
                     " uses plain http; only https is allowed for hosts other than the loopback address");
}

}  // namespace tarvix::federation
