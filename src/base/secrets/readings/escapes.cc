#include "base/secrets/readings/escapes.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "base/html/references.h"

namespace tarvix::secrets::internal {

namespace {

// The length of escape at text[i], the line breaks (and the indentation
// after them) that an echo that wraps the text put inside it counted, or 0
// where it does not stand there.
size_t wrappedAt(std::string_view text, size_t i, std::string_view escape) {
  size_t at = i;
  for (size_t k = 0; k < escape.size(); ++k) {
    if (k > 0) at = pastBreaks(text, at);
    if (at >= text.size() || text[at] != escape[k]) return 0;
    ++at;
  }
  return at - i;
}

// The backslash escapes an echo writes the bytes of layout in, each way
// its digits may be written.
std::vector<std::string> layoutEscapes(std::string_view bytes) {
  std::vector<std::string> out;
  for (const EscapeRule& rule : kEscapeRules) {
    if (!rule.layout) continue;
    for (const char c : bytes) {
      for (const bool upper : {false, true}) {
        std::string escape = escapeOf(rule.shape, static_cast<unsigned char>(c), upper);
        if (!escape.empty() && std::find(out.begin(), out.end(), escape) == out.end()) out.push_back(std::move(escape));
      }
    }
  }
  return out;
}

// The length of the first of escapes at text[i], or 0.
size_t firstAt(std::string_view text, size_t i, const std::vector<std::string>& escapes) {
  if (text[i] != '\\') return 0;
  for (const std::string& escape : escapes) {
    if (const size_t length = wrappedAt(text, i, escape)) return length;
  }
  return 0;
}

// The backslash escapes of line breaks.
const std::vector<std::string>& breakEscapes() {
  static const std::vector<std::string> escapes = layoutEscapes("\n\r");
  return escapes;
}

// The length of the backslash escape of a blank or a tab at text[i], or 0.
size_t escapedBlankAt(std::string_view text, size_t i) {
  static const std::vector<std::string> escapes = layoutEscapes(" \t");
  return firstAt(text, i, escapes);
}

}  // namespace

size_t escapedBreakAt(std::string_view text, size_t i) {
  if (text[i] != '\\') return 0;
  return firstAt(text, i, breakEscapes());
}

namespace {

// How many letters of escape from the k-th on stand at text[i], line
// breaks an echo wrapped between them passed over, and where they end.
std::pair<size_t, size_t> lettersAt(std::string_view text, size_t i, std::string_view escape, size_t k) {
  size_t matched = 0;
  size_t at = i;
  for (; k + matched < escape.size(); ++matched) {
    const size_t next = matched > 0 ? pastBreaks(text, at) : at;
    if (next >= text.size() || text[next] != escape[k + matched]) break;
    at = next + 1;
  }
  return {matched, at};
}

// The places of the letters of breakEscapes(): for each byte, the escapes
// and the letters it stands at, all but their last letters (beginnings)
// and all but their first (ends), so that a value's edge is tried against
// those alone.
struct BreakLetters {
  std::array<std::vector<std::pair<uint8_t, uint8_t>>, 256> beginnings;
  std::array<std::vector<std::pair<uint8_t, uint8_t>>, 256> ends;
};

const BreakLetters& breakLetters() {
  static const BreakLetters letters = [] {
    BreakLetters out;
    const std::vector<std::string>& escapes = breakEscapes();
    for (size_t e = 0; e < escapes.size(); ++e) {
      for (size_t k = 0; k < escapes[e].size(); ++k) {
        const auto c = static_cast<unsigned char>(escapes[e][k]);
        if (k + 1 < escapes[e].size()) out.beginnings[c].emplace_back(e, k);
        if (k > 0) out.ends[c].emplace_back(e, k);
      }
    }
    return out;
  }();
  return letters;
}

}  // namespace

std::optional<CutBreak> cutBreakAtEnd(std::string_view text) {
  // The last byte the stream reads is a letter of such a beginning, which
  // holds one backslash, its first byte.
  size_t last = text.size();
  while (last > 0 && isLayout(byteAt(text, last - 1))) --last;
  if (last == 0 || breakLetters().beginnings[byteAt(text, last - 1)].empty()) return std::nullopt;
  const size_t i = text.rfind('\\', last - 1);
  if (i == std::string_view::npos) return std::nullopt;
  for (const std::string& escape : breakEscapes()) {
    const auto [matched, end] = lettersAt(text, i, escape, 0);
    if (matched > 0 && matched < escape.size() && pastBreaks(text, end) == text.size()) {
      return CutBreak{text.size() - i, std::string_view(escape).substr(matched)};
    }
  }
  return std::nullopt;
}

std::vector<CutBreak> cutBreaksAtStart(std::string_view text) {
  std::vector<CutBreak> out;
  const size_t from = pastBreaks(text, 0);
  if (from >= text.size()) return out;
  for (const auto& [e, k] : breakLetters().ends[byteAt(text, from)]) {
    const std::string_view escape = breakEscapes()[e];
    const auto [matched, end] = lettersAt(text, from, escape, k);
    const size_t length = end;
    if (k + matched < escape.size()) continue;
    if (std::none_of(out.begin(), out.end(), [&](const CutBreak& c) { return c.length == length; })) {
      out.push_back(CutBreak{length, escape.substr(0, k)});
    }
  }
  return out;
}

size_t pastBreaks(std::string_view text, size_t i, bool escaped) {
  bool indent = false;
  // Whether an escaped line break came since the last byte read: then the
  // escaped blanks after it indent too, as where the stream reads a value
  // whose line breaks and indentation a JSON writer escaped.
  bool escapedIndent = false;
  while (i < text.size()) {
    const bool wasIndent = indent;
    if (leavesOut(byteAt(text, i), indent)) {
      escapedIndent = escapedIndent && wasIndent;
      ++i;
    } else if (const size_t length = escaped ? escapedBreakAt(text, i) : 0) {
      indent = escapedIndent = true;
      i += length;
    } else if (const size_t blank = escapedIndent ? escapedBlankAt(text, i) : 0) {
      indent = true;
      i += blank;
    } else {
      break;
    }
  }
  return i;
}

void appendUtf8(Decoded& d, uint32_t cp) {
  // Lone surrogates as the three bytes their code point would take: no
  // UTF-8 value holds them, so they match nothing.
  if (cp < 0x80) {
    d.bytes[d.count++] = static_cast<unsigned char>(cp);
  } else if (cp < 0x800) {
    d.bytes[d.count++] = static_cast<unsigned char>(0xc0 | cp >> 6);
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    d.bytes[d.count++] = static_cast<unsigned char>(0xe0 | cp >> 12);
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3f));
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
  } else {
    d.bytes[d.count++] = static_cast<unsigned char>(0xf0 | cp >> 18);
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3f));
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3f));
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
  }
}

