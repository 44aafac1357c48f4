/*
 * Decodes entry texts with UnmarshalEntry, prints them with MarshalOptions::Marshal or PrintJSON,
 * and compares the results with fixed samples, error prefixes or a second route to the same
 * answer. Decoded entries are compared through WriteEntry, so those tests cover the writer as well
 * as the readers. UnmarshalEntry tries the quick reader first and falls back to the JSON library,
 * and the case tables hold texts for both routes. kRequest is shared by several tests, so a change
 * to it shifts the expected samples and their comment column.
 */
#include "cli/usage/json_sample.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/usage/entry_json.h"
#include "cli/usage/structured.h"

namespace tarvix::usage {
namespace {

// The entry as the JSON writer writes it, read back as a value.
nlohmann::ordered_json EntryJSON(const Entry& e) {
  std::unique_ptr<StructuredWriter> w = NewStructuredWriter("json");
  WriteEntry(e, *w);
  // ordered_json keeps the keys as WriteEntry emitted them. A plain json value would sort them,
  // and the dump comparisons below could no longer see the order in which fields are written.
  return nlohmann::ordered_json::parse(w->Take());
}

// Marshal pads lines up to the comment column and puts a blank where the last sibling has no
// comma. Removing those line ends keeps the expected samples readable; comparisons that are about
// the padding itself must not go through here.
std::string stripTrailingBlanks(const std::string& s) {
  std::string out, line;
  // The index runs one past the end so that a last line without a line break is flushed too. The
  // end test comes first in the condition below, and no line break is added for that extra step.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      if (i < s.size()) out += '\n';
      line.clear();
    } else {
      line += s[i];
    }
  }
  return out;
}

// A request with a map, a required text, an enum, a one-of pair, a duration
// and a list.
const char* kRequest = R"({
  "type": "structure",
  "children": {
    "kind": {"name": "kind", "type": "enum", "comments": ["Kind."],
             "enum_values": [{"name": "\"UNSPECIFIED\"", "type": "enum_value"},
                             {"name": "\"SMALL\"", "type": "enum_value"}]},
    "labels": {"name": "labels", "type": "map", "tags": ["[map]"], "comments": ["Labels."],
               "children": {"key": {"name": "key", "type": "string"}, "value": {"name": "value", "type": "string"}}},
    "name": {"name": "name", "type": "string", "tags": ["[required]"],
             "comments": ["Name of the thing.", "Unique in the project."]},
    "size_bytes": {"name": "size_bytes", "type": "int64", "oneofs": ["size_gibibytes"]},
    "size_gibibytes": {"name": "size_gibibytes", "type": "int64", "oneofs": ["size_bytes"]},
    "ttl": {"name": "ttl", "type": "duration", "tags": ["[google.protobuf.Duration]"]},
    "zones": {"name": "zones", "type": "string", "is_list": true}
  }
})";

TEST(MarshalTest, Samples) {
  struct Case {
    const char* name;
    MarshalOptions opts;
    std::string want;
  };
  // The braces fill MarshalOptions by position: tags, comments, real values, indentation, one
  // line. In the first sample the widest head is size_gibibytes with its comma, 2+16+2+5+1 = 26
  // characters, so its siblings' comments start after column 26. The enum block has a column of
  // its own, 18, from its longest value: 4+13+1. With real values size_bytes comes first in key
  // order and drops size_gibibytes. The one-line case asks for tags, comments and indentation on
  // purpose: Marshal overrides all three.
  const Case cases[] = {
      {"tags and comments",
       {true, true, false, 2, false},
       R"({
  "kind": enum(    // Kind.
    "UNSPECIFIED",
    "SMALL"
  ),
  "labels": {              // [map]
                           // Labels.
    string: string
  },
  "name": string,          // [required]
                           // Name of the thing.
                           // Unique in the project.
  "size_bytes": int64,     // Cannot be set together with: size_gibibytes
  "size_gibibytes": int64, // Cannot be set together with: size_bytes
  "ttl": "2h30m10s",       // [google.protobuf.Duration]
  "zones": [string]
})"},
      {"real values",
       {false, false, true, 2, false},
       R"({
  "kind": "unspecified"|"small",
  "labels": {
    "": ""
  },
  "name": "",
  "size_bytes": 0,
  "ttl": "2h30m10s",
  "zones": [""]
})"},
      {"one line", {true, true, true, 4, true},
       R"({"kind":"unspecified"|"small","labels":{"":""},"name":"","size_bytes":0,"ttl":"2h30m10s","zones":[""]})"},
  };
  auto entry = UnmarshalEntry(kRequest);
  ASSERT_TRUE(entry.ok()) << entry.error().Message();
  // The case name goes into the failure message, since every case fails at this same line.
  for (const Case& c : cases) EXPECT_EQ(stripTrailingBlanks(c.opts.Marshal(*entry)), c.want) << c.name;
}

