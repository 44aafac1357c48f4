#include "base/yaml/plain_scalar.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

namespace tarvix::yamldoc {
namespace {

// U+0085, U+2028 and U+2029, which YAML 1.1 readers take for line breaks.
constexpr std::string_view kUnicodeLineBreaks[] = {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllOf(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

bool IsInteger(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.size() > 2 && s[0] == '0') {
    std::string_view rest = s.substr(2);
    switch (s[1]) {
      case 'b':
      case 'B':
        return AllOf(rest, [](char c) { return c == '0' || c == '1'; });
      case 'o':
      case 'O':
        return AllOf(rest, [](char c) { return c >= '0' && c <= '7'; });
      case 'x':
      case 'X':
        return AllOf(rest, [](char c) {
          return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
      default:
        break;
    }
  }
  return AllOf(s, IsDigit);
}

// YAML 1.1 sexagesimal numbers: [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)?
bool IsSexagesimal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i >= s.size() || !IsDigit(s[i])) return false;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == '_')) ++i;
  int groups = 0;
  while (i < s.size() && s[i] == ':') {
    ++i;
    size_t start = i;
    while (i < s.size() && IsDigit(s[i]) && i - start < 2) ++i;
    size_t n = i - start;
    if (n == 0 || (n == 2 && s[start] > '5')) return false;
    ++groups;
  }
  if (groups == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && (IsDigit(s[i]) || s[i] == '_')) ++i;
  }
  return i == s.size();
}

// YAML timestamps: a date (YYYY-M-D) alone, or followed by T, t or blanks and
// a time H:MM:SS with an optional fraction and zone (Z or +-H[:MM]).
bool IsTimestamp(std::string_view s) {
  size_t i = 0;
  auto digits = [&](size_t min, size_t max) {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i]) && i - start < max) ++i;
    return i - start >= min;
  };
  auto lit = [&](char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  if (!digits(4, 4) || !lit('-') || !digits(1, 2) || !lit('-') || !digits(1, 2)) return false;
  if (i == s.size()) return true;
  if (s[i] == 'T' || s[i] == 't') {
    ++i;
  } else {
    size_t start = i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == start) return false;
  }
  if (!digits(1, 2) || !lit(':') || !digits(2, 2) || !lit(':') || !digits(2, 2)) return false;
  if (lit('.')) digits(0, SIZE_MAX);
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i == s.size()) return true;
  if (lit('Z')) return i == s.size();
  if (!lit('+') && !lit('-')) return false;
  if (!digits(1, 2)) return false;
  if (lit(':') && !digits(2, 2)) return false;
  return i == s.size();
}

// Null, the booleans of YAML 1.2 and 1.1, the special floats, and the merge
// and value keys.
constexpr std::string_view kNonStringWords[] = {
    "",      "~",     "null",  "Null", "NULL", "true", "True",  "TRUE",  "false",
    "False", "FALSE", "y",     "Y",    "yes",  "Yes",  "YES",   "n",     "N",
    "no",    "No",    "NO",    "on",   "On",   "ON",   "off",   "Off",   "OFF",
    ".nan",  ".NaN",  ".NAN",  ".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF",
    "-.inf", "-.Inf", "-.INF", "<<",   "="};

constexpr size_t kLongestNonStringWord = 5;

// The words grouped by their length, so that a text is compared only with
// the words as long as it.
struct WordsOfLength {
  std::string_view words[std::size(kNonStringWords)];
  size_t count = 0;
};
constexpr auto kWordsByLength = [] {
  std::array<WordsOfLength, kLongestNonStringWord + 1> byLength{};
  for (std::string_view word : kNonStringWords) {
    WordsOfLength& group = byLength[word.size()];
    group.words[group.count++] = word;
  }
  return byLength;
}();

bool IsNonStringWord(std::string_view s) {
  // Most texts are longer than any of the words or start with a character
  // none of them starts with.
  if (s.size() > kLongestNonStringWord) return false;
  if (s.empty()) return true;
  if (std::string_view("~nNtTfFyYoO.+-<=").find(s[0]) == std::string_view::npos) return false;
  // Of the words as long as the text, only those that start as it does are
  // compared: field names such as "name" or "team" meet a word or two.
  const WordsOfLength& group = kWordsByLength[s.size()];
  for (size_t k = 0; k < group.count; ++k) {
    if (group.words[k][0] == s[0] && group.words[k] == s) return true;
  }
  return false;
}

}  // namespace

bool IsYAMLFloat(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      digits();
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

bool ReadsAsNonString(std::string_view s) {
  if (IsNonStringWord(s)) return true;
  const char first = s[0];
  if (!IsDigit(first) && first != '+' && first != '-' && first != '.') return false;
  // Readers drop the digit separator "_" before reading a number.
  std::string plain;
  if (s.find('_') != std::string_view::npos) {
    plain.reserve(s.size());
    for (char c : s) {
      if (c != '_') plain += c;
    }
  }
  const std::string_view number = plain.empty() ? s : std::string_view(plain);
  // "0x_" and "0b_" are YAML 1.1 integers by their syntax, with no digit to
  // read: readers fail on them.
  const std::string_view unsigned_ = number.substr(number[0] == '+' || number[0] == '-' ? 1 : 0);
  if (!plain.empty() && (unsigned_ == "0x" || unsigned_ == "0b")) return true;
  return IsInteger(number) || IsYAMLFloat(number) || IsSexagesimal(s) || IsTimestamp(s);
}

bool HasLineBreak(std::string_view text) {
  if (text.find_first_of("\n\r") != std::string_view::npos) return true;
  for (std::string_view lineBreak : kUnicodeLineBreaks) {
    if (text.find(lineBreak) != std::string_view::npos) return true;
  }
  return false;
}

bool StartsWithDocumentMarker(std::string_view text) {
  if (!text.starts_with("---") && !text.starts_with("...")) return false;
  const std::string_view rest = text.substr(3);
  if (rest.empty() || rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\n' || rest[0] == '\r') return true;
  for (std::string_view lineBreak : kUnicodeLineBreaks) {
    if (rest.starts_with(lineBreak)) return true;
  }
  return false;
}

}  // namespace tarvix::yamldoc
