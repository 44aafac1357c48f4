/*
 * Turns a protobuf message into text tables using reflection, with a field mask choosing the
 * columns. Each populated list of messages becomes a table with one row per element, and other
 * populated fields become lines below; a message that yields no such table is shown as a single
 * row of its own. Elements are cut down to the mask, turned into cells by tableRow and
 * fieldToString, measured, and then drawn with the same Drawing. A listTable can keep its rows for
 * outputTable to draw, or measure and draw elements one at a time without keeping them.
 */
#include "cli/output/table/table.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>
#include <variant>

#include "base/table/table.h"
#include "base/term/terminal.h"
#include "base/text/utf8.h"
#include "cli/output/filters/filters.h"
#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/marshal.h"
#include "cli/output/marshal/node.h"
#include "cli/output/marshal/number_text.h"
#include "cli/output/marshal/proto_json.h"
#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/parse.h"
#include "sdk/proto/fieldmask/protobuf/filter.h"

namespace tarvix::output {
namespace {

namespace gpb = google::protobuf;
using marshal::Node;

constexpr std::string_view kStatusType = "google.rpc.Status";

// Full names of the operation message in every API version.
bool isOperationName(const std::string& name) {
  return name == "tarvix.common.v1.Operation" || name == "tarvix.common.v1alpha1.Operation";
}

mask::MaskPtr parseFixedMask(std::string_view text) {
  auto parsed = mask::Parse(text);
  // The texts are constants of this file; they always parse.
  return parsed.ok() ? *parsed : mask::New();
}

const char kOperationMask[] = "id,description,created_at,created_by,finished_at,resource_id,status";
const char kVmAppTemplateMask[] =
    "metadata.(id,parent_id,name,created_at,updated_at,labels,region),"
    "status.(min_disk_size_bytes,supported_platforms,input_fields)";
// The order of names here does not set the order of columns: columnsForMessage sorts them by field
// number. A name the message type lacks simply yields no column.
const char kResourceMask[] = "metadata.(id,parent_id,name,created_at,updated_at,labels,region)";
// The answers that hold the only copy of a secret (a static key's token when
// it is issued, an access key's secret read once) show it in the table too,
// the token beside the operation that records the key.
const char kIssuedStaticKeyMask[] = "token,operation.(id,resource_id)";
const char kSecretOnceMask[] = "secret";

// Go's json.Marshal of a decoded value sorts object keys; cells follow that.
Node sortedKeys(const Node& node) {
  if (node.IsArray()) {
    Node out = Node::Array();
    out.Reserve(node.size());
    for (const auto& v : node.values()) out.Append(sortedKeys(v));
    return out;
  }
  if (!node.IsObject()) return node;
  // Keys and values sit in two parallel sequences, so a list of positions is sorted and both are
  // read through it.
  std::vector<size_t> order(node.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return node.keys()[a] < node.keys()[b]; });
  Node out = Node::Object();
  out.Reserve(node.size());
  for (size_t i : order) out.Add(node.keys()[i], sortedKeys(node.values()[i]));
  return out;
}

// Tells marshalProtoReflectMap whether a message of this type holding nothing but a map could be
// incomplete on its own account.
bool hasRequiredField(const gpb::Descriptor* type) {
  for (int i = 0; i < type->field_count(); ++i) {
    if (type->field(i)->is_required()) return true;
  }
  return false;
}

std::string enumText(const gpb::FieldDescriptor* field, int number) {
  const auto* value = field->enum_type()->FindValueByNumber(number);
  // A value newer than the schema shows its number, as JSON and YAML do.
  return value != nullptr ? value->name() : std::to_string(number);
}

// The position is the status code, so entries must not be reordered or left out: 0 is "OK", 16 is
// "Unauthenticated".
const char* const kCodeNames[] = {
    "OK",       "Canceled",        "Unknown",          "InvalidArgument",   "DeadlineExceeded",
    "NotFound", "AlreadyExists",   "PermissionDenied", "ResourceExhausted", "FailedPrecondition",
    "Aborted",  "OutOfRange",      "Unimplemented",    "Internal",          "Unavailable",
    "DataLoss", "Unauthenticated",
};

// 5 gives "NotFound"; 17 and -1 lie outside the table and give "Code(17)" and "Code(-1)".
std::string codeText(int64_t code) {
  if (code >= 0 && code < static_cast<int64_t>(std::size(kCodeNames))) return kCodeNames[code];
  return "Code(" + std::to_string(code) + ")";
}

// The lookup hands out the type's shared default instance for a message
// field that is not set: that instance is never a field's own value.
bool isUnsetMessage(const gpb::Message* m) {
  // Addresses are compared, not contents: a message that is set but empty has an address of its
  // own and counts as set.
  return m == nullptr || m == m->GetReflection()->GetMessageFactory()->GetPrototype(m->GetDescriptor());
}

// The plain text of a scalar value.
std::string scalarText(const fieldmask::Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(uint32_t v) const { return std::to_string(v); }
    std::string operator()(uint64_t v) const { return std::to_string(v); }
    std::string operator()(float v) const { return marshal::GeneralFloat(v); }
    std::string operator()(double v) const { return marshal::GeneralFloat(v); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(fieldmask::EnumNumber e) const { return std::to_string(e.number); }
    std::string operator()(const gpb::Message*) const { return ""; }
    std::string operator()(const fieldmask::ListRef&) const { return ""; }
    std::string operator()(const fieldmask::MapRef&) const { return ""; }
  };
  return std::visit(Visitor{}, value);
}

// The JSON element of a repeated scalar; false when JSON cannot hold it.
bool appendListElement(Node& array, const gpb::Message& m, const gpb::FieldDescriptor* field, int i) {
  const gpb::Reflection* r = m.GetReflection();
  switch (field->cpp_type()) {
    case gpb::FieldDescriptor::CPPTYPE_STRING:
      // JSON text must be valid UTF-8, and a bytes field also arrives here as a string, with no
      // promise about its content.
      array.Append(Node::String(text::ToValidUTF8(r->GetRepeatedString(m, field, i))));
      return true;
    case gpb::FieldDescriptor::CPPTYPE_ENUM:
      array.Append(Node::String(enumText(field, r->GetRepeatedEnumValue(m, field, i))));
      return true;
    case gpb::FieldDescriptor::CPPTYPE_BOOL:
      array.Append(Node::Bool(r->GetRepeatedBool(m, field, i)));
      return true;
    case gpb::FieldDescriptor::CPPTYPE_INT32:
      array.Append(Node::Number(std::to_string(r->GetRepeatedInt32(m, field, i))));
      return true;
    case gpb::FieldDescriptor::CPPTYPE_INT64:
      array.Append(Node::Number(std::to_string(r->GetRepeatedInt64(m, field, i))));
      return true;
    case gpb::FieldDescriptor::CPPTYPE_UINT32:
      array.Append(Node::Number(std::to_string(r->GetRepeatedUInt32(m, field, i))));
      return true;
    case gpb::FieldDescriptor::CPPTYPE_UINT64:
      array.Append(Node::Number(std::to_string(r->GetRepeatedUInt64(m, field, i))));
      return true;
    case gpb::FieldDescriptor::CPPTYPE_FLOAT: {
      float v = r->GetRepeatedFloat(m, field, i);
      // JSON has no NaN or infinity. One such element makes marshalProtoReflectList give "[]" for
      // the whole list.
      if (!std::isfinite(v)) return false;
      array.Append(Node::Number(marshal::JSONFloat(v)));
      return true;
    }
    case gpb::FieldDescriptor::CPPTYPE_DOUBLE: {
      double v = r->GetRepeatedDouble(m, field, i);
      if (!std::isfinite(v)) return false;
      array.Append(Node::Number(marshal::JSONFloat(v)));
      return true;
    }
    case gpb::FieldDescriptor::CPPTYPE_MESSAGE:
      return false;
  }
  return false;
}

// The text of a populated field below the tables.
std::string extraLineValue(const gpb::Message& m, const gpb::FieldDescriptor* field) {
  const gpb::Reflection* r = m.GetReflection();
  // A map field is also a repeated one, so it has to be tested first.
  if (field->is_map()) return marshalProtoReflectMap(field, fieldmask::MapRef{&m, field});
  if (field->is_repeated()) return marshalProtoReflectList(field, fieldmask::ListRef{&m, field});
  switch (field->cpp_type()) {
    case gpb::FieldDescriptor::CPPTYPE_MESSAGE: {
      auto text = marshal::marshalText(r->GetMessage(m, field));
      // A message that cannot be written leaves the line with its name and no value.
      return text.ok() ? *text : "";
    }
    case gpb::FieldDescriptor::CPPTYPE_ENUM:
      return std::to_string(r->GetEnumValue(m, field));
    case gpb::FieldDescriptor::CPPTYPE_STRING:
      if (field->type() == gpb::FieldDescriptor::TYPE_BYTES) {
        std::string out = "[";
        bool first = true;
        // Read as unsigned char so that high bytes stay positive: the bytes 00 01 fe give "[0 1
        // 254]".
        for (unsigned char c : r->GetString(m, field)) {
          if (!first) out += ' ';
          first = false;
          out += std::to_string(c);
        }
        return out + "]";
      }
      return r->GetString(m, field);
    case gpb::FieldDescriptor::CPPTYPE_BOOL:
      return r->GetBool(m, field) ? "true" : "false";
    case gpb::FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(r->GetInt32(m, field));
    case gpb::FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(r->GetInt64(m, field));
    case gpb::FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(r->GetUInt32(m, field));
    case gpb::FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(r->GetUInt64(m, field));
    case gpb::FieldDescriptor::CPPTYPE_FLOAT:
      return marshal::GeneralFloat(r->GetFloat(m, field));
    case gpb::FieldDescriptor::CPPTYPE_DOUBLE:
      return marshal::GeneralFloat(r->GetDouble(m, field));
  }
  return "";
}

// Populated fields in declaration order; extensions after the fields.
std::vector<const gpb::FieldDescriptor*> populatedFields(const gpb::Message& m) {
  std::vector<const gpb::FieldDescriptor*> fields;
  m.GetReflection()->ListFields(m, &fields);
  std::stable_sort(fields.begin(), fields.end(), [](const auto* a, const auto* b) {
    // Two extensions compare as equal, and the stable sort leaves them in the order of ListFields,
    // which is by field number.
    if (a->is_extension() != b->is_extension()) return !a->is_extension();
    return !a->is_extension() && a->index() < b->index();
  });
  return fields;
}

std::vector<std::string> headerOf(const std::vector<columnInfo>& columns) {
  std::vector<std::string> header;
  header.reserve(columns.size());
  for (const auto& c : columns) header.push_back(c.fieldPath.String());
  return header;
}

}  // namespace

