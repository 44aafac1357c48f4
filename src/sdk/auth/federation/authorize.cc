/*
 * Runs one sign-in from start to end in the calling thread. Authorize checks the endpoint, makes
 * the PKCE verifier, lets getCode obtain an authorization code and passes the code to getToken.
 * Inside getCode, the callback handler, the server's error callback and an optional thread that
 * opens the browser all report through one mutex-guarded signInState, while the caller sleeps on
 * its condition variable. The server has to listen before the authorization URL is built, because
 * its address is the redirect URI, and it keeps running until getCode returns. The same redirect
 * URI and verifier must then appear in the token request.
 */
#include "sdk/auth/federation/authorize.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/http/curl_client.h"
#include "base/http/loopback_server.h"
#include "base/http/url.h"
#include "base/jsontext/parse.h"
#include "sdk/auth/federation/endpoint.h"
#include "sdk/auth/federation/pkce.h"
#include "sdk/auth/tokener/wait.h"
#include "sdk/browser/browser.h"
#include "sdk/config/errors/errors.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::federation {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// The page a failed callback shows: it never repeats anything of the request.
const char* const kFailurePage =
    "<!DOCTYPE html><html><body><p>Login did not succeed. You may close this browser tab and try again.</p>"
    "<script>setTimeout(function() { window.close(); }, 10000);</script></body></html>";

// name=value pairs sorted by name (stable), escaped, joined with "&".
std::string encode(Params params) {
  // A stable sort leaves repeated names in their incoming order: b=1, a=2, a=3 becomes
  // a=2&a=3&b=1.
  std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [k, v] : params) {
    if (!out.empty()) out += '&';
    out += http::QueryEscape(k) + "=" + http::QueryEscape(v);
  }
  return out;
}

// What the callback server and the waiting sign-in share.
struct signInState {
  // Guards done, code, serveErr and browserErr, which change while the sign-in waits. The expected
  // state is written before the server exists and only read afterwards.
  std::mutex mu;
  std::condition_variable cv;
  // Set by the first callback request, whether or not it brought a usable code; a true value with
  // an empty code means the sign-in failed.
  bool done = false;
  std::string code;
  std::string expectedState;
  std::optional<Error> serveErr;
  std::optional<Error> browserErr;
};

struct callbackServer {
  std::unique_ptr<http::LoopbackServer> server;
  std::string address;  // "127.0.0.1:port" or "[::1]:port"

  void Shutdown() { server->Stop(); }
};

// With a writer, the text goes out with a newline and a write failure ends the sign-in. Without
// one, the text is logged at info level and the result is success.
Error writeOrLog(const std::shared_ptr<io::Writer>& writer, const sdklog::Logger& logger, const std::string& text) {
  if (!writer) {
    logger.Info(text);
    return Error();
  }
  if (Error err = writer->Write(text + "\n")) return errors::Wrap(err, "fprintln error");
  return Error();
}

