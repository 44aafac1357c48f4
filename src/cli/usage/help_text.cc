#include "cli/usage/help_text.h"

#include <vector>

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


std::vector<std::string> fields(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !space(s[j])) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::string UpperFirst(std::string_view s) {
  if (s.empty()) return std::string();
  text::DecodedRune first = text::DecodeRune(s);
  if (first.rune == text::kRuneError) return std::string(s);
  std::string out;
  text::AppendRune(out, upperRune(first.rune));
  out.append(s.substr(first.size));
  return out;
}

std::string FormatUsage(std::string_view s) {
  if (s.empty()) return std::string();
  std::string out(s);
  if (out.back() != '.') out += '.';
  return UpperFirst(out);
}

std::string GenUsage(std::string_view text, int ident, int indent, int width) {
  if (text.empty()) return std::string(text);
  std::string out;
  std::vector<std::string> lines = text::Split(text, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t lead = 0;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    std::string rest = line.substr(lead);
    std::string prefix = text::Spaces(i == 0 ? indent : indent + ident);
    std::string head = prefix + line.substr(0, lead);
    std::string continuation = (i == 0 && lead == 0) ? text::Spaces(indent + ident) : head;
    long long full = static_cast<long long>(head.size()) + 1 + static_cast<long long>(rest.size());
    if (width != 0 && full > width) {
      std::vector<std::string> words = fields(rest);
      if (words.empty()) {
        out += head + "\n";
        continue;
      }
      std::string cur = head + " " + words[0];
      for (size_t w = 1; w < words.size(); ++w) {
        if (static_cast<long long>(cur.size() + 1 + words[w].size()) > width) {
          out += cur + "\n";
          cur = continuation + " " + words[w];
        } else {
          cur += " " + words[w];
        }
      }
      out += cur + "\n";
      continue;
    }
    out += rest.empty() ? head + "\n" : head + " " + rest + "\n";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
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
