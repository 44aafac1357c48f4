// One YAML document with bounded depth and alias expansion: what a reader
// may walk, and the positions of what it may not.
#include "base/yaml/document.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "base/yaml/testing_documents.h"
#include "base/yaml/testing_pyyaml.h"
#include "base/yaml/testing_shapes.h"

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
      // libyaml refuses a comma outside a flow collection where it stands.
      {"comma outside a flow collection", ", n\"value\":\n", "line 1, column 1: did not find expected node content"},
      {"comma as a second document", "a: 1\n---\n,", "line 3, column 1: did not find expected node content"},
      {"mapping that holds itself", "x: &a {k: *a}\n",
       "line 1, column 4: the document refers to itself through an alias"},
      {"list that holds itself", "x: &a [*a]\n", "line 1, column 4: the document refers to itself through an alias"},
      {"loop through two nodes", "x: &a {b: &b [1, *a]}\ny: *b\n",
       "line 1, column 4: the document refers to itself through an alias"},
      {"eleven levels of ten-fold aliases", AliasBomb(11),
       "line 5, column 50: the document expands too much through aliases"},
      {"deep without a loop", std::string(1200, '[') + std::string(1200, ']'),
       "line 1, column 401: the document nests too deeply"},
      // Aliases expanded nest as deep as what they stand for.
      {"deep through aliases", "a: &a " + std::string(300, '[') + std::string(300, ']') + "\nb: " +
                                   std::string(150, '[') + "*a" + std::string(150, ']') + "\n",
       "line 2, column 154: the document nests too deeply"},
      {"syntax", "a: b: c\n", "line 1, column 5: mapping values are not allowed in this context"},
      {"an alias of no anchor", "a: *x\n", "line 1, column 4: found undefined alias"},
      {"an alias of another document's anchor", "--- &x a\n--- *x\n", "line 2, column 5: found undefined alias"},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    EXPECT_EQ(got.ok() ? std::string() : got.error().Message(), c.want) << c.name;
  }
}

