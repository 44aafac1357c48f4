#include "sdk/proto/tokensanitizer/text_sanitizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// In a text from elsewhere no word lets a held value stand: whatever is
// around it, an ID's prefix or suffix, a whole ID of the platform's form,
// the value is hidden.
TEST(HideSecrets, NoWordAroundAHeldValueLetsItStand) {
  const std::string token = kAccess + kBody + "." + kSignature;
  const std::vector<std::string> secrets = {"correcthorsebatterystaple", "9f3b2c4d5e6f708192a3b4c5",
                                            "123e4567-e89b-12d3-a456-426614174000", token};
  HeldSecrets().AddAll(secrets);
  HeldSecrets().AddAll(std::vector<std::string>{"operation", "complete"});
  // "%" is where the held value stands.
  const std::vector<std::string> around = {
      "%",  "bad value key-% here", "computeinstance-%", "user-%-old99", "token-%", "key-%-rotation",
      "project-e00%", "%-e00abc", "(%)", "id=%",
  };
  for (const std::string& secret : secrets) {
    for (const std::string& words : around) {
      const size_t at = words.find('%');
      const std::string text = words.substr(0, at) + secret + words.substr(at + 1);
      const std::string want = words.substr(0, at) + std::string(kHiddenSecret) + words.substr(at + 1);
      EXPECT_EQ(HideSecrets(text), want) << text;
    }
  }
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a word that is an ID's type", "operation-e00vyw42 is done", "**HIDDEN**-e00vyw42 is done"},
      {"a word inside an ID's type", "over resource \"keyhoardoperation-e005hb06onnligq\"",
       "over resource \"keyhoard**HIDDEN**-e005hb06onnligq\""},
      {"an ID in a record's value", "id=operation-e00vyw42 done", "id=**HIDDEN**-e00vyw42 done"},
      {"a server's text, no fixed wording", "waiting for operation to complete", "waiting for **HIDDEN** to **HIDDEN**"},
  };
  for (const Case& c : cases) EXPECT_EQ(HideSecrets(c.text), c.want) << c.name;
}

// The resource types a schema would name, for the notices below.
bool testKind(std::string_view type) {
  return type == "operation" || type == "computeoperation" || type == "computeinstance" || type == "computedisk";
}

// The CLI's own notices: held values that are also ordinary words leave its
// fixed wording whole, and the type of the IDs it names when they have the
// platform's exact form and a type the schema names. Anywhere else in what
// it quotes (a type word of the server's own), and wherever a run reaches
// out of such a place, they are hidden.
TEST(HideSecrets, LeavesTheCLIsWordsAndTheTypesOfItsIDsWhole) {
  HeldSecrets().AddAll(std::vector<std::string>{"operation", "complete", "operationSECRET7", "computedisk-e00heldwhole",
                                                "correcthorsebatterystaple", "9f3b2c4d5e6f708192a3b4c5",
                                                "supersecrettypeword"});
  struct Case {
    const char* name;
    FixedText text;
    std::string want;
  };
  const auto notice = [](std::string_view id) {
    FixedText t;
    t.Fixed("waiting for operation ").QuotedID(id, testKind).Fixed(" to complete");
    return t;
  };
  FixedText unchecked;
  unchecked.Fixed("waiting for operation ").QuotedID("operation-e00vyw42", nullptr).Fixed(" to complete");
  const auto quoted = [](std::string_view text) {
    FixedText t;
    t.Fixed("waiting for operation ").Quoted(text).Fixed(" to complete");
    return t;
  };
  FixedText straddles;
  straddles.Fixed("waiting for operation").Quoted("SECRET7 done");
  FixedText two;
  two.Fixed("waiting for operation ").QuotedID("operation-e00vyw42", testKind).Fixed(" over resource ");
  two.QuotedID("computeoperation-e005hb06onnligq", testKind).Fixed(" to complete");
  const Case cases[] = {
      {"an ID whose type is a held word", notice("operation-e00vyw42"),
       "waiting for operation \"operation-e00vyw42\" to complete"},
      {"two IDs", two,
       "waiting for operation \"operation-e00vyw42\" over resource \"computeoperation-e005hb06onnligq\" to "
       "complete"},
      {"a type word no schema names", notice("keyhoardoperation-e005hb06onnligq"),
       "waiting for operation \"keyhoard**HIDDEN**-e005hb06onnligq\" to complete"},
      {"a held value as the server's type word", notice("supersecrettypeword-e00abcdefgh12"),
       "waiting for operation \"**HIDDEN**-e00abcdefgh12\" to complete"},
      {"no check of the kinds", unchecked, "waiting for operation \"**HIDDEN**-e00vyw42\" to complete"},
      {"an ID with a reserved part", notice("computeoperation-e00abc--x1"),
       "waiting for operation \"computeoperation-e00abc--x1\" to complete"},
      {"a held word in the ID's unique part", notice("operation-e00operation"),
       "waiting for operation \"operation-e00**HIDDEN**\" to complete"},
      {"a secret after an ID-like type", notice("key-correcthorsebatterystaple"),
       "waiting for operation \"key-**HIDDEN**\" to complete"},
      {"hex after the routing code", notice("computeinstance-e009f3b2c4d5e6f708192a3b4c5"),
       "waiting for operation \"computeinstance-e00**HIDDEN**\" to complete"},
      {"a held value that is the whole ID", notice("computedisk-e00heldwhole"),
       "waiting for operation \"**HIDDEN**\" to complete"},
      {"an ID of no exact form", notice("operation-e0"), "waiting for operation \"**HIDDEN**-e0\" to complete"},
      {"an ID with a capital", notice("Xoperation-e00vyw42"),
       "waiting for operation \"X**HIDDEN**-e00vyw42\" to complete"},
      {"an ID that needs escapes", notice("operation-e00\"x"),
       "waiting for operation \"**HIDDEN**-e00\\\"x\" to complete"},
      {"an ID quoted as text", quoted("\"operation-e00vyw42\""),
       "waiting for operation \"**HIDDEN**-e00vyw42\" to complete"},
      {"a held word quoted as text", quoted("\"complete\""), "waiting for operation \"**HIDDEN**\" to complete"},
      {"a run reaching out of the fixed words", straddles, "waiting for **HIDDEN** done"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.Hidden(), c.want) << c.name;
}

// What a text quotes ends where it ends: a held value's first half at the
// end of a quoted text is hidden whatever the CLI writes after it, appended
// as a quoted text or in a text made with the texts it quotes (an error's
// message). Unquoted, the CLI's words after it leave it.
TEST(HideSecrets, AValueCutShortAtTheEndOfAQuotedTextIsHidden) {
  const std::string token = "tvx1.q9ZfB_byC9xQk2LmN0pQrStUvWxYz0987654321";
  HeldSecrets().Add(token);
  const std::string head = token.substr(0, 22);
  const errors::QuotedText message = errors::QuoteInto("desc = {} request = {}", {"token was " + head, "req-1"});
  FixedText quoted;
  quoted.Fixed("value ").Quoted("was " + head).Fixed(" refused");
  FixedText made;
  made.Fixed("Error: ").Add(message);
  EXPECT_EQ(quoted.Hidden(), "value was **HIDDEN** refused");
  EXPECT_EQ(made.Hidden(), "Error: desc = token was **HIDDEN** request = req-1");
  EXPECT_EQ(HideSecretsIn(message), "desc = token was **HIDDEN** request = req-1");
  EXPECT_EQ(HideSecrets(made.Text()), made.Text());
}

}  // namespace
}  // namespace tarvix::tokensanitizer
