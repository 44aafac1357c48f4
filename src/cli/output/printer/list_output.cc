#include "cli/output/printer/list_output.h"

#include <google/protobuf/arena.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include <limits>
#include <optional>
#include <vector>

#include "base/jsonpath/document.h"
#include "base/jsonpath/jsonpath.h"
#include "cli/errors/kinds.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/marshal/json_sink.h"
#include "cli/output/marshal/proto_json.h"
#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/yaml_writer.h"
#include "cli/output/printer/chunked_writer.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/message_document.h"
#include "cli/output/printer/printer.h"
#include "cli/output/table/table.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::output {
namespace {

namespace pb = google::protobuf;

// Whether bytes are few enough for the parsers, which count them in an int.
bool fits(std::string_view bytes) { return bytes.size() <= static_cast<size_t>(std::numeric_limits<int>::max()); }

// Adds the fields of the message in wire form bytes to m, as MergeFromString.
bool mergeFrom(pb::Message& m, std::string_view bytes) {
  if (!fits(bytes)) return false;
  pb::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  return m.MergeFromCodedStream(&in) && in.ConsumedEntireMessage();
}

// Parses the pages kept in wire form, one at a time, into an arena that each
// page empties for the next: the many small parts of a parsed page are made
// and let go in a few large blocks. With release, the pages are read in
// order and each goes once read (see HeldTexts::Reader).
class PageReader {
 public:
  PageReader(const pb::Message& prototype, HeldTexts& pages, bool release)
      : prototype_(prototype), pages_(pages, release) {}

  // Page k parsed; valid until the next Read. A partial page may lack
  // required fields (its items cut down to the columns of a table).
  Result<const pb::Message*> Read(size_t k, bool partial = false) {
    arena_.Reset();
    auto page = pages_.Text(k);
    if (!page.ok()) return clierrors::NewInternalError(page.error());
    pb::Message* parsed = prototype_.New(&arena_);
    if (fits(*page) && (partial ? parsed->ParsePartialFromArray(page->data(), static_cast<int>(page->size()))
                                : parsed->ParseFromArray(page->data(), static_cast<int>(page->size())))) {
      return parsed;
    }
    return clierrors::NewInternalError(errors::New("parse a page of the list again"));
  }

 private:
  const pb::Message& prototype_;
  HeldTexts::Reader pages_;
  pb::Arena arena_;
};

// Appends the item to page, a response in wire form, as an element of the
// list field with the given number.
void appendItem(std::string& page, int number, const pb::Message& item) {
  using pb::internal::WireFormatLite;
  const size_t size = item.ByteSizeLong();
  uint8_t head[10];  // a tag and a length: varints of at most five bytes each
  uint8_t* end = pb::io::CodedOutputStream::WriteTagToArray(
      WireFormatLite::MakeTag(number, WireFormatLite::WIRETYPE_LENGTH_DELIMITED), head);
  end = pb::io::CodedOutputStream::WriteVarint32ToArray(static_cast<uint32_t>(size), end);
  page.append(reinterpret_cast<const char*>(head), static_cast<size_t>(end - head));
  const size_t at = page.size();
  page.resize(at + size);
  item.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(page.data() + at));
}

// A row's cells appended to text, each as its length (a varint) and its
// bytes; far smaller than a string per cell.
void appendRow(std::string& text, const std::vector<std::string_view>& cells) {
  for (std::string_view cell : cells) {
    uint8_t head[10];
    const uint8_t* end = pb::io::CodedOutputStream::WriteVarint64ToArray(cell.size(), head);
    text.append(reinterpret_cast<const char*>(head), static_cast<size_t>(end - head));
    text.append(cell);
  }
}

// The width cells of the row at pos in text (as appendRow wrote it); pos
// moves past it.
void readRow(std::string_view text, size_t& pos, size_t width, std::vector<std::string_view>& cells) {
  cells.clear();
  for (size_t c = 0; c < width; ++c) {
    uint64_t size = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<uint8_t>(text[pos++]);
      size |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) break;
    }
    cells.push_back(text.substr(pos, size));
    pos += size;
  }
}

// json and yaml hand their output to the held text in pieces of about this
// size, each a block of its own unless its last item runs over, compressed
// from the first on: no piece stays as it is for long, whose room, freed
// later, would stay with the process. A piece fits the 64 KiB that LZ4
// looks back for matches. The text being written has room for a piece and
// that item.
constexpr size_t kPieceRoom = size_t{64} << 10;
constexpr size_t kPiece = kPieceRoom - kPieceRoom / 8;

