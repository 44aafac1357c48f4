// What the YAML readers make of escapes, NUL bytes and the encodings of a
// text: every escape decodes to UTF-8 as libyaml decodes it, and a NUL byte
// or a byte that is no UTF-8 is named where it stands.
#include "base/yaml/reader_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/yaml/document.h"
#include "base/yaml/testing_documents.h"
#include "base/yaml/testing_pyyaml.h"

namespace tarvix::yamldoc {
namespace {

// The value of "v" in the document, or the error.
std::string valueOfV(const std::string& text) {
  auto doc = LoadDocument(text);
  if (!doc.ok()) return "error: " + doc.error().Message();
  const Node* v = doc->Find("v");
  return v != nullptr ? v->Text() : "(no v)";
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
      {"\\uD800", "error: line 1, column 7: found invalid Unicode character escape code (while parsing a quoted "
                   "scalar at line 1, column 4)"},
      {"\\UDFFF0000", "error: line 1, column 7: found invalid Unicode character escape code (while parsing a "
                       "quoted scalar at line 1, column 4)"},
      {"\\U00110000", "error: line 1, column 7: found invalid Unicode character escape code (while parsing a "
                       "quoted scalar at line 1, column 4)"},
      {"\\x4", "error: line 1, column 7: did not find expected hexdecimal number (while parsing a quoted scalar at "
                "line 1, column 4)"},
      {"\\q", "error: line 1, column 5: found unknown escape character (while parsing a quoted scalar at line 1, "
               "column 4)"},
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
      {"a quote that ends the tag", "v: !!str\"\\N\"\n",
       "error: line 1, column 9: did not find expected whitespace or line break (while scanning a tag at line 1, "
       "column 4)"},
      {"a verbatim tag", "v: !<tag:yaml.org,2002:str> \"\\N\"\n", "\xC2\x85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueOfV(c.text), c.want) << c.name;
  }
  auto keyed = LoadDocument("\"k\\N\": 1\n? \"\\_\"\n: 2\n");
  ASSERT_TRUE(keyed.ok()) << keyed.error().Message();
  ASSERT_TRUE(keyed->Find("k\xC2\x85") && keyed->Find("\xC2\xA0"));
  EXPECT_EQ(keyed->Find("k\xC2\x85")->Text(), "1");
  EXPECT_EQ(keyed->Find("\xC2\xA0")->Text(), "2");
}

TEST(ReaderText, NULBytes) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error; empty when the text loads
  };
  const Case cases[] = {
      {"in a plain scalar", std::string("v: a\0" "1\n", 7), "line 1, column 5: unexpected NUL byte"},
      {"at the end", std::string("v: a\0", 5), "line 1, column 5: unexpected NUL byte"},
      {"in a quoted scalar", std::string("u: 1\nv: \"a\0b\"\n", 14), "line 2, column 6: unexpected NUL byte"},
      {"first", std::string("\0v: a\n", 6), "line 1, column 1: unexpected NUL byte"},
      {"second", std::string("v\0: a\n", 6), "line 1, column 2: unexpected NUL byte"},
      {"after a byte order mark", std::string("\xEF\xBB\xBFv: \0\n", 8), "line 1, column 4: unexpected NUL byte"},
      {"on a line after a byte order mark", std::string("\xEF\xBB\xBFu: 1\nv: \0\n", 13),
       "line 2, column 4: unexpected NUL byte"},
      {"the escape is no NUL byte", "v: \"\\0\"\n", ""},
      // Beside the first character, as UTF-16 or UTF-32 would write it, but
      // not in the next one.
      {"after the first character", std::string("{\0\"v\": 1}", 10), "line 1, column 2: unexpected NUL byte"},
      {"before the first character", std::string("\0{\"v\": 1}", 10), "line 1, column 1: unexpected NUL byte"},
      {"after the first character, an odd length", std::string("v\0\0: 1", 7), "line 1, column 2: unexpected NUL byte"},
      {"three after the first character, then more", std::string("v\0\0\0: 1\n", 8),
       "line 1, column 2: unexpected NUL byte"},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    EXPECT_EQ(got.ok() ? std::string() : got.error().Message(), c.want) << c.name;
  }
}

