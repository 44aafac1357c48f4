#include "sdk/proto/tokensanitizer/text_sanitizer.h"

#include <gtest/gtest.h>

#include "base/secrets/secret_registry.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"

namespace tarvix::tokensanitizer {
namespace {

const std::string kAccess = std::string(kAccessTokenPrefix);
const std::string kDelegation = std::string(kDelegationTokenPrefix);
// base64url parts as the platform's tokens carry them.
const std::string kBody = "CiQ3ZWJkNzJhYi1kZDM0LTRhNGEtOGRkZS0xYWQ1MmFhZjc1ZGU";
const std::string kSignature = "Xk9pQ2-vUt_8mH3sZbYwR1nLq7EoJcA4dF0gKiT5uVw";

TEST(SanitizeTraceText, ShowsTokensOfATokensShapeInTheirDisplayForm) {
  const std::string jwt = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJzZXJ2aWNlYWNjb3VudCJ9." + kSignature;
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"an access token", "token " + kAccess + "." + kBody + "." + kSignature + " expired",
       "token " + kAccess + ".**." + kSignature + " expired"},
      {"an access token with its body joined to the prefix", kAccess + kBody + "." + kSignature,
       kAccess + kBody + ".**"},
      {"a delegation token in punctuation", "(" + kDelegation + kBody + "." + kSignature + "),",
       "(" + kDelegation + kBody + ".**),"},
      {"a signed token", "v1.head." + kSignature + ".tail", "v1.head.**.tail"},
      {"an unsigned token", "v0." + kSignature, "v0." + kSignature.substr(0, 15) + "**"},
      {"a JSON Web Token", "assertion=" + jwt + "&", "assertion=eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJzZXJ2aWNlYWNjb3VudCJ9.**&"},
      {"standard base64 with padding", kAccess + "a." + "Ab+d/Ef9Gh+Ij/Kl0Mn+Op==", kAccess + "a.**"},
      {"the word after an authorization header, whatever its form",
       "HTTP:1:HDR:CLI:authorization: Bearer opaque-secret-value-123456",
       "HTTP:1:HDR:CLI:authorization: Bearer opaque-secret-v**"},
      {"a short word after the header, any case", "> Authorization:   bearer   short", "> Authorization:   bearer   **"},
      {"a proxy's authorization header", "proxy-authorization: Bearer " + kAccess + "a.b",
       "proxy-authorization: Bearer " + kAccess + "a.**"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeTraceText(c.text), c.want) << c.name;
}

// Versions, names, IDs, host names and file names read as they are,
// whatever they begin with: none has a long part of random-looking base64.
TEST(SanitizeTraceText, LeavesWordsThatAreNoSecretAsTheyAre) {
  const std::string words[] = {
      "v1.2.3",
      "v0.9.1",
      "v1.29.3-gke.1200",
      "v1.2.3-rc.1+build.5",
      kAccess + ".staging",
      kDelegation + ".dev",
      kAccess + ".api.example.test",
      "v1.api.example.com",
      "v1.2.3.py",
      kAccess + ".notes.txt",
      "v0.1.0-changelog.md",
      "cr.example/app:v1.2.3",
      "eyJ.config.json",
      "computeinstance-e00a1b2c3d4e5f6a7b",
      kAccess + ".averyveryverylonglowercasehostname.example",
      "v1.2.ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "v0.a-long-lower-case-release-name-2026",
      "Handshake failed with fatal error SSL_ERROR_SSL: error:0A000086:SSL routines::certificate verify failed.",
      "missing Bearer token in request",
      "Bearer:" + kAccess + ".staging",
      "authorization: Bearer",
      "",
  };
  for (const std::string& word : words) {
    for (const std::string& line : {word, "resource (" + word + ") not found"}) {
      EXPECT_EQ(SanitizeTraceText(line), line) << word;
    }
  }
}

// A display form met again stays as it is: its visible part is no secret.
TEST(SanitizeTraceText, KeepsDisplayFormsAsTheyAre) {
  const TokenSanitizer& sanitizer = CredentialsSanitizer();
  const std::string tokens[] = {kAccess + "." + kBody + "." + kSignature, kDelegation + kBody + "." + kSignature,
                                "v1.head." + kSignature, "v0." + kSignature};
  for (const std::string& token : tokens) {
    const std::string shown = "token=" + sanitizer.Sanitize(token) + ", again";
    EXPECT_EQ(SanitizeTraceText("token=" + token + ", again"), shown) << token;
    EXPECT_EQ(SanitizeTraceText(shown), shown) << token;
  }
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"the head of a word after the header", "authorization: Bearer opaque-secret-v**",
       "authorization: Bearer opaque-secret-v**"},
      {"a short word after the header", "authorization: Bearer **", "authorization: Bearer **"},
      {"a held secret after the header", "authorization: Bearer **HIDDEN**", "authorization: Bearer **HIDDEN**"},
      {"a word longer than a head", "authorization: Bearer opaque-secret-value**",
       "authorization: Bearer opaque-secret-v****"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeTraceText(c.text), c.want) << c.name;
}

