/*
 * Runs the validators and the parser of schema fields over tables of typed answers and compares
 * the error texts and the resulting messages word for word. One test only validates, one parses
 * into a message that may already hold values, one sends refused answers for secret fields through
 * both, and the last turns populated fields into text and parses them back. The tables are the
 * specification: a changed error text or parsing rule shows up as a row that no longer matches.
 * Only the validation test touches the disk, in a directory it creates and removes.
 */
#include "cli/interactive/fieldentry/values.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/interactive/errors/errors.h"
#include "entrytest/entry_test.pb.h"

namespace tarvix::interactive {
namespace {

using entrytest::Scalars;

// Gives null for a name the Scalars message lacks, so a mistyped name in a table reaches the
// function under test as a null descriptor.
const google::protobuf::FieldDescriptor* field(const std::string& name) {
  return Scalars::descriptor()->FindFieldByName(name);
}

TEST(ValuesTest, Validation) {
  auto dir = std::filesystem::temp_directory_path() / "tarvix-values-test";
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before any validator looks for it.
  std::ofstream(dir / "f.txt") << "x";
  // Hands each path back unchanged, so the file rows depend neither on the working directory nor
  // on the real path lookup.
  PathResolver resolve = [](const std::string& p) -> Result<std::string> { return p; };
  struct Case {
    std::string field;
    bool allowEmpty;
    std::string answer;
    std::string err;  // empty: accepted
  };
  // The numeric rows sit on limits: 2147483647 is the largest int32 and the next number is
  // refused; 1e39 fits a double but not a float, and 1e400 fits neither. allowEmpty speaks of the
  // whole answer, not of list elements: "1,,3" fails on its empty middle element even with
  // allowEmpty set, and the message then ends right after "value: ". The string list takes the
  // same gap as an empty element.
  const std::vector<Case> cases = {
      {"i32", false, "2147483647", ""},
      {"i32", false, "2147483648", "could not parse int32 value: 2147483648"},
      {"i32", false, "0x10", "could not parse int32 value: 0x10"},
      {"i32", false, " 1", "could not parse int32 value:  1"},
      {"i32", false, "-5", ""},
      {"u32", true, "-1", "could not parse uint32 value: -1"},
      {"s", false, "", "could not parse string value: empty string"},
      {"opt_s", true, "", ""},
      {"s", false, "file:" + (dir / "missing").string(), "could not parse string value: no such file"},
      {"s", false, "file:" + dir.string(), "could not parse string value: directory is not allowed"},
      {"s", false, "file: " + (dir / "f.txt").string() + " ", ""},
      {"strs", true, "a,,b", ""},
      {"nums", true, "1,,3", "could not parse int64 value: "},
      {"tags", true, "a=1,b", "could not find `=` to separate key and value: b"},
      {"tags", true, "a=", ""},
      {"d", true, "0x1p-2", ""},
      {"d", true, "-Inf", ""},
      {"d", true, "1e400", "could not parse double value: 1e400"},
      {"f", true, "1e39", "could not parse float value: 1e39"},
      {"b", true, "True", ""},
      {"b", true, "yes", "could not parse bool value: yes"},
      {"at", true, "2026-01-02T03:04:05.5+01:00", ""},
      {"at", true, "2026-01-02", "could not parse timestamp value: 2026-01-02"},
      {"wait", true, "1.5h", ""},
      {"wait", true, "90", "could not parse duration value: 90"},
      {"any", true, "{not json", "could not parse protobuf.Any value: {not json"},
      {"any", true, "null", "could not parse protobuf.Any value: null"},
      // Anys that protobuf's decoder aborts the process on.
      {"any", true, R"({"@type": "type.googleapis.com/google.protobuf.Duration", "value": "1s", "value": "2s"})",
       R"(could not parse protobuf.Any value: {"@type": "type.googleapis.com/google.protobuf.Duration", "value": )"
       R"("1s", "value": "2s"})"},
      {"any", true, R"({"@type": "type.googleapis.com/google.protobuf.Duration", "e": "1s", "": 1.)",
       R"(could not parse protobuf.Any value: {"@type": "type.googleapis.com/google.protobuf.Duration", "e": "1s", )"
       R"("": 1.)"},
      {"size", false, "whatever", ""},
  };
  for (const auto& c : cases) {
    Error err = validateFunc(field(c.field), c.allowEmpty, resolve)(c.answer);
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.field << " " << c.answer;
    // rfind with position 0 can match only at the start, so this is a prefix test. Those refusals
    // must also carry a ParseError in their chain; the message about a missing `=` is compared by
    // text alone.
    if (!c.err.empty() && c.err.rfind("could not parse", 0) == 0) {
      EXPECT_NE(errors::As<ParseError>(err), nullptr) << c.field << " " << c.answer;
    }
  }
  // Reached even when rows fail, because the loop uses EXPECT; an ASSERT there would return early
  // and leave the directory behind.
  std::filesystem::remove_all(dir);
}

TEST(ValuesTest, ParseToValue) {
  struct Case {
    std::string name;
    std::string start;
    std::string field;
    std::string answer;
    std::string want;  // text form of the whole message after parsing
    std::string err;
  };
  // In "a = 1, a=2 ,b=3" the commas give three pieces whose outer blanks are dropped while those
  // beside = stay. The keys "a " and "a" therefore differ and both remain, and the "old" entry
  // from the start is gone. In the timestamp row, 03:04:05.5 at +01:00 is 02:04:05.5 UTC, hence
  // the seconds shown and 500000000 nanos.
  const std::vector<Case> cases = {
      {"list replaces the previous elements", "nums: 1 nums: 2", "nums", " 7 , 8 ", "nums: 7 nums: 8", ""},
      {"list of strings keeps the empty element", "", "strs", "a,,b", R"(strs: "a" strs: "" strs: "b")", ""},
      {"list stops at the first failure, earlier elements stay", "", "nums", "1,x,3", "nums: 1",
       "could not parse int64 value: x"},
      {"map: later pair wins, blanks beside = kept", R"(tags { key: "old" value: "1" })", "tags", "a = 1, a=2 ,b=3",
       R"(tags { key: "a " value: " 1" } tags { key: "a" value: "2" } tags { key: "b" value: "3" })", ""},
      {"map: same key twice keeps the second", "", "tags", "k=1,k=2", R"(tags { key: "k" value: "2" })", ""},
      {"map piece without =", "", "tags", "a=1,b", R"(tags { key: "a" value: "1" })",
       "could not find `=` to separate key and value: b"},
      {"map of enums cannot be parsed", "", "sizes", "a=SMALL", "",
       "[bug] failed to parse input: unexpected enum kind for tarvix.entrytest.Scalars.SizesEntry.value"},
      {"bytes are taken as they are", "", "raw", "aGk=", R"(raw: "aGk=")", ""},
      {"timestamp", "", "at", "2026-01-02T03:04:05.5+01:00", "at { seconds: 1767319445 nanos: 500000000 }", ""},
      {"duration", "", "wait", "2m30s", "wait { seconds: 150 }", ""},
      {"any", "", "any", R"({"@type":"type.googleapis.com/google.protobuf.Duration","value":"3s"})",
       R"(any { type_url: "type.googleapis.com/google.protobuf.Duration" value: "\010\003" })", ""},
      {"hexadecimal float", "", "d", "0x1p-2", "d: 0.25", ""},
      // A file's contents ("file:<path>") may be any bytes: only a bytes
      // field takes what is not UTF-8.
      {"a string that is not UTF-8", "", "s", "n\xe9", "", "could not parse string value: invalid UTF-8"},
      {"a list element that is not UTF-8", "", "strs", "a,b\xff", R"(strs: "a")",
       "could not parse string value: invalid UTF-8"},
      {"a map value that is not UTF-8", "", "tags", "k=\xc3", "", "could not parse string value: invalid UTF-8"},
      {"bytes take any bytes", "", "raw", "\xff\xfe", R"(raw: "\377\376")", ""},
  };
  for (const auto& c : cases) {
    Scalars m;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.start, &m)) << c.name;
    // The message is compared after a failure too, since elements parsed before the bad one must
    // remain: "1,x,3" leaves nums: 1.
    Error err = parseToValue(field(c.field), c.answer, m);
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.name;
    Scalars want;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.want, &want)) << c.name;
    // Both sides are printed from parsed messages, so spacing in the table's text does not matter,
    // and a change to any other field shows as well.
    EXPECT_EQ(m.ShortDebugString(), want.ShortDebugString()) << c.name;
  }
}

