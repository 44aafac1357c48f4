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
  EXPECT_EQ(nul.error().Message(), "unexpected NUL byte at line 1, column 7");
}

}  // namespace
}  // namespace tarvix::inputdecode
