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