// A node holds what the file wrote: its text, tag, anchor and style, at its
// place; a node used again through an alias is one node, at each use's own
// place.
TEST(YAMLDocument, NodesHoldWhatTheFileWrote) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> path;  // keys, or indexes of a list
    Node::Kind kind;
    std::string textAs;  // its text
    std::string tag;
    std::string anchor;
    ScalarStyle style;
    int line, column;  // its place, 1-based
  };
  using K = Node::Kind;
  using S = ScalarStyle;
  const Case cases[] = {
      {"kept folded", "a: >+\n  x\n\n\n", {"a"}, K::kScalar, "x\n\n\n", "", "", S::kFolded, 1, 4},
      {"a tagged null", "a: 1\nb: !!null yes\n", {"b"}, K::kNull, "yes", "tag:yaml.org,2002:null", "", S::kPlain, 2, 4},
      {"an anchor before the tag", "b: &n !!null yes\n", {"b"}, K::kNull, "yes", "tag:yaml.org,2002:null", "n",
       S::kPlain, 1, 4},
      {"its alias, at its own place", "a: &n !!null yes\nb: *n\n", {"b"}, K::kNull, "yes", "tag:yaml.org,2002:null",
       "n", S::kPlain, 2, 4},
      {"an empty value", "a:\nb: 1\n", {"a"}, K::kNull, "", "", "", S::kPlain, 1, 3},
      {"a tilde", "a: ~\n", {"a"}, K::kNull, "~", "", "", S::kPlain, 1, 4},
      {"a quoted null is text", "a: 'null'\n", {"a"}, K::kScalar, "null", "", "", S::kSingleQuoted, 1, 4},
      {"in a list", "- x\n- !!null y\n- \"z\"\n", {"2"}, K::kScalar, "z", "", "", S::kDoubleQuoted, 3, 3},
      {"after a byte order mark", "\xEF\xBB\xBF" "a: !!str x\nb: y\n", {"a"}, K::kScalar, "x",
       "tag:yaml.org,2002:str", "", S::kPlain, 1, 4},
      {"a literal block over lines", "a:\n  b: |\n    text\n", {"a", "b"}, K::kScalar, "text\n", "", "", S::kLiteral,
       2, 6},
      {"the non-specific tag", "a: ! x\n", {"a"}, K::kScalar, "x", "!", "", S::kPlain, 1, 4},
      {"a tagged list", "a: !!seq &s [1]\n", {"a"}, K::kSequence, "", "tag:yaml.org,2002:seq", "s", S::kPlain, 1, 4},
      // Columns count characters, not bytes.
      {"after letters past ASCII", "\xC3\xA9\xC3\xA9: [\xC3\xA9, x]\n", {"\xC3\xA9\xC3\xA9", "1"}, K::kScalar, "x", "",
       "", S::kPlain, 1, 9},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    Node node = *got;
    for (const std::string& step : c.path) {
      if (node.IsSequence()) {
        node = node.Items()[std::stoul(step)];
      } else {
        ASSERT_NE(node.Find(step), nullptr) << c.name << ": " << step;
        node = *node.Find(step);
      }
    }
    EXPECT_EQ(node.GetKind(), c.kind) << c.name;
    EXPECT_EQ(node.Text(), c.textAs) << c.name;
    EXPECT_EQ(node.Tag(), c.tag) << c.name;
    EXPECT_EQ(node.Anchor(), c.anchor) << c.name;
    if (c.kind == K::kScalar) EXPECT_EQ(node.Style(), c.style) << c.name;
    EXPECT_EQ(node.Mark().line, c.line) << c.name;
    EXPECT_EQ(node.Mark().column, c.column) << c.name;
  }
  // A node used again through its alias is one node, each use at its place.
  auto shared = LoadDocument("a: &n [x]\nb: *n\nc: [*n]\n");
  ASSERT_TRUE(shared.ok());
  const Node& a = *shared->Find("a");
  const Node& b = *shared->Find("b");
  EXPECT_TRUE(a.Is(b));
  EXPECT_TRUE(a.Is(shared->Find("c")->Items()[0]));
  EXPECT_FALSE(a.IsAlias());
  EXPECT_TRUE(b.IsAlias());
  EXPECT_EQ(b.Mark().line, 2);
  ASSERT_EQ(SharedNodes(*shared).size(), 1u);
  EXPECT_EQ(SharedNodes(*shared)[0].Anchor(), "n");
  EXPECT_TRUE(SharedNodes(*shared)[0].Is(a));
}

