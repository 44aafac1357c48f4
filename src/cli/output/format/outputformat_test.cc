/*
 * Checks how flag text becomes a kind, mask and template, and which values count as formats of a
 * command. A table of cases runs Set on a new object each time and compares the error text, the
 * kind and the presence of mask and template. Separate tests cover a template the parser refuses,
 * a space kept in a template, and the list of kinds against IsCommandFormat.
 */
#include "cli/output/format/outputformat.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/jsonpath/jsonpath.h"

namespace tarvix::cli {
namespace {

TEST(OutputFormatTest, SetCases) {
  struct Case {
    std::string value;
    std::string wantErr;  // empty: success
    std::string wantKind;
    // Presence alone is compared, so table() wants true: its mask is empty but not null.
    bool wantMask;
    bool wantTemplate;
  };
  const Case cases[] = {
      {"yaml", "", "yaml", false, false},
      {"json", "", "json", false, false},
      {"text", "", "text", false, false},
      {"table", "", "table", false, false},
      {"table(id)", "", "table", true, false},
      {"table  (id, metadata.name)", "", "table", true, false},
      {"table()", "", "table", true, false},
      {"tablet", "invalid query format: t", "table", false, false},
      {"table(id", "invalid query format: (id", "table", false, false},
      {"jsonpath", "", "jsonpath", false, false},
      {"jsonpath={.id}", "", "jsonpath", false, true},
      {"jsonpath=.id", "", "jsonpath", false, true},
      {"jsonpath = {.id}", "", "jsonpath", false, true},
      {"jsonpath=", "invalid jsonpath format: jsonpath=", "jsonpath", false, false},
      {"jsonpath:{.id}", "invalid jsonpath format: jsonpath:{.id}", "jsonpath", false, false},
      // Any other text is refused with its own words alone, however near a kind.
      {"YAML", "unknown format: YAML", "yaml", false, false},
      {"jsonp", "unknown format: jsonp", "yaml", false, false},
      {"jsn", "unknown format: jsn", "yaml", false, false},
      {"jsonpth={.id}", "unknown format: jsonpth={.id}", "yaml", false, false},
      {"xml", "unknown format: xml", "yaml", false, false},
      {"", "unknown format: ", "yaml", false, false},
  };
  for (const auto& c : cases) {
    // A new object has kind yaml, so the unknown texts above expect yaml, while tablet expects
    // table: Set stores that kind before it parses.
    OutputFormat f;
    Error err = f.Set(c.value);
    if (c.wantErr.empty()) {
      EXPECT_FALSE(err) << c.value << ": " << err.Message();
      EXPECT_EQ(f.String(), c.value) << c.value;
    } else {
      ASSERT_TRUE(err) << c.value;
      EXPECT_EQ(err.Message(), c.wantErr) << c.value;
    }
    EXPECT_EQ(f.Kind(), c.wantKind) << c.value;
    EXPECT_EQ(f.Mask() != nullptr, c.wantMask) << c.value;
    EXPECT_EQ(f.JSONPath() != nullptr, c.wantTemplate) << c.value;
  }
}

TEST(OutputFormatTest, UnclosedTemplateFailsInTheEngine) {
  OutputFormat f;
  Error err = f.Set("jsonpath={.id");
  ASSERT_TRUE(err);
  // rfind with position 0 tests for a prefix; the text after it comes from the template parser and
  // is left open.
  EXPECT_EQ(err.Message().rfind("failed to parse jsonpath: ", 0), 0u) << err.Message();
}

TEST(OutputFormatTest, SpacedTemplateKeepsItsLeadingSpace) {
  OutputFormat f;
  // The template ends in a brace, so no braces are added and the space before {.id} is literal
  // output.
  ASSERT_FALSE(f.Set("jsonpath= {.id}"));
  auto out = f.JSONPath()->ExecuteToString(nlohmann::json{{"id", "x"}});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, " x");
}

TEST(OutputFormatTest, PossibleValuesAndCommandFormats) {
  EXPECT_EQ(PossibleValues(), "yaml|json|jsonpath|table|text");
  command::Flag flag;
  flag.value = std::make_shared<OutputFormat>();
  for (const auto& k : PossibleValuesSet()) EXPECT_TRUE(IsCommandFormat(flag, k)) << k;
  EXPECT_FALSE(IsCommandFormat(flag, "table(id)"));
  std::string s;
  command::Flag other;
  // The answer comes from the flag's own list, so a plain string flag must refuse even yaml.
  other.value = command::NewStringValue(&s);
  EXPECT_FALSE(IsCommandFormat(other, "yaml"));
}

}  // namespace
}  // namespace tarvix::cli