// Text in UTF-16 or UTF-32 after its byte order mark is decoded first: it
// reads as its UTF-8 does, and as PyYAML reads it.
// Without the mark, as YAML tells it by the NUL bytes of its first
// characters, it is refused with what to do, where PyYAML needs to be told
// the encoding.
TEST(ReaderText, WideTextsReadAsTheirUTF8) {
  const std::string utf8 = "v: \"a\\Nb\\_c\"\nw: [plain \xC3\xA9, \"\\u00e9\\U0001F600\", '\\N', \"\xF0\x9F\x98\x80\"]\n";
  struct Case {
    std::string name;
    size_t unitSize;
    bool bigEndian;
    bool withMark;
    std::string codec;  // how PyYAML is told the encoding; empty: by the mark
  };
  const Case cases[] = {
      {"UTF-16LE", 2, false, true, ""},
      {"UTF-16BE", 2, true, true, ""},
      {"UTF-16LE without a mark", 2, false, false, "utf-16-le"},
      {"UTF-16BE without a mark", 2, true, false, "utf-16-be"},
      {"UTF-32LE", 4, false, true, "utf-32"},
      {"UTF-32BE", 4, true, true, "utf-32"},
      {"UTF-32LE without a mark", 4, false, false, "utf-32-le"},
      {"UTF-32BE without a mark", 4, true, false, "utf-32-be"},
  };
  const nlohmann::json want = {{"v", "a\xC2\x85" "b\xC2\xA0" "c"},
                               {"w", {"plain \xC3\xA9", "\xC3\xA9\xF0\x9F\x98\x80", "\\N", "\xF0\x9F\x98\x80"}}};
  const bool pyyaml = testing::HavePyYAML();
  for (const Case& c : cases) {
    const std::string wide = testing::WideText(utf8, c.unitSize, c.bigEndian, c.withMark);
    if (c.withMark) {
      EXPECT_EQ(*ReaderText(wide), *ReaderText(utf8)) << c.name;
      auto doc = LoadDocument(wide);
      ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error().Message();
      EXPECT_EQ(doc->Find("v")->Text(), want["v"].get<std::string>()) << c.name;
      const Node& w = *doc->Find("w");
      ASSERT_EQ(w.Size(), want["w"].size()) << c.name;
      for (size_t i = 0; i < want["w"].size(); ++i) {
        EXPECT_EQ(w.Items()[i].Text(), want["w"][i].get<std::string>()) << c.name;
      }
    } else {
      // Without a mark the reader refuses the text, saying what it is.
      auto doc = LoadDocument(wide);
      ASSERT_FALSE(doc.ok()) << c.name;
      EXPECT_EQ(doc.error().Message(),
                "the text is neither UTF-8 nor UTF-16 or UTF-32 that starts with a byte order mark (it looks like " +
                    c.name.substr(0, c.name.find(' ')) + " without one): convert it to UTF-8 or add the mark")
          << c.name;
    }
    if (pyyaml) {
      const auto read = testing::ReadWithPyYAML({wide}, c.codec)[0];
      ASSERT_TRUE(read.ok) << c.name << ": " << read.error;
      EXPECT_EQ(read.value, want) << c.name;
    }
  }
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// What is no character in a wide text is refused at its place in the
// UTF-8 (read as U+FFFD it would become text the file never held), and a
// NUL character is named where it stands in the UTF-8.
TEST(ReaderText, FaultsOfWideTexts) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the value of v, or "error: ..."
  };
  const std::string le = "\xFF\xFE";
  const auto utf16le = [](std::string_view utf8) { return testing::WideText(utf8, 2, false, false); };
  const Case cases[] = {
      {"lone high surrogate", le + utf16le("v: a") + std::string("\x00\xD8", 2) + utf16le("b\n"),
       "error: line 1, column 5: invalid UTF-16"},
      {"lone low surrogate", le + utf16le("u: 1\nv: a") + std::string("\x00\xDC", 2) + utf16le("\n"),
       "error: line 2, column 5: invalid UTF-16"},
      {"two high surrogates", le + utf16le("v: ") + std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6),
       "error: line 1, column 4: invalid UTF-16"},
      {"high surrogate last", testing::WideText("v: \xC3\xA9", 2, true) + std::string("\xD8\x3D", 2),
       "error: line 1, column 5: invalid UTF-16"},
      {"a code unit cut off", le + utf16le("v: a") + "b", "error: line 1, column 5: invalid UTF-16"},
      {"a new key from an odd last byte", le + utf16le("v: a\n") + "\n", "error: line 2, column 1: invalid UTF-16"},
      {"past U+10FFFF", testing::WideText("v: a", 4, true) + std::string("\0\x11\0\0", 4),
       "error: line 1, column 5: invalid UTF-32"},
      {"a surrogate in UTF-32", testing::WideText("v: a", 4, false) + std::string("\0\xD8\0\0", 4),
       "error: line 1, column 5: invalid UTF-32"},
      {"a pair of surrogates in UTF-32",
       testing::WideText("v: ", 4, false) + std::string("\x3D\xD8\0\0\x00\xDE\0\0", 8),
       "error: line 1, column 4: invalid UTF-32"},
      {"after a mark of UTF-8", le + utf16le("\xEF\xBB\xBFv: ") + std::string("\x00\xDC", 2),
       "error: line 1, column 4: invalid UTF-16"},
      {"NUL character", le + utf16le("u: 1\nv: a") + std::string("\0\0", 2),
       "error: line 2, column 5: unexpected NUL byte"},
      {"NUL character after a mark of UTF-8", le + utf16le("\xEF\xBB\xBFv: ") + std::string("\0\0", 2),
       "error: line 1, column 4: unexpected NUL byte"},
      {"escape of NUL", le + utf16le("v: \"\\0\""), std::string(1, '\0')},
      {"a pair", le + utf16le("v: ") + std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueOfV(c.text), c.want) << c.name;
  }
}