// Stores the cells of all rows in one string and the end of each cell in ends_, with exactly
// columns_ ends per row. A short row is filled up with empty cells, and surplus cells are ignored.
// With two columns, the rows {"ab","c"} and {"","de"} give the text "abcde" and the ends 2, 3, 3,
// 5.
void tableRows::Add(const std::vector<std::string>& row) {
  ++rows_;
  for (size_t c = 0; c < columns_; ++c) {
    if (c < row.size()) text_ += row[c];
    ends_.push_back(text_.size());
  }
}

// Hands out views into text_, which hold until the next Add, as that may move the string. i must
// be below the number of rows added.
void tableRows::Cells(size_t i, std::vector<std::string_view>& cells) const {
  cells.clear();
  // A cell starts where the one before it ends, even across rows. For row 1 of the example in Add
  // the start is ends_[1], which is 3, so the cells are [3,3), empty, and [3,5), "de".
  size_t start = i * columns_ == 0 ? 0 : ends_[i * columns_ - 1];
  for (size_t c = 0; c < columns_; ++c) {
    const size_t end = ends_[i * columns_ + c];
    cells.push_back(std::string_view(text_).substr(start, end - start));
    start = end;
  }
}

std::unique_ptr<table::Drawing> outputTable::NewDrawing() const {
  // The header's columns and the rows' are the same.
  const std::vector<std::string> noHeader;
  // The number of columns is passed on its own, so it stays known when the header is not printed.
  return std::make_unique<table::Drawing>(options.Style,
                                          options.PrintName ? std::string_view(name) : std::string_view(),
                                          options.PrintHeader ? header : noHeader, false, header.size());
}

