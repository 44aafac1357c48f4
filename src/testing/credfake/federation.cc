/*
 * Plays the server side of a browser sign-in by authorization code with PKCE, and the browser that
 * walks through it. The authorize handler files the challenge, redirect URI and client id under a
 * fresh code, and the token handler later compares its form with that entry. Mismatches are
 * collected as text, which a test reads afterwards as a copy taken under mu_.
 */
#include "testing/credfake/federation.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/http/url.h"
#include "testing/credfake/keys.h"

namespace tarvix::credfake {

// Both handlers capture this, so the object has to outlive its server's requests. Routes are
// registered before Start, so no request can arrive ahead of them.
FakeFederation::FakeFederation() {
  server_.server().Get("/oauth2/authorize", [this](const httplib::Request& req, httplib::Response& res) {
    ++authorizeCalls_;
    std::map<std::string, std::string> params;
    // For a repeated parameter, emplace keeps the first value and drops the rest.
    for (const auto& [k, v] : req.params) params.emplace(k, v);
    const auto get = [&](const char* k) { return params.count(k) ? params.at(k) : std::string(); };
    {
      std::lock_guard lock(mu_);
      lastParams_ = params;
    }
    // A failure in these five checks is recorded but does not stop the flow: the code is still
    // issued. The 43 is the length of an unpadded base64url SHA-256, as S256 makes it.
    if (get("response_type") != "code") problem("response_type " + get("response_type"));
    if (get("code_challenge_method") != "S256") problem("code_challenge_method " + get("code_challenge_method"));
    if (get("scope") != "openid") problem("scope " + get("scope"));
    if (get("state").size() != 32) problem("state of " + std::to_string(get("state").size()) + " characters");
    if (get("code_challenge").size() != 43) problem("challenge of " + std::to_string(get("code_challenge").size()));
    // This check does end the request, since without a usable loopback address there is nowhere to
    // send the code.
    auto redirect = http::ParseURL(get("redirect_uri"));
    if (!redirect.ok() || redirect->scheme != "http" || !redirect->IsLoopback()) {
      problem("redirect_uri " + get("redirect_uri"));
      res.status = 400;
      return;
    }
    // As long as the codes a real federation issues, so that the CLI's
    // registry of secrets takes them.
    const std::string code = fmt::format("authcode-{:08}", ++next_);
    {
      std::lock_guard lock(mu_);
      codes_[code] = {get("code_challenge"), get("redirect_uri"), get("client_id")};
    }
    res.set_redirect(get("redirect_uri") + "/?code=" + http::QueryEscape(code) +
                         "&state=" + http::QueryEscape(get("state")),
                     302);
  });
  server_.server().Post("/oauth2/token", [this](const httplib::Request& req, httplib::Response& res) {
    ++tokenCalls_;
    const auto get = [&](const char* k) { return req.has_param(k) ? req.get_param_value(k) : std::string(); };
    // Held to the end of the handler, so looking a code up and marking it used are one step even
    // when two requests bring the same code.
    std::lock_guard lock(mu_);
    lastForm_.clear();
    for (const auto& [k, v] : req.params) lastForm_.emplace(k, v);
    if (req.get_header_value("Content-Type") != "application/x-www-form-urlencoded") problem("content type");
    auto it = codes_.find(get("code"));
    // The test against end() comes first because the later terms dereference the iterator.
    bool ok = it != codes_.end() && !it->second.used && get("grant_type") == "authorization_code" &&
              it->second.redirectURI == get("redirect_uri") && it->second.clientID == get("client_id") &&
              S256(get("code_verifier")) == it->second.challenge;
    if (!ok) problem("token request for code " + get("code") + " does not match its authorization");
    // The first request that names a code spends it, even when its other fields are wrong or a
    // configured failure follows.
    if (it != codes_.end()) it->second.used = true;
    // A configured failure wins over both the normal answer and invalid_grant, but the request has
    // been checked by now and its problems are kept.
    if (failStatus_ != 0) {
      res.status = failStatus_;
      res.set_content(echoForm_ ? "{\"error\": \"" + req.body + " rejected\"}" : failBody_, "application/json");
      return;
    }
    if (!ok) {
      res.status = 400;
      res.set_content(R"({"error":"invalid_grant"})", "application/json");
      return;
    }
    res.set_content(nlohmann::json{{"access_token", token_}, {"expires_in", expiresIn_}, {"token_type", "Bearer"}}.dump(),
                    "application/json");
  });
  (void)server_.Start();
}

void FakeFederation::problem(std::string p) { problems_.push_back(std::move(p)); }

void FakeFederation::SetToken(std::string token, int64_t expiresIn) {
  std::lock_guard lock(mu_);
  token_ = std::move(token);
  expiresIn_ = expiresIn;
}

// A status of 0 means no failure, which lets the handler answer normally.
void FakeFederation::SetTokenFailure(int status, std::string body) {
  std::lock_guard lock(mu_);
  failStatus_ = status;
  failBody_ = std::move(body);
}

void FakeFederation::SetTokenFailureEchoingForm(int status) {
  std::lock_guard lock(mu_);
  failStatus_ = status;
  echoForm_ = true;
}

std::map<std::string, std::string> FakeFederation::LastTokenForm() const {
  std::lock_guard lock(mu_);
  return lastForm_;
}

std::vector<std::string> FakeFederation::Problems() const {
  std::lock_guard lock(mu_);
  return problems_;
}

std::map<std::string, std::string> FakeFederation::LastAuthorizeParams() const {
  std::lock_guard lock(mu_);
  return lastParams_;
}

namespace {

// GET of a loopback http URL; the status and the Location header.
std::pair<int, std::string> get(const std::string& url) {
  auto u = http::ParseURL(url);
  if (!u.ok() || u->scheme != "http" || !u->IsLoopback()) return {-1, ""};
  httplib::Client client(u->Hostname(), std::stoi(u->EffectivePort()));
  // Redirects are not followed by the client, so that each hop comes back to the loopback check
  // above.
  client.set_follow_location(false);
  auto res = client.Get((u->path.empty() ? "/" : u->path) + (u->has_query ? "?" + u->query : ""));
  if (!res) return {-1, ""};
  return {res->status, res->get_header_value("Location")};
}

}  // namespace

int FollowAuthorization(const std::string& url) {
  auto [status, location] = get(url);
  // A callback that answers with an error keeps its own status, such as 400; -1 is for steps that
  // gave no usable answer.
  if (status != 302 || location.empty()) return -1;
  return get(location).first;
}

}  // namespace tarvix::credfake
