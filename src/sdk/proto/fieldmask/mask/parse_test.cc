/*
 * Checks the parser from text to tree and from bad text to exact error messages. Accepted texts
 * are compared in printed form, which merges shared prefixes and puts the wildcard first, so the
 * expected text often differs from the input. Groups and Nested build inputs that sit just inside
 * or just outside the expansion and depth limits. The last test covers how Mask::UnmarshalText
 * treats the mask's earlier contents.
 */
#include "sdk/proto/fieldmask/mask/parse.h"

#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/mask/mask_testing.h"

namespace tarvix::mask {
namespace {

using testing::T;

// n groups (a,b) joined by dots.
std::string Groups(int n) {
  // The number of paths doubles with each group, while the text grows by only 5 bytes.
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? ".(a,b)" : "(a,b)");
  return text;
}

std::string Nested(int keys) {
  // The first key is always there, so n keys take 2n - 1 bytes.
  std::string text = "a";
  for (int i = 1; i < keys; ++i) text += ".a";
  return text;
}

TEST(ParseTest, Reads) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a.b,c", "a.b,c"},
      {"a.(b,c).d", "a.(b.d,c.d)"},
      {"(a,b).c", "a.c,b.c"},
      {"a . b , c", "a.b,c"},
      {" \t\r\na\n", "a"},
      {R"(labels."app.kubernetes.io/name")", R"(labels."app.kubernetes.io/name")"},
      {"()", ""},
      {"a.().b", "a.b"},
      {"a.()", "a"},
      {"(a,a).b", "a.b"},
      {"a.b,a.c", "a.(b,c)"},
      {"*.id,name", "*.id,name"},
      {"a.(b,(c,d).e).f", "a.(b.f,c.e.f,d.e.f)"},
      {"a.((b,c)).d", "a.(b.d,c.d)"},
      {"(a.(b,c),d).e", "a.(b.e,c.e),d.e"},
      {"a.(*,b).c", "a.(*.c,b.c)"},
      {R"(a."x\"y"."\u002a")", R"(a."x\"y"."*")"},
      {"", ""},
      {" \t\r\n", ""},
  };
  for (const auto& c : cases) {
    auto m = Parse(c.text);
    ASSERT_TRUE(m.ok()) << c.text << ": " << m.error().Message();
    EXPECT_EQ(T(*m), c.want) << c.text;
  }
  // Six groups joined by dots stay within the expansion limit: 2^6 paths.
  auto six = Parse(Groups(6));
  // The text has 35 bytes, so the limit is 280. Four tokens of each group are charged, at 1, 2, 4,
  // 8, 16 and 32 active masks: 4 * 63 = 252.
  ASSERT_TRUE(six.ok()) << six.error().Message();
  EXPECT_TRUE(FieldPath({"b", "a", "b", "a", "b", "a"}).MatchesResetMaskFinal(six->get()));
}

