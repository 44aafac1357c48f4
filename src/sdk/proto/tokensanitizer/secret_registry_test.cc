#include "sdk/proto/tokensanitizer/secret_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::tokensanitizer {
namespace {

TEST(SecretRegistry, HidesEveryFormOfAHeldSecret) {
  SecretRegistry registry;
  registry.Add("tv1TOKEN.Sig");  // 74 76 31 54 4f 4b 45 4e 2e 53 69 67
  registry.Add("short");
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"as text", "authorization: tv1TOKEN.Sig", "authorization: **HIDDEN**"},
      {"joined to its neighbours", "..)tv1TOKEN.Sig.\x1a", "..)**HIDDEN**.\x1a"},
      {"twice", "tv1TOKEN.Sig tv1TOKEN.Sig", "**HIDDEN** **HIDDEN**"},
      {"hex with blanks", "value=74 76 31 54 4f 4b 45 4e 2e 53 69 67 'x'", "value=**HIDDEN** 'x'"},
      {"hex with blanks in upper case", "74 76 31 54 4F 4B 45 4E 2E 53 69 67", "**HIDDEN**"},
      {"hex inside a longer dump", "0a 0c 74 76 31 54 4f 4b 45 4e 2e 53 69 67 1a", "0a 0c **HIDDEN** 1a"},
      {"hex without blanks", "0x747631544f4b454e2e536967;", "0x**HIDDEN**;"},
      {"hex without blanks in upper case", "747631544F4B454E2E536967", "**HIDDEN**"},
      {"a case other than its own is another value", "TV1TOKEN.SIG", "TV1TOKEN.SIG"},
      {"a part of it", "tv1TOKEN.Si 74 76 31 54 4f 4b 45 4e 2e 53 69", "tv1TOKEN.Si 74 76 31 54 4f 4b 45 4e 2e 53 69"},
      {"overlapping text and hex", "tv1TOKEN.Sig747631544f4b454e2e536967", "**HIDDEN**"},
      {"a value too short to be a credential", "short 73 68 6f 72 74", "short 73 68 6f 72 74"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
}

// The forms an echo gives a token: encoded alone or inside a longer encoded
// text, escaped for a URL or a form, wrapped over lines.
TEST(SecretRegistry, HidesTheEncodedFormsOfAHeldSecret) {
  SecretRegistry registry;
  registry.Add("SECRETSEVENxyz");
  registry.Add("tok+en/with?x=y&z ~SECRET");
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"base64 with padding", "b64 U0VDUkVUU0VWRU54eXo= end", "b64 **HIDDEN** end"},
      {"base64 without padding", "b64 U0VDUkVUU0VWRU54eXo end", "b64 **HIDDEN** end"},
      {"base64 with its padding escaped", "b64=U0VDUkVUU0VWRU54eXo%3D&", "b64=**HIDDEN**&"},
      // Only the characters that depend on the token's bytes alone go.
      {"base64 of a longer text, first in its group", "U0VDUkVUU0VWRU54eXp0YWlsIQ==", "**HIDDEN**p0YWlsIQ=="},
      {"base64 of a longer text, second in its group", "YVNFQ1JFVFNFVkVOeHl6dGFpbCE=", "YV**HIDDEN**dGFpbCE="},
      {"base64 of a longer text, third in its group", "YWJTRUNSRVRTRVZFTnh5enRhaWwh", "YWJ**HIDDEN**nRhaWwh"},
      {"standard base64", "dG9rK2VuL3dpdGg/eD15JnogflNFQ1JFVA==", "**HIDDEN**"},
      {"URL-safe base64", "dG9rK2VuL3dpdGg_eD15JnogflNFQ1JFVA", "**HIDDEN**"},
      {"standard base64, escaped", "q=dG9rK2VuL3dpdGg%2FeD15JnogflNFQ1JFVA%3D%3D", "q=**HIDDEN**"},
      {"base64 wrapped over lines", "U0VDUkVU\nU0VWRU54\r\neXo=", "**HIDDEN**"},
      {"every reserved byte escaped", "token=tok%2Ben%2Fwith%3Fx%3Dy%26z%20~SECRET rejected", "token=**HIDDEN** rejected"},
      {"escapes in lower case", "tok%2ben%2fwith%3fx%3dy%26z%20~SECRET", "**HIDDEN**"},
      {"some reserved bytes left as they are", "tok%2Ben/with%3Fx%3Dy%26z%20~SECRET", "**HIDDEN**"},
      {"a blank as forms encode it", "tok%2Ben%2Fwith%3Fx%3Dy%26z+~SECRET", "**HIDDEN**"},
      {"every byte escaped", "%53%45%43%52%45%54%53%45%56%45%4E%78%79%7A", "**HIDDEN**"},
      {"the token broken over lines", "tok+en/wi\r\nth?x=y&z ~SEC\nRET", "**HIDDEN**"},
      {"the token broken over indented lines", "message: tok+en/wi\n    th?x=y&z ~SE\n\t CRET.", "message: **HIDDEN**."},
      {"a blank that indents no line stays a blank", "tok+en/wi th?x=y&z ~SECRET", "tok+en/wi th?x=y&z ~SECRET"},
      {"hex broken over lines", "5345435245545345\n56454e78797a", "**HIDDEN**"},
      {"another value's base64", "U0VDUkVUU0VWRU5YWVo=", "U0VDUkVUU0VWRU5YWVo="},
      {"the base64 of a part of it", "U0VDUkVUU0VWRU54", "U0VDUkVUU0VWRU54"},
      {"a part of it escaped", "tok%2Ben%2Fwith%3Fx", "tok%2Ben%2Fwith%3Fx"},
      {"percent signs that escape nothing", "100% of SECRETSEVENxy%", "100% of SECRETSEVENxy%"},
      {"an escape inside the value left as it is", "SECRETSEVEN%78yz", "**HIDDEN**"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;

  // A value that holds an escape itself is found as it stands, escaped
  // again, and as its escape reads.
  registry.Add("x%20ySECRETTHREE");
  for (const std::string text : {"x%20ySECRETTHREE", "x%2520ySECRETTHREE", "x ySECRETTHREE"}) {
    EXPECT_EQ(registry.Hide("<" + text + ">"), "<**HIDDEN**>") << text;
  }
}

TEST(SecretRegistry, KeepsTheNewestAndTheOnesInUse) {
  SecretRegistry registry;
  registry.Add("secret-in-use");
  registry.Add("secret-oldest");
  for (size_t i = 0; i + 2 < SecretRegistry::kMaxSecrets; ++i) registry.Add("secret-" + std::to_string(i) + "-filler");
  // Sent again with the next call: now the newest.
  registry.Add("secret-in-use");
  registry.Add("secret-newest");
  EXPECT_EQ(registry.Hide("secret-in-use secret-oldest secret-newest secret-0-filler"),
            "**HIDDEN** secret-oldest **HIDDEN** **HIDDEN**");
}

}  // namespace
}  // namespace tarvix::tokensanitizer
