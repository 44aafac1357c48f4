/*
 * Checks templates by their visible effect: text is parsed, executed on a JSON document, and the
 * output or error message is compared byte for byte. The cases are mostly table rows that RunCases
 * works through against one shared fixture read from disk. The last two tests leave the tables:
 * one records what reaches a writer when execution or writing fails, the other asks a parsed
 * template what it reads without executing it.
 */
#include "base/jsonpath/jsonpath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvix::jsonpath {
namespace {

using json = nlohmann::json;

// The lambda runs on the first call and later calls return the same object. If the file cannot be
// opened the text stays empty and json::parse throws, so a test cannot go on with an empty
// document.
const json& Fixture() {
  static const json data = [] {
    std::ifstream in(std::string(TARVIX_SOURCE_DIR) + "/src/base/jsonpath/testdata/instances.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
  }();
  return data;
}

// Rows fill this by position, so the field order is part of the tables below. Three strings expect
// output; a fourth expects an error, and then want is not looked at.
struct Case {
  std::string name;
  std::string text;
  std::string want;     // the output, when wantErr is empty
  std::string wantErr;  // the execution error
  bool allowMissingKeys = false;
};

// Runs each template against the fixture and compares byte for byte.
void RunCases(const std::vector<Case>& cases, const json& data = Fixture()) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.text);
    Result<Template> t = Template::Parse(c.name, c.text);
    // An ASSERT because t is dereferenced next. It returns from RunCases, so later rows are not
    // run, while an EXPECT_EQ mismatch below lets the loop go on.
    ASSERT_TRUE(t.ok()) << t.error().Message();
    t->AllowMissingKeys(c.allowMissingKeys);
    Result<std::string> got = t->ExecuteToString(data);
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().Message();
      EXPECT_EQ(*got, c.want);
    } else {
      // The message is built only when the assertion fails, which is when got holds a value, so
      // *got can be read.
      ASSERT_FALSE(got.ok()) << "output: " << *got;
      EXPECT_EQ(got.error().Message(), c.wantErr);
    }
  }
}

TEST(JsonPathTest, FieldsAndText) {
  RunCases({
      {"text only", "plain text }", "plain text }"},
      {"empty template", "", ""},
      {"dot field", "{.kind}", "InstanceList"},
      {"text around", "kind={.kind}!", "kind=InstanceList!"},
      {"root", "{$.kind}", "InstanceList"},
      {"current", "{@.kind}", "InstanceList"},
      {"spaces in action", "{ .kind }", "InstanceList"},
      {"nested", "{.items[0].metadata.name}", "web-1"},
      {"single-quoted key", "{['kind']}", "InstanceList"},
      {"double-quoted key", "{.items[0][\"metadata\"]['name']}", "web-1"},
      {"quoted key keeps dots", "{.items[0].metadata.labels['app.tier']}", "frontend"},
      {"escaped dot in name", "{.items[0].metadata.labels.app\\.tier}", "frontend"},
      {"empty string value", "[{.next_page_token}]", "[]"},
      {"two actions", "{.items[0].metadata.name}/{.items[1].metadata.name}", "web-1/web-2"},
  });
}