TEST(ParseTest, Errors) {
  const std::string mark = "\u20de";
  // Long enough to be cut on both sides. The "$" is at 21, so the window starts at 9 and keeps 27
  // bytes: 11 a's, the dot, the "$" and 14 b's.
  std::string far = std::string(20, 'a') + ".$" + std::string(40, 'b');
  struct Case {
    std::string text;
    std::string want;
  };
  // Errors found while splitting the text carry the "tokenizer failure" prefix, and those of the
  // parser do not. A text that stops after a comma or dot gives a plain error without a position.
  const Case cases[] = {
      {"a,", "unexpected end of mask"},
      {"a.", "unexpected end of mask"},
      {"a.b)", "unmatched right brace at position 3 near \"a.b" + mark + ")\""},
      {"a.(b,c", "unclosed left brace at position 2 near \"a." + mark + "(b,c\""},
      {"a.(b.(", "unclosed left brace at position 5 near \"a.(b." + mark + "(\""},
      {".a", "unexpected token TokenDot(\".\" pos 0), expecting field or submask at position 0 near \"" + mark +
                 ".a\""},
      {"a.(b,c)d", "unexpected token TokenPlainKey(\"d\" pos 7), expecting separator or closing brace at position 7 "
                   "near \"a.(b,c)" + mark + "d\""},
      {"a b", "unexpected token TokenPlainKey(\"b\" pos 2), expecting separator or closing brace at position 2 near "
              "\"a " + mark + "b\""},
      {"a,,b", "unexpected token TokenComma(\",\" pos 2), expecting field or submask at position 2 near \"a," + mark +
                   ",b\""},
      {"a.\"*\"\"b\"", "unexpected token TokenPlainKey(\"b\" pos 5), expecting separator or closing brace at "
                       "position 5 near \"a.\\\"*\\\"" + mark + "\\\"b\\\"\""},
      {"a.$", "tokenizer failure: failed to tokenize: unexpected symbol at position 2 near \"a." + mark + "$\""},
      {"a.\"bc", "tokenizer failure: failed to tokenize: unterminated quoted string at position 2 near \"a." +
                     mark + "\\\"bc\""},
      {"a.\"b\\\"", "tokenizer failure: failed to tokenize: unterminated quoted string at position 2 near \"a." +
                        mark + "\\\"b\\\\\\\"\""},
      {far, "tokenizer failure: failed to tokenize: unexpected symbol at position 21 near \"aaaaaaaaaaa." + mark +
                "$bbbbbbbbbbbbbb...\""},
      {Groups(7), "cannot expand mask at position 38 near \",b).(a,b).(a" + mark + ",b)\": mask is too complex"},
  };
  for (const auto& c : cases) {
    auto m = Parse(c.text);
    ASSERT_FALSE(m.ok()) << c.text;
    EXPECT_EQ(m.error().Message(), c.want) << c.text;
  }
  // Seven groups take 41 bytes, for a limit of 328. The first six cost 252, then the last group's
  // "a" and comma cost 64 each: 316 still fits and 380 does not, which puts the error at the comma
  // at 38.
  EXPECT_TRUE(errors::Is(Parse(Groups(7)).error(), ErrMaskTooComplex()));
  Error unmatched = Parse("a.b)").error();
  // Gives callers the position and summary as fields, so they need not take the message apart.
  const auto* positioned = errors::As<UnmarshalError>(unmatched);
  ASSERT_NE(positioned, nullptr);
  EXPECT_EQ(positioned->Position, 3u);
  EXPECT_EQ(positioned->Summary, "unmatched right brace");
  EXPECT_EQ(positioned->Input, "a.b)");
}

TEST(ParseTest, BadQuotedKey) {
  auto m = Parse(R"(a."\q")");
  ASSERT_FALSE(m.ok());
  const std::string prefix = "tokenizer failure: failed to unquote token at position 2 near \"a.\u20de\\\"\\\\q\\\"\": "
                             "failed to parse quoted string: ";
  // Only the start is compared, because the rest is the JSON decoder's own wording.
  EXPECT_EQ(m.error().Message().substr(0, prefix.size()), prefix);
  // The positioned error must still be found beneath the "tokenizer failure" wrapping.
  const auto* positioned = errors::As<UnmarshalError>(m.error());
  ASSERT_NE(positioned, nullptr);
  EXPECT_EQ(positioned->Position, 2u);
}

TEST(ParseTest, NestingLimit) {
  // These texts stay far below the expansion limit, at one active mask per key, so it is the depth
  // check that decides.
  auto deepest = Parse(Nested(999));
  ASSERT_TRUE(deepest.ok()) << deepest.error().Message();
  EXPECT_EQ((*deepest)->ToFieldPath()->size(), 999u);

  std::string text = Nested(1000);
  auto failed = Parse(text);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(errors::Is(failed.error(), ErrRecursionTooDeep()));
  const auto* positioned = errors::As<UnmarshalError>(failed.error());
  ASSERT_NE(positioned, nullptr);
  // The error points at the 1000th key, which is the last byte of the text.
  EXPECT_EQ(positioned->Position, text.size() - 1);
  EXPECT_EQ(positioned->Summary, "cannot expand mask");

  // Groups do not hide depth: (a).(a)... counts every key.
  std::string grouped = "(a)";
  // Each closed group hands its depth on to the next one. The charge is 2 per group, 2000 in total
  // against a limit of 8 * 3999, so the depth limit is the one reached.
  for (int i = 1; i < 1000; ++i) grouped += ".(a)";
  EXPECT_TRUE(errors::Is(Parse(grouped).error(), ErrRecursionTooDeep()));
}

TEST(ParseTest, UnmarshalTextReplacesOrKeeps) {
  Mask m;
  m.FieldParts["old"] = New();
  // The new content replaces the old instead of merging with it: "old" is gone afterwards.
  ASSERT_TRUE(m.UnmarshalText("a.b,*.c").IsNil());
  EXPECT_EQ(m.String(), "Mask<*.c,a.b>");
  Error err = m.UnmarshalText("a.(");
  EXPECT_EQ(err.Message(), "unclosed left brace at position 2 near \"a.\u20de(\"");
  EXPECT_EQ(m.String(), "Mask<*.c,a.b>");
}

}  // namespace
}  // namespace tarvix::mask
