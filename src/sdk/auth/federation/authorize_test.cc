/*
 * Tests the sign-in against real loopback callbacks, with either a fake federation or a canned
 * HTTP client answering the token request. LinkFollower stands in for the person: Authorize writes
 * its instructions to it, and it follows the link on another thread while Authorize waits for the
 * callback. The browser it uses can be swapped, which lets endpoints that cannot be reached be
 * tested too. Other tests withhold the callback, send a wrong one, or compare the built address
 * directly, and the last one goes through the tokener.
 */
#include "sdk/auth/federation/authorize.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <mutex>
#include <thread>

#include "base/http/canned_client_testing.h"
#include "base/http/url.h"
#include "sdk/auth/federation/federation_tokener.h"
#include "sdk/config/errors/errors.h"
#include "testing/credfake/federation.h"

namespace tarvix::federation {
namespace {

const Context bg = Context::Background();
// Must match the text getCode writes when no browser is opened, character for character;
// LinkFollower recognises the link by it.
const char* const kOpenLink = "To complete the authentication process, open the following link in your browser: ";

// A browser: given the authorization URL, returns the callback's status.
using Browser = std::function<int(const std::string& url)>;

// Plays the person: when the sign-in shows its link, a browser follows it.
class LinkFollower : public io::Writer {
 public:
  // With follow set to false, it only records what was written, for tests that make the callback
  // themselves or want none.
  explicit LinkFollower(bool follow = true, Browser browser = credfake::FollowAuthorization)
      : follow_(follow), browser_(std::move(browser)) {}
  // The threads use this object's members, so they have to finish before those members are
  // destroyed.
  ~LinkFollower() override {
    for (auto& t : threads_) t.join();
  }
  Error Write(std::string_view data) override {
    {
      // Text may be polled from another thread while Authorize is writing, hence the lock.
      std::lock_guard lock(mu_);
      text_ += data;
    }
    const std::string prefix = kOpenLink;
    if (follow_ && data.substr(0, prefix.size()) == prefix) {
      // writeOrLog ends the message with a newline, which must not become part of the address.
      std::string url(data.substr(prefix.size()));
      while (!url.empty() && url.back() == '\n') url.pop_back();
      // Followed on a separate thread so that Write returns at once and Authorize can move on to
      // waiting for the callback.
      threads_.emplace_back([this, url] { callbackStatus = browser_(url); });
    }
    return Error();
  }
  std::string Text() {
    std::lock_guard lock(mu_);
    return text_;
  }
  std::atomic<int> callbackStatus{0};

