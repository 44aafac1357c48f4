#include "cli/output/printer/list_output.h"

#include <fcntl.h>
#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/text/quote.h"
#include "cli/errors/kinds.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/printer/format_testing.h"
#include "cli/output/printer/held_texts.h"
#include "cli/output/printer/chunked_writer.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "cli/output/printer/varied_list_testing.h"
#include "cli/output/table/golden_testing.h"

namespace tarvix::output {
namespace {

using testing::FormatOf;
using testing::kPrinterGoldenDir;

// The varied list in each output kind, written to golden files by the
// string path (MarshalOutput, then WriterPrintln) before lists were printed
// page by page: the pages must print the same bytes.
struct GoldenCase {
  std::string golden;
  std::string format;
  bool emitUnpopulated = false;
};

const std::vector<GoldenCase>& goldenCases() {
  static const std::vector<GoldenCase> cases = {
      {"varied.json", "json"},
      {"varied_unpopulated.json", "json", true},
      {"varied.yaml", "yaml"},
      {"varied_unpopulated.yaml", "yaml", true},
      {"varied.txt", "text"},
      {"varied.table", "table(id,color,tags,labels,inner,well_known.timestamp,scalars.f_double,choice_text)"},
      {"varied_range.jsonpath",
       R"(jsonpath={range .items[*]}{.id}|{.color}|{.choice_text}|{.opt_count}|{.labels}|{.by_id}|{.numbers}|{.scalars.f_int64}{"\n"}{end})"},
      {"varied_unpopulated.jsonpath",
       R"(jsonpath={range .items[*]}{.inner}|{.opt_name}|{.scalars.f_bytes}|{.well_known.any}|{.tags}{"\n"}{end})", true},
      {"varied_values.jsonpath", "jsonpath={.items[*].well_known}"},
      {"varied_recursive.jsonpath", "jsonpath={..name}"},
      {"varied_filter.jsonpath",
       R"(jsonpath={.items[?(@.inner.name=="plain")].id}{"\n"}{.items[?(@.scalars.f_int32 > 100)].inner.size}{"\n"}{.items[?(@.choice_inner)].id})"},
      {"varied_whole.jsonpath", R"(jsonpath={.items[-2:]}{"\n"}{.items[3].*}{"\n"}{.items[1]['id','color']})"},
      {"varied_inside.jsonpath",
       R"(jsonpath={.items[*].well_known.details.nested.k}{"\n"}{.items[*].labels.team}{"\n"}{.items[*].anys[*]}{"\n"}{.items[*].by_id.*.name}{"\n"}{$.next_page_token}{.items[0].scalars.*})"},
  };
  return cases;
}

marshaltest::RichList variedList() {
  marshaltest::RichList list = testing::VariedList(48);
  list.set_next_page_token("page-2");
  return list;
}

std::string viaString(const google::protobuf::Message& m, bool emitUnpopulated, const cli::OutputFormat& format) {
  auto text = MarshalOutput(m, emitUnpopulated, format);
  EXPECT_TRUE(text.ok()) << format.String() << ": " << text.error().Message();
  io::StringWriter w;
  EXPECT_FALSE(WriterPrintln(w, text.ok() ? *text : ""));
  return w.str();
}

TEST(ListOutputTest, VariedListGoldens) {
  unsetenv("TARVIX_TABLE_STYLE");
  const auto list = variedList();
  for (const auto& c : goldenCases()) {
    SCOPED_TRACE(c.golden);
    testing::ExpectMatchesGolden(kPrinterGoldenDir, c.golden, viaString(list, c.emitUnpopulated, FormatOf(c.format)));
  }
}

// The list split into pages of the given sizes (0 for an empty page), as
// list --all gathers it.
std::vector<marshaltest::RichList> pagesOf(const marshaltest::RichList& list, const std::vector<int>& sizes) {
  std::vector<marshaltest::RichList> pages;
  int next = 0;
  for (size_t k = 0; next < list.items_size() || k < sizes.size(); ++k) {
    const int size = k < sizes.size() ? sizes[k] : list.items_size() - next;
    marshaltest::RichList page;
    for (int i = 0; i < size && next < list.items_size(); ++i) *page.add_items() = list.items(next++);
    page.set_next_page_token("token-" + std::to_string(k));
    pages.push_back(page);
  }
  return pages;
}

std::string viaList(const std::vector<marshaltest::RichList>& pages, const cli::OutputFormat& format,
                    io::Writer& w) {
  ListOutput out(marshaltest::RichList::default_instance(), marshaltest::RichList::descriptor()->FindFieldByName("items"),
                 format);
  for (auto page : pages) {
    out.Add(page);
    EXPECT_EQ(page.items_size(), 0) << "the items are taken";
    EXPECT_FALSE(page.next_page_token().empty()) << "the page keeps its other fields";
  }
  Error err = out.Print(w);
  return err ? "error: " + err.Message() : "";
}

TEST(ListOutputTest, PagesPrintAsTheWholeList) {
  unsetenv("TARVIX_TABLE_STYLE");
  auto list = variedList();
  list.clear_next_page_token();
  const std::vector<std::vector<int>> splits = {{48}, {1, 0, 3, 7, 0}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}};
  for (const auto& c : goldenCases()) {
    if (c.emitUnpopulated) continue;  // lists print without unset fields
    const auto format = FormatOf(c.format);
    const std::string want = viaString(list, false, format);
    for (const auto& split : splits) {
      SCOPED_TRACE(c.golden + " in pages of " + std::to_string(split.front()));
      io::StringWriter w;
      EXPECT_EQ(viaList(pagesOf(list, split), format, w), "");
      EXPECT_EQ(w.str(), want);
    }
    SCOPED_TRACE(c.golden + " of no items");
    io::StringWriter w;
    EXPECT_EQ(viaList(pagesOf(marshaltest::RichList(), {0, 0}), format, w), "");
    EXPECT_EQ(w.str(), viaString(marshaltest::RichList(), false, format));
  }
}

// A table from pages sizes its columns from every page, from the cells of
// each item (or, with a wildcard in the columns, from its item cut down to
// them): whatever the columns (maps of each kind of key and value, lists cut
// to an element, messages, fields with presence), it prints the whole list's
// table.
TEST(ListOutputTest, TablePagesPrintAsTheWholeList) {
  unsetenv("TARVIX_TABLE_STYLE");
  auto list = testing::VariedList(60);
  const std::vector<std::string> columns = {
      "labels,flags,counters,by_id,color_by_code",
      "tags.0,numbers.1,items.0.name,by_id.1,labels.team",
      "inner,well_known.timestamp,well_known.details,well_known.any,anys",
      "opt_count,opt_name,scalars.f_bytes,blobs,choice_text,choice_inner",
      // Wildcards, and a wildcard beside a key.
      "labels.*,tags.*,by_id.*.name",
      "scalars.*,scalars.f_int64,inner.*",
  };
  const std::vector<std::vector<int>> splits = {{60}, {1, 0, 13, 7, 0}, {9, 9, 9, 9, 9, 9, 9}};
  for (const auto& c : columns) {
    const auto format = FormatOf("table(" + c + ")");
    const std::string want = viaString(list, false, format);
    for (const auto& split : splits) {
      SCOPED_TRACE(c + " in pages of " + std::to_string(split.front()));
      io::StringWriter w;
      EXPECT_EQ(viaList(pagesOf(list, split), format, w), "");
      EXPECT_EQ(w.str(), want);
    }
  }
}

// A list long enough that the pages, or the rows of a table, are compressed
// while they are held prints what the whole response prints, in every kind
// of output; an item that cannot be printed, in a page that arrives after
// compression began, still fails the whole before anything is written.
TEST(ListOutputTest, PagesHeldCompressedPrintAsTheWholeList) {
  unsetenv("TARVIX_TABLE_STYLE");
  const auto list = testing::VariedList(3000);
  ASSERT_GT(list.ByteSizeLong(), 3 * HeldTexts::kStart) << "too short to be compressed: " << list.ByteSizeLong();
  // Pages of every size around a block, and empty ones among them.
  std::vector<int> split;
  for (int k = 0; k < 60; ++k) split.push_back(k % 7 == 3 ? 0 : 10 + (k * 37) % 90);
  const auto pages = pagesOf(list, split);
  auto bad = list;
  bad.mutable_items(2900)->mutable_inner()->set_name("not \xff UTF-8");
  const auto badPages = pagesOf(bad, split);
  for (const std::string kind :
       {"json", "yaml", "table(id,color,tags,labels,inner,well_known.timestamp,choice_text)",
        "table(labels.*,scalars.*,inner.*)", R"(jsonpath={range .items[*]}{.id}|{.labels}|{.inner.name}{"\n"}{end})",
        R"(jsonpath={range .items[*]}{.id}{end}{"\n"}{range .items[*]}{.color}{end})", "jsonpath={.items[-1:]}"}) {
    SCOPED_TRACE(kind);
    const auto format = FormatOf(kind);
    const std::string want = viaString(list, false, format);
    io::StringWriter w;
    EXPECT_EQ(viaList(pages, format, w), "");
    EXPECT_TRUE(w.str() == want) << "differs from the whole response's output";
    if (kind.starts_with("table")) continue;  // tables do not check the text
    auto failure = MarshalOutput(bad, false, format);
    ASSERT_FALSE(failure.ok());
    io::StringWriter none;
    EXPECT_EQ(viaList(badPages, format, none), "error: " + failure.error().Message());
    EXPECT_EQ(none.str(), "");
  }
}

// A writer whose descriptor is a terminal (the follower side of a
// pseudo-terminal) and that keeps what it is given.
class TerminalWriter : public io::Writer {
 public:
  TerminalWriter() {
    leader_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (leader_ >= 0 && grantpt(leader_) == 0 && unlockpt(leader_) == 0) {
      follower_ = open(ptsname(leader_), O_RDWR | O_NOCTTY);
    }
  }
  ~TerminalWriter() override {
    if (follower_ >= 0) close(follower_);
    if (leader_ >= 0) close(leader_);
  }
  Error Write(std::string_view data) override {
    got_ += data;
    return Error();
  }
  int Fd() const override { return follower_; }
  bool ok() const { return isatty(follower_) == 1; }
  const std::string& str() const { return got_; }

