/*
 * Splits, joins, trims and rewrites strings as bytes, decoding UTF-8 with DecodeRune only to trim
 * by character or to split on an empty separator. Both Join overloads go through joinParts, while
 * TrimSpace and Trim hand trimFunc a predicate that says which runes to drop. The trim functions
 * return views into the caller's buffer, so that buffer must outlive the result; the rest return
 * new strings.
 */
#include "base/text/strings.h"

#include "base/text/unicode.h"
#include "base/text/utf8.h"

namespace tarvix::text {
namespace {

template <class Part>
std::string joinParts(const std::vector<Part>& parts, std::string_view sep) {
  std::string out;
  if (parts.empty()) return out;
  // There is one separator fewer than parts; the early return above keeps size() - 1 from wrapping
  // on an empty vector.
  size_t size = sep.size() * (parts.size() - 1);
  for (const auto& p : parts) size += p.size();
  out.reserve(size);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

// The last rune of s: it and its size (an invalid byte counts alone).
DecodedRune lastRune(std::string_view s) {
  // s must not be empty, or size() - 1 wraps; trimFunc checks this before each call.
  size_t start = s.size() - 1;
  // A rune is at most four bytes: step back over continuation bytes.
  while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  DecodedRune d = DecodeRune(s.substr(start));
  // A rune that stops short of the end leaves a stray last byte: in "a\x80" the step back reaches
  // 'a', whose size 1 is not 2, so the final byte counts as invalid.
  if (start + d.size != s.size()) return {kRuneError, 1};
  return d;
}

// Invalid bytes decode as kRuneError on both sides, so an invalid byte of s
// matches any invalid byte or U+FFFD of the cutset.
bool inCutset(char32_t r, std::string_view cutset) {
  while (!cutset.empty()) {
    DecodedRune d = DecodeRune(cutset);
    if (d.rune == r) return true;
    cutset.remove_prefix(d.size);
  }
  return false;
}

template <class Pred>
std::string_view trimFunc(std::string_view s, Pred pred) {
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    if (!pred(d.rune)) break;
    s.remove_prefix(d.size);
  }
  // Text made up only of matching runes is already empty here, so lastRune is not reached.
  while (!s.empty()) {
    DecodedRune d = lastRune(s);
    if (!pred(d.rune)) break;
    s.remove_suffix(d.size);
  }
  return s;
}

}  // namespace

std::vector<std::string> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string> out;
  if (sep.empty()) {
    while (!s.empty()) {
      const size_t n = DecodeRune(s).size;
      out.emplace_back(s.substr(0, n));
      s.remove_prefix(n);
    }
    return out;
  }
  for (;;) {
    const size_t pos = s.find(sep);
    if (pos == std::string_view::npos) break;
    out.emplace_back(s.substr(0, pos));
    s.remove_prefix(pos + sep.size());
  }
  // What follows the last separator is a piece even when empty: "a::b::" gives "a", "b" and "".
  out.emplace_back(s);
  return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) { return joinParts(parts, sep); }
std::string Join(const std::vector<std::string_view>& parts, std::string_view sep) {
  return joinParts(parts, sep);
}

std::string_view TrimSpace(std::string_view s) {
  return trimFunc(s, IsSpace);
}

std::string_view Trim(std::string_view s, std::string_view cutset) {
  if (s.empty() || cutset.empty()) return s;
  return trimFunc(s, [cutset](char32_t r) { return inCutset(r, cutset); });
}

std::string_view TrimPrefix(std::string_view s, std::string_view prefix) {
  if (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

std::string_view TrimSuffix(std::string_view s, std::string_view suffix) {
  if (s.ends_with(suffix)) s.remove_suffix(suffix.size());
  return s;
}

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string CapitalizeFirst(std::string_view s) {
  std::string out(s);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to) {
  const size_t pos = s.find(from);
  std::string out;
  if (pos == std::string_view::npos) return std::string(s);
  // A match means from fits in s, so the subtraction cannot wrap: replacing "{id}" by "12345" in
  // "{id}/x" reserves 6 - 4 + 5 = 7 bytes.
  out.reserve(s.size() - from.size() + to.size());
  out.append(s.substr(0, pos));
  out.append(to);
  out.append(s.substr(pos + from.size()));
  return out;
}

}  // namespace tarvix::text
