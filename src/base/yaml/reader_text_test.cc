// What the YAML reader makes of escapes and NUL bytes once it reads the text
// ReaderText gives it: every escape decodes to UTF-8, positions stay those
// of the text, and a NUL byte is named where it stands.
#include "base/yaml/reader_text.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>

#include "base/yaml/document.h"

namespace tarvix::yamldoc {
namespace {

// The value of "v" in the document, or the error.
std::string valueOfV(const std::string& text) {
  auto doc = LoadDocument(text);
  if (!doc.ok()) return "error: " + doc.error().Message();
  return (*doc)["v"].Scalar();
}

TEST(ReaderText, EveryEscapeDecodesToUTF8) {
  struct Case {
    std::string escape;  // between the quotes of v: "..."
    std::string want;    // the value's bytes, or "error: ..."
  };
  const Case cases[] = {
      {"\\0", std::string(1, '\0')},
      {"\\a", "\x07"},
      {"\\b", "\x08"},
      {"\\t", "\t"},
      {"\\\t", "\t"},
      {"\\n", "\n"},
      {"\\v", "\x0B"},
      {"\\f", "\x0C"},
      {"\\r", "\r"},
      {"\\e", "\x1B"},
      {"\\ ", " "},
      {"\\\"", "\""},
      {"\\/", "/"},
      {"\\\\", "\\"},
      {"\\N", "\xC2\x85"},
      {"\\_", "\xC2\xA0"},
      {"\\L", "\xE2\x80\xA8"},
      {"\\P", "\xE2\x80\xA9"},
      {"\\x41", "A"},
      {"\\xe9", "\xC3\xA9"},
      {"\\x85", "\xC2\x85"},
      {"\\u00A0", "\xC2\xA0"},
      {"\\u20ac", "\xE2\x82\xAC"},
      {"\\U0001F600", "\xF0\x9F\x98\x80"},
      {"\\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      // Around other text, twice, and after an escaped backslash, which
      // leaves an N that is text.
      {"a\\Nb\\_c\\N", "a\xC2\x85" "b\xC2\xA0" "c\xC2\x85"},
      {"\\\\N \\\\_", "\\N \\_"},
      {"\\\\\\N", "\\\xC2\x85"},
      {"\xC3\xA0\\N", "\xC3\xA0\xC2\x85"},
      // Not characters, or not escapes.
      {"\\uD800", "error: line 1, column 11: invalid unicode: 55296"},
      {"\\UDFFF0000", "error: line 1, column 15: invalid unicode: 3758030848"},
      {"\\U00110000", "error: line 1, column 15: invalid unicode: 1114112"},
      {"\\x4", "error: line 1, column 9: bad character found while scanning hex number"},
      {"\\q", "error: line 1, column 7: unknown escape character: q"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueOfV("v: \"" + c.escape + "\"\n"), c.want) << c.escape;
  }
}

// Only double-quoted scalars hold escapes; wherever the reader's events put
// one, with or without a tag, an anchor or a comment before it.
TEST(ReaderText, EscapesOfDoubleQuotedScalarsOnly) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the value of v
  };
  const Case cases[] = {
      {"single-quoted", "v: 'a\\Nb'\n", "a\\Nb"},
      {"plain", "v: a\\N\\_b\n", "a\\N\\_b"},
      {"plain with a quote", "v: a\"\\N\"\n", "a\"\\N\""},
      {"literal block", "v: |\n  \"a\\Nb\"\n", "\"a\\Nb\"\n"},
      {"folded block", "v: >-\n  \"a\\_b\"\n", "\"a\\_b\""},
      {"a comment", "# \"\\N\"\nv: \"\\N\" # \"\\_\"\n", "\xC2\x85"},
      {"tag and anchor", "v: !!str &x \"\\N\"\n", "\xC2\x85"},
      {"tag, comment and a line break", "v: !!str # \"\\_\"\n  \"\\N\"\n", "\xC2\x85"},
      {"alias of the scalar", "a: &x \"\\N\"\nv: *x\n", "\xC2\x85"},
      {"second line of the scalar", "v: \"a\n  \\N\\_\"\n", "a \xC2\x85\xC2\xA0"},
      {"escaped line break", "v: \"a\\\n  \\N\"\n", "a\xC2\x85"},
      {"after a byte order mark", "\xEF\xBB\xBFv: \"\\N\"\n", "\xC2\x85"},
      {"in a flow mapping", "{k: [\"\\_\"], v: \"\\N\"}\n", "\xC2\x85"},
      {"key and value", "\"k\\N\": 1\nv: \"\\N\"\n", "\xC2\x85"},
      {"an empty tagged node before", "u: !!str\nv: \"\\N\"\n", "\xC2\x85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueOfV(c.text), c.want) << c.name;
  }
  auto keyed = LoadDocument("\"k\\N\": 1\n? \"\\_\"\n: 2\n");
  ASSERT_TRUE(keyed.ok()) << keyed.error().Message();
  EXPECT_EQ((*keyed)["k\xC2\x85"].as<int>(), 1);
  EXPECT_EQ((*keyed)["\xC2\xA0"].as<int>(), 2);
}

// The rewrite keeps the text's length, so the reader's errors point where
// they did; the scalars before a fault are rewritten, the one with the fault
// is left as it is.
TEST(ReaderText, PositionsStay) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error, or the rewritten text
  };
  const Case cases[] = {
      {"fault on the line of the escapes", "v: [\"\\N\\_\", \"\\N\"] x: y\n", "line 1, column 19: end of map not found"},
      {"fault on a later line", "v: \"\\N\"\nw: \"\\N\\q\"\n", "line 2, column 9: unknown escape character: q"},
      {"second document", "v: \"\\N\"\n---\nw: \"\\_\"\n", "line 3, column 1: a second document; the input must hold one"},
      {"text the reader cannot pass", "v: \"\\N\"\n---\n, \"\\N\"\n", "line 3, column 1: the text here is not YAML"},
      {"nesting too deep", "v: \"\\N\"\nw: " + std::string(1200, '[') + std::string(1200, ']') + "\n",
       "line 2, column 2404: the document nests too deeply"},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    EXPECT_EQ(got.ok() ? std::string("no error") : got.error().Message(), c.want) << c.name;
  }
  EXPECT_EQ(WithUTF8Escapes("v: \"\\N\"\nw: \"\\N\\q\"\n"), "v: \"\xC2\x85\"\nw: \"\\N\\q\"\n");
  EXPECT_EQ(WithUTF8Escapes("v: \"\\N\"\n---\n, \"\\N\"\n"), "v: \"\xC2\x85\"\n---\n, \"\\N\"\n");
}

