#include "cli/input/decode/doc_node.h"

#include <gtest/gtest.h>

namespace tarvix::inputdecode {
namespace {

TEST(FirstYAMLDocumentTest, KeepsAliasesOrderAndText) {
  auto r = ParseFirstYAMLDocument("b: &x 1h\na: *x\nlist: [q, 'r']\nempty:\n");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  ASSERT_TRUE(r->document);
  EXPECT_FALSE(r->further);
  const DocNode& root = *r->document;
  ASSERT_EQ(root.kind, DocNode::Kind::kMapping);
  ASSERT_EQ(root.keys.size(), 4u);
  EXPECT_EQ(root.keys[0].text, "b");
  EXPECT_EQ(root.items[0].text, "1h");
  EXPECT_EQ(root.keys[1].text, "a");
  EXPECT_EQ(root.keys[1].line, 2);
  EXPECT_EQ(root.items[1].kind, DocNode::Kind::kAlias);
  ASSERT_EQ(root.items[2].kind, DocNode::Kind::kSequence);
  EXPECT_EQ(root.items[2].items[1].text, "r");
  EXPECT_TRUE(root.items[2].items[1].quoted);
  EXPECT_FALSE(root.items[2].items[0].quoted);
  EXPECT_EQ(root.items[3].kind, DocNode::Kind::kNull);
}

TEST(FirstYAMLDocumentTest, FurtherDocuments) {
  struct Case {
    const char* text;
    bool document;
    bool further;
  };
  for (const Case& c : {
           Case{"", false, false},
           Case{"# only a comment\n", false, false},
           Case{"run: x\n", true, false},
           Case{"run: x\n---\nrun: y\n", true, true},
           Case{"run: x\n---\n", true, true},
           Case{"run: x\n---\n[unclosed\n", true, true},
       }) {
    auto r = ParseFirstYAMLDocument(c.text);
    ASSERT_TRUE(r.ok()) << c.text << r.error().Message();
    EXPECT_EQ(r->document.has_value(), c.document) << c.text;
    EXPECT_EQ(r->further, c.further) << c.text;
  }
  auto bad = ParseFirstYAMLDocument("a: [1\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().Message().starts_with("line ")) << bad.error().Message();
}

// The files of `ai job run`: a quote never closed is refused, naming where
// it opens, not read as holding the rest of the file; a tag glued to a
// quote is refused where the quote stands.
TEST(FirstYAMLDocumentTest, AQuoteNeverClosed) {
  struct Case {
    const char* text;
    std::string want;  // the error, or empty
  };
  const Case cases[] = {
      {"run: \"echo a\nimage: ubuntu\n",
       "line 3, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 6)"},
      {"env:\n  A: !!str\"x\n  B: y\n",
       "line 2, column 11: did not find expected whitespace or line break (while scanning a tag at line 2, column 6)"},
      {"run: 'echo a''\nimage: ubuntu\n",
       "line 3, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 6)"},
      {"run: \"echo a\"\nimage: 'ubuntu'\n", ""},
  };
  for (const Case& c : cases) {
    auto r = ParseFirstYAMLDocument(c.text);
    EXPECT_EQ(r.ok() ? std::string() : r.error().Message(), c.want) << c.text;
  }
}

// A flat list in a file read with its aliases kept is refused once it
// passes the bound of nodes, wherever it stands.
TEST(FirstYAMLDocumentTest, ListsAreBounded) {
  std::string zeros = "0";
  for (int i = 0; i < 1'100'000; ++i) zeros += ",0";
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error, or empty
  };
  const Case cases[] = {
      {"a flow list for the document", "[" + zeros + "]", "line 1, column 2000000: the document holds too many nodes"},
      {"a flat list inside", "env: [" + zeros + "]", "line 1, column 2000001: the document holds too many nodes"},
      {"a short list inside", "env: [a, b]\n", ""},
  };
  for (const Case& c : cases) {
    auto r = ParseFirstYAMLDocument(c.text);
    EXPECT_EQ(r.ok() ? std::string() : r.error().Message(), c.want) << c.name;
  }
}

TEST(FirstYAMLDocumentTest, EscapesAndNULBytes) {
  auto r = ParseFirstYAMLDocument("run: \"a\\Nb\"\nenv: {\"k\\_\": 'c\\N'}\n");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  ASSERT_TRUE(r->document);
  const DocNode& root = *r->document;
  ASSERT_EQ(root.items.size(), 2u);
  EXPECT_EQ(root.items[0].text, "a\xC2\x85" "b");
  ASSERT_EQ(root.items[1].keys.size(), 1u);
  EXPECT_EQ(root.items[1].keys[0].text, "k\xC2\xA0");
  EXPECT_EQ(root.items[1].items[0].text, "c\\N") << "single quotes hold no escapes";

  auto nul = ParseFirstYAMLDocument(std::string("run: x\0" "1\n", 9));
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().Message(), "line 1, column 7: unexpected NUL byte");
}

// The files the CLI reads by their keys: a key given twice anywhere is
// refused with its path and both places, in YAML and JSON alike.
// A request document reads the brackets of its text as libyaml reads them,
// in one reading: text in scalars and comments however many, flows
// elsewhere, refused only where its flows nest too deeply.
TEST(YAMLDocumentTest, BracketsOfTextAreText) {
  const std::string many(300'000, '[');
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error, or the text of the document's first scalar value
  };
  const Case cases[] = {
      {"a block scalar", "a: |\n  " + many + "\n", many + "\n"},
      {"a comment and a quoted scalar", "# " + many + "\na: '" + many + "'\n", many},
      {"a plain entry's further line", "- b\n  " + many + "\n", "b " + many},
      {"flows", "a: " + std::string(401, '[') + "\n", "line 1, column 403: the document nests too deeply"},
      {"an unclosed verbatim tag", " !<\n" + std::string(201, '[') + "\n",
       "line 1, column 4: did not find expected tag URI (while parsing a tag at line 1, column 2)"},
  };
  for (const Case& c : cases) {
    auto doc = ParseYAMLDocument(c.text);
    if (!doc.ok()) {
      EXPECT_EQ(doc.error().Message(), c.want) << c.name;
      continue;
    }
    ASSERT_EQ(doc->items.size(), 1u) << c.name;
    EXPECT_EQ(doc->items[0].text, c.want) << c.name;
  }
}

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
      {"JSON", true, "{\"env\": {\"A\": 1,\n \"A\": 2}}",
       "field env.A: given twice (first at line 1, column 10) at line 2, column 2"},
  };
  for (const Case& c : cases) {
    DocNode root;
    if (c.json) {
      auto doc = ParseJSONDocument(c.text);
      ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error().Message();
      root = std::move(*doc);
    } else {
      auto doc = ParseFirstYAMLDocument(c.text);
      ASSERT_TRUE(doc.ok() && doc->document) << c.name;
      root = std::move(*doc->document);
    }
    const Error err = CheckUniqueKeys(root);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::inputdecode