// counts holds 3, 1, 4, 1, 5, 9, so [-2:] starts at 6 - 2 = 4 and gives 5 9, and [1:5:3] visits
// indexes 1 and 4 and gives 1 5. Slice bounds are clamped, unlike a single index, which fails
// outside the array. A key that some of the values lack is no error; those values add nothing.
TEST(JsonPathTest, IndexesSlicesWildcardsUnions) {
  RunCases({
      {"index", "{.counts[0]}", "3"},
      {"negative index", "{.counts[-1]}", "9"},
      {"slice", "{.counts[1:3]}", "1 4"},
      {"slice from negative", "{.counts[-2:]}", "5 9"},
      {"slice to", "{.counts[:2]}", "3 1"},
      {"slice step", "{.counts[::2]}", "3 4 5"},
      {"slice start end step", "{.counts[1:5:3]}", "1 5"},
      {"slice clamped", "{.counts[4:100]}", "5 9"},
      {"slice empty", "[{.counts[3:1]}]", "[]"},
      // A step past the end must stop, not wrap around to a negative index.
      {"slice with the largest step", "{.counts[1:5:9223372036854775807]}", "1"},
      {"spaces in brackets", "{.counts[ 1 : 3 ]}", "1 4"},
      {"bracket wildcard", "{.counts[*]}", "3 1 4 1 5 9"},
      {"dot wildcard on array", "{.items.*.metadata.id}",
       "computeinstance-e00a computeinstance-e00b computeinstance-e00c"},
      {"wildcard on object in key order", "{.quotas.*}", "12345678901234567890 64 2 1.5e-07"},
      {"wildcard then field", "{.items[*].metadata.name}", "web-1 web-2 db-1"},
      {"index union", "{.counts[0,2,-1]}", "3 4 9"},
      {"slice in union", "{.counts[0:2, 5]}", "3 1 9"},
      {"key union", "{.items[0].metadata['name','id']}", "web-1 computeinstance-e00a"},
      {"union keeps each value's members together", "{.items[*].metadata['name','id']}",
       "web-1 computeinstance-e00a web-2 computeinstance-e00b db-1 computeinstance-e00c"},
      {"union then field", "{.items[*]['metadata','status'].state}", "RUNNING STOPPED RUNNING"},
      {"some values lack the key", "{.items[*].spec.preemptible}", "false true"},
      {"some arrays too short", "{.items[*].spec.disks[1].id}", "disk-2"},
  });
}

// Object members come in key order, as nlohmann::json stores them: load, ready, state. Steps after
// the descent pass over values they do not fit, though a filter applied directly to an object is
// an error. In the last row the range runs once, yet $ still reaches all three states.
TEST(JsonPathTest, RecursiveDescent) {
  RunCases({
      {"field everywhere", "{..size_gib}", "50 200 50"},
      {"document order", "{.items[1]..id}", "computeinstance-e00b disk-3"},
      {"then index", "{..disks[0].id}", "disk-1 disk-3"},
      {"then filter", "{..[?(@.size_gib > 100)].id}", "disk-2"},
      {"then wildcard", "{.items[1].status..*}", "0 false STOPPED"},
      {"from root inside range", "{range .items[0:1]}{$..state}{end}", "RUNNING STOPPED RUNNING"},
  });
}

// A lone operand keeps the elements where its path finds something, even null or false. An element
// lacking the path does not match even under !=, so preemptible != true drops db-1. Finding no
// element is an empty result, not an error. Of the size rows, > 5 leaves out d1 and > 4.5 takes it
// in.
TEST(JsonPathTest, Filters) {
  RunCases({
      {"string equal", "{.items[?(@.status.state == \"RUNNING\")].metadata.name}", "web-1 db-1"},
      {"string not equal", "{.items[?(@.status.state != 'RUNNING')].metadata.name}", "web-2"},
      {"no spaces", "{.items[?(@.spec.cpu==8)].metadata.name}", "db-1"},
      {"greater", "{.items[?(@.spec.cpu > 2)].metadata.name}", "web-1 db-1"},
      {"greater or equal", "{.items[?(@.spec.cpu >= 4)].metadata.name}", "web-1 db-1"},
      {"less", "{.items[?(@.spec.cpu < 4)].metadata.name}", "web-2"},
      {"less or equal", "{.items[?(@.spec.cpu <= 4)].metadata.name}", "web-1 web-2"},
      {"float literal", "{.items[?(@.status.load == 0.75)].metadata.name}", "web-1"},
      {"float data, integer literal", "{.items[?(@.status.load > 1)].metadata.name}", "db-1"},
      {"negative literal", "{.counts[?(@ > -1)]}", "3 1 4 1 5 9"},
      {"exponent literal", "{.counts[?(@ >= 5e0)]}", "5 9"},
      {"string ordering", "{.items[?(@.metadata.name < \"web-2\")].metadata.name}", "web-1 db-1"},
      {"bool", "{.items[?(@.status.ready == true)].metadata.name}", "web-1 db-1"},
      {"missing never matches", "{.items[?(@.spec.preemptible != true)].metadata.name}", "web-1"},
      {"exists", "{.items[?(@.metadata.labels)].metadata.name}", "web-1 web-2"},
      {"exists nested", "{.items[?(@.metadata.labels.env)].metadata.name}", "web-1 web-2"},
      {"exists counts null", "{.items[?(@.status.note)].metadata.name}", "db-1"},
      {"exists counts false", "{.items[?(@.spec.preemptible)].metadata.name}", "web-1 web-2"},
      {"current element", "{.tags[?(@ == \"a\")]}", "a"},
      {"root on the right", "{.items[?(@.metadata.name == $.items[1].metadata.name)].metadata.id}",
       "computeinstance-e00b"},
      {"literal on the left", "{.counts[?(4 < @)]}", "5 9"},
      {"nested filter", "{.items[?(@.spec.disks[?(@.size_gib > 100)])].metadata.name}", "web-1"},
      {"no match", "[{.items[?(@.status.state == \"GONE\")].metadata.name}]", "[]"},
      {"double quote inside single quotes", "{.tags[?(@ == 'b\"c')]}", "b\"c"},
      {"escaped quote in literal", "{.tags[?(@ == \"b\\\"c\")]}", "b\"c"},
      // A 64-bit integer is a string in the JSON form of a message: beside a
      // number it is that number, exactly, at either end of the range.
      {"integer text greater", "{.volumes[?(@.size > 5)].vid}", "d2 d4"},
      {"integer text equal", "{.volumes[?(@.size == 10)].vid}", "d2"},
      {"integer text on the right", "{.volumes[?(5 >= @.size)].vid}", "d1 d3"},
      {"negative integer text", "{.volumes[?(@.size < 0)].vid}", "d3"},
      {"integer text beyond doubles", "{.volumes[?(@.size > 9007199254740992)].vid}", "d4"},
      {"integer text beside a float", "{.volumes[?(@.size > 4.5)].vid}", "d1 d2 d4"},
      {"other text stays text", "{.volumes[?(@.tag == \"5\")].vid}", "d1"},
  });
}