// Bytes that are no UTF-8 are refused at their place, which the reader
// would keep as they are (and a writer write back), before anything reads
// the document; the first fault is named, a NUL byte too. Escapes are the
// reader's: a lone surrogate or a value above U+10FFFF is its error.
TEST(ReaderText, TextThatIsNotUTF8) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error; empty when the text loads
  };
  const Case cases[] = {
      {"a stray byte on a line of its own", "u: 1\n\xFF\nv: 2\n", "line 2, column 1: invalid UTF-8"},
      {"in a plain value", "v: a\xFF" "b\n", "line 1, column 5: invalid UTF-8"},
      {"in a quoted value", "u: 1\nv: \"\xC3\xA9\xC3\"\n", "line 2, column 6: invalid UTF-8"},
      {"in a key", "k\xC0\xAF: v\n", "line 1, column 2: invalid UTF-8"},
      {"in a comment", "v: 1 # \xE2\x82\n", "line 1, column 8: invalid UTF-8"},
      {"an encoded surrogate", "v: a\xED\xA0\x80\n", "line 1, column 5: invalid UTF-8"},
      {"past U+10FFFF", "v: \xF4\x90\x80\x80\n", "line 1, column 4: invalid UTF-8"},
      {"overlong", "v: \xE0\x80\xAF\n", "line 1, column 4: invalid UTF-8"},
      {"cut off at the end", "v: \xF0\x9F\x98", "line 1, column 4: invalid UTF-8"},
      {"the bytes of a UTF-16 mark after the start", "v: 1\n\xFF\xFEk: v\n", "line 2, column 1: invalid UTF-8"},
      {"after a mark of UTF-8", "\xEF\xBB\xBFv: \xFF\n", "line 1, column 4: invalid UTF-8"},
      {"before a NUL byte", std::string("v: \xFF\0", 5), "line 1, column 4: invalid UTF-8"},
      {"after a NUL byte", std::string("v: \0\xFF", 5), "line 1, column 4: unexpected NUL byte"},
      {"escaped lone surrogate", "v: \"\\uD800\"\n",
       "line 1, column 7: found invalid Unicode character escape code (while parsing a quoted scalar at line 1, "
       "column 4)"},
      {"escape past U+10FFFF", "v: \"\\U00110000\"\n",
       "line 1, column 7: found invalid Unicode character escape code (while parsing a quoted scalar at line 1, "
       "column 4)"},
      {"escapes and characters past ASCII", "v: \"\\xff\\u00e9\xC3\xA9\xF0\x9F\x98\x80\\U0010FFFF\"\n", ""},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    EXPECT_EQ(got.ok() ? std::string() : got.error().Message(), c.want) << c.name;
    if (c.want.rfind("invalid UTF-8", 0) == 0) EXPECT_FALSE(ReaderText(c.text).ok()) << c.name;
  }
}

// A fault of a wide text is named at the line and column of the UTF-8 it
// decodes to, which are those of the text: lines and characters, as PyYAML
// names them.
TEST(ReaderText, FaultsOfWideTextsStayWhereTheyWere) {
  const bool pyyaml = testing::HavePyYAML();
  for (const std::string utf8 : {"v: \xC3\xA9\nw: [\xC3\xA9\xC3\xA9 x: y\n", "a: \"\xF0\x9F\x98\x80\\q\"\n",
                                 "\xC3\xA9: 1\n  b: - 2\n"}) {
    auto read = LoadDocument(utf8);
    ASSERT_FALSE(read.ok()) << utf8;
    for (const bool bigEndian : {false, true}) {
      const std::string wide = testing::WideText(utf8, 2, bigEndian);
      auto doc = LoadDocument(wide);
      ASSERT_FALSE(doc.ok()) << utf8;
      EXPECT_EQ(doc.error().Message(), read.error().Message()) << utf8;
      if (!pyyaml) continue;
      const auto judged = testing::ReadWithPyYAML({wide})[0];
      ASSERT_FALSE(judged.ok) << utf8;
      EXPECT_EQ(doc.error().Message().rfind(
                    "line " + std::to_string(judged.problemLine) + ", column " + std::to_string(judged.problemColumn) + ":",
                    0),
                0u)
          << utf8 << ": " << judged.error;
    }
  }
}

// A text is read where it stands unless it is wide: only that is decoded,
// which a large document is then held twice for.
TEST(ReaderText, OnlyWideTextsAreDecoded) {
  auto plain = DecodedText("a: \xC3\xA9\n");
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(*plain);
  auto wide = DecodedText(testing::WideText("a: \xC3\xA9\n", 2, false));
  ASSERT_TRUE(wide.ok());
  ASSERT_TRUE(*wide);
  EXPECT_EQ(**wide, "a: \xC3\xA9\n");
  EXPECT_FALSE(DecodedText("a: \xFF\n").ok());
}

}  // namespace
}  // namespace tarvix::yamldoc