// What the CLI's records and report lines show: the held secrets hidden
// whole, in whatever word they stand; everything else as it was written,
// a token the process never held too.
TEST(HideSecrets, HidesTheHeldSecretsAndNothingElse) {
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
      {"held-but-not-here", "Bearer " + kAccess + "other.signature", "Bearer " + kAccess + "other.signature"},
      {"held-as-well", "resource v1.2.3 not found; use v0.9.1 or see " + kAccess + ".api.example.test",
       "resource v1.2.3 not found; use v0.9.1 or see " + kAccess + ".api.example.test"},
  };
  for (const Case& c : cases) {
    HeldSecrets().Add(c.held);
    EXPECT_EQ(HideSecrets(c.text), c.want) << c.held;
  }
}

}  // namespace
}  // namespace tarvix::tokensanitizer

namespace tarvix::tokensanitizer {
namespace {

// Held values that are also ordinary words leave the CLI's own wording and
// the IDs the platform issues whole; wherever else they stand, and wherever
// a run reaches out of such a place, they are hidden.
TEST(HideSecrets, LeavesTheCLIsWordsAndIssuedIDsWhole) {
  HeldSecrets().AddAll(std::vector<std::string>{"operation", "complete", "operationSECRET7", "computedisk-e00heldwhole"});
  FixedText notice;
  notice.Fixed("waiting for operation ").Quoted("\"operation-e00vyw42\"").Fixed(" to complete");
  EXPECT_EQ(notice.Hidden(), "waiting for operation \"operation-e00vyw42\" to complete");
  FixedText quotesHeld;
  quotesHeld.Fixed("waiting for operation ").Quoted("\"complete\"").Fixed(" to complete");
  EXPECT_EQ(quotesHeld.Hidden(), "waiting for operation \"**HIDDEN**\" to complete");
  FixedText straddles;
  straddles.Fixed("waiting for operation").Quoted("SECRET7 done");
  EXPECT_EQ(straddles.Hidden(), "waiting for **HIDDEN** done");

  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"an ID's type", "over resource \"keyhoardoperation-e005hb06onnligq\"",
       "over resource \"keyhoardoperation-e005hb06onnligq\""},
      {"an ID in a record's value", "id=operation-e00vyw42 done", "id=operation-e00vyw42 done"},
      {"the word outside an ID", "the operation of operation-e00vyw42", "the **HIDDEN** of operation-e00vyw42"},
      {"a held value that is a whole ID", "disk computedisk-e00heldwhole", "disk **HIDDEN**"},
      {"a word joined to a capital is no ID", "Xoperation-e00vyw42", "X**HIDDEN**-e00vyw42"},
      {"a word that is no ID", "operation-e0", "**HIDDEN**-e0"},
      {"a server's text, no fixed wording", "waiting for operation to complete", "waiting for **HIDDEN** to **HIDDEN**"},
  };
  for (const Case& c : cases) EXPECT_EQ(HideSecrets(c.text), c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::tokensanitizer