// The body runs once per result of the operand, not per element of a result: .counts is one array
// and prints whole, while .counts[0:2] gives two runs. No results means no runs, so db-1 with its
// empty disks prints db-1:; and nothing between.
TEST(JsonPathTest, Ranges) {
  RunCases({
      {"lines", "{range .items[*]}{.metadata.name}{\"\\n\"}{end}", "web-1\nweb-2\ndb-1\n"},
      {"columns", "{range .items[*]}{.metadata.name}{\"\\t\"}{.status.state}{\"\\n\"}{end}",
       "web-1\tRUNNING\nweb-2\tSTOPPED\ndb-1\tRUNNING\n"},
      {"nested",
       "{range .items[*]}{.metadata.name}:{range .spec.disks[*]} {.id}={.size_gib}{end};{end}",
       "web-1: disk-1=50 disk-2=200;web-2: disk-3=50;db-1:;"},
      {"root inside", "{range .items[*]}[{$.kind}/{@.metadata.name}]{end}",
       "[InstanceList/web-1][InstanceList/web-2][InstanceList/db-1]"},
      {"empty", "{range .empty_list[*]}x{end}done", "done"},
      {"over filter", "{range .items[?(@.status.ready == false)]}{.metadata.name}{end}", "web-2"},
      {"text after", "{range .counts[0:2]}<{@}>{end} and {.kind}", "<3><1> and InstanceList"},
      {"over the results, not their elements", "{range .counts}{@}{end}", "[3,1,4,1,5,9]"},
      {"spaced keywords", "{ range .counts[4:] }{@};{ end }", "5;9;"},
  });
}

