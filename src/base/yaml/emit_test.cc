// Texts written with the YAML library's emitter: every character at the
// edges of YAML's printable set read back as itself, by this reader and by
// PyYAML, in keys and in values.
#include "base/yaml/emit.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>

#include "base/yaml/document.h"
#include "base/yaml/quoted.h"
#include "base/yaml/testing_printable.h"
#include "base/yaml/testing_pyyaml.h"

namespace tarvix::yamldoc {
namespace {

// {text: text} as a file writes it.
std::string KeyAndValue(const std::string& text) {
  YAML::Emitter out;
  out << YAML::BeginMap;
  EmitStringKey(out, text);
  EmitString(out << YAML::Value, text);
  out << YAML::EndMap;
  return out.c_str();
}

TEST(EmitString, EdgesOfThePrintableSet) {
  struct Case {
    std::string character;
    std::string plain;   // "x<character>y" as written
    std::string quoted;  // "x: <character>" as written
  };
  const Case cases[] = {
      {std::string(1, '\0'), "\"x\\x00y\"", "\"x: \\x00\""},
      {"\x07", "\"x\\x07y\"", "\"x: \\x07\""},
      {"\x7F", "\"x\\x7fy\"", "\"x: \\x7f\""},
      {"\xC2\x85", "\"x\\x85y\"", "\"x: \\x85\""},
      {"\xC2\xA0", "x\xC2\xA0y", "\"x: \\xa0\""},
      {"\xED\x9F\xBF", "x\xED\x9F\xBFy", "\"x: \xED\x9F\xBF\""},
      {"\xEE\x80\x80", "x\xEE\x80\x80y", "\"x: \xEE\x80\x80\""},
      {"\xEF\xB7\x90", "x\xEF\xB7\x90y", "\"x: \xEF\xB7\x90\""},
      {"\xEF\xBF\xBD", "x\xEF\xBF\xBDy", "\"x: \xEF\xBF\xBD\""},
      {"\xEF\xBF\xBE", "\"x\\ufffey\"", "\"x: \\ufffe\""},
      {"\xEF\xBF\xBF", "\"x\\uffffy\"", "\"x: \\uffff\""},
      {"\xF0\x90\x80\x80", "x\xF0\x90\x80\x80y", "\"x: \xF0\x90\x80\x80\""},
      {"\xF0\x9F\xBF\xBE", "x\xF0\x9F\xBF\xBEy", "\"x: \xF0\x9F\xBF\xBE\""},
      {"\xF4\x8F\xBF\xBF", "x\xF4\x8F\xBF\xBFy", "\"x: \xF4\x8F\xBF\xBF\""},
      // As the emitter writes it: a noncharacter beside what its own quotes
      // escape, and a line separator beside other text past ASCII.
      {"\xF4\x8F\xBF\xBF\t", "\"x\xF4\x8F\xBF\xBF\\ty\"", "\"x: \xF4\x8F\xBF\xBF\\t\""},
      {"\xE2\x80\xA8\xC3\xA9", "\"x\\u2028\xC3\xA9y\"", "\"x: \\u2028\xC3\xA9\""},
  };
  std::vector<std::string> documents, texts;
  for (const Case& c : cases) {
    for (const auto& [text, written] : {std::pair<std::string, std::string>{"x" + c.character + "y", c.plain},
                                        {"x: " + c.character, c.quoted}}) {
      const std::string document = KeyAndValue(text);
      EXPECT_EQ(document, written + ": " + written) << written;
      auto read = LoadDocument(document);
      ASSERT_TRUE(read.ok()) << written << ": " << read.error().Message();
      ASSERT_TRUE(read->IsMap() && read->size() == 1) << written;
      EXPECT_EQ(read->begin()->first.Scalar(), text) << written;
      EXPECT_EQ(read->begin()->second.Scalar(), text) << written;
      documents.push_back(document);
      texts.push_back(text);
    }
  }
  if (!testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  const auto reads = testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < documents.size(); ++i) {
    ASSERT_TRUE(reads[i].ok) << documents[i] << ": " << reads[i].error;
    EXPECT_EQ(reads[i].value, (nlohmann::json{{texts[i], texts[i]}})) << documents[i];
  }
}

// A plain scalar of a file, written plain again where it can be, and
// quoted where a character in it cannot stand bare.
TEST(EmitPlainOrQuoted, KeepsWhatIsPlainAndQuotesTheRest) {
  std::vector<std::string> documents;
  for (const auto& c : testing::EdgeCharacters()) {
    const std::string text = "port" + c.utf8 + "8080";
    YAML::Emitter out;
    EmitPlainOrQuoted(out, text);
    const std::string written = out.c_str();
    if (c.bare) {
      EXPECT_EQ(written, text) << c.name;
    } else {
      EXPECT_EQ(written.find(c.utf8), std::string::npos) << c.name << ": " << written;
      EXPECT_EQ(written.front(), '"') << c.name;
    }
    if (c.utf8 != testing::kReplacementCharacter) {
      EXPECT_EQ(written.find(testing::kReplacementCharacter), std::string::npos) << c.name << ": " << written;
    }
    auto read = LoadDocument(written);
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().Message();
    EXPECT_EQ(read->Scalar(), text) << c.name;
  }
  // Without such characters, the emitter's own choice.
  for (const std::string text : {"8080", "a: b", "- x", "caf\xC3\xA9"}) {
    YAML::Emitter own, ours;
    own << text;
    EmitPlainOrQuoted(ours, text);
    EXPECT_EQ(std::string(ours.c_str()), std::string(own.c_str())) << text;
  }
}

}  // namespace
}  // namespace tarvix::yamldoc
