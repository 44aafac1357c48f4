/*
 * Runs short request texts through Input::Unmarshal and UnmarshalJSONFlag and compares either the
 * message they fill or the exact text of the refusal. Texts that must decode go mostly through
 * ExpectDecodes, which holds the result against a message in protobuf text format. Refusals are
 * compared as whole strings, so wording, field path, line and column are all part of what is
 * checked. The YAML and JSON helpers fix the source and kind of an input, and with them the start
 * of its error. Table rows share no state: each decodes into a message of its own.
 */
#include "cli/input/decode/input.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/wrappers.pb.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <string>

#include "base/yaml/testing_documents.h"
#include "cli/errors/kinds.h"
#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/marshal.h"
#include "marshaltest/marshal_test.pb.h"
#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::inputdecode {
namespace {

namespace pb = google::protobuf;
using marshaltest::Instance;
using marshaltest::Rich;

// The braces fill Data, Source and Type by position. All three are strings, so a new order of the
// members in Input would still compile and put the values in the wrong places. Type is given by
// hand and DetectInputType is not asked, so a text that begins with "{" still goes to the YAML
// reader. ValuesAsHelpAndTheFlagsWriteThem relies on that to read one text in both ways.
Input YAML(std::string data) { return Input{std::move(data), "stdin", "yaml"}; }
// Refusals of such an input begin "read protojson from file specified by --file: ", while those of
// YAML() begin "read protoyaml from stdin: ". The expected strings in the tables spell out both
// prefixes, so a change to a literal here has to be carried into them. The kind is fixed even for
// texts that are not JSON, which is how broken ones reach the JSON reader.
Input JSON(std::string data) { return Input{std::move(data), "file specified by --file", "json"}; }

// Decodes into a Rich message and compares with the text-format expectation.
void ExpectDecodes(const std::string& name, const Input& in, const std::string& wantText) {
  Rich got;
  Error err = in.Unmarshal(&got);
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller's loop
  // goes on with its next case. The name in the output is then the one thing that tells which row
  // failed.
  ASSERT_FALSE(err) << name << ": " << err.Message();
  Rich want;
  // The expectation is read by protobuf's text-format parser, which shares no step with the
  // decoder under test. A slip in a row is reported as a bad expectation and not as a decoding
  // fault.
  ASSERT_TRUE(pb::TextFormat::ParseFromString(wantText, &want)) << name << ": bad expectation";
  // Equals tells a field that is set to its default from one that is not set, where the field
  // tracks presence. A row that expects "bool_value {}" therefore fails if the wrapper is dropped,
  // and one that expects nothing for a null fails if an empty message is created. Entries of map
  // fields are matched by key, so their order in the expected text does not matter.
  EXPECT_TRUE(pb::util::MessageDifferencer::Equals(got, want))
      << name << "\n got: " << got.ShortDebugString() << "\nwant: " << want.ShortDebugString();
}

// The first byte that is not white space decides. "- {a: 1}" holds a brace but starts with a dash,
// so it is YAML, and "null" is YAML although it is also a valid JSON text. Blank data has no kind
// at all, and Unmarshal refuses an input with that empty Type as unknown.
TEST(InputTest, DetectInputType) {
  struct Case {
    std::string data;
    std::string want;
  };
  const Case cases[] = {
      {"{\"a\": 1}", "json"},
      {" \n\t[1]", "json"},
      {"a: 1", "yaml"},
      {"- {a: 1}", "yaml"},
      {"", ""},
      {" \n\t ", ""},
      {"null", "yaml"},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectInputType(c.data), c.want) << "data: " << c.data;
}

// YAML documents that must decode, many of them in spellings that JSON does not have: merge keys,
// aliases, hexadecimal and octal numbers, block strings and field numbers as keys. What a plain
// scalar means depends on the field it is for: "0123" stays text for the string field id, while
// 0o17 for f_uint32 is the number 15.
TEST(InputTest, YAMLDocuments) {
  struct Case {
    std::string name;
    std::string yaml;
    std::string want;  // text format of the Rich message
  };
  // The timestamp row shows the offset being applied: 10:00:00.5 at +02:00 is 08:00:00.5 in UTC,
  // which is 1714550400 seconds and 500000000 nanos. For integer fields the value counts and not
  // its spelling: 1_000 gives 1000, 4.0E+2 gives 400, and -0.0 gives 0, which the expected message
  // leaves out. The merge row "<<: [{size: 3}, *base]" collects size from the first mapping and
  // name and color from the second.
  const Case cases[] = {
      {"enum in lower case", "color: dark_blue", "color: DARK_BLUE"},
      {"enum in a list, a map and a nested message",
       "colors: [red, Green]\ncolor_by_code: {7: dark_BLUE}\nitems:\n  - color: green\n",
       "colors: RED colors: GREEN color_by_code {key: 7 value: DARK_BLUE} items {color: GREEN}"},
      {"enum by number", "color: 2", "color: GREEN"},
      {"merge keys bring the keys the mapping does not give",
       "items:\n  - &base {name: a, color: red}\n  - <<: *base\n    name: b\n  - {<<: [{size: 3}, *base]}\n",
       "items {name: 'a' color: RED} items {name: 'b' color: RED} items {name: 'a' color: RED size: 3}"},
      // The mapping's own keys replace what its merge key brings, of any
      // kind: what the key brings is read whole.
      {"what a merge key brings is replaced by the mapping's own",
       "<<: {id: [a, b], tags: [x], inner: [1]}\nid: c\ninner: {name: n}\n",
       "id: 'c' inner {name: 'n'} tags: 'x'"},
      {"fields by JSON name, schema name and number", "choiceText: a\nopt_count: 3\n2: the-id\n",
       "choice_text: 'a' opt_count: 3 id: 'the-id'"},
      {"64-bit integers as numbers or strings",
       "scalars: {f_int64: -9223372036854775808, f_uint64: '18446744073709551615', f_fixed64: "
       "0x10}",
       "scalars {f_int64: -9223372036854775808 f_uint64: 18446744073709551615 f_fixed64: 16}"},
      {"YAML number forms",
       "scalars: {f_int32: +7, f_sint32: 1_000, f_uint32: 0o17, f_double: .5, f_float: -.inf}",
       "scalars {f_int32: 7 f_sint32: 1000 f_uint32: 15 f_double: 0.5 f_float: -inf}"},
      {"plain scalars for strings stay text",
       "id: 0123\ntags: [true, 1.50, null-ish, ~x]\nlabels: {a: 1, b: no}\n",
       "id: '0123' tags: 'true' tags: '1.50' tags: 'null-ish' tags: '~x' labels {key: 'a' value: "
       "'1'} labels {key: 'b' value: 'no'}"},
      {"booleans in any YAML case", "scalars: {f_bool: True}\nflags: {TRUE: a, false: b}",
       "scalars {f_bool: true} flags {key: true value: 'a'} flags {key: false value: 'b'}"},
      {"bytes in base64", "scalars: {f_bytes: aGk=}", "scalars {f_bytes: 'hi'}"},
      {"map keys of integer fields", "by_id: {-4: {name: x}, 0x10: {}}\ncounters: {'5': 6}",
       "by_id {key: -4 value {name: 'x'}} by_id {key: 16 value {}} counters {key: 5 value: 6}"},
      {"nulls leave fields unset", "inner: null\nid: ~\nnumbers:\n", ""},
      {"empty document", "# nothing here\n", ""},
      {"aliases repeat their node", "tags: [&t x, *t]\ninner: &i {name: n}\nchoice_inner: *i\n",
       "tags: 'x' tags: 'x' inner {name: 'n'} choice_inner {name: 'n'}"},
      {"multi-line strings", "id: |\n  line1\n  line2\ntags:\n  - \"a\\tb\"\n  - 'it''s'\n",
       "id: 'line1\\nline2\\n' tags: 'a\\tb' tags: \"it's\""},
      {"well-known types",
       "well_known:\n"
       "  timestamp: 2024-05-01T10:00:00.5+02:00\n"
       "  duration: 1.5s\n"
       "  field_mask: spec.bootDisk,metadata\n"
       "  int64_value: 5\n"
       "  bool_value: false\n"
       "  string_value: 12\n"
       "  double_value: -.Inf\n"
       "  details: {a: 1, b: [x, true, null], c: {d: '2'}}\n"
       "  value: 0x10\n"
       "  list_value: [1.5, yes]\n"
       "  values: {v: ~}\n"
       "  empty: {}\n",
       "well_known {timestamp {seconds: 1714550400 nanos: 500000000} duration {seconds: 1 nanos: "
       "500000000} field_mask {paths: 'spec.boot_disk' paths: 'metadata'} int64_value {value: 5} "
       "bool_value {} string_value {value: '12'} double_value {value: -inf} details {fields {key: "
       "'a' value {number_value: 1}} fields {key: 'b' value {list_value {values {string_value: "
       "'x'} values {bool_value: true} values {null_value: NULL_VALUE}}}} fields {key: 'c' value "
       "{struct_value {fields {key: 'd' value {string_value: '2'}}}}}} value {number_value: 16} "
       "list_value {values {number_value: 1.5} values {string_value: 'yes'}} values {key: 'v' "
       "value {null_value: NULL_VALUE}} empty {}}"},
      {"Any of a message, enum folded inside",
       "anys:\n  - '@type': type.googleapis.com/tarvix.marshaltest.Inner\n    color: red\n    "
       "size: 3\n",
       "anys {[type.googleapis.com/tarvix.marshaltest.Inner] {color: RED size: 3}}"},
      {"one document between document markers", "---\nid: a\n...\n---\n", "id: 'a'"},
      {"closed quotes last, with escaped and doubled quotes",
       "tags: [\"a\\\"b\"]\nid: 'it''s\n  more'\n", "tags: 'a\"b' id: \"it's more\""},
      {"integers written as other numbers", "scalars: {f_int64: 1e3, f_uint32: 4.0E+2, f_int32: -0.0}",
       "scalars {f_int64: 1000 f_uint32: 400}"},
      {"Any of a well-known type and of Empty",
       "anys:\n  - {'@type': type.googleapis.com/google.protobuf.Duration, value: 2s}\n"
       "  - {'@type': type.googleapis.com/google.protobuf.Empty, value: {}}\n",
       "anys {[type.googleapis.com/google.protobuf.Duration] {seconds: 2}} "
       "anys {[type.googleapis.com/google.protobuf.Empty] {}}"},
      // The escapes other YAML writers use for these characters.
      {"next line and no-break space escapes", "id: \"a\\Nb\\_c\"\nlabels: {\"k\\N\": \"\\_\"}\n",
       "id: 'a\\302\\205b\\302\\240c' labels {key: 'k\\302\\205' value: '\\302\\240'}"},
      {"the same escapes in UTF-16",
       yamldoc::testing::WideText("id: \"a\\Nb\\_c\"\nlabels: {\"k\\N\": \"\\_\"}\n", 2, false),
       "id: 'a\\302\\205b\\302\\240c' labels {key: 'k\\302\\205' value: '\\302\\240'}"},
  };
  // The decoded message starts empty for each row, so a field that shows up in it can only have
  // come from that row's document.
  for (const Case& c : cases) ExpectDecodes(c.name, YAML(c.yaml), c.want);
}

// JSON documents that must decode, with the freedoms the mapping gives: names in either form,
// numbers as strings, enum values by number, null for a field that stays unset. A byte order mark
// and white space around the object are skipped. Enum names in other letter cases are tested
// apart, in the table that is read as both JSON and YAML.
TEST(InputTest, JSONDocuments) {
  struct Case {
    std::string name;
    std::string json;
    std::string want;
  };
  const Case cases[] = {
      {"names in both forms, exact enum names and numbers",
       R"({"choiceText": "a", "opt_count": 3, "color": "RED", "colors": [2]})",
       "choice_text: 'a' opt_count: 3 color: RED colors: GREEN"},
      {"64-bit integers keep every digit",
       R"({"scalars": {"f_int64": 9223372036854775807, "f_uint64": "18446744073709551615"}})",
       "scalars {f_int64: 9223372036854775807 f_uint64: 18446744073709551615}"},
      {"Any of Empty as the writer puts it",
       R"({"anys": [{"@type": "type.googleapis.com/google.protobuf.Empty", "value": {}}]})",
       "anys {[type.googleapis.com/google.protobuf.Empty] {}}"},
      {"Any of an Any of a well-known type",
       R"({"anys": [{"@type": "type.googleapis.com/google.protobuf.Any", "value": )"
       R"({"@type": "type.googleapis.com/google.protobuf.Duration", "value": "1.5s"}}]})",
       "anys {[type.googleapis.com/google.protobuf.Any] {[type.googleapis.com/google.protobuf.Duration] "
       "{seconds: 1 nanos: 500000000}}}"},
      {"top-level array text is no message", R"({"tags": ["[x]"]})", "tags: '[x]'"},
      {"escapes, a surrogate pair among them", R"({"id": "a\u00e9\ud83d\ude00\n\"\/\\\t", "tags": []})",
       "id: 'a\\303\\251\\360\\237\\230\\200\\n\"/\\\\\\t'"},
      {"white space of every kind and a byte order mark", "\xEF\xBB\xBF\r\n{ \"id\"\t:\r\"a\" }\r\n",
       "id: 'a'"},
      {"numbers as strings, enum numbers and null as the mapping allows",
       R"({"scalars": {"f_double": "1.5", "f_float": "-Infinity", "f_int32": "7"}, "color": 2, "inner": null})",
       "scalars {f_double: 1.5 f_float: -inf f_int32: 7} color: GREEN"},
      {"integral numbers for integer fields, exactly",
       R"({"scalars": {"f_int64": -9.223372036854775808e18, "f_int32": 2.5e1, "f_uint64": "1.8446744073709551615e19",
          "f_uint32": 0.0042e6}})",
       "scalars {f_int64: -9223372036854775808 f_int32: 25 f_uint64: 18446744073709551615 f_uint32: 4200}"},
  };
  for (const Case& c : cases) ExpectDecodes(c.name, JSON(c.json), c.want);
}