 private:
  std::mutex mu_;
  std::string text_;
  bool follow_;
  Browser browser_;
  std::vector<std::thread> threads_;
};

// A federation that signs the person in at once: the browser goes straight
// from the authorization URL to its redirect URI with a code and the state.
int skipToCallback(const std::string& url) {
  const size_t question = url.find('?');
  if (question == std::string::npos) return -1;
  std::string redirect, state;
  // Takes the query between '?' and '#'. With '?' at 4 and '#' at 10 the length is 5, positions 5
  // to 9. Without a '#', npos makes the length huge and substr stops at the end of the string.
  for (const auto& [k, v] : http::ParseQuery(std::string_view(url).substr(question + 1, url.find('#') - question - 1))) {
    if (k == "redirect_uri") redirect = v;
    if (k == "state") state = v;
  }
  auto u = http::ParseURL(redirect);
  if (!u.ok()) return -1;
  httplib::Client client(u->Hostname(), std::stoi(u->port));
  // The state has to come back unchanged, or the handler refuses the code; it is escaped again
  // because ParseQuery yields plain values.
  auto res = client.Get("/?code=the-code&state=" + http::QueryEscape(state));
  // A request that got no answer gives -1, like an unusable URL, so it cannot be confused with an
  // HTTP status.
  return res ? res->status : -1;
}

AuthorizeOptions noBrowser(std::shared_ptr<io::Writer> writer) {
  AuthorizeOptions o;
  o.writer = std::move(writer);
  o.noBrowserOpen = true;
  return o;
}

TEST(Authorize, SignsInWithPKCE) {
  credfake::FakeFederation fed;
  fed.SetToken("signed-in", 1800);
  auto person = std::make_shared<LinkFollower>();
  auto got = Authorize(bg, "tarvix-cli", fed.URL(), "fed-1", sdklog::Logger(), noBrowser(person));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got->accessToken, "signed-in");
  EXPECT_EQ(got->expiresIn, 1800);
  EXPECT_TRUE(fed.Problems().empty()) << fed.Problems().front();
  EXPECT_EQ(fed.tokenCalls(), 1);
  auto params = fed.LastAuthorizeParams();
  EXPECT_EQ(params["client_id"], "tarvix-cli");
  EXPECT_EQ(params["federation-id"], "fed-1");
  // The rfind with position 0 is a starts-with check; the port is not fixed, so only the part
  // before it is compared.
  EXPECT_EQ(params["redirect_uri"].rfind("http://127.0.0.1:", 0), 0u);
  // Drops the last reference, which joins the browser thread while the fake federation it talks to
  // still exists.
  person.reset();
}

TEST(Authorize, Failures) {
  struct Case {
    const char* name;
    int tokenStatus;
    std::string tokenBody;
    // A prefix of the expected message. The last case gives only the outer wording, since the rest
    // comes from the JSON parser.
    std::string wantErr;
  };
  const Case cases[] = {
      {"error answer", 400, R"({"error":"invalid_grant"})",
       R"(exchange code to token: token endpoint answered HTTP 400: {"error":"invalid_grant"})"},
      {"no access token", 200, R"({"expires_in":5})", "exchange code to token: token endpoint returned no access token"},
      {"not JSON", 200, "<html>", "exchange code to token: "},
  };
  for (const Case& c : cases) {
    credfake::FakeFederation fed;
    // The login itself succeeds in these cases; only the token answer is bad, so each error must
    // carry the exchange prefix and not the "get code" one.
    fed.SetTokenFailure(c.tokenStatus, c.tokenBody);
    auto person = std::make_shared<LinkFollower>();
    auto got = Authorize(bg, "tarvix-cli", fed.URL(), "", sdklog::Logger(), noBrowser(person));
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message().rfind(c.wantErr, 0), 0u) << c.name << ": " << got.error().Message();
  }
}

TEST(Authorize, ConfigurationErrors) {
  // Each address fails at a different check: plain http to a host that is not loopback, a dotted
  // address with an octet above 255, and a scheme other than http or https.
  const char* endpoints[] = {"http://auth.example.com", "https://256.0.0.1", "ftp://x"};
  for (const char* e : endpoints) {
    auto got = Authorize(bg, "c", e, "", sdklog::Logger(), noBrowser(std::make_shared<io::StringWriter>()));
    ASSERT_FALSE(got.ok()) << e;
    EXPECT_NE(errors::As<configerror::Error>(got.error()), nullptr) << e;
  }
}

