#include "base/yaml/parser.h"

#include <fmt/format.h>
#include <yaml.h>

#include <cstring>
#include <new>

#include "base/text/base64.h"
#include "base/text/key_path.h"
#include "base/yaml/plain_scalar.h"

namespace tarvix::yamldoc {
namespace {

constexpr char kNoValue[] = "a tag without a value (a tag ends at a blank: write one between it and its value)";

Place placeOf(const yaml_mark_t& mark) { return {static_cast<int>(mark.line) + 1, static_cast<int>(mark.column) + 1}; }

std::string_view textOf(const yaml_char_t* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// What libyaml refuses, at its place: the fault's, and where what it was
// reading began when that is elsewhere ("while scanning a quoted scalar at
// line 1, column 5").
Error parserFault(const yaml_parser_t& parser, std::string_view text) {
  if (parser.error == YAML_MEMORY_ERROR) return errors::OutOfMemory("the document");
  std::string what = parser.problem != nullptr ? parser.problem : "the text is no YAML";
  // The reader's faults name a byte of the input; the others a place.
  const Place place =
      parser.error == YAML_READER_ERROR ? PlaceAt(text, parser.problem_offset) : placeOf(parser.problem_mark);
  if (parser.error != YAML_READER_ERROR && parser.context != nullptr) {
    const Place context = placeOf(parser.context_mark);
    if (context.line != place.line || context.column != place.column) {
      what += fmt::format(" ({} at {})", parser.context, text::LineColumn(context));
    }
  }
  return FaultAt(place, what);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The base64 of a binary scalar without the line breaks and blanks it may
// be written with; none when the rest is no base64.
std::optional<std::string> binaryText(std::string_view value) {
  std::string digits;
  digits.reserve(value.size());
  for (char c : value) {
    if (!isBlank(c)) digits += c;
  }
  if (!text::DecodeBase64(digits).ok()) return std::nullopt;
  return digits;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes of the line break at text[i], as libyaml breaks lines (a
// carriage return before a line feed is one break with it); 0 for none.
size_t breakAt(std::string_view text, size_t i) {
  const std::string_view rest = text.substr(i);
  if (rest.starts_with('\n') || rest.starts_with("\r\n")) return rest[0] == '\n' ? 1 : 2;
  if (rest.starts_with('\r')) return 1;
  if (rest.starts_with("\xC2\x85")) return 2;
  return rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9") ? 3 : 0;
}

// Past the line break that ends the line holding text[i], or the text's end.
size_t pastLine(std::string_view text, size_t i) {
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r' && c != '\xC2' && c != '\xE2') continue;
    if (const size_t width = breakAt(text, i)) return i + width;
  }
  return text.size();
}

// Whether a line of text after its first begins with "%", as a directive's
// does; told by memchr.
bool percentBeginsALine(std::string_view text) {
  for (size_t i = 1; i < text.size(); ++i) {
    const void* found = std::memchr(text.data() + i, '%', text.size() - i);
    if (found == nullptr) return false;
    i = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    const std::string_view before = text.substr(0, i);
    if (before.ends_with('\n') || before.ends_with('\r') || before.ends_with("\xC2\x85") ||
        before.ends_with("\xE2\x80\xA8") || before.ends_with("\xE2\x80\xA9")) {
      return true;
    }
  }
  return false;
}

// The bytes of the UTF-8 character text[i] begins.
size_t characterWidth(char lead) {
  const auto c = static_cast<unsigned char>(lead);
  return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

ScalarStyle readStyle(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::kSingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::kDoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
      return ScalarStyle::kLiteral;
    case YAML_FOLDED_SCALAR_STYLE:
      return ScalarStyle::kFolded;
    default:
      return ScalarStyle::kPlain;
  }
}

}  // namespace

struct EventReader::Parser {
  yaml_parser_t parser;
  yaml_event_t event;
  bool held = false;

  Parser() {
    if (!yaml_parser_initialize(&parser)) throw std::bad_alloc();
  }
  ~Parser() {
    Release();
    yaml_parser_delete(&parser);
  }
  void Release() {
    if (held) yaml_event_delete(&event);
    held = false;
  }
};

EventReader::EventReader(std::string_view text, int maxDepth)
    : text_(text), maxDepth_(maxDepth), parser_(std::make_unique<Parser>()) {
  // libyaml tells the encoding itself: the text is UTF-8 by then (a wide
  // text was decoded before), and a byte order mark at its start is passed
  // over without taking a column, as PyYAML passes it.
  // libyaml takes no null pointer, which an empty view may hold.
  static constexpr unsigned char kNothing[] = "";
  const auto* input = text.empty() ? kNothing : reinterpret_cast<const unsigned char*>(text.data());
  yaml_parser_set_input_string(&parser_->parser, input, text.size());
}

EventReader::~EventReader() = default;

Error EventReader::Next(Event& event) {
  if (fault_) return fault_;
  if (ended_) {
    event = Event();
    return nullptr;
  }
  if (directivesAt_) fault_ = CountDirectives();
  if (!fault_) fault_ = Read(event);
  if (!fault_) fault_ = Check(event);
  if (fault_) parser_->Release();
  return fault_;
}

Error EventReader::Read(Event& event) {
  parser_->Release();
  yaml_event_t& raw = parser_->event;
  do {
    if (!yaml_parser_parse(&parser_->parser, &raw)) return parserFault(parser_->parser, text_);
    parser_->held = true;
    if (raw.type == YAML_STREAM_START_EVENT) parser_->Release();
  } while (!parser_->held);
  event = Event();
  event.place = placeOf(raw.start_mark);
  switch (raw.type) {
    case YAML_STREAM_END_EVENT:
      ended_ = true;
      event.kind = Event::Kind::kStreamEnd;
      break;
    case YAML_DOCUMENT_START_EVENT:
      event.kind = Event::Kind::kDocumentStart;
      names_.clear();
      break;
    case YAML_DOCUMENT_END_EVENT:
      event.kind = Event::Kind::kDocumentEnd;
      directivesAt_ = placeOf(raw.end_mark);
      break;
    case YAML_ALIAS_EVENT:
      event.kind = Event::Kind::kAlias;
      event.anchorName = textOf(raw.data.alias.anchor);
      break;
    case YAML_SCALAR_EVENT:
      event.kind = Event::Kind::kScalar;
      event.anchorName = textOf(raw.data.scalar.anchor);
      event.tag = textOf(raw.data.scalar.tag);
      event.text = std::string_view(reinterpret_cast<const char*>(raw.data.scalar.value), raw.data.scalar.length);
      event.style = readStyle(raw.data.scalar.style);
      break;
    case YAML_SEQUENCE_START_EVENT:
    case YAML_MAPPING_START_EVENT: {
      const bool sequence = raw.type == YAML_SEQUENCE_START_EVENT;
      event.kind = sequence ? Event::Kind::kSequenceStart : Event::Kind::kMappingStart;
      event.anchorName = textOf(sequence ? raw.data.sequence_start.anchor : raw.data.mapping_start.anchor);
      event.tag = textOf(sequence ? raw.data.sequence_start.tag : raw.data.mapping_start.tag);
      event.flow = sequence ? raw.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                            : raw.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
      // A block collection's event ends where its first entry begins, a
      // flow collection's past its bracket; a mapping of one pair in a flow
      // sequence, which has no bracket, ends where it begins.
      event.content = placeOf(raw.end_mark);
      if (event.flow && raw.end_mark.index > raw.start_mark.index) --event.content.column;
      break;
    }
    case YAML_SEQUENCE_END_EVENT:
      event.kind = Event::Kind::kSequenceEnd;
      break;
    case YAML_MAPPING_END_EVENT:
      event.kind = Event::Kind::kMappingEnd;
      break;
    default:
      return FaultAt(event.place, "the text is no YAML");
  }
  return nullptr;
}

Error EventReader::CountDirectives() {
  const Place at = *directivesAt_;
  directivesAt_.reset();
  const std::string_view text = text_;
  // Where no line after the first begins with "%", no document after the
  // first has directives: its text is not walked to.
  if (at.line > 1 || at.column > 1) {
    if (!laterDirectives_) laterDirectives_ = percentBeginsALine(text);
    if (!*laterDirectives_) return nullptr;
  }
  for (; line_ < at.line && lineStart_ < text.size(); ++line_) lineStart_ = pastLine(text, lineStart_);
  size_t i = lineStart_;
  // A byte order mark that begins the text takes no column.
  if (i == 0 && text.starts_with(kByteOrderMark)) i = kByteOrderMark.size();
  for (int column = 1; column < at.column && i < text.size(); ++column) i += characterWidth(text[i]);
  bool lineBegins = at.column == 1;
  while (i < text.size()) {
    if (lineBegins && text.substr(i).starts_with(kByteOrderMark)) {
      // libyaml passes over a byte order mark that begins a line, and
      // takes what follows for no directive or marker.
      i += kByteOrderMark.size();
    } else if (lineBegins) {
      if (text.substr(i).starts_with('%')) {
        if (++directives_ > kMaxDirectives) return FaultAt(PlaceAt(text, i), "the document holds too many directives");
        i = pastLine(text, i);
        continue;
      }
      // A document end marker, which may stand before the directives of
      // the next document.
      if (text.substr(i).starts_with("...") &&
          (i + 3 == text.size() || text[i + 3] == ' ' || text[i + 3] == '\t' || breakAt(text, i + 3) != 0)) {
        i += 3;
      }
    }
    // The rest of the line: blanks, then a comment or the line's end.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size() || (text[i] != '#' && breakAt(text, i) == 0)) break;
    i = pastLine(text, i);
    lineBegins = true;
  }
  return nullptr;
}

bool EventReader::atKey() {
  if (open_.empty() || !open_.back().map) return false;
  const bool key = open_.back().key;
  open_.back().key = !key;
  return key;
}

Error EventReader::Check(Event& event) {
  using Kind = Event::Kind;
  if (event.kind == Kind::kSequenceEnd || event.kind == Kind::kMappingEnd) {
    if (!open_.empty()) {
      if (open_.back().anchor != kNoAnchor) openAnchors_[open_.back().anchor] = false;
      open_.pop_back();
    }
    return nullptr;
  }
  if (event.kind == Kind::kAlias) {
    atKey();
    const auto it = names_.find(std::string(event.anchorName));
    if (it == names_.end()) return FaultAt(event.place, "found undefined alias");
    event.anchor = it->second;
    if (openAnchors_[event.anchor]) {
      for (const Open& open : open_) {
        if (open.anchor == event.anchor) return FaultAt(open.place, "the document refers to itself through an alias");
      }
    }
    return nullptr;
  }
  if (event.kind != Kind::kScalar && event.kind != Kind::kSequenceStart && event.kind != Kind::kMappingStart) {
    return nullptr;
  }
  const bool key = atKey();
  const YAMLTag known = TagOf(event.tag);
  if (event.kind == Kind::kScalar) {
    const auto refusal = [&](std::string_view what) {
      return FaultAt(event.place, fmt::format("the value tagged {} is no {}", TagName(known), what));
    };
    event.value = event.text;
    switch (known) {
      case YAMLTag::kNonSpecific:
        event.plain = event.tag.empty() && event.style == ScalarStyle::kPlain;
        if (event.plain && ResolvePlain(event.text) == PlainType::kNull) event.kind = Kind::kNull;
        break;
      case YAMLTag::kStr:
        break;
      case YAMLTag::kOther:
        // "!!merge :" is a merge key to PyYAML and a key of no text to
        // kubectl, and reads so; PyYAML refuses !!merge on no value
        // anywhere else.
        if (event.text.empty() && event.style == ScalarStyle::kPlain && !(key && event.tag == kMergeTag)) {
          return FaultAt(event.place, kNoValue);
        }
        break;
      case YAMLTag::kNull:
        event.kind = Kind::kNull;
        break;
      case YAMLTag::kBool: {
        const auto b = BoolWord(event.text);
        if (!b) return refusal("boolean");
        event.value = *b ? "true" : "false";
        event.plain = true;
        break;
      }
      case YAMLTag::kInt: {
        if (ResolvePlain(event.text) != PlainType::kInteger) return refusal("integer");
        if (auto decimal = PlainIntegerDecimal(event.text)) {
          value_ = std::move(*decimal);
          event.value = value_;
        }
        event.plain = true;
        break;
      }
      case YAMLTag::kFloat:
        if (!PlainFloatDigits(event.text) && !PlainSpecialFloat(event.text)) return refusal("number");
        event.plain = true;
        break;
      case YAMLTag::kBinary: {
        auto binary = binaryText(event.text);
        if (!binary) return refusal("base64");
        value_ = std::move(*binary);
        event.value = value_;
        break;
      }
      case YAMLTag::kMap:
      case YAMLTag::kSeq:
        return FaultAt(event.place, fmt::format("the tag {} stands on a scalar", TagName(known)));
    }
  } else {
    const bool map = event.kind == Kind::kMappingStart;
    if (known != YAMLTag::kNonSpecific && known != YAMLTag::kOther && !(known == YAMLTag::kMap && map) &&
        !(known == YAMLTag::kSeq && !map)) {
      return FaultAt(event.place,
                     fmt::format("the tag {} stands on a {}", TagName(known), map ? "mapping" : "sequence"));
    }
    if (open_.size() >= static_cast<size_t>(maxDepth_)) return FaultAt(event.place, kNestsTooDeeply);
  }
  if (!event.anchorName.empty()) {
    event.anchor = ++lastAnchor_;
    names_[std::string(event.anchorName)] = event.anchor;
    openAnchors_.resize(lastAnchor_ + 1);
  }
  if (event.kind == Kind::kSequenceStart || event.kind == Kind::kMappingStart) {
    open_.push_back({event.anchor, event.place, event.kind == Kind::kMappingStart, true});
    if (event.anchor != kNoAnchor) openAnchors_[event.anchor] = true;
  }
  return nullptr;
}

Error CheckNoSecondDocument(EventReader& reader) {
  Event event;
  for (;;) {
    TARVIX_RETURN_IF_ERROR(reader.Next(event));
    switch (event.kind) {
      case Event::Kind::kStreamEnd:
        return nullptr;
      case Event::Kind::kDocumentStart:
      case Event::Kind::kDocumentEnd:
        break;
      case Event::Kind::kNull:
        // An empty document, or one of a null, holds nothing.
        if (event.anchorName.empty() && event.tag.empty()) break;
        [[fallthrough]];
      default:
        return FaultAt(event.place, "a second document; the input must hold one");
    }
  }
}

}  // namespace tarvix::yamldoc