// Hands the held texts to out in order, in slices that keep the gathered
// output within the room it has, each block let go once written, then lets
// every text go. A block that cannot be read drops the output gathered in
// out, and nothing more is written.
Error writeHeld(ChunkedWriter& out, HeldTexts& held) {
  constexpr size_t kSlice = ChunkedWriter::kChunk / 4;
  HeldTexts::Reader texts(held, /*release=*/true);
  for (size_t k = 0; k < held.Count(); ++k) {
    auto text = texts.Text(k);
    if (!text.ok()) {
      out.Discard();
      return clierrors::NewInternalError(text.error());
    }
    for (size_t at = 0; at < text->size(); at += kSlice) {
      out.Text() += text->substr(at, kSlice);
      out.Flush();
    }
  }
  held.Clear();
  return nullptr;
}

// The layouts of marshalJSON and marshalYAML, appended to out.
std::unique_ptr<marshal::JSONSink> newEventPrinter(std::string& out, const cli::OutputFormat& format) {
  if (format.Kind() == "yaml") return std::make_unique<marshal::YAMLWriter>(out, 2);
  return std::make_unique<marshal::JSONWriter>(out, marshal::JSONStyle{});
}

}  // namespace

// A JSONPath template that ranges only over the items, run on each page as
// it arrives (lenient, as the whole response's: see marshalProtoMessage):
// the output of each range on the pages, a text per page, and the first
// failures, kept as the whole list's template would meet them. That runs
// its nodes in order, each range over every page in turn, and stops at the
// first error; the first value that could not be made on the way fails the
// output before that error does.
class rangeOutputs {
 public:
  explicit rangeOutputs(const jsonpath::Template& tmpl)
      : template_(tmpl), outputs_(tmpl.NodeCount()), documentFailures_(tmpl.NodeCount()) {
    template_.AllowMissingKeys(true);
  }

  // Whether a page with items has come.
  bool Any() const { return any_; }

  // Runs the ranges on page, a response holding the page's items (and
  // checked), up to the first range that has failed: the ranges after it
  // never run.
  void Add(const pb::Message& page) {
    any_ = true;
    for (size_t node = 0; node < outputs_.size() && node < failed_; ++node) {
      if (!template_.IsRange(node)) continue;
      // A document of its own for each range, as each reads the pages
      // afresh.
      MessageDocument document(page, false);
      Error err = template_.ExecuteNode(node, &document, outputs_[node].Begin());
      outputs_[node].End();
      if (document.Failure() && !documentFailures_[node]) documentFailures_[node] = document.Failure();
      if (err) {
        failed_ = node;
        failure_ = std::move(err);
        for (size_t after = node; after < outputs_.size(); ++after) outputs_[after].Clear();
      }
    }
  }

  // Writes the output, or nothing and the first failure.
  Error Print(io::Writer& w) {
    // The other nodes' output, and the failure met first, before anything
    // is written.
    std::vector<std::string> texts(outputs_.size());
    for (size_t node = 0; node < outputs_.size(); ++node) {
      if (template_.IsRange(node)) {
        if (documentFailures_[node]) return clierrors::NewInternalError(documentFailures_[node]);
        if (node == failed_) return failed(failure_);
      } else if (Error err = template_.ExecuteNode(node, nullptr, texts[node])) {
        return failed(err);
      }
    }
    ChunkedWriter out(w);
    for (size_t node = 0; node < outputs_.size(); ++node) {
      if (!template_.IsRange(node)) {
        out.Text() += texts[node];
        out.Flush();
        continue;
      }
      TARVIX_RETURN_IF_ERROR(writeHeld(out, outputs_[node]));
    }
    // The output ends as the template ends it: a line break only where the
    // template wrote none, so a loop over its lines meets no empty one.
    if (!out.EndsLine()) out.Text() += '\n';
    return clierrors::NewInternalError(out.Finish());
  }

 private:
  static Error failed(const Error& err) {
    return clierrors::NewInternalError(errors::Wrap(err, "failed to execute jsonpath"));
  }

  jsonpath::Template template_;
  // A range's output, a text per page (none for the other nodes).
  std::vector<HeldTexts> outputs_;
  std::vector<Error> documentFailures_;
  // The first range in the template's order that failed (kNone: none yet),
  // and its error.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t failed_ = kNone;
  Error failure_;
  bool any_ = false;
};

ListOutput::Kind ListOutput::kindOf(const cli::OutputFormat& format, const pb::FieldDescriptor* items) {
  // json and yaml are written from the message's JSON events, one item
  // after the other.
  if (format.Kind() == "json" || format.Kind() == "yaml") return Kind::kEvents;
  if (format.Kind() == "table") return Kind::kTable;
  if (format.Kind() == "jsonpath" && items != nullptr && format.JSONPath() &&
      format.JSONPath()->RangesOnlyOver(items->name())) {
    return Kind::kParts;
  }
  return Kind::kWhole;
}

