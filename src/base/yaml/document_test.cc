// One YAML document with bounded depth and alias expansion: what a reader
// may walk, and the positions of what it may not.
#include "base/yaml/document.h"

#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

#include "base/yaml/lexical.h"
#include "base/yaml/testing_documents.h"

namespace tarvix::yamldoc {
namespace {

using testing::AliasBomb;

TEST(YAMLDocument, LoadDocument) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error; empty when the document loads
  };
  const Case cases[] = {
      {"aliases used a few times", "base: &b {k: v}\none: *b\ntwo: [*b, *b]\n", ""},
      {"empty stream", "", ""},
      {"empty second document", "a: 1\n---\n", ""},
      {"second document", "a: 1\n---\nb: 2\n", "line 3, column 1: a second document; the input must hold one"},
      {"empty documents after the document", "a: 1\n---\n...\n---\n~\n", ""},
      // The YAML reader stays at a comma outside a flow collection, reading
      // empty documents there without end.
      {"comma outside a flow collection", ", n\"value\":\n", "line 1, column 1: the text here is not YAML"},
      {"comma as a second document", "a: 1\n---\n,", "line 3, column 1: the text here is not YAML"},
      {"mapping that holds itself", "x: &a {k: *a}\n",
       "line 1, column 4: the document refers to itself through an alias"},
      {"list that holds itself", "x: &a [*a]\n", "line 1, column 4: the document refers to itself through an alias"},
      {"loop through two nodes", "x: &a {b: &b [1, *a]}\ny: *b\n",
       "line 1, column 4: the document refers to itself through an alias"},
      {"eleven levels of ten-fold aliases", AliasBomb(11),
       "line 5, column 50: the document expands too much through aliases"},
      {"deep without a loop", std::string(1200, '[') + std::string(1200, ']'),
       "line 1, column 401: the document nests too deeply"},
      // The limit lies below the depth where the reader's own guard stops,
      // so the bracket one too many is named wherever the reader would stop.
      {"deeper than the reader goes", std::string(600, '[') + std::string(600, ']'),
       "line 1, column 401: the document nests too deeply"},
      {"syntax", "a: b: c\n", "line 1, column 5: illegal map value"},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    EXPECT_EQ(got.ok() ? std::string() : got.error().Message(), c.want) << c.name;
  }
}

// The library's nodes hold what YAML reads: a folded scalar keeps its final
// line breaks, a node tagged !!null is null with its tag; each keeps the
// place it stands at, by which a node used again through an alias is known,
// and every use of it reads the same.
TEST(YAMLDocument, NodesHoldWhatYAMLReads) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> path;  // keys, or indexes of a list
    std::string want;               // "(null)" for a null node
    int line;                       // its place, 1-based; 0 for none
    int column;
  };
  const Case cases[] = {
      {"kept folded", "a: >+\n  x\n\n\n", {"a"}, "x\n\n\n", 1, 4},
      {"a tagged null", "a: 1\nb: !!null yes\n", {"b"}, "(null)", 2, 4},
      {"a tagged null after an anchor", "a: 1\nb: &n !!null yes\n", {"b"}, "(null)", 2, 4},
      {"its alias", "a: &n !!null yes\nb: *n\n", {"b"}, "(null)", 1, 4},
      {"in a list", "- x\n- !!null y\n- !!null z\n", {"2"}, "(null)", 3, 3},
      {"as a key", "!!null k: v\n", {}, "(null)", 0, 0},
      {"the document itself", "\n\n!!null x\n", {}, "(null)", 0, 0},
      {"after a byte order mark", "\xEF\xBB\xBF" "a: !!null x\n", {"a"}, "(null)", 1, 4},
      {"in a flow", "a: [!!null x, y]\n", {"a", "0"}, "(null)", 1, 5},
      {"the scalar beside it", "a: [!!null x, y]\n", {"a", "1"}, "y", 1, 15},
      {"over lines", "a:\n  b: !!null |\n    text\n  c: !!null \"x\n    y\"\n", {"a", "c"}, "(null)", 4, 6},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    YAML::Node node = *got;
    for (const std::string& step : c.path) {
      node = node.IsSequence() ? node[std::stoul(step)] : node[step];
    }
    if (c.path.empty() && node.IsMap()) node = node.begin()->first;
    if (c.want == "(null)") {
      EXPECT_TRUE(node.IsNull()) << c.name;
      EXPECT_EQ(node.Tag(), "tag:yaml.org,2002:null") << c.name;
    } else {
      ASSERT_TRUE(node.IsScalar()) << c.name;
      EXPECT_EQ(node.Scalar(), c.want) << c.name;
    }
    if (c.line > 0) {
      EXPECT_EQ(node.Mark().line + 1, c.line) << c.name;
      EXPECT_EQ(node.Mark().column + 1, c.column) << c.name;
    }
  }
  // A null used again through its alias is one node, under its anchor.
  auto shared = LoadDocument("a: &n !!null yes\nb: *n\nc: [*n]\n");
  ASSERT_TRUE(shared.ok());
  EXPECT_TRUE((*shared)["a"].is((*shared)["b"]));
  EXPECT_TRUE((*shared)["a"].is((*shared)["c"][0]));
  ASSERT_EQ(SharedNodes(*shared).size(), 1u);
  EXPECT_EQ(AnchorAt("a: &n !!null yes\nb: *n\nc: [*n]\n", SharedNodes(*shared)[0].Mark()), "n");
  // Many of them cost one reading of the text.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "k" + std::to_string(i) + ": !!null x\n";
  auto all = LoadDocument(many);
  ASSERT_TRUE(all.ok()) << all.error().Message();
  EXPECT_TRUE((*all)["k19999"].IsNull());
  EXPECT_EQ((*all)["k19999"].Mark().line, 19999);
}