// Shows the drawing every row before anything is drawn. The result belongs with Draw on the same
// table, whose rows must not change in between.
std::unique_ptr<table::Drawing> outputTable::Measure() const {
  auto drawing = NewDrawing();
  std::vector<std::string_view> cells;
  for (size_t i = 0; i < rows.size(); ++i) {
    rows.Cells(i, cells);
    drawing->Measure(cells);
  }
  return drawing;
}

void outputTable::Draw(table::Drawing& drawing, std::string& out) const {
  std::vector<std::string_view> cells;
  drawing.DrawHead(out);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows.Cells(i, cells);
    drawing.DrawRow(out, cells);
  }
  drawing.DrawFoot(out);
}

// The mask is kept as a pointer and must outlive this object. table_ is built from columns_, so
// the class has to declare columns_ first: members are initialized in declaration order, whatever
// the order written here.
listTable::listTable(const gpb::FieldDescriptor* field, const mask::Mask* mask, const tableOptions& options)
    : mask_(mask),
      columns_(columnsForMessage(field->message_type(), mask)),
      table_{field->name(), headerOf(columns_), tableRows(columns_.size()), options, field} {}

listTable::~listTable() = default;

bool listTable::cutDown(const gpb::Message& element) {
  // Each element is cut down to the columns in a copy of its own, rather
  // than in a copy of the whole list, and the parts of it no column shows
  // are not copied.
  if (!element_ || element_->GetDescriptor() != element.GetDescriptor()) element_.reset(element.New());
  // The copy reports an error as a true value, so the negation makes true mean success. On failure
  // element_ must not be used as a row.
  return !fieldmask::FilteredCopyWithSelectMaskAndReduceLists(element, mask_, true, element_.get());
}