TEST(ReaderText, NULBytes) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error; empty when the text loads
  };
  const Case cases[] = {
      {"in a plain scalar", std::string("v: a\0" "1\n", 7), "unexpected NUL byte at line 1, column 5"},
      {"at the end", std::string("v: a\0", 5), "unexpected NUL byte at line 1, column 5"},
      {"in a quoted scalar", std::string("u: 1\nv: \"a\0b\"\n", 14), "unexpected NUL byte at line 2, column 6"},
      {"first", std::string("\0v: a\n", 6), "unexpected NUL byte at line 1, column 1"},
      {"second", std::string("v\0: a\n", 6), "unexpected NUL byte at line 1, column 2"},
      {"after a byte order mark", std::string("\xEF\xBB\xBFv: \0\n", 8), "unexpected NUL byte at line 1, column 4"},
      {"on a line after a byte order mark", std::string("\xEF\xBB\xBFu: 1\nv: \0\n", 13),
       "unexpected NUL byte at line 2, column 4"},
      {"the escape is no NUL byte", "v: \"\\0\"\n", ""},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    EXPECT_EQ(got.ok() ? std::string() : got.error().Message(), c.want) << c.name;
  }
}

// A text with the byte order mark of UTF-16 or UTF-32 is the reader's to
// decode, NUL bytes and all.
TEST(ReaderText, WideTextsWithAByteOrderMark) {
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-16LE", std::string("\xFF\xFEv\0:\0 \0b\0\n\0", 12)},
      {"UTF-16BE", std::string("\xFE\xFF\0v\0:\0 \0b\0\n", 12)},
      {"UTF-32LE", std::string("\xFF\xFE\0\0v\0\0\0:\0\0\0 \0\0\0b\0\0\0", 20)},
      {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0v\0\0\0:\0\0\0 \0\0\0b", 20)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueOfV(c.text), "b") << c.name;
    EXPECT_EQ(WithUTF8Escapes(c.text), c.text) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::yamldoc
