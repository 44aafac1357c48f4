/*
 * Checks the redirect rule without any network: requests and responses are built by hand and
 * passed to NextRequest. The table covers single hops, where the first URL of the chain is also
 * the current one. A separate test chains two hops to show that removed credentials stay removed.
 */
#include "base/http/redirect.h"

#include <gtest/gtest.h>

namespace tarvix::http {
namespace {

TEST(RedirectTest, Rules) {
  struct Case {
    std::string name;
    std::string original;  // first URL of the chain; also the current one
    std::string method;
    int status;
    std::string location;  // "-" for none
    // Expected: error text prefix, or the next request.
    std::string error;
    // Rows that expect an error or a final response stop at this field; the ones after it are then
    // zero or empty and are not looked at.
    bool follows;
    std::string url, next_method;
    bool keeps_auth, keeps_body;
  } cases[] = {
      {"not a redirect", "https://a.example/x", "GET", 200, "/y", "", false},
      {"304 is final", "https://a.example/x", "GET", 304, "/y", "", false},
      {"no location", "https://a.example/x", "GET", 302, "-", "", false},
      {"same origin keeps the token", "https://a.example/x", "GET", 302, "/y?z=1", "", true,
       "https://a.example/y?z=1", "GET", true, false},
      {"other host loses the token", "https://a.example/x", "GET", 307, "https://b.example/x", "", true,
       "https://b.example/x", "GET", false, true},
      {"other port loses the token", "https://a.example/x", "GET", 308, "https://a.example:8443/x", "", true,
       "https://a.example:8443/x", "GET", false, true},
      {"https to http refused", "https://a.example/x", "GET", 302, "http://a.example/x",
       "redirect to http://a.example/x refused: only https redirects are followed", false},
      {"loopback http to loopback http", "http://127.0.0.1:3100/x", "GET", 302, "http://127.0.0.1:3200/x", "",
       true, "http://127.0.0.1:3200/x", "GET", false, false},
      {"loopback http to remote http refused", "http://127.0.0.1:3100/x", "GET", 302, "http://a.example/x",
       "redirect to http://a.example/x refused: only https redirects are followed", false},
      {"remote http to loopback http refused", "http://a.example/x", "GET", 302, "http://127.0.0.1/x",
       "redirect to http://127.0.0.1/x refused: only https redirects are followed", false},
      {"loopback http upgrade to https", "http://localhost:3100/x", "GET", 301, "https://localhost:3100/x", "",
       true, "https://localhost:3100/x", "GET", false, false},
      {"303 turns a POST into a GET", "https://a.example/x", "POST", 303, "/done", "", true,
       "https://a.example/done", "GET", true, false},
      {"302 turns a POST into a GET", "https://a.example/x", "POST", 302, "/done", "", true,
       "https://a.example/done", "GET", true, false},
      {"307 keeps the POST and its body", "https://a.example/x", "POST", 307, "/again#frag", "", true,
       "https://a.example/again", "POST", true, true},
      {"bad location", "https://a.example/x", "GET", 302, "http://", "bad redirect location: parse", false},
  };
  for (const Case& c : cases) {
    URL original = *ParseURL(c.original);
    Request req;
    req.method = c.method;
    req.url = c.original;
    // Each request carries two credential headers and one ordinary header, so a case can tell
    // selective removal from losing everything.
    req.headers.Add("Authorization", "secret");
    req.headers.Add("Cookie", "session=1");
    req.headers.Add("X-Region", "eu");
    // Only a POST has a body, so keeps_body makes a difference in the POST rows alone; for a GET
    // both choices expect an empty body.
    req.body = c.method == "POST" ? "payload" : "";
    Response resp;
    resp.status = c.status;
    // With "-" the header is left out entirely, which is different from an empty Location.
    if (c.location != "-") resp.headers.Add("Location", c.location);

    Result<std::optional<Request>> next = NextRequest(original, req, original, resp);
    if (!c.error.empty()) {
      ASSERT_FALSE(next.ok()) << c.name;
      // A prefix is enough because the bad location row ends in text that comes from the URL
      // parser.
      EXPECT_EQ(next.error().Message().rfind(c.error, 0), 0u) << c.name << ": " << next.error().Message();
      continue;
    }
    ASSERT_TRUE(next.ok()) << c.name << ": " << next.error().Message();
    // An assertion that stops the test, since the code below dereferences the optional.
    ASSERT_EQ(next->has_value(), c.follows) << c.name;
    if (!c.follows) continue;
    // The first star opens the Result, the second the optional inside it.
    const Request& n = **next;
    EXPECT_EQ(n.url, c.url) << c.name;
    EXPECT_EQ(n.method, c.next_method) << c.name;
    EXPECT_EQ(n.headers.Has("Authorization"), c.keeps_auth) << c.name;
    // Both credential headers share one expectation because they are dropped together.
    EXPECT_EQ(n.headers.Has("Cookie"), c.keeps_auth) << c.name;
    // An ordinary header survives every followed redirect, including those to another origin.
    EXPECT_EQ(n.headers.Get("X-Region"), "eu") << c.name;
    EXPECT_EQ(n.body, c.keeps_body ? req.body : "") << c.name;
  }
}

TEST(RedirectTest, ATokenDroppedOnceNeverComesBack) {
  URL a = *ParseURL("https://a.example/x");
  URL b = *ParseURL("https://b.example/x");
  Request req;
  req.url = a.String();
  req.headers.Add("Authorization", "secret");
  Response away;
  away.status = 302;
  away.headers.Add("Location", b.String());
  // The first hop goes from a to b, another host, so at_b has already lost the token.
  Request at_b = *NextRequest(a, req, a, away).value();
  Response back;
  back.status = 302;
  back.headers.Add("Location", a.String());
  // The second hop starts from at_b and not from req, as a real chain would. The target is the
  // first origin again, yet there is no token left to copy.
  Request at_a = *NextRequest(a, at_b, b, back).value();
  EXPECT_EQ(at_a.url, "https://a.example/x");
  EXPECT_FALSE(at_a.headers.Has("Authorization"));
}

}  // namespace
}  // namespace tarvix::http
