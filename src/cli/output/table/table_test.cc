/*
 * Checks message tables at three levels: whole drawings against golden files, the columns a mask
 * picks for a type, and the text of single cells. parseMask and optionsWithStyle turn the text of
 * a case into the arguments of the calls under test, and the sample builders make the list
 * messages. The column and cell tests go through columnsForMessage, whose result tableRow then
 * reads, so a cell case depends on its mask choosing exactly one column. Failures carry the
 * golden's or case's name, as many cases share one loop.
 */
#include "cli/output/table/table.h"

#include <google/protobuf/message.h>
#include <google/protobuf/struct.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/table/style.h"
#include "cli/output/table/golden_testing.h"
#include "cli/output/table/sample_testing.h"
#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/parse.h"

namespace tarvix::output {
namespace {

using filterstest::Cells;

constexpr char kGoldenDir[] = "src/cli/output/table/testdata";

// Empty text gives null, which callers read as a wish for the default columns. Text that does not
// parse fails the test but also gives null, so a golden case with a bad mask goes on and is drawn
// with default columns.
mask::MaskPtr parseMask(const std::string& text) {
  if (text.empty()) return nullptr;
  auto m = mask::Parse(text);
  EXPECT_TRUE(m.ok()) << text;
  return m.ok() ? *m : nullptr;
}

// Only the style differs from the defaults: no title row, a header row. Passing it in the options
// keeps the goldens independent of TARVIX_TABLE_STYLE. An unknown name fails the test and leaves
// the light style.
tableOptions optionsWithStyle(const std::string& style) {
  tableOptions options;
  auto s = table::StyleByName(style);
  EXPECT_TRUE(s.ok()) << style;
  if (s.ok()) options.Style = *s;
  return options;
}

// Two rows, one filled by SampleOperation and one sparse, beside a page token that belongs to the
// response and to no element.
common::v1::ListOperationsResponse sampleList() {
  common::v1::ListOperationsResponse list;
  *list.add_operations() = testing::SampleOperation();
  // This operation has no finish time and no status, so the golden also covers cells of unset
  // fields next to filled ones.
  auto* running = list.add_operations();
  running->set_id("operation-e0a2");
  running->set_description("Delete disk");
  // 100 seconds after 2024-05-01T10:00:00Z, so the cell reads 2024-05-01T10:01:40Z.
  running->mutable_created_at()->set_seconds(1714557700);
  list.set_next_page_token("token-2");
  return list;
}

// Two lists whose elements keep their name at different paths, name and metadata.name, which is
// why the golden's mask asks for both. The later list is filled first: a protobuf message does not
// record the order its fields were set in, so that order cannot leak into the output.
filterstest::TwoLists sampleTwoLists() {
  filterstest::TwoLists m;
  m.set_count(3);
  m.add_later()->set_name("later-item");
  auto* r = m.add_first();
  r->mutable_metadata()->set_id("res-1");
  r->mutable_metadata()->set_name("first");
  return m;
}

TEST(MarshalTableTest, Goldens) {
  struct Case {
    std::string golden;
    // A factory, so that cases of different message types fit one array and each message is built
    // just when its case runs.
    std::function<std::unique_ptr<google::protobuf::Message>()> message;
    std::string mask;
    std::string style;
  };
  auto op = [] { return std::make_unique<common::v1::Operation>(testing::SampleOperation()); };
  const Case cases[] = {
      {"operation.golden", op, "", "default"},
      {"operation_bold.golden", op, "", "bold"},
      {"operation_colored_dark.golden", op, "", "colored-dark"},
      {"operation_mask.golden", op, "resource_id,status.code,request,request_headers", "default"},
      {"operation_list.golden", [] { return std::make_unique<common::v1::ListOperationsResponse>(sampleList()); }, "",
       "rounded"},
      {"operation_list_mask.golden", [] { return std::make_unique<common::v1::ListOperationsResponse>(sampleList()); },
       "id,finished_at", "double"},
      {"two_lists.golden", [] { return std::make_unique<filterstest::TwoLists>(sampleTwoLists()); },
       "metadata.(id,name),name", "default"},
  };
  for (const auto& c : cases) {
    auto message = c.message();
    auto m = parseMask(c.mask);
    // marshalTable would pick the defaults itself but takes its style from the environment, so the
    // choice is made here for marshalTableWithOptions. chosen owns the mask during the call, which
    // gets a bare pointer.
    mask::MaskPtr chosen = (m == nullptr || m->IsEmpty()) ? defaultMask(message->GetDescriptor()) : m;
    auto got = marshalTableWithOptions(*message, chosen.get(), optionsWithStyle(c.style));
    // Asserted because got is dereferenced next; a failure here ends the test, and the goldens
    // after it are not compared.
    ASSERT_TRUE(got.ok()) << c.golden << ": " << got.error().Message();
    testing::ExpectMatchesGolden(kGoldenDir, c.golden, *got);
  }
}

// The mask keeps just the id, so cutting the elements down in place would drop their descriptions
// and times and change the serialized bytes.
TEST(MarshalTableTest, LeavesTheCallersMessageAlone) {
  auto list = sampleList();
  const std::string before = list.SerializeAsString();
  auto got = marshalTableWithOptions(list, parseMask("id").get(), tableOptions{});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(list.SerializeAsString(), before);
}

// Without elements there is no header or border either. The empty text holds for whatever style
// the environment names.
TEST(MarshalTableTest, EmptyListResponsePrintsNothing) {
  filterstest::ListResourcesResponse empty;
  auto got = marshalTable(empty, nullptr);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "");
}

// The wanted paths are listed in field-number order, whatever the order in the mask:
// "spec.name,metadata.name" still gives metadata.name first. A wrapper contributes its inner value
// as "wrapped.value", while a struct or list stays one column.
TEST(ColumnsForMessageTest, DefaultColumnsInFieldNumberOrder) {
  struct Case {
    std::string name;
    const google::protobuf::Descriptor* type;
    std::string mask;  // empty: the default mask
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"resource",
       filterstest::Resource::descriptor(),
       "",
       {"metadata.id", "metadata.parent_id", "metadata.name", "metadata.created_at", "metadata.updated_at",
        "metadata.labels", "metadata.region"}},
      {"operation",
       common::v1::Operation::descriptor(),
       "",
       {"id", "description", "created_at", "created_by", "finished_at", "resource_id", "status.code", "status.message",
        "status.details"}},
      {"mask order does not matter",
       filterstest::Resource::descriptor(),
       "spec.name,metadata.name",
       {"metadata.name", "spec.name"}},
      {"wrappers are descended, struct and lists are single columns",
       Cells::descriptor(),
       "data,wrapped,names,items_inline",
       {"names", "data", "wrapped.value", "items_inline"}},
  };
  for (const auto& c : cases) {
    mask::MaskPtr m = c.mask.empty() ? defaultMask(c.type) : parseMask(c.mask);
    std::vector<std::string> got;
    for (const auto& col : columnsForMessage(c.type, m.get())) got.push_back(col.fieldPath.String());
    EXPECT_EQ(got, c.want) << c.name;
  }
  // An operation list response takes the operation columns; a singular
  // operation field does not make a message an operation.
  EXPECT_TRUE(hasOperationField(common::v1::ListOperationsResponse::descriptor()));
  EXPECT_FALSE(hasOperationField(filterstest::Resource::descriptor()));
}

