#include "cli/usage/help_text.h"

#include <algorithm>
#include <vector>

#include "base/text/scan.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"

namespace tarvix::usage {

namespace {

// Upper case of the letters of the scripts that help texts are written in:
// Latin (with its extensions), Greek, Cyrillic and Armenian, and the
// full-width Latin letters. Other runes are returned unchanged.
char32_t upperRune(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - 0x20 : r;
  if (r == 0xB5) return 0x39C;
  if (r == 0xFF) return 0x178;
  if ((r >= 0xE0 && r <= 0xFE) && r != 0xF7) return r - 0x20;
  // Latin Extended-A: pairs of upper (even or odd) and lower case.
  if (r >= 0x100 && r <= 0x137) return (r & 1) ? r - 1 : r;
  if (r >= 0x139 && r <= 0x148) return (r & 1) ? r : r - 1;
  if (r >= 0x14A && r <= 0x177) return (r & 1) ? r - 1 : r;
  if (r >= 0x179 && r <= 0x17E) return (r & 1) ? r : r - 1;
  if (r == 0x17F) return 'S';
  if (r >= 0x1CD && r <= 0x1DC) return (r & 1) ? r : r - 1;
  if (r >= 0x1DE && r <= 0x1EF) return (r & 1) ? r - 1 : r;
  if (r >= 0x1F8 && r <= 0x21F) return (r & 1) ? r - 1 : r;
  // Greek.
  if (r == 0x3AC) return 0x386;
  if (r >= 0x3AD && r <= 0x3AF) return r - 0x25;
  if (r == 0x3C2) return 0x3A3;
  if (r >= 0x3B1 && r <= 0x3CB) return r - 0x20;
  if (r == 0x3CC) return 0x38C;
  if (r == 0x3CD || r == 0x3CE) return r - 0x3F;
  // Cyrillic.
  if (r >= 0x430 && r <= 0x44F) return r - 0x20;
  if (r >= 0x450 && r <= 0x45F) return r - 0x50;
  if ((r >= 0x460 && r <= 0x481) || (r >= 0x48A && r <= 0x4BF) || (r >= 0x4D0 && r <= 0x52F)) {
    return (r & 1) ? r - 1 : r;
  }
  if (r >= 0x4C1 && r <= 0x4CE) return (r & 1) ? r : r - 1;
  // Armenian.
  if (r >= 0x561 && r <= 0x586) return r - 0x30;
  // Latin Extended Additional.
  if ((r >= 0x1E00 && r <= 0x1E95) || (r >= 0x1EA0 && r <= 0x1EFF)) return (r & 1) ? r - 1 : r;
  // Full-width Latin.
  if (r >= 0xFF41 && r <= 0xFF5A) return r - 0x20;
  return r;
}


}  // namespace

namespace {

// s with its first letter in upper case and then suffix, made in one text.
std::string upperFirstThen(std::string_view s, std::string_view suffix) {
  std::string out;
  out.reserve(s.size() + suffix.size() + 2);
  if (const auto c = static_cast<unsigned char>(s[0]); c < 0x80) {
    out += static_cast<char>(upperRune(c));
    out.append(s.substr(1));
  } else if (text::DecodedRune first = text::DecodeRune(s); first.rune == text::kRuneError) {
    out.append(s);
  } else {
    text::AppendRune(out, upperRune(first.rune));
    out.append(s.substr(first.size));
  }
  out.append(suffix);
  return out;
}

}  // namespace

std::string UpperFirst(std::string_view s) {
  if (s.empty()) return std::string();
  return upperFirstThen(s, {});
}

std::string FormatUsage(std::string_view s) {
  if (s.empty()) return std::string();
  // The stop ends the text's last line, not a line of its own after the
  // line break that some descriptions end with.
  const size_t end = s.find_last_not_of("\r\n");
  if (end == std::string_view::npos) return std::string(s);
  if (s[end] == '.') return upperFirstThen(s, {});
  std::string out = upperFirstThen(s.substr(0, end + 1), ".");
  out.append(s.substr(end + 1));
  return out;
}

std::string GenUsage(std::string_view text, int ident, int indent, int width) {
  std::string out;
  AppendGenUsage(out, text, ident, indent, width);
  return out;
}

const std::string* WrapMemo::Find(std::string_view line, size_t head, size_t continuation, int width) const {
  for (size_t k = 0; k < used_; ++k) {
    const Entry& e = entries_[k];
    if (e.head == head && e.continuation == continuation && e.width == width && e.line == line) return &e.layout;
  }
  return nullptr;
}

void WrapMemo::Keep(std::string_view line, size_t head, size_t continuation, int width, std::string_view layout) {
  Entry* slot = nullptr;
  if (used_ < entries_.size()) {
    slot = &entries_[used_++];
  } else {
    slot = &entries_[next_];
    next_ = (next_ + 1) % entries_.size();
  }
  Entry& e = *slot;
  e.line.assign(line);
  e.head = head;
  e.continuation = continuation;
  e.width = width;
  e.layout.assign(layout);
}

void AppendGenUsage(std::string& out, std::string_view text, int ident, int indent, int width, WrapMemo* memo) {
  if (text.empty()) return;
  // Written in one pass into one text: a flag's usage can hold a whole input
  // structure.
  using Space = text::ByteSet<false, false, ' ', '\t', '\n', '\r', '\v', '\f'>;
  const size_t firstPrefix = static_cast<size_t>(std::max(indent, 0));
  const size_t laterPrefix = static_cast<size_t>(std::max(indent + ident, 0));
  const size_t begin = out.size();
  // Growing by at least double keeps appends to a long text cheap.
  if (const size_t need = begin + text.size() + text.size() / 4 + 16; out.capacity() < need) {
    out.reserve(std::max(need, 2 * out.capacity()));
  }
  size_t start = 0;
  bool firstLine = true;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    size_t lead = 0;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    const std::string_view rest = line.substr(lead);
    // The line's own blanks follow the prefix; a wrapped line continues
    // under them (under the later prefix for an unindented first line).
    const size_t head = (firstLine ? firstPrefix : laterPrefix) + lead;
    const size_t continuation = firstLine && lead == 0 ? laterPrefix : head;
    const long long full = static_cast<long long>(head) + 1 + static_cast<long long>(rest.size());
    const bool broken = width != 0 && full > width;
    const std::string* known = broken && memo != nullptr ? memo->Find(line, head, continuation, width) : nullptr;
    if (known != nullptr) {
      out += *known;
    } else if (broken) {
      const size_t layoutStart = out.size();
      // Words that follow one another with a single blank between them and
      // stay on one output line are written as one piece of the source.
      size_t column = 0;  // of the output line, the piece not yet written counted
      size_t pieceBegin = 0, pieceEnd = 0;
      const auto writePiece = [&] { out.append(rest.data() + pieceBegin, pieceEnd - pieceBegin); };
      bool anyWord = false;
      size_t i = 0;
      while (i < rest.size()) {
        while (i < rest.size() && Space::Has(rest[i])) ++i;
        const size_t j = Space::Find(rest, i);
        if (j == i) break;
        const size_t length = j - i;
        if (!anyWord) {
          out.append(head, ' ');
          out += ' ';
          column = head + 1 + length;
          anyWord = true;
        } else if (static_cast<long long>(column + 1 + length) > width) {
          writePiece();
          out += '\n';
          out.append(continuation, ' ');
          out += ' ';
          column = continuation + 1 + length;
        } else if (i == pieceEnd + 1 && rest[pieceEnd] == ' ') {
          pieceEnd = j;
          column += 1 + length;
          i = j;
          continue;
        } else {
          writePiece();
          out += ' ';
          column += 1 + length;
        }
        pieceBegin = i;
        pieceEnd = j;
        i = j;
      }
      if (anyWord) {
        writePiece();
      } else {
        out.append(head, ' ');
      }
      out += '\n';
      if (memo != nullptr) memo->Keep(line, head, continuation, width, std::string_view(out).substr(layoutStart));
    } else {
      out.append(head, ' ');
      if (!rest.empty()) {
        out += ' ';
        out += rest;
      }
      out += '\n';
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
    firstLine = false;
  }
  while (out.size() > begin && out.back() == '\n') out.pop_back();
}

TypeText PrintType(std::string_view typeName) {
  if (typeName == "bool") return {"", "bool"};
  if (typeName == "duration") return {"<value>", "duration: 2h30m10s"};
  if (typeName == "timestamp") return {"<value>", "timestamp: 1970-01-31T02:30:59Z"};
  if (typeName == "stringToString") return {"<[key1=value1[,key2=value2...]]>", "string->string"};
  if (typeName.size() >= 5 && (text::HasSuffix(typeName, "Slice") || text::HasSuffix(typeName, "Array"))) {
    return {"<value1[,value2...]>", text::ToLower(typeName.substr(0, typeName.size() - 5)) + " array"};
  }
  return {"<value>", std::string(typeName)};
}

}  // namespace tarvix::usage
