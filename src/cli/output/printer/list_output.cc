#include "cli/output/printer/list_output.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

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

// Parses a page kept in wire form into scratch.
Error parsePage(pb::Message& scratch, const std::string& page) {
  if (scratch.ParseFromString(page)) return nullptr;
  return clierrors::NewInternalError(errors::New("parse a page of the list again"));
}

// Passes the events on to the writer of the text and lets the text go out
// between them (never inside one: the YAML writer looks back at the last
// character it wrote within an event).
template <class TextWriter>
class ChunkingSink : public marshal::JSONSink {
 public:
  template <class... A>
  explicit ChunkingSink(ChunkedWriter& out, A&&... args) : out_(out), writer_(out.Text(), args...) {}

  void BeginObject() override {
    writer_.BeginObject();
    out_.Flush();
  }
  void Key(std::string_view key) override {
    writer_.Key(key);
    out_.Flush();
  }
  void EndObject() override {
    writer_.EndObject();
    out_.Flush();
  }
  void BeginArray() override {
    writer_.BeginArray();
    out_.Flush();
  }
  void EndArray() override {
    writer_.EndArray();
    out_.Flush();
  }
  void Null() override {
    writer_.Null();
    out_.Flush();
  }
  void Bool(bool value) override {
    writer_.Bool(value);
    out_.Flush();
  }
  void Number(std::string_view literal) override {
    writer_.Number(literal);
    out_.Flush();
  }
  void String(std::string_view value) override {
    writer_.String(value);
    out_.Flush();
  }

 private:
  ChunkedWriter& out_;
  TextWriter writer_;
};

// The layouts of marshalJSON and marshalYAML.
std::unique_ptr<marshal::JSONSink> newEventPrinter(ChunkedWriter& out, const cli::OutputFormat& format) {
  if (format.Kind() == "yaml") return std::make_unique<ChunkingSink<marshal::YAMLWriter>>(out, 2);
  return std::make_unique<ChunkingSink<marshal::JSONWriter>>(out, marshal::JSONStyle{});
}

}  // namespace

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
    : items_(items), format_(format), kind_(kindOf(format, items)), all_(responsePrototype.New()) {}

ListOutput::~ListOutput() = default;

void ListOutput::Add(pb::Message& page) {
  if (items_ == nullptr) return;
  const pb::Reflection* r = page.GetReflection();
  if (kind_ == Kind::kWhole) {
    // Moved, not copied: the pages of a long list add up.
    std::vector<pb::Message*> taken(static_cast<size_t>(r->FieldSize(page, items_)));
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) *it = r->ReleaseLast(&page, items_);
    for (pb::Message* item : taken) r->AddAllocatedMessage(all_.get(), items_, item);
    return;
  }
  // The check of the whole response, which EncodeMessage would make while
  // writing it, item by item; after a failure the rest is dropped.
  const int n = r->FieldSize(page, items_);
  for (int i = 0; i < n && !invalid_ && kind_ != Kind::kTable; ++i) {
    marshal::NullSink none;
    invalid_ = marshal::EncodeMessage(r->GetRepeatedMessage(page, items_, i), {}, none);
  }
  if (invalid_) {
    r->ClearField(&page, items_);
    pages_.clear();
    pages_.shrink_to_fit();
    return;
  }
  if (n == 0) return;
  r->SwapFields(&page, all_.get(), {items_});
  pages_.push_back(all_->SerializeAsString());
  all_->Clear();
}

Error ListOutput::Print(io::Writer& w) {
  if (pages_.empty()) return printWhole(w);
  if (kind_ == Kind::kTable) return printTable(w);
  if (kind_ == Kind::kParts) return printParts(w);
  return printEvents(w);
}

Error ListOutput::printWhole(io::Writer& w) {
  if (invalid_) return clierrors::NewInternalError(invalid_);
  // Each page goes once it is parsed; the items add up in order.
  for (std::string& page : pages_) {
    const bool parsed = all_->MergeFromString(page);
    std::string().swap(page);
    if (!parsed) return clierrors::NewInternalError(errors::New("parse a page of the list again"));
  }
  pages_.clear();
  auto text = MarshalOutput(*all_, false, format_);
  if (!text.ok()) return text.error();
  return WriterPrintln(w, *text);
}

