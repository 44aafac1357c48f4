/*
 * Matches a path against a shell-style pattern in two steps. The pattern is first compiled into
 * tokens, which fails as a whole if any part is malformed; the tokens are then compared with the
 * name's runes by filling a table from the end. Both sides are decoded to runes, so "?" and
 * classes count characters rather than bytes.
 */
#include "cli/custom/ai/run/glob.h"

#include <optional>
#include <vector>

#include "base/text/utf8.h"


namespace tarvix::airun {
namespace {

// Runes of s; an invalid byte is the replacement character, one per byte.
std::vector<char32_t> runes(std::string_view s) {
  std::vector<char32_t> out;
  // A rune takes at least one byte, so the byte count is enough room.
  out.reserve(s.size());
  while (!s.empty()) {
    const text::DecodedRune r = text::DecodeRune(s);
    out.push_back(r.rune);
    s.remove_prefix(r.size);
  }
  return out;
}

// Both ends are included; a single rune is stored with lo equal to hi.
struct Range {
  char32_t lo;
  char32_t hi;
};

// rune is used by kLiteral only, negated and ranges by kClass only.
struct Token {
  enum Kind { kLiteral, kAny, kStar, kClass } kind;
  char32_t rune = 0;
  bool negated = false;
  std::vector<Range> ranges;
};

// One possibly escaped rune of a class; none for a malformed one.
std::optional<char32_t> classRune(const std::vector<char32_t>& p, size_t& i) {
  // A bare "-" or "]" cannot be a class member; escaped, either one can.
  if (i >= p.size() || p[i] == '-' || p[i] == ']') return std::nullopt;
  if (p[i] == '\\') {
    ++i;
    if (i >= p.size()) return std::nullopt;
  }
  return p[i++];
}

// Returns none for a trailing backslash, an unclosed or empty class, or a reversed range.
std::optional<std::vector<Token>> compile(std::string_view pattern) {
  const std::vector<char32_t> p = runes(pattern);
  std::vector<Token> out;
  size_t i = 0;
  while (i < p.size()) {
    const char32_t c = p[i];
    if (c == '*') {
      out.push_back({Token::kStar});
      ++i;
    } else if (c == '?') {
      out.push_back({Token::kAny});
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= p.size()) return std::nullopt;
      out.push_back({Token::kLiteral, p[i + 1]});
      i += 2;
    } else if (c == '[') {
      Token t{Token::kClass};
      ++i;
      if (i < p.size() && p[i] == '^') {
        t.negated = true;
        ++i;
      }
      while (true) {
        // "]" closes the class only after a first range, so "[]" reaches classRune and fails as
        // malformed.
        if (i < p.size() && p[i] == ']' && !t.ranges.empty()) {
          ++i;
          break;
        }
        std::optional<char32_t> lo = classRune(p, i);
        if (!lo) return std::nullopt;
        char32_t hi = *lo;
        if (i < p.size() && p[i] == '-') {
          ++i;
          std::optional<char32_t> h = classRune(p, i);
          // "[z-a]" is refused here, and so is "[a-]", where no upper end follows the dash.
          if (!h || *h < *lo) return std::nullopt;
          hi = *h;
        }
        t.ranges.push_back({*lo, hi});
      }
      out.push_back(std::move(t));
    } else {
      out.push_back({Token::kLiteral, c});
      ++i;
    }
  }
  return out;
}

bool matchOne(const Token& t, char32_t r) {
  switch (t.kind) {
    case Token::kLiteral:
      return t.rune == r;
    case Token::kAny:
      return r != '/';
    case Token::kClass: {
      // Tested before negation, otherwise "[^a]" would match "/" and cross a directory.
      if (r == '/') return false;
      bool in = false;
      for (const Range& range : t.ranges) in = in || (range.lo <= r && r <= range.hi);
      return in != t.negated;
    }
    default:
      return false;
  }
}

}  // namespace

bool globMatch(std::string_view pattern, std::string_view name) {
  const std::optional<std::vector<Token>> tokens = compile(pattern);
  if (!tokens) return false;
  const std::vector<char32_t> s = runes(name);
  const size_t n = tokens->size();
  const size_t m = s.size();
  // can[j]: the tokens from i on match s from j on; filled from the end.
  std::vector<char> next(m + 1, 0);
  // With no tokens left, only the empty rest of the name matches.
  next[m] = 1;
  for (size_t i = n; i-- > 0;) {
    const Token& t = (*tokens)[i];
    std::vector<char> cur(m + 1, 0);
    // Runs downwards because a star reads cur[j + 1] from the same row. For "a*" on "ab" the star
    // row becomes 1,1,1 and the row for "a" 1,0,0, so next[0] reports a match. The work is bounded
    // by tokens times runes, however many stars there are.
    for (size_t j = m + 1; j-- > 0;) {
      if (t.kind == Token::kStar) {
        cur[j] = next[j] || (j < m && s[j] != '/' && cur[j + 1]);
      } else {
        cur[j] = j < m && matchOne(t, s[j]) && next[j + 1];
      }
    }
    next.swap(cur);
  }
  return next[0] != 0;
}

}  // namespace tarvix::airun
