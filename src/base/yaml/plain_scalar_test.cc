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