ListOutput::ListOutput(const pb::Message& responsePrototype, const pb::FieldDescriptor* items,
                       const cli::OutputFormat& format)
    : items_(items),
      format_(format),
      kind_(kindOf(format, items)),
      written_(0, kPiece),
      all_(responsePrototype.New()) {
  if (items_ != nullptr && kind_ == Kind::kParts) {
    check_ = std::make_unique<marshal::EncodeCheck>(items_->message_type());
    ranges_ = std::make_unique<rangeOutputs>(*format_.JSONPath());
  }
  if (kind_ != Kind::kTable || items_ == nullptr) return;
  // Columns that every item can be cut down to are sized as the pages
  // arrive, and only the rows' text is kept: no page has to stay for the
  // whole list's table, which only an item that cannot be cut down needs.
  const mask::Mask* columns = tableMask(all_->GetDescriptor(), format_.Mask().get(), tableMask_);
  auto table = std::make_unique<listTable>(items_, columns, processTableOptions());
  if (table->CutsDownEveryElement()) table_ = std::move(table);
}

ListOutput::~ListOutput() = default;

void ListOutput::Add(pb::Message& page) {
  if (items_ == nullptr) return;
  const pb::Reflection* r = page.GetReflection();
  if (table_) {
    const int n = r->FieldSize(page, items_);
    if (n == 0) return;
    if (invalid_) return;
    std::string& text = rows_.Begin();
    for (int i = 0; i < n; ++i) {
      // The table was chosen for cutting down every element; should one
      // fail all the same, the list fails rather than lose the row.
      if (table_->Measure(r->GetRepeatedMessage(page, items_, i)) == nullptr) {
        invalid_ = errors::New("cut an item down to the table's columns");
        rows_.Clear();
        return;
      }
      appendRow(text, table_->MeasuredCells());
    }
    rows_.End();
    r->ClearField(&page, items_);
    return;
  }
  if (kind_ == Kind::kWhole) {
    // Moved, not copied: the pages of a long list add up.
    std::vector<pb::Message*> taken(static_cast<size_t>(r->FieldSize(page, items_)));
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) *it = r->ReleaseLast(&page, items_);
    for (pb::Message* item : taken) r->AddAllocatedMessage(all_.get(), items_, item);
    return;
  }
  if (kind_ == Kind::kEvents) {
    addEvents(page);
    return;
  }
  // The check of the whole response, which EncodeMessage would make while
  // writing it, item by item; after a failure the rest is dropped. The quick
  // check clears most items; one it cannot clear is encoded for the verdict,
  // and the error, the writing would meet. No item that fails reaches the
  // serialization (which would complain of bad text on standard error).
  const int n = r->FieldSize(page, items_);
  for (int i = 0; i < n && !invalid_ && kind_ != Kind::kTable; ++i) {
    const pb::Message& item = r->GetRepeatedMessage(page, items_, i);
    if (check_->SurelyEncodes(item)) continue;
    marshal::NullSink none;
    invalid_ = marshal::EncodeMessage(item, {}, none);
  }
  if (invalid_) {
    r->ClearField(&page, items_);
    pages_.Clear();
    ranges_.reset();
    return;
  }
  if (n == 0) return;
  // The page's items alone, as a response: read by the template, or held
  // for the table.
  r->SwapFields(&page, all_.get(), {items_});
  if (ranges_) {
    ranges_->Add(*all_);
  } else {
    all_->AppendToString(&pages_.Begin());
    pages_.End();
  }
  all_->Clear();
}

void ListOutput::addEvents(pb::Message& page) {
  const pb::Reflection* r = page.GetReflection();
  const int n = r->FieldSize(page, items_);
  if (n > 0 && !invalid_) {
    if (!writer_) {
      // {"items": [...]}: the one field of the response that is set.
      text_.reserve(kPieceRoom);
      writer_ = newEventPrinter(text_, format_);
      writer_->BeginObject();
      writer_->Key(items_->name());
      writer_->BeginArray();
    }
    // Each item is written as the whole response's writing would write it;
    // its first failure is the list's, and the output so far is dropped.
    for (int i = 0; i < n && !invalid_; ++i) {
      invalid_ = marshal::EncodeMessage(r->GetRepeatedMessage(page, items_, i), {}, *writer_);
      // Between events: the writers look back only within one.
      if (text_.size() >= kPiece) {
        written_.Take(text_);
        text_.reserve(kPieceRoom);
      }
    }
    if (invalid_) {
      std::string().swap(text_);
      written_.Clear();
    }
  }
  r->ClearField(&page, items_);
}

