/*
 * Checks the structure description of a request, and the nodes cut out of it, against golden
 * files, exact texts and what nlohmann::json would write for the same content. Comments for the
 * test schema come from the table behind TestOptions or from a look-up the test sets itself.
 * Expected trees are built or walked as ordered_json, because the order of the keys is part of the
 * compared text.
 */
#include "cli/api/inschema/structure.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "cli/api/inschema/field_rules.h"
#include "cli/api/inschema/inschema_testing.h"
#include "cli/usage/json_sample.h"
#include "base/text/strings.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/inschematest/v1/widget.pb.h"

namespace tarvix::inschema {
namespace {

namespace t = tarvix::inschematest::v1;

TEST(InputJsonSchema, Goldens) {
  // TestOptions sets just the mode and the comments, so the marking that SchemaOptionsFor would
  // derive from the service is set by hand for the gadget request.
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
    ASSERT_TRUE(got.ok()) << c.golden << ": " << got.error().Message();
    // With TARVIX_UPDATE_GOLDEN=1, Golden writes got to the file before reading it back, so this
    // comparison then holds by itself and the changed file has to be read by a person. A golden
    // file that cannot be opened reads as empty text and fails here.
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
  // The first row takes the early return of InputStructure: the root stays null and the text
  // empty, not an empty "structure" object. The second pins the two-blank indent, the key order
  // and the missing final line feed.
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

// FieldJsonSchema builds the node without a label, so the list field itself shows no name, tags or
// comments while its children keep theirs. Both modes are run because the mode takes part in
// choosing which children are settable.
TEST(FieldJsonSchema, ListFlagSubtree) {
  const google::protobuf::FieldDescriptor* ports = t::WidgetSpec::descriptor()->FindFieldByName("ports");
  struct Case {
    std::string golden;
    MethodMode mode;
  };
  const Case cases[] = {
      {"ports_create.json_schema.json", MethodMode::Create},
      {"ports_update.json_schema.json", MethodMode::Update},
  };
  for (const Case& c : cases) {
    Result<std::string> got = FieldJsonSchema(*ports, testutil::TestOptions(c.mode));
    ASSERT_TRUE(got.ok()) << c.golden;
    EXPECT_EQ(*got, testutil::Golden(c.golden, *got)) << c.golden;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // is_list comes first, with no name before it.
    EXPECT_EQ(got->rfind("{\n  \"is_list\": true,\n  \"type\": \"structure\",\n", 0), 0u) << c.golden;
    EXPECT_TRUE(usage::UnmarshalEntry(*got).ok()) << c.golden;
  }
}

// The description is written directly; its texts read as the JSON library
// writes them, whatever the comments hold.
TEST(InputJsonSchema, TextsWrittenAsTheJSONLibraryWritesThem) {
  using ojson = nlohmann::ordered_json;
  const std::string kField = "tarvix.inschematest.v1.GetWidgetRequest.id";
  struct Case {
    const char* name;
    std::string comment;
  };
  // No comment here holds "\n", so each stays one line of the description, even the one with a
  // carriage return. The nul is appended as a single char because a string literal converted to
  // std::string ends at its first nul, which would drop " end" from the case.
  const Case cases[] = {
      {"markup", "<b>bold</b> & more"},
      {"quotes and backslashes", "say \"hi\" \\ bye"},
      {"control characters", std::string("tab\there, bell\x07, escape\x1b, delete\x7f and nul ") + '\0' + " end"},
      {"line feeds and returns in a line", "carriage\rreturn, form\ffeed, back\bspace"},
      {"non-ASCII", "caf\xc3\xa9, \xe2\x80\xa2 bullet, \xf0\x9f\x98\x80 face"},
      {"broken UTF-8", "bad \xff byte, cut \xe2\x80 short, overlong \xc0\xaf and surrogate \xed\xa0\x80"},
  };
  for (const Case& c : cases) {
    SchemaOptions opts = testutil::TestOptions(MethodMode::Plain);
    // Capturing c by reference is enough: opts and its look-up live no longer than this pass of
    // the loop.
    opts.comments = [&](std::string_view name) -> Result<std::string> {
      return name == kField ? c.comment : std::string();
    };
    Result<std::string> got = InputJsonSchema(*t::GetWidgetRequest::descriptor(), opts);
    ASSERT_TRUE(got.ok()) << c.name;
    // The keys are added in the order the description writes them, type before children, then
    // name, type, tags and comments; ordered_json keeps that order in the dump.
    ojson want = ojson::object();
    want["type"] = "structure";
    ojson id = {{"name", "id"}, {"type", "string"}, {"tags", {"[required]"}}};
    if (!c.comment.empty()) id["comments"] = text::Split(c.comment, "\n");
    want["children"] = {{"id", id}};
    // The wanted comment still holds its raw bytes; the replace handler swaps broken UTF-8 while
    // dumping, the same handler the builder applies to each line beforehand. Markup is escaped
    // last, on the finished text, so "<b>" must come out escaped on both sides.
    EXPECT_EQ(*got, EscapeMarkup(want.dump(2, ' ', false, ojson::error_handler_t::replace))) << c.name;
  }
}

// The nodes of list fields come from the same tree as the description: each
// is the description's node without its name, tags and comments, compact.
TEST(InputStructureTexts, ListElements) {
  using ojson = nlohmann::ordered_json;
  for (MethodMode mode : {MethodMode::Create, MethodMode::Update}) {
    SchemaOptions opts = testutil::TestOptions(mode);
    const google::protobuf::Descriptor* request =
        mode == MethodMode::Create ? t::CreateWidgetRequest::descriptor() : t::UpdateWidgetRequest::descriptor();
    // The paths cover list fields, a plain structure, a name that does not exist and a field
    // inside a list's element. The last of these, "spec.ports.number", needs no index, since a
    // list's node holds the children of its element directly.
    const std::vector<std::string> paths = {"spec.ports", "spec.zones", "spec.named_ports", "spec", "spec.missing",
                                            "spec.ports.number", ""};
    Result<StructureTexts> got = InputStructureTexts(*request, opts, paths);
    ASSERT_TRUE(got.ok());
    // Asking for elements must leave the description itself byte for byte the same.
    EXPECT_EQ(got->text, *InputJsonSchema(*request, opts));
    ASSERT_EQ(got->elements.size(), paths.size());
    ojson doc = ojson::parse(got->text);
    for (size_t i = 0; i < paths.size(); ++i) {
      const ojson* node = &doc;
      // Walks the parsed description as nodeAt walks the tree, one "children" step for each part
      // of the path. A part that is not found makes node null, and the element text must then be
      // empty.
      for (const std::string& part : text::Split(paths[i], ".")) {
        if (node == nullptr || !node->contains("children") || !(*node)["children"].contains(part)) {
          node = nullptr;
          break;
        }
        node = &(*node)["children"][part];
      }
      if (node == nullptr) {
        EXPECT_EQ(got->elements[i], "") << paths[i];
        continue;
      }
      // Erases from a copy, because later paths such as "spec" still need doc whole. Only the
      // node's own labels go; its children keep theirs, and erasing a key that is absent does
      // nothing.
      ojson want = *node;
      want.erase("name");
      want.erase("tags");
      want.erase("comments");
      EXPECT_EQ(got->elements[i], EscapeMarkup(want.dump())) << paths[i];
    }
    // The element text is compact, hence no blank after the colon, unlike the indented form.
    EXPECT_NE(got->elements[0].find("\"is_list\":true"), std::string::npos) << got->elements[0];
  }
}

}  // namespace
}  // namespace tarvix::inschema