Error ListOutput::printTable(io::Writer& w) {
  mask::MaskPtr chosen;
  listTable table(items_, tableMask(all_->GetDescriptor(), format_.Mask().get(), chosen), processTableOptions());
  const pb::Reflection* r = all_->GetReflection();
  for (const std::string& page : pages_) {
    TARVIX_RETURN_IF_ERROR(parsePage(*all_, page));
    const int n = r->FieldSize(*all_, items_);
    for (int i = 0; i < n; ++i) {
      // An item that cannot be cut down to the columns leaves the list out
      // of the table, which then needs the whole response.
      if (!table.Add(r->GetRepeatedMessage(*all_, items_, i))) {
        all_->Clear();
        return printWhole(w);
      }
    }
  }
  all_->Clear();
  std::vector<std::string>().swap(pages_);
  ChunkedWriter out(w);
  table.Table().Draw(out.Text(), [&out] { out.Flush(); });
  out.Text() += '\n';
  return clierrors::NewInternalError(out.Finish());
}

namespace {

// The kept pages as the parts of a JSONPath document, each parsed when it is
// reached; the first value that could not be made, or page that could not be
// parsed, is kept.
class PageParts : public jsonpath::Parts {
 public:
  PageParts(pb::Message& scratch, const std::vector<std::string>& pages) : scratch_(scratch), pages_(pages) {}

  size_t Count() const override { return pages_.size(); }

  Result<const jsonpath::Document*> Part(size_t i) override {
    keepFailure();
    document_.reset();
    if (Error err = parsePage(scratch_, pages_[i])) {
      if (!failure_) failure_ = err;
      return err;
    }
    document_.emplace(scratch_, false);
    return &*document_;
  }

  const Error& Failure() {
    keepFailure();
    return failure_;
  }

 private:
  void keepFailure() {
    if (document_ && document_->Failure() && !failure_) failure_ = document_->Failure();
  }

  pb::Message& scratch_;
  const std::vector<std::string>& pages_;
  std::optional<MessageDocument> document_;
  Error failure_;
};

}  // namespace

Error ListOutput::printParts(io::Writer& w) {
  // As the whole response's template runs: leniently (see marshalProtoMessage).
  jsonpath::Template lenient = *format_.JSONPath();
  lenient.AllowMissingKeys(true);
  PageParts parts(*all_, pages_);
  auto text = lenient.ExecuteOnParts(parts);
  if (parts.Failure()) return clierrors::NewInternalError(parts.Failure());
  if (!text.ok()) return clierrors::NewInternalError(errors::Wrap(text.error(), "failed to execute jsonpath"));
  all_->Clear();
  std::vector<std::string>().swap(pages_);
  return WriterPrintln(w, *text);
}

Error ListOutput::printEvents(io::Writer& w) {
  // {"items": [...]}: the one field of the response that is set.
  ChunkedWriter out(w);
  auto sink = newEventPrinter(out, format_);
  sink->BeginObject();
  sink->Key(items_->name());
  sink->BeginArray();
  const pb::Reflection* r = all_->GetReflection();
  for (std::string& page : pages_) {
    // Each page goes once its items are written.
    Error parsed = parsePage(*all_, page);
    std::string().swap(page);
    if (parsed) {
      out.Discard();
      return parsed;
    }
    const int n = r->FieldSize(*all_, items_);
    for (int i = 0; i < n; ++i) {
      if (Error err = marshal::EncodeMessage(r->GetRepeatedMessage(*all_, items_, i), {}, *sink)) {
        out.Discard();
        return clierrors::NewInternalError(err);
      }
    }
  }
  all_->Clear();
  sink->EndArray();
  sink->EndObject();
  out.Text() += '\n';
  return clierrors::NewInternalError(out.Finish());
}

}  // namespace tarvix::output
