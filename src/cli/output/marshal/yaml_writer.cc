#include "cli/output/marshal/yaml_writer.h"

#include "cli/output/marshal/yaml_scalar.h"

namespace tarvix::marshal {
namespace {

// Keys longer than this, or spanning lines, are written in the explicit form
// "? key" / ": value", as most emitters do.
constexpr size_t kMaxSimpleKey = 128;

}  // namespace

void YAMLWriter::EndLine() {
  if (out_.empty() || out_.back() != '\n') out_ += '\n';
}

// Writes what comes before a collection's member: the line break or blank
// that opens the collection, then the member's indentation.
void YAMLWriter::BeginMember(Frame& frame) {
  if (!frame.opened) {
    frame.opened = true;
    if (frame.slot == Slot::kAfterKey) {
      out_ += '\n';
    } else if (frame.slot == Slot::kAfterDash) {
      out_ += ' ';
      frame.inlineNext = true;
    }
  }
  if (frame.inlineNext) {
    frame.inlineNext = false;
  } else {
    Pad(frame.indent);
  }
}

// Called before every value: inside a sequence, writes the item's "-".
void YAMLWriter::BeginValue() {
  if (frames_.empty() || frames_.back().mapping) return;
  Frame& frame = frames_.back();
  BeginMember(frame);
  out_ += '-';
  slot_ = Slot::kAfterDash;
  column_ = frame.indent;
}

void YAMLWriter::Begin(bool mapping) {
  BeginValue();
  int indent = 0;
  if (slot_ == Slot::kAfterKey) indent = Child(column_);
  if (slot_ == Slot::kAfterDash) indent = column_ + 2;
  frames_.push_back(Frame{mapping, slot_, indent, false, false});
}

void YAMLWriter::End(const char* empty) {
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (frame.opened) return;
  if (frame.slot != Slot::kRoot) out_ += ' ';
  out_ += empty;
  out_ += '\n';
}

void YAMLWriter::BeginObject() { Begin(true); }
void YAMLWriter::EndObject() { End("{}"); }
void YAMLWriter::BeginArray() { Begin(false); }
void YAMLWriter::EndArray() { End("[]"); }

void YAMLWriter::Key(std::string_view key) {
  Frame& frame = frames_.back();
  BeginMember(frame);
  if (key.size() > kMaxSimpleKey || key.find('\n') != std::string_view::npos) {
    out_ += "? ";
    StringScalar(key, Child(frame.indent), frame.indent, false);
    EndLine();
    Pad(frame.indent);
  } else {
    StringScalar(key, 0, frame.indent, true);
  }
  out_ += ':';
  slot_ = Slot::kAfterKey;
  column_ = frame.indent;
}

void YAMLWriter::Scalar(std::string_view text) {
  BeginValue();
  if (slot_ != Slot::kRoot) out_ += ' ';
  out_ += text;
  out_ += '\n';
}

void YAMLWriter::Null() { Scalar("null"); }
void YAMLWriter::Bool(bool value) { Scalar(value ? "true" : "false"); }
void YAMLWriter::Number(std::string_view literal) { Scalar(literal); }

void YAMLWriter::String(std::string_view value) {
  BeginValue();
  switch (slot_) {
    case Slot::kRoot:
      StringScalar(value, best_, -1, false);
      break;
    case Slot::kAfterKey:
      out_ += ' ';
      StringScalar(value, Child(column_), column_, false);
      break;
    case Slot::kAfterDash:
      out_ += ' ';
      StringScalar(value, column_ + 2, column_, false);
      break;
  }
  EndLine();
}

// A string in its style. A literal block's lines go to column `content`;
// `parent` is the column of the key or "- " it belongs to (-1 at the root).
void YAMLWriter::StringScalar(std::string_view value, int content, int parent, bool simpleKey) {
  ScalarStyle style = ChooseScalarStyle(value, simpleKey);
  const bool leadingBlank = !value.empty() && (value[0] == ' ' || value[0] == '\n');
  // Readers disagree on the indentation of a root block scalar that needs an
  // explicit indentation indicator; a quoted string is unambiguous.
  if (style == ScalarStyle::kLiteral && leadingBlank && parent < 0) {
    style = ScalarStyle::kDoubleQuoted;
  }
  switch (style) {
    case ScalarStyle::kPlain:
      out_ += value;
      return;
    case ScalarStyle::kSingleQuoted:
      AppendSingleQuoted(out_, value);
      return;
    case ScalarStyle::kDoubleQuoted:
      AppendDoubleQuoted(out_, value);
      return;
    case ScalarStyle::kLiteral:
      Literal(value, content, parent, leadingBlank);
      return;
  }
}

void YAMLWriter::Literal(std::string_view value, int content, int parent, bool leadingBlank) {
  out_ += '|';
  if (leadingBlank) out_ += std::to_string(content - parent);
  // Chomping: "-" strips a missing final break, none keeps exactly one,
  // "+" keeps several.
  if (value.back() != '\n') {
    out_ += '-';
  } else if (value.size() == 1 || value[value.size() - 2] == '\n') {
    out_ += '+';
  }
  out_ += '\n';
  // Line by line; an empty line gets no indentation.
  for (size_t at = 0; at < value.size();) {
    size_t end = value.find('\n', at);
    if (end == std::string_view::npos) end = value.size();
    if (end > at) {
      Pad(content);
      out_.append(value.data() + at, end - at);
    }
    if (end == value.size()) break;
    out_ += '\n';
    at = end + 1;
  }
}

std::string WriteYAML(const Node& node, int indent) {
  std::string out;
  YAMLWriter writer(out, indent);
  Replay(node, writer);
  return out;
}

}  // namespace tarvix::marshal
