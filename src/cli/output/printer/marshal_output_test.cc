/*
 * Runs MarshalOutput and marshalJSONPath on messages and plain JSON values and compares the text,
 * or the message and kind of the error. Message output is held to golden files where it is long
 * and to inline strings where it is short. The message tests share SampleOperation, so a change to
 * that sample shifts the goldens and the inline texts together.
 */
#include "cli/output/printer/marshal_output.h"

#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "base/jsonpath/jsonpath.h"
#include "cli/errors/kinds.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/printer/format_testing.h"
#include "cli/output/table/golden_testing.h"
#include "cli/output/table/sample_testing.h"

namespace tarvix::output {
namespace {

using testing::FormatOf;
using testing::kPrinterGoldenDir;

// errors::As gives null when the error holds no InternalError, which is how Failures tells a
// wrapped error from one passed on as it is.
bool isInternal(const Error& err) { return errors::As<clierrors::InternalError>(err) != nullptr; }

TEST(MarshalOutputTest, MessageGoldens) {
  // Tables take their style from the environment.
  unsetenv("TARVIX_TABLE_STYLE");
  struct Case {
    std::string format;
    bool emitUnpopulated;
    std::string golden;
  };
  // A bare table and table() share one golden, so an empty column list has to print the same
  // columns as no list.
  const Case cases[] = {
      {"json", false, "operation.json"},
      {"json", true, "operation_unpopulated.json"},
      {"yaml", false, "operation.yaml"},
      {"text", false, "operation.txt"},
      {"table", false, "operation.table"},
      {"table()", false, "operation.table"},
      {"table(id,status.message)", false, "operation_mask.table"},
      {"jsonpath={.id} {.status.code} {.request.metadata.labels.env}", false, "operation.jsonpath"},
  };
  const auto op = testing::SampleOperation();
  for (const auto& c : cases) {
    // The format is passed in, so GlobalFormat and the flag binding play no part here.
    auto got = MarshalOutput(op, c.emitUnpopulated, FormatOf(c.format));
    ASSERT_TRUE(got.ok()) << c.format << ": " << got.error().Message();
    testing::ExpectMatchesGolden(kPrinterGoldenDir, c.golden, *got);
  }
}

TEST(MarshalOutputTest, MessageJSONPath) {
  struct Case {
    std::string name;
    std::string format;
    std::string want;
  };
  // The last case goes through a map field, which MessageDocument makes as JSON in one piece, so
  // .* there runs over JSON members and not over message fields.
  const Case cases[] = {
      {"no template prints nothing", "jsonpath", ""},
      // Proto JSON leaves out fields at their defaults: a path to one selects
      // nothing rather than failing.
      {"unset field prints nothing", "jsonpath={.id}|{.progress_tracker}|", "operation-e0a1||"},
      {"range over a map", "jsonpath={range .request_headers.*}{.values[0]}{end}", "r1"},
  };
  const auto op = testing::SampleOperation();
  for (const auto& c : cases) {
    auto got = MarshalOutput(op, false, FormatOf(c.format));
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(MarshalOutputTest, EmptyMessageAsJSON) {
  google::protobuf::Empty empty;
  auto got = MarshalOutput(empty, false, FormatOf("json"));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "{}");
}

TEST(MarshalOutputTest, PlainValues) {
  const nlohmann::json ids = {{"ids", {"a<b", "c&d"}}, {"count", 2}, {"nested", {{"z", true}, {"a", nullptr}}}};
  struct Case {
    std::string format;
    std::string want;
  };
  const Case cases[] = {
      {"json", R"({"count":2,"ids":["a\u003cb","c\u0026d"],"nested":{"a":null,"z":true}})"},
      {"yaml", "count: 2\nids:\n    - a<b\n    - c&d\nnested:\n    a: null\n    z: true\n"},
      {"text", "map[count:2 ids:[a<b c&d] nested:map[a:<nil> z:true]]"},
      {"jsonpath", ""},
      {"jsonpath={.ids[1]}", "c&d"},
  };
  for (const auto& c : cases) {
    auto got = MarshalOutput(ids, false, FormatOf(c.format));
    ASSERT_TRUE(got.ok()) << c.format << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.format;
  }
}

TEST(MarshalOutputTest, Failures) {
  struct Case {
    std::string name;
    // A function, so that each call is made in the loop and not while the table is built.
    std::function<Result<std::string>()> run;
    std::string want;
    bool internal;
  };
  const nlohmann::json plain = {{"a", 1}};
  // The two template cases differ in the last column: marshalPlain returns the error of
  // marshalJSONPath directly, while the message overload of MarshalOutput wraps every failure.
  const Case cases[] = {
      {"plain value as table", [&] { return MarshalOutput(plain, false, FormatOf("table")); },
       "table format not yet supported", true},
      {"plain value with a failing template",
       [&] { return MarshalOutput(plain, false, FormatOf("jsonpath={.missing}")); },
       "failed to execute jsonpath: ", false},
      {"plain value that JSON cannot hold",
       [&] { return MarshalOutput(nlohmann::json(std::nan("")), false, FormatOf("json")); }, "", true},
      {"message with a failing template",
       [&] {
         // A missing key would not fail here, since message templates run with missing keys
         // allowed. The filter fails instead by ordering a header value such as r1 against a
         // number.
         return MarshalOutput(testing::SampleOperation(), false,
                              FormatOf("jsonpath={.request_headers.*.values[?(@ < 1)]}"));
       },
       "failed to execute jsonpath: ", true},
  };
  for (const auto& c : cases) {
    auto got = c.run();
    ASSERT_FALSE(got.ok()) << c.name;
    // rfind with position 0 can match only at the start, so want is a prefix and the cause after
    // it may vary.
    EXPECT_EQ(got.error().Message().rfind(c.want, 0), 0u) << c.name << ": " << got.error().Message();
    EXPECT_EQ(isInternal(got.error()), c.internal) << c.name;
  }
}

// Calls marshalJSONPath directly, without a format: 1 and "x" join as 1-x, the string without its
// quotes, and a null template is a success, not an error.
TEST(MarshalJSONPathTest, TemplateIsRunOnTheValue) {
  auto tmpl = jsonpath::Template::Parse("", "{.a}-{.b}");
  ASSERT_TRUE(tmpl.ok());
  auto got = marshalJSONPath(nlohmann::json{{"a", 1}, {"b", "x"}}, &*tmpl);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "1-x");
  auto none = marshalJSONPath(nlohmann::json{{"a", 1}}, nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, "");
}

}  // namespace
}  // namespace tarvix::output