// Enum names and durations as help and the flags write them read the same
// in every kind of document: a JSON one, a YAML one, a flag's JSON value.
TEST(InputTest, ValuesAsHelpAndTheFlagsWriteThem) {
  struct Case {
    std::string name;
    std::string json;  // a JSON document; its YAML form is the same text
    std::string want;
  };
  // Durations are summed over their units: "2h30m10s" is 7200 + 1800 + 10 = 9010 seconds. In
  // "-1m0.5s" the sign covers the whole value, so both parts come out negative, -60 seconds and
  // -500000000 nanos. A double too small to hold, 1e-400, becomes 0 here, whereas DecodingErrors
  // has the same number refused for an integer field. Leading zeros in a string of digits do not
  // make it octal: "-0010" is -10.
  const Case cases[] = {
      {"enum names in lower case, in a list, a map and a nested message",
       R"({"color": "dark_blue", "colors": ["red", "Green"], "color_by_code": {"7": "green"},
           "items": [{"color": "red"}]})",
       "color: DARK_BLUE colors: RED colors: GREEN color_by_code {key: 7 value: GREEN} items {color: RED}"},
      {"an enum number as a string that names a value", R"({"color": "2"})", "color: GREEN"},
      {"an enum number written as another number", R"({"colors": [2.0, 3e0]})", "colors: GREEN colors: DARK_BLUE"},
      {"an enum number no value has", R"({"color": 99})", "color: 99"},
      {"durations as the flags take them",
       R"({"well_known": {"duration": "2h30m10s"},
           "anys": [{"@type": "type.googleapis.com/google.protobuf.Duration", "value": "-1m0.5s"}]})",
       "well_known {duration {seconds: 9010}} anys {[type.googleapis.com/google.protobuf.Duration] {seconds: -60 "
       "nanos: -500000000}}"},
      {"durations in seconds", R"({"well_known": {"duration": "9010.000000001s"}})",
       "well_known {duration {seconds: 9010 nanos: 1}}"},
      {"the longest duration", R"({"well_known": {"duration": "-315576000000s"}})",
       "well_known {duration {seconds: -315576000000}}"},
      {"durations below a second", R"({"well_known": {"duration": "300ms"}})",
       "well_known {duration {nanos: 300000000}}"},
      {"one member of a oneof, the other null", R"({"choice_text": null, "choiceInner": {"name": "a"}})",
       "choice_inner {name: 'a'}"},
      {"numbers at the ends of their ranges",
       R"({"scalars": {"f_float": 3.4028235e38, "f_double": -1.7976931348623157e308},
           "well_known": {"value": 1e-400}})",
       "scalars {f_float: 3.4028235e38 f_double: -1.7976931348623157e308} well_known {value {number_value: 0}}"},
      {"64-bit integers as strings of digits with leading zeros, in decimal",
       R"({"scalars": {"f_int64": "-0010", "f_uint64": "0018446744073709551615", "f_int32": "000"}})",
       "scalars {f_int64: -10 f_uint64: 18446744073709551615}"},
      {"null in a map of values, which holds it as a value", R"({"well_known": {"values": {"a": null}}})",
       "well_known {values {key: 'a' value {null_value: NULL_VALUE}}}"},
      {"null in a list of values, which holds it as a value", R"({"well_known": {"list_value": [1, null]}})",
       "well_known {list_value {values {number_value: 1} values {null_value: NULL_VALUE}}}"},
      {"base64 in either alphabet, padded or not", R"({"blobs": ["aGk=", "aGk", "-_8", "+/8="]})",
       R"(blobs: "hi" blobs: "hi" blobs: "\373\377" blobs: "\373\377")"},
  };
  // Flow style in YAML accepts these JSON texts as they stand, so the same bytes go through both
  // readers and must give the same message. The suffix on the name tells which reader failed. A
  // row added here has to be valid in both syntaxes and mean the same in both.
  for (const Case& c : cases) {
    ExpectDecodes(c.name + " (JSON)", JSON(c.json), c.want);
    ExpectDecodes(c.name + " (YAML)", YAML(c.json), c.want);
  }
  // The third way in is the value of a flag. The text is only the list for one field, not a whole
  // object, and the elements are Anys, so the enum name in lower case and the duration in hours
  // have to be understood inside a type that is known only from "@type".
  Rich m;
  Error err = UnmarshalJSONFlag(&m, "anys", "flag-name",
                                R"([{"@type": "type.googleapis.com/tarvix.marshaltest.Inner", "color": "dark_blue"},
                                    {"@type": "type.googleapis.com/google.protobuf.Duration", "value": "2h30m10s"}])");
  ASSERT_FALSE(err) << err.Message();
  // Compares with printed text in place of a parsed message. The printer writes an Any with its
  // contents expanded, so a wrong type or a wrong value inside it is visible in the failure.
  EXPECT_EQ(m.ShortDebugString(),
            "anys { [type.googleapis.com/tarvix.marshaltest.Inner] { color: DARK_BLUE } } "
            "anys { [type.googleapis.com/google.protobuf.Duration] { seconds: 9010 } }");
}

