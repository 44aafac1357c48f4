/*
 * Follows value specs from definition to display. Tables compare exact error texts, anchor
 * verdicts and summaries, and a flag set then carries a spec through its JSON annotation and back.
 * Messages and summaries are compared whole, so rewording one in the code means changing its row
 * here.
 */
#include "cli/flags/value_spec.h"

#include <gtest/gtest.h>

namespace tarvix::flags {
namespace {

TEST(ValueSpecTest, Validate) {
  struct Case {
    std::string name;
    ValueSpec spec;
    std::string wantErr;
  };
  // validate returns at the first failure, so each failing row has to pass the checks that come
  // before the one it is about.
  const Case cases[] = {
      {"no pattern checks nothing", {.Format = "x", .Default = "anything", .Examples = {"1", "2"}}, ""},
      {"anchored with default and examples",
       {.Pattern = "^[0-9]+(Gi|Mi)$", .Default = "250Gi", .Examples = {"1Mi", "30Gi"}}, ""},
      {"bad syntax", {.Pattern = "^(a$"}, "pattern: missing ): ^(a$"},
      {"not anchored", {.Pattern = "[a-z]+"}, "pattern \"[a-z]+\" does not match the full value: start it with ^ and end it with $"},
      {"top-level alternation", {.Pattern = "^a$|^b$"},
       "pattern \"^a$|^b$\" does not match the full value: start it with ^ and end it with $"},
      {"named group", {.Pattern = "^(?P<size>[0-9]+)(?P<unit>Gi)$"}, "pattern has the named group \"size\""},
      {"default does not match", {.Pattern = "^[0-9]+$", .Default = "ten"}, "default \"ten\" does not match the pattern"},
      {"first failing example", {.Pattern = "^[0-9]+$", .Examples = {"1", "x", "y"}},
       "example \"x\" does not match the pattern"},
  };
  // An accepted spec has to give an empty message, hence the "" in wantErr.
  for (const Case& c : cases) EXPECT_EQ(c.spec.validate().Message(), c.wantErr) << c.name;
}

TEST(ValueSpecTest, IsAnchored) {
  struct Case {
    std::string pattern;
    bool want;
  };
  // In "^a\\$" the regular expression is ^a\$, which ends in a literal dollar and not an anchor.
  // In "^a$*" the repetition turns the final anchor into an ordinary piece.
  const Case cases[] = {
      {"^a$", true},
      {"\\Aa\\z", true},
      {"^$", true},
      {"^(a|b)$", true},
      {"^[$|]$", true},
      {"^a\\$", false},
      {"^a$|^b$", false},
      {"^", false},
      {"a$", false},
      {"^a", false},
      {"^a$*", false},
      {"^(a$", false},
      {"^a{2,3}$", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isAnchored(c.pattern), c.want) << c.pattern;
}

TEST(ValueSpecTest, SummaryAndCodeSpan) {
  struct Case {
    std::string name;
    ValueSpec spec;
    std::string want;
  };
  // In the last row the pattern holds a single backquote and gets a fence of two, while "b``c"
  // holds a run of two and gets three.
  const Case cases[] = {
      {"empty", {}, ""},
      {"range and default", {.Minimum = "1", .Maximum = "9223372036854775806", .Default = "3"},
       "Range: `1` to `9223372036854775806`; default: `3`"},
      {"format and default", {.Format = "quantity", .Default = "250Gi"}, "Format: `quantity`; default: `250Gi`"},
      {"only maximum", {.Maximum = "10"}, "Maximum: `10`"},
      {"only minimum", {.Minimum = "0"}, "Minimum: `0`"},
      {"everything", {.Format = "KEY=VALUE", .Pattern = "^a`b$", .Examples = {"a", "b``c"}},
       "Format: `KEY=VALUE`; pattern: `` ^a`b$ ``; examples: `a`, ``` b``c ```"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.spec.Summary(), c.want) << c.name;
  EXPECT_EQ(codeSpan("a`b"), "`` a`b ``");
  EXPECT_EQ(codeSpan(""), "``");
}

TEST(ValueSpecTest, StoredAndReadBack) {
  command::FlagSet fs;
  std::string size, other;
  fs.StringVar(&size, "size", "", "", "Disk size.");
  fs.StringVar(&other, "other", "", "", "");
  SetValueSpec(fs, "size", {.Format = "quantity", .Default = "250Gi"});
  // Comparing the raw text pins the key order and the absence of unset fields.
  EXPECT_EQ(fs.Lookup("size")->annotations.at(kAnnotationValueSpec),
            std::vector<std::string>{"{\"format\":\"quantity\",\"default\":\"250Gi\"}"});
  ValueSpec full{.Format = "f", .Pattern = "^x+$", .Minimum = "1", .Maximum = "2", .Default = "x", .Examples = {"xx"}};
  // The second call replaces the stored spec, so nothing of "quantity" may survive in what is read
  // back.
  SetValueSpec(fs, "size", full);
  ValueSpec back = ValueSpecOf(*fs.Lookup("size"));
  EXPECT_EQ(back.Summary(), full.Summary());
  EXPECT_EQ(back.Examples, full.Examples);
  EXPECT_EQ(ValueSpecOf(*fs.Lookup("other")).Summary(), "");
  // Written past SetValueSpec to plant text that does not parse; reading it must give an empty
  // spec.
  fs.Lookup("other")->annotations[kAnnotationValueSpec] = {"{not json"};
  EXPECT_EQ(ValueSpecOf(*fs.Lookup("other")).Summary(), "");
}

TEST(ValueSpecDeathTest, InvalidDefinitionStopsStartup) {
  // This style runs the test binary anew for each death check instead of continuing from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  command::FlagSet fs;
  std::string v;
  fs.StringVar(&v, "size", "", "", "");
  // The empty spec is valid, so only the flag lookup can fail here.
  EXPECT_DEATH(SetValueSpec(fs, "missing", {}), "set the value spec of the --missing flag: the flag does not exist");
  EXPECT_DEATH(SetValueSpec(fs, "size", {.Pattern = "^[0-9]+$", .Examples = {"x"}}),
               "set the value spec of the --size flag: example \"x\" does not match the pattern");
}

}  // namespace
}  // namespace tarvix::flags