void listTable::cells(const gpb::Message& cut) {
  // views_ points into the strings of row_, so the two are refilled together; replacing row_ alone
  // would leave the views dangling.
  row_ = tableRow(cut, columns_);
  views_.assign(row_.begin(), row_.end());
}

// On failure no row is added and the rows already stored stay as they were; it is up to the caller
// to drop the table.
bool listTable::Add(const gpb::Message& element) {
  if (!cutDown(element)) return false;
  cells(*element_);
  table_.rows.Add(row_);
  return true;
}

// Made on first use and then shared by Measure and the Draw methods, so what measuring recorded is
// there when the rows are drawn. Rows stored by Add do not pass through it; outputTable makes its
// own drawing for those.
table::Drawing& listTable::drawing() {
  if (!drawing_) drawing_ = table_.NewDrawing();
  return *drawing_;
}

// Returns the cut element, or null when it cannot be cut down. The result is the scratch message,
// which the next Measure or Add overwrites, so a caller that draws later has to keep the content
// itself.
const gpb::Message* listTable::Measure(const gpb::Message& element) {
  if (!cutDown(element)) return nullptr;
  cells(*element_);
  drawing().Measure(views_);
  return element_.get();
}

void listTable::DrawHead(std::string& out) { drawing().DrawHead(out); }

void listTable::DrawRow(const gpb::Message& cut, std::string& out) {
  // The cells are worked out again because row_ holds just the latest element, and measuring all
  // rows first has replaced it. The argument must already be cut down, as Measure returns it.
  cells(cut);
  drawing().DrawRow(out, views_);
}

// Draws the cells as given, without the escaping tableRow applies, so they should be texts that
// have been through it.
void listTable::DrawRow(const std::vector<std::string_view>& cells, std::string& out) {
  drawing().DrawRow(out, cells);
}