TEST(JsonPathTest, OutputForms) {
  RunCases({
      {"newline literal", "{\"\\n\"}", "\n"},
      {"single-quoted literal", "{'single'}", "single"},
      {"escapes", "{\"\\u00e9\\x41\\101\\\\\\\"'\\t\"}",
       "\xC3\xA9"
       "AA\\\"'\t"},
      {"integer literal", "{42}", "42"},
      {"float literal", "{-1.5}", "-1.5"},
      {"bool literal", "{true}", "true"},
      {"raw string", "{.text}", "l\xC3\xADnea\tuno"},
      {"string with quote raw", "{.tags[1]}", "b\"c"},
      {"array compact", "{.tags}", "[\"a\",\"b\\\"c\",\"<x>&\"]"},
      {"object compact, sorted keys", "{.items[2].status}",
       "{\"load\":1.5,\"note\":null,\"ready\":true,\"state\":\"RUNNING\"}"},
      {"objects joined by space", "{.items[0].spec.disks[*]}",
       "{\"id\":\"disk-1\",\"size_gib\":50} {\"id\":\"disk-2\",\"size_gib\":200}"},
      {"empty containers", "{.empty_obj}{.empty_list}", "{}[]"},
      {"null", "{.nothing}", "null"},
      {"whole float as integer", "{.quotas.ratio}", "2"},
      {"large unsigned", "{.quotas.big}", "12345678901234567890"},
      {"small float", "{.quotas.tiny}", "1.5e-07"},
      {"fraction", "{.items[0].status.load}", "0.75"},
      {"bools", "{.items[0].status.ready} {.items[1].status.ready}", "true false"},
  });
  // A document of its own keeps the whole value short. Outside a range the current value is the
  // root, so {}, @, . and $ agree.
  RunCases(
      {
          {"empty action is the current value", "{}", "{\"a\":[1,2.5]}"},
          {"at alone", "{@}", "{\"a\":[1,2.5]}"},
          {"dot alone", "{.}", "{\"a\":[1,2.5]}"},
          {"dollar alone", "{$}", "{\"a\":[1,2.5]}"},
          {"dot before bracket", "{.a.[1]}", "2.5"},
      },
      json::parse(R"({"a":[1,2.5]})"));
}

// The error names the first step that finds nothing, so labels is reported before env is looked
// at. A range evaluates its body per element, so db-1 alone fails the template, while
// .items[*].spec.preemptible passes over it. Index errors quote the index as written: -7, not -7 +
// 6 = -1.
TEST(JsonPathTest, MissingKeys) {
  RunCases({
      {"missing key", "{.missing}", "", "missing is not found"},
      {"missing nested key", "{.items[0].metadata.missing}", "", "missing is not found"},
      {"key of a string", "{.kind.sub}", "", "sub is not found"},
      {"key of null", "{.nothing.x}", "", "x is not found"},
      {"key in no element", "{.items[*].nope}", "", "nope is not found"},
      {"recursive finds nothing", "{..nope}", "", "nope is not found"},
      {"index past the end", "{.counts[6]}", "", "array index out of bounds: index 6, length 6"},
      {"negative index past the start", "{.counts[-7]}", "",
       "array index out of bounds: index -7, length 6"},
      {"index of empty array", "{.items[2].spec.disks[0]}", "",
       "array index out of bounds: index 0, length 0"},
      {"index of a string", "{.kind[0]}", "", "string is not an array"},
      {"slice of an object", "{.quotas[0:1]}", "", "object is not an array"},
      {"filter of an object", "{.quotas[?(@.x)]}", "", "object is not an array"},
      {"union member finds nothing", "{.items[0].metadata['name','nope']}", "",
       "nope is not found"},
      {"union index past the end", "{.counts[0,9]}", "",
       "array index out of bounds: index 9, length 6"},
      {"in one range element", "{range .items[*]}{.metadata.labels.env}{end}", "",
       "labels is not found"},
      {"range over missing", "{range .nope[*]}x{end}", "", "nope is not found"},

      {"allowed: missing key", "a{.missing}b", "ab", "", true},
      {"allowed: in range", "{range .items[*]}{.metadata.name}={.metadata.labels.env};{end}",
       "web-1=prod;web-2=staging;db-1=;", "", true},
      {"allowed: index past the end", "[{.counts[6]}]", "[]", "", true},
      {"allowed: index of a string", "[{.kind[0]}]", "[]", "", true},
      {"allowed: union keeps what it finds", "{.items[0].metadata['nope','name']}", "web-1", "",
       true},
      {"allowed: range over missing", "{range .nope[*]}x{end}.", ".", "", true},
  });
}

// Allowing missing keys relaxes lookups, not comparisons. Numeric text in the document compares
// with a number, as size == 10 does in the filter tests, but a quoted literal does not: cpu == "4"
// fails. The [*] row fails because web-1 has two disks.
TEST(JsonPathTest, ComparisonErrors) {
  RunCases({
      {"number with string", "{.items[?(@.spec.cpu == \"4\")]}", "",
       "cannot compare number with string"},
      {"object with number", "{.items[?(@.metadata > 1)]}", "",
       "cannot compare object with number"},
      {"ordered bools", "{.items[?(@.status.ready > false)]}", "",
       "cannot compare boolean values with >"},
      {"several values", "{.items[?(@.spec.disks[*].id == \"disk-1\")]}", "",
       "can only compare one element at a time"},
      {"still an error with missing keys allowed", "{.items[?(@.spec.cpu == \"4\")]}", "",
       "cannot compare number with string", true},
      {"text that is no integer beside a number", "{.volumes[?(@.vid > 1)]}", "", "cannot compare string with number"},
      {"an integer written as a float", "{.volumes[?(@.label > 1)]}", "", "cannot compare string with number"},
  });
}

