#include "cli/usage/structured.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>

#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/testing_pyyaml.h"
#include "cli/input/decode/doc_node.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using ojson = nlohmann::ordered_json;

std::string written(std::string_view format, const ojson& value) {
  auto w = NewStructuredWriter(format);
  WriteValue(value, *w);
  return w->Take();
}

// Texts that JSON or YAML write in a way of their own.
std::vector<std::string> specialTexts() {
  std::vector<std::string> texts = {
      "", "plain", "say \"hi\"", "back\\slash", "\b\f\n\r\t", std::string("nul\0x", 5), "\x01\x1f", "del\x7f",
      "é ü 😀", "\u2028 \u2029 \ufeff \u0085", "<&>", "\xff", "ok \xe2\x80", "\xc0\x80", "\xed\xa0\x80",
      "\xf4\x90\x80\x80", "é\xe9", "a\nb", "a\nb\n", "a\n\n", " a\nb", "a \nb", "a\n b", "true", "No", "~", "1.5",
      "-1", ".5", "-.INF", "y", "a: b", "a #b", "a#b", "-x", "[x]", "x:", "x ", "it's",
  };
  // Each byte or character written apart, in a text longer than the eight
  // bytes looked at together: at its start, and before, at and after the
  // ends of its words (the last of which ends the text).
  for (const char* special : {"\"", "\\", "\n", "\x1f", "\x7f", ": ", " #", "é", "\xff", "\u2028"}) {
    for (size_t at : {0, 1, 7, 8, 9, 15, 16, 17}) texts.push_back(std::string(17, 'a').insert(at, special));
  }
  return texts;
}

// Every text as a key and as a value, in objects and arrays nested, empty
// or not, and the other kinds of values.
ojson document() {
  ojson texts = ojson::object();
  for (const std::string& s : specialTexts()) texts[s] = ojson::array({s, ojson::object({{"t", s}})});
  return ojson::object({
      {"texts", texts},
      {"empty", ojson::object({{"object", ojson::object()}, {"array", ojson::array()}})},
      {"nested", ojson::array({ojson::array({ojson::array({1, 2}), ojson::object()}), ojson::array(),
                               ojson::object({{"a", ojson::array({ojson::object({{"b", nullptr}})})}})})},
      {"numbers", ojson::array({0, -1, 42u, UINT64_MAX, INT64_MIN, 0.5, -0.0, 1e300, 3.0})},
      {"others", ojson::array({true, false, nullptr})},
  });
}

