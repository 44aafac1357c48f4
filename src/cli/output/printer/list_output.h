// The items of a listing gathered page by page (list --all) and printed
// once the last page has arrived, as the response holding all of them
// prints.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf
namespace tarvix::cli {
class OutputFormat;
}  // namespace tarvix::cli

namespace tarvix::output {

// In json and yaml, which are written item by item, the pages are held in
// their wire form, a fraction of the size of the parsed messages, and parsed
// again one at a time while printing; each page is checked on arrival, so a
// page that cannot be printed still fails the whole before anything is
// written. Other kinds print the one response the items are moved into.
class ListOutput {
 public:
  // items is the response type's repeated message field.
  ListOutput(const google::protobuf::Message& responsePrototype, const google::protobuf::FieldDescriptor* items,
             const cli::OutputFormat& format);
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
  const google::protobuf::FieldDescriptor* items_;
  const cli::OutputFormat& format_;
  bool streamed_;
  // json and yaml: a response per page holding its items, in wire form;
  // the first failure of the checks.
  std::vector<std::string> pages_;
  Error invalid_;
  // The response holding the items, parsed (every other kind), or scratch
  // space for parsing a page.
  std::unique_ptr<google::protobuf::Message> all_;
};

}  // namespace tarvix::output
