#include "base/yaml/events.h"

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>

#include <algorithm>

#include "base/text/base64.h"
#include "base/yaml/lexical.h"
#include "base/yaml/plain_scalar.h"

namespace tarvix::yamldoc {
namespace {

constexpr char kTabInIndentation[] = "a tab where YAML wants indentation (indent with spaces)";
constexpr char kNoClosingQuote[] = "the quoted scalar that starts here has no closing quote";
constexpr char kUndeclaredHandle[] = "a tag of a handle that no %TAG directive declares";
constexpr char kMalformedTag[] = "a tag that holds a character no tag may hold (a %TAG directive's prefix too)";
constexpr char kNoValue[] = "a tag without a value (a tag ends at a blank: write one between it and its value)";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the node whose content begins at content has any: a quoted or a
// block scalar, however empty its text. A plain scalar always has text.
bool QuotedOrBlock(std::string_view text, size_t content) {
  return content < text.size() &&
         (text[content] == '"' || text[content] == '\'' || text[content] == '|' || text[content] == '>');
}

// Where the tag among the properties at pos begins.
size_t TagAt(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == '&') {
    pos = std::max(PropertyEnd(text, pos), pos + 1);
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
  }
  return pos;
}

// Whether the tag tag of the node whose properties begin at pos names its
// handle ("!a!" of "!a!b") as the text writes it: the library resolves a
// handle that a %TAG directive declares, and keeps one that none does,
// which YAML refuses.
bool UndeclaredHandle(std::string_view text, size_t pos, std::string_view tag) {
  if (!tag.starts_with('!') || tag.find('!', 1) == std::string_view::npos) return false;
  return text.substr(TagAt(text, pos)).starts_with(tag);
}

// The base64 of a binary scalar without the line breaks and blanks it may
// be written with; none when the rest is no base64.
std::optional<std::string> BinaryText(std::string_view value) {
  std::string digits;
  digits.reserve(value.size());
  for (char c : value) {
    if (!IsBlank(c)) digits += c;
  }
  if (!text::DecodeBase64(digits).ok()) return std::nullopt;
  return digits;
}

}  // namespace

ReaderEvents::ReaderEvents(std::string_view text, YAML::EventHandler& reader)
    : text_(text), reader_(reader), origin_(TextOrigin(text)) {}

bool ReaderEvents::HandleNextDocument(YAML::Parser& parser) {
  try {
    return parser.HandleNextDocument(*this);
  } catch (const ReaderFault&) {
    throw;
  } catch (const YAML::DeepRecursion&) {
    throw;
  } catch (const YAML::Exception& e) {
    Rethrow(e);
    throw;
  }
}

size_t ReaderEvents::OffsetOf(const YAML::Mark& mark) const {
  if (mark.is_null() || mark.pos < 0) return text_.size();
  return std::min(origin_ + static_cast<size_t>(mark.pos), text_.size());
}

void ReaderEvents::Fail(size_t offset, const std::string& what) const { throw ReaderFault(MarkAt(text_, offset), what); }

void ReaderEvents::Rethrow(const YAML::Exception& e) const {
  // A quote never closed takes the rest of the input, and the reader fails
  // at its end: the quote is the fault.
  if (const size_t quote = UnclosedQuoteAt(text_, lastScalar_); quote != std::string_view::npos) {
    Fail(quote, kNoClosingQuote);
  }
  // The reader takes a tab before a line's first token for a blank, and
  // fails later on the line (a key after it is no key to the reader).
  if (e.mark.is_null() || e.mark.pos < 0 || (!open_.empty() && open_.back().flow)) return;
  const size_t at = OffsetOf(e.mark);
  const size_t lastBreak = text_.substr(0, at).rfind('\n');
  const size_t lineStart = lastBreak == std::string_view::npos ? origin_ : lastBreak + 1;
  size_t first = lineStart;
  while (first < text_.size() && (text_[first] == ' ' || text_[first] == '\t')) ++first;
  // A line of blanks, or of a comment after them, wants no indentation.
  if (first >= text_.size() || text_[first] == '#' || text_[first] == '\n' || text_[first] == '\r') return;
  const IndentationTab tab = IndentationTabAt(text_, first);
  if (tab.tab == std::string_view::npos || tab.tab > at) return;
  // A line that begins inside a quoted scalar begins with its text.
  if (const size_t last = OffsetOf(lastScalar_); last < lineStart) {
    const size_t content = ContentStart(text_, last);
    if (content < lineStart && content < text_.size() && (text_[content] == '"' || text_[content] == '\'') &&
        QuotedEnd(text_, content) > lineStart) {
      return;
    }
  }
  Fail(tab.tab, kTabInIndentation);
}

