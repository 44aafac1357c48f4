/*
 * Checks the structured help from three sides: whole documents against golden files, single
 * members after parsing the JSON back, and a DocData filled by hand for cases the command tree
 * doesn't single out. A last table pins the YAML form of scalars and small nestings through ToYAML
 * alone.
 */
#include "cli/usage/structured_help.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/usage/structured.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using nlohmann::json;
using testutil::Golden;
using testutil::TestTree;

// A failed render is recorded and an empty object parsed in its place, so the caller goes on to
// its own checks. The json type sorts its keys, so tests built on this see members and values but
// not their order; the golden files hold that.
json jsonHelp(command::Command& cmd) {
  auto out = GenerateDoc(cmd, StructuredRenderer("json"));
  EXPECT_TRUE(out.ok());
  return json::parse(out.ok() ? *out : "{}");
}

TEST(StructuredHelpTest, GoldenDocuments) {
  TestTree t;
  for (const char* format : {"json", "yaml"}) {
    for (auto [name, cmd] : {std::pair<const char*, command::Command*>{"create", t.create.get()},
                             std::pair<const char*, command::Command*>{"get", t.get.get()},
                             std::pair<const char*, command::Command*>{"instance", t.instance.get()}}) {
      auto out = GenerateDoc(*cmd, StructuredRenderer(format));
      ASSERT_TRUE(out.ok()) << name;
      std::string file = std::string("structured_") + name + "." + format;
      EXPECT_EQ(*out, Golden(file, *out)) << file;
    }
  }
}

TEST(StructuredHelpTest, Content) {
  TestTree t;
  json create = jsonHelp(*t.create);
  // Stops the test here, because indexing a missing member of a non-const json would quietly
  // create it as null. The indexes below rest on the order in which the flags are written.
  ASSERT_TRUE(create.contains("flags"));
  json name = create["flags"][1];
  EXPECT_EQ(name["name"], "name");
  EXPECT_EQ(name["type"], "string");
  EXPECT_EQ(name["required"], true);
  EXPECT_EQ(create["flags"][2]["mutually_exclusive"], json::array({"size-gibibytes"}));
  EXPECT_EQ(create["input_schema"]["children"]["name"]["tags"], json::array({"[required]"}));

  json get = jsonHelp(*t.get);
  json view = get["flags"][2];
  EXPECT_EQ(view["type"], "enum");
  EXPECT_EQ(view["enum_values"], json::array({"BASIC", "FULL"}));
  EXPECT_EQ(get["usage"], "tarvix compute instance get [id]");
  EXPECT_EQ(get["examples_text"], "```\ntarvix compute instance get <id>\n```");
  EXPECT_EQ(get["positional_args"], json::parse(R"([{"name":"id","usage":"ID of the resource to get."}])"));

  json instance = jsonHelp(*t.instance);
  // With no local flags the key itself must be absent, not an empty array.
  EXPECT_FALSE(instance.contains("flags"));
  EXPECT_FALSE(instance.contains("usage"));
  EXPECT_EQ(instance["global_flags"].size(), 17u);
  EXPECT_EQ(instance["subcommands"][2]["deprecation"], "[deprecated: supported until 2027-03-31] Use get instead. ");

  // This changes the command in the tree, so it has to follow the checks of the plain call above.
  // The path is now the alias, and "alias_of" leads back to the full command.
  t.get->SetContext(t.ThroughAlias());
  json alias = jsonHelp(*t.get);
  EXPECT_EQ(alias["path"], "tarvix vm");
  EXPECT_EQ(alias["aliases"], json::parse(R"([{"path":"tarvix vm","alias_of":"tarvix compute instance get"}])"));
}

TEST(StructuredHelpTest, FlagGroupsAndEscaping) {
  DocData d;
  d.UsedPath = "tarvix get";
  d.CommandName = "get";
  d.Synopsis = SynopsisInfo{"tarvix get <id> & more"};
  auto line = std::make_shared<FlagUsageLine>();
  line->Name = "a";
  line->ValueType = "string";
  line->MutuallyExclusive = {"b", "disk-... flags group"};
  line->ValueSpec.Minimum = "1";
  d.LocalNonProtoFlags = {line};
  auto out = StructuredRenderer("json").Render(d);
  ASSERT_TRUE(out.ok());
  // Looked for in the raw text: parsing would turn an escaped "<" or "&" back into the character
  // and hide the difference.
  EXPECT_NE(out->find(R"("usage": "tarvix get <id> & more")"), std::string::npos) << *out;
  json doc = json::parse(*out);
  EXPECT_EQ(doc["flags"][0]["mutually_exclusive"], json::array({"b", "disk-*"}));
  EXPECT_EQ(doc["flags"][0]["minimum"], "1");

  // The same document renders as JSON above, so the error comes from the format alone.
  auto bad = StructuredRenderer("table").Render(d);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "the structured help does not support the table format");
}

TEST(ToYAMLTest, Scalars) {
  struct Case {
    const char* json;
    const char* want;
  };
  // Texts that would read as another type or as syntax are quoted, such as "true", "123" and "a:
  // b". Text of several lines becomes a block, "|" if it ends in a line break and "|-" if not,
  // while a tab forces double quotes. 18446744073709551615 is the largest uint64_t, which a signed
  // or floating-point path would spoil.
  const Case cases[] = {
      {R"({"a":"plain text"})", "a: plain text\n"},
      {R"({"a":"true","b":"123","c":"","d":"-x","e":"a: b","f":"[x]"})",
       "a: \"true\"\nb: \"123\"\nc: \"\"\nd: \"-x\"\ne: \"a: b\"\nf: \"[x]\"\n"},
      {R"({"a":"line one\nline two\n"})", "a: |\n  line one\n  line two\n"},
      {R"({"a":"line one\nline two"})", "a: |-\n  line one\n  line two\n"},
      {R"({"a":"tab\there"})", "a: \"tab\\there\"\n"},
      {R"({"a":"é ü"})", "a: é ü\n"},
      {R"({"a":[],"b":{},"c":null,"d":18446744073709551615,"e":-1,"f":0.5})",
       "a: []\nb: {}\nc: null\nd: 18446744073709551615\ne: -1\nf: 0.5\n"},
      {R"({"list":[{"name":"x","items":["a","b"]},"s"]})", "list:\n  - name: x\n    items:\n      - a\n      - b\n  - s\n"},
      {R"({"nested":{"inner":{"k":1}}})", "nested:\n  inner:\n    k: 1\n"},
  };
  for (const Case& c : cases) {
    // Parsed as ordered_json to keep the keys as given: the sorting json type would put "items"
    // before "name" in the list case.
    EXPECT_EQ(ToYAML(nlohmann::ordered_json::parse(c.json)), c.want) << c.json;
  }
}

}  // namespace
}  // namespace tarvix::usage