// The handler and the error callback each hold their own reference to the state. By the time this
// returns the server is started and its address is known.
Result<std::unique_ptr<callbackServer>> startCallbackServer(const std::shared_ptr<signInState>& state,
                                                            const sdklog::Logger& logger,
                                                            const std::string& successURL) {
  // Any method and path: the request's parameters alone decide.
  auto handler = [state, successURL](const http::ServerRequest& req, http::ServerResponse& res) {
    const std::string code = req.Param("code");
    const std::string reqState = req.Param("state");
    bool accepted = false;
    {
      std::lock_guard lock(state->mu);
      // Only the first request settles the outcome; later ones can no longer change the stored
      // code. A request with the right state but an empty code settles it too, as a failure.
      if (!state->done) {
        if (!code.empty() && reqState == state->expectedState) state->code = code;
        state->done = true;
      }
      // Computed from the stored code, not from this request's own, so a browser that reloads a
      // successful callback is redirected again instead of seeing the failure page.
      accepted = !state->code.empty() && reqState == state->expectedState;
    }
    state->cv.notify_all();
    if (accepted) {
      // This request's URL carries the code and the state. The header stops the browser from
      // passing that URL on as the referrer when it follows the redirect.
      res.header.Set("Referrer-Policy", "no-referrer");
      res.header.Set("Location", successURL);
      res.status = 302;
      return;
    }
    res.status = 200;
    res.header.Set("Content-Type", "text/html; charset=utf-8");
    res.body = kFailurePage;
  };

  // IPv6 loopback is tried only when IPv4 cannot be bound; if both fail, the caller gets both
  // errors joined.
  auto server = http::LoopbackServer::Listen("127.0.0.1", handler);
  if (!server.ok()) {
    auto v6 = http::LoopbackServer::Listen("::1", handler);
    if (!v6.ok()) return errors::Join({server.error(), v6.error()});
    server = std::move(v6);
  }
  auto cb = std::make_unique<callbackServer>();
  cb->server = std::move(*server);
  cb->address = cb->server->Address();
  // A serving failure must wake the waiting sign-in, or it would sit there until its context ends,
  // since no callback could arrive any more.
  cb->server->Start([state, logger](Error err) {
    logger.Error("callback server error", {sdklog::ErrorAttr("error", err)});
    {
      std::lock_guard lock(state->mu);
      state->serveErr = errors::Wrap(err, "callback server stopped serving");
    }
    state->cv.notify_all();
  });
  return cb;
}

struct codeResult {
  std::string code;
  std::string redirectURI;
};

Result<codeResult> getCode(const Context& ctx, const std::string& authorizeEndpoint, const std::string& clientID,
                           const std::string& federationID, const PKCECode& verifier, const sdklog::Logger& logger,
                           const AuthorizeOptions& options) {
  // The parsed value is dropped. This only rejects an unusable address early; the link is built
  // from the text as given.
  if (auto parsed = http::ParseURL(authorizeEndpoint); !parsed.ok()) return configerror::NewError(parsed.error());
  auto state = std::make_shared<signInState>();
  auto expected = GenerateRandomString();
  if (!expected.ok()) return expected.error();
  // Must be set before the server starts, because the handler compares against it from the first
  // request on.
  state->expectedState = *expected;

  const std::string successURL = DefaultFederationEndpoint() + "/ui/success";
  auto server = startCallbackServer(state, logger, successURL);
  if (!server.ok()) return server.error();
  // Every way out stops the server.
  struct stopper {
    // Declared after the server pointer, so it is destroyed first and the raw pointer is still
    // valid when Shutdown runs.
    callbackServer* s;
    ~stopper() { s->Shutdown(); }
  } stop{server->get()};

  const std::string redirectURI = "http://" + (*server)->address;
  const std::string url = AuthorizationURL(authorizeEndpoint, clientID, verifier.Challenge(), federationID,
                                           redirectURI, state->expectedState);

  // The opener's task ends with the sign-in: an opener still running then is
  // stopped, and the task is joined on every way out.
  struct openerTask {
    CancelFunc cancel;
    std::thread thread;
    // Cancelling comes before joining, otherwise the join would last as long as the opener command
    // does. The thread may never have been started, hence the joinable check; destroying a
    // joinable std::thread would terminate the process.
    ~openerTask() {
      if (cancel) cancel();
      if (thread.joinable()) thread.join();
    }
  } opener;
  std::optional<browser::Command> cmd;
  if (!options.noBrowserOpen) {
    auto prepared = browser::NewCommand(ctx, url);
    if (prepared.ok()) {
      cmd = *prepared;
    } else {
      // Having no browser command is not fatal: cmd stays empty and the person is asked to open
      // the link by hand.
      logger.Warn("no command found to open browser", {sdklog::ErrorAttr("error", prepared.error())});
    }
  }
  if (!cmd) {
    logger.Debug("no browser flag is found, asking user to open auth link", {{"url", url}});
    TARVIX_RETURN_IF_ERROR(writeOrLog(options.writer, logger,
                                      "To complete the authentication process, open the following link in your "
                                      "browser: " + url));
  } else {
    logger.Debug("open browser", {{"url", url}});
    // The link is shown before the opener starts, so the person has it even if the browser never
    // appears.
    TARVIX_RETURN_IF_ERROR(writeOrLog(options.writer, logger,
                                      "Switch to your browser to complete the authentication process. If it didn't "
                                      "open automatically, use the following link: " + url));
    auto [openerCtx, cancelOpener] = ctx.WithCancel();
    opener.cancel = cancelOpener;
    // The thread takes copies of all it uses. openerCtx is captured with an initializer because
    // C++17 does not allow capturing a structured binding by name.
    opener.thread = std::thread([state, openerCtx = openerCtx, logger, command = *cmd] {
      // Success is not recorded, since a browser that opened says nothing about the login; only
      // the callback can complete the wait.
      if (Error err = browser::Run(openerCtx, &logger, command)) {
        {
          std::lock_guard lock(state->mu);
          state->browserErr = err;
        }
        state->cv.notify_all();
      }
    });
  }

  // Declared after opener, so on return the mutex is released before the opener thread is joined.
  // In the opposite order, an opener about to record its error would block on the mutex while the
  // join waits for it.
  std::unique_lock lock(state->mu);
  auto waited = auth::WaitFor(lock, state->cv, ctx,
                              [&] { return state->done || state->serveErr || state->browserErr; });
  if (waited == auth::WaitResult::kContextDone) return ctx.Err();
  // A callback outranks the other two outcomes: if the opener failed but the person used the
  // printed link, the code still counts.
  if (state->done) {
    if (state->code.empty()) return errors::New("callback brought no valid authorization code");
    // The redirect URI travels with the code because OAuth requires the token request to repeat
    // the value used in the authorization request.
    return codeResult{state->code, redirectURI};
  }
  if (state->serveErr) return errors::Wrap(*state->serveErr, "server callback handler");
  return errors::Wrap(*state->browserErr, "open browser");
}

