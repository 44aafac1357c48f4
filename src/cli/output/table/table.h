// Messages as text tables: the columns are leaf field paths chosen by a
// select mask (the user's, or a default by the kind of message); a list of
// messages at the top level becomes a table of its own, any other message a
// one-row table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/table/style.h"
#include "sdk/proto/fieldmask/mask/field_path.h"
#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/protobuf/get_at_field_path.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::table {
class Drawing;
}  // namespace tarvix::table

namespace tarvix::output {

struct tableOptions {
  // A title row with the table's name over all columns.
  bool PrintName = false;
  // The header row of column names.
  bool PrintHeader = true;
  table::Style Style = table::LightStyle();
};

struct columnInfo {
  mask::FieldPath fieldPath;
  std::vector<int32_t> fieldNumbers;
};

// The cells of a table's rows as text, kept in one text rather than a
// string per cell: a list of thousands of rows stays small.
class tableRows {
 public:
  explicit tableRows(size_t columns) : columns_(columns) {}

  // A row of the table's number of cells.
  void Add(const std::vector<std::string>& row);
  size_t size() const { return columns_ == 0 ? rows_ : ends_.size() / columns_; }
  // The cells of row i, into cells.
  void Cells(size_t i, std::vector<std::string_view>& cells) const;

 private:
  size_t columns_;
  size_t rows_ = 0;  // counted apart for a table without columns
  std::string text_;
  std::vector<size_t> ends_;
};

struct outputTable {
  std::string name;
  std::vector<std::string> header;
  tableRows rows;
  tableOptions options;
  // The list field the table was made from; null for the one-row table.
  const google::protobuf::FieldDescriptor* fd = nullptr;

  // The drawing of this table with every row measured: what Draw takes,
  // and the bytes it will draw.
  std::unique_ptr<table::Drawing> Measure() const;
  // Draws the table followed by its last line break into out (nothing
  // without columns), with the drawing Measure made.
  void Draw(table::Drawing& drawing, std::string& out) const;
  // The drawing of rows of this table's columns, title and header.
  std::unique_ptr<table::Drawing> NewDrawing() const;
};

// The table of a list field's elements, made one element at a time: only the
// text of each row's cells is kept, not the elements. Or nothing of them is
// kept: each element is measured, in order, and each drawn again later from
// the element cut down to the columns, in the same order.
class listTable {
 public:
  // mask: the columns, as marshalTableWithOptions takes it.
  listTable(const google::protobuf::FieldDescriptor* field, const mask::Mask* mask, const tableOptions& options);
  ~listTable();
  listTable(const listTable&) = delete;
  listTable& operator=(const listTable&) = delete;

  // Cuts the element down to the columns and keeps its row; false when it
  // cannot be cut down, and then the list is left out of the output.
  bool Add(const google::protobuf::Message& element);
  outputTable& Table() { return table_; }

  // The element's row sizes the columns. The element cut down to the
  // columns, valid until the next call, is what DrawRow takes; null when
  // it cannot be cut down, as for Add.
  const google::protobuf::Message* Measure(const google::protobuf::Message& element);
  // The cells of the element the last Measure took, valid until the next
  // call.
  const std::vector<std::string_view>& MeasuredCells() const { return views_; }
  // The number of cells of a row.
  size_t Width() const { return columns_.size(); }
  // True when Measure cannot fail: cutting an element down fails only where
  // a key of the mask meets a wildcard beside it, or in a mask deeper than
  // a message may nest.
  bool CutsDownEveryElement() const;
  // After the last Measure: the borders and header above the rows.
  void DrawHead(std::string& out);
  // The rows measured, in the same order, each given as Measure cut it down
  // (or that read again from its wire form), or as the cells it measured.
  void DrawRow(const google::protobuf::Message& cut, std::string& out);
  void DrawRow(const std::vector<std::string_view>& cells, std::string& out);
  // After the last row: what closes the table.
  void DrawFoot(std::string& out);

 private:
  // The element cut down into element_; false as for Add.
  bool cutDown(const google::protobuf::Message& element);
  // The text of the cut-down element's cells, into row_ and views_.
  void cells(const google::protobuf::Message& cut);
  // The drawing of Measure and DrawRow, made when first needed.
  table::Drawing& drawing();

  const mask::Mask* mask_;
  std::vector<columnInfo> columns_;
  outputTable table_;
  // Scratch space for the cut-down element and its cells.
  std::unique_ptr<google::protobuf::Message> element_;
  std::vector<std::string> row_;
  std::vector<std::string_view> views_;
  std::unique_ptr<table::Drawing> drawing_;
};

// The mask and options marshalTable draws a message of this type with: the
// given mask, or the default columns of its kind when null or empty (kept
// in chosen), and the style named by TARVIX_TABLE_STYLE.
const mask::Mask* tableMask(const google::protobuf::Descriptor* message, const mask::Mask* mask,
                            mask::MaskPtr& chosen);
tableOptions processTableOptions();

// The table form with the style named by TARVIX_TABLE_STYLE. A null or empty
// mask selects the default columns of the message's kind.
Result<std::string> marshalTable(const google::protobuf::Message& message, const mask::Mask* mask);
Result<std::string> marshalTableWithOptions(const google::protobuf::Message& message, const mask::Mask* mask,
                                            const tableOptions& options);

// The default columns: operations (or messages listing them), VM application
// templates, and everything else by its metadata.
mask::MaskPtr defaultMask(const google::protobuf::Descriptor* message);

// The leaf columns of a message type that the mask selects, in field-number
// order.
std::vector<columnInfo> columnsForMessage(const google::protobuf::Descriptor* message, const mask::Mask* mask);
void walkDescriptor(const google::protobuf::Descriptor* message, const mask::Mask* mask, const mask::FieldPath& path,
                    const std::vector<int32_t>& numbers, std::vector<columnInfo>& result);

std::vector<std::string> tableRow(const google::protobuf::Message& message, const std::vector<columnInfo>& columns);

// True for a field of a google.rpc.Status whose holding field is not set.
bool insideEmptyStatus(const google::protobuf::FieldDescriptor* field, const mask::FieldPath& path,
                       const std::vector<int32_t>& numbers, const google::protobuf::Message& message);
bool hasStatusParent(const google::protobuf::FieldDescriptor* field);

// The text of a cell.
std::string fieldToString(const google::protobuf::FieldDescriptor* field, const fieldmask::Value& value);
std::string marshalProtoReflectMap(const google::protobuf::FieldDescriptor* field, const fieldmask::MapRef& value);
std::string marshalProtoReflectList(const google::protobuf::FieldDescriptor* field, const fieldmask::ListRef& value);

bool isOperation(const google::protobuf::Descriptor* message);
bool hasOperationField(const google::protobuf::Descriptor* message);

}  // namespace tarvix::output
