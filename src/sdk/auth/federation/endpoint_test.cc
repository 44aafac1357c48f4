/*
 * Runs tables of inputs through NormalizeEndpoint and CheckTransport, then checks the random text
 * and challenge that PKCE needs. The two endpoint functions are tested apart: the first table pins
 * the exact text or error message, the second only whether a transport is allowed.
 */
#include "sdk/auth/federation/endpoint.h"

#include <gtest/gtest.h>

#include "sdk/auth/federation/pkce.h"

namespace tarvix::federation {
namespace {

TEST(FederationEndpoint, Normalize) {
  struct Case {
    std::string in;
    std::string want;     // when it passes
    std::string wantErr;  // otherwise
  };
  // Accepted text is kept as it came, including letter case, a trailing slash or dot and the
  // leading zero in 01.2.3.4. The refusals sit just past a limit: 256 is above the largest IPv4
  // octet, 255, and 70000 is above the largest port, 65535.
  const Case cases[] = {
      {"auth.example.com", "https://auth.example.com", ""},
      {"auth.example.com:8443", "https://auth.example.com:8443", ""},
      {"http://127.0.0.1:9999/base/", "http://127.0.0.1:9999/base/", ""},
      {"https://Auth.Example.com/", "https://Auth.Example.com/", ""},
      {"[::1]:8080", "https://[::1]:8080", ""},
      {"https://01.2.3.4", "https://01.2.3.4", ""},
      {"https://1.2.3.4.", "https://1.2.3.4.", ""},
      {"https://[fe80::1%25eth0]", "https://[fe80::1%25eth0]", ""},
      {"https://256.1.1.1", "", "HTTP or HTTPS URL contains an invalid IPv4 address"},
      {"https://[127.0.0.1]", "", "HTTP or HTTPS URL contains an invalid IPv6 address"},
      {"https://host:70000", "", "HTTP or HTTPS URL contains an invalid port"},
      {"https://ho st", "", "HTTP or HTTPS URL contains invalid characters"},
      {"https://host/{x}", "", "HTTP or HTTPS URL contains invalid characters"},
      {"ftp://host", "", "expected an absolute HTTP or HTTPS URL with a host"},
      {"https://", "", "expected an absolute HTTP or HTTPS URL with a host"},
      {"https://a%b", "", "HTTP or HTTPS URL contains an invalid host"},
  };
  for (const Case& c : cases) {
    auto got = NormalizeEndpoint(c.in);
    if (c.wantErr.empty()) {
      // ASSERT, not EXPECT, because the next line dereferences the result.
      ASSERT_TRUE(got.ok()) << c.in << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.in;
    } else {
      ASSERT_FALSE(got.ok()) << c.in << " gave " << *got;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.in;
    }
  }
}

TEST(FederationEndpoint, PlainHTTPOnlyOnLoopback) {
  struct Case {
    std::string endpoint;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", true}, {"http://127.9.9.9", true},         {"http://localhost:1", true},
      {"http://[::1]:80", true},       {"https://auth.example.com", true}, {"http://auth.example.com", false},
      {"http://10.0.0.1", false},      {"http://128.0.0.1", false},
  };
  // An Error tests true when it holds a failure, so the negation reads as "allowed".
  for (const Case& c : cases) EXPECT_EQ(!CheckTransport(c.endpoint), c.allowed) << c.endpoint;
}

TEST(PKCE, RandomTextsAndChallenge) {
  const std::string allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
  auto a = GenerateRandomString();
  auto b = GenerateRandomString();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->find_first_not_of(allowed), std::string::npos);
  // RFC 7636, appendix B.
  EXPECT_EQ(PKCECode{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"}.Challenge(),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // SHA-256 gives 256 bits, and at 6 bits a character that takes 43 characters. The characters
  // searched for below belong to ordinary base64 and its padding, which would need escaping in a
  // URL query.
  const std::string challenge = PKCECode{*a}.Challenge();
  EXPECT_EQ(challenge.size(), 43u);
  EXPECT_EQ(challenge.find_first_of("+/="), std::string::npos);
}

}  // namespace
}  // namespace tarvix::federation
