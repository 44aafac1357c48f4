#include "cli/usage/markdown_text.h"

#include "base/text/scan.h"

namespace tarvix::usage {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// A letter or digit, and any byte of a multi-byte character: emphasis rules
// treat both as neither blank nor punctuation.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isPunct(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && !isWordByte(c);
}

// Whether s[i] must be escaped; the ends of s count as blanks.
bool needsEscape(std::string_view s, size_t i) {
  const char prev = i > 0 ? s[i - 1] : ' ';
  const char next = i + 1 < s.size() ? s[i + 1] : ' ';
  switch (s[i]) {
    case '\\':
      // Before other punctuation it would escape it; at a line's end it
      // would break the line.
      return isPunct(next) || next == '\n' || i + 1 == s.size();
    case '`':  // one that opens no code span
    case '[':
    case '<':
      return true;
    case '*':
      return !(isBlank(prev) && isBlank(next));
    case '_':
      return !(isBlank(prev) && isBlank(next)) && !(isWordByte(prev) && isWordByte(next));
    case '&':
      return isWordByte(next) || next == '#';
    case '~':
      return prev == '~' || next == '~';
    default:
      return false;
  }
}

// The end of the code span whose opening run of backticks starts at i (the
// closing run of the same length), or npos when it is never closed.
size_t codeSpanEnd(std::string_view s, size_t i) {
  size_t n = 0;
  while (i + n < s.size() && s[i + n] == '`') ++n;
  for (size_t at = s.find('`', i + n); at != std::string_view::npos;) {
    size_t run = 0;
    while (at + run < s.size() && s[at + run] == '`') ++run;
    if (run == n) return at + run;
    at = s.find('`', at + run);
  }
  return std::string_view::npos;
}

}  // namespace

void AppendEscapedMarkdown(std::string& out, std::string_view s) {
  // The bytes that may need an escape, looked for many at a time.
  using Marks = text::ByteSet<false, false, '\\', '`', '[', '<', '*', '_', '&', '~'>;
  // Marks a text may escape itself, having been written for Markdown.
  static constexpr std::string_view kOwnEscapes = "\\`*_[]<>&~";
  out.reserve(out.size() + s.size());
  size_t done = 0;
  for (size_t i = Marks::Find(s, 0); i < s.size(); i = Marks::Find(s, i + 1)) {
    if (s[i] == '\\' && i + 1 < s.size() && kOwnEscapes.find(s[i + 1]) != std::string_view::npos) {
      // The text's own escape of a mark ("\\<id\\>"): it shows the mark already.
      ++i;
      continue;
    }
    if (s[i] == '`') {
      // Text between backticks is code, shown as written: kept whole. A run
      // that closes nothing is text, every backtick of it.
      if (const size_t end = codeSpanEnd(s, i); end != std::string_view::npos) {
        i = end - 1;
        continue;
      }
      for (; i + 1 < s.size() && s[i + 1] == '`'; ++i) {
        out.append(s, done, i - done);
        out += '\\';
        done = i;
      }
    } else if (!needsEscape(s, i)) {
      continue;
    }
    out.append(s, done, i - done);
    out += '\\';
    done = i;
  }
  out.append(s, done, std::string_view::npos);
}

std::string EscapeMarkdown(std::string_view s) {
  std::string out;
  AppendEscapedMarkdown(out, s);
  return out;
}

}  // namespace tarvix::usage
