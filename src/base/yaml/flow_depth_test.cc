#include "base/yaml/flow_depth.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>

#include "base/yaml/document.h"

namespace tarvix::yamldoc {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The limit is 3 here: four brackets are one too many.
TEST(FlowDepth, RefusesAtTheBracketTooMany) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error, or empty
  };
  const Case cases[] = {
      {"at the limit", "a: [[[x]]]\n", ""},
      {"one level too many", "a: [[[[x]]]]\n", "line 1, column 7: the document nests too deeply"},
      {"unclosed", "[[[[[[[[", "line 1, column 4: the document nests too deeply"},
      {"mappings and sequences", "a:\n  - {b: [{c: [x]}]}\n", "line 2, column 14: the document nests too deeply"},
      {"across lines", "a: [\n [\n  [\n   [x]]]]\n", "line 4, column 4: the document nests too deeply"},
      {"after a byte order mark", "\xEF\xBB\xBF[[[[", "line 1, column 4: the document nests too deeply"},
      {"in a later document", "a: 1\n---\n[[[[\n", "line 3, column 4: the document nests too deeply"},
      {"after a tag and an anchor", "a: !!seq &x [[[[", "line 1, column 16: the document nests too deeply"},
      {"after a complex key", "? [[[[", "line 1, column 6: the document nests too deeply"},
      {"after a quoted key in a flow", R"({"a":[[[x]]]})", "line 1, column 8: the document nests too deeply"},
      {"closed and opened again", "a: [[[x]]]\nb: [[[[x]]]]\n", "line 2, column 7: the document nests too deeply"},
      // Brackets that are text.
      {"in a double-quoted scalar", R"(a: "[[[[\"[[[[")" "\n", ""},
      {"in a single-quoted scalar", "a: '[[[['' [[[['\n", ""},
      {"in quoted scalars in a flow", R"(a: ["[[[[", '[[[[', x])", ""},
      {"in a quoted scalar over lines", "a: \"[[\n  [[[[\"\n", ""},
      {"in a comment", "a: 1 # [[[[\n# [[[[\n", ""},
      {"in a comment in a flow", "a: [x, # [[[[\n  y]\n", ""},
      {"in a plain scalar", "a: b[[[[\nc[[[[: d\n", ""},
      {"quotes in a plain scalar in a flow", "a: [b\"c, [[[x]]], d\"]\n",
       "line 1, column 12: the document nests too deeply"},
      // The brackets of a block scalar's text, and of a plain scalar's
      // further lines, are text. Once more of them open than the limit,
      // the reader reads the text once: where the scan and the reader part
      // on where a scalar ends, what the reader takes for flows is refused
      // where the reader nests too deeply.
      {"closed in a block scalar", "a: |\n  [[[x]]] [[[y]]]\n\n  [[[\n  ]]]\nb: 1\n", ""},
      {"in a block scalar", "a: |\n  [[[[\n\n  [[[[\nb: 1\n", ""},
      {"left open over lines of a block scalar", "a: |\n  [[\n  [[\n", ""},
      {"in block scalars and then flows", "a: |\n  [[[[\nb: [[[x]]]\nc: [[[[x]]]]\n",
       "line 4, column 7: the document nests too deeply"},
      {"text glued to a quoted scalar, then flows", "''t\n[[[[]]]]\n",
       "line 2, column 4: the document nests too deeply"},
      {"text glued to a flow, then flows", "[]5\n[[[[]]]]\n", "line 2, column 4: the document nests too deeply"},
      {"text glued to a quoted scalar, then text", "''t\n [[[[\n", ""},
      // Brackets of text count on top of the flows after them: the reader
      // may read them as flows still open.
      {"text brackets the reader reads as flows, then flows", " !<\n[[\n#\n[[\n",
       "line 4, column 2: the document nests too deeply"},
      {"text brackets, then flows", "a: |\n  [[\nb: [[x]]\n", ""},
      {"quoted, plain and comment brackets, then flows", "a: '[' # [\nb: c[\nd: [[x]]\n", ""},
      {"in a folded scalar of an entry", "- x: >-\n   [[[\n  y: [[[x]]]\n", ""},
      {"in a block scalar of the document", "--- |\n [[[\n", ""},
      // The text of a block scalar of the document is one deep at least: a
      // line that is not indented ends it, and its brackets are flows.
      {"block scalar of the document ended by a line not indented", ">\n[[#]\n[[\n",
       "line 3, column 2: the document nests too deeply"},
      {"in a block scalar on its own line", "a:\n  |\n    [[[\n", ""},
      {"in a block scalar's header", "a: | # [[[[\n  x\n", ""},
      {"block scalar ended by a key", "a: |\n  [[[\nb: [[[[\n", "line 3, column 7: the document nests too deeply"},
      {"block scalar of the document ended", "--- |\n [[[\n---\n[[[[\n", "line 4, column 4: the document nests too deeply"},
      {"in a directive", "%TAG ! [[[[\n--- a\n", ""},
      {"on a further line of a plain scalar", "a: b\n  [[[\n\n  ]]]{{{\nc: [[[x]]]\n", ""},
      {"open on further lines of a plain scalar", "a: b\n  [[[\n\n  {{{{\n", ""},
      {"on a further line of a plain entry", "- b\n  [[[\n- [[[[\n", "line 3, column 6: the document nests too deeply"},
      {"after a plain scalar and a comment", "a: b\n# c\n  [[[[\n", "line 3, column 6: the document nests too deeply"},
      // A block scalar ends at the first line less indented than its text,
      // however deep its owner; the brackets there are the reader's.
      {"block scalar ended by its text's indentation", "metadata: |\n    x\n  [[[[\n",
       "line 3, column 6: the document nests too deeply"},
      {"block scalar of an entry ended", "- |\n    x\n  [[[[\n", "line 3, column 6: the document nests too deeply"},
      {"block scalar of a complex key ended", "? |\n    x\n  [[[[\n", "line 3, column 6: the document nests too deeply"},
      {"block scalar of a nested entry ended", "- - >\n     x\n   [[[[\n",
       "line 3, column 7: the document nests too deeply"},
      // Blank lines before the first line of text set its indentation too.
      {"block scalar ended below its blank lines", "a: |\n\n     \n   [[[[\n",
       "line 4, column 7: the document nests too deeply"},
      {"block scalar whose header gives its indentation", "a: |2\n   x\n  [[[\n", ""},
      {"indentation given and left", "a: |2\n   x\n [[[[\n", "line 3, column 5: the document nests too deeply"},
      {"blank lines before a block scalar's text", "a: |\n\n  \n    x\n    [[[\n  b\n", ""},
      {"block scalar with nothing in it", "a: |\nb: [[[[\n", "line 2, column 7: the document nests too deeply"},
      // A tag or an anchor ends where the reader ends it: a bracket right
      // after a tag begins the node.
      {"a tag glued to the brackets", "metadata: !t[[[[", "line 1, column 16: the document nests too deeply"},
      {"a verbatim tag glued to the brackets", "a: !<x>[[[[", "line 1, column 11: the document nests too deeply"},
      {"a tag glued to the brackets in a flow", "a: [!t[[[", "line 1, column 9: the document nests too deeply"},
      // A single quote is a character of a tag, a double one is not.
      {"a tag before a quote it takes in", "a: !t'[[[['\n", "line 1, column 10: the document nests too deeply"},
      {"a tag before a double-quoted scalar", "a: !t\"[[[[\"\n", ""},
      // Found by holding the scan to the reader: "?" before a bracket is a
      // key in a flow, and the reader reads brackets after "...".
      {"a complex key in a flow", "[?[[[", "line 1, column 5: the document nests too deeply"},
      {"after a document end", "a: |2\n x\n... [[[[\n", "line 3, column 8: the document nests too deeply"},
      // A quote the text does not close is passed alone: the reader may not
      // take it for one (it is part of an anchor's name before a carriage
      // return), so the brackets after it are scanned.
      {"unclosed quote", "a: \"[[\n[[[[\n", "line 2, column 4: the document nests too deeply"},
      {"a quote in an anchor's name", "&\r'\n[[[[", "line 2, column 4: the document nests too deeply"},
      // A carriage return alone is text to the reader: no comment begins
      // after it (the rest of the line is the scalar's), and none ends at it.
      {"a number sign after a carriage return", "a: b\r# [[[[\n", ""},
      {"a comment past a carriage return", "a: [b # c\r[[[", ""},
      {"unclosed quotes in a flow", "a: [\"x, \"y, 'z, [[[[", "line 1, column 19: the document nests too deeply"},
      // The reader takes a bracket right after a quoted scalar or a flow
      // collection for a flow of its own (at the top level, the next
      // document's node); after a plain scalar it stays text.
      {"after a quoted scalar that ends a document", "''\n''[[[[\n", "line 2, column 6: the document nests too deeply"},
      {"after a double-quoted scalar and a blank", "\"a\" [[[[", "line 1, column 8: the document nests too deeply"},
      {"after a flow collection", "[a][[[[", "line 1, column 7: the document nests too deeply"},
      {"after a quoted scalar, then plain text", "\"a\" b[[[[\n", ""},
      {"block scalar of a quoted key", "'a': |\n  'x\n  [[[\nb: 1\n", ""},
      // Past a carriage return a comment goes on: a quote or a tag there
      // hides none of the lines after it.
      {"brackets after a carriage return in a comment", "# x\r[[[[", ""},
      {"closed after a carriage return in a comment", "# x\r[[]]\n[[[x]]]\n", ""},
      {"a quote after a carriage return in a comment", "#\r'\n[[[[\n'", "line 2, column 4: the document nests too deeply"},
      {"a verbatim tag after a carriage return in a comment", "#\r!<a\n[[[[\n",
       "line 2, column 4: the document nests too deeply"},
      // Where the reader looks for its next token, a "#" begins a comment
      // even without a blank before it.
      {"a comment right after a bracket", "a: [#x]\n [[[x]]]]\n", "line 2, column 4: the document nests too deeply"},
      {"a comment right after a comma or a bracket", "[a,#[[[[\n[b]#[[[[\n]\n", ""},
      {"a comment right after a quoted scalar", "'a'#[[[[\n", ""},
      {"a comment right after a verbatim tag", "!<t>#[[[[\n", ""},
      // A verbatim tag the text does not close ends at the first character
      // no tag holds, where the reader stops.
      {"an unclosed verbatim tag", "a: !<x\n[[[[\n", "line 2, column 4: the document nests too deeply"},
      {"brackets in a verbatim tag", "a: !<x[[,]>[[[x]]]\n", ""},
  };
  for (const Case& c : cases) {
    const Error err = CheckFlowDepth(c.text, 3);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

// Whether node holds a scalar (a key too) whose text holds text.
bool HoldsText(const YAML::Node& node, const std::string& text) {
  if (node.IsScalar()) return node.Scalar().find(text) != std::string::npos;
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) {
      if (HoldsText(item, text)) return true;
    }
  }
  if (node.IsMap()) {
    for (const auto& entry : node) {
      if (HoldsText(entry.first, text) || HoldsText(entry.second, text)) return true;
    }
  }
  return false;
}

// A description or a script may hold brackets it never closes: in a
// scalar's text they are text, however many, and every reader reads such a
// document as the YAML reader does (a kubeconfig's and config.yaml's
// readers with their limits here).
TEST(FlowDepth, ScalarsTextHoldsBracketsBeyondTheLimit) {
  const std::string open(kMaxDepth + 100, '[');
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"a literal", "description: |\n  " + open + "\n"},
      {"a literal with its indentation given", "description: |2\n   " + open + "\n"},
      {"a kept literal", "description: |+\n  " + open + "\n\n"},
      {"a stripped folded scalar", "description: >-\n  " + open + "\n  x\n"},
      {"a folded scalar", "description: >\n  " + open + "\n  " + open + "\n"},
      {"a complex key", "? |\n  " + open + "\n: v\n"},
      {"an entry", "users:\n- |\n  " + open + "\n- name: u\n"},
      {"a literal with CRLF line ends", "description: |\r\n  " + open + "\r\n  x\r\nname: n\r\n"},
      {"a plain scalar's second line", "description: a\n  " + open + "\nname: n\n"},
      {"a plain entry's second line", "users:\n- a\n  " + open + "\n"},
      {"a script deep in the document", "spec:\n  user_data: |\n    #cloud-config\n    x: " + open +
                                            "\n  name: n\nother: [[[x]]]\n"},
      {"a block scalar's header", "description: | # " + open + "\n  x\n"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CheckFlowDepth(c.text, kMaxDepth)) << c.name;
    for (const Limits& limits : {kKubeconfigLimits, kProfilesFileLimits}) {
      auto doc = LoadDocument(c.text, limits);
      ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error().Message();
      EXPECT_TRUE(HoldsText(*doc, c.name == "a block scalar's header" ? "x" : open)) << c.name;
    }
  }
}

TEST(FlowDepth, ScansDeepTextOnce) {
  // Megabytes of brackets are refused at the first one too many, and a long
  // flat flow passes.
  const std::string deep = "metadata: " + std::string(5'000'000, '[');
  const Error err = CheckFlowDepth(deep, 1000);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "line 1, column 1011: the document nests too deeply");
  EXPECT_FALSE(CheckFlowDepth("a: [" + Repeat("0, ", 1'000'000) + "0]\n", 1000));
}

// The brackets of a scalar's text and of a comment are text, however many:
// the reader reads the document once to tell, and only what it reads as
// flows nested too deeply is refused. Where it may read brackets as flows
// that it keeps (text the scan cannot show it reads as text), it is
// stopped past 250,000 of them after the last node it handed out, and the
// document refused where they first came to more than the limit.
TEST(FlowDepth, TextBracketsAreReadOnce) {
  const std::string open(1'000'000, '[');
  const std::string lines = Repeat("  {\"a\": [1, 2], \"b\": {\"c\": [3]}}\n", 40'000);
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a block scalar", "a: |\n  " + open + "\n", ""},
      {"a block scalar of lines of JSON", "a: |\n" + lines + "b: 1\n", ""},
      {"a block scalar of an entry", "- |\n  " + open + "\n- x\n", ""},
      {"a double-quoted scalar", "a: \"" + open + "\"\n", ""},
      {"a single-quoted entry", "- '" + open + "'\n", ""},
      {"quoted labels", "labels:\n" + Repeat("  k: \"" + Repeat("[x] ", 250) + "\"\n", 2'000), ""},
      {"comments", "a: 1\n" + Repeat("# [[[[ {{{{ [a] {b} [[[[ {{{{ [[\n", 40'000) + "b: 2\n", ""},
      {"a comment in a flow", "a: [1, # " + open + "\n  2]\n", ""},
      {"a plain value's further lines", "a: b\n  " + open + "\nc: d\n", ""},
      {"text, then flows too deep", "a: |\n  " + open + "\nb: [[[[[x]]]]]\n",
       "line 3, column 7: the document nests too deeply"},
      // A plain scalar that may be a key is handed out only once its line
      // has ended; a tag before a block scalar where a key may stand keeps
      // the scalar too.
      {"a plain entry's further line", "- b\n  " + open + "\n", "line 2, column 6: the document nests too deeply"},
      {"a tagged block scalar of an entry", "- !t |\n  " + open + "\n",
       "line 2, column 6: the document nests too deeply"},
      {"a verbatim tag", "a: !<" + open + "> x\n", "line 1, column 9: the document nests too deeply"},
  };
  for (const Case& c : cases) {
    const Error err = CheckFlowDepth(c.text, 3);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

// The reader keeps every token of a flow collection that begins a line (it
// may yet turn out to be a key); after "key:" or "---" it keeps none.
TEST(FlowDepth, LongFlowsThatMayBeKeys) {
  const std::string flat = "[" + Repeat("0,", 600'000) + "0]";
  const auto InAFlow = [](int column) {
    return "line 1, column " + std::to_string(column) +
           ": the flow collection that starts here is too long to stand where a key may; inside a flow it may "
           "stand after its key (\"key: [\")";
  };
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"the document", flat, "line 1, column 1: the flow collection that starts here is too long to begin a line; "
                             "it may begin after its key (\"key: [\") or after \"---\""},
      {"a value on its own line", "clusters:\n  " + flat,
       "line 2, column 3: the flow collection that starts here is too long to begin a line; it may begin after its "
       "key (\"key: [\") or after \"---\""},
      {"an entry", "clusters:\n- " + flat,
       "line 2, column 3: the flow collection that starts here is too long to begin a line; it may begin after its "
       "key (\"key: [\") or after \"---\""},
      {"a mapping of the document", "{" + Repeat("a: 0, ", 400'000) + "}",
       "line 1, column 1: the flow collection that starts here is too long to begin a line; it may begin after its "
       "key (\"key: [\") or after \"---\""},
      {"after its key", "clusters: " + flat, ""},
      {"after the document marker", "--- " + flat, ""},
      {"short, beginning lines", Repeat("- [0, 0, 0]\n", 400'000), ""},
      {"a value after a key that is no simple key", "? a\n: " + flat,
       "line 2, column 3: the flow collection that starts here is too long to begin a line; it may begin after its "
       "key (\"key: [\") or after \"---\""},
      // Inside a flow, one that starts an entry may be a key as well.
      {"a list in a list", "spec: {network_interfaces: [" + flat + "]}",
       InAFlow(29)},
      {"a list in a mapping of a kubeconfig", "preferences: {big: [" + flat + "]}",
       InAFlow(21)},
      {"ten lists deep", "big: " + std::string(9, '[') + flat + std::string(9, ']'),
       InAFlow(7)},
      {"after a comma", "a: [0, " + flat + "]",
       InAFlow(8)},
      {"an anchored mapping after a brace", "a: {&x " + Repeat("{b: 0, ", 1) + Repeat("c: 0, ", 400'000) + "}}",
       InAFlow(8)},
      {"after a key inside a flow", "a: {b: " + flat + "}", ""},
      {"after a JSON key", "a: {\"b\":" + flat + "}", ""},
      {"after a complex key in a flow", "a: [? " + flat + "]", ""},
      {"many short lists in a list", "a: [" + Repeat("[0, 0], ", 400'000) + "[]]", ""},
  };
  for (const Case& c : cases) {
    const Error err = CheckFlowDepth(c.text, 1000);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::yamldoc
