/*
 * Checks the quoting and escaping functions byte by byte against tables that name each case.
 * Expected texts are mostly raw string literals, so a backslash there is one the function must
 * write.
 */
#include "base/text/quote.h"

#include <gtest/gtest.h>

namespace tarvix::text {
namespace {

TEST(QuoteTest, Quote) {
  struct Case {
    const char* name;
    std::string_view in;
    std::string_view want;
  };
  const Case cases[] = {
      {"empty", "", R"("")"},
      {"plain", "hello", R"("hello")"},
      {"spaces kept", "a b", R"("a b")"},
      {"quote and backslash", R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
      {"named escapes", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"nul", std::string_view("\0", 1), R"("\x00")"},
      {"escape char", "\x1B[0m", R"("\x1b[0m")"},
      {"del", "\x7F", R"("\x7f")"},
      {"latin", "h\xC3\xA9llo", "\"h\xC3\xA9llo\""},
      {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", "\"\xE6\x97\xA5\xE6\x9C\xAC\""},
      {"emoji", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"encoded replacement char kept", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {"c1 control", "\xC2\x85", R"("\u0085")"},
      {"no-break space", "a\xC2\xA0" "b", R"("a\u00a0b")"},
      {"zero width space", "\xE2\x80\x8B", R"("\u200b")"},
      {"line separator", "\xE2\x80\xA8", R"("\u2028")"},
      {"byte order mark", "\xEF\xBB\xBF", R"("\ufeff")"},
      {"unassigned", "\xCD\xB8", R"("\u0378")"},
      {"private use", "\xEE\x80\x80", R"("\ue000")"},
      {"tag character", "\xF3\xA0\x80\x81", R"("\U000e0001")"},
      {"max rune", "\xF4\x8F\xBF\xBF", R"("\U0010ffff")"},
      {"invalid byte", "a\xFFz", R"("a\xffz")"},
      {"truncated rune", "\xE2\x82", R"("\xe2\x82")"},
      {"overlong", "\xC0\x80", R"("\xc0\x80")"},
      {"surrogate", "\xED\xA0\x80", R"("\xed\xa0\x80")"},
      {"error text", R"(unknown command "x")", R"("unknown command \"x\"")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quote(c.in), c.want) << c.name;
    // Starting from "k=" shows that AppendQuote keeps what the string already holds.
    std::string appended = "k=";
    AppendQuote(appended, c.in);
    EXPECT_EQ(appended, "k=" + std::string(c.want)) << c.name;
  }
}

TEST(QuoteTest, QuoteBackquote) {
  struct Case {
    const char* name;
    std::string_view in;
    std::string_view want;
  };
  // The zero width space passes through unchanged, although Quote escapes it, because CanBackquote
  // doesn't ask whether a character is printable. The cases from "backquote" on can't be written
  // raw and fall back to double quotes.
  const Case cases[] = {
      {"empty", "", "``"},
      {"plain", "a \"b\" \\c", "`a \"b\" \\c`"},
      {"tab allowed", "a\tb", "`a\tb`"},
      {"unicode", "\xE6\x97\xA5", "`\xE6\x97\xA5`"},
      {"unprintable unicode passes", "\xE2\x80\x8B", "`\xE2\x80\x8B`"},
      {"backquote", "a`b", "\"a`b\""},
      {"newline", "a\nb", R"("a\nb")"},
      {"del", "\x7F", R"("\x7f")"},
      {"byte order mark", "\xEF\xBB\xBF", R"("\ufeff")"},
      {"invalid byte", "\xFF", R"("\xff")"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteBackquote(c.in), c.want) << c.name;
}

TEST(QuoteTest, EscapeControls) {
  struct Case {
    const char* name;
    std::string_view in;
    std::string_view want;
  };
  // Literals such as "\x9b" "31m" are split because a hex escape takes in all hex digits that
  // follow it, and "31" would join the byte. U+00A0 is the first character past the C1 range and
  // stays, though Quote would escape it.
  const Case cases[] = {
      {"plain text stays", "disk \"a\\b\" \xE6\x97\xA5 \xE2\x80\x8B", "disk \"a\\b\" \xE6\x97\xA5 \xE2\x80\x8B"},
      {"line feed and tab stay", "a\tb\nc", "a\tb\nc"},
      {"colour sequence", "\x1b[31mred\x1b[0m", R"(\x1b[31mred\x1b[0m)"},
      {"window title and bell", "\x1b]0;owned\x07", R"(\x1b]0;owned\a)"},
      {"carriage return, NUL, DEL", std::string_view("a\rb\0c\x7f", 6), R"(a\rb\x00c\x7f)"},
      {"C1 CSI as UTF-8", "\xC2\x9B" "31m", R"(\u009b31m)"},
      {"NEL", "\xC2\x85", R"(\u0085)"},
      {"first char after C1", "\xC2\xA0", "\xC2\xA0"},
      {"raw C1 byte is no UTF-8", "\x9b" "31m", R"(\x9b31m)"},
      {"invalid byte", "a\xFF", R"(a\xff)"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.want) << c.name;
}

TEST(QuoteRuneTest, Cases) {
  struct Case {
    char32_t r;
    std::string want;
  };
  const Case cases[] = {
      {U'a', "'a'"},   {U'\'', "'\\''"}, {U'"', "'\"'"},       {U'\n', "'\\n'"},
      {0x1b, "'\\x1b'"}, {0x80, "'\\u0080'"}, {U'\u00e9', "'\u00e9'"}, {0xD800, "'\ufffd'"},
  };
  // The cast makes a failure print the code point as a number.
  for (const auto& c : cases) EXPECT_EQ(QuoteRune(c.r), c.want) << static_cast<uint32_t>(c.r);
}

}  // namespace
}  // namespace tarvix::text