void listTable::DrawFoot(std::string& out) { drawing().DrawFoot(out); }

namespace {

// No wildcard anywhere in the mask, within a depth far below the one the
// filter refuses (a deeper mask counts as one that may fail).
bool withoutWildcard(const mask::Mask* m, int depth) {
  if (m == nullptr) return true;
  if (m->Any || depth >= 64) return false;
  for (const auto& [key, sub] : m->FieldParts) {
    if (!withoutWildcard(sub.get(), depth + 1)) return false;
  }
  return true;
}

}  // namespace

// True means the mask gives no reason for Add or Measure to fail; false means only that they
// might.
bool listTable::CutsDownEveryElement() const { return withoutWildcard(mask_, 0); }

// Returns the caller's mask unless it is null or empty. Otherwise the default mask is stored in
// chosen, which owns it, so the returned pointer is good only while chosen is kept.
const mask::Mask* tableMask(const gpb::Descriptor* message, const mask::Mask* mask, mask::MaskPtr& chosen) {
  if (mask != nullptr && !mask->IsEmpty()) return mask;
  chosen = defaultMask(message);
  return chosen.get();
}

tableOptions processTableOptions() {
  tableOptions options;
  options.PrintHeader = true;
  // Just a starting value: marshalTableWithOptions sets it for each table once it knows how many
  // there are.
  options.PrintName = false;
  options.Style = table::StyleFromProcessEnv();
  return options;
}

bool isOperation(const gpb::Descriptor* message) { return message != nullptr && isOperationName(message->full_name()); }

bool hasOperationField(const gpb::Descriptor* message) {
  for (int i = 0; i < message->field_count(); ++i) {
    const auto* f = message->field(i);
    // message_type() is null for a repeated scalar, which isOperation accepts and answers with
    // false.
    if (f->is_repeated() && !f->is_map() && isOperation(f->message_type())) return true;
  }
  return false;
}

// Operations are tested first, so a response with any list of them gets the operation columns. A
// list response gets the mask of its elements, because the mask is applied to each element and not
// to the response around it.
mask::MaskPtr defaultMask(const gpb::Descriptor* message) {
  if (isOperation(message) || hasOperationField(message)) return parseFixedMask(kOperationMask);
  const std::string& name = message->full_name();
  if (name == "tarvix.applications.v1alpha1.VmAppTemplate" ||
      name == "tarvix.applications.v1alpha1.ListVmAppTemplatesResponse") {
    return parseFixedMask(kVmAppTemplateMask);
  }
  if (name == "tarvix.iam.v1.IssueStaticKeyResponse") return parseFixedMask(kIssuedStaticKeyMask);
  if (name == "tarvix.iam.v1.GetAccessKeySecretOnceResponse") return parseFixedMask(kSecretOnceMask);
  return parseFixedMask(kResourceMask);
}

// Collects the fields that become columns, going down into singular messages and carrying both the
// path and the field numbers along. Field 3 inside field 2 gets the numbers {2, 3}. Lists and maps
// are not entered and form one column each.
void walkDescriptor(const gpb::Descriptor* message, const mask::Mask* mask, const mask::FieldPath& path,
                    const std::vector<int32_t>& numbers, std::vector<columnInfo>& result) {
  for (int i = 0; i < message->field_count(); ++i) {
    const auto* field = message->field(i);
    mask::FieldPath fieldPath = path.Join({field->name()});
    std::vector<int32_t> fieldNumbers = numbers;
    fieldNumbers.push_back(field->number());
    const bool singularMessage = field->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE && !field->is_repeated();
    // Well-known types stay whole, so a timestamp is one column and not seconds and nanos. A type
    // for which traverseMessage yields true also stays a single column.
    if (singularMessage && !filters::IsWellKnown(field->message_type()) &&
        !filters::traverseMessage(field->message_type(), 0, {}).first) {
      walkDescriptor(field->message_type(), mask, fieldPath, fieldNumbers, result);
      continue;
    }
    // The mask is tested only here, on fields that are not entered, so it does not shorten the
    // walk.
    if (fieldPath.MatchesSelectMask(mask)) result.push_back(columnInfo{std::move(fieldPath), std::move(fieldNumbers)});
  }
}

