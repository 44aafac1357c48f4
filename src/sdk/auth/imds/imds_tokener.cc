/*
 * Asks the metadata endpoint for a token and turns the answer into a BearerToken or an error that
 * names the failed step. BearerToken runs a loop that checks the endpoint, sends the request, and
 * then decodes the body, waits for another try, or gives up with the status. However it ends, a
 * call reports to the metrics once, with the time since its start and the number of the last
 * attempt. HandleError builds on it: it fetches once more and compares tokens.
 */
#include "sdk/auth/imds/imds_tokener.h"

#include <nlohmann/json.hpp>

#include "base/http/curl_client.h"
#include "base/http/url.h"
#include "base/jsontext/parse.h"
#include "base/text/rfc3339.h"
#include "sdk/auth/tokener/wait.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::auth {
namespace {

// Bounds how many bytes of the server's body are copied into an error message.
constexpr size_t kMaxErrorBody = 65536;

std::chrono::nanoseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
}

// The token response: only the first JSON value of the body counts.
Result<BearerToken> decodeToken(const std::string& body) {
  auto parsed = jsontext::Parse(body, jsontext::ParseOptions{.firstValue = true});
  if (!parsed.ok()) return parsed.error();
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) return errors::New("json: cannot unmarshal " + std::string(doc.type_name()) + " into token");
  BearerToken token;
  // A missing or null access_token is not an error: {"other":1} gives a successful result with an
  // empty token.
  if (auto it = doc.find("access_token"); it != doc.end() && !it->is_null()) {
    if (!it->is_string()) return errors::New("json: cannot unmarshal access_token");
    token.Token = it->get<std::string>();
    // Registered as soon as it is read, before the expiry is parsed, so the token is known as a
    // secret even if decoding fails further down.
    secrets::HeldSecrets().Add(token.Token);
  }
  // Without expires_at the token keeps its default, no expiry; a value that is not RFC 3339 text
  // fails the whole response.
  if (auto it = doc.find("expires_at"); it != doc.end() && !it->is_null()) {
    if (!it->is_string()) return errors::New("json: cannot unmarshal expires_at");
    auto at = text::ParseRFC3339(it->get<std::string>());
    if (!at.ok()) return at.error();
    token.ExpiresAt = std::chrono::time_point_cast<std::chrono::system_clock::duration>(*at);
  }
  return token;
}

tarvix::Error statusError(int status, const std::string& body) {
  errors::QuotedText message;
  message.Add("IMDS token request failed: HTTP " + std::to_string(status) + ": ");
  // Added as a quote, so that the message records which part is the server's text and which is our
  // own.
  message.Quote(std::string_view(body).substr(0, kMaxErrorBody));
  if (body.size() > kMaxErrorBody) message.Add("... (truncated)");
  return errors::New(std::move(message));
}

}  // namespace

bool IsRetryableMetadataStatus(int status) { return status == 429 || status >= 500; }

IMDSTokenizer::IMDSTokenizer(std::string endpoint, std::shared_ptr<http::Client> client)
    : endpoint_(std::move(endpoint)), client_(client ? std::move(client) : http::DefaultClient()) {}

Result<std::shared_ptr<IMDSTokenizer>> NewIMDSTokenizer(const std::string& endpoint, const TokenerOptions& opts,
                                                        std::shared_ptr<http::Client> client) {
  if (endpoint.empty()) return errors::New("empty IMDS endpoint");
  auto t = std::make_shared<IMDSTokenizer>(endpoint, std::move(client));
  ApplyOptions(t.get(), opts);
  return t;
}

Result<BearerToken> IMDSTokenizer::BearerToken(const Context& ctx) {
  const auto start = std::chrono::steady_clock::now();
  // Has no end condition of its own: on the last attempt the retry branch is closed and the status
  // error returns.
  for (int attempt = 1;; ++attempt) {
    // The type is written auth::BearerToken because inside this class the plain name means the
    // method.
    auto fail = [&](tarvix::Error err) -> Result<auth::BearerToken> {
      metrics_.tokenAcquireError(ctx, this, since(start), attempt);
      return err;
    };
    // A malformed endpoint is a request that cannot be built, not one that
    // failed on its way.
    if (auto parsed = http::ParseURL(endpoint_); !parsed.ok()) {
      return fail(errors::Wrap(parsed.error(), "build IMDS token request"));
    }
    http::Request request;
    request.method = "GET";
    request.url = endpoint_;
    request.headers.Set("Metadata", "true");
    auto response = client_->Do(ctx, request);
    // A failed exchange ends the call at once; only an HTTP status leads to a retry.
    if (!response.ok()) return fail(errors::Wrap(response.error(), "request IMDS token"));
    if (response->status == 200) {
      auto token = decodeToken(response->body);
      if (!token.ok()) return fail(errors::Wrap(token.error(), "decode IMDS token response"));
      metrics_.tokenAcquireSuccess(ctx, this, since(start), attempt, *token, std::chrono::system_clock::now());
      return token;
    }
    // With the defaults of 200 ms and 3 attempts, the waits are 200 ms and 400 ms.
    if (IsRetryableMetadataStatus(response->status) && attempt < maxAttempts_) {
      // False means that the context ended during the wait, and its error replaces the status.
      if (!SleepContext(ctx, baseBackoff_ * attempt)) return fail(ctx.Err());
      continue;
    }
    return fail(statusError(response->status, response->body));
  }
}

tarvix::Error IMDSTokenizer::HandleError(const Context& ctx, const auth::BearerToken& failed, const tarvix::Error& err) {
  auto token = BearerToken(ctx);
  if (!token.ok()) return errors::Join({token.error(), err});
  // The same token again would fail the same way, so the caller's error stands.
  if (token->Token == failed.Token) return err;
  return tarvix::Error();
}

}  // namespace tarvix::auth