TEST(YAMLDocument, AllowanceGrowsWithTheText) {
  // A million scalars need a text of hundreds of kilobytes, which padding
  // in a comment provides.
  const Limits byTheText{};
  ASSERT_FALSE(LoadDocument(AliasBomb(6), byTheText).ok());
  auto padded = LoadDocument(AliasBomb(6) + "# " + std::string(600000, '.') + "\n", byTheText);
  EXPECT_TRUE(padded.ok()) << padded.error().Message();
}

// The walk of a document already loaded, every alias expanded, within the
// allowance of the text it was read from.
TEST(YAMLDocument, CheckExpansion) {
  struct Case {
    std::string name;
    std::string text;
    size_t textSize;   // 0: the text's
    std::string want;  // the error; empty when the walk ends
  };
  const Case cases[] = {
      {"four levels of ten-fold aliases", AliasBomb(4), 0, ""},
      {"five levels", AliasBomb(5), 0, "line 1, column 37: the document expands too much through aliases"},
      {"five levels from a longer text", AliasBomb(5), 20'000, ""},
      {"a list that holds itself", "x: &a [*a]\n", 0,
       "line 1, column 4: the document refers to itself through an alias"},
  };
  for (const Case& c : cases) {
    const Error got = CheckExpansion(YAML::Load(c.text), c.textSize == 0 ? c.text.size() : c.textSize);
    EXPECT_EQ(got ? got.Message() : std::string(), c.want) << c.name;
  }
}

// Each kind of file is read within its own limits, counted over what its
// readers see: an alias by the bytes and nodes of what it stands for,
// before any node is kept.
TEST(YAMLDocument, LimitsOfEachKind) {
  const std::string big(100'000, 'x');
  const auto aliases = [&](int n) {
    std::string text = "key: &k \"" + big + "\"\nlist:\n";
    for (int i = 0; i < n; ++i) text += "- *k\n";
    return text;
  };
  const auto entries = [](int n) {
    std::string text = "list:\n";
    for (int i = 0; i < n; ++i) text += "- 0\n";
    return text;
  };
  struct Case {
    std::string name;
    std::string text;
    Limits limits;
    std::string want;  // empty: read
  };
  const Case cases[] = {
      // 2,000 aliases of 100 KB stand for 200 MB; 20,000 for 2 GB.
      {"2,000 aliases of 100 KB in a kubeconfig", aliases(2'000), kKubeconfigLimits,
       "line 337, column 3: the document expands too much through aliases"},
      {"20,000 aliases of 100 KB in a kubeconfig", aliases(20'000), kKubeconfigLimits,
       "line 337, column 3: the document expands too much through aliases"},
      {"9 aliases of 100 KB in a profiles file", aliases(9), kProfilesFileLimits, ""},
      {"10 aliases of 100 KB in a profiles file", aliases(10), kProfilesFileLimits,
       "line 12, column 3: the document expands too much through aliases"},
      {"300 aliases of 100 KB in a request", aliases(300), kRequestDocumentLimits, ""},
      // An alias of a container counts every byte in it, aliases in it too.
      {"aliases of aliases", "a: &a [\"" + big + "\", \"" + big + "\"]\nb: &b [*a, *a, *a, *a]\nc: [*b, *b, *b]\n",
       kProfilesFileLimits, "line 3, column 5: the document expands too much through aliases"},
      // Without aliases a document holds no more bytes than its text.
      {"a profiles file of its size without aliases", "k: " + std::string((size_t{1} << 20) - 4, 'x') + "\n",
       kProfilesFileLimits, ""},
      {"more entries than a kubeconfig may hold", entries(600'000), kKubeconfigLimits,
       "line 499999, column 3: the document holds too many nodes"},
      {"entries a request may hold", entries(400'000), kRequestDocumentLimits, ""},
      {"more entries than a request may hold", entries(600'000), kRequestDocumentLimits,
       "line 499999, column 3: the document holds too many nodes"},
      // A list where a mapping must stand, at its first byte.
      {"a flow list for a kubeconfig", "[0, 0", kKubeconfigLimits, "line 1, column 1: the document is not a mapping"},
      {"a block list after a marker and a comment", "%YAML 1.2\n--- # c\n  - 0\n", kKubeconfigLimits,
       "line 3, column 3: the document is not a mapping"},
      {"a tagged list", "!!seq &a [0]", kProfilesFileLimits, "line 1, column 10: expected a mapping at the top level"},
      {"a list for a request", "- 0\n", kRequestDocumentLimits, ""},
      {"a dash that begins a scalar", "-x: 1\n", kKubeconfigLimits, ""},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text, c.limits);
    EXPECT_EQ(got.ok() ? std::string() : got.error().Message(), c.want) << c.name;
  }
}

// A key given twice anywhere in a document is refused by its path and the
// places of both; the same text is the same key however it is quoted.
TEST(YAMLDocument, CheckUniqueKeys) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // empty: every key once
  };
  const Case cases[] = {
      {"distinct keys at every depth", "a: 1\nb: {a: 1, b: [ {a: 1}, {a: 2} ]}\nc: [a, a]\n", ""},
      {"a key of the root", "current-context: a\nkind: Config\ncurrent-context: b\n",
       "field current-context: given twice (first at line 1, column 1) at line 3, column 1"},
      {"quoted and plain", "\"a\": 1\na: 2\n", "field a: given twice (first at line 1, column 1) at line 2, column 1"},
      {"single-quoted and escaped", "'a b': 1\n\"a\\x20b\": 2\n",
       "field [\"a b\"]: given twice (first at line 1, column 1) at line 2, column 1"},
      {"in a mapping in a list", "users:\n- name: u\n  user: {}\n  name: v\n",
       "field users[0].name: given twice (first at line 2, column 3) at line 4, column 3"},
      {"a key that is no plain name", "credHelpers: {a.example: x, b: y, a.example: z}\n",
       "field credHelpers[\"a.example\"]: given twice (first at line 1, column 15) at line 1, column 35"},
      {"inside an aliased mapping, told once", "base: &b {k: 1, k: 2}\none: *b\n",
       "field base.k: given twice (first at line 1, column 11) at line 1, column 17"},
      {"a mapping that holds itself", "x: &a {k: *a}\n", ""},
      {"merge keys, more than one", "a: &a {k: 1}\nb: &b {j: 1}\nc: {<<: *a, <<: *b, k: 2}\n", ""},
      {"a quoted << is a key", "c: {\"<<\": 1, '<<': 2}\n",
       "field c[\"<<\"]: given twice (first at line 1, column 5) at line 1, column 14"},
      {"a key given twice beside a merge key", "a: &a {k: 1}\nc: {<<: *a, k: 2, k: 3}\n",
       "field c.k: given twice (first at line 2, column 13) at line 2, column 19"},
  };
  for (const Case& c : cases) {
    const YAML::Node root = YAML::Load(c.text);
    const Error err = CheckUniqueKeys(root);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

// A mapping's entries with its merge keys resolved: its own keys win, then
// the merged mappings in order, a merged mapping's merges after its keys.
TEST(YAMLDocument, MergedEntries) {
  struct Case {
    std::string name;
    std::string text;  // the entries of "x"
    std::string want;  // key=value in order, or the error
  };
  const Case cases[] = {
      {"no merge key", "x: {b: 1, a: 2}\n", "b=1 a=2"},
      {"own keys win wherever they stand", "base: &b {a: 1, c: 3}\nx: {a: 0, <<: *b, d: 4}\n", "a=0 d=4 c=3"},
      {"earlier merges win", "p: &p {a: 1}\nq: &q {a: 2, b: 2}\nx: {<<: [*p, *q]}\n", "a=1 b=2"},
      {"two merge keys in order", "p: &p {a: 1}\nq: &q {a: 2, b: 2}\nx: {<<: *p, <<: *q}\n", "a=1 b=2"},
      {"a merged mapping's own merges", "p: &p {a: 1}\nq: &q {<<: *p, b: 2}\nx: {<<: *q, c: 3}\n", "c=3 b=2 a=1"},
      {"a quoted << is a key", "x: {'<<': 1}\n", "<<=1"},
      {"a key given twice stays for the reader to refuse", "b: &b {a: 0}\nx: {a: 1, <<: *b, a: 2}\n", "a=1 a=2"},
      {"a mapping that merges itself", "x: &x {a: 1, <<: *x}\n", "a=1"},
      {"a merge of a scalar", "x: {<<: 5}\n", "line 1, column 9: a merge key merges a mapping or a list of mappings"},
      {"a merge of a list with a scalar", "p: &p {a: 1}\nx: {<<: [*p, 5]}\n",
       "line 2, column 14: a merge key merges a mapping or a list of mappings"},
  };
  for (const Case& c : cases) {
    auto entries = MergedEntries(YAML::Load(c.text)["x"]);
    std::string got;
    if (!entries.ok()) {
      got = entries.error().Message();
    } else {
      for (const auto& [key, value] : *entries) got += (got.empty() ? "" : " ") + key.Scalar() + "=" + value.Scalar();
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::yamldoc
