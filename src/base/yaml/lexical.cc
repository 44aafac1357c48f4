#include "base/yaml/lexical.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tarvix::yamldoc {
namespace {

bool IsLexicalBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters the reader takes into a tag after its "!": a word's, the
// URI marks and the "!" of a named handle; any other (a bracket, a quote)
// ends it and begins the node.
bool IsTagChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-#;/?:@&=+$_.~*'()%!").find(c) !=
                                                            std::string_view::npos;
}

// An anchor's name ends at a blank or a flow indicator.
bool IsAnchorChar(char c) { return !IsLexicalBlank(c) && !IsFlowIndicator(c); }

// One line of a block scalar's text: where it begins and ends (before its
// line break), its leading spaces, and whether it holds anything else.
struct ScalarLine {
  size_t begin = 0;
  size_t end = 0;
  int spaces = 0;
  bool blank = true;
  bool broken = false;  // a line break ends it
};

ScalarLine LineAt(std::string_view text, size_t begin) {
  ScalarLine line;
  line.begin = begin;
  size_t i = begin;
  while (i < text.size() && text[i] == ' ') ++i;
  line.spaces = static_cast<int>(i - begin);
  size_t end = text.find('\n', i);
  line.broken = end != std::string_view::npos;
  if (!line.broken) end = text.size();
  line.end = end > i && text[end - 1] == '\r' ? end - 1 : end;
  line.blank = i >= line.end;
  return line;
}


}  // namespace

size_t TextOrigin(std::string_view text) { return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0; }

size_t OffsetOf(std::string_view text, int readerPos) {
  return TextOrigin(text) + static_cast<size_t>(std::max(readerPos, 0));
}

TextPlace PlaceAt(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const size_t lastBreak = before.rfind('\n');
  const size_t lineStart = lastBreak == std::string_view::npos ? TextOrigin(text) : lastBreak + 1;
  return {1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n')),
          offset >= lineStart ? offset - lineStart + 1 : 1};
}

size_t PropertyEnd(std::string_view text, size_t pos) {
  if (pos >= text.size()) return pos;
  if (text[pos] == '&') {
    ++pos;
    while (pos < text.size() && IsAnchorChar(text[pos])) ++pos;
    return pos;
  }
  if (text[pos] != '!') return pos;
  ++pos;
  if (pos < text.size() && text[pos] == '<') {
    // A verbatim tag holds the characters of a URI, brackets and commas
    // too; one the text does not close ends where the reader stops reading
    // it, at the first character it cannot hold (a blank, a line break).
    ++pos;
    const auto uri = [](char c) { return IsTagChar(c) || c == ',' || c == '[' || c == ']'; };
    while (pos < text.size() && uri(text[pos])) ++pos;
    return pos < text.size() && text[pos] == '>' ? pos + 1 : pos;
  }
  while (pos < text.size() && IsTagChar(text[pos])) ++pos;
  return pos;
}

bool IsWellFormedTag(std::string_view tag) {
  for (size_t i = 0; i < tag.size(); ++i) {
    const char c = tag[i];
    if (!IsTagChar(c) && c != ',' && c != '[' && c != ']') return false;
    if (c == '%' && (i + 2 >= tag.size() || !std::isxdigit(static_cast<unsigned char>(tag[i + 1])) ||
                     !std::isxdigit(static_cast<unsigned char>(tag[i + 2])))) {
      return false;
    }
  }
  return true;
}

