#include "base/yaml/plain_scalar.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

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

// The text without its digit separators; the first character (after a
// sign) is never one.
std::optional<std::string> WithoutSeparators(std::string_view s) {
  const size_t sign = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (s.size() > sign && s[sign] == '_') return std::nullopt;
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

// The base of a core integer and where its digits begin: [-+]? then 0x, 0o
// or 0b before at least one digit, or decimal digits. 0 for other text
// (separators already removed).
int IntegerBase(std::string_view s, size_t& digits) {
  digits = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  std::string_view rest = s.substr(digits);
  int base = 10;
  if (rest.size() > 2 && rest[0] == '0') {
    if (rest[1] == 'x') base = 16;
    if (rest[1] == 'o') base = 8;
    if (rest[1] == 'b') base = 2;
  }
  if (base != 10) {
    digits += 2;
    rest.remove_prefix(2);
  }
  const auto digit = [base](char c) {
    if (base == 16) return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    return c >= '0' && c < '0' + base;
  };
  if (rest.empty()) return 0;
  for (char c : rest) {
    if (!digit(c)) return 0;
  }
  return base;
}

constexpr std::string_view kInfinities[] = {".inf", ".Inf", ".INF"};
constexpr std::string_view kNotANumbers[] = {".nan", ".NaN", ".NAN"};

// What other readers take for an integer: the prefixes in either case.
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
    "<<",    "="};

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
  if (std::string_view("~nNtTfFyYoO<=").find(s[0]) == std::string_view::npos) return false;
  // Of the words as long as the text, only those that start as it does are
  // compared: field names such as "name" or "team" meet a word or two.
  const WordsOfLength& group = kWordsByLength[s.size()];
  for (size_t k = 0; k < group.count; ++k) {
    if (group.words[k][0] == s[0] && group.words[k] == s) return true;
  }
  return false;
}

}  // namespace

std::optional<bool> PlainBool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

std::optional<bool> BoolWord(std::string_view s) {
  // The words of each value, each written all in lower case, with a capital
  // first letter, or all in upper case.
  static constexpr std::string_view kTrue[] = {"true", "yes", "on", "y"};
  static constexpr std::string_view kFalse[] = {"false", "no", "off", "n"};
  if (s.empty() || s.size() > 5) return std::nullopt;
  const auto inCase = [s](std::string_view word) {
    if (word.size() != s.size()) return false;
    bool lower = true;
    bool upper = true;
    for (size_t i = 0; i < s.size(); ++i) {
      const char c = word[i];
      const char upperC = static_cast<char>(c - 'a' + 'A');
      lower = lower && s[i] == c;
      upper = upper && s[i] == upperC;
    }
    const bool capital = s[0] == static_cast<char>(word[0] - 'a' + 'A') && s.substr(1) == word.substr(1);
    return lower || upper || capital;
  };
  for (std::string_view word : kTrue) {
    if (inCase(word)) return true;
  }
  for (std::string_view word : kFalse) {
    if (inCase(word)) return false;
  }
  return std::nullopt;
}

std::optional<bool> BoolFieldValue(std::string_view s) {
  if (s == "1") return true;
  if (s == "0") return false;
  return BoolWord(s);
}

YAMLTag TagOf(std::string_view tag) {
  if (tag.empty() || tag == "!") return YAMLTag::kNonSpecific;
  constexpr std::string_view kPrefix = "tag:yaml.org,2002:";
  if (!tag.starts_with(kPrefix)) return YAMLTag::kOther;
  static constexpr std::pair<std::string_view, YAMLTag> kTags[] = {
      {"null", YAMLTag::kNull},   {"str", YAMLTag::kStr},       {"int", YAMLTag::kInt},
      {"bool", YAMLTag::kBool},   {"float", YAMLTag::kFloat},   {"binary", YAMLTag::kBinary},
      {"map", YAMLTag::kMap},     {"seq", YAMLTag::kSeq},
  };
  const std::string_view name = tag.substr(kPrefix.size());
  for (const auto& [known, value] : kTags) {
    if (name == known) return value;
  }
  return YAMLTag::kOther;
}

std::string_view TagName(YAMLTag tag) {
  switch (tag) {
    case YAMLTag::kNull:
      return "!!null";
    case YAMLTag::kStr:
      return "!!str";
    case YAMLTag::kInt:
      return "!!int";
    case YAMLTag::kBool:
      return "!!bool";
    case YAMLTag::kFloat:
      return "!!float";
    case YAMLTag::kBinary:
      return "!!binary";
    case YAMLTag::kMap:
      return "!!map";
    case YAMLTag::kSeq:
      return "!!seq";
    case YAMLTag::kNonSpecific:
    case YAMLTag::kOther:
      break;
  }
  return {};
}

std::optional<std::string_view> PlainSpecialFloat(std::string_view s) {
  for (std::string_view nan : kNotANumbers) {
    if (s == nan) return "NaN";
  }
  const char sign = s.empty() ? ' ' : s[0];
  const std::string_view unsigned_ = s.substr(sign == '+' || sign == '-' ? 1 : 0);
  for (std::string_view inf : kInfinities) {
    if (unsigned_ == inf) return sign == '-' ? "-Infinity" : "Infinity";
  }
  return std::nullopt;
}

std::optional<std::string> PlainIntegerDecimal(std::string_view text) {
  const auto s = WithoutSeparators(text);
  if (!s) return std::nullopt;
  size_t start = 0;
  const int base = IntegerBase(*s, start);
  if (base == 0) return std::nullopt;
  const std::string_view digits = std::string_view(*s).substr(start);
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if ((*s)[0] != '-' || magnitude == 0) return std::to_string(magnitude);
  if (magnitude > uint64_t{1} << 63) return std::nullopt;
  return "-" + std::to_string(magnitude);
}

std::optional<std::string> PlainFloatDigits(std::string_view text) {
  auto s = WithoutSeparators(text);
  if (!s || !IsYAMLFloat(*s)) return std::nullopt;
  return s;
}

PlainType ResolvePlain(std::string_view s) {
  // Every text that reads as another type begins with one of these: most
  // texts (names, descriptions) are told at their first byte.
  if (!s.empty() && std::string_view("0123456789+-.~nNtTfF").find(s[0]) == std::string_view::npos) {
    return PlainType::kString;
  }
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return PlainType::kNull;
  if (PlainBool(s)) return PlainType::kBool;
  if (PlainSpecialFloat(s)) return PlainType::kFloat;
  const char first = s[0];
  if (!IsDigit(first) && first != '+' && first != '-' && first != '.') return PlainType::kString;
  const auto plain = WithoutSeparators(s);
  if (!plain) return PlainType::kString;
  size_t digits = 0;
  if (IntegerBase(*plain, digits) != 0) return PlainType::kInteger;
  return IsYAMLFloat(*plain) ? PlainType::kFloat : PlainType::kString;
}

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
  // What our readers type, then what other readers type besides: the words
  // of YAML 1.1, its sexagesimal numbers and timestamps, prefixes in upper
  // case.
  if (ResolvePlain(s) != PlainType::kString || IsNonStringWord(s)) return true;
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
