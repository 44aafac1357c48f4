// Absolute URLs as the HTTP layer and its users take them apart: parsing,
// resolving a reference (a redirect's Location) and the escapes of path
// segments and form values.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::http {

struct URL {
  std::string scheme;    // lower case, e.g. "https"
  std::string userinfo;  // "user" or "user:password", escaped; usually empty
  std::string host;      // name or address; an IPv6 address in brackets
  std::string port;      // empty when the URL gives none
  std::string path;      // escaped form, as it goes on the wire
  std::string query;     // raw, without "?"; empty when there is none
  bool has_query = false;
  std::string fragment;  // never sent

  // scheme://[userinfo@]host[:port]path[?query] (no fragment).
  std::string String() const;
  // String() with a password in the userinfo replaced by "xxxxx", for
  // messages.
  std::string Redacted() const;
  // The host without IPv6 brackets, in lower case.
  std::string Hostname() const;
  // The port, or the scheme's default ("80", "443").
  std::string EffectivePort() const;
  // True for localhost and the loopback addresses 127.0.0.0/8 and ::1.
  bool IsLoopback() const;
};

// Parses an absolute URL ("https://host:port/path?query").
Result<URL> ParseURL(std::string_view text);

// Resolves ref (absolute, or relative to base) the way a browser does.
Result<URL> ResolveReference(const URL& base, std::string_view ref);

// Same scheme, host and port: the requests go to the same server.
bool SameOrigin(const URL& a, const URL& b);

// Escapes one path segment: letters, digits and "-_.~$&+:=@" stay, every
// other byte (also "/", "?", ";", "," and space) becomes %XX.
std::string PathEscape(std::string_view segment);

// Escapes a name or value of a form-encoded query: letters, digits and
// "-_.~" stay, space becomes "+", every other byte becomes %XX.
std::string QueryEscape(std::string_view text);

// The name=value pairs of a form-encoded query or body, in order, with "+"
// read as a space and %XX decoded (a "%" without two hex digits stays as
// it is). Empty parts are skipped; a part without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query);

}  // namespace tarvix::http