size_t QuotedEnd(std::string_view text, size_t quote) {
  const char q = text[quote];
  for (size_t i = quote + 1; i < text.size(); ++i) {
    if (q == '"' && text[i] == '\\') {
      ++i;
    } else if (text[i] == q) {
      // Inside single quotes a doubled quote stands for one.
      if (q == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  return std::string_view::npos;
}

size_t ContentStart(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    if (IsLexicalBlank(text[pos])) {
      ++pos;
    } else if (text[pos] == '#') {
      while (pos < text.size() && text[pos] != '\n') ++pos;
    } else if (text[pos] == '!' || text[pos] == '&') {
      pos = std::max(PropertyEnd(text, pos), pos + 1);
    } else {
      break;
    }
  }
  return pos;
}

size_t NodeContent(std::string_view text, const YAML::Mark& mark, bool tagged, bool anchored) {
  size_t pos = OffsetOf(text, mark.pos);
  while (pos < text.size()) {
    const char c = text[pos];
    if ((c == '!' && tagged) || (c == '&' && anchored)) {
      (c == '!' ? tagged : anchored) = false;
      pos = std::max(PropertyEnd(text, pos), pos + 1);
    } else if (IsLexicalBlank(text[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  return pos;
}

std::string AnchorAt(std::string_view text, const YAML::Mark& mark) {
  if (mark.is_null() || mark.pos < 0) return {};
  size_t pos = OffsetOf(text, mark.pos);
  while (pos < text.size() && (text[pos] == '!' || text[pos] == '&')) {
    const size_t end = PropertyEnd(text, pos);
    if (text[pos] == '&') return std::string(text.substr(pos + 1, end - pos - 1));
    pos = end;
    while (pos < text.size() && IsLexicalBlank(text[pos])) ++pos;
  }
  return {};
}

bool HasLoneCarriageReturn(std::string_view text) {
  for (size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
    if (i + 1 == text.size() || text[i + 1] != '\n') return true;
  }
  return false;
}

void BreakLoneCarriageReturns(std::string& text) {
  for (size_t i = text.find('\r'); i != std::string::npos; i = text.find('\r', i + 1)) {
    if (i + 1 == text.size() || text[i + 1] != '\n') text[i] = '\n';
  }
}

YAML::Mark MarkAt(std::string_view text, size_t offset) {
  const TextPlace place = PlaceAt(text, offset);
  YAML::Mark mark;
  mark.pos = static_cast<int>(offset - std::min(offset, TextOrigin(text)));
  mark.line = static_cast<int>(place.line) - 1;
  mark.column = static_cast<int>(place.column) - 1;
  return mark;
}

IndentationTab IndentationTabAt(std::string_view text, size_t pos) {
  IndentationTab found;
  pos = std::min(pos, text.size());
  const size_t lastBreak = text.substr(0, pos).rfind('\n');
  size_t i = lastBreak == std::string_view::npos ? TextOrigin(text) : lastBreak + 1;
  for (; i < pos; ++i) {
    if (text[i] == '\t') {
      if (found.tab == std::string_view::npos) found.tab = i;
    } else if (text[i] != ' ') {
      return {};
    } else if (found.tab == std::string_view::npos) {
      ++found.spaces;
    }
  }
  return found;
}

std::optional<std::string> MendedBlockScalar(std::string_view text, size_t pos, int owner, std::string_view value) {
  if (pos >= text.size() || text[pos] != '>') return std::nullopt;
  // The header: the chomping and indentation indicators in either order,
  // then blanks and a comment to the end of the line.
  bool keep = false;
  int indicator = 0;
  size_t i = pos + 1;
  for (; i < text.size() && i < pos + 3; ++i) {
    if (text[i] == '+') {
      keep = true;
    } else if (text[i] >= '1' && text[i] <= '9') {
      indicator = text[i] - '0';
    } else if (text[i] != '-') {
      break;
    }
  }
  if (!keep) return std::nullopt;
  const size_t headerEnd = text.find('\n', i);
  if (headerEnd == std::string_view::npos) return std::nullopt;
  // Its text is the lines indented at least as deep as its first line that
  // holds anything, or as deep as the indicator says; blank lines belong to
  // it wherever they stand, up to the first line indented less that holds
  // something, or a document marker.
  int indent = indicator > 0 ? std::max(owner, 0) + indicator : -1;
  size_t lastText = std::string_view::npos;  // where the last line of text begins
  size_t breaks = 0;                         // the line breaks from there on
  for (size_t begin = headerEnd + 1; begin < text.size();) {
    const ScalarLine line = LineAt(text, begin);
    if (!line.blank && indent < 0) indent = std::max(line.spaces, owner + 1);
    const bool marker = line.spaces == 0 && line.end - line.begin >= 3 &&
                        (text.substr(begin, 3) == "---" || text.substr(begin, 3) == "...") &&
                        (line.end - line.begin == 3 || text[begin + 3] == ' ' || text[begin + 3] == '\t');
    if (marker || (!line.blank && line.spaces < indent)) break;
    // A line of spaces alone deeper than the text's indentation is text: its
    // spaces past the indentation are the scalar's.
    if (!line.blank || (indent >= 0 && line.spaces > indent)) {
      lastText = begin;
      breaks = 0;
    }
    if (!line.broken) break;
    ++breaks;
    begin = text.find('\n', begin) + 1;
  }
  std::string mended(value.substr(0, value.find_last_not_of('\n') + 1));
  if (lastText == std::string_view::npos) mended.clear();
  mended.append(breaks, '\n');
  if (mended == value) return std::nullopt;
  return mended;
}

size_t UnclosedQuoteAt(std::string_view text, const YAML::Mark& mark) {
  if (mark.is_null() || mark.pos < 0) return std::string_view::npos;
  const size_t quote = ContentStart(text, OffsetOf(text, mark.pos));
  if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\'')) return std::string_view::npos;
  return QuotedEnd(text, quote) == std::string_view::npos ? quote : std::string_view::npos;
}

Error CheckLastQuoteClosed(std::string_view text, const YAML::Mark& last) {
  const size_t quote = UnclosedQuoteAt(text, last);
  if (quote == std::string_view::npos) return nullptr;
  const TextPlace place = PlaceAt(text, quote);
  return errors::New(fmt::format("line {}, column {}: the quoted scalar that starts here has no closing quote",
                                 place.line, place.column));
}

}  // namespace tarvix::yamldoc