Result<AuthorizeResult> getToken(const Context& ctx, const std::string& tokenEndpoint, const std::string& clientID,
                                 const codeResult& code, const PKCECode& verifier,
                                 const std::shared_ptr<http::Client>& client) {
  // Together the code and the verifier redeem the sign-in: an endpoint that
  // echoes the form in its refusal must not put them on a screen or a log.
  secrets::HeldSecrets().Add(code.code);
  secrets::HeldSecrets().Add(verifier.verifier);
  http::Request req;
  req.method = "POST";
  req.url = tokenEndpoint;
  req.headers.Set("Content-Type", "application/x-www-form-urlencoded");
  req.body = encode({{"client_id", clientID},
                     {"code", code.code},
                     {"code_verifier", verifier.verifier},
                     {"grant_type", "authorization_code"},
                     {"redirect_uri", code.redirectURI}});
  auto res = client->Do(ctx, req);
  if (!res.ok()) return res.error();
  // An error answer must not pass as a sign-in with an empty token.
  if (res->status < 200 || res->status > 299) {
    // At most 1024 bytes of the answer go into the error message, so a large error page cannot
    // flood it.
    std::string body = res->body.substr(0, 1024);
    return errors::New("token endpoint answered HTTP " + std::to_string(res->status) +
                       (body.empty() ? std::string() : ": " + body));
  }
  AuthorizeResult out;
  auto doc = jsontext::Parse(res->body);
  if (!doc.ok()) return errors::Wrap(doc.error(), "decode token endpoint response");
  if (!doc->is_object()) return errors::New("json: cannot unmarshal " + std::string(doc->type_name()));
  // A field of the wrong type is treated as absent. A numeric access_token leaves the token empty
  // and fails below, whereas "expires_in":"60", being a string, merely leaves expiresIn at 0.
  if (auto it = doc->find("access_token"); it != doc->end() && it->is_string()) out.accessToken = it->get<std::string>();
  if (auto it = doc->find("expires_in"); it != doc->end() && it->is_number_integer()) out.expiresIn = it->get<int64_t>();
  if (out.accessToken.empty()) return errors::New("token endpoint returned no access token");
  secrets::HeldSecrets().Add(out.accessToken);
  return out;
}

}  // namespace