Error ListOutput::Print(io::Writer& w) {
  // After the first failure nothing is held.
  if (invalid_) return clierrors::NewInternalError(invalid_);
  if (writer_) return printEvents(w);
  if (table_ && !rows_.Empty()) return printMeasuredTable(w);
  if (ranges_ && ranges_->Any()) return printParts(w);
  if (pages_.Empty()) return printWhole(w);
  return printTable(w);
}

Error ListOutput::printWhole(io::Writer& w) {
  if (invalid_) return clierrors::NewInternalError(invalid_);
  // Each page goes once it is parsed; the items add up in order.
  HeldTexts::Reader pages(pages_, /*release=*/true);
  for (size_t k = 0; k < pages_.Count(); ++k) {
    auto page = pages.Text(k);
    if (!page.ok()) return clierrors::NewInternalError(page.error());
    if (!mergeFrom(*all_, *page)) return clierrors::NewInternalError(errors::New("parse a page of the list again"));
  }
  pages_.Clear();
  auto text = MarshalOutput(*all_, false, format_);
  if (!text.ok()) return text.error();
  return WriterPrintln(w, *text);
}

Error ListOutput::printItems(ChunkedWriter& out, HeldTexts& pages, bool partial,
                             const std::function<Error(const pb::Message&)>& print) {
  const pb::Reflection* r = all_->GetReflection();
  // Each page goes once its items are printed.
  PageReader reader(*all_, pages, /*release=*/true);
  for (size_t k = 0; k < pages.Count(); ++k) {
    auto parsed = reader.Read(k, partial);
    if (!parsed.ok()) {
      out.Discard();
      return parsed.error();
    }
    const int n = r->FieldSize(**parsed, items_);
    for (int i = 0; i < n; ++i) {
      if (Error err = print(r->GetRepeatedMessage(**parsed, items_, i))) {
        out.Discard();
        return err;
      }
    }
  }
  pages.Clear();
  return nullptr;
}

Error ListOutput::printTable(io::Writer& w) {
  mask::MaskPtr chosen;
  listTable table(items_, tableMask(all_->GetDescriptor(), format_.Mask().get(), chosen), processTableOptions());
  const pb::Reflection* r = all_->GetReflection();
  // A first reading of the pages sizes the columns and keeps each item cut
  // down to them, in wire form, a page of them for each page; the rows are
  // drawn from those once every page is measured. No page goes before the
  // last is measured: an item that cannot be cut down leaves the list out
  // of the table, which then needs the whole response.
  HeldTexts cut;
  {
    PageReader reader(*all_, pages_, /*release=*/false);
    for (size_t k = 0; k < pages_.Count(); ++k) {
      auto parsed = reader.Read(k);
      if (!parsed.ok()) return parsed.error();
      std::string& page = cut.Begin();
      const int n = r->FieldSize(**parsed, items_);
      for (int i = 0; i < n; ++i) {
        const pb::Message* item = table.Measure(r->GetRepeatedMessage(**parsed, items_, i));
        if (item == nullptr) return printWhole(w);
        appendItem(page, items_->number(), *item);
      }
      cut.End();
    }
  }
  pages_.Clear();
  ChunkedWriter out(w);
  table.DrawHead(out.Text());
  TARVIX_RETURN_IF_ERROR(printItems(out, cut, /*partial=*/true, [&](const pb::Message& item) -> Error {
    table.DrawRow(item, out.Text());
    out.Flush();
    return nullptr;
  }));
  table.DrawFoot(out.Text());
  out.Text() += '\n';
  return clierrors::NewInternalError(out.Finish());
}

Error ListOutput::printMeasuredTable(io::Writer& w) {
  ChunkedWriter out(w);
  table_->DrawHead(out.Text());
  std::vector<std::string_view> cells;
  // Each page's rows go once drawn.
  HeldTexts::Reader rows(rows_, /*release=*/true);
  for (size_t k = 0; k < rows_.Count(); ++k) {
    auto text = rows.Text(k);
    if (!text.ok()) {
      out.Discard();
      return clierrors::NewInternalError(text.error());
    }
    for (size_t pos = 0; pos < text->size();) {
      readRow(*text, pos, table_->Width(), cells);
      table_->DrawRow(cells, out.Text());
      out.Flush();
    }
  }
  rows_.Clear();
  table_->DrawFoot(out.Text());
  out.Text() += '\n';
  return clierrors::NewInternalError(out.Finish());
}

Error ListOutput::printParts(io::Writer& w) {
  Error err = ranges_->Print(w);
  ranges_.reset();
  return err;
}

Error ListOutput::printEvents(io::Writer& w) {
  ChunkedWriter out(w);
  TARVIX_RETURN_IF_ERROR(writeHeld(out, written_));
  writer_->EndArray();
  writer_->EndObject();
  out.Text() += text_;
  out.Text() += '\n';
  return clierrors::NewInternalError(out.Finish());
}

}  // namespace tarvix::output