TEST(MarshalTest, CommentColumnsAndLists) {
  // The blanks before a comment run up to the column; lines without a
  // comment are padded to it as well.
  auto entry = UnmarshalEntry(R"({"type": "structure", "children": {
      "a": {"name": "a", "type": "bool", "comments": ["A."]},
      "long_name": {"name": "long_name", "type": "string"}}})");
  ASSERT_TRUE(entry.ok());
  // Compared without stripping, because the padding is what is tested. The head of long_name
  // counts 2+11+2+6+1 = 22 with a comma, although as last child it gets a blank instead. So the
  // brace is followed by 21 blanks, and the 12 characters of the first field by 10 more before its
  // comment.
  EXPECT_EQ(MarshalOptions({true, true, false, 2, false}).Marshal(*entry),
            "{                     \n"
            "  \"a\": bool,           // A.\n"
            "  \"long_name\": string \n"
            "}");

  auto list = UnmarshalEntry(R"({"type": "structure", "is_list": true, "children": {
      "x": {"name": "x", "type": "uint64"}}})");
  ASSERT_TRUE(list.ok());
  // The list mark of a structure adds a bracket on its first line and another on its closing line,
  // which two separate methods of the printer write.
  EXPECT_EQ(stripTrailingBlanks(MarshalOptions({false, false, true, 2, false}).Marshal(*list)),
            "[{\n  \"x\": 0\n}]");

  // An enum between other fields takes its comma after the alternatives.
  auto withEnum = UnmarshalEntry(R"({"type": "structure", "children": {
      "e": {"name": "e", "type": "enum", "enum_values": [{"name": "\"A\"", "type": "enum_value"}]},
      "z": {"name": "z", "type": "timestamp"}}})");
  ASSERT_TRUE(withEnum.ok());
  EXPECT_EQ(stripTrailingBlanks(MarshalOptions({false, false, true, 2, false}).Marshal(*withEnum)),
            "{\n  \"e\": \"a\",\n  \"z\": \"1970-01-31T02:30:59Z\"\n}");
  // Without real values the enum is a block whose closing parenthesis carries the comma. The
  // timestamp still prints a sample value, as timestamps and durations do under either setting.
  EXPECT_EQ(stripTrailingBlanks(MarshalOptions({false, false, false, 2, false}).Marshal(*withEnum)),
            "{\n  \"e\": enum(\n    \"A\"\n  ),\n  \"z\": \"1970-01-31T02:30:59Z\"\n}");

  // A list of enum values is sampled as a list, whose one value is one of
  // the alternatives, on one line too.
  auto enumList = UnmarshalEntry(R"({"type": "structure", "children": {
      "e": {"name": "e", "type": "enum", "is_list": true,
            "enum_values": [{"name": "\"A\"", "type": "enum_value"}, {"name": "\"B_C\"", "type": "enum_value"}]},
      "z": {"name": "z", "type": "bool"}}})");
  ASSERT_TRUE(enumList.ok());
  // The quotes are part of the enum value names; the printer only lowers their case, so B_C
  // becomes b_c.
  EXPECT_EQ(stripTrailingBlanks(MarshalOptions({false, false, true, 2, false}).Marshal(*enumList)),
            "{\n  \"e\": [\"a\"|\"b_c\"],\n  \"z\": false\n}");
  // No stripping is needed here: one-line output has had its blanks and line breaks erased.
  EXPECT_EQ(MarshalOptions({false, false, true, 0, true}).Marshal(*enumList), "{\"e\":[\"a\"|\"b_c\"],\"z\":false}");
}