std::vector<columnInfo> columnsForMessage(const gpb::Descriptor* message, const mask::Mask* mask) {
  std::vector<columnInfo> columns;
  walkDescriptor(message, mask, mask::FieldPath(), {}, columns);
  // The walk follows declaration order, while columns are shown by field number, level by level:
  // {1, 4} comes before {2, 1}, and that before {10}. Comparing numbers, not text, puts 2 before
  // 10.
  std::stable_sort(columns.begin(), columns.end(), [](const columnInfo& a, const columnInfo& b) {
    return std::lexicographical_compare(a.fieldNumbers.begin(), a.fieldNumbers.end(), b.fieldNumbers.begin(),
                                        b.fieldNumbers.end());
  });
  return columns;
}

bool hasStatusParent(const gpb::FieldDescriptor* field) {
  return field != nullptr && field->containing_type() != nullptr &&
         field->containing_type()->full_name() == kStatusType;
}

// Keeps an operation without a status from looking successful: its code would read as 0 and show
// "OK". The message holding the field is looked up through the parent path, and when it is unset
// or cannot be read the cell stays blank. A status that is set with code 0 still shows "OK".
bool insideEmptyStatus(const gpb::FieldDescriptor* field, const mask::FieldPath& path,
                       const std::vector<int32_t>& /*numbers*/, const gpb::Message& message) {
  if (!hasStatusParent(field)) return false;
  auto holder = fieldmask::GetAtFieldPath(message, path.Parent());
  if (holder.error) return true;
  if (const auto* const* m = std::get_if<const gpb::Message*>(&holder.value)) return isUnsetMessage(*m);
  return !fieldmask::IsValid(holder.value);
}

// Gives one cell per column, in column order. A value that cannot be read becomes an empty cell
// and is not skipped, since skipping would shift the later cells under the wrong headings.
std::vector<std::string> tableRow(const gpb::Message& message, const std::vector<columnInfo>& columns) {
  std::vector<std::string> row;
  row.reserve(columns.size());
  for (const auto& column : columns) {
    auto found = fieldmask::GetAtFieldPath(message, column.fieldPath);
    // The null test on the field has to come before the last condition's success leads to
    // fieldToString, which dereferences it.
    if (found.error || !fieldmask::IsValid(found.value) || found.field == nullptr ||
        insideEmptyStatus(found.field, column.fieldPath, column.fieldNumbers, message)) {
      row.emplace_back();
      continue;
    }
    // A table is read by people: a service's control characters show
    // escaped, and the columns are as wide as what they show.
    term::MakeShown(row.emplace_back(fieldToString(found.field, found.value)));
  }
  return row;
}

std::string fieldToString(const gpb::FieldDescriptor* field, const fieldmask::Value& value) {
  if (field->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE && !field->is_repeated()) {
    const auto* const* m = std::get_if<const gpb::Message*>(&value);
    // An unset message gives an empty cell, where its JSON would show a default value such as the
    // epoch for a timestamp.
    if (m == nullptr || isUnsetMessage(*m)) return "";
    auto json = marshal::marshalJSON(**m, false);
    if (!json.ok()) return "";
    // Some well-known types are JSON strings, and their quotes are dropped for the cell: a
    // timestamp of 1714557600 seconds shows as 2024-05-01T10:00:00Z.
    std::string_view text = *json;
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return std::string(text);
  }
  // Maps and lists are settled before the enum test because a repeated enum field has the enum C++
  // type too.
  if (const auto* map = std::get_if<fieldmask::MapRef>(&value)) return marshalProtoReflectMap(field, *map);
  if (const auto* list = std::get_if<fieldmask::ListRef>(&value)) return marshalProtoReflectList(field, *list);
  if (field->cpp_type() == gpb::FieldDescriptor::CPPTYPE_ENUM) {
    if (const auto* e = std::get_if<fieldmask::EnumNumber>(&value)) return enumText(field, e->number);
  }
  // Both the name and the containing type are checked, so a field called code in another message
  // keeps its plain number.
  if (field->name() == "code" && hasStatusParent(field)) {
    if (const auto* code = std::get_if<int32_t>(&value)) return codeText(*code);
  }
  return scalarText(value);
}

