// The items of a listing gathered page by page (list --all) and printed
// once the last page has arrived, as the response holding all of them
// prints.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/output/printer/held_texts.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf
namespace tarvix::cli {
class OutputFormat;
}  // namespace tarvix::cli

namespace tarvix::mask {
struct Mask;
}  // namespace tarvix::mask

namespace tarvix::marshal {
class EncodeCheck;
class JSONSink;
}  // namespace tarvix::marshal

namespace tarvix::output {

class ChunkedWriter;
class listTable;
class rangeOutputs;

// In json and yaml each item is written as its page arrives, into text held
// until the last page has come (compressed once it adds up): writing it is
// its check, so a page that cannot be printed still fails the whole before
// anything is written. A table whose columns every item can be cut down to
// sizes its columns as the pages arrive and keeps only the text of each
// row's cells; with columns an item may fail to be cut down to (a wildcard
// in the mask), the pages are held in wire form, read once to size the
// columns, keeping each item cut down to them in wire form, and the rows are
// drawn from those one by one. A JSONPath template
// that only ranges over the items runs on each page as it arrives, checked
// as json's are, and only its output is held (compressed as json's). Other
// kinds print the one response the items are moved into.
class ListOutput {
 public:
  // items is the response type's repeated message field.
  ListOutput(const google::protobuf::Message& responsePrototype, const google::protobuf::FieldDescriptor* items,
             const cli::OutputFormat& format);
  // The format is read when the list is printed: it must outlive the list.
  ListOutput(const google::protobuf::Message&, const google::protobuf::FieldDescriptor*,
             cli::OutputFormat&&) = delete;
  ~ListOutput();
  ListOutput(const ListOutput&) = delete;
  ListOutput& operator=(const ListOutput&) = delete;

  // Takes the page's items; the page keeps its other fields.
  void Add(google::protobuf::Message& page);

  // Writes what MarshalOutput(response, false, format) and WriterPrintln
  // write for a response of the type holding every item added, in order,
  // and nothing else.
  Error Print(io::Writer& w);

 private:
  enum class Kind { kEvents, kTable, kParts, kWhole };
  static Kind kindOf(const cli::OutputFormat& format, const google::protobuf::FieldDescriptor* items);

  // Writes the page's items into the held text of json and yaml.
  void addEvents(google::protobuf::Message& page);
  Error printEvents(io::Writer& w);
  // Prints each item of the pages (responses in wire form, partial ones
  // possibly lacking required fields) in order, each page let go once its
  // items are printed; the first failure drops the output gathered in out,
  // and nothing more is written.
  Error printItems(ChunkedWriter& out, HeldTexts& pages, bool partial,
                   const std::function<Error(const google::protobuf::Message&)>& print);
  Error printTable(io::Writer& w);
  // Draws the rows measured as the pages arrived.
  Error printMeasuredTable(io::Writer& w);
  // Writes the template's output held by ranges_.
  Error printParts(io::Writer& w);
  // The pages parsed into one response and printed as it prints.
  Error printWhole(io::Writer& w);

  const google::protobuf::FieldDescriptor* items_;
  const cli::OutputFormat& format_;
  Kind kind_;
  // table: a response per page holding its items, in wire form
  // (compressed once the pages add up to a size that matters); the first
  // failure of the writing of json and yaml or of the checks of JSONPath
  // and table.
  HeldTexts pages_;
  Error invalid_;
  // JSONPath: the quick check of its items, and the template's output on
  // the pages so far.
  std::unique_ptr<marshal::EncodeCheck> check_;
  std::unique_ptr<rangeOutputs> ranges_;
  // json and yaml, once an item has come: the output held (compressed as
  // the pages), the text after it, and the writer that appends to that.
  HeldTexts written_;
  std::string text_;
  std::unique_ptr<marshal::JSONSink> writer_;
  // table, when every item can be cut down to its columns: the table
  // measured so far (with the mask of its columns, kept alive here) and the
  // text of the rows' cells, a text per page (compressed as the pages).
  std::shared_ptr<mask::Mask> tableMask_;
  std::unique_ptr<listTable> table_;
  HeldTexts rows_;
  // The response holding the items, parsed (every other kind), or scratch
  // space for parsing a page.
  std::unique_ptr<google::protobuf::Message> all_;
};

}  // namespace tarvix::output