TEST(YAMLDocument, AllowanceGrowsWithTheText) {
  // A million scalars need a text of hundreds of kilobytes, which padding
  // in a comment provides.
  const Limits byTheText{};
  ASSERT_FALSE(LoadDocument(AliasBomb(6), byTheText).ok());
  auto padded = LoadDocument(AliasBomb(6) + "# " + std::string(600000, '.') + "\n", byTheText);
  EXPECT_TRUE(padded.ok()) << padded.error().Message();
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
      // A list where a mapping must stand, where its content begins.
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
      {"merge keys, more than one", "a: &a {k: 1}\nb: &b {j: 1}\nc: {<<: *a, <<: *b, k: 2}\n", ""},
      {"merge keys under tags, more than one", "a: &a {k: 1}\nc: {!!merge <<: *a, ! <<: *a, ! '<<': *a, <<: *a}\n", ""},
      {"merge tags on keys of no text, more than one", "a: &a {k: 1}\nc:\n  !!merge : *a\n  !!merge '': *a\n  '': 1\n",
       ""},
      {"a key of other text tagged !!merge", "a: &a {k: 1}\nc: {!!merge m: *a, m: 2}\n",
       "field c.m: given twice (first at line 2, column 5) at line 2, column 20"},
      {"a quoted << is a key", "c: {\"<<\": 1, '<<': 2}\n",
       "field c[\"<<\"]: given twice (first at line 1, column 5) at line 1, column 14"},
      {"a key given twice beside a merge key", "a: &a {k: 1}\nc: {<<: *a, k: 2, k: 3}\n",
       "field c.k: given twice (first at line 2, column 13) at line 2, column 19"},
  };
  for (const Case& c : cases) {
    auto root = LoadDocument(c.text);
    ASSERT_TRUE(root.ok()) << c.name << ": " << root.error().Message();
    const Error err = CheckUniqueKeys(*root);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

// A reader of strings (kubectl) tells keys of binary data apart by the
// bytes they decode to: !!binary clusters is another key than clusters, and
// a key written as the base64 of "clusters" is that key, however its
// base64 is laid out. A reader of texts tells them by their texts.
TEST(YAMLDocument, CheckUniqueKeysOfBinaryData) {
  struct Case {
    const char* name;
    std::string text;
    std::string byText;    // empty: every key once
    std::string byString;  // the same
  };
  const Case cases[] = {
      {"binary data and a key of its text", "!!binary clusters: &c\nclusters: []\n",
       "field clusters: given twice (first at line 1, column 1) at line 2, column 1", ""},
      {"binary data of a key's bytes", "!!binary Y2x1c3RlcnM=: []\nclusters: []\n", "",
       "field clusters: given twice (first at line 1, column 1) at line 2, column 1"},
      {"binary data of one key written over lines",
       "a:\n  !!binary Y2x1c3RlcnM=: 1\n  ? !!binary |\n    Y2x1\n    c3RlcnM=\n  : 2\n", "",
       "field a.clusters: given twice (first at line 2, column 3) at line 3, column 5"},
      {"binary data of bytes that are no text", "!!binary //79: 1\n!!binary //79: 2\n",
       "field [\"//79\"]: given twice (first at line 1, column 1) at line 2, column 1",
       "field [\"\\xff\\xfe\\xfd\"]: given twice (first at line 1, column 1) at line 2, column 1"},
  };
  for (const Case& c : cases) {
    auto root = LoadDocument(c.text);
    ASSERT_TRUE(root.ok()) << c.name << ": " << root.error().Message();
    const Error byText = CheckUniqueKeys(*root);
    EXPECT_EQ(byText ? byText.Message() : std::string(), c.byText) << c.name;
    const Error byString = CheckUniqueKeys(*root, KeyReading::kString);
    EXPECT_EQ(byString ? byString.Message() : std::string(), c.byString) << c.name;
  }
}

// A mapping's entries with its merge keys resolved as PyYAML resolves them:
// its own keys win, then a later merge key over an earlier one, within a
// list an earlier mapping over a later one, a merged mapping's merges after
// its keys; in a merged mapping that gives a key twice the later entry.
// PyYAML judges what each key reads as, and refuses where this refuses.
TEST(YAMLDocument, MergedEntries) {
  struct Case {
    std::string name;
    std::string text;  // the entries of "x"
    std::string want;  // key=value in order, or the error
  };
  const Case cases[] = {
      {"no merge key", "x: {b: v, a: w}\n", "b=v a=w"},
      {"own keys win wherever they stand", "base: &b {a: v, c: w}\nx: {a: o, <<: *b, d: u}\n", "a=o d=u c=w"},
      {"earlier mappings of a list win", "p: &p {a: p}\nq: &q {a: q, b: q}\nx: {<<: [*p, *q]}\n", "a=p b=q"},
      {"a later merge key wins", "p: &p {a: p}\nq: &q {a: q, b: q}\nx: {<<: *p, <<: *q}\n", "a=q b=q"},
      {"a later merge key wins around an own key", "p: &p {a: p, c: p}\nq: &q {a: q}\nx: {<<: *p, c: o, <<: *q}\n",
       "c=o a=q"},
      {"later lists of merges win, each list's first", "a: &a {k: a}\nb: &b {k: b, j: b}\nc: &c {k: c}\n"
       "d: &d {k: d, i: d}\nx: {<<: [*a, *b], <<: [*c, *d]}\n", "k=c i=d j=b"},
      {"a merged mapping's own merges", "p: &p {a: p}\nq: &q {<<: *p, b: q}\nx: {<<: *q, c: x}\n", "c=x b=q a=p"},
      {"a merged mapping's merges lose to a later merge key",
       "t: &t {k: t, j: t}\np: &p {<<: *t, i: p}\nq: &q {k: q}\nx: {<<: *p, <<: *q}\n", "k=q i=p j=t"},
      {"a mapping merged twice", "p: &p {a: p}\nx: {<<: [{<<: *p, b: m}, *p]}\n", "b=m a=p"},
      {"a merged mapping's later entry of a key", "p: &p {a: one, a: two}\nx: {<<: *p}\n", "a=two"},
      {"a key tagged !!merge", "p: &p {a: p}\nx: {!!merge <<: *p, b: x}\n", "b=x a=p"},
      {"any key tagged !!merge", "p: &p {a: p}\nx: {!!merge other: *p, b: x}\n", "b=x a=p"},
      {"the merge tag written out", "p: &p {a: p}\nx: {!<tag:yaml.org,2002:merge> <<: *p}\n", "a=p"},
      {"the merge tag on a key of no text", "p: &p {a: p, b: p}\nx:\n  b: x\n  !!merge : *p\n", "b=x a=p"},
      {"the merge tag on keys of no text, the later winning",
       "x:\n  !!merge : {a: 1, c: 1}\n  !!merge '': {a: 2, b: 2}\n", "a=2 b=2 c=1"},
      {"a << under the non-specific tag", "p: &p {a: p}\nq: &q {a: q, b: q}\nx: {! <<: *p, ! \"<<\": *q}\n",
       "a=q b=q"},
      {"a quoted << is a key", "x: {'<<': v}\n", "<<=v"},
      {"a tagged << is a key", "x: {!!str <<: v}\n", "<<=v"},
      {"a key given twice stays for the reader to refuse", "b: &b {a: m}\nx: {a: v, <<: *b, a: w}\n", "a=v a=w"},
      {"a merge of a scalar", "x: {<<: v}\n", "line 1, column 9: a merge key merges a mapping or a list of mappings"},
      {"a merge of a list with a scalar", "p: &p {a: p}\nx: {<<: [*p, v]}\n",
       "line 2, column 14: a merge key merges a mapping or a list of mappings"},
  };
  std::vector<std::string> texts;
  std::vector<nlohmann::json> read;
  for (const Case& c : cases) {
    auto root = LoadDocument(c.text);
    ASSERT_TRUE(root.ok()) << c.name << ": " << root.error().Message();
    auto entries = MergedEntries(*root->Find("x"));
    std::string got;
    nlohmann::json x = nlohmann::json::object();
    if (!entries.ok()) {
      got = entries.error().Message();
      x = nullptr;
    } else {
      for (const auto& [key, value] : *entries) {
        got += (got.empty() ? "" : " ") + key.Text() + "=" + value.Text();
        // A later entry of a key the mapping gives twice wins, as in a
        // reader that does not refuse it.
        x[key.Text()] = testing::Judged(value);
      }
    }
    EXPECT_EQ(got, c.want) << c.name;
    texts.push_back(c.text);
    read.push_back(x);
  }
  if (!testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  const auto reads = testing::ReadWithPyYAML(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (read[i].is_null()) {
      EXPECT_FALSE(reads[i].ok) << cases[i].name << ": PyYAML reads " << reads[i].value.dump();
      continue;
    }
    ASSERT_TRUE(reads[i].ok) << cases[i].name << ": " << reads[i].error;
    EXPECT_EQ(read[i], reads[i].value["x"]) << cases[i].name;
  }
}

// The first document of a stream, for the files whose readers decide about
// what follows it (`ai job run`'s): the nodes as the file wrote them, an
// alias a use of the node it names at its own place.
TEST(YAMLFirstDocument, KeepsAliasesOrderAndText) {
  auto r = LoadFirstDocument("b: &x 1h\na: *x\nlist: [q, 'r']\nempty:\n", kRunFileLimits);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  ASSERT_TRUE(r->root);
  EXPECT_FALSE(r->further);
  const Node& root = *r->root;
  ASSERT_TRUE(root.IsMapping());
  ASSERT_EQ(root.Size(), 4u);
  const auto& members = root.Members();
  EXPECT_EQ(members[0].first.Text(), "b");
  EXPECT_EQ(members[0].second.Text(), "1h");
  EXPECT_EQ(members[1].first.Text(), "a");
  EXPECT_EQ(members[1].first.Mark().line, 2);
  EXPECT_TRUE(members[1].second.IsAlias());
  EXPECT_TRUE(members[1].second.Is(members[0].second));
  EXPECT_EQ(members[1].second.Mark().line, 2);
  ASSERT_TRUE(members[2].second.IsSequence());
  EXPECT_EQ(members[2].second.Items()[1].Text(), "r");
  EXPECT_EQ(members[2].second.Items()[1].Style(), ScalarStyle::kSingleQuoted);
  EXPECT_EQ(members[2].second.Items()[0].Style(), ScalarStyle::kPlain);
  EXPECT_TRUE(members[3].second.IsNull());
}

TEST(YAMLFirstDocument, FurtherDocuments) {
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
    auto r = LoadFirstDocument(c.text, kRunFileLimits);
    ASSERT_TRUE(r.ok()) << c.text << r.error().Message();
    EXPECT_EQ(r->root.has_value(), c.document) << c.text;
    EXPECT_EQ(r->further, c.further) << c.text;
  }
  auto bad = LoadFirstDocument("a: [1\n", kRunFileLimits);
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().Message().starts_with("line ")) << bad.error().Message();
}

