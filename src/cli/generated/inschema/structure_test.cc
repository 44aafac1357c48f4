/*
 * Compares the JSON schema text generated from protobuf descriptors with golden files and inline
 * strings. The tests walk tables of cases, varying the request message and the method mode, since
 * the same message can be described differently for create, update and plain methods. Golden cases
 * are also parsed back with UnmarshalEntry, so a text that matches its file but cannot be read as
 * a node still fails.
 */
#include "cli/generated/inschema/structure.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "cli/generated/inschema/inschema_testing.h"
#include "cli/usage/json_sample.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/inschematest/v1/widget.pb.h"

namespace tarvix::inschema {
namespace {

namespace t = tarvix::inschematest::v1;

TEST(InputJsonSchema, Goldens) {
  // Held in a variable because one option differs from the plain create set; the gadget case at
  // the end of the table copies it.
  SchemaOptions unnamed = testutil::TestOptions(MethodMode::Create);
  unnamed.resourceUnnamed = true;
  struct Case {
    std::string golden;
    const google::protobuf::Descriptor* request;
    SchemaOptions opts;
  };
  const Case cases[] = {
      {"widget_create.structure.json", t::CreateWidgetRequest::descriptor(), testutil::TestOptions(MethodMode::Create)},
      {"widget_update.structure.json", t::UpdateWidgetRequest::descriptor(), testutil::TestOptions(MethodMode::Update)},
      {"get_by_name.structure.json", tarvix::common::v1::GetByNameRequest::descriptor(), testutil::TestOptions(MethodMode::Plain)},
      {"gadget_create.structure.json", t::CreateGadgetRequest::descriptor(), unnamed},
  };
  for (const Case& c : cases) {
    Result<std::string> got = InputJsonSchema(*c.request, c.opts);
    // ASSERT leaves the whole test on failure, so the result is not dereferenced when it holds an
    // error; the cases after it do not run either.
    ASSERT_TRUE(got.ok()) << c.golden << ": " << got.error().Message();
    EXPECT_EQ(*got, testutil::Golden(c.golden, *got)) << c.golden;
    // Help reads the text back into its node type.
    EXPECT_TRUE(usage::UnmarshalEntry(*got).ok()) << c.golden;
  }
}

TEST(InputJsonSchema, SmallRequests) {
  struct Case {
    std::string name;
    const google::protobuf::Descriptor* request;
    std::string want;
  };
  // Both results must be ok: a request without fields gives an empty string, not an error. The
  // second text pins the two-space indent, the key order and the absence of a final newline.
  const Case cases[] = {
      // A request without fields carries no structure description.
      {"no fields", t::EmptyRequest::descriptor(), ""},
      {"one id", t::GetWidgetRequest::descriptor(),
       "{\n  \"type\": \"structure\",\n  \"children\": {\n    \"id\": {\n      \"name\": \"id\",\n"
       "      \"type\": \"string\",\n      \"tags\": [\n        \"[required]\"\n      ],\n"
       "      \"comments\": [\n        \"ID of the widget.\"\n      ]\n    }\n  }\n}"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = InputJsonSchema(*c.request, testutil::TestOptions(MethodMode::Plain));
    ASSERT_TRUE(got.ok()) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(FieldJsonSchema, ListFlagSubtree) {
  const google::protobuf::FieldDescriptor* ports = t::WidgetSpec::descriptor()->FindFieldByName("ports");
  struct Case {
    std::string golden;
    MethodMode mode;
  };
  // One field under two modes, so a change that affects just create or just update shows up in its
  // own golden file.
  const Case cases[] = {
      {"ports_create.json_schema.json", MethodMode::Create},
      {"ports_update.json_schema.json", MethodMode::Update},
  };
  for (const Case& c : cases) {
    Result<std::string> got = FieldJsonSchema(*ports, testutil::TestOptions(c.mode));
    ASSERT_TRUE(got.ok()) << c.golden;
    EXPECT_EQ(*got, testutil::Golden(c.golden, *got)) << c.golden;
    // With start position 0, rfind can match at index 0 or not at all, which makes this a prefix
    // test: the list marker has to come first, ahead of the type.
    EXPECT_EQ(got->rfind("{\n  \"is_list\": true,\n  \"type\": \"structure\",\n", 0), 0u) << c.golden;
    EXPECT_TRUE(usage::UnmarshalEntry(*got).ok()) << c.golden;
  }
}

}  // namespace
}  // namespace tarvix::inschema