// Many cases come in pairs that differ in presence alone: an unset optional integer is empty but
// one set to 0 shows "0", and an unset status has an empty code while a status merely created
// shows "OK".
TEST(TableRowTest, CellTexts) {
  struct Case {
    std::string name;
    std::function<void(Cells&)> fill;
    // Used as the mask, so it has to name a single leaf, such as "wrapped.value".
    std::string column;
    std::string want;
  };
  const Case cases[] = {
      {"unset optional integer is empty", [](Cells&) {}, "opt", ""},
      {"optional integer set to 0", [](Cells& c) { c.set_opt(0); }, "opt", "0"},
      {"plain integer at 0", [](Cells&) {}, "plain", "0"},
      {"enum at 0 shows its zero name", [](Cells&) {}, "color", "COLOR_UNSPECIFIED"},
      {"enum unknown to the schema shows its number", [](Cells& c) { c.set_color(static_cast<filterstest::Color>(9)); },
       "color", "9"},
      {"bytes as raw text", [](Cells& c) { c.set_raw("a<b"); }, "raw", "a<b"},
      {"large double with exponent", [](Cells& c) { c.set_big(1e6); }, "big", "1e+06"},
      {"small float with exponent", [](Cells& c) { c.set_small(1e-7f); }, "small", "1e-07"},
      {"plain double", [](Cells& c) { c.set_big(2.5); }, "big", "2.5"},
      {"bool", [](Cells& c) { c.set_flag(true); }, "flag", "true"},
      {"timestamp without quotes", [](Cells& c) { c.mutable_at()->set_seconds(1714557600); }, "at",
       "2024-05-01T10:00:00Z"},
      {"unset timestamp is empty", [](Cells&) {}, "at", ""},
      {"duration in seconds", [](Cells& c) { c.mutable_took()->set_seconds(3600); }, "took", "3600s"},
      {"list of timestamps on one line",
       [](Cells& c) {
         // Zero seconds is still an element, the epoch itself. Inside a list the times keep their
         // JSON quotes, unlike a timestamp that fills a cell alone.
         c.add_times()->set_seconds(0);
         c.add_times()->set_seconds(60);
       },
       "times", "[\"1970-01-01T00:00:00Z\",\"1970-01-01T00:01:00Z\"]"},
      {"list of strings as compact JSON",
       [](Cells& c) {
         c.add_names("a");
         c.add_names("<b>");
       },
       "names", "[\"a\",\"\\u003cb\\u003e\"]"},
      {"list of enums by name", [](Cells& c) { c.add_colors(filterstest::RED); }, "colors", "[\"RED\"]"},
      {"empty list", [](Cells&) {}, "names", "[]"},
      {"list of messages as indented objects",
       [](Cells& c) {
         c.add_items_inline()->set_name("x");
         c.add_items_inline()->set_name("y");
       },
       "items_inline", "[{\n  \"name\": \"x\"\n},\n{\n  \"name\": \"y\"\n}]"},
      {"labels with sorted keys",
       [](Cells& c) {
         (*c.mutable_labels())["z"] = "1";
         (*c.mutable_labels())["a"] = "2";
       },
       "labels", "{\n  \"a\": \"2\",\n  \"z\": \"1\"\n}"},
      {"empty map", [](Cells&) {}, "labels", "{}"},
      {"struct as indented JSON", [](Cells& c) { (*c.mutable_data()->mutable_fields())["k"].set_number_value(1); },
       "data", "{\n  \"k\": 1\n}"},
      {"wrapper value", [](Cells& c) { c.mutable_wrapped()->set_value("w"); }, "wrapped.value", "w"},
      {"unset wrapper is empty", [](Cells&) {}, "wrapped.value", ""},
      {"unset status shows empty code", [](Cells&) {}, "status.code", ""},
      {"unset status shows empty message", [](Cells&) {}, "status.message", ""},
      {"set status with code 0 shows OK", [](Cells& c) { c.mutable_status(); }, "status.code", "OK"},
      {"status code 5", [](Cells& c) { c.mutable_status()->set_code(5); }, "status.code", "NotFound"},
      {"status code beyond the names", [](Cells& c) { c.mutable_status()->set_code(42); }, "status.code", "Code(42)"},
  };
  for (const auto& c : cases) {
    // A fresh message per case, so that a field is set only if this case's fill set it.
    Cells cells;
    c.fill(cells);
    auto m = parseMask(c.column);
    auto columns = columnsForMessage(Cells::descriptor(), m.get());
    // Guards the row[0] below: a mask that chose no column would leave nothing to index.
    ASSERT_EQ(columns.size(), 1u) << c.name;
    auto row = tableRow(cells, columns);
    ASSERT_EQ(row.size(), 1u) << c.name;
    EXPECT_EQ(row[0], c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::output