// Writes a map as indented JSON with its keys sorted, and gives "{}" for an empty map as well as
// for any failure. Simple maps are written directly, others go through a node tree for sorting,
// and a source type with required fields goes through a copy.
std::string marshalProtoReflectMap(const gpb::FieldDescriptor* field, const fieldmask::MapRef& value) {
  const gpb::Message& source = *value.message;
  const gpb::Reflection* r = source.GetReflection();
  const int n = r->FieldSize(source, field);
  if (n == 0) return "{}";
  const marshal::JSONStyle style{.indent = 2, .escapeHTML = true};
  if (!hasRequiredField(source.GetDescriptor())) {
    // The map as the one member of a message holding nothing else, without
    // copying it into one: such a message is complete when the map's entries
    // are.
    for (int i = 0; i < n; ++i) {
      if (!r->GetRepeatedMessage(source, field, i).IsInitialized()) return "{}";
    }
    const auto cpp = [](const gpb::FieldDescriptor* f) { return f->cpp_type(); };
    const gpb::Descriptor* entry = field->message_type();
    // Integer keys are kept off this path: sortedKeys orders keys as text, which puts "10" before
    // "9", unlike their numeric order.
    if ((cpp(entry->map_key()) == gpb::FieldDescriptor::CPPTYPE_STRING ||
         cpp(entry->map_key()) == gpb::FieldDescriptor::CPPTYPE_BOOL) &&
        cpp(entry->map_value()) != gpb::FieldDescriptor::CPPTYPE_MESSAGE) {
      // The entries come in the order of their keys' text and their values
      // hold no members to sort: the text is written as they come (a map of
      // labels in each row of a long list).
      std::string text;
      marshal::JSONWriter writer(text, style);
      // A true result is an error, and whatever was written to text by then is dropped.
      if (marshal::EncodeField(source, field, -1, {}, writer)) return "{}";
      return text;
    }
    marshal::NodeBuilder builder;
    if (marshal::EncodeField(source, field, -1, {}, builder)) return "{}";
    const Node map = builder.Take();
    if (!map.IsObject()) return "{}";
    return marshal::WriteJSON(sortedKeys(map), style);
  }
  // The copy is of the source's type but holds just this map, so its JSON object has one member
  // and values()[0] is the map. The size test guards that access.
  std::unique_ptr<gpb::Message> holder(source.New());
  const gpb::Reflection* hr = holder->GetReflection();
  for (int i = 0; i < n; ++i) hr->AddMessage(holder.get(), field)->CopyFrom(r->GetRepeatedMessage(source, field, i));
  auto node = marshal::MessageToNode(*holder);
  if (!node.ok() || !node->IsObject() || node->size() != 1) return "{}";
  return marshal::WriteJSON(sortedKeys(node->values()[0]), style);
}

// A message element that cannot be written is skipped, while a scalar that JSON cannot hold turns
// the whole list into "[]".
std::string marshalProtoReflectList(const gpb::FieldDescriptor* field, const fieldmask::ListRef& value) {
  const gpb::Message& source = *value.message;
  const gpb::Reflection* r = source.GetReflection();
  const int n = r->FieldSize(source, field);
  if (n == 0) return "[]";
  if (field->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE) {
    const std::string& type = field->message_type()->full_name();
    // Timestamps and durations are short strings and share a line; other messages are put on new
    // lines after the comma.
    const bool oneLine = type == "google.protobuf.Timestamp" || type == "google.protobuf.Duration";
    std::string out = "[";
    bool first = true;
    for (int i = 0; i < n; ++i) {
      auto json = marshal::marshalJSON(r->GetRepeatedMessage(source, field, i), false);
      if (!json.ok()) continue;
      // first changes only after an element has been written, so a skipped element at the front
      // leaves no stray separator.
      if (!first) out += oneLine ? "," : ",\n";
      first = false;
      out += *json;
    }
    return out + "]";
  }
  Node array = Node::Array();
  array.Reserve(n);
  for (int i = 0; i < n; ++i) {
    if (!appendListElement(array, source, field, i)) return "[]";
  }
  return marshal::WriteJSON(array, marshal::JSONStyle{.indent = 0, .escapeHTML = true});
}