TEST(UnmarshalEntryTest, ErrorsAndRoundTrip) {
  struct Case {
    const char* name;
    const char* json;
    const char* error;  // nullptr: decodes
  };
  // The expected errors are only beginnings, as the JSON library's own wording follows a parse
  // error. UnmarshalEntry cuts the library's bracketed prefix, which is why "parse error" comes
  // directly after the module's text. The number under the unknown key makes the quick reader give
  // up, so that case decodes through the library's document.
  const Case cases[] = {
      {"not json", "{", "read input structure: parse error"},
      {"wrong field type", R"({"name": 3})", "read input structure: field \"name\" is not a text"},
      {"wrong list", R"({"tags": "x"})", "read input structure: field \"tags\" is not a list"},
      {"unknown keys are ignored", R"({"type": "string", "extra": 1})", nullptr},
  };
  for (const Case& c : cases) {
    auto e = UnmarshalEntry(c.json);
    if (c.error == nullptr) {
      EXPECT_TRUE(e.ok()) << c.name;
      continue;
    }
    ASSERT_FALSE(e.ok()) << c.name;
    EXPECT_EQ(e.error().Message().rfind(c.error, 0), 0u) << c.name << ": " << e.error().Message();
  }
  // PrintJSON has no error result, so the message itself must come back as the printed text.
  EXPECT_EQ(PrintJSON({}, "["), UnmarshalEntry("[").error().Message());

  auto entry = UnmarshalEntry(kRequest);
  ASSERT_TRUE(entry.ok());
  // Writing the entry and decoding it again must lose nothing, which ties the keys WriteEntry uses
  // to those the readers accept.
  auto again = UnmarshalEntry(EntryJSON(*entry).dump());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(EntryJSON(*again), EntryJSON(*entry));
  // Empty fields are left out altogether, and is_list is written only when true, between name and
  // type.
  EXPECT_EQ(EntryJSON(entry->Children.at("zones")).dump(), R"({"name":"zones","is_list":true,"type":"string"})");
}

// Texts of the written form are read without a JSON document; every other
// text reads, or fails, as the document reader has it.
TEST(UnmarshalEntryTest, ReadsAsTheDocumentReader) {
  struct Case {
    const char* name;
    std::string json;
    const char* want;   // the entry's compact JSON
    const char* error;  // instead, the start of the error
  };
  // Escapes, raw UTF-8, nulls and the false list mark stay within the quick reader. Numbers,
  // repeated keys and the byte order mark make it give up, and the library's document decides. The
  // surrogate pair d83d de00 combines to 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, the four bytes
  // f0 9f 98 80. Null fields vanish when written back, so a null child becomes an empty object.
  const Case cases[] = {
      {"escapes", R"({"name": "a\"b\\c\/d\b\f\n\r\t\u003c\u00e9\ud83d\ude00", "type":"string"})",
       "{\"name\":\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t<\xc3\xa9\xf0\x9f\x98\x80\",\"type\":\"string\"}", nullptr},
      {"raw UTF-8", "{\"comments\": [\"caf\xc3\xa9\", \"\xe2\x80\xa2\"]}",
       "{\"comments\":[\"caf\xc3\xa9\",\"\xe2\x80\xa2\"]}", nullptr},
      {"nulls", R"({"name": null, "tags": null, "children": {"a": null}, "enum_values": [null]})",
       R"({"children":{"a":{}},"enum_values":[{}]})", nullptr},
      {"null document", "null", "{}", nullptr},
      {"unknown keys with numbers", R"({"type":"string","extra":{"a":[1,2.5e3,true,null,"x"]},"more":-0})",
       R"({"type":"string"})", nullptr},
      {"a key twice: the last", R"({"name":"a","name":"b"})", R"({"name":"b"})", nullptr},
      {"a child twice: the last", R"({"children":{"a":{"type":"x"},"a":{"type":"y"}}})",
       R"({"children":{"a":{"type":"y"}}})", nullptr},
      {"false list mark", R"({"is_list": false, "type": "bool"})", R"({"type":"bool"})", nullptr},
      {"byte order mark", "\xef\xbb\xbf{\"type\":\"string\"}", R"({"type":"string"})", nullptr},
      {"lone surrogate", R"({"name":"\ud800"})", nullptr, "read input structure: parse error"},
      {"broken UTF-8", "{\"name\":\"\xff\"}", nullptr, "read input structure: parse error"},
      {"raw control character", "{\"name\":\"a\tb\"}", nullptr, "read input structure: parse error"},
      {"trailing text", "{} x", nullptr, "read input structure: parse error"},
      {"empty text", "", nullptr, "read input structure: parse error"},
      {"list mark of text", R"({"is_list": "yes"})", nullptr, "read input structure: field \"is_list\" is not a boolean"},
      {"children as a list", R"({"children": []})", nullptr, "read input structure: field \"children\" is not an object"},
      {"enum value of text", R"({"enum_values": ["x"]})", nullptr, "read input structure: an entry is not an object"},
  };
  for (const Case& c : cases) {
    auto e = UnmarshalEntry(c.json);
    if (c.error == nullptr) {
      // A failed assertion leaves the whole test, so later cases do not run; it has to, since the
      // next line dereferences the result.
      ASSERT_TRUE(e.ok()) << c.name << ": " << e.error().Message();
      EXPECT_EQ(EntryJSON(*e).dump(), c.want) << c.name;
      continue;
    }
    ASSERT_FALSE(e.ok()) << c.name;
    EXPECT_EQ(e.error().Message().rfind(c.error, 0), 0u) << c.name << ": " << e.error().Message();
  }
}


