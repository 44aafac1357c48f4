/*
 * Checks URL parsing, printing, redaction, reference resolution, origin comparison, escaping and
 * query decoding against fixed expected values. Most tests walk a table of cases and stream the
 * input into the assertion, so that a failure names its row. The tests share no state.
 */
#include "base/http/url.h"

#include <gtest/gtest.h>

namespace tarvix::http {
namespace {

TEST(URLTest, ParseKeepsTheEscapedPathAndRawQuery) {
  struct Case {
    std::string in;
    std::string scheme, host, port, path, query;
    bool has_query;
    // What String() gives back, which need not equal in: the scheme comes out in lower case, an
    // absent path becomes "/" and the fragment is dropped.
    std::string out;
  } cases[] = {
      {"https://logs.example.com", "https", "logs.example.com", "", "/", "", false, "https://logs.example.com/"},
      {"HTTP://127.0.0.1:3100/projects/p1///?x=1&y=%20#frag", "http", "127.0.0.1", "3100", "/projects/p1///",
       "x=1&y=%20", true, "http://127.0.0.1:3100/projects/p1///?x=1&y=%20"},
      {"http://[::1]:8080/a%2Fb", "http", "[::1]", "8080", "/a%2Fb", "", false, "http://[::1]:8080/a%2Fb"},
      {"https://u:p@h/", "https", "h", "", "/", "", false, "https://u:p@h/"},
  };
  for (const Case& c : cases) {
    Result<URL> u = ParseURL(c.in);
    ASSERT_TRUE(u.ok()) << c.in << ": " << u.error().Message();
    EXPECT_EQ(u->scheme, c.scheme) << c.in;
    EXPECT_EQ(u->host, c.host) << c.in;
    EXPECT_EQ(u->port, c.port) << c.in;
    EXPECT_EQ(u->path, c.path) << c.in;
    EXPECT_EQ(u->query, c.query) << c.in;
    // Compared apart from query, which would be empty both for "/x" and for "/x?".
    EXPECT_EQ(u->has_query, c.has_query) << c.in;
    EXPECT_EQ(u->String(), c.out) << c.in;
  }
}

TEST(URLTest, RedactedHidesAPassword) {
  EXPECT_EQ(ParseURL("https://u:secret@h/x?q=1")->Redacted(), "https://u:xxxxx@h/x?q=1");
  EXPECT_EQ(ParseURL("https://u@h/")->Redacted(), "https://u@h/");
}

TEST(URLTest, ParseRejectsWhatIsNoAbsoluteURL) {
  for (std::string in : {"", "no scheme", "http://"}) {
    Result<URL> u = ParseURL(in);
    EXPECT_FALSE(u.ok()) << in;
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with the quoted input.
    if (!u.ok()) EXPECT_EQ(u.error().Message().rfind("parse \"" + in + "\": ", 0), 0u) << u.error().Message();
  }
}

TEST(URLTest, ResolveReferenceAndLoopbackAndOrigin) {
  URL base = *ParseURL("http://127.0.0.1:3100/loki/api/v1/labels?start=1");
  struct Case {
    // In want, "values" has replaced the last segment of base, "labels", and the base's start=1 is
    // gone.
    std::string ref, want;
    bool loopback, same_origin;
  } cases[] = {
      {"/other?q=1", "http://127.0.0.1:3100/other?q=1", true, true},
      {"values", "http://127.0.0.1:3100/loki/api/v1/values", true, true},
      {"http://127.0.0.1:4000/x", "http://127.0.0.1:4000/x", true, false},
      {"https://127.0.0.1:3100/x", "https://127.0.0.1:3100/x", true, false},
      {"//localhost/y", "http://localhost/y", true, false},
      {"https://example.com/", "https://example.com/", false, false},
      {"http://[::1]:3100/", "http://[::1]:3100/", true, false},
      {"http://127.0.0.1.example.com/", "http://127.0.0.1.example.com/", false, false},
  };
  for (const Case& c : cases) {
    Result<URL> u = ResolveReference(base, c.ref);
    ASSERT_TRUE(u.ok()) << c.ref << ": " << u.error().Message();
    EXPECT_EQ(u->String(), c.want) << c.ref;
    EXPECT_EQ(u->IsLoopback(), c.loopback) << c.ref;
    EXPECT_EQ(SameOrigin(base, *u), c.same_origin) << c.ref;
  }
  EXPECT_TRUE(SameOrigin(*ParseURL("https://H.example/"), *ParseURL("https://h.example:443/x")));
}

TEST(URLTest, Escapes) {
  struct Case {
    // A space becomes %20 in a path but "+" in a query, so a literal "+" has to become %2B there,
    // while a path keeps it.
    std::string in, path, query;
  } cases[] = {
      {"a/b c", "a%2Fb%20c", "a%2Fb+c"},
      {"{app=\"x\"} |= `err`", "%7Bapp=%22x%22%7D%20%7C=%20%60err%60", "%7Bapp%3D%22x%22%7D+%7C%3D+%60err%60"},
      {"-_.~$&+:=@;,?%", "-_.~$&+:=@%3B%2C%3F%25", "-_.~%24%26%2B%3A%3D%40%3B%2C%3F%25"},
      {"match[]", "match%5B%5D", "match%5B%5D"},
      {"\xc3\xa9", "%C3%A9", "%C3%A9"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathEscape(c.in), c.path) << c.in;
    EXPECT_EQ(QueryEscape(c.in), c.query) << c.in;
  }
}

TEST(URLTest, ParseQuery) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string in;
    // Compared as a vector, so order and repeated names count: a=1 and a=2 both stay. Splitting
    // comes before decoding: x%3D=%3d gives the name "x=" and the value "=".
    Pairs want;
  } cases[] = {
      {"code=a%2Fb+c&state=s", {{"code", "a/b c"}, {"state", "s"}}},
      {"a=1&&a=2&flag&=v", {{"a", "1"}, {"a", "2"}, {"flag", ""}, {"", "v"}}},
      {"bad=%zz%4&x%3D=%3d", {{"bad", "%zz%4"}, {"x=", "="}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseQuery(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tarvix::http
