// A quote the text never closes is refused by every reader of YAML at the
// quote, wherever a tag or an anchor before it ends; where the reader's own
// scalars end is where the lexical layer ends them.
#include "base/yaml/lexical.h"

#include <gtest/gtest.h>

#include <string>

#include "base/yaml/document.h"

namespace tarvix::yamldoc {
namespace {

TEST(YAMLLexical, PropertiesAndQuotesEndWhereTheReaderEndsThem) {
  struct Case {
    std::string text;
    size_t propertyEnd;  // of the property at 0
    size_t content;      // ContentStart(text, 0)
  };
  const Case cases[] = {
      {"!!str \"a\"", 5, 6},   {"!!str\"a\"", 5, 5},     {"!t'a'", 5, 5},  // a quote is a tag's text for "'"
      {"&a \"x\"", 2, 3},      {"&a[x]", 2, 2},           {"!<t,[]>[x]", 7, 7},
      {"!t # c\n  'x'", 2, 9}, {"&a !t\n\"x\"", 2, 6},  {"x", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PropertyEnd(c.text, 0), c.propertyEnd) << c.text;
    EXPECT_EQ(ContentStart(c.text, 0), c.content) << c.text;
  }
  struct Quoted {
    std::string text;
    size_t end;
  };
  const Quoted quoted[] = {
      {"\"a\"b", 3},       {"\"a\\\"b\"", 6},          {"'a''b'c", 6}, {"'a\\'b", 4},
      {"\"a\nb\"", 5},     {"\"a\\\n\"", 5},           {"\"abc", std::string::npos},
      {"'a''", std::string::npos}, {"\"a\\\"", std::string::npos},
  };
  for (const Quoted& q : quoted) EXPECT_EQ(QuotedEnd(q.text, 0), q.end) << q.text;
}

// Every kind of file read into the library's nodes: the kubeconfig, the
// profiles file, the token cache and the other state files, and the
// readers without limits of their own.
TEST(YAMLLexical, EveryReaderRefusesAQuoteNeverClosed) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // empty: read
  };
  const Case cases[] = {
      {"a server never closed", "clusters:\n- name: old\n  cluster:\n    server: \"https://old.example\nusers:\n"
       "- name: me\n  user: {token: t0ken}\n",
       "line 4, column 13: the quoted scalar that starts here has no closing quote"},
      {"a parent never closed", "profiles:\n  main:\n    parent-id: \"project-e00accept\n    endpoint: api.example\n",
       "line 3, column 16: the quoted scalar that starts here has no closing quote"},
      {"single quotes", "tokens:\n  a: 'abc\n  b: x\n", "line 2, column 6: the quoted scalar that starts here has no closing quote"},
      {"after a glued tag", "name: !!str\"abc\nspec: {}\n",
       "line 1, column 12: the quoted scalar that starts here has no closing quote"},
      {"after an anchor and a tag", "a: &x !t \"abc\n", "line 1, column 10: the quoted scalar that starts here has no closing quote"},
      {"a key", "a: b\n\"c: d\n", "line 2, column 1: the quoted scalar that starts here has no closing quote"},
      {"after a byte order mark", "\xEF\xBB\xBF" "a: \"b\n", "line 1, column 4: the quoted scalar that starts here has no closing quote"},
      {"closed over lines", "a: \"b\n  c\"\nd: 'e''\n  f'\n", ""},
      {"a quote in a plain scalar", "a: b\"c\nd: e'\n", ""},
      {"a quote in a comment", "a: b # \"c\n", ""},
      {"a quote in a block scalar", "a: |\n  \"b\n", ""},
  };
  for (const Limits& limits : {kRequestDocumentLimits, kKubeconfigLimits, kProfilesFileLimits, kStateFileLimits}) {
    for (const Case& c : cases) {
      auto r = LoadDocument(c.text, limits);
      if (c.want.empty()) {
        EXPECT_TRUE(r.ok()) << c.name << ": " << r.error().Message();
      } else {
        EXPECT_FALSE(r.ok()) << c.name;
        if (!r.ok()) EXPECT_EQ(r.error().Message(), c.want) << c.name;
      }
    }
  }
}

// The reader's positions begin after a byte order mark, and so do the
// columns of the first line: every place, node and anchor the layer finds
// from a mark is found the same with the mark and without it.
TEST(YAMLLexical, PlacesNodesAndAnchorsCountAsTheReaderCounts) {
  struct Place {
    std::string text;
    size_t offset;
    size_t line, column;
  };
  const Place places[] = {
      {"abc", 0, 1, 1},
      {"abc", 2, 1, 3},
      {"a\nbc", 3, 2, 2},
      {"a\n", 2, 2, 1},
      {"\xEF\xBB\xBF" "abc", 3, 1, 1},
      {"\xEF\xBB\xBF" "abc", 5, 1, 3},
      {"\xEF\xBB\xBF" "a\nbc", 6, 2, 2},
  };
  for (const Place& p : places) {
    const TextPlace place = PlaceAt(p.text, p.offset);
    EXPECT_EQ(place.line, p.line) << p.text << " " << p.offset;
    EXPECT_EQ(place.column, p.column) << p.text << " " << p.offset;
  }
  struct Node {
    std::string text;  // the node at the reader's position 0
    bool tagged, anchored;
    size_t content;  // counted after a byte order mark
    std::string anchor;
  };
  const Node nodes[] = {
      {"!t &a [x]", true, true, 6, "a"},
      {"&a !t\n  {x}", true, true, 8, "a"},
      {"!t[x]", true, false, 2, ""},
      // A "!" or "&" the node has not is its key's text.
      {"!: {a}", false, false, 0, ""},
      {"&a{b}", false, true, 2, "a"},
      {"[x]", false, false, 0, ""},
  };
  for (const Node& n : nodes) {
    for (const std::string& mark : {std::string(), std::string(kByteOrderMark)}) {
      const std::string text = mark + n.text;
      YAML::Mark at;
      at.pos = 0;
      EXPECT_EQ(NodeContent(text, at, n.tagged, n.anchored), mark.size() + n.content) << n.text;
      EXPECT_EQ(AnchorAt(text, at), n.anchor) << n.text;
    }
  }
  EXPECT_EQ(AnchorAt("&a x", YAML::Mark::null_mark()), "");
  EXPECT_EQ(TextOrigin("\xEF\xBB\xBF"), 3u);
  EXPECT_EQ(TextOrigin("\xEF\xBB"), 0u);
  EXPECT_EQ(OffsetOf("\xEF\xBB\xBF" "ab", 1), 4u);
}

}  // namespace
}  // namespace tarvix::yamldoc