// The answer for a field marked secret, typed unseen, is not quoted when it
// is refused either: the kind and the reason stay.
TEST(ValuesTest, RefusedSecretAnswersAreHidden) {
  struct Case {
    std::string field, answer, err;
  };
  // The good first element in "1,hunter2" and "a=1,hunter2" shows that the hiding also covers a
  // failure further into a list or map.
  const Case cases[] = {
      {"pin", "hunter2", "could not parse int64 value: **HIDDEN**"},
      {"codes", "1,hunter2", "could not parse int64 value: **HIDDEN**"},
      {"env", "a=1,hunter2", "could not find `=` to separate key and value: **HIDDEN**"},
      {"limits", "k=hunter2", "could not parse int32 value: **HIDDEN**"},
  };
  for (const Case& c : cases) {
    const auto* f = entrytest::Secrets::descriptor()->FindFieldByName(c.field);
    // Message() is read without first asking whether there is an error, so this table is for
    // refused answers only.
    Error invalid = validateFunc(f, false)(c.answer);
    EXPECT_EQ(invalid.Message(), c.err) << c.field << " " << c.answer;
    entrytest::Secrets m;
    // The parser is called directly, without the validator in front, and must hide the answer by
    // itself with the same text.
    Error unparsed = parseToValue(f, c.answer, m);
    EXPECT_EQ(unparsed.Message(), c.err) << c.field << " " << c.answer;
  }
}