// What protobuf's decoder alone used to refuse, in its own words and at the
// message around it, is refused before it: in the CLI's words, with the path
// as written and the place of the value, or of the key at fault.
TEST(InputTest, ValuesTheDecoderWouldRefuse) {
  // These three pieces are joined with each row's own text to form the full message. The list of
  // possible values gives the enum names in lower case and in a fixed order. DecodingErrors spells
  // the same list out by hand, so a value added to the Color enum has to be added in both places.
  const std::string json = "read protojson from file specified by --file: ";
  const std::string yaml = "read protoyaml from stdin: ";
  const std::string colors = "(possible values: color_unspecified|red|green|dark_blue)";
  struct Case {
    std::string name;
    Input in;
    std::string want;
  };
  // Columns count from 1 and point at the value, or at the key where the key is at fault. In
  // {"well_known": {"duration": "2h30"}} the inner brace is at column 16, the key at 17 and the
  // value at 29. Paths repeat the document's spelling, wellKnown or well_known, and count list
  // elements from 0. The range rows sit just past the limit that ValuesAsHelpAndTheFlagsWriteThem
  // accepts: 315576000001s here against 315576000000s there, 3.4028236e38 against 3.4028235e38.
  const Case cases[] = {
      {"a duration without its unit", JSON(R"({"well_known": {"duration": "2h30"}})"),
       json + "field well_known.duration: \"2h30\" is no duration such as \"2h30m10s\" or \"9010s\" at line 1, "
              "column 29"},
      {"a number for a duration in YAML", YAML("well_known:\n  duration: 30\n"),
       yaml + "field well_known.duration: \"30\" is no duration such as \"2h30m10s\" or \"9010s\" at line 2, "
              "column 13"},
      {"a unit the flags do not take", YAML("wellKnown: {duration: 1d}"),
       yaml + "field wellKnown.duration: \"1d\" is no duration such as \"2h30m10s\" or \"9010s\" at line 1, "
              "column 23"},
      {"a duration past its range", JSON(R"({"well_known": {"duration": "315576000001s"}})"),
       json + "field well_known.duration: \"315576000001s\" is out of the range of a duration at line 1, column 29"},
      {"a time that is none",
       JSON(R"({"wellKnown": {"timestamps": ["1970-01-31T02:30:59Z", "1970-02-31T00:00:00Z"]}})"),
       json + "field wellKnown.timestamps[1]: \"1970-02-31T00:00:00Z\" is no time such as \"1970-01-31T02:30:59Z\" "
              "at line 1, column 55"},
      {"base64 with too much padding", JSON(R"({"blobs": ["aGk="  , "aGk=="]})"),
       json + "field blobs[1]: \"aGk==\" is not base64 at line 1, column 22"},
      {"base64 with bits past its bytes", YAML("scalars: {f_bytes: aGl=}"),
       yaml + "field scalars.f_bytes: \"aGl=\" is not base64 at line 1, column 20"},
      {"bytes in a wrapper", JSON(R"({"wellKnown": {"bytesValue": "!!"}})"),
       json + "field wellKnown.bytesValue: \"!!\" is not base64 at line 1, column 30"},
      {"two members of a oneof", JSON("{\"choiceText\": \"a\",\n \"choice_inner\": {}}"),
       json + "field choice_inner: cannot be set together with \"choiceText\" (first at line 1, column 2) at line 2, "
              "column 2"},
      {"two members of a oneof in YAML", YAML("choice_inner: {}\n15: {}\n"),
       yaml + "field 15: given twice (first at line 1, column 1) at line 2, column 1"},
      {"two members of a oneof, one by number", YAML("choice_inner: {}\n14: a\n"),
       yaml + "field 14: cannot be set together with \"choice_inner\" (first at line 1, column 1) at line 2, "
              "column 1"},
      {"a float past its range", JSON(R"({"scalars": {"f_float": 3.4028236e38}})"),
       json + "field scalars.f_float: 3.4028236e38 is out of the float range at line 1, column 25"},
      {"a double past its range as a string", JSON(R"({"scalars": {"fDouble": "-1e400"}})"),
       json + "field scalars.fDouble: -1e400 is out of the double range at line 1, column 25"},
      {"a float wrapper past its range in YAML", YAML("well_known: {float_value: 1e39}"),
       yaml + "field well_known.float_value: 1e39 is out of the float range at line 1, column 27"},
      {"a number of a Struct past the double range", JSON(R"({"wellKnown": {"details": {"a": [1, 1e400]}}})"),
       json + "field wellKnown.details[\"a\"][1]: 1e400 is out of the double range at line 1, column 37"},
      {"an enum number past int32", JSON(R"({"color": 2147483648})"),
       json + "field color: 2147483648 is no value of tarvix.marshaltest.Color " + colors +
           " at line 1, column 11"},
      {"an enum number as a string that names no value", JSON(R"({"color": "99"})"),
       json + "field color: \"99\" is no value of tarvix.marshaltest.Color " + colors + " at line 1, column 11"},
      {"an enum fraction", YAML("colors: [1.5]"),
       yaml + "field colors[0]: 1.5 is no value of tarvix.marshaltest.Color " + colors + " at line 1, column 10"},
      {"an Any without its type", JSON(R"({"anys": [{}, {"name": "a"}]})"),
       json + "field anys[1]: an Any names the type of its value in \"@type\", which is missing at line 1, column 15"},
      {"an Any of a type the schema lacks", JSON(R"({"anys": [{"@type": "type.googleapis.com/tarvix.NoSuchType"}]})"),
       json + "field anys[0].@type: \"type.googleapis.com/tarvix.NoSuchType\" names no type of the schema (write "
              "\"type.googleapis.com/<type>\") at line 1, column 21"},
      {"an Any's type under another host", YAML("anys: [{'@type': example.com/tarvix.marshaltest.Inner}]"),
       yaml + "field anys[0].@type: \"example.com/tarvix.marshaltest.Inner\" names no type of the schema (write "
              "\"type.googleapis.com/<type>\") at line 1, column 18"},
      {"an Any's type as a number", JSON(R"({"anys": [{"@type": 7}]})"),
       json + "field anys[0].@type: expected a string, found a number at line 1, column 21"},
      {"a list for an enum", YAML("color: [red]"),
       yaml + "field color: expected a value of tarvix.marshaltest.Color " + colors +
           ", found a sequence at line 1, column 8"},
  };
  // Only the message text is compared. What a refused document has left in m is not looked at,
  // since a failure may leave it partly filled.
  for (const Case& c : cases) {
    Rich m;
    EXPECT_EQ(c.in.Unmarshal(&m).Message(), c.want) << c.name;
  }
}

// Where the decoder reads a time or base64 alone, what it takes the
// converter takes and what it refuses the converter refuses.
std::string Quoted(std::string_view text) {
  // The texts are put into JSON both for the decoder and for the converter, so they have to be
  // valid JSON strings first. A raw line feed, as in "aGk\n", would be refused as a fault of the
  // string before its base64 was looked at, and the comparison would prove nothing about base64.
  std::string out;
  marshal::AppendJSONString(out, text);
  return out;
}

// There is no column of expected results here: for each text the answer is what protobuf's own
// JSON decoder says. The two must agree on acceptance and refusal alike. A difference after a
// change of protobuf therefore means that the converter's rules for times or base64 no longer
// match the library it stands in front of.
TEST(InputTest, TimesAndBase64AsTheDecoderReadsThem) {
  // The texts lie around the edges of the time format: nine and ten digits of fraction, small
  // letters for T and Z, a blank in place of T, the first and last year, 29 February in a leap
  // year and in a common one, hour 24, no zone, and no time at all.
  const char* const times[] = {
      "1970-01-31T02:30:59Z", "1970-01-31T02:30:59+01:00", "1970-01-31T02:30:59.123456789Z",
      "1970-01-31T02:30:59.1234567891Z", "1970-01-31t02:30:59z", "1970-01-31 02:30:59Z", "0000-01-01T00:00:00Z",
      "0001-01-01T00:00:00Z", "9999-12-31T23:59:59.999999999Z", "1970-13-01T00:00:00Z", "2024-02-29T00:00:00Z",
      "2023-02-29T00:00:00Z", "1970-01-31T24:00:00Z", "1970-01-31T02:30:59", "", "now",
  };
  // The group "aGk" carries 18 bits for two bytes, which leaves two bits over. In "aGk=" they are
  // zero, while "aGl=" has a one among them. The other texts vary the padding, mix the two
  // alphabets in one string, put white space inside or at the end, stop after one letter, or use a
  // letter outside the alphabet.
  const char* const base64[] = {
      "", "aGk", "aGk=", "aGk==", "aGl=", "aG k=", "aG-_", "aG+/", "aG-/", "a", "aGk=aGk=", "=", "aGlh", "aGlh====",
      "aGk\n", "\xC3\xA9",
  };
  // Timestamp and BytesValue both have a plain string as their JSON form, so one quoted string is
  // a complete document for either. Taking the message as an rvalue reference lets the calls pass
  // a temporary of either type, and its contents are dropped because only success or failure is
  // asked.
  auto decoderTakes = [](pb::Message&& m, const std::string& text) {
    return pb::util::JsonStringToMessage(Quoted(text), &m).ok();
  };
  for (const char* t : times) {
    marshaltest::WellKnown m;
    // An Error converts to true when there is one, so the negation means that the text was
    // accepted. The field is a member of a larger message here, while the decoder reads the bare
    // type. The message around it is kept this small so that nothing but the value can be refused.
    const bool took = !JSON("{\"timestamp\": " + Quoted(t) + "}").Unmarshal(&m);
    EXPECT_EQ(took, decoderTakes(pb::Timestamp(), t)) << t;
  }
  // The same comparison for bytes: a plain bytes field on the converter's side, a BytesValue on
  // the decoder's, because a bytes field alone is not a message that could be decoded.
  for (const char* b : base64) {
    marshaltest::Scalars m;
    const bool took = !JSON("{\"f_bytes\": " + Quoted(b) + "}").Unmarshal(&m);
    EXPECT_EQ(took, decoderTakes(pb::BytesValue(), b)) << b;
  }
}

// A key that names no field, but one in another letter case or with a slip
// of a letter or two, is told the field it may have meant, in the form its
// spelling is closest to.
TEST(InputTest, UnknownFieldsSuggestTheClosest) {
  struct Case {
    std::string key;
    std::string suggestion;  // empty: none
  };
  // The distances decide which form is offered. "choice_txt" lacks one letter of choice_text but
  // differs from choiceText in two, so only the schema name is suggested. "wellknown" is one
  // change from wellKnown and one insertion from well_known, and with a tie both are named.
  // "ChoiceText" is one letter away from the JSON name and further from the schema name.
  const Case cases[] = {
      {"Inner", "\"inner\""},
      {"COLORS", ""},  // six letters in other case are six edits
      {"ChoiceText", "\"choiceText\""},
      {"choice_txt", "\"choice_text\""},
      {"wellknown", "\"wellKnown\" or \"well_known\""},
      {"tag", "\"tags\""},
      {"nothing_like_it", ""},
  };
  for (const Case& c : cases) {
    Rich m;
    // The key stands right after the opening brace, hence column 2 in each row. The value 1 plays
    // no part: a key that names no field gives it no type to be checked against. The suggestion
    // comes after the place, and without one the message ends at the column.
    const std::string want = "read protojson from file specified by --file: field " + c.key + ": unknown field \"" +
                             c.key + "\" in tarvix.marshaltest.Rich at line 1, column 2" +
                             (c.suggestion.empty() ? "" : "; did you mean " + c.suggestion + "?");
    EXPECT_EQ(JSON("{\"" + c.key + "\": 1}").Unmarshal(&m).Message(), want);
  }
}

