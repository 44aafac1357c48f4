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

// An anchor's name ends at a blank or a flow indicator; a carriage return
// not before a line feed is no line break to the reader, and is part of it.
bool IsAnchorChar(char c) { return (c == '\r' || !IsLexicalBlank(c)) && !IsFlowIndicator(c); }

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
    while (pos < text.size() && IsAnchorChar(text[pos]) && !text.substr(pos).starts_with("\r\n")) ++pos;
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

Error CheckLastQuoteClosed(std::string_view text, const YAML::Mark& last) {
  if (last.is_null() || last.pos < 0) return nullptr;
  const size_t quote = ContentStart(text, OffsetOf(text, last.pos));
  if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\'')) return nullptr;
  if (QuotedEnd(text, quote) != std::string_view::npos) return nullptr;
  const TextPlace place = PlaceAt(text, quote);
  return errors::New(fmt::format("line {}, column {}: the quoted scalar that starts here has no closing quote",
                                 place.line, place.column));
}

}  // namespace tarvix::yamldoc
