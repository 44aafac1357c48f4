/*
 * Works out the next hop of a redirect chain. A final response gives nullopt, a forbidden target
 * an error, and otherwise the current request is copied and adjusted. Because each hop copies the
 * one before, a header removed once stays removed.
 */
#include "base/http/redirect.h"

#include <fmt/format.h>

namespace tarvix::http {

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<std::optional<Request>> NextRequest(const URL& original, const Request& current,
                                           const URL& current_url, const Response& response) {
  if (!IsRedirectStatus(response.status)) return std::optional<Request>();
  if (!response.headers.Has("Location")) return std::optional<Request>();
  std::string location = response.headers.Get("Location");
  Result<URL> target = ResolveReference(current_url, location);
  if (!target.ok()) return errors::Wrap(target.error(), "bad redirect location");
  URL& to = *target;

  bool allowed = to.scheme == "https" ||
                 (to.scheme == "http" && original.scheme == "http" && original.IsLoopback() && to.IsLoopback());
  if (!allowed) {
    // Redacted keeps a password in the target out of the message.
    return errors::New(fmt::format("redirect to {} refused: only https redirects are followed", to.Redacted()));
  }

  Request next = current;
  to.fragment.clear();
  next.url = to.String();
  // A POST answered with 302 becomes a GET without a body, while 307 and 308 keep both. HEAD stays
  // HEAD even on 303.
  bool to_get = response.status == 303 ? next.method != "HEAD"
                                       : (response.status == 301 || response.status == 302) && next.method == "POST";
  if (to_get) {
    next.method = "GET";
    next.body.clear();
    next.headers.Del("Content-Type");
    next.headers.Del("Content-Length");
  }
  if (!SameOrigin(current_url, to)) {
    next.headers.Del("Authorization");
    next.headers.Del("Cookie");
  }
  return std::optional<Request>(std::move(next));
}

}  // namespace tarvix::http