Result<std::string> marshalTable(const gpb::Message& message, const mask::Mask* mask) {
  mask::MaskPtr chosen;
  // chosen lives to the end of this call, which keeps a default mask valid while the table is
  // made.
  return marshalTableWithOptions(message, tableMask(message.GetDescriptor(), mask, chosen), processTableOptions());
}

Result<std::string> marshalTableWithOptions(const gpb::Message& message, const mask::Mask* mask,
                                            const tableOptions& options) {
  std::vector<outputTable> tables;
  std::vector<std::string> extraLines;

  const gpb::Reflection* r = message.GetReflection();
  // Empty lists are not among the populated fields, so they make no table.
  for (const auto* field : populatedFields(message)) {
    if (field->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE && field->is_repeated() && !field->is_map()) {
      listTable list(field, mask, options);
      bool failed = false;
      const int n = r->FieldSize(message, field);
      // Stops at the first element that fails; the rows gathered so far go away with the whole
      // list, so no table appears with rows silently missing.
      for (int i = 0; i < n && !failed; ++i) failed = !list.Add(r->GetRepeatedMessage(message, field, i));
      // A list that cannot be cut down to the columns is left out; the rest
      // of the output still helps.
      if (!failed) tables.push_back(std::move(list.Table()));
      continue;
    }
    extraLines.push_back(field->name() + ": " + term::ShownText(extraLineValue(message, field)));
  }

  // Reached when the message has no populated list of messages or when none of them could be cut
  // down.
  if (tables.empty()) {
    std::unique_ptr<gpb::Message> filtered(message.New());
    filtered->CopyFrom(message);
    // The filter changes its argument, hence the copy. An error is returned here, not skipped,
    // because there is no other table to fall back on.
    TARVIX_RETURN_IF_ERROR(fieldmask::FilterWithSelectMaskAndReduceLists(filtered.get(), mask, true));
    // The single row now stands for the message, so the lines collected above are dropped.
    extraLines.clear();
    auto columns = columnsForMessage(message.GetDescriptor(), mask);
    outputTable t{message.GetDescriptor()->name(), headerOf(columns), tableRows(columns.size()), options, nullptr};
    t.rows.Add(tableRow(*filtered, columns));
    tables.push_back(std::move(t));
  }

  // Fields were visited in declaration order, but tables appear by field number. The table without
  // a field counts as 0 and is then the only one.
  std::stable_sort(tables.begin(), tables.end(), [](const outputTable& a, const outputTable& b) {
    return (a.fd ? a.fd->number() : 0) < (b.fd ? b.fd->number() : 0);
  });

  // The text of a long list is made in room reserved for all of it: grown
  // as it is drawn, it would be copied again and again.
  const bool named = tables.size() > 1;
  std::vector<std::unique_ptr<table::Drawing>> drawings;
  size_t bytes = 0;
  for (auto& t : tables) {
    // Must be set before Measure, because the drawing takes over the name option when it is
    // created.
    t.options.PrintName = named;
    bytes += drawings.emplace_back(t.Measure())->Bytes();
  }
  for (const std::string& line : extraLines) bytes += line.size() + 1;
  std::string out;
  out.reserve(bytes);
  // The drawings were made after the sort in the same order, so index i pairs each table with its
  // own measurements.
  for (size_t i = 0; i < tables.size(); ++i) tables[i].Draw(*drawings[i], out);
  for (size_t i = 0; i < extraLines.size(); ++i) {
    // Newlines go between the extra lines, so the last one ends without one.
    if (i > 0) out += '\n';
    out += extraLines[i];
  }
  return out;
}

}  // namespace tarvix::output