// A quote never closed is refused, naming where it opens, not read as
// holding the rest of the file; a tag glued to a quote is refused where
// the quote stands.
TEST(YAMLFirstDocument, AQuoteNeverClosed) {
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
    auto r = LoadFirstDocument(c.text, kRunFileLimits);
    EXPECT_EQ(r.ok() ? std::string() : r.error().Message(), c.want) << c.text;
  }
}

// A flat list in a run file is refused once it passes the bound of nodes,
// wherever it stands.
TEST(YAMLFirstDocument, ListsAreBounded) {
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
    auto r = LoadFirstDocument(c.text, kRunFileLimits);
    EXPECT_EQ(r.ok() ? std::string() : r.error().Message(), c.want) << c.name;
  }
}

TEST(YAMLFirstDocument, EscapesAndNULBytes) {
  auto r = LoadFirstDocument("run: \"a\\Nb\"\nenv: {\"k\\_\": 'c\\N'}\n", kRunFileLimits);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  ASSERT_TRUE(r->root);
  const Node& root = *r->root;
  ASSERT_EQ(root.Size(), 2u);
  EXPECT_EQ(root.Members()[0].second.Text(), "a\xC2\x85" "b");
  const Node& env = root.Members()[1].second;
  ASSERT_EQ(env.Size(), 1u);
  EXPECT_EQ(env.Members()[0].first.Text(), "k\xC2\xA0");
  EXPECT_EQ(env.Members()[0].second.Text(), "c\\N") << "single quotes hold no escapes";

  auto nul = LoadFirstDocument(std::string("run: x\0" "1\n", 9), kRunFileLimits);
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().Message(), "line 1, column 7: unexpected NUL byte");
}