// PrintJSON reads only what the sample shows; the sample is the one of the
// whole entry for every option set, including texts whose order or form
// the partial reading does not take.
TEST(PrintJSONTest, SameAsTheWholeEntry) {
  // With real values a_spec hides b_spec and c, yet their heads still count towards the comment
  // column. That is why the partial reading keeps a hidden member's name, type and enum values and
  // passes over only its children. The structure inside the map value has a group of its own,
  // where p hides q.
  const std::string oneofs = R"({"type": "structure", "children": {
    "a_spec": {"name": "a_spec", "type": "structure", "oneofs": ["b_spec", "c"], "tags": ["[t]"],
               "children": {"x": {"name": "x", "type": "string", "comments": ["X."]}}},
    "b_spec": {"name": "b_spec", "type": "structure", "is_list": true, "oneofs": ["a_spec", "c"],
               "children": {"very_long_field_name_here": {"name": "very_long_field_name_here", "type": "int64", "oneofs": ["y"]},
                            "y": {"name": "y", "type": "bool", "oneofs": ["very_long_field_name_here"]}}},
    "c": {"name": "c", "type": "enum", "oneofs": ["a_spec", "b_spec"], "comments": ["C."],
          "enum_values": [{"name": "\"ONE\"", "type": "enum_value", "comments": ["One."]}]},
    "m": {"name": "m", "type": "map", "children": {"key": {"name": "key", "type": "string"},
          "value": {"name": "value", "type": "structure", "children": {
            "p": {"name": "p", "type": "string", "oneofs": ["q"]}, "q": {"name": "q", "type": "string", "oneofs": ["p"]}}}}}
  }})";
  std::string unordered = oneofs;
  // Replaces just the opening quote, so the first key becomes zza_spec and stands before b_spec in
  // the text. Taken in text order it would hide b_spec, but the sample goes by sorted keys, where
  // b_spec comes first and both are printed. The partial reader must notice the order and give up.
  unordered.replace(unordered.find("\"a_spec\": {"), 1, "\"zz");  // a key after "m" would sort last
  // While these children are read the type is still unknown, so nothing is hidden and they are
  // read in full, in whatever order they stand.
  std::string typeLast = R"({"children": {"b": {"name": "b", "type": "string", "oneofs": ["a"]},
    "a": {"name": "a", "type": "structure", "oneofs": ["b"], "children": {"i": {"name": "i", "type": "int32"}}}},
    "type": "structure"})";
  struct Case {
    const char* name;
    std::string json;
  };
  const Case cases[] = {
      {"request", kRequest},
      {"one-of groups at every level", oneofs},
      {"keys out of order", unordered},
      {"type after the children", typeLast},
      {"a number in a hidden member", R"({"type": "structure", "children": {
         "a": {"name": "a", "type": "string", "oneofs": ["b"]},
         "b": {"name": "b", "type": "structure", "oneofs": ["a"], "children": {"n": {"extra": 1}}}}})"},
      {"malformed", R"({"type": "structure", "children": {"a": )"},
  };
  // The first three use real values and so pass over hidden members; of these only the second also
  // keeps tags and comments. The last two ask for just one of tags and comments, which still makes
  // the reader load both.
  const MarshalOptions options[] = {
      {false, false, true, 2, false},
      {true, true, true, 2, false},
      {false, false, true, 0, true},
      {true, false, false, 2, false},
      {false, true, false, 4, false},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < std::size(options); ++i) {
      auto entry = UnmarshalEntry(c.json);
      // The expected text comes from a decoding that skips nothing, so any difference is due to
      // what PrintJSON passed over. For the malformed text both sides are the same error message.
      std::string want = entry.ok() ? options[i].Marshal(*entry) : entry.error().Message();
      EXPECT_EQ(PrintJSON(options[i], c.json), want) << c.name << ", options #" << i;
    }
  }
}

}  // namespace
}  // namespace tarvix::usage