TEST(Authorize, CallbackWithoutAValidCode) {
  credfake::FakeFederation fed;
  auto writer = std::make_shared<LinkFollower>(false);
  std::thread stray([&] {
    // A request to the callback without the right state ends the sign-in.
    while (writer->Text().find("http://127.0.0.1") == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The message is appended in one piece under the writer's lock, so as soon as the start of the
    // link is visible its redirect_uri parameter is there as well.
    const std::string t = writer->Text();
    const size_t at = t.find("redirect_uri=");
    auto redirect = http::ParseURL([&] {
      // 13 is the length of "redirect_uri=". The value ends at the next '&', which exists because
      // response_type follows it in name order.
      std::string enc = t.substr(at + 13, t.find('&', at) - at - 13);
      std::string out;
      for (size_t i = 0; i < enc.size(); ++i) {
        if (enc[i] == '%') {
          // Decodes one escape: for %3A, the digits 3A give 0x3A, a colon, and the index skips
          // past both digits.
          out += static_cast<char>(std::stoi(enc.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += enc[i];
        }
      }
      return out;
    }());
    httplib::Client client(redirect->Hostname(), std::stoi(redirect->port));
    // The path is irrelevant to the handler. The request has a code but the wrong state, so it
    // settles the sign-in without storing anything.
    auto res = client.Get("/favicon.ico?state=wrong&code=x");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body.find("wrong"), std::string::npos) << "the page never echoes the request";
    EXPECT_NE(res->body.find("Login did not succeed"), std::string::npos);
  });
  auto got = Authorize(bg, "c", fed.URL(), "", sdklog::Logger(), noBrowser(writer));
  // Joined before any ASSERT can return from the test, because destroying a joinable thread would
  // terminate the process.
  stray.join();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "get code: callback brought no valid authorization code");
  // getCode failed, so the token endpoint must not have been contacted.
  EXPECT_EQ(fed.tokenCalls(), 0);
}

TEST(Authorize, EndsWithItsContext) {
  credfake::FakeFederation fed;
  // Nobody follows the link here, so the 50 ms timeout is the only thing that can end the wait.
  auto [ctx, cancel] = bg.WithTimeout(std::chrono::milliseconds(50));
  auto got = Authorize(ctx, "c", fed.URL(), "", sdklog::Logger(),
                       noBrowser(std::make_shared<io::StringWriter>()));
  cancel();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "get code: context deadline exceeded");
}

TEST(AuthorizationURL, Parameters) {
  struct Case {
    const char* name;
    // The cases differ only in endpoint and federation ID; the other arguments are fixed in the
    // loop below, which is why every expected address has the same client, challenge and state.
    std::string endpoint;
    std::string federationID;
    std::string want;
  };
  const Case cases[] = {
      {"all parameters in name order", "https://f.example/oauth2/authorize", "fed",
       "https://f.example/oauth2/authorize?client_id=cli&code_challenge=CH&code_challenge_method=S256&"
       "federation-id=fed&redirect_uri=http%3A%2F%2F127.0.0.1%3A5&response_type=code&scope=openid&state=ST"},
      {"no federation ID", "https://f.example/oauth2/authorize", "",
       "https://f.example/oauth2/authorize?client_id=cli&code_challenge=CH&code_challenge_method=S256&"
       "redirect_uri=http%3A%2F%2F127.0.0.1%3A5&response_type=code&scope=openid&state=ST"},
      {"existing query, one replaced", "https://f.example//oauth2/authorize?zeta=1&scope=x", "",
       "https://f.example//oauth2/authorize?client_id=cli&code_challenge=CH&code_challenge_method=S256&"
       "redirect_uri=http%3A%2F%2F127.0.0.1%3A5&response_type=code&scope=openid&state=ST&zeta=1"},
      {"host and port as written", "https://0x7F.1:0443/oauth2/authorize", "",
       "https://0x7F.1:0443/oauth2/authorize?client_id=cli&code_challenge=CH&code_challenge_method=S256&"
       "redirect_uri=http%3A%2F%2F127.0.0.1%3A5&response_type=code&scope=openid&state=ST"},
      {"fragment kept after the query", "https://f.example/oauth2/authorize?a=1#top", "",
       "https://f.example/oauth2/authorize?a=1&client_id=cli&code_challenge=CH&code_challenge_method=S256&"
       "redirect_uri=http%3A%2F%2F127.0.0.1%3A5&response_type=code&scope=openid&state=ST#top"},
  };
  for (const Case& c : cases) {
    // The redirect address is passed in plain form and must come out escaped, its colons as %3A
    // and its slashes as %2F.
    EXPECT_EQ(AuthorizationURL(c.endpoint, "cli", "CH", c.federationID, "http://127.0.0.1:5", "ST"), c.want)
        << c.name;
  }
}

