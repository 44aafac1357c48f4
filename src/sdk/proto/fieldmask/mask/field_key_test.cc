/*
 * Checks how keys are written and read back. The first test sends each key through the quoted form
 * and expects the same bytes, even for invalid UTF-8; the second feeds the reader literals that it
 * must accept or refuse.
 */
#include "sdk/proto/fieldmask/mask/field_key.h"

#include <gtest/gtest.h>

namespace tarvix::mask {
namespace {

TEST(FieldKeyTest, Marshal) {
  struct Case {
    std::string name;
    std::string key;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "spec_2", "spec_2"},
      {"digits only", "0123", "0123"},
      {"empty", "", R"("")"},
      {"asterisk", "*", R"("*")"},
      {"dot", "app.io", R"("app.io")"},
      {"slash and blank", "a/b c", R"("a/b c")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"html characters", "<a>&", R"("\u003ca\u003e\u0026")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"line separators", "a\u2028b\u2029", R"("a\u2028b\u2029")"},
      {"non-ASCII", "ключ", R"("ключ")"},
      {"invalid UTF-8 kept", "\xff", "\"\xff\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MarshalFieldKey(c.key), c.want) << c.name;
    FieldKey back;
    // Uses the quoted form because a bare plain key is no JSON literal and would be refused.
    ASSERT_TRUE(UnmarshalFieldKeyText(back, MarshalFieldKeyText(c.key)).IsNil()) << c.name;
    EXPECT_EQ(back, c.key) << c.name;
  }
  EXPECT_EQ(MarshalFieldKeyText("plain"), R"("plain")");
}

TEST(FieldKeyTest, UnmarshalText) {
  struct Case {
    std::string text;
    std::string want;
    bool ok;
  };
  // A lone surrogate escape is accepted and becomes U+FFFD, while a raw newline inside the quotes
  // is an error.
  const Case cases[] = {
      {R"( "a\/b" )", "a/b", true},
      {R"("\u00e9\ud83d\ude00")", "é😀", true},
      {R"("\ud83d")", "\uFFFD", true},
      {R"("x)", "", false},
      {R"(x)", "", false},
      {R"("a" "b")", "", false},
      {R"("\q")", "", false},
      {R"("\u12")", "", false},
      {"\"a\nb\"", "", false},
  };
  for (const auto& c : cases) {
    // Starts non-empty so that a failed read has to clear it.
    FieldKey key = "before";
    Error err = UnmarshalFieldKeyText(key, c.text);
    EXPECT_EQ(err.IsNil(), c.ok) << c.text << ": " << err.Message();
    EXPECT_EQ(key, c.want) << c.text;
  }
}

}  // namespace
}  // namespace tarvix::mask