// Records every write, optionally failing.
class RecordingWriter : public io::Writer {
 public:
  explicit RecordingWriter(Error fail = Error()) : fail_(std::move(fail)) {}
  Error Write(std::string_view data) override {
    // Recorded before fail_ is returned, so a refused write counts too. One entry per call keeps
    // the number of writes visible.
    writes.emplace_back(data);
    return fail_;
  }
  std::vector<std::string> writes;

 private:
  Error fail_;
};

TEST(JsonPathTest, ExecuteWritesOnceOrNotAtAll) {
  // db-1 has no preemptible, so execution fails in the third pass, after web-1 and web-2 have
  // produced text. Streamed output would show up in the writer.
  Result<Template> t =
      Template::Parse("names", "{range .items[*]}{.metadata.name}{.spec.preemptible},{end}");
  ASSERT_TRUE(t.ok()) << t.error().Message();
  EXPECT_EQ(t->Name(), "names");

  RecordingWriter failing;
  Error err = t->Execute(failing, Fixture());
  EXPECT_EQ(err.Message(), "preemptible is not found");
  EXPECT_TRUE(failing.writes.empty()) << "partial output of a failed template was written";

  // The setting can change between executions of one parsed template. It stays on for the broken
  // writer below, which has to get as far as writing.
  t->AllowMissingKeys(true);
  RecordingWriter ok;
  EXPECT_FALSE(t->Execute(ok, Fixture()));
  EXPECT_EQ(ok.writes, std::vector<std::string>{"web-1false,web-2true,db-1,"});

  const Error closed = errors::New("write: Broken pipe");
  RecordingWriter broken(closed);
  // Looks for the writer's own error in the one returned instead of comparing messages, so added
  // context would not break the test.
  EXPECT_TRUE(errors::Is(t->Execute(broken, Fixture()), closed));
}

// Only text, literals and ranges over each element of the list that read
// nothing outside the element can run on the list a part at a time.
TEST(JsonPathTest, RangesOnlyOver) {
  struct RangeCase {
    std::string text;
    bool want;
  };
  // The false rows read outside the element or range over something else: $ inside the body, even
  // in a filter or an inner range, an index into the list, or results outside a range. The outer
  // $.items[*] is accepted because outside a range $ and the current value are the same.
  const RangeCase cases[] = {
      {"{range .items[*]}{.id}{end}", true},
      {"{range $.items[*]}{.id}{end}", true},
      {"{range .items.*}{.id}{end}", true},
      {"head{\"\\n\"}{range .items[*]}{.id}{end}tail{range .items[*]}{.name}{end}", true},
      {"{range .items[*]}{range .tags[*]}{@}{end}{.labels[?(@.x > 1)]}{.a['b','c'][0:2]}{end}", true},
      {"plain text", true},
      {"{range .items[*]}{.id}{$.items[0].id}{end}", false},
      {"{range .items[*]}{.tags[?(@ == $.first)]}{end}", false},
      {"{range .items[*]}{range $.items[*]}{.id}{end}{end}", false},
      {"{.items[*].id}", false},
      {"{range .items}{.id}{end}", false},
      {"{range .items[0]}{.id}{end}", false},
      {"{range .items[*].spec}{.id}{end}", false},
      {"{range .others[*]}{.id}{end}", false},
      {"{range ..items[*]}{.id}{end}", false},
  };
  for (const RangeCase& c : cases) {
    Result<Template> t = Template::Parse("t", c.text);
    ASSERT_TRUE(t.ok()) << c.text << ": " << t.error().Message();
    // The templates are parsed but not executed, so their keys need not exist in the fixture.
    EXPECT_EQ(t->RangesOnlyOver("items"), c.want) << c.text;
  }
}

}  // namespace
}  // namespace tarvix::jsonpath