// What a scalar stands for to the readers that type values by their text,
// beside its text as written.
TEST(YAMLDocument, ValueAsTheReadersTypeIt) {
  struct Case {
    std::string value;
    std::string text;
    std::string as;  // Value()
    bool typed;      // TypedByText()
  };
  const Case cases[] = {
      {"x", "x", "x", true},
      {"'x'", "x", "x", false},
      {"!!int 0o17", "0o17", "15", true},
      {"!!int '0x1F'", "0x1F", "31", true},
      {"!!bool yes", "yes", "true", true},
      {"!!float 1", "1", "1", true},
      {"!!str 5", "5", "5", false},
      {"! 5", "5", "5", false},
      {"!custom 5", "5", "5", false},
      {"!!binary |\n  aGVs\n  bG8=\n", "aGVs\nbG8=\n", "aGVsbG8=", false},
      {"~", "~", "~", true},
  };
  for (const Case& c : cases) {
    auto root = LoadDocument("v: " + c.value + "\n");
    ASSERT_TRUE(root.ok()) << c.value << ": " << root.error().Message();
    const Node& v = *root->Find("v");
    EXPECT_EQ(v.Text(), c.text) << c.value;
    EXPECT_EQ(v.Value(), c.as) << c.value;
    EXPECT_EQ(v.TypedByText(), c.typed) << c.value;
  }
  EXPECT_FALSE(Node::String("1").TypedByText());
  EXPECT_TRUE(Node::Plain("1").TypedByText());
}