namespace {

// pastBreaks, where mostly nothing is to be passed over.
[[gnu::always_inline]] inline size_t pastBreaksFrom(std::string_view text, size_t at, bool escaped) {
  if (at < text.size()) {
    const unsigned char c = byteAt(text, at);
    if (!isLineBreak(c) && (!escaped || c != '\\')) return at;
  }
  return pastBreaks(text, at, escaped);
}

// The numeric references the rows of kEscapeRules write ("&#D;",
// "&#xHH;"), each read with as many digits as it has: the letters before
// its digits, their base and the letters after them, once for each such
// way of the rows.
struct NumericReference {
  std::string_view before;
  uint32_t base = 0;
  std::string_view after;
  uint32_t most = 0;
};
constexpr NumericReference numericOf(std::string_view shape, uint32_t most) {
  size_t first = 0;
  while (first < shape.size() && baseOf(shape[first]) == 0) ++first;
  size_t last = first;
  while (last < shape.size() && baseOf(shape[last]) != 0) ++last;
  return {shape.substr(0, first), static_cast<uint32_t>(baseOf(shape[first])), shape.substr(last), most};
}
constexpr bool sameWay(const NumericReference& a, const NumericReference& b) {
  return a.before == b.before && a.base == b.base && a.after == b.after;
}
// Each way once, in the order of the rows.
struct NumericWays {
  std::array<NumericReference, std::size(kEscapeRules)> ways{};
  size_t count = 0;
};
constexpr NumericWays kNumericWays = [] {
  NumericWays out;
  for (const EscapeRule& rule : kEscapeRules) {
    if (rule.kind != kReferences) continue;
    const NumericReference way = numericOf(rule.shape, rule.most);
    const auto seen = out.ways.begin() + static_cast<std::ptrdiff_t>(out.count);
    if (std::none_of(out.ways.begin(), seen, [&](const NumericReference& w) { return sameWay(w, way); })) {
      out.ways[out.count++] = way;
    }
  }
  return out;
}();
static_assert(std::all_of(kNumericWays.ways.begin(),
                          kNumericWays.ways.begin() + static_cast<std::ptrdiff_t>(kNumericWays.count),
                          [](const NumericReference& way) {
                            return way.before.size() >= 2 && way.before[0] == '&' && way.base != 0;
                          }));
// A way with its semicolon is tried before the same without: "&#39;" is
// the quote and its semicolon.
static_assert([] {
  for (size_t k = 0; k < kNumericWays.count; ++k) {
    for (size_t j = k + 1; j < kNumericWays.count; ++j) {
      const NumericReference& a = kNumericWays.ways[k];
      const NumericReference& b = kNumericWays.ways[j];
      if (a.before == b.before && a.base == b.base && a.after.empty() && !b.after.empty()) return false;
    }
  }
  return true;
}());

// The numeric reference whose "&" is at text[i], its second letter at
// text[second] (passing over the line breaks between), if one is: its
// letters one after another, passing over those between them too.
std::optional<Decoded> numericAt(std::string_view text, size_t second, bool escapedBreaks) {
  // Every way's second letter is the same ("#"): a name is no number.
  static_assert(std::all_of(kNumericWays.ways.begin(),
                            kNumericWays.ways.begin() + static_cast<std::ptrdiff_t>(kNumericWays.count),
                            [](const NumericReference& way) { return way.before[1] == kNumericWays.ways[0].before[1]; }));
  if (second >= text.size() || text[second] != kNumericWays.ways[0].before[1]) return std::nullopt;
  for (size_t k = 0; k < kNumericWays.count; ++k) {
    const NumericReference& way = kNumericWays.ways[k];
    size_t at = second + 1;
    const auto letters = [&](std::string_view want) {
      for (const char letter : want) {
        at = pastBreaksFrom(text, at, escapedBreaks);
        if (at >= text.size() || text[at] != letter) return false;
        ++at;
      }
      return true;
    };
    if (!letters(way.before.substr(2))) continue;
    uint32_t cp = 0;
    size_t digits = 0;
    bool tooLarge = false;
    // Without a semicolon the reference ends with its last digit, and its
    // digits go on past a line break an echo wrapped, not past an escaped
    // one: that is the text's, which a digit may follow.
    size_t digitsEnd = at;
    const bool digitsPastEscapes = escapedBreaks && !way.after.empty();
    for (at = pastBreaksFrom(text, at, digitsPastEscapes); at < text.size();
         at = pastBreaksFrom(text, at + 1, digitsPastEscapes)) {
      const int digit = hexValue(byteAt(text, at));
      if (digit < 0 || static_cast<uint32_t>(digit) >= way.base) break;
      cp = cp * way.base + static_cast<uint32_t>(digit);
      tooLarge = tooLarge || cp > way.most;
      ++digits;
      digitsEnd = at + 1;
    }
    if (way.after.empty()) at = digitsEnd;
    if (digits == 0 || tooLarge || !letters(way.after)) continue;
    Decoded d;
    appendUtf8(d, cp);
    d.end = at;
    return d;
  }
  return std::nullopt;
}

// The character reference of HTML or XML that begins with the "&" at
// text[i] ("&quot;", "&ouml;", "&#39;", "&#x27;"), if one does: HTML's
// named references are html::NamedReferences(), read without their
// semicolon too where HTML reads them so ("&ouml", the longest name the
// letters begin with: "&notin" is "¬in"). Line breaks inside one count
// escaped too where the stream reads backslash escapes (escapedBreaks): a
// JSON writer quoting a value escapes those.
std::optional<Decoded> referenceAt(std::string_view text, size_t i, bool escapedBreaks) {
  size_t at = pastBreaksFrom(text, i + 1, escapedBreaks);
  if (auto numeric = numericAt(text, at, escapedBreaks)) return numeric;
  // A name: letters and digits up to its semicolon.
  char name[html::kLongestReferenceName];
  size_t ends[html::kLongestReferenceName];  // where each letter ends
  size_t length = 0;
  for (; at < text.size() && isAsciiAlnum(byteAt(text, at)) && length < sizeof name;
       at = pastBreaksFrom(text, at + 1, escapedBreaks)) {
    ends[length] = at + 1;
    name[length++] = text[at];
  }
  if (length == 0) return std::nullopt;
  Decoded d;
  if (at < text.size() && text[at] == ';') {
    if (const auto cp = html::ReferenceNamed(std::string_view(name, length))) {
      appendUtf8(d, *cp);
      d.end = at + 1;
      return d;
    }
  }
  for (size_t n = length; n > 0; --n) {
    const std::string_view prefix(name, n);
    if (!html::ReadWithoutSemicolon(prefix)) continue;
    appendUtf8(d, *html::ReferenceNamed(prefix));
    d.end = ends[n - 1];
    return d;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Whether c fits the letter of a shape.
constexpr bool fitsLetter(char letter, unsigned char c) {
  if (const int base = baseOf(letter)) return hexValue(c) >= 0 && hexValue(c) < base;
  if (letter == 'C') {
    for (const SimpleEscape& e : kSimpleEscapes) {
      if (static_cast<unsigned char>(e.letter) == c) return true;
    }
    return false;
  }
  return static_cast<unsigned char>(letter) == c;
}

// A shape as the reader reads it, letter by letter.
constexpr size_t kLongestShape = 12;
struct Compiled {
  struct Letter {
    uint8_t base = 0;     // of a digit; 0 for the other letters
    bool simple = false;  // a letter of kSimpleEscapes
    unsigned char byte = 0;  // a letter that stands for itself
    int8_t digit = -1;       // ... where it is a digit of the shape's value ("\\U0010HHHH")
  };
  std::array<Letter, kLongestShape> letters{};
  uint8_t size = 0;
  uint32_t base = 0;   // of the shape's digits; 0 where it has none
  uint32_t last = 0;   // what a shape of no digits stands for
};
static_assert(std::all_of(kEscapeShapes.begin(), kEscapeShapes.end(),
                          [](std::string_view shape) { return shape.size() <= kLongestShape; }));

constexpr Compiled compiled(std::string_view shape) {
  Compiled out;
  out.size = static_cast<uint8_t>(shape.size());
  out.last = static_cast<unsigned char>(shape.back());
  for (const char letter : shape) out.base = std::max(out.base, static_cast<uint32_t>(baseOf(letter)));
  for (size_t k = 0; k < shape.size(); ++k) {
    Compiled::Letter& l = out.letters[k];
    const auto c = static_cast<unsigned char>(shape[k]);
    l.base = static_cast<uint8_t>(baseOf(shape[k]));
    l.simple = shape[k] == 'C';
    l.byte = c;
    const int digit = hexValue(c);
    if (l.base == 0 && !l.simple && out.base != 0 && digit >= 0 && static_cast<uint32_t>(digit) < out.base) {
      l.digit = static_cast<int8_t>(digit);
    }
  }
  return out;
}

constexpr auto kCompiled = [] {
  std::array<Compiled, std::size(kEscapeRules)> out{};
  for (size_t k = 0; k < out.size(); ++k) out[k] = compiled(kEscapeRules[k].shape);
  return out;
}();

// Reads the letters of shape from the k-th on, the k-th at text[at]; before
// each further letter the stream passes over the line breaks an echo
// wrapped inside (escaped ones too, with escapedBreaks). value becomes what
// the digits stand for, those a shape writes as they stand ("\\U0010HHHH")
// counted, or the simple escape's byte, or else the shape's last letter.
// Where they end, or nothing where they do not stand there.
// Each shape's reader is made for it, its letters known: a letter is a
// test or two.
template <Compiled shape, size_t first>
std::optional<size_t> readLetters(std::string_view text, size_t at, bool escapedBreaks, uint32_t& value) {
  value = shape.last;
  bool digits = false;
  size_t k = first;
  // Mostly the letters stand one after another: they are read so until a
  // byte does not fit, and the rest as the stream reads them only where
  // that byte may begin what it passes over.
  const auto step = [&]<size_t letter>() {
    if (at >= text.size()) return false;
    const unsigned char c = byteAt(text, at);
    constexpr Compiled::Letter l = shape.letters[letter];
    int digit = l.digit;
    if constexpr (l.base != 0) {
      digit = hexValue(c);
      if (digit < 0 || digit >= l.base) return false;
    } else if constexpr (l.simple) {
      const int simple = simpleEscape(c);
      if (simple < 0) return false;
      value = static_cast<uint32_t>(simple);
    } else {
      if (c != l.byte) return false;
    }
    if (digit >= 0) {
      value = (digits ? value * shape.base : 0) + static_cast<uint32_t>(digit);
      digits = true;
    }
    ++at;
    k = letter + 1;
    return true;
  };
  [&]<size_t... letters>(std::index_sequence<letters...>) {
    (step.template operator()<first + letters>() && ...);
  }(std::make_index_sequence<shape.size - first>{});
  if (k == shape.size) return at;
  if (at >= text.size() || k == first || pastBreaksFrom(text, at, escapedBreaks) == at) return std::nullopt;
  at = pastBreaksFrom(text, at, escapedBreaks);
  for (;;) {
    if (at >= text.size()) return std::nullopt;
    const unsigned char c = byteAt(text, at);
    const Compiled::Letter& l = shape.letters[k];
    if (l.base != 0) {
      const int digit = hexValue(c);
      if (digit < 0 || digit >= l.base) return std::nullopt;
      value = (digits ? value * shape.base : 0) + static_cast<uint32_t>(digit);
      digits = true;
    } else if (l.simple) {
      const int simple = simpleEscape(c);
      if (simple < 0) return std::nullopt;
      value = static_cast<uint32_t>(simple);
    } else {
      if (c != l.byte) return std::nullopt;
      if (l.digit >= 0) {
        value = (digits ? value * shape.base : 0) + static_cast<uint32_t>(l.digit);
        digits = true;
      }
    }
    ++at;
    if (++k == shape.size) return at;
    at = pastBreaksFrom(text, at, escapedBreaks);
  }
}

// The rows of kEscapeRules the stream reads by their shapes (all but the
// references, which have a reader of their own), by their first letter
// and the byte their second fits: the reader tries those alone.
constexpr auto kIntroducerIndex = [] {
  std::array<uint8_t, 256> index{};
  for (size_t k = 0; k < kEscapeIntroducers.size(); ++k) index[kEscapeIntroducers[k]] = static_cast<uint8_t>(k);
  return index;
}();
constexpr size_t kMostRows = 8;
struct Rows {
  std::array<uint8_t, kMostRows> rows{};  // indices into kEscapeRules
  uint8_t count = 0;
};
constexpr auto kRowsAfter = [] {
  std::array<std::array<Rows, 256>, kIntroducerCount> t{};
  for (size_t index = 0; index < std::size(kEscapeRules); ++index) {
    const EscapeRule& rule = kEscapeRules[index];
    if (rule.kind == kReferences || rule.stands == Stands::kSurrogates) continue;
    for (int c = 0; c < 256; ++c) {
      if (!fitsLetter(rule.shape[1], static_cast<unsigned char>(c))) continue;
      Rows& rows = t[kIntroducerIndex[static_cast<unsigned char>(rule.shape[0])]][static_cast<size_t>(c)];
      if (rows.count == kMostRows) throw "more rows begin alike than the reader tries";
      rows.rows[rows.count++] = static_cast<uint8_t>(index);
    }
  }
  return t;
}();

// The row of UTF-16's two units, and the half of its shape that reads the
// low one.
constexpr const EscapeRule& surrogatesRule() {
  for (const EscapeRule& rule : kEscapeRules) {
    if (rule.stands == Stands::kSurrogates) return rule;
  }
  throw "no row of surrogates";
}
constexpr std::string_view kUnit = surrogatesRule().shape.substr(0, surrogatesRule().shape.size() / 2);
constexpr Compiled kLowUnit = compiled(kUnit);

// The reader of each row's letters after its first.
using Reader = std::optional<size_t> (*)(std::string_view text, size_t at, bool escapedBreaks, uint32_t& value);
constexpr auto kReaders = []<size_t... rows>(std::index_sequence<rows...>) {
  return std::array<Reader, sizeof...(rows)>{&readLetters<kCompiled[rows], 1>...};
}(std::make_index_sequence<std::size(kEscapeRules)>{});

}  // namespace

namespace {

// The escape of a shape of kEscapeRules at text[i], which begins with
// introducer.
std::optional<Decoded> shapedAt(std::string_view text, size_t i, unsigned char introducer, bool escapedBreaks,
                                bool references) {
  // A line break escaped inside a backslash escape would be another one;
  // one escaped between two quotes is the value's own (a carriage return
  // between quotes, in a JSON text), which reading the quotes as one
  // doubled quote would take away.
  const bool breaks = introducer == '%' && escapedBreaks;
  const size_t at = pastBreaksFrom(text, i + 1, breaks);
  if (at >= text.size()) return std::nullopt;
  const unsigned char c = byteAt(text, at);
  Decoded d;
  // HTML written over an escaped text: the reference of a quote or a
  // backslash after a backslash ("\\&quot;") is its escape. Where the
  // references stand as they are (a value quoted by HTML keeps its own),
  // the backslash does too.
  if (introducer == '\\' && c == '&') {
    if (!references) return std::nullopt;
    if (const auto reference = referenceAt(text, at, escapedBreaks); reference && reference->count == 1) {
      if (const int simple = simpleEscape(reference->bytes[0]); simple >= 0 && !std::isalpha(simple)) {
        d.bytes[d.count++] = static_cast<unsigned char>(simple);
        d.end = reference->end;
        return d;
      }
    }
    return std::nullopt;
  }
  const Rows& rows = kRowsAfter[kIntroducerIndex[introducer]][c];
  for (size_t k = 0; k < rows.count; ++k) {
    const EscapeRule& rule = kEscapeRules[rows.rows[k]];
    uint32_t value = 0;
    const auto end = kReaders[rows.rows[k]](text, at, breaks, value);
    if (rule.named >= 0) value = static_cast<uint32_t>(rule.named);
    if (!end || value > rule.most) continue;
    d.end = *end;
    if (rule.stands == Stands::kByte) {
      d.bytes[d.count++] = static_cast<unsigned char>(value);
      return d;
    }
    if (value >= 0xd800 && value < 0xdc00 && rule.shape == kUnit) {
      // A high surrogate and the low one after it are one character.
      uint32_t low = 0;
      const size_t next = pastBreaksFrom(text, *end, false);
      if (const auto lowEnd = readLetters<kLowUnit, 0>(text, next, false, low); lowEnd && low >= 0xdc00 && low < 0xe000) {
        value = 0x10000 + ((value - 0xd800) << 10) + (low - 0xdc00);
        d.end = *lowEnd;
      }
    }
    appendUtf8(d, value);
    return d;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Decoded> escapeAt(std::string_view text, size_t i, bool escapedBreaks, bool references) {
  const unsigned char introducer = byteAt(text, i);
  if (introducer == '&') return referenceAt(text, i, escapedBreaks);
  return shapedAt(text, i, introducer, escapedBreaks, references);
}

Decoded decodeAt(std::string_view text, size_t i, unsigned escapes) {
  const unsigned char c = byteAt(text, i);
  if (kEscapesBegun[c] & escapes) {
    if (auto escape = escapeAt(text, i, (escapes & kBackslash) != 0, (escapes & kReferences) != 0)) return *escape;
  }
  Decoded d;
  d.bytes[d.count++] = c;
  d.escaped = false;
  d.end = i + 1;
  return d;
}

std::string streamOf(std::string_view text, unsigned escapes, bool breaksEscaped, bool afterBreak) {
  std::string out;
  out.reserve(text.size());
  Layout layout{afterBreak, afterBreak};
  for (size_t i = 0; i < text.size();) {
    Decoded d = decodeAt(text, i, escapes);
    if (breaksEscaped && d.count == 1 && isLineBreak(d.bytes[0])) d.escaped = true;
    for (size_t k = 0; k < d.count; ++k) {
      if (!layout.LeavesOut(d, d.bytes[k])) out += static_cast<char>(d.bytes[k]);
    }
    i = d.end;
  }
  return out;
}

namespace {

// The escape of a percent sign or an ampersand at text[at] as YAML reads
// the text before the stream reads it: a fold among the escape's letters is
// nothing ("&#", an escaped line break, a fold and "39;" read as a quote,
// where the stream passes over the line break and the indentation, but not
// the fold's backslash). The letters are read from a copy without the
// folds, as far as an escape's letters and the layout inside them reach;
// a backslash that is no fold begins an escape of YAML's own, which takes
// in the byte after it.
Decoded yamlEscapeAt(std::string_view text, size_t at) {
  constexpr size_t kLook = 48;
  std::array<char, kLook + 1> letters{};
  std::array<size_t, kLook + 1> ends{};  // where each letter copied ends in text
  size_t count = 0;
  bool folded = false;
  for (size_t i = at; i < text.size() && count < kLook;) {
    if (i > at && text[i] == '\\') {
      if (const size_t fold = yamlFoldAt(text, i)) {
        folded = true;
        i += fold;
        continue;
      }
      if (i + 1 < text.size()) {
        letters[count] = text[i];
        ends[count++] = ++i;
      }
    }
    letters[count] = text[i];
    ends[count++] = ++i;
  }
  if (!folded) return decodeAt(text, at);
  Decoded d = decodeAt(std::string_view(letters.data(), count), 0);
  // Where the letters so read make no escape, YAML reads the sign as
  // itself, though the stream read a fold's backslash as a letter of one
  // ("%", an escaped carriage return, and a fold before "td1", which the
  // stream reads as "%d1" with an escaped tab inside).
  if (!d.escaped) return Decoded{{byteAt(text, at)}, 1, false, at + 1};
  d.end = ends[d.end - 1];
  return d;
}

}  // namespace

Decoded yamlDecodedAt(std::string_view text, size_t at, bool escapes) {
  if (const size_t fold = escapes ? 0 : yamlFoldAt(text, at)) return Decoded{{}, 0, true, at + fold};
  if (const size_t blank = yamlBlankAt(text, at)) {
    return Decoded{{static_cast<unsigned char>(text[at + 1])}, 1, true, at + blank};
  }
  // YAML's NUL is one letter, whatever digits follow it ("\\012" is NUL
  // and "12", where C reads a line feed); an echo may have wrapped it.
  if (text[at] == '\\') {
    const size_t letter = escapes ? pastBreaks(text, at + 1) : at + 1;
    if (letter < text.size() && text[letter] == '0') return Decoded{{0}, 1, true, letter + 1};
  }
  return text[at] == '%' || text[at] == '&' ? yamlEscapeAt(text, at) : decodeAt(text, at);
}

std::string yamlStreamOf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Layout layout;
  for (size_t i = 0; i < text.size();) {
    const Decoded d = yamlDecodedAt(text, i);
    for (size_t k = 0; k < d.count; ++k) {
      if (!layout.LeavesOut(d, d.bytes[k])) out += static_cast<char>(d.bytes[k]);
    }
    i = d.end;
  }
  return out;
}

std::string looseStreamOf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Layout layout;
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    const size_t fold = yamlFoldAt(text, i);
    const bool passed = fold != 0 && foldGoesOnWithEscapedBlank(text, i + fold);
    for (size_t k = 0; k < d.count; ++k) {
      if (!layout.LeavesOut(d, d.bytes[k]) && !passed) out += static_cast<char>(d.bytes[k]);
    }
    i = d.end;
  }
  return out;
}

std::string withoutLayout(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool indent = false;
  for (const char c : text) {
    if (!leavesOut(static_cast<unsigned char>(c), indent)) out += c;
  }
  return out;
}

namespace {

// The letters of the escape at text[at], without layout; empty where none
// begins there.
std::string escapeLetters(std::string_view text, size_t at) {
  if (at >= text.size()) return {};
  const Decoded d = decodeAt(text, at);
  if (!d.escaped) return {};
  return withoutLayout(text.substr(at, d.end - at));
}

}  // namespace

bool escapeEndsWith(std::string_view text, size_t at, std::string_view bytes) {
  const std::string letters = escapeLetters(text, at);
  return !letters.empty() && std::string_view(letters).ends_with(withoutLayout(bytes));
}

bool escapeBeginsWith(std::string_view text, size_t at, std::string_view bytes) {
  const std::string letters = escapeLetters(text, at);
  return !letters.empty() && std::string_view(letters).starts_with(withoutLayout(bytes));
}

bool fitsShape(char letter, unsigned char c) { return fitsLetter(letter, c); }

std::string escapeOf(std::string_view shape, uint32_t value, bool upper) {
  const char* const digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out(shape);
  size_t first = out.size();
  uint32_t base = 10;
  for (size_t k = out.size(); k-- > 0;) {
    if (out[k] == 'C') {
      const auto simple = std::find_if(std::begin(kSimpleEscapes), std::end(kSimpleEscapes),
                                       [&](const SimpleEscape& e) { return static_cast<unsigned char>(e.byte) == value; });
      if (simple == std::end(kSimpleEscapes)) return {};
      out[k] = simple->letter;
    } else if (baseOf(out[k]) != 0) {
      base = static_cast<uint32_t>(baseOf(out[k]));
      out[k] = digits[value % base];
      value /= base;
      first = k;
    }
  }
  // A number longer than the shape's digits.
  if (first < out.size()) {
    for (; value != 0; value /= base) out.insert(first, 1, digits[value % base]);
  }
  return out;
}

}  // namespace tarvix::secrets::internal
