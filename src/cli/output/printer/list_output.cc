#include "cli/output/printer/list_output.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <vector>

#include "cli/errors/kinds.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/marshal/json_sink.h"
#include "cli/output/marshal/proto_json.h"
#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/yaml_writer.h"
#include "cli/output/printer/chunked_writer.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"

namespace tarvix::output {
namespace {

namespace pb = google::protobuf;

// json and yaml are written from the message's JSON events, one item after
// the other.
bool isEventFormat(const cli::OutputFormat& format) { return format.Kind() == "json" || format.Kind() == "yaml"; }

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

ListOutput::ListOutput(const pb::Message& responsePrototype, const pb::FieldDescriptor* items,
                       const cli::OutputFormat& format)
    : items_(items), format_(format), streamed_(isEventFormat(format)), all_(responsePrototype.New()) {}

ListOutput::~ListOutput() = default;

void ListOutput::Add(pb::Message& page) {
  if (items_ == nullptr) return;
  const pb::Reflection* r = page.GetReflection();
  if (!streamed_) {
    // Moved, not copied: the pages of a long list add up.
    std::vector<pb::Message*> taken(static_cast<size_t>(r->FieldSize(page, items_)));
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) *it = r->ReleaseLast(&page, items_);
    for (pb::Message* item : taken) r->AddAllocatedMessage(all_.get(), items_, item);
    return;
  }
  // The check of the whole response, which EncodeMessage would make while
  // writing it, item by item; after a failure the rest is dropped.
  const int n = r->FieldSize(page, items_);
  for (int i = 0; i < n && !invalid_; ++i) {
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
  if (!streamed_ || pages_.empty()) {
    if (invalid_) return clierrors::NewInternalError(invalid_);
    auto text = MarshalOutput(*all_, false, format_);
    if (!text.ok()) return text.error();
    return WriterPrintln(w, *text);
  }
  // {"items": [...]}: the one field of the response that is set.
  ChunkedWriter out(w);
  auto sink = newEventPrinter(out, format_);
  sink->BeginObject();
  sink->Key(items_->name());
  sink->BeginArray();
  const pb::Reflection* r = all_->GetReflection();
  for (std::string& page : pages_) {
    // Each page goes once its items are written.
    const bool parsed = all_->ParseFromString(page);
    std::string().swap(page);
    if (!parsed) {
      out.Discard();
      return clierrors::NewInternalError(errors::New("parse a page of the list again"));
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
