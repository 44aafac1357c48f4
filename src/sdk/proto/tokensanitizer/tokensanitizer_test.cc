/*
 * Checks the display form and the supported flag of sample tokens against both shared sanitizers,
 * and then that the format tables give no ambiguous prefix match.
 */
#include "sdk/proto/tokensanitizer/tokensanitizer.h"

#include <gtest/gtest.h>

namespace tarvix::tokensanitizer {
namespace {

TEST(TokenSanitizer, Sanitize) {
  const std::string access = std::string(kAccessTokenPrefix);
  const std::string delegation = std::string(kDelegationTokenPrefix);
  // want and supported are separate expectations: "v1.onlytwo" has a known prefix but too few
  // parts, so it is shown as unrecognised and is unsupported, while "v0.123456789012345" shows no
  // byte of its body and is still supported. The pairs of 15 and 16 bytes pin the limit at which
  // text starts to show.
  struct Case {
    const char* name;
    bool credentials;  // the credentials sanitizer instead of the access-token one
    std::string token;
    std::string want;
    bool supported;
  };
  const Case cases[] = {
      {"empty", false, "", "", false},
      {"access token", false, access + "AbCdEf.signature", access + "AbCdEf.**", true},
      {"access token, more parts", false, access + "a.sig.tail", access + "a.**.tail", true},
      {"access token without delimiter, long", false, access + "0123456789abcdef", access + "0123456789ab**", false},
      {"access token without delimiter, short", false, access + "abc", "**", false},
      {"signed token", false, "v1.head.body.sig", "v1.head.**.sig", true},
      {"signed token, two parts", false, "v1.onlytwo", "**", false},
      {"signed token, four parts", false, "v1.a.b.c", "v1.a.**.c", true},
      {"unsigned, 15-byte body", false, "v0.123456789012345", "v0.**", true},
      {"unsigned, 16-byte body", false, "v0.1234567890123456", "v0.123456789012345**", true},
      {"unsigned, empty body", false, "v0.", "v0.**", true},
      {"unrecognised, 15 bytes", false, "abcdefghijklmno", "**", false},
      {"unrecognised, 16 bytes", false, "abcdefghijklmnop", "abcdefghijklmno**", false},
      {"prefix in the middle", false, "xxv1.a.b.c", "**", false},
      {"jwt not known to the access sanitizer", false, "eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl", "eyJhbGciOi.eyJz**",
       false},
      {"jwt", true, "eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl", "eyJhbGciOi.eyJzdWIi.**", true},
      {"delegation token", true, delegation + "body.sig", delegation + "body.**", true},
      {"delegation token, access sanitizer", false, delegation + "body.sig", "**", false},
  };
  for (const Case& c : cases) {
    // The same token can give different results here: a delegation token is recognised by the
    // credentials sanitizer only, and the other one treats it as unknown text.
    const TokenSanitizer& s = c.credentials ? CredentialsSanitizer() : AccessTokenSanitizer();
    EXPECT_EQ(s.Sanitize(c.token), c.want) << c.name;
    EXPECT_EQ(s.IsSupported(c.token), c.supported) << c.name;
  }
}

// Extract takes the first matching entry in label order. If one prefix began another, the label
// names would decide which format a token gets, so a new entry in either table has to pass this
// test.
TEST(TokenSanitizer, NoPrefixBeginsAnother) {
  for (const auto* table : {&AccessTokenVersions(), &CredentialsTokenVersions()}) {
    for (const auto& [a, va] : *table) {
      for (const auto& [b, vb] : *table) {
        if (a == b) continue;
        // rfind with position 0 can match only at the start, so a result of 0 means that va's
        // prefix begins vb's. The nested loops visit each pair in both orders.
        EXPECT_NE(vb.Prefix.rfind(va.Prefix, 0), 0u) << a << " begins " << b;
      }
    }
  }
}

}  // namespace
}  // namespace tarvix::tokensanitizer
