/*
 * Writes documents with sound and broken UTF-8 and checks that Dump returns either the text or the
 * library's message as an error, with no exception escaping.
 */
#include "base/jsontext/dump.h"

#include <gtest/gtest.h>

namespace tarvix::jsontext {
namespace {

TEST(DumpTest, WritesUTF8AndRefusesOtherBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;     // or
    // Empty when the dump must succeed; the loop branches on it.
    std::string wantErr;
  };
  // The index counts bytes within the string, not the document. The '-' after \xff ends the hex
  // escape, which would otherwise take in the 'b'.
  const Case cases[] = {
      {"UTF-8", "caf\u00e9 \"x\"", R"({"k":"café \"x\""})", ""},
      {"a stray byte", "a\xff-b", "", "invalid UTF-8 byte at index 1: 0xFF"},
      {"a lead byte at the end", "caf\xe9", "", "incomplete UTF-8 string; last byte: 0xE9"},
      {"half a character at the end", "ab\xe2\x82", "", "incomplete UTF-8 string; last byte: 0x82"},
  };
  for (const Case& c : cases) {
    nlohmann::ordered_json doc = {{"k", c.text}};
    auto got = Dump(doc);
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
    }
  }
  // A key is written the same way.
  auto key = Dump(nlohmann::json{{"n\xff", 1}});
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().Message(), "invalid UTF-8 byte at index 1: 0xFF");
}

}  // namespace
}  // namespace tarvix::jsontext