// The browser is sent to the very host the code is then traded at, as the
// endpoint names it: no parser's reading of numeric hosts, zones or case.
TEST(Authorize, SignInAndTokenRequestNameTheEndpointAsWritten) {
  struct Case {
    std::string endpoint;
    std::string want;  // the normalised endpoint both addresses begin with
  };
  const Case cases[] = {
      {"auth.example.com", "https://auth.example.com"},
      {"auth.example.com:8443", "https://auth.example.com:8443"},
      {"https://auth.example.com/tenant/a", "https://auth.example.com/tenant/a"},
      {"https://auth.example.com/", "https://auth.example.com/"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"HTTPS://Auth.Example.COM:443/Base", "HTTPS://Auth.Example.COM:443/Base"},
      {"[fe80::1%25eth0]:8443", "https://[fe80::1%25eth0]:8443"},
      {"https://[FE80:0:0::1]/", "https://[FE80:0:0::1]/"},
      {"010.0.0.1", "https://010.0.0.1"},
      {"https://01.2.3.4", "https://01.2.3.4"},
      {"0x7f.1", "https://0x7f.1"},
      {"2130706433:9000", "https://2130706433:9000"},
  };
  for (const Case& c : cases) {
    auto client = std::make_shared<http::testing::CannedClient>();
    client->answer = http::Response{200, {}, R"({"access_token":"signed-in","expires_in":60})"};
    // These hosts are never contacted: skipToCallback reads the redirect address out of the link
    // and calls it directly, and the canned client answers the token request.
    auto person = std::make_shared<LinkFollower>(true, skipToCallback);
    AuthorizeOptions options = noBrowser(person);
    options.httpClient = client;
    auto got = Authorize(bg, "cli", c.endpoint, "fed", sdklog::Logger(), options);
    ASSERT_TRUE(got.ok()) << c.endpoint << ": " << got.error().Message();
    EXPECT_EQ(got->accessToken, "signed-in") << c.endpoint;
    const std::string shown = person->Text();
    ASSERT_EQ(shown.rfind(kOpenLink, 0), 0u) << c.endpoint;
    const std::string link = shown.substr(std::string(kOpenLink).size());
    EXPECT_EQ(link.rfind(c.want + "/oauth2/authorize?client_id=cli&", 0), 0u) << c.endpoint << ": " << link;
    ASSERT_EQ(client->seen.size(), 1u) << c.endpoint;
    EXPECT_EQ(client->seen[0].url, c.want + "/oauth2/token") << c.endpoint;
  }
}

TEST(FederationTokener, NameOptionsAndLifetime) {
  auto t = auth::NewFederationTokener("cli", "https://f.example", "", "dev");
  EXPECT_EQ(t->Name(), "federation/https://f.example//dev");
  EXPECT_EQ(t->AcquisitionBudget(), std::make_pair(std::chrono::nanoseconds(std::chrono::minutes(10)), true));

  credfake::FakeFederation fed;
  fed.SetToken("fed-token", 3600);
  auto person = std::make_shared<LinkFollower>();
  auto tokener = auth::NewFederationTokener("cli", fed.URL(), "", "dev",
                                            {auth::WithFederationWriter(person), auth::WithFederationNoBrowserOpen()});
  // The expiry depends on the clock, so it is bracketed: no earlier than 3600 seconds after this
  // moment and no later than 3600 seconds after the check.
  const auto before = std::chrono::system_clock::now();
  auto token = tokener->BearerToken(bg);
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(token->Token, "fed-token");
  EXPECT_GE(token->ExpiresAt, before + std::chrono::seconds(3600));
  EXPECT_LE(token->ExpiresAt, std::chrono::system_clock::now() + std::chrono::seconds(3600));
  // Seeing the link text shows that both options reached the sign-in: the writer received the
  // message, and it was the one used when no browser is opened.
  EXPECT_NE(person->Text().find(kOpenLink), std::string::npos);
}

}  // namespace
}  // namespace tarvix::federation