 private:
  int leader_ = -1;
  int follower_ = -1;
  std::string got_;
};

TEST(ListOutputTest, LargeOutputWrittenInPiecesIsTheSame) {
  unsetenv("TARVIX_TABLE_STYLE");
  // Well over a piece of output, so that pieces end at every kind of
  // character, escaped or not.
  const auto list = testing::VariedList(1500);
  const auto pages = pagesOf(list, {100, 0, 333});
  for (const std::string kind : {"json", "yaml", "table(id,tags,labels,choice_text)"}) {
    const auto format = FormatOf(kind);
    auto text = MarshalOutput(list, false, format);
    ASSERT_TRUE(text.ok()) << kind;
    ASSERT_GT(text->size(), 4 * ChunkedWriter::kChunk) << kind;
    {
      SCOPED_TRACE(kind + " to a file");
      io::StringWriter w;
      EXPECT_EQ(viaList(pages, format, w), "");
      EXPECT_TRUE(w.str() == *text + "\n");
    }
    SCOPED_TRACE(kind + " to a terminal");
    TerminalWriter terminal;
    ASSERT_TRUE(terminal.ok()) << "no pseudo-terminal";
    EXPECT_EQ(viaList(pages, format, terminal), "");
    const std::string want = text::EscapeControls(*text) + "\n";
    // YAML escapes every control character itself and a table its cells
    // as it makes them, wherever it goes; JSON leaves DEL and the C1
    // controls to the terminal.
    if (kind == "json") ASSERT_FALSE(want == *text + "\n") << "nothing to escape";
    if (kind != "json") EXPECT_TRUE(want == *text + "\n") << "left raw";
    EXPECT_TRUE(terminal.str() == want);
    TerminalWriter viaPrintln;
    ASSERT_FALSE(WriterPrintln(viaPrintln, *text));
    EXPECT_TRUE(viaPrintln.str() == want);
  }
}

// Items that are awkward to write in pieces: empty ones, ones holding only
// maps or packed messages, and strings far longer than a piece of held
// output (lines, escapes, characters of several bytes, bytes that are not
// UTF-8) print as the whole response prints, to a file and to a terminal,
// whatever the pages.
TEST(ListOutputTest, AwkwardItemsPrintAsTheWholeList) {
  auto repeat = [](std::string_view unit, size_t size) {
    std::string text;
    while (text.size() < size) text += unit;
    return text;
  };
  std::string allBytes;
  for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
  auto empties = [](int count) {
    marshaltest::RichList list;
    for (int i = 0; i < count; ++i) list.add_items();
    return list;
  };
  auto mapsAndAnys = [] {
    marshaltest::RichList list;
    for (int i = 0; i < 40; ++i) {
      marshaltest::Rich& item = *list.add_items();
      if (i % 2 == 0) (*item.mutable_by_id())[i - 20].set_name("n" + std::to_string(i));
      if (i % 3 == 0) (*item.mutable_labels())["k" + std::to_string(i)] = i % 2 ? "" : "v";
      if (i % 4 == 1) (*item.mutable_flags())[i % 8 == 1] = "f";
      if (i % 5 == 2) {
        marshaltest::Inner packed;
        packed.set_name("packed");
        item.add_anys()->PackFrom(packed);
        item.add_anys()->PackFrom(google::protobuf::Timestamp());
      }
    }
    return list;
  };
  auto large = [&] {
    marshaltest::RichList list;
    list.add_items()->set_id(repeat("a line of text\n", 200 << 10));
    list.add_items();
    list.add_items()->mutable_inner()->set_name(repeat("tab\tquote\"esc\x1b[0m\\ \x7f", 150 << 10));
    (*list.add_items()->mutable_labels())["text"] = repeat("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x9a\x80 caf\xc3\xa9 ", 100 << 10);
    list.add_items()->add_blobs(repeat(allBytes, 70 << 10));
    list.add_items()->add_tags(repeat("x", 3 * HeldTexts::kBlock + 1));
    *list.add_items() = testing::VariedItem(7);
    return list;
  };
  auto mixed = [&] {
    marshaltest::RichList list;
    const auto big = large();
    for (int i = 0; i < 120; ++i) {
      if (i % 3 == 0) {
        list.add_items();
      } else if (i % 40 == 7) {
        *list.add_items() = big.items(i % big.items_size());
      } else {
        *list.add_items() = testing::VariedItem(i);
      }
    }
    return list;
  };
  struct Case {
    std::string name;
    marshaltest::RichList list;
  };
  const Case cases[] = {
      {"one empty item", empties(1)},
      {"empty items", empties(9)},
      {"maps and packed messages", mapsAndAnys()},
      {"large strings", large()},
      {"large strings among others", mixed()},
  };
  for (const auto& c : cases) {
    const std::vector<std::vector<int>> splits = {
        {c.list.items_size()}, {1, 0, 2, 0}, std::vector<int>(static_cast<size_t>(c.list.items_size()), 1)};
    for (const std::string kind : {"json", "yaml"}) {
      const auto format = FormatOf(kind);
      auto whole = MarshalOutput(c.list, false, format);
      ASSERT_TRUE(whole.ok()) << c.name << " " << kind << ": " << whole.error().Message();
      for (size_t k = 0; k < splits.size(); ++k) {
        SCOPED_TRACE(c.name + " in " + kind + ", split " + std::to_string(k));
        const auto pages = pagesOf(c.list, splits[k]);
        io::StringWriter file;
        EXPECT_EQ(viaList(pages, format, file), "");
        EXPECT_TRUE(file.str() == *whole + "\n") << "differs from the whole response's output";
        TerminalWriter terminal;
        ASSERT_TRUE(terminal.ok()) << "no pseudo-terminal";
        EXPECT_EQ(viaList(pages, format, terminal), "");
        EXPECT_TRUE(terminal.str() == text::EscapeControls(*whole) + "\n") << "differs on a terminal";
      }
    }
  }
}

TEST(ListOutputTest, ListThatCannotBePrintedWritesNothing) {
  auto bad = [](int count, int at) {
    auto list = testing::VariedList(count);
    list.mutable_items(at)->mutable_inner()->set_name("not \xff UTF-8");
    return list;
  };
  struct Case {
    std::string name;
    marshaltest::RichList list;
  };
  const Case cases[] = {
      {"small", bad(3, 1)},
      // The fault far beyond the first piece of output, in a later page.
      {"large", bad(1500, 1400)},
  };
  for (const auto& c : cases) {
    for (const std::string kind : {"json", "yaml", "jsonpath={.items[0].id}", "jsonpath={range .items[*]}{.id}{end}"}) {
      SCOPED_TRACE(c.name + " " + kind);
      auto want = MarshalOutput(c.list, false, FormatOf(kind));
      ASSERT_FALSE(want.ok());
      EXPECT_EQ(want.error().Message(), "field tarvix.marshaltest.Inner.name contains invalid UTF-8");
      EXPECT_NE(errors::As<clierrors::InternalError>(want.error()), nullptr);
      io::StringWriter w;
      EXPECT_EQ(viaList(pagesOf(c.list, {1, 2, 500}), FormatOf(kind), w), "error: " + want.error().Message());
      EXPECT_EQ(w.str(), "");
    }
  }
}

// Items that cannot be printed, one or several, bad at any depth: the list
// fails with the error the whole response fails with (the first item's,
// and within an item the first in the output's order), writes nothing, and
// no bad item reaches the serialization of a page, which would complain on
// standard error.
TEST(ListOutputTest, FirstItemThatCannotBePrintedFailsTheList) {
  using Change = std::function<void(marshaltest::Rich&)>;
  const std::string bad = "b\xc3";
  const Change badMapValue = [&](marshaltest::Rich& m) { (*m.mutable_by_id())[4].set_name(bad); };
  const Change badTimestamp = [](marshaltest::Rich& m) {
    m.mutable_well_known()->add_timestamps()->set_nanos(1000000000);
  };
  const Change badId = [&](marshaltest::Rich& m) { m.set_id(bad); };
  const Change kindlessValue = [](marshaltest::Rich& m) { (*m.mutable_well_known()->mutable_values())["k"]; };
  const Change badTag = [&](marshaltest::Rich& m) { m.add_tags(bad); };
  const Change badPacked = [](marshaltest::Rich& m) {
    google::protobuf::Timestamp late;
    late.set_seconds(253402300800);
    m.add_anys()->PackFrom(late);
  };
  const Change badStructKey = [&](marshaltest::Rich& m) {
    (*m.mutable_well_known()->mutable_details()->mutable_fields())[bad].set_bool_value(false);
  };
  struct Case {
    std::string name;
    std::vector<std::pair<int, Change>> changes;
    std::string want;
  };
  const Case cases[] = {
      {"text in a map's message", {{30, badMapValue}}, "field tarvix.marshaltest.Inner.name contains invalid UTF-8"},
      {"the earlier of two items", {{40, badId}, {21, badTimestamp}},
       "google.protobuf.Timestamp: nanos out of range 1000000000"},
      {"the earlier field of one item", {{5, kindlessValue}, {5, badTag}},
       "field tarvix.marshaltest.Rich.tags contains invalid UTF-8"},
      {"packed message", {{47, badPacked}}, "google.protobuf.Timestamp: seconds out of range 253402300800"},
      {"struct key in the first item", {{0, badStructKey}, {1, badId}},
       "field google.protobuf.Struct.FieldsEntry.key contains invalid UTF-8"},
  };
  for (const auto& c : cases) {
    auto list = testing::VariedList(48);
    for (const auto& [at, change] : c.changes) change(*list.mutable_items(at));
    for (const std::string kind : {"json", "yaml", "jsonpath={range .items[*]}{.id}{end}"}) {
      SCOPED_TRACE(c.name + " " + kind);
      auto whole = MarshalOutput(list, false, FormatOf(kind));
      ASSERT_FALSE(whole.ok());
      EXPECT_EQ(whole.error().Message(), c.want);
      io::StringWriter w;
      ::testing::internal::CaptureStderr();
      const std::string err = viaList(pagesOf(list, {10, 0, 15}), FormatOf(kind), w);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(err, "error: " + c.want);
      EXPECT_EQ(w.str(), "");
    }
  }
}

// A template that only ranges over the items runs on the pages as they
// arrive; its output, or its error, is that of the whole list: that of the
// first range that fails, even when a later range fails on an earlier page.
TEST(ListOutputTest, JSONPathRangesOverThePages) {
  auto varied = variedList();
  varied.clear_next_page_token();
  // Numbers from the 31st item on and tags from the 6th, so that a range
  // over the numbers fails on a later page than one over the tags.
  auto late = varied;
  for (int i = 0; i < late.items_size(); ++i) {
    if (i < 30) late.mutable_items(i)->clear_numbers();
    if (i < 5) late.mutable_items(i)->clear_tags();
  }
  const std::string failsOnNumbers = R"({range .items[*]}{.numbers[?(@ > "a")]}{end})";
  const std::string failsOnTags = R"({range .items[*]}{.tags[?(@ > 1)]}{end})";
  auto numbersError = MarshalOutput(late, false, FormatOf("jsonpath=" + failsOnNumbers));
  auto tagsError = MarshalOutput(late, false, FormatOf("jsonpath=" + failsOnTags));
  ASSERT_FALSE(numbersError.ok() || tagsError.ok());
  ASSERT_NE(numbersError.error().Message(), tagsError.error().Message());
  struct Case {
    std::string text;
    bool pageByPage;
    bool fails;
    const marshaltest::RichList* list = nullptr;
  };
  const Case cases[] = {
      {R"({range .items[*]}{.id}{"\n"}{end})", true, false},
      {R"(head{"\n"}{range $.items[*]}{.inner.name}|{range .tags[*]}<{@}>{end}{"\n"}{end}middle{range .items[*]}{.color}{end})",
       true, false},
      {R"({range .items[*]}{.numbers[?(@ > 2)]}|{.by_id.*.name}|{.labels}|{.well_known}{"\n"}{end})", true, false},
      // Reads outside the item, so the whole list is read at once.
      {R"({range .items[*]}{.id}={$.items[0].id}{"\n"}{end})", false, false},
      // Fails on the items' data.
      {failsOnNumbers, true, true},
      {"head" + failsOnNumbers + "middle" + failsOnTags, true, true, &late},
      {R"({range .items[*]}{.id}{end})" + failsOnTags + failsOnNumbers, true, true, &late},
      {failsOnNumbers + R"({range .items[*]}{.id}{end})", true, true, &late},
  };
  const std::vector<std::vector<int>> splits = {{48}, {1, 0, 3, 7, 0}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}};
  for (const auto& c : cases) {
    const auto& list = c.list != nullptr ? *c.list : varied;
    const auto format = FormatOf("jsonpath=" + c.text);
    EXPECT_EQ(format.JSONPath()->RangesOnlyOver("items"), c.pageByPage) << c.text;
    auto whole = MarshalOutput(list, false, format);
    EXPECT_EQ(!whole.ok(), c.fails) << c.text;
    for (const auto& split : splits) {
      SCOPED_TRACE(c.text + " in pages of " + std::to_string(split.front()));
      io::StringWriter w;
      const std::string err = viaList(pagesOf(list, split), format, w);
      if (!whole.ok()) {
        EXPECT_EQ(err, "error: " + whole.error().Message());
        EXPECT_EQ(w.str(), "");
        continue;
      }
      EXPECT_EQ(err, "");
      EXPECT_EQ(w.str(), viaString(list, false, format));
    }
  }
}