TEST(StructuredWriterTest, JSONAsTheLibrary) {
  const ojson doc = document();
  EXPECT_EQ(written("json", doc), doc.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n");
  for (const ojson& v : {ojson::object(), ojson::array(), ojson("\xff"), ojson(1.5), ojson(nullptr)}) {
    EXPECT_EQ(written("json", v), v.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n") << v.dump();
  }
  EXPECT_EQ(NewStructuredWriter("table"), nullptr);
}

TEST(StructuredWriterTest, YAML) {
  struct Case {
    std::string text;
    const char* value;  // written after "k: "
    const char* key;    // nullptr: as the value
  };
  const Case cases[] = {
      {"plain text", "plain text", nullptr},
      {"é ü 😀 a:b a#b it's \\", "é ü 😀 a:b a#b it's \\", nullptr},
      {"", "\"\"", nullptr},
      {"say \"hi\"", "say \"hi\"", nullptr},
      {"\"hi\"", "\"\\\"hi\\\"\"", nullptr},
      {"tab\there\r\b\x7f", "\"tab\\there\\r\\x08\\x7F\"", nullptr},
      {"\u2028\u2029\ufeff\u0085", "\"\\u2028\\u2029\\uFEFF\\u0085\"", nullptr},
      {"abcdefghij\u2028", "\"abcdefghij\\u2028\"", nullptr},
      {"abcdefghij\xff\xe2\x80", "\"abcdefghij\\xFF\\xE2\\x80\"", nullptr},
      {"abcdefghij\x7f", "\"abcdefghij\\x7F\"", nullptr},
      {"abcdefghij: x", "\"abcdefghij: x\"", nullptr},
      {"abcdefghij #x", "\"abcdefghij #x\"", nullptr},
      {"abcdefghij:x#y", "abcdefghij:x#y", nullptr},
      {"true", "\"true\"", nullptr},
      {"No", "\"No\"", nullptr},
      {"~", "\"~\"", nullptr},
      {"-.INF", "\"-.INF\"", nullptr},
      {"falsey", "falsey", nullptr},
      {"1.5", "\"1.5\"", nullptr},
      {"-1x", "\"-1x\"", nullptr},
      {".5", "\".5\"", nullptr},
      {"-x", "\"-x\"", nullptr},
      {"[x]", "\"[x]\"", nullptr},
      {"x:", "\"x:\"", nullptr},
      {"x ", "\"x \"", nullptr},
      {"line one\nline two", "|-\n      line one\n      line two", "\"line one\\nline two\""},
      {"line one\n\nline two\n", "|\n      line one\n\n      line two", "\"line one\\n\\nline two\\n\""},
      {"é\n\n", "|+\n      é\n", "\"é\\n\\n\""},
      {" a\nb", "\" a\\nb\"", nullptr},
      {"a \nb", "\"a \\nb\"", nullptr},
      {"a\tb\nc", "\"a\\tb\\nc\"", nullptr},
      {"a\n\xff", "\"a\\n\\xFF\"", nullptr},
  };
  for (const Case& c : cases) {
    const std::string key = c.key != nullptr ? c.key : c.value;
    // In an object in a list in an object: a block's lines three levels in.
    const std::string want = "l:\n  - k: " + std::string(c.value) + "\n    " + key + ": x\n";
    ojson doc = ojson::object({{"l", ojson::array({ojson::object({{"k", c.text}, {c.text, "x"}})})}});
    EXPECT_EQ(ToYAML(doc), want) << c.text;
  }
  const ojson doc = document();
  EXPECT_EQ(ToYAML(doc.at("nested")),
            "- - - 1\n"
            "    - 2\n"
            "  - {}\n"
            "- []\n"
            "- a:\n"
            "    - b: null\n");
  EXPECT_EQ(ToYAML(doc.at("numbers")), "- 0\n- -1\n- 42\n- 18446744073709551615\n- -9223372036854775808\n"
                                       "- 0.5\n- -0.0\n- 1e+300\n- 3.0\n");
  EXPECT_EQ(ToYAML(doc.at("empty")), "object: {}\narray: []\n");
  // The whole document as the writer of old wrote it.
  const std::string yaml = ToYAML(doc);
  EXPECT_EQ(yaml, testutil::Golden("structured_writer.yaml", yaml));
  EXPECT_EQ(ToYAML(ojson::object()), "{}\n");
  EXPECT_EQ(ToYAML(ojson("a\nb")), "|-\n  a\n  b\n");
  EXPECT_EQ(ToYAML(ojson(true)), "true\n");
}

// A text is written plain unless a reader would take it for another type or
// its first character for an indicator: every text reads back as itself, to
// the YAML library and to PyYAML, in a key and in a value.
TEST(StructuredWriterTest, YAMLQuotesWhatReadsAsAnotherType) {
  struct Case {
    std::string text;
    bool plain;
  };
  const Case cases[] = {
      // Numbers but for what follows them, and words in cases no reader types.
      {"1x", true}, {"10m", true}, {"3 pods", true}, {"1.2.3", true}, {"0.5s", true}, {"+1x", true},
      {".5x", true}, {"0xZZ", true}, {"0o8", true}, {"0b2", true}, {"1e", true}, {"1_000x", true},
      {"12:30pm", true}, {"2001-12-14x", true}, {"100%", true}, {"80/tcp", true}, {"yEs", true},
      {"nULL", true}, {"tRUE", true}, {"oFF", true}, {".iNF", true}, {"_1", true},
      // What a reader types: by YAML 1.2's core schema, by YAML 1.1, or both.
      {"1", false}, {"-1", false}, {"+1", false}, {"1.5", false}, {".5", false}, {"1.", false},
      {"1e3", false}, {"0x1F", false}, {"0X1F", false}, {"0o17", false}, {"017", false}, {"0b101", false},
      {"1_000", false}, {"1_", false}, {"0x_", false}, {"12:30", false}, {"190:20:30.15", false},
      {"2001-12-14", false}, {"2001-12-14t21:59:43.10-05:00", false}, {"+.inf", false}, {".NaN", false},
      {"yes", false}, {"Y", false}, {"off", false}, {"On", false}, {"NULL", false}, {"~", false},
      {"<<", false}, {"=", false},
      // Not scalars in plain form whatever they spell.
      {"-1x", false}, {"?x", false}, {"@x", false}, {"`x", false}, {"%x", false}, {"1: x", false},
      {"1 #x", false}, {" 1x", false}, {"1x ", false}, {"", false},
  };
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    const std::string yaml = ToYAML(ojson::object({{"k", c.text}, {c.text, "x"}}));
    documents.push_back(yaml);
    const bool quoted = yaml.size() > 3 && yaml.compare(0, 4, "k: \"") == 0;
    EXPECT_EQ(!quoted, c.plain) << yaml;
    auto doc = yamldoc::LoadDocument(yaml);
    ASSERT_TRUE(doc.ok()) << doc.error().Message() << " in\n" << yaml;
    ASSERT_TRUE(doc->IsMapping() && doc->Size() == 2) << yaml;
    for (const yamldoc::Node& n : {doc->Members()[0].second, doc->Members()[1].first}) {
      ASSERT_TRUE(n.IsScalar()) << yaml;
      EXPECT_EQ(n.Text(), c.text) << yaml;
      // A plain scalar is the reader's to type.
      if (n.Style() == yamldoc::ScalarStyle::kPlain) EXPECT_FALSE(yamldoc::ReadsAsNonString(n.Text())) << yaml;
    }
  }
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < documents.size(); ++i) {
    ASSERT_TRUE(reads[i].ok) << documents[i] << ": " << reads[i].error;
    EXPECT_EQ(reads[i].value, (nlohmann::json{{"k", cases[i].text}, {cases[i].text, "x"}})) << documents[i];
  }
}