std::string AuthorizationURL(const std::string& authorizeEndpoint, const std::string& clientID,
                             const std::string& challenge, const std::string& federationID,
                             const std::string& redirectURI, const std::string& state) {
  // The address stays as written and only its query is replaced: the token
  // request names the endpoint as written, and a URL parser's re-serialising
  // would rewrite its host (numeric forms, IPv6 zones, case).
  const size_t hash = authorizeEndpoint.find('#');
  // Without a '#', hash is npos and substr takes the whole address. Cutting here first keeps a '?'
  // inside the fragment from being read as the start of the query.
  const std::string_view beforeFragment = std::string_view(authorizeEndpoint).substr(0, hash);
  const size_t question = beforeFragment.find('?');
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : beforeFragment.substr(question + 1);

  Params ours = {{"client_id", clientID},       {"code_challenge", challenge}, {"code_challenge_method", "S256"},
                 {"redirect_uri", redirectURI}, {"response_type", "code"},     {"scope", "openid"},
                 {"state", state}};
  // With an empty ID the name is not in the list, so a federation-id already in the endpoint's
  // query is kept.
  if (!federationID.empty()) ours.emplace_back("federation-id", federationID);
  Params params;
  for (auto& p : http::ParseQuery(query)) {
    // For a query of zeta=1&scope=x, scope is dropped in favour of the value above and zeta=1
    // stays, to be sorted in after state.
    const bool replaced = std::any_of(ours.begin(), ours.end(), [&](const auto& o) { return o.first == p.first; });
    if (!replaced) params.push_back(std::move(p));
  }
  params.insert(params.end(), ours.begin(), ours.end());
  std::string out(beforeFragment.substr(0, question));
  out += '?';
  out += encode(std::move(params));
  if (hash != std::string::npos) out += authorizeEndpoint.substr(hash);
  return out;
}

Result<AuthorizeResult> Authorize(const Context& ctx, const std::string& clientID,
                                  const std::string& federationEndpoint, const std::string& federationID,
                                  const sdklog::Logger& baseLogger, const AuthorizeOptions& options) {
  const sdklog::Logger logger = baseLogger.With({{"name", "federation_authorize"}});
  auto endpoint = NormalizeEndpoint(federationEndpoint);
  if (!endpoint.ok()) return configerror::NewError(endpoint.error());
  // Runs before the browser or the network is involved, so a refused endpoint never gets a code or
  // a verifier.
  if (Error insecure = CheckTransport(*endpoint)) return configerror::NewError(insecure);
  const std::string tokenEndpoint = *endpoint + "/oauth2/token";
  // Checked now so that a bad address fails as a configuration error before the person has gone
  // through the login.
  if (auto parsed = http::ParseURL(tokenEndpoint); !parsed.ok()) return configerror::NewError(parsed.error());
  auto verifierText = GenerateRandomString();
  if (!verifierText.ok()) return verifierText.error();
  // A new verifier is made for each sign-in. Only its challenge goes into the link; the verifier
  // itself is first sent in the token request, where the server can match the two.
  const PKCECode verifier{*verifierText};

  auto code = getCode(ctx, *endpoint + "/oauth2/authorize", clientID, federationID, verifier, logger, options);
  if (!code.ok()) return errors::Wrap(code.error(), "get code");
  logger.Debug("auth code is received");
  auto token = getToken(ctx, tokenEndpoint, clientID, *code, verifier,
                        options.httpClient ? options.httpClient : http::DefaultClient());
  if (!token.ok()) return errors::Wrap(token.error(), "exchange code to token");
  return token;
}

}  // namespace tarvix::federation
