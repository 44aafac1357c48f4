#include "sdk/proto/tokensanitizer/text_sanitizer.h"

#include <gtest/gtest.h>

#include "sdk/proto/tokensanitizer/secret_registry.h"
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

// Records quote tokens that went through the sanitizer before: a second pass
// leaves their display forms as they are, and still hides a longer word.
TEST(SanitizeText, KeepsDisplayFormsAsTheyAre) {
  const TokenSanitizer& sanitizer = CredentialsSanitizer();
  const std::string access = std::string(kAccessTokenPrefix);
  const std::string tokens[] = {access + "body.signature",
                                std::string(kDelegationTokenPrefix) + "b.sig",
                                access + "body.sig.more",
                                "v1.payload.signature",
                                "v0.a-body-longer-than-fifteen",
                                "v0.short",
                                "eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl"};
  for (const std::string& token : tokens) {
    const std::string shown = "token=" + sanitizer.Sanitize(token) + ", again";
    EXPECT_EQ(SanitizeText(shown), shown) << token;
    EXPECT_EQ(SanitizeText("token=" + token + ", again"), shown) << token;
  }
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"the head of a word after Bearer", "Bearer opaque-secret-v**", "Bearer opaque-secret-v**"},
      {"a short word after Bearer", "Bearer **", "Bearer **"},
      {"a held secret after Bearer", "Bearer **HIDDEN**", "Bearer **HIDDEN**"},
      {"a word longer than a head", "Bearer opaque-secret-value**", "Bearer opaque-secret-v****"},
      {"a whole token before the mark", access + "body.signature**", access + "body.****"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeText(c.text), c.want) << c.name;
}

// A held token that is not one word is hidden whole: the word rule alone
// would show the rest of it after its first word.
TEST(HideSecrets, HidesHeldSecretsBeforeTheWordRule) {
  struct Case {
    std::string held;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"abc!defSECRETONE", "authorization: Bearer abc!defSECRETONE", "authorization: Bearer **HIDDEN**"},
      {"a,SECRETFIVEsecret", "Bearer a,SECRETFIVEsecret rejected", "Bearer **HIDDEN** rejected"},
      {"x%20ySECRETTHREE", "header was Bearer x%20ySECRETTHREE.", "header was Bearer **HIDDEN**."},
      {"tv1.AAAA.BB!SECRETEIGHT", "token tv1.AAAA.BB!SECRETEIGHT and Bearer tv1.AAAA.BB!SECRETEIGHT",
       "token **HIDDEN** and Bearer **HIDDEN**"},
      {"held-but-not-here", "Bearer " + std::string(kAccessTokenPrefix) + "other.signature",
       "Bearer " + std::string(kAccessTokenPrefix) + "other.**"},
  };
  for (const Case& c : cases) {
    HeldSecrets().Add(c.held);
    EXPECT_EQ(HideSecrets(c.text), c.want) << c.held;
  }
}

}  // namespace
}  // namespace tarvix::tokensanitizer
