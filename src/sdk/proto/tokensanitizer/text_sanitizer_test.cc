#include "sdk/proto/tokensanitizer/text_sanitizer.h"

#include <gtest/gtest.h>

#include "sdk/proto/tokensanitizer/tokensanitizer.h"

namespace tarvix::tokensanitizer {
namespace {

TEST(SanitizeText, HidesTheTokensOfALine) {
  const std::string access = std::string(kAccessTokenPrefix);
  const std::string delegation = std::string(kDelegationTokenPrefix);
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"no token",
       "Handshake failed with fatal error SSL_ERROR_SSL: error:0A000086:SSL routines::certificate verify failed.",
       "Handshake failed with fatal error SSL_ERROR_SSL: error:0A000086:SSL routines::certificate verify failed."},
      {"empty", "", ""},
      {"a header with an access token", "HTTP:1:HDR:CLI: authorization: Bearer " + access + "body-part.signature-part",
       "HTTP:1:HDR:CLI: authorization: Bearer " + access + "body-part.**"},
      {"a token alone", access + "a.sig", access + "a.**"},
      {"a token in punctuation", "token (" + access + "a.sig), then", "token (" + access + "a.**), then"},
      {"two tokens", access + "a.sig " + delegation + "b.sig", access + "a.** " + delegation + "b.**"},
      {"a JSON Web Token", "jwt=eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl;", "jwt=eyJhbGciOi.eyJzdWIi.**;"},
      {"a token with padding", "x " + access + "a.c2ln== y", "x " + access + "a.** y"},
      {"a token with slashes and pluses", access + "a/b+c.s/i+g", access + "a/b+c.**"},
      {"any word after Bearer", "authorization: Bearer opaque-secret-value-123456",
       "authorization: Bearer opaque-secret-v**"},
      {"a short word after bearer", "authorization: bearer   short", "authorization: bearer   **"},
      {"Bearer at the end", "scheme Bearer", "scheme Bearer"},
      {"Bearer inside a word", "NotBearer opaque-secret-value-123456", "NotBearer opaque-secret-value-123456"},
      {"Bearer without a blank", "Bearer:opaque-secret-value-123456", "Bearer:opaque-secret-value-123456"},
      {"a prefix inside a word", "x" + access + "a.sig", "x" + access + "a.sig"},
      {"a prefix without parts", access + " and v1.only", access + " and v1.only"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeText(c.text), c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::tokensanitizer
