/*
 * Checks the YAML writer by two independent measures: the exact text it writes and what a YAML
 * reader makes of that text. The string tests wrap a value or key in a one-entry mapping, write
 * it, and load the result again through yamldoc, so an expectation that is itself bad YAML fails
 * too. The printable-set test adds PyYAML as a second reader where it is installed. The layout
 * tests build trees of nodes instead and look at indentation, nesting and block headers. The
 * tables share no state, so a row can be added without touching the others.
 */
#include "cli/output/marshal/yaml_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/testing_printable.h"
#include "base/yaml/testing_pyyaml.h"

namespace tarvix::marshal {
namespace {

// The value goes in as a string node, so the writer has to keep it a string even when its text
// looks like a number, a date or null.
Node OneKey(const std::string& value) {
  Node root = Node::Object();
  root.Add("key", Node::String(value));
  return root;
}

// Every string must read back as the same string: a YAML reader is the judge.
void ExpectReadsBack(const std::string& yaml, const std::string& key, const std::string& value,
                     const std::string& name) {
  // A failed ASSERT here leaves this helper only, not the test that called it, so the remaining
  // rows of the caller's table still run.
  auto doc = yamldoc::LoadDocument(yaml);
  ASSERT_TRUE(doc.ok()) << name << ": invalid YAML (" << doc.error().Message() << "):\n" << yaml;
  ASSERT_TRUE(doc->IsMapping()) << name;
  const yamldoc::Node* v = doc->Find(key);
  // The null check comes first: Find gives a null pointer when the key did not survive the trip,
  // and IsScalar must not be called on it.
  ASSERT_TRUE(v != nullptr && v->IsScalar()) << name << ": not a scalar in\n" << yaml;
  EXPECT_EQ(v->Text(), value) << name << ": read back differently from\n" << yaml;
  // A plain scalar would be typed by the reader; anything that does not
  // read as a string must be quoted.
  if (yamldoc::ReadsAsNonString(value)) {
    // The text comparison alone would let an unquoted true pass, since its characters are the
    // same; only the style shows that a reader would make a boolean of it.
    EXPECT_NE(v->Style(), yamldoc::ScalarStyle::kPlain) << name << ": not quoted in\n" << yaml;
  }
}

// The rows pin which of four forms a string takes. Text that another type would claim, or that
// needs an escape, gets double quotes: true, or a tab written as \t. Text that only clashes with
// YAML syntax gets single quotes: 'a: b'. Text with line breaks becomes a literal block if it can,
// and the rest stays plain.
TEST(YAMLWriterTest, StringQuoting) {
  struct Case {
    std::string name;
    std::string value;
    std::string want;  // the document {key: value}
  };
  // Block headers follow the end and the start of the text. No final break gives |-, one gives |,
  // two give |+. A first line that is empty or starts with a blank adds the indentation digit, so
  // " a\nb" gives |2- with its first line at column 3. A block cannot escape anything, so a
  // control character forces double quotes, and so does a blank before a break or at the end; a
  // tab inside a line may stay.
  const Case cases[] = {
      {"plain word", "hello world", "key: hello world\n"},
      {"boolean", "true", "key: \"true\"\n"},
      {"YAML 1.1 boolean", "yes", "key: \"yes\"\n"},
      {"capitalised YAML 1.1 boolean", "Off", "key: \"Off\"\n"},
      {"integer", "1", "key: \"1\"\n"},
      {"negative 64-bit integer", "-9223372036854775808", "key: \"-9223372036854775808\"\n"},
      {"float", "1.0", "key: \"1.0\"\n"},
      {"exponent float", "1e5", "key: \"1e5\"\n"},
      {"hexadecimal", "0x1F", "key: \"0x1F\"\n"},
      {"octal with leading zero", "0755", "key: \"0755\"\n"},
      {"digit separators", "1_000", "key: \"1_000\"\n"},
      {"sexagesimal", "1:20", "key: \"1:20\"\n"},
      {"infinity", ".inf", "key: \".inf\"\n"},
      {"not a number", ".NaN", "key: \".NaN\"\n"},
      {"signed not-a-number is text", "-.NaN", "key: -.NaN\n"},
      {"date", "2024-05-01", "key: \"2024-05-01\"\n"},
      {"timestamp", "2024-05-01T10:00:00.500Z", "key: \"2024-05-01T10:00:00.500Z\"\n"},
      {"null word", "null", "key: \"null\"\n"},
      {"tilde", "~", "key: \"~\"\n"},
      {"empty", "", "key: \"\"\n"},
      {"merge key", "<<", "key: \"<<\"\n"},
      {"version-like text stays plain", "1.2.3", "key: 1.2.3\n"},
      {"duration text stays plain", "1.500s", "key: 1.500s\n"},
      {"leading space", " leading space", "key: ' leading space'\n"},
      {"trailing space", "trailing ", "key: 'trailing '\n"},
      {"colon and space", "a: b", "key: 'a: b'\n"},
      {"trailing colon", "a:", "key: 'a:'\n"},
      {"colon inside a word stays plain", "a:b", "key: a:b\n"},
      {"comment sign first", "#x", "key: '#x'\n"},
      {"comment after a space", "a #x", "key: 'a #x'\n"},
      {"hash inside a word stays plain", "a#x", "key: a#x\n"},
      {"dash and space", "- a", "key: '- a'\n"},
      {"lone dash", "-", "key: '-'\n"},
      {"dash inside stays plain", "-a", "key: -a\n"},
      {"indicator @", "@type", "key: '@type'\n"},
      {"indicator *", "*x", "key: '*x'\n"},
      {"document marker", "---", "key: '---'\n"},
      {"single quote doubled", "'q'", "key: '''q'''\n"},
      {"double quotes", "\"q\"", "key: '\"q\"'\n"},
      {"apostrophe inside stays plain", "it's", "key: it's\n"},
      {"brackets inside stay plain", "a[0], b{1}", "key: a[0], b{1}\n"},
      {"tab", "a\tb", "key: \"a\\tb\"\n"},
      {"control character", std::string("a\x01", 2), "key: \"a\\x01\"\n"},
      {"DEL", "a\x7f", "key: \"a\\x7F\"\n"},
      {"carriage return", "a\rb", "key: \"a\\rb\"\n"},
      {"next line U+0085", "a\xc2\x85", "key: \"a\\x85\"\n"},
      {"line separator U+2028", "a\xe2\x80\xa8", "key: \"a\\L\"\n"},
      {"byte order mark", "\xef\xbb\xbfx", "key: \"\\uFEFFx\"\n"},
      {"U+FFFE", "a\xef\xbf\xbe", "key: \"a\\uFFFE\"\n"},
      {"U+10FFFF stays plain", "a\xf4\x8f\xbf\xbf", "key: a\xf4\x8f\xbf\xbf\n"},
      {"non-ASCII letters stay plain", "caf\xc3\xa9 \xe6\x9d\xb1",
       "key: caf\xc3\xa9 \xe6\x9d\xb1\n"},
      {"emoji stays plain", "ok \xf0\x9f\x98\x80", "key: ok \xf0\x9f\x98\x80\n"},
      {"multi-line", "line1\nline2", "key: |-\n  line1\n  line2\n"},
      {"multi-line with final break", "line1\nline2\n", "key: |\n  line1\n  line2\n"},
      {"multi-line with two final breaks", "line1\n\n", "key: |+\n  line1\n\n"},
      {"multi-line with empty line inside", "a\n\nb", "key: |-\n  a\n\n  b\n"},
      {"multi-line with leading blank", " a\nb", "key: |2-\n   a\n  b\n"},
      {"multi-line starting with a break", "\na", "key: |2-\n\n  a\n"},
      {"multi-line keeps tabs", "a\tb\nc", "key: |-\n  a\tb\n  c\n"},
      {"multi-line with space before break", "a \nb", "key: \"a \\nb\"\n"},
      {"multi-line with trailing space", "a\nb ", "key: \"a\\nb \"\n"},
      {"multi-line with control character", "a\nb\x01", "key: \"a\\nb\\x01\"\n"},
      {"multi-line text that looks like YAML", "a: 1\n- b\n", "key: |\n  a: 1\n  - b\n"},
      // Words of letters, digits and "_-./@" after a letter: the common case.
      {"one-letter boolean", "y", "key: \"y\"\n"},
      {"upper-case one-letter boolean", "N", "key: \"N\"\n"},
      {"upper-case null", "NULL", "key: \"NULL\"\n"},
      {"capitalised boolean", "True", "key: \"True\"\n"},
      {"on", "on", "key: \"on\"\n"},
      {"boolean with a dot is text", "yes.", "key: yes.\n"},
      {"longer word is text", "onward", "key: onward\n"},
      {"enum value", "READ_WRITE", "key: READ_WRITE\n"},
      {"underscore first", "_x", "key: _x\n"},
      {"ID", "computeinstance-e00a1b2c", "key: computeinstance-e00a1b2c\n"},
      {"mail address", "someone@example.com", "key: someone@example.com\n"},
      {"path", "a/b.c-d_e@f", "key: a/b.c-d_e@f\n"},
      {"letter and exponent", "e5", "key: e5\n"},
      {"infinity spelled out", "Infinity", "key: Infinity\n"},
      // The same characters after a digit: plain unless a number or a date.
      {"address", "10.0.0.1/32", "key: 10.0.0.1/32\n"},
      {"size word", "8gpu-128vcpu-1600gb", "key: 8gpu-128vcpu-1600gb\n"},
      {"digits and a letter", "123abc", "key: 123abc\n"},
      {"digits", "1714557600", "key: \"1714557600\"\n"},
      {"float with a negative exponent", "1.5e-3", "key: \"1.5e-3\"\n"},
      {"octal integer", "0o17", "key: \"0o17\"\n"},
      {"binary with separators", "0b1_0", "key: \"0b1_0\"\n"},
      {"float with separators", "1_0.5", "key: \"1_0.5\"\n"},
      {"short date", "2024-5-1", "key: \"2024-5-1\"\n"},
      {"date and more", "2024-05-01-x", "key: 2024-05-01-x\n"},
      {"digit and at sign", "1@x", "key: 1@x\n"},
  };
  for (const Case& c : cases) {
    // Without an indent argument the blocks are indented by two columns, which the multi-line rows
    // rely on.
    const std::string got = WriteYAML(OneKey(c.value));
    EXPECT_EQ(got, c.want) << c.name;
    ExpectReadsBack(got, "key", c.value, c.name);
  }
}

// Every word that a YAML 1.1 or 1.2 reader takes for null, a boolean or a
// special float, and words that only resemble them, whatever their length
// and first letter.
TEST(YAMLWriterTest, WordsThatReadAsOtherTypes) {
  // The flag serves twice: it is the answer expected of ReadsAsNonString, and it selects the rows
  // whose exact output is checked.
  struct Case {
    std::string value;
    bool other;
  };
  // Letter case matters: null, Null and NULL are taken for null while nULL is text. Signs matter
  // too: +.inf is a float, but +.nan is text.
  const Case cases[] = {
      {"", true},       {"~", true},      {"y", true},      {"Y", true},      {"n", true},      {"N", true},
      {"=", true},      {"no", true},     {"No", true},     {"NO", true},     {"on", true},     {"On", true},
      {"ON", true},     {"<<", true},     {"yes", true},    {"Yes", true},    {"YES", true},    {"off", true},
      {"Off", true},    {"OFF", true},    {"null", true},   {"Null", true},   {"NULL", true},   {"true", true},
      {"True", true},   {"TRUE", true},   {".nan", true},   {".NaN", true},   {".NAN", true},   {".inf", true},
      {".Inf", true},   {".INF", true},   {"false", true},  {"False", true},  {"FALSE", true},  {"+.inf", true},
      {"+.Inf", true},  {"+.INF", true},  {"-.inf", true},  {"-.Inf", true},  {"-.INF", true},  {"~~", false},
      {"o", false},     {"t", false},     {"<", false},     {"==", false},    {"nO", false},    {"oN", false},
      {"Of", false},    {"yES", false},   {"ofF", false},   {"nul", false},   {"name", false},  {"team", false},
      {"nULL", false},  {"tRUE", false},  {".nAn", false},  {"+.nan", false}, {"FaLse", false}, {"falsE", false},
      {"nulls", false}, {"owner", false}, {"+.INFO", false}, {"falsey", false}, {"<<<", false}, {"Yes.", false},
  };
  for (const Case& c : cases) {
    // ExpectReadsBack asks the same predicate whether quotes are required, so a wrong answer there
    // would quietly switch its style check off. Checking the predicate against the table first
    // closes that gap.
    EXPECT_EQ(yamldoc::ReadsAsNonString(c.value), c.other) << "\"" << c.value << "\"";
    const std::string got = WriteYAML(OneKey(c.value));
    // The expected text is put together without escaping, which works because no word marked true
    // holds a quote or a backslash. Words marked false are only read back, so this test leaves
    // their style open.
    if (c.other) EXPECT_EQ(got, "key: \"" + c.value + "\"\n") << c.value;
    ExpectReadsBack(got, "key", c.value, c.value);
  }
}

// Keys are quoted by the same rules as values, with one form more: a key that spans lines or is
// too long for the short form is written as "? key" with ": value" on the next line.
TEST(YAMLWriterTest, KeyQuoting) {
  struct Case {
    std::string name;
    std::string key;
    std::string want;
  };
  // Plain letters need no quotes, so length alone is what makes this key explicit.
  const std::string longKey(130, 'k');
  const Case cases[] = {
      {"field name", "parent_id", "parent_id: v\n"},
      {"integer map key", "10", "\"10\": v\n"},
      {"boolean map key", "false", "\"false\": v\n"},
      {"empty key", "", "\"\": v\n"},
      {"type key of an Any", "@type", "'@type': v\n"},
      {"key with colon and space", "a: b", "'a: b': v\n"},
      {"label key with slash and dots", "app.example.com/name", "app.example.com/name: v\n"},
      {"multi-line key is explicit", "a\nb", "? |-\n  a\n  b\n: v\n"},
      {"long key is explicit", longKey, "? " + longKey + "\n: v\n"},
  };
  for (const Case& c : cases) {
    Node root = Node::Object();
    root.Add(c.key, Node::String("v"));
    const std::string got = WriteYAML(root);
    EXPECT_EQ(got, c.want) << c.name;
    auto doc = yamldoc::LoadDocument(got);
    ASSERT_TRUE(doc.ok()) << c.name << ": invalid YAML (" << doc.error().Message() << "):\n" << got;
    // The size is checked before the first member is indexed, and it also catches a key that the
    // reader split into several entries.
    ASSERT_TRUE(doc->IsMapping() && doc->Size() == 1) << c.name;
    EXPECT_EQ(doc->Members()[0].first.Text(), c.key) << c.name;
    EXPECT_EQ(doc->Members()[0].second.Text(), "v") << c.name;
  }
}

// Every character at the edges of YAML's printable set reads back as
// itself, to PyYAML too, in keys and values: written as it is where the
// scalar may carry it, escaped where it may not, never mended.
TEST(YAMLWriterTest, EdgesOfThePrintableSet) {
  // The two vectors run in parallel: texts[i] is both the key and the value of documents[i]. They
  // are gathered so that PyYAML is called once for all documents.
  std::vector<std::string> documents, texts;
  for (const auto& c : yamldoc::testing::EdgeCharacters()) {
    // The first shape could stay plain but for the character under test; the second holds a colon
    // and a space, so it needs quotes in any case. Together they try the character in both
    // settings.
    for (const std::string& text : {"x" + c.utf8 + "y", "x: " + c.utf8}) {
      Node root = Node::Object();
      root.Add(text, Node::String(text));
      const std::string got = WriteYAML(root);
      // The search covers the whole document. When bare is false, the raw bytes may appear in
      // neither the key nor the value; when it is true, one occurrence is enough.
      EXPECT_EQ(got.find(c.utf8) != std::string::npos, c.bare) << c.name << ":\n" << got;
      // A replacement character in the output would mean that something was swapped for it, except
      // when it is itself the input.
      if (c.utf8 != yamldoc::testing::kReplacementCharacter) {
        EXPECT_EQ(got.find(yamldoc::testing::kReplacementCharacter), std::string::npos) << c.name << ":\n" << got;
      }
      ExpectReadsBack(got, text, text, c.name);
      documents.push_back(got);
      texts.push_back(text);
    }
  }
  // The checks above have already run, and a failure among them still counts when the PyYAML half
  // is skipped.
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < documents.size(); ++i) {
    ASSERT_TRUE(reads[i].ok) << documents[i] << ": " << reads[i].error;
    // The doubled braces make an object of one entry, {text: text}: nlohmann::json reads a list of
    // pairs that start with a string as an object.
    EXPECT_EQ(reads[i].value, (nlohmann::json{{texts[i], texts[i]}})) << documents[i];
  }
}

// Each child is filled completely before its parent gets another one, so no reference returned by
// Add or Append is used after the container holding it has grown. Keep that order when extending
// the tree.
Node Nested() {
  Node root = Node::Object();
  root.Add("name", Node::String("node"));
  Node& spec = root.Add("spec", Node::Object());
  // A number node carries its digits as text and is written bare, while a string node with the
  // same digits would be quoted.
  spec.Add("cpu", Node::Number("4"));
  Node& disks = spec.Add("disks", Node::Array());
  Node& disk = disks.Append(Node::Object());
  disk.Add("id", Node::String("d1"));
  Node& opts = disk.Add("options", Node::Object());
  opts.Add("ro", Node::Bool(true));
  // Add returns the new child, so the chained Append fills the tags list and not the disk.
  disk.Add("tags", Node::Array()).Append(Node::String("a"));
  disk.Add("script", Node::String("echo 1\necho 2\n"));
  disks.Append(Node::String("plain"));
  Node& pair = disks.Append(Node::Array());
  pair.Append(Node::Number("1"));
  pair.Append(Node::Number("2"));
  // Block style has no notation for an empty collection, so this is expected as {} and the empty
  // list below as [].
  disks.Append(Node::Object());
  disks.Append(Node::String("x\ny"));
  root.Add("empty_list", Node::Array());
  root.Add("nothing", Node::Null());
  return root;
}

// A dash and its blank take two columns whatever the indent is, and deeper levels return to
// multiples of the indent. With four spaces the dashes of disks stand at column 8, the item's keys
// at 10, and the entry under options at 12, not 14.
TEST(YAMLWriterTest, Layouts) {
  struct Case {
    std::string name;
    Node node;
    int indent;
    std::string want;
  };
  Node topList = Node::Array();
  topList.Append(Node::String("a"));
  topList.Append(Node::Object()).Add("k", Node::String("v"));
  // The last two rows differ by one leading blank: at the root such text is double-quoted, though
  // under a key it would get a block with an indentation digit.
  const Case cases[] = {
      {"two spaces", Nested(), 2,
       "name: node\n"
       "spec:\n"
       "  cpu: 4\n"
       "  disks:\n"
       "    - id: d1\n"
       "      options:\n"
       "        ro: true\n"
       "      tags:\n"
       "        - a\n"
       "      script: |\n"
       "        echo 1\n"
       "        echo 2\n"
       "    - plain\n"
       "    - - 1\n"
       "      - 2\n"
       "    - {}\n"
       "    - |-\n"
       "      x\n"
       "      y\n"
       "empty_list: []\n"
       "nothing: null\n"},
      {"four spaces", Nested(), 4,
       "name: node\n"
       "spec:\n"
       "    cpu: 4\n"
       "    disks:\n"
       "        - id: d1\n"
       "          options:\n"
       "            ro: true\n"
       "          tags:\n"
       "            - a\n"
       "          script: |\n"
       "            echo 1\n"
       "            echo 2\n"
       "        - plain\n"
       "        - - 1\n"
       "          - 2\n"
       "        - {}\n"
       "        - |-\n"
       "          x\n"
       "          y\n"
       "empty_list: []\n"
       "nothing: null\n"},
      {"root sequence", topList, 4, "- a\n- k: v\n"},
      {"empty root object", Node::Object(), 2, "{}\n"},
      {"root string", Node::String("true"), 2, "\"true\"\n"},
      {"root multi-line string", Node::String("a\nb"), 2, "|-\n  a\n  b\n"},
      {"root multi-line string with leading blank is quoted", Node::String(" a\nb"), 2,
       "\" a\\nb\"\n"},
  };
  for (const Case& c : cases) {
    const std::string got = WriteYAML(c.node, c.indent);
    EXPECT_EQ(got, c.want) << c.name;
    auto doc = yamldoc::LoadDocument(got);
    EXPECT_TRUE(doc.ok()) << c.name << ": invalid YAML (" << doc.error().Message() << "):\n" << got;
  }
}

// A literal block whose first line starts with a blank needs an indentation
// indicator counted from the parent's column, wherever the block sits.
TEST(YAMLWriterTest, LiteralIndentationIndicator) {
  // Without the digit a reader takes the indentation from the first line. In a block indented by
  // 2, that line starts at column 4, so "one" at column 2 would fall outside the block.
  const std::string value = "  two\none";
  struct Case {
    std::string name;
    Node node;
    int indent;
  };
  Node inSequence = Node::Array();
  inSequence.Append(Node::String(value));
  Node inNestedItem = Node::Object();
  // The chain descends one level per call: the list, then its only item, then the text entry
  // inside that item.
  inNestedItem.Add("list", Node::Array()).Append(Node::Object()).Add("text", Node::String(value));
  const Case cases[] = {
      {"sequence item", inSequence, 4},
      {"mapping inside a sequence item, two spaces", inNestedItem, 2},
      {"mapping inside a sequence item, four spaces", inNestedItem, 4},
  };
  for (const Case& c : cases) {
    const std::string got = WriteYAML(c.node, c.indent);
    auto doc = yamldoc::LoadDocument(got);
    ASSERT_TRUE(doc.ok()) << c.name << ": invalid YAML (" << doc.error().Message() << "):\n" << got;
    // The list is either the root itself or the value of "list". The pointers taken from here on
    // point into doc and are good only while it lives.
    const yamldoc::Node* list = doc->IsSequence() ? &*doc : doc->Find("list");
    ASSERT_TRUE(list != nullptr && list->Size() == 1) << c.name << ":\n" << got;
    const yamldoc::Node* v = doc->IsSequence() ? &list->Items()[0] : list->Items()[0].Find("text");
    ASSERT_TRUE(v != nullptr) << c.name << ":\n" << got;
    // No exact layout is expected here. A wrong digit shows up as leading blanks lost or gained,
    // or as a document that does not load.
    EXPECT_EQ(v->Text(), value) << c.name << ":\n" << got;
  }
}

}  // namespace
}  // namespace tarvix::marshal