TEST(ValuesTest, DefaultTextParsesBack) {
  // The values are chosen to lose something in a careless text form: 0.1 has no exact binary
  // value, and the timestamp and duration carry 1000 and 5 nanoseconds. The map has a single
  // entry, so its order plays no part.
  const char* start = R"pb(
    i32: -3 s: "x" nums: 1 nums: 2 tags { key: "k" value: "v" } d: 0.1 b: true raw: "r"
    at { seconds: 1767323045 nanos: 1000 } wait { seconds: 90 nanos: 5 }
    any { type_url: "type.googleapis.com/google.protobuf.Duration" value: "\010\003" }
  )pb";
  Scalars m;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(start, &m));
  // A name added here needs a value in the start text, or the check for empty text below ends the
  // test. A field set only in the start text is not checked.
  for (const char* name : {"i32", "s", "nums", "tags", "d", "b", "raw", "at", "wait", "any"}) {
    Scalars again;
    std::string text = valueText(m, field(name));
    ASSERT_FALSE(text.empty()) << name;
    ASSERT_FALSE(parseToValue(field(name), text, again)) << name << ": " << text;
    std::string got, want;
    // The expected message is a copy of m with every field but the one under test cleared, because
    // the parsed message starts out empty.
    Scalars only = m;
    for (int i = 0; i < Scalars::descriptor()->field_count(); ++i) {
      if (Scalars::descriptor()->field(i)->name() != name)
        only.GetReflection()->ClearField(&only, Scalars::descriptor()->field(i));
    }
    EXPECT_EQ(again.ShortDebugString(), only.ShortDebugString()) << name << ": " << text;
  }
  EXPECT_EQ(valueText(Scalars(), field("i32")), "") << "an absent field has no default";
}

}  // namespace
}  // namespace tarvix::interactive