// A name of any length is quoted by its first 40 characters, never cut
// inside one, and a name far longer than every field costs no search.
TEST(InputTest, LongNamesAreCutInRefusals) {
  // The cut keeps 40 characters and then adds the ellipsis, so a name of exactly 40 has to stand
  // without one and a name of 41 has to get it. The first two rows below test the two sides of
  // that limit.
  const std::string cut = std::string(40, 'a') + "…";
  const std::string letters = "\xC3\xA9";  // two bytes, one character
  std::string cutLetters;
  // Forty letters of two bytes are 80 bytes. A cut that counted bytes would stop after 20 of them,
  // and one at an odd byte would split a letter and leave invalid UTF-8 in the message.
  for (int i = 0; i < 40; ++i) cutLetters += letters;
  cutLetters += "…";
  std::string manyLetters;
  for (int i = 0; i < 1000; ++i) manyLetters += letters;
  const std::string json = "read protojson from file specified by --file: ";
  struct Case {
    std::string name;
    Input in;
    std::string want;
  };
  // Only the quoted name is shortened; places still count the whole text. In the labels row the
  // key's quote is at column 13, then come 1048576 letters, and the value stands at 17 + 1048576 =
  // 1048593. The YAML row writes its key with "?", because YAML allows a key without that sign at
  // most 1024 characters.
  const Case cases[] = {
      {"40 characters stand whole", JSON("{\"" + std::string(40, 'a') + "\": 1}"),
       json + "field " + std::string(40, 'a') + ": unknown field \"" + std::string(40, 'a') +
           "\" in tarvix.marshaltest.Rich at line 1, column 2"},
      {"41 are cut", JSON("{\"" + std::string(41, 'a') + "\": 1}"),
       json + "field " + cut + ": unknown field \"" + cut + "\" in tarvix.marshaltest.Rich at line 1, column 2"},
      {"a megabyte", JSON("{\"" + std::string(1 << 20, 'a') + "\": 1}"),
       json + "field " + cut + ": unknown field \"" + cut + "\" in tarvix.marshaltest.Rich at line 1, column 2"},
      {"a nested name", YAML("inner:\n  ? " + std::string(1 << 20, 'a') + "\n  : 1\n"),
       "read protoyaml from stdin: field inner." + cut + ": unknown field \"" + cut +
           "\" in tarvix.marshaltest.Inner at line 2, column 5"},
      {"a map key in the path", JSON("{\"labels\": {\"" + std::string(1 << 20, 'a') + "\": 5}}"),
       json + "field labels[\"" + cut + "\"]: expected a string, found a number at line 1, column " +
           std::to_string(17 + (1 << 20))},
      {"a key in an Any",
       JSON(R"({"anys": [{"@type": "type.googleapis.com/google.protobuf.Duration", ")" + std::string(1 << 20, 'a') +
            R"(": "1s"}]})"),
       json + "field anys[0]." + cut + ": unknown field \"" + cut + "\" in google.protobuf.Any at line 1, column 69"},
  };
  for (const Case& c : cases) {
    Rich m;
    EXPECT_EQ(c.in.Unmarshal(&m).Message(), c.want) << c.name;
  }
  // A word of two-byte letters is within half its bytes of every short
  // name, all at one distance: all of them are offered, the word cut.
  Rich m;
  // Only the start is compared, since the rest lists further field names of Rich and would change
  // with the schema. The prefix still shows that both mentions of the key are cut after 40 letters
  // and that the suggestions begin with "anys".
  const std::string said = JSON("{\"" + manyLetters + "\": 1}").Unmarshal(&m).Message();
  EXPECT_TRUE(said.starts_with(json + "field " + cutLetters + ": unknown field \"" + cutLetters +
                               "\" in tarvix.marshaltest.Rich at line 1, column 2; did you mean \"anys\" or "))
      << said;
  // The key alone is 2000 bytes, so a message that quoted it whole anywhere, even after the part
  // compared above, could not stay below 1000.
  EXPECT_LT(said.size(), 1000u) << said;
}


// Nine levels of ten aliases each: a billion strings in a few hundred bytes.
std::string AliasBomb() {
  std::string yaml = "tags: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
  // An alias can only name an anchor that stands before it, so the levels have to be written
  // upwards. The loop ends at l8, nine levels together with l0.
  for (int level = 1; level < 9; ++level) {
    yaml += "k" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) yaml += (i > 0 ? ", *l" : "*l") + std::to_string(level - 1);
    yaml += "]\n";
  }
  return yaml;
}

// The readers keep no members of a container the converter refuses for its
// kind; what is refused, and where, stays as the converter says it, and
// the shapes the fields take are read whole.
TEST(InputTest, ContainersOfTheWrongKind) {
  struct Case {
    std::string name;
    std::string yaml;
    std::string want;  // the error after "read protoyaml from stdin: "
  };
  const Case cases[] = {
      {"a list for a message", "id: a\ninner: [{name: x}, [1]]\n",
       "field inner: expected a mapping, found a sequence at line 2, column 8"},
      {"a list for a string", "id: [a, b]\n", "field id: expected a string, found a sequence at line 1, column 5"},
      {"a mapping for a list", "numbers: {a: [1]}\n",
       "field numbers: expected a sequence, found a mapping at line 1, column 10"},
      {"a list for a map", "labels: [a]\n", "field labels: expected a mapping, found a sequence at line 1, column 9"},
      {"a list in a list of messages", "items: [{name: a}, [b]]\n",
       "field items[1]: expected a mapping, found a sequence at line 1, column 20"},
      {"a list for a message in a map", "byId: {1: [x]}\n",
       "field byId[\"1\"]: expected a mapping, found a sequence at line 1, column 11"},
      {"a list for a timestamp", "wellKnown: {timestamp: [1]}\n",
       "field wellKnown.timestamp: expected a string, found a sequence at line 1, column 24"},
      {"a field by number", "4: [x]\n", "field 4: expected a mapping, found a sequence at line 1, column 4"},
      // What an anchor in such a container stands for is not needed: the
      // container is refused first.
      {"an anchor inside, aliased later", "inner: [&a {name: x}]\nitems: [*a]\n",
       "field inner: expected a mapping, found a sequence at line 1, column 8"},
      // An alias stands where it is written, whatever it stands for.
      {"an alias of a list for a message", "tags: &t [a]\ninner: *t\n",
       "field inner: expected a mapping, found a sequence at line 2, column 8"},
      // The reading ends at the container's bracket: what follows it, a
      // fault of the text or a long list, is never read.
      {"a fault of the text after it", "inner: [1, 2]\nid: [\n",
       "field inner: expected a mapping, found a sequence at line 1, column 8"},
  };
  for (const Case& c : cases) {
    Rich msg;
    Error err = YAML(c.yaml).Unmarshal(&msg);
    // A document that decodes although it should not gives the empty string here, so it fails
    // against the expected refusal with the row's name.
    EXPECT_EQ(err ? err.Message() : "", "read protoyaml from stdin: " + c.want) << c.name;
  }
  // The JSON reader differs from the YAML one in what comes first. It goes on through the text
  // after a member of the wrong kind, so a fault of the syntax inside or after that member is
  // reported in place of the wrong kind. In {"inner": [1, 2,, 3]} the message names the second
  // comma at column 17 and says nothing of inner. A list in place of the whole request is another
  // matter: DecodingErrors has it refused at its bracket.
  const Case jsonCases[] = {
      {"a list for a message", R"({"id": "a", "inner": [{"name": "x"}, [1]]})",
       "field inner: expected an object, found a list at line 1, column 22"},
      {"an object for a list", R"({"numbers": {"a": [1]}})",
       "field numbers: expected a list, found an object at line 1, column 13"},
      {"a list in a list of messages", R"({"items": [{"name": "a"}, ["b"]]})",
       "field items[1]: expected an object, found a list at line 1, column 27"},
      // What is not kept is still read as strictly.
      {"a fault of the text inside it", R"({"inner": [1, 2,, 3]})",
       "line 1, column 17: expected a value, found ','"},
      {"a fault of the text after it", R"({"inner": [1, 2], "id": })",
       "line 1, column 25: expected a value, found '}'"},
  };
  for (const Case& c : jsonCases) {
    Rich msg;
    // The member called yaml holds JSON text in this second table, which reuses the struct of the
    // first.
    Error err = JSON(c.yaml).Unmarshal(&msg);
    EXPECT_EQ(err ? err.Message() : "", "read protojson from file specified by --file: " + c.want) << c.name;
  }
  // The counterpart to the refusals: Value, ListValue and Struct take lists inside lists and lists
  // under any key. A reader that dropped the members of containers too eagerly would give empty
  // values here without an error, so the contents are compared and not just the success.
  ExpectDecodes("lists where lists go",
                YAML("numbers: [1, 2]\nitems: [{name: a}]\nwellKnown: {listValue: [[1]], value: [a], details: {x: [1]}}\n"),
                "numbers: [1, 2] items {name: 'a'} well_known {list_value {values {list_value {values {number_value: "
                "1}}}} value {list_value {values {string_value: 'a'}}} details {fields {key: 'x' value {list_value "
                "{values {number_value: 1}}}}}}");
}

