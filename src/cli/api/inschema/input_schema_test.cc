/*
 * Checks the generated schemas in two ways: whole texts against golden files, and single rules by
 * looking up one place in the parsed schema. Further tests cover the escaping of markup and the
 * error path of the comment lookup. The requests come mostly from a test proto package, and the
 * options start from a shared helper and are then changed per case.
 */
#include "cli/api/inschema/input_schema.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/inschema/inschema_testing.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/inschematest/v1/widget.pb.h"

namespace tarvix::inschema {
namespace {

namespace t = tarvix::inschematest::v1;
using nlohmann::json;

// Compares the exact text, so a change in key order, spacing or escaping fails here even when the
// schema means the same.
TEST(InputSchema, Goldens) {
  // These three options each differ from the helper's defaults in one flag, so that the goldens
  // also cover a filled parent, the preflight description and a resource without a name.
  SchemaOptions getByName = testutil::TestOptions(MethodMode::Plain);
  getByName.parentFilled = true;
  SchemaOptions preflight = testutil::TestOptions(MethodMode::Plain);
  preflight.preflight = true;
  SchemaOptions unnamed = testutil::TestOptions(MethodMode::Create);
  unnamed.resourceUnnamed = true;
  struct Case {
    std::string golden;
    const google::protobuf::Descriptor* request;
    SchemaOptions opts;
  };
  const Case cases[] = {
      {"widget_create.schema.json", t::CreateWidgetRequest::descriptor(), testutil::TestOptions(MethodMode::Create)},
      {"widget_update.schema.json", t::UpdateWidgetRequest::descriptor(), testutil::TestOptions(MethodMode::Update)},
      {"widget_get.schema.json", t::GetWidgetRequest::descriptor(), testutil::TestOptions(MethodMode::Plain)},
      {"get_by_name.schema.json", tarvix::common::v1::GetByNameRequest::descriptor(), getByName},
      {"widget_list_preflight.schema.json", t::ListWidgetsRequest::descriptor(), preflight},
      {"gadget_create.schema.json", t::CreateGadgetRequest::descriptor(), unnamed},
      {"empty.schema.json", t::EmptyRequest::descriptor(), testutil::TestOptions(MethodMode::Plain)},
  };
  for (const Case& c : cases) {
    Result<std::string> got = InputSchema(*c.request, c.opts);
    // Stops the test on an error, because the next line reads the value. A mere difference in text
    // does not stop it, so the remaining goldens are still compared.
    ASSERT_TRUE(got.ok()) << c.golden << ": " << got.error().Message();
    EXPECT_EQ(*got, testutil::Golden(c.golden, *got)) << c.golden;
  }
}

// The rules that differ between modes, read from the parsed schema so that
// a failure names the rule.
TEST(InputSchema, ModeRules) {
  struct Case {
    std::string name;
    const google::protobuf::Descriptor* request;
    MethodMode mode;
    std::string pointer;
    json want;  // null: absent
  };
  const auto* create = t::CreateWidgetRequest::descriptor();
  const auto* update = t::UpdateWidgetRequest::descriptor();
  // A JSON pointer needs escapes only for "/" and "~", so a full name with dots, or with the ":1"
  // of the variant, can stand in it as it is.
  const std::string spec = "/$defs/tarvix.inschematest.v1.WidgetSpec";
  const json requiredSource = json::parse(R"([{"required":["image_id"]},{"required":["blank"]}])");
  json optionalSource = requiredSource;
  // The optional form is the required one plus an alternative that holds when no member is set.
  // With oneOf, an empty body then matches just that alternative, while a body with both image_id
  // and blank still matches two and fails.
  optionalSource.push_back({{"not", {{"anyOf", requiredSource}}}});
  // Most rules appear as pairs: the same pointer, or its counterpart, is read in create and in
  // update mode with opposite results, as for region, which is writable in create and read-only in
  // update. The last row compares the whole object, so it also proves that no natural 32-bit limit
  // is left over.
  const Case cases[] = {
      {"create metadata variant", create, MethodMode::Create, "/properties/metadata/$ref",
       "#/$defs/tarvix.common.v1.ResourceMetadata:1"},
      {"create variant requires name, not parent", create, MethodMode::Create,
       "/$defs/tarvix.common.v1.ResourceMetadata:1/required", json::array({"name"})},
      {"create requires metadata and spec", create, MethodMode::Create, "/required", json::array({"metadata", "spec"})},
      {"create identifier read-only", create, MethodMode::Create,
       "/$defs/tarvix.common.v1.ResourceMetadata:1/properties/id/readOnly", true},
      {"create immutable writable", create, MethodMode::Create, spec + "/properties/region/readOnly", nullptr},
      {"create output-only read-only", create, MethodMode::Create, spec + "/properties/status_text/readOnly", true},
      {"create required oneof: exactly one", create, MethodMode::Create, spec + "/allOf/0/oneOf", requiredSource},
      {"create required enum drops zero", create, MethodMode::Create, spec + "/properties/mode/enum",
       json::array({"FAST", "SLOW"})},
      {"optional enum keeps zero", create, MethodMode::Create, spec + "/properties/optional_mode/enum",
       json::array({"MODE_UNSPECIFIED", "FAST", "SLOW"})},
      {"update plain metadata", update, MethodMode::Update, "/properties/metadata/$ref",
       "#/$defs/tarvix.common.v1.ResourceMetadata"},
      {"update requires nothing", update, MethodMode::Update, "/required", nullptr},
      {"update nested requires nothing", update, MethodMode::Update, spec + "/required", nullptr},
      {"update identifier writable", update, MethodMode::Update,
       "/$defs/tarvix.common.v1.ResourceMetadata/properties/id/readOnly", nullptr},
      {"update immutable read-only", update, MethodMode::Update, spec + "/properties/region/readOnly", true},
      {"update required oneof admits none", update, MethodMode::Update, spec + "/allOf/0/oneOf", optionalSource},
      {"update required enum still drops zero", update, MethodMode::Update, spec + "/properties/mode/enum",
       json::array({"FAST", "SLOW"})},
      {"64-bit bound beside the alternatives", create, MethodMode::Create, spec + "/properties/size_bytes/exclusiveMinimum", 0},
      {"32-bit bounds replace the natural ones", create, MethodMode::Create,
       "/$defs/tarvix.inschematest.v1.Port/properties/number",
       json::parse(R"({"maximum":65535,"minimum":1,"type":"integer"})")},
  };
  for (const Case& c : cases) {
    // Each row builds its schema anew from its own mode, so rows do not depend on each other or on
    // their order.
    Result<std::string> text = InputSchema(*c.request, testutil::TestOptions(c.mode));
    ASSERT_TRUE(text.ok()) << c.name;
    testutil::ExpectAt(*text, c.pointer, c.want, c.name);
  }
}

TEST(InputSchema, EscapesMarkupAndKeepsOtherText) {
  SchemaOptions opts = testutil::TestOptions(MethodMode::Create);
  Result<std::string> got = InputSchema(*t::CreateWidgetRequest::descriptor(), opts);
  ASSERT_TRUE(got.ok());
  // The search runs on the raw JSON, not on parsed text, and the raw string literal keeps its
  // backslashes. It therefore matches the escape sequences themselves, including the two \n
  // between the paragraphs of the comment.
  EXPECT_NE(got->find(R"("description":"Host name, such as \u003chostname\u003e.\n\nShort \u0026 lower case.")"),
            std::string::npos);
  // No markup character may be left anywhere, in keys and fixed texts as well as in comments.
  EXPECT_EQ(got->find_first_of("<>&"), std::string::npos);
  // Holds because the output is compact and line breaks within strings are written as escapes.
  EXPECT_EQ(got->find('\n'), std::string::npos);
}

TEST(InputSchema, FailedCommentLookupIsAnError) {
  SchemaOptions opts = testutil::TestOptions(MethodMode::Plain);
  // Replaces the comment source with one that fails for every name. Comments are looked up per
  // field, so the test needs a request with at least one field.
  opts.comments = [](std::string_view) -> Result<std::string> { return errors::New("no comments"); };
  Result<std::string> got = InputSchema(*t::GetWidgetRequest::descriptor(), opts);
  ASSERT_FALSE(got.ok());
  // The message must arrive as the callback gave it, with nothing added on the way through the
  // builder.
  EXPECT_EQ(got.error().Message(), "no comments");
}

}  // namespace
}  // namespace tarvix::inschema