ReaderEvents::Place ReaderEvents::Count(const YAML::Mark& mark) {
  Place place;
  if (open_.empty()) return place;
  Open& around = open_.back();
  place.inFlow = around.flow;
  place.key = around.map && around.children % 2 == 0;
  place.inBlockMap = around.map && !around.flow;
  if (!around.flow) place.owner = around.column;
  if (around.map && !place.key) place.keyAt = around.lastKey;
  if (place.key) around.lastKey = mark.pos;
  ++around.children;
  return place;
}

ReaderEvents::Place ReaderEvents::Enter(const YAML::Mark& mark, size_t content, bool blockCollection) {
  const Place place = Count(mark);
  if (!place.inFlow) {
    // A key, or a block collection, begins right after the spaces that
    // indent it; any other node may follow a tab that comes after spaces
    // indenting it deeper than its collection.
    const bool indentedBySpaces = place.key || blockCollection;
    const size_t at = OffsetOf(mark);
    CheckTab(at, place, indentedBySpaces);
    if (content != at) CheckTab(content, place, indentedBySpaces);
  }
  return place;
}

void ReaderEvents::CheckTab(size_t at, const Place& place, bool alwaysRefused) const {
  const IndentationTab tab = IndentationTabAt(text_, at);
  if (tab.tab == std::string_view::npos) return;
  if (alwaysRefused || tab.spaces <= place.owner) Fail(tab.tab, kTabInIndentation);
}

void ReaderEvents::OnDocumentStart(const YAML::Mark& mark) {
  open_.clear();
  reader_.OnDocumentStart(mark);
}

void ReaderEvents::OnDocumentEnd() {
  ++document_;
  reader_.OnDocumentEnd();
}

void ReaderEvents::OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) {
  // A null has no text of its own, and no tab stands before it: its place
  // is that of what follows it.
  const Place place = Count(mark);
  // The library gives a key without its colon, where the document ends, a
  // null value at the key's own place; an empty value stands where the
  // next token does, and the key of "? a" after the "?". A quote never
  // closed there takes the colon and all after it.
  if (place.inBlockMap && !place.key && place.keyAt == mark.pos) {
    if (const size_t quote = UnclosedQuoteAt(text_, lastScalar_); quote != std::string_view::npos) {
      Fail(quote, kNoClosingQuote);
    }
    Fail(mark, "a key without its colon");
  }
  reader_.OnNull(mark, anchor);
}

void ReaderEvents::OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) {
  Enter(mark, OffsetOf(mark), false);
  reader_.OnAlias(mark, anchor);
}