// The bounds hold no real document back: long lists where lists stand, deep
// but legal nesting, and aliases used as they are meant to be are read whole.
TEST(InputTest, LargeLegalDocumentsAreRead) {
  constexpr int kCount = 300'000;
  std::string flow;
  std::string block;
  // Both spellings of the list are built in one pass, so the flow, block and JSON documents hold
  // the same numbers. The remainder keeps each element to at most two digits while still letting
  // the last one be checked: 299999 % 100 is 99.
  for (int i = 0; i < kCount; ++i) {
    flow += (i > 0 ? ", " : "") + std::to_string(i % 100);
    block += "  - " + std::to_string(i % 100) + "\n";
  }
  const Input inputs[] = {YAML("numbers: [" + flow + "]\n"), YAML("numbers:\n" + block),
                          JSON("{\"numbers\": [" + flow + "]}")};
  for (const Input& in : inputs) {
    Rich msg;
    Error err = in.Unmarshal(&msg);
    ASSERT_FALSE(err) << in.Type << ": " << err.Message();
    EXPECT_EQ(msg.numbers_size(), kCount) << in.Type;
    EXPECT_EQ(msg.numbers(kCount - 1), (kCount - 1) % 100) << in.Type;
  }
  // Twenty thousand items that share one anchored message.
  std::string items = "inner: &n {name: shared}\nitems:\n";
  // Each alias stands for a mapping of one short field, so the document grows only a little
  // through them. The bound on aliases has to tell this from AliasBomb, which uses far fewer of
  // them: it cannot be a plain limit on how many aliases a document holds.
  for (int i = 0; i < 20'000; ++i) items += "  - *n\n";
  Rich msg;
  Error err = YAML(items).Unmarshal(&msg);
  ASSERT_FALSE(err) << err.Message();
  // The count shows that no alias was left out, and the name of the last item that it was filled
  // from the anchored mapping and not left as an empty message.
  EXPECT_EQ(msg.items_size(), 20'000);
  EXPECT_EQ(msg.items(19'999).name(), "shared");
}

// One row for each way a document can be refused, with the full text. Faults of the text itself
// carry only "line L, column C:" at the front, while refusals by the mapping name the field first
// and the place at the end. That difference tells which stage refused it. The row with an empty
// expectation is the one document that must decode: what follows its first document is blank or
// null.
TEST(InputTest, DecodingErrors) {
  struct Case {
    std::string name;
    // A whole Input, so that a row can choose reader, source and kind. The blank document needs
    // this: its Type is empty, as DetectInputType would give it, and the refusal has neither a
    // source nor a place. Texts with a NUL byte are built with an explicit length, because a
    // string made from a plain literal would end at that byte and the test would pass over it.
    Input in;
    std::string want;
  };
  // The two rows on deep nesting agree on one limit. The JSON text opens an object and then
  // brackets from column 7, so column 406 is the 400th bracket and the 401st open container. In
  // YAML three mappings are open before the brackets start at column 8, and column 405 is the
  // 398th bracket, again the 401st container. A change of the limit moves both columns by the same
  // amount.
  const Case cases[] = {
      {"YAML unknown field", YAML("id: a\nnme: x\n"),
       "read protoyaml from stdin: field nme: unknown field \"nme\" in tarvix.marshaltest.Rich at line 2, "
       "column 1"},
      {"YAML unknown nested field", YAML("items:\n  - name: a\n    colour: red\n"),
       "read protoyaml from stdin: field items[0].colour: unknown field \"colour\" in tarvix.marshaltest.Inner at "
       "line 3, column 5; did you mean \"color\"?"},
      {"YAML unknown field number", YAML("99: x"),
       "read protoyaml from stdin: field 99: unknown field \"99\" in tarvix.marshaltest.Rich at line 1, "
       "column 1"},
      {"YAML unknown field in an Any",
       YAML("anys: [{'@type': type.googleapis.com/tarvix.marshaltest.Inner, nam: x}]"),
       "read protoyaml from stdin: field anys[0].nam: unknown field \"nam\" in tarvix.marshaltest.Inner at "
       "line 1, column 64; did you mean \"name\"?"},
      {"YAML well-known type in an Any with a stray key",
       YAML("anys: [{'@type': type.googleapis.com/google.protobuf.Duration, value: 1s, x: 1}]"),
       "read protoyaml from stdin: field anys[0].x: unknown field \"x\" in google.protobuf.Any at line 1, "
       "column 75"},
      {"JSON well-known type in an Any with its value misspelt",
       JSON(R"({"anys": [{"@type": "type.googleapis.com/google.protobuf.Duration", "Value": "1s"}]})"),
       "read protojson from file specified by --file: field anys[0].Value: unknown field \"Value\" in "
       "google.protobuf.Any at line 1, column 69; did you mean \"value\"?"},
      {"YAML enum name that does not exist", YAML("color: purple"),
       "read protoyaml from stdin: field color: \"purple\" is no value of tarvix.marshaltest.Color (possible "
       "values: color_unspecified|red|green|dark_blue) at line 1, column 8"},
      {"YAML wrong scalar for an integer", YAML("numbers: [1, two]"),
       "read protoyaml from stdin: field numbers[1]: expected an integer, found an unquoted scalar at line 1, "
       "column 14"},
      {"YAML syntax", YAML("id: a: b"),
       "read protoyaml from stdin: line 1, column 6: mapping values are not allowed in this context"},
      {"YAML key that is a mapping", YAML("? {a: 1}\n: x\n"),
       "read protoyaml from stdin: a field name must be a scalar at line 1, column 3"},
      {"YAML nested too deeply", YAML("well_known:\n  details:\n    k: " + std::string(3000, '[')),
       "read protoyaml from stdin: line 3, column 405: the document nests too deeply"},
      {"YAML a list for the request", YAML(std::string(3000, '[')),
       "read protoyaml from stdin: expected a mapping, found a sequence at line 1, column 1"},
      {"YAML aliases that expand beyond measure", YAML(AliasBomb()),
       "read protoyaml from stdin: line 5, column 45: the document expands too much through "
       "aliases"},
      {"JSON unknown field", JSON(R"({"id": "a", "inner": {"nme": "x"}})"),
       "read protojson from file specified by --file: field inner.nme: unknown field \"nme\" in "
       "tarvix.marshaltest.Inner at line 1, column 23; did you mean \"name\"?"},
      {"JSON enum name that does not exist", JSON(R"({"colors": ["red", "Purple"]})"),
       "read protojson from file specified by --file: field colors[1]: \"Purple\" is no value of "
       "tarvix.marshaltest.Color (possible values: color_unspecified|red|green|dark_blue) at line 1, column 20"},
      {"JSON number for a string field", JSON(R"({"id": 5})"),
       "read protojson from file specified by --file: field id: expected a string, found a number at line 1, "
       "column 8"},
      {"JSON syntax", JSON(R"({"id": })"),
       "read protojson from file specified by --file: line 1, column 8: expected a value, found '}'"},
      {"JSON list for the request", JSON("[]"),
       "read protojson from file specified by --file: expected an object, found a list at line 1, column 1"},
      // A list is refused at its first byte, so what is wrong further on is
      // never read.
      {"JSON list for the request, unfinished", JSON("\n  [0, 0, 0,"),
       "read protojson from file specified by --file: expected an object, found a list at line 2, column 3"},
      {"YAML list for the request", YAML("- a\n"),
       "read protoyaml from stdin: expected a mapping, found a sequence at line 1, column 1"},
      {"YAML list for the request, unfinished", YAML("---\n  - a\n  - [b,"),
       "read protoyaml from stdin: expected a mapping, found a sequence at line 2, column 3"},
      {"blank document", Input{" \n", "file specified by --file", ""}, "unknown input type: "},
      // Numbers that are not integers of the field's type are refused, not
      // rounded or clamped on the way.
      {"JSON integer below int64", JSON(R"({"scalars": {"f_int64": -9223372036854775809}})"),
       "read protojson from file specified by --file: field scalars.f_int64: -9223372036854775809 is out of the "
       "int64 range at line 1, column 25"},
      {"JSON integer below int64 as text", JSON(R"({"scalars": {"f_sint64": "-9223372036854776832"}})"),
       "read protojson from file specified by --file: field scalars.f_sint64: -9223372036854776832 is out of the "
       "int64 range at line 1, column 26"},
      {"JSON tiny fraction", JSON(R"({"numbers": [1e-400]})"),
       "read protojson from file specified by --file: field numbers[0]: 1e-400 is not an integer at line 1, "
       "column 14"},
      {"JSON decimal with a long run of zeros", JSON("{\"numbers\": [0." + std::string(100000, '0') + "1]}"),
       "read protojson from file specified by --file: field numbers[0]: 0." + std::string(38, '0') +
           "… is not an integer at line 1, column 14"},
      {"JSON integer past every range", JSON(R"({"scalars": {"f_uint64": 1234567890123456789012345}})"),
       "read protojson from file specified by --file: field scalars.f_uint64: 1234567890123456789012345 is out of "
       "the uint64 range at line 1, column 26"},
      {"JSON negative for an unsigned field", JSON(R"({"scalars": {"f_uint32": -1}})"),
       "read protojson from file specified by --file: field scalars.f_uint32: -1 is out of the uint32 range at "
       "line 1, column 26"},
      {"JSON fraction in a wrapper", JSON(R"({"wellKnown": {"int64Value": 1.5}})"),
       "read protojson from file specified by --file: field wellKnown.int64Value: 1.5 is not an integer at line 1, "
       "column 30"},
      {"YAML integer past int32", YAML("scalars: {f_int32: 2147483648}"),
       "read protoyaml from stdin: field scalars.f_int32: 2147483648 is out of the int32 range at line 1, column "
       "20"},
      {"YAML fraction", YAML("opt_count: 1.5"),
       "read protoyaml from stdin: field opt_count: 1.5 is not an integer at line 1, column 12"},
      // The JSON reader's own refusals: the place, what it expected, and
      // nothing of the text quoted.
      {"JSON a missing comma on a later line", JSON("{\n  \"metadata\": {\n    \"name\": \"n3\"\n    \"labels\": {}\n  }\n}\n"),
       "read protojson from file specified by --file: line 4, column 5: expected ',' or '}', found a string"},
      {"JSON a comma before the end of a list", JSON(R"({"tags": ["a",]})"),
       "read protojson from file specified by --file: line 1, column 15: expected a value, found ']'"},
      {"JSON a line break inside a string", JSON("{\"id\": \"a\nb\"}"),
       "read protojson from file specified by --file: line 1, column 10: a control character (a line break, a tab) "
       "must be escaped inside a string"},
      {"JSON a string without its end", JSON("{\"id\": \"abc"),
       "read protojson from file specified by --file: line 1, column 8: the string that starts here has no closing "
       "quote"},
      {"JSON a short unicode escape", JSON(R"({"id": "\u12"})"),
       "read protojson from file specified by --file: line 1, column 9: \\u must be followed by four hex digits"},
      {"JSON a lone surrogate escape", JSON(R"({"id": "a\ud800b"})"),
       "read protojson from file specified by --file: line 1, column 10: the escape is the first half of a "
       "surrogate pair without the second"},
      {"JSON a number with a leading zero", JSON(R"({"optCount": 012})"),
       "read protojson from file specified by --file: line 1, column 14: invalid number: a number does not start "
       "with 0"},
      {"JSON a value after the document", JSON("{}\n{}"),
       "read protojson from file specified by --file: line 2, column 1: expected the end of the text, found '{'"},
      {"JSON columns begin after a byte order mark", JSON("\xEF\xBB\xBF{\"id\" 1}"),
       "read protojson from file specified by --file: line 1, column 7: expected ':', found a number"},
      {"JSON nested too deeply", JSON("{\"a\": " + std::string(3000, '[')),
       "read protojson from file specified by --file: line 1, column 406: the document nests too deeply"},
      {"JSON null for the request", Input{"null", "file specified by --file", "json"},
       "read protojson from file specified by --file: expected an object, found null at line 1, column 1"},
      // Shapes the mapping refuses, with the path of the value.
      {"JSON a string for a bool", JSON(R"({"scalars": {"f_bool": "false"}})"),
       "read protojson from file specified by --file: field scalars.f_bool: expected true or false, found a string "
       "at line 1, column 24"},
      {"JSON a number for a bool", JSON(R"({"scalars": {"f_bool": 1}})"),
       "read protojson from file specified by --file: field scalars.f_bool: expected true or false, found a number "
       "at line 1, column 24"},
      {"YAML a quoted bool", YAML("scalars:\n  f_bool: 'true'\n"),
       "read protoyaml from stdin: field scalars.f_bool: expected true or false, found a quoted string at line 2, "
       "column 11"},
      {"JSON a text that is no number for a double", JSON(R"({"scalars": {"f_double": "1,5"}})"),
       "read protojson from file specified by --file: field scalars.f_double: expected a number, found a string at "
       "line 1, column 26"},
      {"JSON a bool for an enum", JSON(R"({"color": true})"),
       "read protojson from file specified by --file: field color: expected a value of tarvix.marshaltest.Color "
       "(possible values: color_unspecified|red|green|dark_blue), found a boolean at line 1, column 11"},
      {"JSON one value for a list of scalars", JSON(R"({"numbers": 4})"),
       "read protojson from file specified by --file: field numbers: expected a list, found a number at line 1, "
       "column 13"},
      {"JSON a list for a map", JSON(R"({"labels": [{"key": "a", "value": "b"}]})"),
       "read protojson from file specified by --file: field labels: expected an object, found a list at line 1, "
       "column 12"},
      {"JSON a list for a message", JSON(R"({"inner": [{"name": "a"}]})"),
       "read protojson from file specified by --file: field inner: expected an object, found a list at line 1, "
       "column 11"},
      {"JSON a field given twice", JSON("{\"id\": \"a\",\n \"id\": \"b\"}"),
       "read protojson from file specified by --file: field id: given twice (first at line 1, column 2) at line 2, "
       "column 2"},
      {"JSON a map key given twice", JSON(R"({"counters": {"5": 1, "5": 2}})"),
       "read protojson from file specified by --file: field counters[\"5\"]: given twice (first at line 1, column "
       "15) at line 1, column 23"},
      {"YAML a map key given twice in two forms", YAML("by_id: {0x10: {}, 16: {}}"),
       "read protoyaml from stdin: field by_id[\"16\"]: given twice (first at line 1, column 9) at line 1, column "
       "19"},
      {"JSON a null element of a list", JSON(R"({"tags": ["a", null, "b"]})"),
       "read protojson from file specified by --file: field tags[1]: expected a string, found null at line 1, "
       "column 16"},
      {"YAML a quoted merge key, which is a key", YAML("inner: {'<<': {name: a}}"),
       "read protoyaml from stdin: field inner.<<: unknown field \"<<\" in tarvix.marshaltest.Inner at line 1, column "
       "9"},
      {"YAML a merge key of a scalar", YAML("inner:\n  <<: a\n"),
       "read protoyaml from stdin: line 2, column 7: a merge key merges a mapping or a list of mappings"},
      {"YAML a map value left empty", YAML("labels:\n  a: x\n  b: ~\n"),
       "read protoyaml from stdin: field labels[\"b\"]: expected a string, found null at line 3, column 6"},
      {"YAML a map value left empty, after its key", YAML("labels:\n  a:\n  b: x\n"),
       "read protoyaml from stdin: field labels[\"a\"]: expected a string, found null at line 2, column 5"},
      {"JSON a null message in a map", JSON(R"({"by_id": {"1": null}})"),
       "read protojson from file specified by --file: field by_id[\"1\"]: expected an object, found null at line 1, "
       "column 17"},
      {"YAML a null item of a list", YAML("items:\n  - name: a\n  - ~\n  - name: b\n"),
       "read protoyaml from stdin: field items[1]: expected a mapping, found null at line 3, column 5"},
      {"JSON a map key given twice, once with a leading zero", JSON(R"({"counters": {"5": 1, "05": 2}})"),
       "read protojson from file specified by --file: field counters[\"05\"]: given twice (first at line 1, column "
       "15) at line 1, column 23"},
      {"JSON a map key that is no integer", JSON(R"({"by_id": {"1e3": {}}})"),
       "read protojson from file specified by --file: field by_id[\"1e3\"]: the key is not an integer at line 1, "
       "column 12"},
      {"YAML a map key past its range", YAML("counters: {9223372036854775808: 1}"),
       "read protoyaml from stdin: field counters[\"9223372036854775808\"]: the key is out of the int64 range at line "
       "1, column 12"},
      {"JSON a bool map key in other words", JSON(R"({"flags": {"yes": "a"}})"),
       "read protojson from file specified by --file: field flags[\"yes\"]: the key is not true or false at line 1, "
       "column 12"},
      {"JSON a key given twice in a Struct", JSON(R"({"wellKnown": {"details": {"a": 1, "a": 2}}})"),
       "read protojson from file specified by --file: field wellKnown.details[\"a\"]: given twice (first at line 1, "
       "column 28) at line 1, column 36"},
      // What the decoder alone can tell is told with the place as well.
      {"JSON a timestamp that is no time", JSON("{\"wellKnown\": {\n  \"timestamp\": \"yesterday\"}}"),
       "read protojson from file specified by --file: field wellKnown.timestamp: \"yesterday\" is no time such as "
       "\"1970-01-31T02:30:59Z\" at line 2, column 16"},
      // Nothing after the document may be dropped without a word.
      {"JSON data after a NUL byte", JSON(std::string("{\"id\": \"a\"}\0{\"id\": \"b\"}", 23)),
       "read protojson from file specified by --file: line 1, column 12: unexpected NUL byte"},
      {"YAML second document", YAML("id: a\n---\nid: b\n"),
       "read protoyaml from stdin: line 3, column 1: a second document; the input must hold one"},
      // A comma outside a flow collection begins no node.
      {"YAML comma outside a flow collection", YAML(", n\"value\":\n"),
       "read protoyaml from stdin: line 1, column 1: did not find expected node content"},
      {"YAML comma as a second document", YAML("id: a\n---\n,"),
       "read protoyaml from stdin: line 3, column 1: did not find expected node content"},
      {"YAML empty documents after the document", YAML("id: a\n---\n...\n---\n~\n"), ""},
      // An unclosed quote must not swallow the rest of the document, with or
      // without a line feed at the end: it is refused at the end of the
      // input, which names where the quote opens.
      {"YAML unclosed double quote before a final line feed", YAML("inner:\n  name: \"abc\n  size: 3\n"),
       "read protoyaml from stdin: line 4, column 1: found unexpected end of stream (while scanning a quoted scalar at "
       "line 2, column 9)"},
      {"YAML unclosed single quote before blank lines", YAML("id: 'abc\n\n  \n"),
       "read protoyaml from stdin: line 4, column 1: found unexpected end of stream (while scanning a quoted scalar at "
       "line 1, column 5)"},
      {"YAML unclosed tagged quote", YAML("id: !!str \"abc\\\"\n"),
       "read protoyaml from stdin: line 2, column 1: found unexpected end of stream (while scanning a quoted scalar at "
       "line 1, column 11)"},
      // A tag ends at a blank: a quote glued to it is refused.
      {"YAML unclosed quote right after a tag", YAML("inner:\n  name: !!str\"abc\n  size: 3\n"),
       "read protoyaml from stdin: line 2, column 14: did not find expected whitespace or line break (while scanning "
       "a tag at line 2, column 9)"},
      {"YAML unclosed quote after a tag and an anchor", YAML("id: &a !!str 'abc\nx: 1\n"),
       "read protoyaml from stdin: line 3, column 1: found unexpected end of stream (while scanning a quoted scalar at "
       "line 1, column 14)"},
      {"YAML unclosed quote after a byte order mark", YAML("\xEF\xBB\xBFid: \"abc\n"),
       "read protoyaml from stdin: line 2, column 1: found unexpected end of stream (while scanning a quoted scalar at "
       "line 1, column 5)"},
      {"YAML unclosed double quote at the very end", YAML("inner:\n  name: \"abc\n  size: 3"),
       "read protoyaml from stdin: line 3, column 10: found unexpected end of stream (while scanning a quoted scalar "
       "at line 2, column 9)"},
      {"YAML NUL byte", YAML(std::string("id: a\ninner: {name: x") + '\0' + "1}\n"),
       "read protoyaml from stdin: line 2, column 16: unexpected NUL byte"},
      {"YAML NUL byte at the end", YAML(std::string("id: a\0", 6)),
       "read protoyaml from stdin: line 1, column 6: unexpected NUL byte"},
      // Text that is not UTF-8, UTF-16 or UTF-32 is refused where it stands,
      // not sent as U+FFFD or as the bytes it is.
      {"YAML invalid UTF-8 in a value", YAML("id: a\ninner: {name: \"a\xff\"}\n"),
       "read protoyaml from stdin: line 2, column 17: invalid UTF-8"},
      {"YAML invalid UTF-8 in a key", YAML("\xff: ~\nid: a\n"),
       "read protoyaml from stdin: line 1, column 1: invalid UTF-8"},
      {"YAML encoded surrogate", YAML("id: a\xed\xb0\x80\n"),
       "read protoyaml from stdin: line 1, column 6: invalid UTF-8"},
      {"YAML lone surrogate in UTF-16",
       YAML(yamldoc::testing::WideText("id: a", 2, false) + std::string("\x00\xD8", 2)),
       "read protoyaml from stdin: line 1, column 6: invalid UTF-16"},
      {"YAML past U+10FFFF in UTF-32",
       YAML(yamldoc::testing::WideText("id: a", 4, true) + std::string("\0\x11\0\0", 4)),
       "read protoyaml from stdin: line 1, column 6: invalid UTF-32"},
      {"JSON invalid UTF-8", JSON("{\"id\": \"a\xc3\"}"),
       "read protojson from file specified by --file: line 1, column 10: invalid UTF-8"},
      {"JSON invalid UTF-8 on a later line", JSON("{\n  \"id\": \"a\",\n  \"inner\": {\"name\": \"\xc3\xa9\xff\"}\n}\n"),
       "read protojson from file specified by --file: line 3, column 24: invalid UTF-8"},
      {"JSON invalid UTF-8 before a NUL byte", JSON(std::string("{\"id\": \"\xf8\"}\0", 12)),
       "read protojson from file specified by --file: line 1, column 9: invalid UTF-8"},
      // Text in UTF-16 or UTF-32 without its byte order mark, as some tools
      // write it: what to do is said, not where a NUL byte stands.
      {"JSON in UTF-16LE without a mark", JSON(yamldoc::testing::WideText("{\"id\": \"a\"}", 2, false, false)),
       "read protojson from file specified by --file: the text is neither UTF-8 nor UTF-16 or UTF-32 that starts "
       "with a byte order mark (it looks like UTF-16LE without one): convert it to UTF-8 or add the mark"},
      {"JSON in UTF-32LE without a mark", JSON(yamldoc::testing::WideText("{\"id\": \"a\"}", 4, false, false)),
       "read protojson from file specified by --file: the text is neither UTF-8 nor UTF-16 or UTF-32 that starts "
       "with a byte order mark (it looks like UTF-32LE without one): convert it to UTF-8 or add the mark"},
      {"YAML in UTF-16BE without a mark", YAML(yamldoc::testing::WideText("id: a\n", 2, true, false)),
       "read protoyaml from stdin: the text is neither UTF-8 nor UTF-16 or UTF-32 that starts with a byte order "
       "mark (it looks like UTF-16BE without one): convert it to UTF-8 or add the mark"},
  };
  // Columns of the JSON reader count bytes, not letters: in the row with "\xc3\xa9\xff" the string
  // opens at column 21, the two-byte letter fills 22 and 23, and the bad byte is reported at 24. A
  // byte order mark is not counted. Values are cut like names, so the decimal with 100000 zeros is
  // quoted as "0.", 38 zeros and the ellipsis, 40 characters before the mark.
  for (const Case& c : cases) {
    Rich m;
    Error err = c.in.Unmarshal(&m);
    // The expectation goes against the message of the error without asking first whether there is
    // one, so a row with an empty want checks for success and the others fail if the document is
    // accepted.
    EXPECT_EQ(err.Message(), c.want) << c.name;
  }
}

// Anys that protobuf's decoder aborts the process on (a second "value" of a
// type with a JSON form of its own, a second "@type", an Any cut or in a
// looser syntax after its value) are refused before it sees them.
// A message of the schema's generated pool, by full name.
std::unique_ptr<pb::Message> NewMessage(const std::string& type) {
  const pb::Descriptor* d = schemadocs::FindMessageType(type);
  // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and so fit
  // only functions that return void. The failure is recorded here with the type's name, and the
  // null result below lets the caller stop the test before it uses the message.
  EXPECT_NE(d, nullptr) << type;
  // New on the prototype makes an empty message on the heap that belongs to the caller, so the
  // unique_ptr takes it over. The prototype itself is not owned here and must not be deleted.
  return d == nullptr ? nullptr : std::unique_ptr<pb::Message>(schemadocs::GeneratedPrototype(*d)->New());
}

// Where a refusal of a document or of a JSON flag quotes the value of a
// field marked secret, or of a field inside one, the value is hidden: the
// path, the type and the reason stay. Other fields' values are quoted.
TEST(InputTest, RefusalsHideTheValuesOfSecretFields) {
  // Used by several rows and by a flag below, which reach a marked field in different ways:
  // directly, as a field inside a marked message, as a value of a map, and as an element of a
  // list.
  const std::string kExample = "tarvix.example.compute.v1alpha1.TestSensitive";
  struct Case {
    std::string type;
    Input in;
    std::string want;
  };
  // The values that must not leak contain "hunter2" or "1234567", which the checks after the
  // loop's comparison search for. The int64 row is built the same way: 12345678901234567890123 is
  // too large for its field, and its digits begin with the searched number, so quoting even the
  // start of it would be noticed. Rows about the wrong kind of value name only the kind, "a
  // string" or "a number", whether or not the field is marked.
  const Case cases[] = {
      {"tarvix.kms.v1.SymmetricEncryptRequest", JSON(R"({"keyId": "k", "plaintext": "hunter2 my PIN!"})"),
       "read protojson from file specified by --file: field plaintext: \"**HIDDEN**\" is not base64 at line "
       "1, column 29"},
      {"tarvix.kms.v1.SymmetricEncryptRequest", YAML("keyId: k\nplaintext: hunter2 my PIN!\n"),
       "read protoyaml from stdin: field plaintext: \"**HIDDEN**\" is not base64 at line 2, column 12"},
      {"tarvix.iam.v1.RevokeStaticKeyRequest", JSON(R"({"token": 1234567})"),
       "read protojson from file specified by --file: field token: expected a string, found a number at line 1, "
       "column 11"},
      {"tarvix.compute.v1.CreateInstanceRequest", YAML("spec:\n  cloudInitUserData: {hunter2: 1}\n"),
       "read protoyaml from stdin: field spec.cloudInitUserData: expected a string, found a mapping at line 2, "
       "column 22"},
      {"tarvix.compute.v1.CreateInstanceRequest", JSON(R"({"spec": {"cloudInitUserData": 1234567}})"),
       "read protojson from file specified by --file: field spec.cloudInitUserData: expected a string, found a "
       "number at line 1, column 32"},
      {"tarvix.applications.v1alpha1.CreateK8sReleaseRequest", JSON(R"({"spec": {"set": {"k": 1234567}}})"),
       "read protojson from file specified by --file: field spec.set[\"k\"]: expected a string, found a number at "
       "line 1, column 24"},
      {kExample, YAML("sioInt64: 12345678901234567890123\n"),
       "read protoyaml from stdin: field sioInt64: **HIDDEN** is out of the int64 range at line 1, column 11"},
      {kExample, JSON(R"({"sioObj": {"a": "hunter2"}})"),
       "read protojson from file specified by --file: field sioObj.a: expected an integer, found a string at line "
       "1, column 18"},
      {kExample, JSON(R"({"mapWithSensitive": {"k": {"secret": 1234567}}})"),
       "read protojson from file specified by --file: field mapWithSensitive[\"k\"].secret: expected a string, "
       "found a number at line 1, column 39"},
      {kExample, YAML("sioObj: {a: hunter2}\n"),
       "read protoyaml from stdin: field sioObj.a: expected an integer, found an unquoted scalar at line 1, "
       "column 13"},
      // Text that is not JSON: the JSON reader names the place and quotes
      // nothing, neither here nor where the message holds no secret.
      {"tarvix.kms.v1.SymmetricEncryptRequest", JSON(R"({"keyId": "k", "plaintext": hunter2})"),
       "read protojson from file specified by --file: line 1, column 29: expected a value, found a word without "
       "quotes"},
      {"tarvix.kms.v1.SymmetricEncryptRequest", JSON(R"({"keyId": "k", "plaintext": "hunter2\q"})"),
       "read protojson from file specified by --file: line 1, column 37: invalid escape in a string"},
      {"tarvix.kms.v1.SymmetricEncryptRequest", JSON(R"({"keyId": "k", "plaintext": "hunter2" "x"})"),
       "read protojson from file specified by --file: line 1, column 39: expected ',' or '}', found a string"},
      {"tarvix.compute.v1.GetDiskRequest", JSON(R"({"id": hunter2})"),
       "read protojson from file specified by --file: line 1, column 8: expected a value, found a word without "
       "quotes"},
      // Values of fields without a mark are quoted as they were given.
      {"tarvix.compute.v1.ListDisksRequest", JSON(R"({"parentId": "p", "pageSize": "hunter2"})"),
       "read protojson from file specified by --file: field pageSize: expected an integer, found a string at line "
       "1, column 31"},
      {kExample, JSON(R"({"objWithSensitive": {"notSecret": 1234567}})"),
       "read protojson from file specified by --file: field objWithSensitive.notSecret: expected a string, found "
       "a number at line 1, column 36"},
      {"tarvix.kms.v1.SymmetricEncryptRequest", JSON(R"({"keyId": 1234567})"),
       "read protojson from file specified by --file: field keyId: expected a string, found a number at line 1, "
       "column 11"},
  };
  for (const Case& c : cases) {
    auto m = NewMessage(c.type);
    // Has to be an ASSERT: the message is dereferenced on the next line, and a type that the
    // schema does not know would otherwise crash the run.
    ASSERT_NE(m, nullptr);
    const Error err = c.in.Unmarshal(m.get());
    EXPECT_EQ(err.Message(), c.want) << c.in.Data;
    // These two searches do not depend on the expected text. If a row's want is one day changed to
    // follow a new wording and takes a secret along with it, the comparison above passes but these
    // still fail.
    EXPECT_EQ(err.Message().find("hunter2"), std::string::npos) << c.in.Data;
    EXPECT_EQ(err.Message().find("1234567"), std::string::npos) << c.in.Data;
  }

  // JSON flags of lists whose elements carry a secret.
  struct FlagCase {
    // In the order of use: the message type, the list field in it, the value given to the flag,
    // and the refusal.
    std::string type, field, text, want;
  };
  // Places are counted in the flag's own text: in [{"name": "A", "value": 1234567}] the number
  // stands at column 25. The path still begins with the field's name, which the text does not
  // hold, and goes on with the index of the element. The last row is about a field of the element
  // other than the secret one.
  const FlagCase flags[] = {
      {"tarvix.ai.v1.JobSpec", "environmentVariables", R"([{"name": "A", "value": 1234567}])",
       "read protojson from --flag-name: field environmentVariables[0].value: expected a string, found a number "
       "at line 1, column 25"},
      {kExample, "listWithSensitive", R"([{"notSecret": "n"}, {"secret": 1234567}])",
       "read protojson from --flag-name: field listWithSensitive[1].secret: expected a string, found a number at "
       "line 1, column 33"},
      {"tarvix.ai.v1.JobSpec", "environmentVariables", R"([{"name": "A", "value": hunter2}])",
       "read protojson from --flag-name: line 1, column 25: expected a value, found a word without quotes"},
      {"tarvix.ai.v1.JobSpec", "environmentVariables", R"([{"name": 1234567}])",
       "read protojson from --flag-name: field environmentVariables[0].name: expected a string, found a number at "
       "line 1, column 11"},
  };
  for (const FlagCase& c : flags) {
    auto m = NewMessage(c.type);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(UnmarshalJSONFlag(m.get(), c.field, "flag-name", c.text).Message(), c.want) << c.text;
  }
}

TEST(InputTest, RefusesAnysTheDecoderCannotTake) {
  const std::string kDuration = "type.googleapis.com/google.protobuf.Duration";
  const std::string kAny = "type.googleapis.com/google.protobuf.Any";
  auto anys = [](const std::string& items) { return "{\"anys\": [" + items + "]}"; };
  // Builds one Any whose type is in google.protobuf, with the other members as raw text so that a
  // row can repeat them, leave a comma or drop the quotes. Put first in the list by the lambda
  // above, its members begin at column 61 plus the length of the short type name: 69 for Duration,
  // 67 for Struct, 64 for Any. The first column in most of the expected messages follows from
  // that.
  auto any = [](const std::string& type, const std::string& members) {
    return "{\"@type\": \"type.googleapis.com/google.protobuf." + type + "\", " + members + "}";
  };
  const std::string jsonPrefix = "read protojson from file specified by --file: ";
  struct Case {
    std::string name;
    Input in;
    std::string want;
  };
  // The common start of the refusals for a repeated key. Each row completes it with the column of
  // the first use, a closing bracket and the place of the second. For a Duration these are 69 and
  // 84, since "value": "1s" with its comma and blank takes 15 columns.
  const std::string twice = "given twice (first at line 1, column ";
  // Repeated keys are found whatever their order: one row has both values before "@type", when the
  // type is not yet known to a reader that goes from left to right. Faults of the text win over
  // them, as in the row with a trailing comma, where the message names the brace at column 98 and
  // not the second value. The nested row shows the path growing with each level, to
  // anys[0].value.value.
  const Case cases[] = {
      {"a key after a well-known type's value, the text cut",
       JSON("{ \"anys\": [{\"@type\": \"" + kDuration + "\", \"e\": \"1s\", \"\": 1."),
       jsonPrefix + "line 1, column 85: invalid number: a digit must follow '.'"},
      {"a second value of a Duration", JSON(anys(any("Duration", R"("value": "1s", "value": "2s")"))),
       jsonPrefix + "field anys[0].value: " + twice + "69) at line 1, column 84"},
      {"values before the type", JSON(anys(R"({"value": "1s", "value": "2s", "@type": ")" + kDuration + "\"}")),
       jsonPrefix + "field anys[0].value: " + twice + "12) at line 1, column 27"},
      {"a second value of a Struct", JSON(anys(any("Struct", R"("value": {}, "value": {"a": 1})"))),
       jsonPrefix + "field anys[0].value: " + twice + "67) at line 1, column 80"},
      {"a second value of a Value", JSON(anys(any("Value", R"("value": {"a": 1}, "value": [1])"))),
       jsonPrefix + "field anys[0].value: " + twice + "66) at line 1, column 85"},
      {"a second value of a wrapper", JSON(anys(any("StringValue", R"("value": "a", "value": "b")"))),
       jsonPrefix + "field anys[0].value: " + twice + "72) at line 1, column 86"},
      {"a second value of an Any", JSON(anys(any("Any", "\"value\": " + any("Duration", R"("value": "1s")") +
                                                            R"(, "value": {})"))),
       jsonPrefix + "field anys[0].value: " + twice + "64) at line 1, column 147"},
      {"a second value inside an Any", JSON(anys(any("Any", "\"value\": " + any("Duration", R"("value": "1s", "value": "2s")")))),
       jsonPrefix + "field anys[0].value.value: " + twice + "131) at line 1, column 146"},
      // The decoder would take one value for a list of it, or read a list
      // inside the list as its elements: neither reaches it.
      {"one Any in place of the list", JSON("{\"anys\": " + any("Duration", R"("value": "1s", "value": "2s")") + "}"),
       jsonPrefix + "field anys: expected a list, found an object at line 1, column 10"},
      {"an Any in a list inside the list", JSON(anys("[" + any("Duration", R"("value": "1s", "value": "2s")") + "]")),
       jsonPrefix + "field anys[0]: expected an object, found a list at line 1, column 11"},
      {"a second type", JSON(anys(any("Duration", R"("value": "1s", "@type": ")" + kDuration + "\""))),
       jsonPrefix + "field anys[0].@type: " + twice + "12) at line 1, column 84"},
      {"a second type after a message's fields",
       JSON(anys(R"({"@type": "type.googleapis.com/tarvix.marshaltest.Inner", "name": "a", "@type": ")" + kAny +
                 "\"}")),
       jsonPrefix + "field anys[0].@type: " + twice + "12) at line 1, column 82"},
      {"single quotes", JSON("{'anys': [{'@type': '" + kDuration + "', 'value': '1s', 'value': '2s'}]}"),
       jsonPrefix + "line 1, column 2: expected a string or '}', found a single quote (JSON strings take double "
                    "quotes)"},
      {"a comma before the end of an object", JSON(anys(any("Duration", R"("value": "1s", "value": "2s",)"))),
       jsonPrefix + "line 1, column 98: expected a string, found '}'"},
      {"a key without quotes", JSON(anys(any("Duration", R"(value: "1s", x: "2s")"))),
       jsonPrefix + "line 1, column 69: expected a string, found a word without quotes"},
      {"YAML: a second value of a Duration",
       YAML("anys: [{'@type': " + kDuration + ", value: 1s, value: 2s}]"),
       "read protoyaml from stdin: field anys[0].value: " + twice + "64) at line 1, column 75"},
      {"YAML: one Any in place of the list", YAML("anys: {'@type': " + kDuration + ", value: 1s, value: 2s}"),
       "read protoyaml from stdin: field anys: expected a sequence, found a mapping at line 1, column 7"},
      {"YAML: a second type", YAML("anys:\n  - '@type': " + kDuration + "\n    value: 1s\n    '@type': " + kAny + "\n"),
       "read protoyaml from stdin: field anys[0].@type: given twice (first at line 2, column 5) at line 4, column 5"},
  };
  for (const Case& c : cases) {
    Rich m;
    Error err = c.in.Unmarshal(&m);
    EXPECT_EQ(err.Message(), c.want) << c.name;
  }
  Rich m;
  // The same list as in the Duration row, but as a flag's text it has no {"anys": in front. That
  // prefix with its blank is nine characters, so the columns 69 and 84 of the document become 60
  // and 75.
  Error err = UnmarshalJSONFlag(&m, "anys", "flag-name", "[" + any("Duration", R"("value": "1s", "value": "2s")") + "]");
  EXPECT_EQ(err.Message(),
            "read protojson from --flag-name: field anys[0].value: given twice (first at line 1, column 60) at line 1, "
            "column 75");
  // Looks for the error's type and not its words: a refused flag value has to be recognisable as
  // bad input to the code that handles it. The document rows above check only the text.
  EXPECT_NE(errors::As<clierrors::BadInputError>(err), nullptr);
}

TEST(InputTest, UnmarshalJSONFlag) {
  struct Case {
    std::string name;
    std::string field;
    std::string text;
    // Describes the whole message after the call, so it also names what the call must have left
    // alone. In rows that expect an error it stays empty and is not used.
    std::string want;     // text format of the message afterwards
    std::string wantErr;  // or the error
  };
  // The flag's value has to be one complete JSON value by itself. The row with [], "id": "other"
  // shows why that matters: placed in an object after "items": it would read as a second member
  // and overwrite id, so the comma at column 3 is refused. Lines and columns are those of the text
  // as given. Null is taken as an empty list and is no error, while a single object or scalar does
  // not count as a list of one.
  const Case cases[] = {
      {"array of objects with an enum in lower case", "items",
       R"([{"name": "a", "color": "dark_blue"}, {"size": 9223372036854775807}])",
       "id: 'kept' numbers: 1 items {name: 'a' color: DARK_BLUE} items {size: 9223372036854775807}",
       ""},
      {"replaces what the field held", "numbers", "[4]", "id: 'kept' numbers: 4", ""},
      {"schema name works too", "color_by_code", R"({"3": "green"})",
       "id: 'kept' numbers: 1 color_by_code {key: 3 value: GREEN}", ""},
      {"empty value", "items", "", "", "read json from --flag-name: empty value"},
      {"not JSON", "items", "[{", "",
       "read protojson from --flag-name: line 1, column 3: expected a string or '}', found the end of the text"},
      // What is wrong with the value is shown in the value as given, not in
      // the document the value is decoded in.
      {"a syntax error inside", "items", R"([{"name": "a" "color": "RED"}])", "",
       "read protojson from --flag-name: line 1, column 15: expected ',' or '}', found a string"},
      {"a syntax error on a later line", "items", "[\n  {\"name\": \"a\"},\n  {\"name\": }\n]", "",
       "read protojson from --flag-name: line 3, column 12: expected a value, found '}'"},
      {"text after the value", "items", R"([], "id": "other")", "",
       "read protojson from --flag-name: line 1, column 3: expected the end of the text, found ','"},
      {"a NUL byte", "items", std::string("[{}\0]", 5), "",
       "read protojson from --flag-name: line 1, column 4: unexpected NUL byte"},
      {"invalid UTF-8", "items", "[{\"name\": \"\xe0\x80\xaf\"}]", "",
       "read protojson from --flag-name: line 1, column 12: invalid UTF-8"},
      {"invalid UTF-8 on a second line", "items", "[{\"name\": \"a\"},\n {\"name\": \"\xff\"}]", "",
       "read protojson from --flag-name: line 2, column 12: invalid UTF-8"},
      {"single quotes, which only the decoder would take", "items", "[{'name': 'a'}]", "",
       "read protojson from --flag-name: line 1, column 3: expected a string or '}', found a single quote (JSON "
       "strings take double quotes)"},
      {"unknown field in an element", "items", R"([{"bad": 1}])", "",
       "read protojson from --flag-name: field items[0].bad: unknown field \"bad\" in tarvix.marshaltest.Inner at "
       "line 1, column 3"},
      {"one object where a list is due", "items", R"({"name": "a"})", "",
       "read protojson from --flag-name: field items: expected a list, found an object at line 1, column 1"},
      {"a scalar where a list is due", "numbers", "4", "",
       "read protojson from --flag-name: field numbers: expected a list, found a number at line 1, column 1"},
      {"a string where a list of strings is due", "tags", R"("GET")", "",
       "read protojson from --flag-name: field tags: expected a list, found a string at line 1, column 1"},
      {"a key given twice in an element", "items", R"([{"name": "a", "name": "b"}])", "",
       "read protojson from --flag-name: field items[0].name: given twice (first at line 1, column 3) at line 1, "
       "column 16"},
      {"a string for a bool", "scalars", R"({"f_bool": "true"})", "",
       "read protojson from --flag-name: field scalars.f_bool: expected true or false, found a string at line 1, "
       "column 12"},
      {"null is an empty list", "items", "null", "id: 'kept' numbers: 1", ""},
  };
  for (const Case& c : cases) {
    Rich m;
    // Content put in beforehand makes two effects visible. The id must survive, because it is not
    // the field being set. The number 1 must survive a call for items but vanish in one for
    // numbers, where "[4]" leaves 4 alone and not 1 and 4.
    m.set_id("kept");
    m.add_numbers(1);
    Error err = UnmarshalJSONFlag(&m, c.field, "flag-name", c.text);
    if (!c.wantErr.empty()) {
      EXPECT_EQ(err.Message(), c.wantErr) << c.name;
      EXPECT_NE(errors::As<clierrors::BadInputError>(err), nullptr) << c.name << ": not bad input";
      // A refusal ends the row here. What the message holds afterwards is not part of the check.
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    Rich want;
    ASSERT_TRUE(pb::TextFormat::ParseFromString(c.want, &want)) << c.name;
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(m, want))
        << c.name << "\n got: " << m.ShortDebugString() << "\nwant: " << want.ShortDebugString();
  }
}

// What the writer prints, edited or not, the reader takes back.
TEST(InputTest, ReadsWhatTheWriterPrints) {
  // The strings are chosen for what a careless writer or reader would lose. The blank before eth0
  // would be stripped from a YAML scalar without quotes, the script has several lines and a final
  // line feed, and the label holds a next-line character, no-break spaces and a line separator,
  // which YAML tools may treat as breaks or blanks.
  Instance m;
  m.mutable_metadata()->set_id("computeinstance-e00a");
  m.mutable_metadata()->set_resource_version(7);
  (*m.mutable_metadata()->mutable_labels())["1"] = "true";
  // Written escaped or as they are, these read back as the same characters.
  (*m.mutable_metadata()->mutable_labels())["next\xC2\x85line"] = "\xC2\xA0no-break\xC2\xA0\xE2\x80\xA8";
  m.mutable_metadata()->mutable_created_at()->set_seconds(1714557600);
  m.mutable_spec()->set_cloud_init_user_data("#cloud-config\nusers:\n  - name: a\n");
  m.mutable_spec()->add_network_interfaces()->set_name(" eth0");
  m.mutable_status()->set_state(marshaltest::InstanceStatus::RUNNING);
  // A thousand nanoseconds is a millionth of a second, so the duration is printed with a fraction
  // and no whole seconds, and has to come back without rounding.
  m.mutable_status()->mutable_uptime()->set_nanos(1000);
  // Both settings have to read back to the same message. Whatever the writer adds with the setting
  // on must therefore leave fields unset that were unset in m, because the comparison below tells
  // a field that is present but empty from one that is absent.
  for (bool emitUnpopulated : {false, true}) {
    auto yaml = marshal::marshalYAML(m, emitUnpopulated);
    auto json = marshal::marshalJSON(m, emitUnpopulated);
    // Stops here if either text could not be made, since both results are dereferenced in the loop
    // that follows.
    ASSERT_TRUE(yaml.ok() && json.ok());
    for (const Input& in : {YAML(*yaml), JSON(*json)}) {
      Instance back;
      Error err = in.Unmarshal(&back);
      ASSERT_FALSE(err) << in.Type << ": " << err.Message();
      // Compares with the original message and not with a stored text, so the writer is free to
      // change its layout as long as the reader gets the same content. The document is printed on
      // failure because it exists nowhere else.
      EXPECT_TRUE(pb::util::MessageDifferencer::Equals(m, back)) << in.Type << ":\n" << in.Data;
    }
  }
}

}  // namespace
}  // namespace tarvix::inputdecode
