/*
 * Builds the addresses releases are fetched from and decides which of them may be used.
 * ReleaseBaseURL supplies the directory and ReleaseURL appends escaped segments to it;
 * CheckReleaseURL is a separate step that the fetching code has to call, since the other two do
 * not look at the scheme.
 */
#include "cli/update/settings.h"

#include "base/env/env.h"
#include "base/http/url.h"

namespace tarvix::update {

namespace {
constexpr const char* kDefaultReleaseBaseURL = "https://artifacts.tarvix.cloud/cli/release/";
}

std::string ReleaseBaseURL() {
  std::string url = env::ProcessEnv()->Get(kReleaseBaseURLEnv);
  if (url.empty()) url = kDefaultReleaseBaseURL;
  // Resolving a reference replaces whatever follows the last slash: "./stable" against "/a/b"
  // gives "/a/stable", but against "/a/b/" it gives "/a/b/stable".
  if (url.back() != '/') url += '/';
  return url;
}

const char* ReleaseArch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

Result<std::string> ReleaseURL(const std::string& base, std::initializer_list<std::string_view> segments) {
  auto parsed = http::ParseURL(base);
  if (!parsed.ok()) return parsed.error();
  std::string ref;
  for (auto segment : segments) {
    if (!ref.empty()) ref += '/';
    // Escaping turns a slash inside a segment into %2F, so "../x/y" cannot climb out of the base.
    ref += http::PathEscape(segment);
  }
  // A relative reference whose first segment has a colon would read as a
  // scheme; "./" keeps it a path.
  auto joined = http::ResolveReference(*parsed, "./" + ref);
  if (!joined.ok()) return joined.error();
  return joined->String();
}

Error CheckReleaseURL(const std::string& url) {
  auto parsed = http::ParseURL(url);
  if (!parsed.ok()) return parsed.error();
  if (parsed->scheme == "https") return Error();
  if (parsed->scheme == "http" && parsed->IsLoopback()) return Error();
  return errors::New("refusing to fetch release files over " + parsed->scheme + ": " + parsed->Redacted());
}

}  // namespace tarvix::update