class FailingWriter : public io::Writer {
 public:
  Error Write(std::string_view) override {
    ++writes;
    return errors::New("write: broken pipe");
  }
  int writes = 0;
};

TEST(ListOutputTest, FailedWriteIsAnInternalErrorAndEndsTheWriting) {
  const auto list = testing::VariedList(1500);
  for (const std::string kind : {"json", "yaml", "table(id)"}) {
    SCOPED_TRACE(kind);
    FailingWriter w;
    Error err;
    const auto format = FormatOf(kind);
    ListOutput out(marshaltest::RichList::default_instance(),
                   marshaltest::RichList::descriptor()->FindFieldByName("items"), format);
    for (auto page : pagesOf(list, {700})) out.Add(page);
    err = out.Print(w);
    ASSERT_TRUE(err);
    EXPECT_NE(errors::As<clierrors::InternalError>(err), nullptr);
    EXPECT_EQ(err.Message(), "write: broken pipe");
    EXPECT_EQ(w.writes, 1);
  }
}

TEST(ChunkedWriterTest, WholeCharactersPrefix) {
  struct Case {
    std::string name;
    std::string text;
    size_t want;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"whole two-byte", "a\xc3\xa9", 3},
      {"cut two-byte", "ab\xc3", 2},
      {"cut three-byte after one", "ab\xe6", 2},
      {"cut three-byte after two", "a\xe6\x97", 1},
      {"whole three-byte", "\xe6\x97\xa5", 3},
      {"cut four-byte after three", "a\xf0\x9f\x9a", 1},
      {"whole four-byte", "\xf0\x9f\x9a\x80", 4},
      // Bytes the decoder takes one at a time stay.
      {"stray continuation", "ab\x80", 3},
      {"lead that starts nothing", "ab\xff", 3},
      {"overlong lead", "ab\xc0", 3},
      {"lead above U+10FFFF", "ab\xf5\x80", 4},
      {"lead before another lead", "a\xe6\xc3", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeCharactersPrefix(c.text), c.want) << c.name;
}