// A guide sees each collection before its content is read, as the role it
// stands in, and each key once read; a collection it stops at is kept
// empty, and nothing after it is read.
TEST(YAMLDocument, AGuideEndsTheReading) {
  class Recorder : public ReadingGuide {
   public:
    std::string seen;
    std::string stopAt;  // the key whose value the reading ends at

    Result<bool> Open(const Event& event, Role role) override {
      seen += "open" + std::to_string(static_cast<int>(role)) + "@" + std::to_string(event.place.line) + " ";
      return !stopAt.empty() && lastKey_ == stopAt && role == Role::kValue;
    }
    void Close() override { seen += "close "; }
    void Key(const Node& key) override {
      lastKey_ = key.Text();
      seen += "key:" + key.Text() + " ";
    }

   private:
    std::string lastKey_;
  };
  const std::string text = "a: [1]\nb: {c: 2}\nstop: [3, 4]\nlater: [\n";
  Recorder all;
  auto refused = LoadDocument(text, kRequestDocumentLimits, &all);
  ASSERT_FALSE(refused.ok()) << "the text's fault after the stop is read without one";
  Recorder guide;
  guide.stopAt = "stop";
  auto read = LoadDocument(text, kRequestDocumentLimits, &guide);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(guide.seen, "open0@1 key:a open3@1 close key:b open3@2 key:c close key:stop open3@3 ");
  ASSERT_EQ(read->Size(), 3u);
  EXPECT_EQ(read->Find("stop")->Size(), 0u);
  EXPECT_EQ(read->Find("later"), nullptr);

  class Refuser : public Recorder {
   public:
    Result<bool> Open(const Event& event, Role role) override {
      if (role == Role::kRoot) return FaultAt(event.content, "no root here");
      return false;
    }
  } refuser;
  auto refusedAtRoot = LoadDocument("- 1\n", kRequestDocumentLimits, &refuser);
  EXPECT_EQ(refusedAtRoot.ok() ? std::string() : refusedAtRoot.error().Message(), "line 1, column 1: no root here");
}

// Booleans and integers of the state files: plain scalars as the core
// schema reads them, or tagged so; a quoted text is none.
TEST(YAMLDocument, BoolAndIntegerOf) {
  struct Case {
    std::string value;
    std::optional<bool> boolean;
    std::optional<int64_t> integer;
  };
  const Case cases[] = {
      {"true", true, std::nullopt},         {"yes", true, std::nullopt},      {"'true'", std::nullopt, std::nullopt},
      {"!!bool off", false, std::nullopt},  {"1", true, 1},                   {"017", std::nullopt, 17},
      {"0o17", std::nullopt, 15},           {"0x1F", std::nullopt, 31},       {"!!int '42'", std::nullopt, 42},
      {"'42'", std::nullopt, std::nullopt}, {"[1]", std::nullopt, std::nullopt}, {"~", std::nullopt, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    auto root = LoadDocument("v: " + c.value + "\n");
    ASSERT_TRUE(root.ok()) << c.value << ": " << root.error().Message();
    EXPECT_EQ(BoolOf(*root->Find("v")), c.boolean) << c.value;
    EXPECT_EQ(IntegerOf(*root->Find("v")), c.integer) << c.value;
  }
}

}  // namespace
}  // namespace tarvix::yamldoc
