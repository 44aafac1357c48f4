// Messages as text tables: the columns are leaf field paths chosen by a
// select mask (the user's, or a default by the kind of message); a list of
// messages at the top level becomes a table of its own, any other message a
// one-row table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/table/style.h"
#include "sdk/proto/fieldmask/mask/field_path.h"
#include "sdk/proto/fieldmask/protobuf/get_at_field_path.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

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

struct outputTable {
  std::string name;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  tableOptions options;
  // The list field the table was made from; null for the one-row table.
  const google::protobuf::FieldDescriptor* fd = nullptr;

  // The drawn table followed by its last line break; empty without columns.
  // Takes the rows rather than copying them.
  std::string String() &&;
};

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