TEST(ChunkedWriterTest, TerminalPiecesEscapeAsTheWhole) {
  // Every split of characters of one to four bytes, escaped or not, and of
  // invalid bytes, across pieces of every small size.
  const std::string text =
      "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x9a\x80\x1b[0m\xc2\x9b\xff\x80\xe6\x97\r\n\t\x7f\xf0\x9f\xe2\x80\xa8z";
  for (size_t chunk = 1; chunk <= 8; ++chunk) {
    for (size_t piece = 1; piece <= 5; ++piece) {
      TerminalWriter terminal;
      ASSERT_TRUE(terminal.ok());
      ChunkedWriter out(terminal, chunk);
      for (size_t i = 0; i < text.size(); i += piece) {
        out.Text() += text.substr(i, piece);
        out.Flush();
      }
      ASSERT_FALSE(out.Finish());
      EXPECT_EQ(terminal.str(), text::EscapeControls(text)) << "chunk " << chunk << ", piece " << piece;
    }
  }
}

TEST(WriterPrintlnTest, EscapesOnlyOnATerminal) {
  struct Case {
    std::string name;
    std::string text;
    bool terminal;
    std::string want;
  };
  const std::string large(20000, 'x');
  const Case cases[] = {
      {"nothing to escape", "caf\xc3\xa9\tok", true, "caf\xc3\xa9\tok\n"},
      {"controls on a terminal", "a\x1b]0;t\x07\r\xc2\x9b\xff", true, "a\\x1b]0;t\\a\\r\\u009b\\xff\n"},
      {"controls to a file", "a\x1b\xff", false, "a\x1b\xff\n"},
      {"large to a file", large + "\x1b", false, large + "\x1b\n"},
      {"large on a terminal", large + "\x1b", true, large + "\\x1b\n"},
  };
  for (const auto& c : cases) {
    TerminalWriter terminal;
    io::StringWriter file;
    io::Writer& w = c.terminal ? static_cast<io::Writer&>(terminal) : file;
    ASSERT_FALSE(WriterPrintln(w, c.text)) << c.name;
    EXPECT_EQ(c.terminal ? terminal.str() : file.str(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::output
