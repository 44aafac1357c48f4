/*
 * Parses malformed templates and compares the message of each error, character for character, with
 * the expected one. A single table drives the test: every row goes through ParseProgram on its
 * own, so rows share no state and their order does not matter. Rewording an error in the parser
 * therefore means changing the matching row here.
 */
#include "base/jsonpath/parser.h"

#include <gtest/gtest.h>

namespace tarvix::jsonpath {
namespace {

struct ErrorCase {
  // Printed when a row fails, so keep it distinct enough to find the row.
  std::string name;
  std::string text;
  // The whole message, not a fragment; for a character fault it includes the code point and, for
  // the printable characters tried here, the character itself in quotes.
  std::string wantErr;
};

TEST(JsonPathParserTest, SyntaxErrors) {
  // The error names the innermost construct still open: a line end after "{.kind" gives "unclosed
  // action", but after "{.items[0" it gives "unterminated array". Characters are reported as code
  // points, not bytes, so the two bytes C3 A9 come out as the single U+00E9. The 20-digit index is
  // larger than 64 bits can hold and must be refused, not wrapped. With two ranges and one {end},
  // one range is still open when the text ends.
  const std::vector<ErrorCase> cases = {
      {"action never closed", "{.kind", "unclosed action"},
      {"lone brace", "a{", "unclosed action"},
      {"line end inside action", "{.kind\n}", "unclosed action"},
      {"stray right bracket", "{.kind]}", "unexpected right bracket"},
      {"unknown character", "{.kind #}", "unrecognized character in action: U+0023 '#'"},
      {"non-ASCII character", "{.kind \xC3\xA9}",
       "unrecognized character in action: U+00E9 '\xC3\xA9'"},
      {"control character", "{\x01}", "unrecognized character in action: U+0001"},
      {"two expressions", "{.a .b}", "unrecognized character in action: U+002E '.'"},
      {"bare word", "{name}", "unrecognized identifier name"},
      {"bracket not closed", "{.items[0}", "unterminated array"},
      {"bracket cut by line end", "{.items[0\n]}", "unterminated array"},
      {"name in brackets", "{.items[abc]}", "invalid array index [abc]"},
      {"empty brackets", "{.items[]}", "invalid array index []"},
      {"fractional index", "{.items[1.5]}", "invalid array index [1.5]"},
      {"index too large", "{.items[99999999999999999999]}",
       "invalid array index [99999999999999999999]"},
      {"two indexes without comma", "{.items[0 1]}", "invalid array index [0 1]"},
      {"invalid index names quoted bracket whole", "{.a['x]y' z]}",
       "invalid array index ['x]y' z]"},
      {"zero step", "{.items[::0]}", "step must be > 0"},
      {"negative step", "{.items[::-1]}", "step must be > 0"},
      {"quoted key not closed", "{.items['a]}", "unterminated quoted string"},
      {"quoted literal not closed", "{\"abc}", "unterminated quoted string"},
      {"unknown escape", "{\"\\q\"}", "invalid escape sequence \\q in quoted string"},
      {"surrogate escape", "{\"\\uD800\"}", "invalid escape sequence \\u in quoted string"},
      {"short hex escape", "{\"\\x4\"}", "invalid escape sequence \\x in quoted string"},
      {"bad number", "{1.2.3}", "cannot parse number 1.2.3"},
      {"end without range", "{.a}{end}", "not in range, nothing to end"},
      {"range without end", "{range .items[*]}{.a}", "unclosed range, missing {end}"},
      {"inner range without end", "{range .a}{range .b}{end}", "unclosed range, missing {end}"},
      {"end with an operand", "{range .a}{end .x}", "unrecognized character in action: U+002E '.'"},
      {"single equals", "{.items[?(@.a = 1)]}", "unrecognized filter operator ="},
      {"logical and", "{.items[?(@.a && @.b)]}", "unrecognized filter operator &&"},
      {"filter without bracket", "{.items[?(@.a == 1)}", "expected ] after filter"},
      {"filter cut off", "{.items[?(@.a == 1", "unterminated filter"},
      {"filter cut by line end", "{.items[?(@.a\n)]}", "unterminated filter"},
      {"empty filter", "{.items[?()]}", "empty filter"},
      {"filter without right side", "{.items[?(@.a ==)]}", "missing right operand of == in filter"},
      {"filter without parenthesis", "{.items[?@.a]}", "expected ( after [?"},
      {"two operands in filter", "{.items[?(@.a @.b)]}",
       "unrecognized character in action: U+0040 '@'"},
      {"triple dot", "{...a}", "recursive descent must be followed by a field name, * or ["},
      {"recursive descent alone", "{..}",
       "recursive descent must be followed by a field name, * or ["},
  };
  for (const ErrorCase& c : cases) {
    Result<ast::Program> got = ParseProgram(c.text);
    // Leaves the test at the first template that parses, because the next line reads an error that
    // would not exist.
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::jsonpath
