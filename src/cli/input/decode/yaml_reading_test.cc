// A request document carries the values YAML reads in it: each document of
// the tables is decoded as the request's reader decodes it and read by
// PyYAML, and both must give the value the case names, or refuse the
// document at the place it names. Where YAML 1.1 (PyYAML) and the core
// schema part (and where PyYAML reads less than YAML), the case names what
// PyYAML reads besides.
#include <google/protobuf/struct.pb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/text/base64.h"
#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/testing_pyyaml.h"
#include "base/yaml/testing_shapes.h"
#include "cli/input/decode/doc_node.h"
#include "cli/input/decode/input.h"
#include "marshaltest/marshal_test.pb.h"

namespace tarvix::inputdecode {
namespace {

using json = nlohmann::json;
using marshaltest::Rich;

// A leading NUL sets a typed value apart from text: the null is this string, while a document's
// text NoneType:None has no NUL before it.
constexpr char kNone[] = "\0NoneType:None";
// Built with a length, since construction from the pointer alone would stop at the leading NUL and
// give an empty string. The array holds 15 chars with its terminator, of which 14 are kept.
const std::string none(kNone, sizeof(kNone) - 1);
std::string typed(std::string_view type, std::string_view repr) { return std::string(1, '\0') + std::string(type) + ":" + std::string(repr); }
std::string integer(long long n) { return typed("int", std::to_string(n)); }
std::string boolean(bool b) { return typed("bool", b ? "True" : "False"); }
// std::to_string prints six decimals: 2500 gives 2500.000000, is trimmed to its point and gets one
// zero back as 2500.0, the way Python prints it. Numbers that differ only past the sixth decimal
// come out alike, so a case needs a coarser difference.
std::string number(double d) {
  std::string repr = std::to_string(d);
  repr.erase(repr.find_last_not_of('0') + 1);
  if (repr.ends_with('.')) repr += '0';
  return typed("float", repr);
}
std::string bytes(std::string_view base64) { return typed("bytes", base64); }

// Where a case's value stands, in the request and in the document.
enum class Slot { kOptName, kOptCount, kBool, kDouble, kBytes, kDetail, kFirstTag };

// A string step enters a mapping by its key, a number step a sequence by its index. requestValue
// reads the same places through the message's accessors, so a new slot has to be added to both.
std::vector<json> pathOf(Slot slot) {
  switch (slot) {
    case Slot::kOptName:
      return {"opt_name"};
    case Slot::kOptCount:
      return {"opt_count"};
    case Slot::kBool:
      return {"well_known", "bool_value"};
    case Slot::kDouble:
      return {"scalars", "f_double"};
    case Slot::kBytes:
      return {"scalars", "f_bytes"};
    case Slot::kDetail:
      return {"well_known", "details", "k"};
    case Slot::kFirstTag:
      return {"tags", 0};
  }
  return {};
}

// The value of the slot in the request, in PyYAML's judged notation.
std::string requestValue(const Rich& r, Slot slot) {
  switch (slot) {
    case Slot::kOptName:
      // An optional field that is unset and one given null both end as none here, so a null case
      // shows that no text was stored, not that the key was seen.
      return r.has_opt_name() ? r.opt_name() : none;
    case Slot::kOptCount:
      return r.has_opt_count() ? integer(r.opt_count()) : none;
    case Slot::kBool:
      // Presence is asked before the value, so that a false that was read shows as False and an
      // unset wrapper as none.
      return r.well_known().has_bool_value() ? boolean(r.well_known().bool_value().value()) : none;
    case Slot::kDouble:
      return number(r.scalars().f_double());
    case Slot::kBytes: {
      std::string out;
      static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      const std::string& b = r.scalars().f_bytes();
      // Base64, three bytes to four digits. The two bytes of hi, 0x68 and 0x69, make n = 0x686900,
      // whose first groups of six bits are 26, 6 and 36: a, G, k. With no third byte the last
      // digit is =, giving aGk=.
      for (size_t i = 0; i < b.size(); i += 3) {
        // The casts keep a byte of 0x80 or more from being sign-extended over the other bits;
        // bytes past the end count as zero.
        const unsigned n = static_cast<unsigned char>(b[i]) << 16 |
                           (i + 1 < b.size() ? static_cast<unsigned char>(b[i + 1]) << 8 : 0) |
                           (i + 2 < b.size() ? static_cast<unsigned char>(b[i + 2]) : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < b.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < b.size() ? kDigits[n & 63] : '=';
      }
      return bytes(out);
    }
    case Slot::kDetail: {
      const auto& fields = r.well_known().details().fields();
      const auto it = fields.find("k");
      if (it == fields.end()) return "(absent)";
      const google::protobuf::Value& v = it->second;
      switch (v.kind_case()) {
        case google::protobuf::Value::kNullValue:
          return none;
        case google::protobuf::Value::kBoolValue:
          return boolean(v.bool_value());
        case google::protobuf::Value::kStringValue:
          return v.string_value();
        case google::protobuf::Value::kNumberValue:
          return number(v.number_value());
        default:
          return "(a collection)";
      }
    }
    case Slot::kFirstTag:
      return r.tags_size() > 0 ? r.tags(0) : "(absent)";
  }
  return {};
}

// The value of the slot in PyYAML's reading; a JSON number has one kind.
std::string pyyamlValue(const json& document, Slot slot) {
  const json* v = &document;
  for (const json& step : pathOf(slot)) {
    // The type and the key are checked first, since operator[] on a const object has no defined
    // result for a key it does not hold.
    if (step.is_string() && v->is_object() && v->contains(step.get<std::string>())) {
      v = &(*v)[step.get<std::string>()];
    } else if (step.is_number() && v->is_array() && v->size() > step.get<size_t>()) {
      v = &(*v)[step.get<size_t>()];
    } else {
      // Also the end for an index past the list and for a step into a scalar; requestValue uses
      // the same word, so the two sides can be compared.
      return "(absent)";
    }
  }
  if (!v->is_string()) return "(a collection)";
  std::string s = v->get<std::string>();
  // A protobuf Value and a double field hold doubles, so int and float fold into one notation:
  // int:17 becomes float:17.0, as requestValue writes 17. At the other slots the type stays, which
  // keeps the integer 1 apart from a boolean.
  if (slot == Slot::kDetail || slot == Slot::kDouble) {
    for (std::string_view type : {"int", "float"}) {
      const std::string prefix = typed(type, "");
      if (s.starts_with(prefix)) return number(std::stod(s.substr(prefix.size())));
    }
  }
  return s;
}

// A document as ReadWithPyYAML shows what PyYAML reads.
json judged(const DocNode& n) {
  switch (n.kind) {
    case DocNode::Kind::kScalar:
      // Quotes make text of anything: 'null' is the string null, and only a plain null, as
      // ResolvePlain judges it, becomes none.
      if (!n.quoted && yamldoc::ResolvePlain(n.text) == yamldoc::PlainType::kNull) return none;
      // The integer keeps its spelling from the document, while PyYAML reports its value: a shape
      // that held 0x1F would give int:0x1F here against int:31. Plain booleans and floats are not
      // typed and come out as their text.
      if (!n.quoted && yamldoc::ResolvePlain(n.text) == yamldoc::PlainType::kInteger) return typed("int", n.text);
      return n.text;
    case DocNode::Kind::kSequence: {
      json out = json::array();
      for (const DocNode& item : n.items) out.push_back(judged(item));
      return out;
    }
    case DocNode::Kind::kMapping: {
      json out = json::object();
      // A key goes in by its text alone, whatever its quotes, and the later of two equal keys
      // replaces the earlier. The order of the entries does not matter to the comparison.
      for (size_t i = 0; i < n.keys.size(); ++i) out[n.keys[i].text] = judged(n.items[i]);
      return out;
    }
    default:
      return none;
  }
}

// One document and what both readers make of it. The start of want decides the kind of case: line
// or field followed by a space means a refusal, anything else a value, so a text that begins that
// way cannot be an expected value.
struct Case {
  const char* name;
  std::string yaml;
  Slot slot;
  // The value read, in PyYAML's judged notation; or the refusal's place,
  // "line 2, column 1: ...", the message the request's reader gives.
  std::string want;
  // What PyYAML reads where it reads otherwise; empty: want.
  std::string pyyaml = {};
};

// Checks the request's reader against want, then PyYAML against pyyaml or want. The ASSERT macros
// return from this function, so the first case that fails one ends the table, while a failed
// EXPECT lets the next case run.
void expectRead(const std::vector<Case>& cases) {
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.yaml);
  const bool havePyYAML = yamldoc::testing::HavePyYAML();
  // All texts go in one call, and reads[i] is the answer to cases[i]. Without PyYAML the list is
  // empty and must not be indexed, which the continue in the loop ensures.
  const auto reads = havePyYAML ? yamldoc::testing::ReadWithPyYAML(texts) : std::vector<yamldoc::testing::PyYAMLRead>();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Rich got;
    const Error err = Input{c.yaml, "stdin", "yaml"}.Unmarshal(&got);
    const bool refusal = c.want.starts_with("line ") || c.want.starts_with("field ");
    if (refusal) {
      ASSERT_TRUE(err) << c.name << ": read " << got.ShortDebugString();
      // The wanted text may stand anywhere in the message, so a case can name just the start of a
      // reason and leave out what the reader puts around it.
      EXPECT_NE(err.Message().find(c.want), std::string::npos) << c.name << ": " << err.Message();
    } else {
      ASSERT_FALSE(err) << c.name << ": " << err.Message();
      EXPECT_EQ(requestValue(got, c.slot), c.want) << c.name;
    }
    if (!havePyYAML) continue;
    const auto& read = reads[i];
    // An empty pyyaml means the same as want, so an empty text read by PyYAML can be expected only
    // through an empty want, as for !!str on nothing.
    const std::string& pyyaml = c.pyyaml.empty() ? c.want : c.pyyaml;
    // Places are compared only for a line refusal that names nothing else for PyYAML. A field
    // refusal comes from the message's schema, which PyYAML does not know, so such a case has to
    // give PyYAML's reading, or the refusal's text would be compared with it.
    if (refusal && c.pyyaml.empty() && c.want.starts_with("line ")) {
      // PyYAML refuses the document at the same place: where the problem
      // is or where what it was reading began.
      ASSERT_FALSE(read.ok) << c.name << ": PyYAML reads " << read.value.dump();
      int line = 0, column = 0;
      ASSERT_EQ(std::sscanf(c.want.c_str(), "line %d, column %d", &line, &column), 2) << c.name;
      EXPECT_TRUE((read.problemLine == line && read.problemColumn == column) ||
                  (read.contextLine == line && read.contextColumn == column))
          << c.name << ": PyYAML: " << read.error;
    } else if (pyyaml == "(refused)") {
      EXPECT_FALSE(read.ok) << c.name << ": PyYAML reads " << read.value.dump();
    } else {
      ASSERT_TRUE(read.ok) << c.name << ": PyYAML: " << read.error;
      EXPECT_EQ(pyyamlValue(read.value, c.slot), pyyaml) << c.name << ": PyYAML";
    }
  }
  // Comes after the loop, so the request's side of the table is checked even without PyYAML, and
  // the test then shows as skipped rather than passed. A failure recorded before still makes it
  // fail.
  if (!havePyYAML) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// A folded scalar that keeps its final line breaks keeps every one of
// them, whatever its last line and wherever it stands.
TEST(RequestDocumentReading, KeepChompingKeepsEveryFinalLineBreak) {
  // The text's own line break and two empty lines after it make three breaks. With no text, the
  // break that ends the header does not count, so two empty lines make two. A line of three spaces
  // in a block indented by two keeps one space as text, so the breaks around it are not folded
  // away. The last two cases give the same input the other chompings, which leave one break and
  // none.
  expectRead({
      {"two empty lines after the text", "opt_name: >+\n  a\n\n\nopt_count: 1\n", Slot::kOptName, "a\n\n\n"},
      {"at the end of the document", "opt_name: >+\n  a\n\n\n", Slot::kOptName, "a\n\n\n"},
      {"one empty line", "opt_name: >+\n  a\n\n", Slot::kOptName, "a\n\n"},
      {"no empty line", "opt_name: >+\n  a\n", Slot::kOptName, "a\n"},
      {"no line break at the end", "opt_name: >+\n  a", Slot::kOptName, "a"},
      {"folded lines", "opt_name: >+\n  a\n  b\n\n", Slot::kOptName, "a b\n\n"},
      {"an empty line inside", "opt_name: >+\n  a\n\n  b\n\n", Slot::kOptName, "a\nb\n\n"},
      {"a last line more indented", "opt_name: >+\n  a\n   b\n\n\n", Slot::kOptName, "a\n b\n\n\n"},
      {"a last line of spaces more indented", "opt_name: >+\n  a\n\n   \n\n", Slot::kOptName, "a\n\n \n\n"},
      {"empty lines of spaces", "opt_name: >+\n  a\n \n  \n", Slot::kOptName, "a\n\n\n"},
      {"no text at all", "opt_name: >+\n\n\nopt_count: 1\n", Slot::kOptName, "\n\n"},
      {"an indentation indicator", "opt_name: >2+\n   a\n\n", Slot::kOptName, " a\n\n"},
      {"indicators in the other order", "opt_name: >+2\n  a\n\n\n", Slot::kOptName, "a\n\n\n"},
      {"a comment after the header", "opt_name: >+ # kept\n  a\n\n", Slot::kOptName, "a\n\n"},
      {"a comment less indented after it", "opt_name: >+\n  a\n\n# c\nopt_count: 1\n", Slot::kOptName, "a\n\n"},
      {"carriage returns and line feeds", "opt_name: >+\r\n  a\r\n\r\n\r\n", Slot::kOptName, "a\n\n\n"},
      {"in a list", "tags:\n- >+\n  a\n\n- b\n", Slot::kFirstTag, "a\n\n"},
      {"nested deeper", "inner:\n  name: x\nitems:\n  - name: >+\n      a\n\n\n    size: 1\nopt_name: >+\n    a\n\n\n",
       Slot::kOptName, "a\n\n\n"},
      {"a tag on it", "opt_name: !!str >+\n  a\n\n", Slot::kOptName, "a\n\n"},
      {"the literal style, which the library keeps", "opt_name: |+\n  a\n\n\n", Slot::kOptName, "a\n\n\n"},
      {"clipped, as it was", "opt_name: >\n  a\n\n\n", Slot::kOptName, "a\n"},
      {"stripped, as it was", "opt_name: >-\n  a\n\n\n", Slot::kOptName, "a"},
  });
}

// The tags of YAML's schemas read by their meaning; a tag of the
// document's own on a value reads as the value, on no value is refused.
TEST(RequestDocumentReading, TagsReadByTheirMeaning) {
  // Stands in the fifth place of a case, for documents that PyYAML refuses for reasons of its own:
  // there the refusal alone is compared, not its place.
  const std::string yaml11 = "(refused)";
  // Columns count from 1: opt_name, its colon and a space take ten characters, so a tag there
  // stands at column 11, as does an anchor before it. Octal 17 is 8 + 7 = 15 and hexadecimal 1F is
  // 16 + 15 = 31. Where the two schemas differ, the case gives both: for 017 the request has 17
  // and PyYAML 15.
  expectRead({
      {"!!null on a word", "opt_name: !!null yes\n", Slot::kOptName, none},
      {"!!null on null", "opt_name: !!null null\n", Slot::kOptName, none},
      {"!!null on a quoted text", "opt_name: !!null \"x\"\n", Slot::kOptName, none},
      {"!!null on nothing", "opt_name: !!null\nopt_count: 1\n", Slot::kOptName, none},
      {"!!str on a number", "opt_name: !!str 5\n", Slot::kOptName, "5"},
      {"!!str on nothing", "opt_name: !!str\nopt_count: 1\n", Slot::kOptName, ""},
      {"!!bool yes", "well_known: {bool_value: !!bool yes}\n", Slot::kBool, boolean(true)},
      {"!!bool Off", "well_known: {bool_value: !!bool Off}\n", Slot::kBool, boolean(false)},
      {"!!bool on a quoted text", "well_known: {bool_value: !!bool \"true\"}\n", Slot::kBool, boolean(true)},
      // YAML 1.1 reads a leading zero as octal, the core schema as decimal.
      {"!!int with a leading zero", "opt_count: !!int 017\n", Slot::kOptCount, integer(17), integer(15)},
      {"!!int octal", "opt_count: !!int 0o17\n", Slot::kOptCount, integer(15)},
      {"!!int hexadecimal", "opt_count: !!int 0x1F\n", Slot::kOptCount, integer(31)},
      {"!!int with separators", "opt_count: !!int 1_000\n", Slot::kOptCount, integer(1000)},
      {"!!int on a quoted text", "opt_count: !!int '42'\n", Slot::kOptCount, integer(42)},
      {"!!float on an integer", "scalars: {f_double: !!float 1}\n", Slot::kDouble, number(1)},
      {"!!float with an exponent", "scalars: {f_double: !!float 2.5e3}\n", Slot::kDouble, number(2500)},
      {"!!binary", "scalars: {f_bytes: !!binary aGk=}\n", Slot::kBytes, bytes("aGk=")},
      {"!!binary over lines", "scalars:\n  f_bytes: !!binary |\n    aGVs\n    bG8=\n", Slot::kBytes, bytes("aGVsbG8=")},
      {"!!int in a value of its own type", "well_known: {details: {k: !!int 017}}\n", Slot::kDetail, number(17),
       number(15)},
      {"!!bool in a value of its own type", "well_known: {details: {k: !!bool yes}}\n", Slot::kDetail, boolean(true)},
      {"!!null in a value of its own type", "well_known: {details: {k: !!null x}}\n", Slot::kDetail, none},
      {"!!str in a value of its own type", "well_known: {details: {k: !!str 5}}\n", Slot::kDetail, "5"},
      {"!!float in a value of its own type", "well_known: {details: {k: !!float 1}}\n", Slot::kDetail, number(1)},
      // PyYAML's safe reader knows no tag of a document's own.
      {"a tag of the document's own", "opt_name: !custom x\n", Slot::kOptName, "x", yaml11},
      {"a verbatim tag of the schema", "opt_name: !<tag:yaml.org,2002:null> x\n", Slot::kOptName, none},
      {"a quote glued to a tag of the document's own", "opt_name: !t'x'\n", Slot::kOptName,
       "line 1, column 11: a tag without a value"},
      {"a quote glued to !!str", "opt_name: !!str'x'\nopt_count: 1\n", Slot::kOptName,
       "line 1, column 11: a tag without a value"},
      {"a tag of the document's own on nothing", "opt_name: !t\nopt_count: 1\n", Slot::kOptName,
       "line 1, column 11: a tag without a value"},
      // Refused at the node, which begins at its anchor.
      {"a tag after an anchor on nothing", "opt_name: &a !t\nopt_count: 1\n", Slot::kOptName,
       "line 1, column 11: a tag without a value"},
      {"a tag of the document's own on an empty quote", "opt_name: !t ''\n", Slot::kOptName, "", yaml11},
      {"a handle no directive declares", "opt_name: !a!b x\n", Slot::kOptName,
       "line 1, column 11: found undefined tag handle"},
      {"a prefix that holds what no tag may", "%TAG !e! !a%zz\n---\nopt_name: !e!b x\n", Slot::kOptName,
       "line 1, column 12: did not find URI escaped octet"},
      {"!!int on a word", "opt_count: !!int x\n", Slot::kOptCount,
       "line 1, column 12: the value tagged !!int is no integer", yaml11},
      {"!!bool on a word", "well_known: {bool_value: !!bool maybe}\n", Slot::kBool,
       "line 1, column 26: the value tagged !!bool is no boolean", yaml11},
      {"!!float on a word", "scalars: {f_double: !!float x}\n", Slot::kDouble,
       "line 1, column 21: the value tagged !!float is no number", yaml11},
      {"!!binary on no base64", "scalars: {f_bytes: !!binary a*b}\n", Slot::kBytes,
       "line 1, column 20: the value tagged !!binary is no base64", yaml11},
      {"!!map on a scalar", "opt_name: !!map x\n", Slot::kOptName, "line 1, column 11: the tag !!map stands on a scalar"},
      {"!!str on a mapping", "opt_name: !!str {a: b}\n", Slot::kOptName,
       "line 1, column 11: the tag !!str stands on a mapping"},
      {"!!seq on a mapping", "inner: !!seq {name: a}\n", Slot::kOptName,
       "line 1, column 8: the tag !!seq stands on a mapping"},
      {"!!map on a mapping", "inner: !!map {name: a}\nopt_name: x\n", Slot::kOptName, "x"},
      // A string field takes text, and binary data is none.
      {"!!binary where text stands", "opt_name: !!binary aGk=\n", Slot::kOptName,
       "field opt_name: expected a string, found binary data at line 1, column 11", bytes("aGk=")},
  });
}

// A boolean field takes the words YAML 1.1 or the core schema reads as a
// boolean, each in its three cases, and 1 and 0; no other text. Integers
// are read as the core schema reads them.
TEST(RequestDocumentReading, OneRuleForABooleanField) {
  std::vector<Case> cases;
  // The word is both the case's name and the value in its document; PyYAML has to read it as the
  // same boolean, as no other reading is given.
  for (const char* word : {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON"}) {
    cases.push_back({word, std::string("well_known: {bool_value: ") + word + "}\n", Slot::kBool, boolean(true)});
  }
  for (const char* word : {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF"}) {
    cases.push_back({word, std::string("well_known: {bool_value: ") + word + "}\n", Slot::kBool, boolean(false)});
  }
  // YAML 1.1's y and n, which PyYAML reads as text; and 1 and 0, which
  // YAML reads as integers and a boolean field takes as they are.
  for (const auto& [word, value, pyyaml] : std::vector<std::tuple<std::string, bool, std::string>>{
           {"y", true, "y"}, {"Y", true, "Y"}, {"n", false, "n"}, {"N", false, "N"}, {"1", true, integer(1)},
           {"0", false, integer(0)}}) {
    // The name is a literal and not word: Case keeps only a pointer, and the strings of this list
    // are gone before expectRead runs. pyyamlValue does not fold types at kBool, so PyYAML's 1 has
    // to be given as an integer.
    cases.push_back({"a word of the field", "well_known: {bool_value: " + word + "}\n", Slot::kBool, boolean(value),
                     pyyaml});
  }
  for (const char* word : {"yEs", "tRUE", "oN", "nO", "yes!", "2"}) {
    // Column 26 is where the word starts: well_known with its colon and space takes 12 characters,
    // the brace one, bool_value with its own 12 more. Of these words PyYAML reads 2 alone as an
    // integer; std::string makes the comparison one of content, not of pointers.
    cases.push_back({word, std::string("well_known: {bool_value: ") + word + "}\n", Slot::kBool,
                     "field well_known.bool_value: expected true or false, found an unquoted scalar at line 1, column 26",
                     word == std::string("2") ? integer(2) : word});
  }
  // Quotes make the word text, which the field refuses; with !!bool before it, as in the table of
  // tags, a quoted true is taken.
  cases.push_back({"a quoted word", "well_known: {bool_value: 'yes'}\n", Slot::kBool,
                   "field well_known.bool_value: expected true or false, found a quoted string at line 1, column 26",
                   "yes"});
  // Where no field says what a value is, the core schema's words alone
  // are booleans.
  cases.push_back({"yes without a field", "well_known: {details: {k: yes}}\n", Slot::kDetail, "yes", boolean(true)});
  cases.push_back({"True without a field", "well_known: {details: {k: True}}\n", Slot::kDetail, boolean(true)});
  // Integers: YAML 1.1 reads a leading zero as octal and knows no 0o.
  cases.push_back({"a leading zero", "opt_count: 017\n", Slot::kOptCount, integer(17), integer(15)});
  cases.push_back({"octal", "opt_count: 0o17\n", Slot::kOptCount, integer(15), "0o17"});
  cases.push_back({"hexadecimal", "opt_count: 0x1F\n", Slot::kOptCount, integer(31)});
  cases.push_back({"a sign and separators", "opt_count: +1_000\n", Slot::kOptCount, integer(1000)});
  expectRead(cases);
}

// A carriage return that no line feed follows breaks the line, in every
// context: between entries, in block scalars and in quoted ones.
TEST(RequestDocumentReading, ALoneCarriageReturnBreaksTheLine) {
  expectRead({
      {"between entries", "opt_name: a\ropt_count: 2\r", Slot::kOptName, "a"},
      {"the entry after", "opt_name: a\ropt_count: 2\r", Slot::kOptCount, integer(2)},
      {"after a comment", "# a comment\ropt_name: a\r", Slot::kOptName, "a"},
      {"in a literal block before a line feed", "opt_name: |\r  x\r\r\n  y\r\n", Slot::kOptName, "x\n\ny\n"},
      {"in a literal block alone", "opt_name: |\r  x\r  y\r", Slot::kOptName, "x\ny\n"},
      {"in a folded block", "opt_name: >\r  x\r  y\r", Slot::kOptName, "x y\n"},
      {"in a double-quoted scalar", "opt_name: \"a\rb\"\r", Slot::kOptName, "a b"},
      {"in a single-quoted scalar", "opt_name: 'a\r\r b'\r", Slot::kOptName, "a\nb"},
      {"in a plain scalar", "opt_name: a\r b\r", Slot::kOptName, "a b"},
      {"escaped, it stays", "opt_name: \"a\\rb\"\n", Slot::kOptName, "a\rb"},
      {"places count its lines", "opt_name: a\rscalars: {f_bool: maybe}\r", Slot::kOptName,
       "field scalars.f_bool: expected true or false, found an unquoted scalar at line 2, column 19", "a"},
  });
}

// A key without its colon, a quote never closed in a flow, and a tab where
// YAML wants indentation are refused as libyaml refuses them: at the fault,
// naming where what it was reading began.
TEST(RequestDocumentReading, RefusedWhereTheFaultStands) {
  expectRead({
      {"a last line without its colon", "scalars:\n  f_string: x\n  f_bool\n", Slot::kOptName,
       "line 4, column 1: could not find expected ':' (while scanning a simple key at line 3, column 3)"},
      {"without a line break after it", "scalars:\n  f_string: x\n  f_bool", Slot::kOptName,
       "line 4, column 1: could not find expected ':' (while scanning a simple key at line 3, column 3)"},
      {"at the top level", "opt_name: a\nid\n", Slot::kOptName,
       "line 3, column 1: could not find expected ':' (while scanning a simple key at line 2, column 1)"},
      {"with an anchor", "opt_name: a\n&x id\n", Slot::kOptName,
       "line 3, column 1: could not find expected ':' (while scanning a simple key at line 2, column 1)"},
      {"an explicit key has none", "opt_name: a\n? id\n", Slot::kOptName, "a"},
      {"an empty value has its colon", "opt_name: a\nid:\n", Slot::kOptName, "a"},
      {"a flow takes a key alone", "well_known: {details: {k}}\n", Slot::kDetail, none},
      {"a quote never closed in a flow mapping", "well_known: {details: {k: 'unclosed}}\n", Slot::kDetail,
       "line 2, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 27)"},
      {"in a flow sequence", "tags: [a, \"b]\nopt_name: x\n", Slot::kFirstTag,
       "line 3, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 11)"},
      {"a key never closed in a flow", "well_known: {details: {'k: x}}\n", Slot::kDetail,
       "line 2, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 24)"},
      {"a key never closed on the last line", "opt_name: a\n\"id: b\n", Slot::kOptName,
       "line 3, column 1: found unexpected end of stream (while scanning a quoted scalar at line 2, column 1)"},
      {"a tab before a key", "scalars:\n\tf_string: x\n", Slot::kOptName,
       "line 2, column 1: found character that cannot start any token"},
      {"a tab before a value", "opt_name:\n\tx\n", Slot::kOptName,
       "line 2, column 1: found character that cannot start any token"},
      {"a tab after spaces before a key", "scalars:\n  f_string: x\n  \tf_bool: true\n", Slot::kOptName,
       "line 3, column 3: found a tab character that violates indentation (while scanning a plain scalar at line 2, "
       "column 13)"},
      {"a tab before spaces", "scalars:\n  f_string:\n\t  x\n", Slot::kOptName,
       "line 3, column 1: found character that cannot start any token"},
      {"a tab before the first key", "\topt_name: a\n", Slot::kOptName,
       "line 1, column 1: found character that cannot start any token"},
      {"a tab before an entry of a list", "tags:\n\t- a\n", Slot::kFirstTag,
       "line 2, column 1: found character that cannot start any token"},
      {"a tab before a later entry", "tags:\n  - a\n\t- b\n", Slot::kFirstTag,
       "line 3, column 1: found a tab character that violates indentation (while scanning a plain scalar at line 2, "
       "column 5)"},
      {"a tab in a literal block's text", "opt_name: |\n  a\n  \tb\n", Slot::kOptName, "a\n\tb\n"},
      {"a tab in a quoted scalar's next line", "opt_name: \"a\n\tb\"\n", Slot::kOptName, "a b"},
      {"a tab inside a plain scalar", "opt_name: a\tb\n", Slot::kOptName, "a\tb"},
      {"a tab after a key's colon", "opt_name:\ta\n", Slot::kOptName, "a"},
  });
}

// The shapes that readers have read otherwise than YAML, in a request
// document and in a task file: read as PyYAML reads them, or refused where
// PyYAML refuses them.
TEST(RequestDocumentReading, ShapesReadAsPyYAMLReadsThem) {
  // Unlike expectRead this skips at once, as PyYAML's reading is the only expectation there is
  // here.
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  std::vector<std::string> texts;
  // Texts, reads and names share one index, so ReadingShapes has to give the same order at each
  // call.
  for (const auto& shape : yamldoc::testing::ReadingShapes()) texts.push_back(shape.text);
  const auto reads = yamldoc::testing::ReadWithPyYAML(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    const char* name = yamldoc::testing::ReadingShapes()[i].name;
    // The request's reader, and the reader of `ai job run`'s files.
    auto doc = ParseYAMLDocument(texts[i]);
    auto kept = yamldoc::LoadFirstDocument(texts[i], yamldoc::kRunFileLimits);
    if (reads[i].ok) {
      ASSERT_TRUE(doc.ok()) << name << ": " << doc.error().Message();
      EXPECT_EQ(judged(*doc), reads[i].value) << name;
      // Success and a root are both asserted before the root is dereferenced, and error() is asked
      // for only after a failure.
      ASSERT_TRUE(kept.ok() && kept->root) << name << ": " << (kept.ok() ? "" : kept.error().Message());
      EXPECT_EQ(yamldoc::testing::Judged(*kept->root), reads[i].value) << name;
      continue;
    }
    ASSERT_FALSE(doc.ok()) << name << ": read, where PyYAML refuses: " << reads[i].error;
    // rfind from position 0 can match only at the start, so the message must begin with PyYAML's
    // place; the wording after it may differ.
    EXPECT_EQ(doc.error().Message().rfind(yamldoc::testing::ProblemPlace(reads[i]), 0), 0u)
        << name << ": " << doc.error().Message() << "; PyYAML: " << reads[i].error;
    ASSERT_FALSE(kept.ok()) << name << ": read as a task file, where PyYAML refuses: " << reads[i].error;
    // Stricter than against PyYAML: the two readers must refuse with the same message word for
    // word, so a wording changed in one has to change in the other.
    EXPECT_EQ(kept.error().Message(), doc.error().Message()) << name;
  }
}

}  // namespace
}  // namespace tarvix::inputdecode
