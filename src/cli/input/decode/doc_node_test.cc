#include "cli/input/decode/doc_node.h"

#include <google/protobuf/struct.pb.h>
#include <gtest/gtest.h>

#include "base/yaml/document.h"
#include "cli/input/decode/convert.h"

namespace tarvix::inputdecode {
namespace {

// What a request's YAML holds, as the converter is given it: an alias a
// copy of what it stands for at the alias's own place, a mapping with the
// keys its merge keys bring.
TEST(YAMLRequestDocumentTest, AliasesAreCopiesAtTheirPlaceAndMergesResolved) {
  auto doc = ParseYAMLDocument("a: &x {k: v}\nb: *x\nc: {<<: *x, j: w}\n");
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  ASSERT_EQ(doc->keys.size(), 3u);
  const DocNode& b = doc->items[1];
  ASSERT_EQ(b.kind, DocNode::Kind::kMapping);
  EXPECT_EQ(b.line, 2);
  EXPECT_EQ(b.column, 4);
  ASSERT_EQ(b.keys.size(), 1u);
  EXPECT_EQ(b.keys[0].text, "k");
  EXPECT_EQ(b.keys[0].line, 1) << "what the alias stands for stands where the file wrote it";
  EXPECT_EQ(b.items[0].text, "v");
  const DocNode& c = doc->items[2];
  ASSERT_EQ(c.keys.size(), 2u);
  EXPECT_EQ(c.keys[0].text, "j");
  EXPECT_EQ(c.keys[1].text, "k");
  EXPECT_EQ(c.items[1].text, "v");

  auto merge = ParseYAMLDocument("s: &s 5\nx: {<<: *s}\n");
  ASSERT_FALSE(merge.ok());
  EXPECT_EQ(merge.error().Message(), "line 2, column 9: a merge key merges a mapping or a list of mappings");
}

// The files the CLI reads by their keys: a key given twice anywhere is
// refused with its path and both places, in YAML and JSON alike.
TEST(CheckUniqueKeysTest, NamesThePathAndBothPlaces) {
  struct Case {
    const char* name;
    bool json;
    std::string text;
    std::string want;  // empty: every key once
  };
  const Case cases[] = {
      {"distinct keys", false, "env: [A=1]\nresources: {cpus: 2, memory: 4}\nlist: [{a: 1}, {a: 2}]\n", ""},
      {"a key of the root", false, "env: [A=1]\nimage: x\nenv: [B=2]\n",
       "field env: given twice (first at line 1, column 1) at line 3, column 1"},
      {"quoted and plain", false, "envs:\n  'A': 1\n  A: 2\n",
       "field envs.A: given twice (first at line 2, column 3) at line 3, column 3"},
      {"in a list item", false, "- {name: a, name: b}\n",
       "field [0].name: given twice (first at line 1, column 4) at line 1, column 13"},
      {"an alias stands as itself", false, "a: &x {k: 1}\nb: *x\n", ""},
      // JSON's keys are told by the converter, which reads every mapping.
      {"JSON", true, "{\"env\": {\"A\": 1,\n \"A\": 2}}",
       "field [\"env\"][\"A\"]: given twice (first at line 1, column 10) at line 2, column 2"},
  };
  for (const Case& c : cases) {
    Error err;
    if (c.json) {
      auto doc = ParseJSONDocument(c.text);
      ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error().Message();
      auto converted = ToProtoJSON(*doc, google::protobuf::Struct::descriptor(), {});
      if (!converted.ok()) err = converted.error();
    } else {
      auto doc = yamldoc::LoadFirstDocument(c.text, yamldoc::kRunFileLimits);
      ASSERT_TRUE(doc.ok() && doc->root) << c.name;
      err = yamldoc::CheckUniqueKeys(*doc->root);
    }
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::inputdecode
