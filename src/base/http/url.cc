/*
 * Wraps curl's URL parser and adds the escaping and query helpers that go with it. Parsing loads
 * the curl functions, fills a temporary handle and copies its parts into a plain URL value, so
 * nothing of curl outlives the call. Resolving a reference takes the same path but sets the handle
 * twice. The comparisons and String work on the copied parts alone, and they rely on the scheme
 * having been put in lower case while copying.
 */
#include "base/http/url.h"

#include "base/http/curl_api.h"

#include <fmt/format.h>

#include <memory>

namespace tarvix::http {
namespace {

struct UrlHandleDeleter {
  // The cleanup function is reached through the loaded table, so the deleter has to carry a
  // pointer to it.
  const CurlApi* api = nullptr;
  void operator()(CURLU* h) const { api->url_cleanup(h); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// One part of a parsed URL; empty when the URL has none.
std::string part(const CurlApi& api, CURLU* h, CURLUPart which, bool* present = nullptr) {
  char* out = nullptr;
  // With no flags curl reports a port only if the URL spells it out, so port stays empty for a
  // default one.
  CURLUcode rc = api.url_get(h, which, &out, 0);
  if (present) *present = rc == CURLUE_OK;
  if (rc != CURLUE_OK || out == nullptr) return std::string();
  std::string s(out);
  // The text belongs to curl and must go back through curl's own free, after it has been copied.
  api.free(out);
  return s;
}

Result<URL> fromHandle(const CurlApi& api, CURLU* h) {
  URL u;
  u.scheme = part(api, h, CURLUPART_SCHEME);
  for (char& c : u.scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  bool has_password = false;
  std::string user = part(api, h, CURLUPART_USER);
  std::string password = part(api, h, CURLUPART_PASSWORD, &has_password);
  // The flag and not the text decides on the colon, so a password that is present but empty is
  // kept apart from none.
  u.userinfo = has_password ? user + ":" + password : user;
  u.host = part(api, h, CURLUPART_HOST);
  u.port = part(api, h, CURLUPART_PORT);
  u.path = part(api, h, CURLUPART_PATH);
  u.query = part(api, h, CURLUPART_QUERY, &u.has_query);
  u.fragment = part(api, h, CURLUPART_FRAGMENT);
  return u;
}

Error urlError(const CurlApi& api, std::string_view text, CURLUcode rc) {
  return errors::New(fmt::format("parse \"{}\": {}", text, api.url_strerror(rc)));
}

constexpr char kHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

void appendEscaped(std::string& out, unsigned char c) {
  // Takes an unsigned char so that the shift gives an index from 0 to 15: '/' is 0x2F and becomes
  // "%2F".
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

std::string URL::String() const {
  std::string out = scheme + "://";
  if (!userinfo.empty()) out += userinfo + "@";
  out += host;
  if (!port.empty()) out += ":" + port;
  out += path;
  // The fragment is not written, so a URL built from this text has none.
  if (has_query) out += "?" + query;
  return out;
}

std::string URL::Redacted() const {
  size_t colon = userinfo.find(':');
  if (colon == std::string::npos) return String();
  URL copy = *this;
  // "user:pw" becomes "user:xxxxx"; a user name without a password is shown as it is.
  copy.userinfo = userinfo.substr(0, colon) + ":xxxxx";
  return copy.String();
}

std::string URL::Hostname() const {
  std::string h = host;
  // An IPv6 host is stored with its brackets; removing them lets IsLoopback compare with "::1".
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  for (char& c : h) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return h;
}

std::string URL::EffectivePort() const {
  if (!port.empty()) return port;
  if (scheme == "https") return "443";
  if (scheme == "http") return "80";
  return std::string();
}

bool URL::IsLoopback() const {
  std::string h = Hostname();
  if (h == "localhost" || h == "::1") return true;
  // 127.0.0.0/8 in dotted form.
  if (h.rfind("127.", 0) != 0) return false;
  int dots = 0;
  // Only digits and dots may follow, so a DNS name that merely starts with "127." is not taken for
  // loopback.
  for (char c : h) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

Result<URL> ParseURL(std::string_view text) {
  Result<const CurlApi*> loaded = Curl();
  if (!loaded.ok()) return errors::Wrap(loaded.error(), "parse URL");
  const CurlApi& api = **loaded;
  UrlHandle h(api.url(), UrlHandleDeleter{&api});
  if (!h) return errors::New("parse URL: out of memory");
  // curl needs a terminating zero, which a string_view does not promise.
  std::string s(text);
  // The flag admits schemes curl itself cannot transfer, so callers that care must check the
  // scheme, as NextRequest does.
  CURLUcode rc = api.url_set(h.get(), CURLUPART_URL, s.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return urlError(api, text, rc);
  return fromHandle(api, h.get());
}

Result<URL> ResolveReference(const URL& base, std::string_view ref) {
  Result<const CurlApi*> loaded = Curl();
  if (!loaded.ok()) return errors::Wrap(loaded.error(), "parse URL");
  const CurlApi& api = **loaded;
  UrlHandle h(api.url(), UrlHandleDeleter{&api});
  if (!h) return errors::New("parse URL: out of memory");
  std::string b = base.String();
  CURLUcode rc = api.url_set(h.get(), CURLUPART_URL, b.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return urlError(api, b, rc);
  std::string r(ref);
  // Setting a URL on a handle that already holds one makes curl resolve it as relative: "/y?z=1"
  // keeps the base's scheme and host. An absolute reference replaces the base.
  rc = api.url_set(h.get(), CURLUPART_URL, r.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return urlError(api, ref, rc);
  return fromHandle(api, h.get());
}

bool SameOrigin(const URL& a, const URL& b) {
  // Effective ports make an https URL without a port equal to one with 443.
  return a.scheme == b.scheme && a.Hostname() == b.Hostname() && a.EffectivePort() == b.EffectivePort();
}

std::string PathEscape(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  for (unsigned char c : segment) {
    // A slash is not in this list, so the result stays a single segment: "a/b c" becomes
    // "a%2Fb%20c".
    if (isUnreserved(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@') {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string QueryEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // Form encoding writes a space as plus, so a real plus has to be escaped as "%2B";
      // queryUnescape reverses both.
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string queryUnescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      // A percent sign without two hex digits after it is kept as text: "100%" stays "100%".
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Skips the empty pieces that "a=1&&b=2" or a trailing "&" leaves.
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    // Decoding comes after splitting, so an escaped "&" or "=" stays inside its name or value.
    // Only the first "=" separates: "c=2=3" gives c the value "2=3", and "a" alone gets an empty
    // value. Order and duplicates are kept.
    out.emplace_back(queryUnescape(part.substr(0, eq)),
                     eq == std::string_view::npos ? std::string() : queryUnescape(part.substr(eq + 1)));
  }
  return out;
}

}  // namespace tarvix::http