// Every text pastes back as printed, wherever the writer puts it: alone,
// as a value, as a key at the margin and indented, in a list. The YAML
// library reads the same characters, and a plain one is a string to the
// request reader and to the library's own conversions; PyYAML reads the
// same string.
TEST(StructuredWriterTest, YAMLTextsReadBackAsPrinted) {
  const std::string texts[] = {
      // Words and numbers of YAML 1.2 and 1.1, and what only looks like one.
      "1x", "0x1F", "0X1F", "0o7", ".inf", "-.Inf", "+.INF", ".NaN", "~", "null", "Null", "NULL", "yes", "no",
      "on", "off", "Yes", "OFF", "y", "n", "Y", "N", "true", "False", "<<", "=", "1_000", "+1", ".5", "1e3", "1.",
      "12:30", "2001-12-14", "2001-12-14 21:59:43", "0b_", "0x_", "_1", "+_1",
      // Indicators first, and what ends or comments a plain scalar.
      "- a", "-a", "-", "a: b", "a:", ":", ":a", "a #b", "#a", "#", "a#b", "? a", "?", "'", "\"", "@", "`", "%",
      "%YAML 1.2", "!", "!a", "&", "&a b", "*", "*a", "|", "|a", ">", ">a", "[", "]", "{", "}", ",", "[a]", "{a: b}",
      "a,b", "a'b", "a\"b", "a\\b", "\\",
      // The markers of a document's start and end.
      "---", "--- a", "---a", "...", "... a", "...a", "a\n...\nb", "a\n---",
      // Blanks, tabs and line breaks.
      "a ", " a", " ", "", "\t", "a\tb", "a\t#b", "a:\tb", "\ta", "\n", "a\nb", "a\n", "a\n\n", "\na", " a\nb",
      "a \nb", "a\n b", "a\r\nb", "\r", "a\u2028b", "\u2029", "a\u0085b",
      // Other characters: non-ASCII, controls, DEL, the byte order mark,
      // C1 controls and noncharacters, which a stream may not hold bare.
      "é ü 😀", "\u00a0", "a\u00a0", std::string(1, '\0'), "\x01", "\x1b[0m", "a\x7f", "\ufeff", "a\ufeffb",
      "\u0080", "a\u009fb", "\ufffe", "a\uffff", "\U0010FFFF", "a\nb\u2028c", "a\n\u0080", "a\n\ufeffb\n",
      // A key longer than readers take before its colon.
      std::string(1100, 'k'), std::string(300, '\x01'),
  };
  std::vector<std::string> documents;
  std::vector<ojson> wants;
  for (const std::string& text : texts) {
    const ojson nested = ojson::object({{"k", text},
                                        {text, "x"},
                                        {"l", ojson::array({text, ojson::array({text})})},
                                        {text + "2", ojson::object({{text, ojson::array({text})}})}});
    for (const ojson& doc : {ojson(text), ojson::object({{"k", text}}), ojson::object({{text, "x"}}),
                             ojson::array({text}), ojson::object({{"a", ojson::array({nested})}})}) {
      documents.push_back(ToYAML(doc));
      wants.push_back(doc);
    }
  }
  const std::string longKey(1001, 'k');
  EXPECT_EQ(ToYAML(ojson::object({{"a", ojson::array({ojson::object({{longKey, ojson::object({{"x", 1}})}})})}})),
            "a:\n  - ? " + longKey + "\n    :\n      x: 1\n");
  // Each scalar of a document read back by the files' reader and by the
  // request reader, as the texts of want.
  const std::function<void(const yamldoc::Node&, const ojson&, const std::string&)> library =
      [&library](const yamldoc::Node& n, const ojson& want, const std::string& yaml) {
        if (want.is_string()) {
          ASSERT_TRUE(n.IsScalar()) << yaml;
          EXPECT_EQ(n.Text(), want.get<std::string>()) << yaml;
          if (n.Style() == yamldoc::ScalarStyle::kPlain) EXPECT_FALSE(yamldoc::ReadsAsNonString(n.Text())) << yaml;
          return;
        }
        ASSERT_EQ(n.Size(), want.size()) << yaml;
        if (want.is_array()) {
          for (size_t k = 0; k < want.size(); ++k) library(n.Items()[k], want[k], yaml);
          return;
        }
        size_t k = 0;
        for (auto it = want.begin(); it != want.end(); ++it, ++k) {
          library(n.Members()[k].first, it.key(), yaml);
          library(n.Members()[k].second, it.value(), yaml);
        }
      };
  const std::function<void(const inputdecode::DocNode&, const ojson&, const std::string&)> request =
      [&request](const inputdecode::DocNode& n, const ojson& want, const std::string& yaml) {
        if (want.is_string()) {
          ASSERT_EQ(n.kind, inputdecode::DocNode::Kind::kScalar) << yaml;
          EXPECT_EQ(n.text, want.get<std::string>()) << yaml;
          EXPECT_TRUE(n.quoted || yamldoc::ResolvePlain(n.text) == yamldoc::PlainType::kString) << yaml;
          return;
        }
        ASSERT_EQ(n.items.size(), want.size()) << yaml;
        size_t k = 0;
        for (auto it = want.begin(); it != want.end(); ++it, ++k) {
          if (want.is_object()) request(n.keys[k], it.key(), yaml);
          request(n.items[k], *it, yaml);
        }
      };
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string& yaml = documents[i];
    auto doc = yamldoc::LoadDocument(yaml);
    if (!doc.ok()) {
      ADD_FAILURE() << doc.error().Message() << " in\n" << yaml;
    } else {
      library(*doc, wants[i], yaml);
    }
    auto read = inputdecode::ParseYAMLDocument(yaml);
    if (!read.ok()) {
      ADD_FAILURE() << read.error().Message() << " in\n" << yaml;
      continue;
    }
    request(*read, wants[i], yaml);
  }
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < documents.size(); ++i) {
    EXPECT_TRUE(reads[i].ok) << documents[i] << ": " << reads[i].error;
    if (reads[i].ok) EXPECT_EQ(reads[i].value, nlohmann::json::parse(wants[i].dump())) << documents[i];
  }
}

}  // namespace
}  // namespace tarvix::usage