void ReaderEvents::OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                            const std::string& value) {
  const size_t at = OffsetOf(mark);
  const size_t content = ContentStart(text_, at);
  const Place place = Enter(mark, content, false);
  if (lastScalar_.is_null() || mark.pos > lastScalar_.pos) lastScalar_ = mark;
  // "?" is a plain scalar without a tag.
  if (tag == "?") {
    reader_.OnScalar(mark, tag, anchor, value);
    return;
  }
  const auto keep = [&](bool null, const std::string& text) {
    if (keepMends_ && document_ == 0) mends_.push_back(Mend{mark.pos, null, text, tag});
  };
  std::string text = value;
  if (auto mended = MendedBlockScalar(text_, content, place.owner, value)) {
    text = std::move(*mended);
    keep(false, text);
  }
  CheckTag(at, tag);
  const YAMLTag known = TagOf(tag);
  const auto refusal = [known](std::string_view what) {
    return fmt::format("the value tagged {} is no {}", TagName(known), what);
  };
  switch (known) {
    case YAMLTag::kNonSpecific:
    case YAMLTag::kStr:
      break;
    case YAMLTag::kOther:
      if (text.empty() && !QuotedOrBlock(text_, content)) Fail(TagAt(text_, at), kNoValue);
      break;
    case YAMLTag::kNull:
      keep(true, "");
      reader_.OnNull(mark, anchor);
      return;
    case YAMLTag::kBool: {
      const auto b = BoolWord(text);
      if (!b) Fail(mark, refusal("boolean"));
      reader_.OnScalar(mark, "?", anchor, *b ? "true" : "false");
      return;
    }
    case YAMLTag::kInt: {
      if (ResolvePlain(text) != PlainType::kInteger) Fail(mark, refusal("integer"));
      const auto decimal = PlainIntegerDecimal(text);
      reader_.OnScalar(mark, "?", anchor, decimal ? *decimal : text);
      return;
    }
    case YAMLTag::kFloat:
      if (!PlainFloatDigits(text) && !PlainSpecialFloat(text)) Fail(mark, refusal("number"));
      reader_.OnScalar(mark, "?", anchor, text);
      return;
    case YAMLTag::kBinary: {
      auto binary = BinaryText(text);
      if (!binary) Fail(mark, refusal("base64"));
      text = std::move(*binary);
      break;
    }
    case YAMLTag::kMap:
    case YAMLTag::kSeq:
      Fail(mark, fmt::format("the tag {} stands on a scalar", TagName(known)));
  }
  reader_.OnScalar(mark, tag, anchor, text);
}

void ReaderEvents::CheckTag(size_t at, const std::string& tag) const {
  if (TagOf(tag) == YAMLTag::kNonSpecific) return;
  if (UndeclaredHandle(text_, at, tag)) Fail(TagAt(text_, at), kUndeclaredHandle);
  if (!IsWellFormedTag(tag)) Fail(TagAt(text_, at), kMalformedTag);
}

void ReaderEvents::Collection(const YAML::Mark& mark, const std::string& tag, bool map) {
  CheckTag(OffsetOf(mark), tag);
  const YAMLTag known = TagOf(tag);
  if (known == YAMLTag::kNonSpecific || known == YAMLTag::kOther) return;
  if ((known == YAMLTag::kMap && map) || (known == YAMLTag::kSeq && !map)) return;
  Fail(mark, fmt::format("the tag {} stands on a {}", TagName(known), map ? "mapping" : "sequence"));
}

void ReaderEvents::OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                                   YAML::EmitterStyle::value style) {
  const bool flow = style == YAML::EmitterStyle::Flow;
  Enter(mark, ContentStart(text_, OffsetOf(mark)), !flow);
  Collection(mark, tag, false);
  open_.push_back(Open{false, flow, mark.column});
  reader_.OnSequenceStart(mark, tag, anchor, style);
}

void ReaderEvents::OnSequenceEnd() {
  if (!open_.empty()) open_.pop_back();
  reader_.OnSequenceEnd();
}

void ReaderEvents::OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                              YAML::EmitterStyle::value style) {
  const bool flow = style == YAML::EmitterStyle::Flow;
  Enter(mark, ContentStart(text_, OffsetOf(mark)), !flow);
  Collection(mark, tag, true);
  open_.push_back(Open{true, flow, mark.column});
  reader_.OnMapStart(mark, tag, anchor, style);
}

void ReaderEvents::OnMapEnd() {
  if (!open_.empty()) open_.pop_back();
  reader_.OnMapEnd();
}

}  // namespace tarvix::yamldoc
