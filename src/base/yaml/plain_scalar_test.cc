// What other readers make of a plain scalar, with PyYAML as the judge: the
// words and numbers it types, and the keys at the start of a line that it
// takes for a document marker.
#include "base/yaml/plain_scalar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/yaml/testing_pyyaml.h"

namespace tarvix::yamldoc {
namespace {

TEST(PlainScalar, WordsOtherReadersType) {
  struct Case {
    std::string text;
    bool typed;
  };
  const Case cases[] = {
      {"yes", true},        {"No", true},          {"on", true},          {"OFF", true},      {"y", true},
      {"n", true},          {"true", true},        {"null", true},        {"~", true},        {"", true},
      {"0x1F", true},       {"0o17", true},        {"0b101", true},       {"010", true},      {"-1", true},
      {"1e3", true},        {"1.5", true},         {".inf", true},        {"-.INF", true},    {".nan", true},
      {"1_000", true},      {"12:30", true},       {"190:20:30.15", true}, {"2001-12-14", true},
      {"2001-12-14 21:59:43.10 -5", true},         {"<<", true},          {"=", true},
      // By their syntax integers of YAML 1.1, with no digit for a reader
      // to read.
      {"0x_", true},        {"-0b__", true},
      {"0x", false},        {"0o_", false},        {"1.2.3", false},      {"e00", false},     {"project-e00", false},
      {"yes please", false}, {"12:30 pm", false},  {".", false},          {"-a", false},      {"api.example:443", false},
  };
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    EXPECT_EQ(ReadsAsNonString(c.text), c.typed) << "\"" << c.text << "\"";
    documents.push_back("v: " + c.text + "\n");
  }
  if (!testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  // PyYAML reads YAML 1.1: what it types is typed, what it reads as text
  // may still be typed by readers of YAML 1.2 ("0o17", "1e3", "y").
  const auto reads = testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const bool text = reads[i].ok && reads[i].value == nlohmann::json{{"v", cases[i].text}};
    if (!cases[i].typed) EXPECT_TRUE(text) << "\"" << cases[i].text << "\": " << reads[i].value << reads[i].error;
    if (!text) EXPECT_TRUE(ReadsAsNonString(cases[i].text)) << "\"" << cases[i].text << "\"";
  }
}

// What our readers take a plain scalar for: the core schema's types with
// YAML 1.1's separators and 0b, prefixes in lower case only. PyYAML (YAML
// 1.1) agrees where it is named; it reads "0o17" as text and "010" as 8.
TEST(PlainScalar, ResolvedAsTheCoreSchemaReadsThem) {
  struct Case {
    std::string text;
    PlainType type;
    std::string value;   // the decimal of an integer, the digits of a float
    const char* pyyaml;  // the type PyYAML reads, when it agrees
  };
  const Case cases[] = {
      {"0x1F", PlainType::kInteger, "31", "int"},       {"0X1F", PlainType::kString, "", "str"},
      {"0o17", PlainType::kInteger, "15", nullptr},     {"0O17", PlainType::kString, "", "str"},
      {"0b101", PlainType::kInteger, "5", "int"},       {"0B101", PlainType::kString, "", "str"},
      {"-0x_1f", PlainType::kInteger, "-31", "int"},    {"1_000", PlainType::kInteger, "1000", "int"},
      {"_1", PlainType::kString, "", "str"},            {"-_1", PlainType::kString, "", "str"},
      {"0x", PlainType::kString, "", "str"},            {"0x_", PlainType::kString, "", nullptr},
      {"010", PlainType::kInteger, "10", nullptr},      {"+7", PlainType::kInteger, "7", "int"},
      {"18446744073709551616", PlainType::kInteger, "", "int"},
      {"1.5", PlainType::kFloat, "1.5", "float"},       {"1_000.5", PlainType::kFloat, "1000.5", "float"},
      {".5", PlainType::kFloat, ".5", "float"},         {"1e3", PlainType::kFloat, "1e3", nullptr},
      {"-.INF", PlainType::kFloat, "", "float"},        {".NaN", PlainType::kFloat, "", "float"},
      {".nAn", PlainType::kString, "", "str"},          {"true", PlainType::kBool, "", "bool"},
      {"TRUE", PlainType::kBool, "", "bool"},           {"tRUE", PlainType::kString, "", "str"},
      {"yes", PlainType::kString, "", nullptr},         {"~", PlainType::kNull, "", "NoneType"},
      {"Null", PlainType::kNull, "", "NoneType"},       {"nULL", PlainType::kString, "", "str"},
      {"1.2.3", PlainType::kString, "", "str"},         {"e00", PlainType::kString, "", "str"},
  };
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePlain(c.text), c.type) << "\"" << c.text << "\"";
    if (c.type != PlainType::kString) EXPECT_TRUE(ReadsAsNonString(c.text)) << "\"" << c.text << "\"";
    if (c.type == PlainType::kInteger) EXPECT_EQ(PlainIntegerDecimal(c.text).value_or(""), c.value) << c.text;
    if (c.type == PlainType::kFloat && !c.value.empty()) {
      EXPECT_EQ(PlainFloatDigits(c.text).value_or(""), c.value) << c.text;
    }
    documents.push_back("v: " + c.text + "\n");
  }
  if (!testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  const auto reads = testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].pyyaml == nullptr) continue;
    ASSERT_TRUE(reads[i].ok) << cases[i].text << ": " << reads[i].error;
    const nlohmann::json& v = reads[i].value["v"];
    const std::string type = v.is_string() && !v.get<std::string>().starts_with('\0')
                                 ? "str"
                                 : v.get<std::string>().substr(1, v.get<std::string>().find(':') - 1);
    EXPECT_EQ(type, cases[i].pyyaml) << "\"" << cases[i].text << "\": " << v;
  }
}

TEST(PlainScalar, LineBreaks) {
  struct Case {
    std::string text;
    bool lineBreak;
  };
  const Case cases[] = {
      {"a\nb", true},         {"a\rb", true},         {"\r", true},          {"a\xC2\x85" "b", true},
      {"\xE2\x80\xA8", true}, {"a\xE2\x80\xA9", true}, {"a b\t", false},      {"a\xC2\xA0" "b", false},
      {"\xE2\x80\xA7", false}, {"\xC2\x84", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasLineBreak(c.text), c.lineBreak) << "\"" << c.text << "\"";
}

// A plain scalar at the start of a line reads as the marker that starts or
// ends a document when it begins with one followed by a blank, a line break
// or nothing; other texts that begin with the three characters are text.
TEST(PlainScalar, DocumentMarkers) {
  struct Case {
    std::string text;
    bool marker;
  };
  const Case cases[] = {
      {"---", true},           {"...", true},           {"--- x", true},         {"---\tx", true},
      {"... x", true},         {"--- -:+--- -", true},  {"---\xC2\x85x", true},  {"...\xE2\x80\xA8x", true},
      {"---\xE2\x80\xA9", true}, {"---x", false},        {"----", false},         {"...x", false},
      {"--", false},           {"-- -", false},         {"..", false},           {"-.-", false},
      {"x---", false},         {"---\xC2\xA0x", false},
  };
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithDocumentMarker(c.text), c.marker) << "\"" << c.text << "\"";
    documents.push_back(c.text + "\n");
  }
  if (!testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  const auto reads = testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const bool text = reads[i].ok && reads[i].value == cases[i].text;
    EXPECT_EQ(text, !cases[i].marker) << "\"" << cases[i].text << "\": " << reads[i].value << reads[i].error;
  }
}

}  // namespace
}  // namespace tarvix::yamldoc
