#include "base/secrets/forms.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/html/references.h"
#include "base/secrets/escapes.h"
#include "base/text/utf8.h"

namespace tarvix::secrets::internal {

namespace {

// The places of value's first (or all) bytes that the stream does not leave
// out, read from `from` on where no line break comes before.
// A backslash escape of a line break counts as one: inside a percent escape
// the stream passes over it, so a value ending "%4\n" is taken in by a
// text going on with "7".
std::vector<size_t> significant(std::string_view value, size_t from, size_t most) {
  std::vector<size_t> out;
  bool indent = false;
  for (size_t i = from; i < value.size() && out.size() < most; ++i) {
    if (const size_t length = escapedBreakAt(value, i)) {
      indent = true;
      i += length - 1;
    } else if (!leavesOut(byteAt(value, i), indent)) {
      out.push_back(i);
    }
  }
  return out;
}

// The shape of an escape the stream reads: one of kEscapeShapes, or one of
// HTML's named references, whose letters stand for themselves.
struct Shape {
  std::string letters;
  bool literal = false;

  size_t size() const { return letters.size(); }
  // Whether c fits the letter at k.
  bool Fits(size_t k, unsigned char c) const {
    return literal ? static_cast<unsigned char>(letters[k]) == c : fitsShape(letters[k], c);
  }
};

// kEscapeShapes, in their order.
const std::vector<Shape>& escapeShapes() {
  static const std::vector<Shape> shapes = [] {
    std::vector<Shape> out;
    for (const std::string_view shape : kEscapeShapes) out.push_back({std::string(shape)});
    return out;
  }();
  return shapes;
}

// HTML's named references, in their order: built the first time a value's
// end looks like the end or the beginning of one, which few values do.
const std::vector<Shape>& namedShapes() {
  static const std::vector<Shape> shapes = [] {
    std::vector<Shape> out;
    out.reserve(html::NamedReferences().size());
    for (const html::NamedReference& r : html::NamedReferences()) out.push_back({"&" + std::string(r.name) + ";", true});
    return out;
  }();
  return shapes;
}

// Whether the bytes of value at places[first, first + part.size()) have
// the shape part (of kEscapeShapes).
bool fits(std::string_view part, std::string_view value, const std::vector<size_t>& places, size_t first) {
  for (size_t k = 0; k < part.size(); ++k) {
    if (!fitsShape(part[k], byteAt(value, places[first + k]))) return false;
  }
  return true;
}

// The parts of kEscapeShapes that a value's bytes may fill where the
// text's escape takes in its first bytes (the last k letters of a shape)
// or its last ones (the first k letters), numbered, and for each byte the
// parts whose letter next to the value fits it, as bits: a value's ends
// are tried against those alone.
struct ShapeParts {
  static constexpr size_t kWords = 4;
  std::array<std::pair<uint8_t, uint8_t>, kWords * 64> parts{};  // (shape, k)
  size_t count = 0;
  std::array<std::array<uint64_t, kWords>, 256> lasts{};
  std::array<std::array<uint64_t, kWords>, 256> firsts{};
};

static_assert([] {
  size_t n = 0;
  for (const std::string_view shape : kEscapeShapes) n += shape.size() - 1;
  return n;
}() <= ShapeParts::kWords * 64);

static_assert(std::all_of(std::begin(kEscapeShapes), std::end(kEscapeShapes), [](std::string_view shape) {
  return std::all_of(shape.begin(), shape.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}));

const ShapeParts& shapeParts() {
  static const ShapeParts parts = [] {
    ShapeParts p;
    const std::vector<Shape>& shapes = escapeShapes();
    // The bytes that each letter of kEscapeShapes fits, worked out once a
    // letter: every run that holds a value builds this table. Every letter
    // is ASCII and fits ASCII bytes alone.
    std::array<std::vector<unsigned char>, 256> fitting;
    std::array<bool, 256> known{};
    const auto bytesFitting = [&](const Shape& shape, size_t k) -> const std::vector<unsigned char>& {
      const char letter = shape.letters[k];
      const auto l = static_cast<unsigned char>(letter);
      if (!known[l]) {
        known[l] = true;
        for (int b = 0; b < 0x80; ++b) {
          if (fitsShape(letter, static_cast<unsigned char>(b))) fitting[l].push_back(static_cast<unsigned char>(b));
        }
      }
      return fitting[l];
    };
    for (size_t index = 0; index < std::size(kEscapeShapes); ++index) {
      const Shape& shape = shapes[index];
      for (size_t k = 1; k < shape.size(); ++k) {
        const size_t n = p.count++;
        p.parts[n] = {static_cast<uint8_t>(index), static_cast<uint8_t>(k)};
        const uint64_t bit = uint64_t{1} << (n % 64);
        for (const unsigned char byte : bytesFitting(shape, shape.size() - k)) p.lasts[byte][n / 64] |= bit;
        for (const unsigned char byte : bytesFitting(shape, k - 1)) p.firsts[byte][n / 64] |= bit;
      }
    }
    return p;
  }();
  return parts;
}

// Calls f(shape, k) for each part of bits.
template <typename F>
void forEachPart(const ShapeParts& parts, const std::array<uint64_t, ShapeParts::kWords>& bits, F f) {
  const std::vector<Shape>& shapes = escapeShapes();
  for (size_t word = 0; word < ShapeParts::kWords; ++word) {
    for (uint64_t rest = bits[word]; rest != 0; rest &= rest - 1) {
      const auto& [index, k] = parts.parts[word * 64 + static_cast<size_t>(__builtin_ctzll(rest))];
      f(shapes[index], size_t{k});
    }
  }
}

// The same for HTML's named references, where the value's first bytes (at
// places) are the end of a name and its semicolon, or its last ones an
// "&" and the beginning of a name: only a value with those is tried
// against the names.
template <typename F>
void forEachNamedPart(std::string_view value, const std::vector<size_t>& places, bool front, F f) {
  constexpr size_t kMost = html::kLongestReferenceName;
  size_t n = 0;
  const auto at = [&](size_t j) { return byteAt(value, places[front ? j : places.size() - 1 - j]); };
  while (n < places.size() && n <= kMost && isAsciiAlnum(at(n))) ++n;
  if (n == places.size() || n > kMost || at(n) != (front ? ';' : '&')) return;
  std::string letters(n, '\0');
  for (size_t j = 0; j < n; ++j) letters[front ? j : n - 1 - j] = static_cast<char>(at(j));
  for (const Shape& shape : namedShapes()) {
    const std::string_view name = std::string_view(shape.letters).substr(1, shape.size() - 2);
    if (front ? name.ends_with(letters) : name.starts_with(letters)) f(shape, n + 1);
  }
}

// Whether form is one piece repeated, twice at least ("\"\"\"\"", "0000",
// "abab"): where it stands for what is left of a value beside an escape of
// the text, it would be found again shifted into the same bytes beside the
// value, which it would hide too.
bool repeats(std::string_view form) {
  // A piece of p bytes repeats where the form is itself p bytes on; p is
  // where its first byte stands again.
  if (form.empty()) return false;
  for (size_t p = form.find(form[0], 1); p != std::string_view::npos && 2 * p <= form.size(); p = form.find(form[0], p + 1)) {
    if (form.substr(p) == form.substr(0, form.size() - p)) return true;
  }
  return false;
}

// Whether what is left of a value (variant) after an escape of the text
// took in its first bytes may be found across the beginning of the value
// written whole (whole): its last bytes are the value's first ones, all
// but as many as one escape of the text reads at most. Found alone, it
// would take in the text's own escape (or quote, or character) before the
// value wherever that reads as the rest of it: "\"222", what "\\u" leaves
// of "2222\"222", after the text's "\"" before the value. A text whose
// bytes before the value read as more of it spells that much of the value
// there.
bool overlapsWhole(std::string_view variant, std::string_view whole) {
  constexpr size_t kMostRead = std::tuple_size_v<decltype(Decoded::bytes)>;
  if (variant.empty() || whole.empty()) return false;
  const size_t most = std::min(variant.size() - 1, whole.size());
  for (size_t k = variant.size() > kMostRead ? variant.size() - kMostRead : 1; k <= most; ++k) {
    if (variant[variant.size() - k] == whole.front() && variant.ends_with(whole.substr(0, k))) return true;
  }
  return false;
}

// The bytes a letter of a shape may stand for, one of each value.
std::string_view choicesOf(const char& letter, bool literal) {
  static const std::string simpleLetters = [] {
    std::string letters;
    for (const SimpleEscape& e : kSimpleEscapes) letters += e.letter;
    return letters;
  }();
  if (literal) return {&letter, 1};
  if (const int base = baseOf(letter)) return std::string_view("0123456789abcdef").substr(0, static_cast<size_t>(base));
  if (letter == 'C') return simpleLetters;
  return {&letter, 1};
}

// Writes into text from `at` on every text the letters of a shape may
// stand for, calling f() after each; false, writing none, when they are
// more than most. With lowBits, the hex digits before the last two take
// "0" and "1" alone: the last byte of a code point's UTF-8 is its low six
// bits, or the code point itself where the digits before are zeros.
template <typename F>
bool forEachFill(std::string_view letters, bool literal, bool lowBits, size_t most, std::string& text, size_t at,
                 F f) {
  std::vector<std::string_view> choices(letters.size());
  size_t count = 1;
  size_t digits = 0;
  for (size_t k = letters.size(); k-- > 0;) {
    choices[k] = choicesOf(letters[k], literal);
    if (!literal && letters[k] == 'H' && lowBits && ++digits > 2) choices[k] = "01";
    count *= choices[k].size();
    if (count > most) return false;
  }
  for (size_t n = 0; n < count; ++n) {
    size_t rest = n;
    for (size_t k = letters.size(); k-- > 0;) {
      text[at + k] = choices[k][rest % choices[k].size()];
      rest /= choices[k].size();
    }
    f();
  }
  return true;
}

// A shape has at most this many texts to try: the longest ("&#DDDDD;"
// before a value beginning with ";") has 100000.
constexpr size_t kMostFills = 100000;

// Forms shorter than this would hide ordinary words (a value of escapes of
// line breaks reads as next to nothing); the search relies on every form
// having two bytes at least.
constexpr size_t kMinForm = 4;

// The bytes beside what is left of a value where the text's escape took in
// its first (or last) bytes: the last (first) bytes the stream reads of
// that escape, for every text before (after) the value that makes it. What
// is left is found with those beside it, so that a form too short or
// repeating (repeats) stands only where the escape did. One byte does,
// unless what is left is so short that it and one byte are still under
// kMinForm: then as many of the escape's bytes as make kMinForm (a
// character of several bytes, which the value's digits mostly spell: "\u"
// before "4b43..." reads as U+4B43), and an escape that reads as fewer
// bytes adds no form, as a value that reads as that few is not held. None
// where the escape may read as layout, which the stream leaves out, or
// where it has too many texts to try, or where its bytes beside the value
// may be too many: there what is left is found alone.
struct Anchors {
  size_t width = 1;  // the bytes of each
  std::vector<std::string> besides;
  bool none = false;

  // Adds the last (or first) bytes of an escape; only a character of one
  // byte may be layout.
  void Add(const Decoded& escape, bool last) {
    if (escape.count == 1 && isLayout(escape.bytes[0])) {
      none = true;
      return;
    }
    if (escape.count < width) return;
    const auto* bytes = reinterpret_cast<const char*>(escape.bytes.data());
    const std::string_view beside(last ? bytes + escape.count - width : bytes, width);
    uint32_t key = 0;
    for (const char c : beside) key = key << 8 | static_cast<unsigned char>(c);
    if (!seen.insert(key).second) return;
    if (besides.size() == kMostBesides) {
      none = true;
      return;
    }
    besides.emplace_back(beside);
  }

  // As many as one byte of each kind may be.
  static constexpr size_t kMostBesides = 256;
  // The bytes of each beside, as a number: an escape with many readings is
  // tried as many times, and each reading is kept once without comparing
  // it with every one kept before.
  std::unordered_set<uint32_t> seen;
  static_assert(kMinForm <= sizeof(uint32_t) + 1, "a beside is fewer bytes than a form, and one at least");
};

// Whether the stream passes over an escaped line break between the letters
// of an escape of shape: of every one but the backslash escapes, where it
// would be another escape.
bool passesCutBreaks(const Shape& shape) { return shape.letters[0] != '\\'; }

// A part of a shape (its last k letters, or its first k) that a value's
// first (or last) bytes fill where the text's escape takes them in: the
// value starts at `at` (or is trimmed by `at`).
struct Taken {
  size_t at;
  const Shape* shape;
  size_t k;
  // The bytes of an escaped line break, cut at the value's edge, that the
  // text holds between the escape's letters and the value's (see CutBreak).
  std::string_view cut = {};
};

// The anchors, width bytes each, of the escapes of taken that take in the
// value's bytes up to (or from) at.
template <typename ForEachTaken>
Anchors anchorsOf(std::string_view value, ForEachTaken forEachTaken, size_t at, bool front, size_t width) {
  Anchors anchors;
  anchors.width = width;
  forEachTaken([&](const Taken& t) {
    if (t.at != at || anchors.none) return;
    // A surrogate pair ends in the byte its low half ends in read alone by
    // "\uHHHH", which is tried too, unless the value's bytes reach into
    // its high half; the bytes before that one differ.
    const bool pair = !t.shape->literal && t.shape->letters == "\\uHHHH\\uHHHH";
    if (front && pair && t.k <= 6 && width == 1) return;
    const std::string_view shape = t.shape->letters;
    const std::string_view letters = front ? shape.substr(0, shape.size() - t.k) : shape.substr(t.k);
    const std::string_view bytes = front ? value.substr(0, at) : value.substr(value.size() - at);
    const std::string joined = front ? std::string(letters) + std::string(t.cut) : std::string(t.cut);
    std::string escaped = front ? joined + std::string(bytes) : std::string(bytes) + joined + std::string(letters);
    // Before the value, only the last byte of the escape matters where one
    // is wanted, but a surrogate pair that the value's bytes complete needs
    // a high half.
    const bool lowBits = front && !pair && width == 1;
    const bool tried = forEachFill(letters, t.shape->literal, lowBits, kMostFills, escaped,
                                   front ? 0 : bytes.size() + t.cut.size(), [&] {
      const Decoded d = decodeAt(escaped, 0);
      if (d.end == escaped.size() && d.count > 0) anchors.Add(d, front);
    });
    if (!tried) anchors.none = true;
  });
  return anchors;
}

void addForm(PatternMatcher::Patterns& forms, std::string_view form) {
  if (form.size() >= kMinForm) forms.Add(form);
}

// The code point of the UTF-8 character at text[i], and its length; a byte
// that begins none is a character of its own, with no code point (-1).
std::pair<int32_t, size_t> utf8At(std::string_view text, size_t i) {
  const text::DecodedRune rune = text::DecodeRune(text.substr(i));
  if (rune.rune == text::kRuneError && rune.size == 1) return {-1, 1};
  return {static_cast<int32_t>(rune.rune), rune.size};
}

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, uint32_t value, int digits, const char* alphabet = kLowerDigits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += alphabet[value >> shift & 0xf];
}

// The U escape of a code point beyond the first plane.
std::string bigEscapeOf(uint32_t cp) {
  return cp < 0x100000 ? escapeOf(ruled("\\U000HHHHH"), cp) : escapeOf(ruled("\\U0010HHHH"), cp - 0x100000);
}

// How a JSON writer quotes a text.
enum JsonStyle : unsigned {
  kJsonPlain = 0,
  kJsonAscii = 1,      // every character outside ASCII, and DEL, as \uXXXX
  kJsonSlash = 2,      // "/" as "\/"
  kJsonEvery = 4,      // every character as \uXXXX but a quote and a backslash
  kJsonUpper = 8,      // the digits of \uXXXX in capitals
};

// bytes as a JSON writer quotes them; a byte that begins no UTF-8
// character stands as it is.
std::string jsonOf(std::string_view bytes, unsigned style) {
  std::string out;
  const auto unit = [&](uint32_t u) { out += escapeOf(ruled("\\uHHHH"), u, (style & kJsonUpper) != 0); };
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = byteAt(bytes, i);
    const auto [cp, length] = utf8At(bytes, i);
    i += length;
    const bool wide = cp >= 0 && ((style & kJsonEvery) || cp < 0x20 || ((style & kJsonAscii) && cp >= 0x7f));
    if (c == '"' || c == '\\' || ((style & kJsonSlash) && c == '/') ||
        (!(style & kJsonEvery) && (c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f'))) {
      out += escapeOf(ruled("\\C"), c);
    } else if (wide && cp >= 0x10000) {
      unit(0xd800 + ((static_cast<uint32_t>(cp) - 0x10000) >> 10));
      unit(0xdc00 + ((static_cast<uint32_t>(cp) - 0x10000) & 0x3ff));
    } else if (wide) {
      unit(static_cast<uint32_t>(cp));
    } else {
      out.append(bytes.substr(i - length, length));
    }
  }
  return out;
}

// bytes as Go quotes them (%q), in ASCII (%+q) or not.
std::string goOf(std::string_view bytes, bool ascii) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = byteAt(bytes, i);
    const auto [cp, length] = utf8At(bytes, i);
    i += length;
    // Go names the bytes C does, but for a slash and a single quote.
    static constexpr std::string_view kNamed = "\"\\\a\b\f\n\r\t\v";
    if (cp >= 0 && kNamed.find(static_cast<char>(c)) != std::string_view::npos) {
      out += escapeOf(ruled("\\C"), c);
    } else if (cp < 0 || cp < 0x20 || cp == 0x7f) {
      out += escapeOf(ruled("\\xHH"), c);
    } else if (ascii && cp >= 0x10000) {
      out += bigEscapeOf(static_cast<uint32_t>(cp));
    } else if (ascii && cp >= 0x80) {
      out += escapeOf(ruled("\\uHHHH"), static_cast<uint32_t>(cp));
    } else {
      out.append(bytes.substr(i - length, length));
    }
  }
  return out;
}

// C's quoting: a quote and a backslash escaped, every byte outside
// printable ASCII in octal.
std::string cOctalOf(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      out += escapeOf(ruled("\\C"), b);
    } else if (b < 0x20 || b >= 0x7f) {
      out += escapeOf(ruled("\\OOO"), b);
    } else {
      out += c;
    }
  }
  return out;
}

// Every byte escaped in shape, its digits in capitals.
std::string everyByteOf(std::string_view bytes, std::string_view shape) {
  std::string out;
  for (const char c : bytes) out += escapeOf(shape, static_cast<unsigned char>(c), true);
  return out;
}

// Python's ascii(): a backslash and a single quote escaped, \n \r \t,
// \xNN for the other code points below U+0100 outside printable ASCII (and
// for a byte that begins no character), \uXXXX and \UXXXXXXXX above.
std::string pythonOf(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [read, length] = utf8At(bytes, i);
    const uint32_t cp = read < 0 ? byteAt(bytes, i) : static_cast<uint32_t>(read);
    i += length;
    if (cp == '\\' || cp == '\'' || cp == '\n' || cp == '\r' || cp == '\t') {
      out += escapeOf(ruled("\\C"), cp);
    } else if (read < 0 || cp < 0x20 || (cp >= 0x7f && cp < 0x100)) {
      out += escapeOf(ruled("\\xHH"), cp);
    } else if (cp >= 0x10000) {
      out += bigEscapeOf(cp);
    } else if (cp >= 0x80) {
      out += escapeOf(ruled("\\uHHHH"), cp);
    } else {
      out += static_cast<char>(cp);
    }
  }
  return out;
}

// HTML's references of the five characters it must escape, by name, or
// with every character outside printable ASCII as a numeric one too.
std::string htmlOf(std::string_view bytes, bool numeric) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = utf8At(bytes, i);
    const char c = bytes[i];
    i += length;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += numeric ? escapeOf(ruled("&#xHH;"), '"') : "&quot;";
    } else if (c == '\'') {
      out += numeric ? escapeOf(ruled("&#xHH;"), '\'') : escapeOf(ruled("&#DD;"), '\'');
    } else if (numeric && cp >= 0 && (cp < 0x20 || cp >= 0x7f)) {
      out += escapeOf(ruled("&#D;"), static_cast<uint32_t>(cp));
    } else {
      out.append(bytes.substr(i - length, length));
    }
  }
  return out;
}

// Every character that has a name of HTML's written by it ("&ouml;",
// "&amp;", "&euro;"), as a writer of HTML 4's entities writes a text; with
// bare, without the semicolon where HTML reads the name so and no letter,
// digit or semicolon follows ("&ouml").
std::string htmlNamedOf(std::string_view bytes, bool bare = false) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = utf8At(bytes, i);
    if (const auto name = cp >= 0 ? html::ReferenceNameOf(static_cast<uint32_t>(cp)) : std::nullopt) {
      out += '&';
      out += *name;
      const size_t next = i + length;
      if (!bare || !html::ReadWithoutSemicolon(*name) ||
          (next < bytes.size() && (isAsciiAlnum(byteAt(bytes, next)) || bytes[next] == ';'))) {
        out += ';';
      }
    } else {
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out;
}

// value with each blank between two letters or digits as lineBreak, as a
// word wrapper (Python's textwrap, YAML's folded scalars) breaks a line.
std::string wrappedAtBlanks(std::string_view value, std::string_view lineBreak) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ' ' && i > 0 && i + 1 < value.size() && isAsciiAlnum(byteAt(value, i - 1)) &&
        isAsciiAlnum(byteAt(value, i + 1))) {
      out += lineBreak;
    } else {
      out += value[i];
    }
  }
  return out;
}

// Whether the blank at value[i] indents the line after the value's own
// line break: the stream leaves it out, as a page's reader does.
bool indents(std::string_view value, size_t i) {
  while (i > 0 && isBlank(byteAt(value, i - 1))) --i;
  return i > 0 && isLineBreak(byteAt(value, i - 1));
}

// value in YAML's double-quoted style as PyYAML folds it (its
// write_double_quoted): JSON's escapes, and a long line broken at a blank,
// the line ending in a backslash (an escaped line break) and the next
// beginning with the blank escaped ("\\ "), here at every blank between
// others but those that indent a line.
std::string yamlFoldedOf(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    const size_t length = text::DecodeRune(value.substr(i)).size;
    if (value[i] == ' ' && i > 0 && i + 1 < value.size() && !indents(value, i)) out += "\\\n  \\";
    out += jsonOf(value.substr(i, length), kJsonPlain);
    i += length;
  }
  return out;
}

// value with each blank written as with; with indentation, those that
// indent a line too.
std::string blanksAs(std::string_view value, std::string_view with, bool indentation) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ' ' && (indentation || !indents(value, i))) {
      out += with;
    } else {
      out += value[i];
    }
  }
  return out;
}

// How a percent encoder writes the bytes it escapes.
enum PercentStyle : unsigned {
  kPercentEvery = 0,
  kPercentForm = 1,    // a blank as "+"
  kPercentLines = 2,   // line breaks and the indentation after them as they stand
};

// Every byte but the unreserved ones of a URL as a percent escape.
std::string percentOf(std::string_view bytes, unsigned style) {
  std::string out;
  bool indent = false;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool left = (style & kPercentLines) && leavesOut(b, indent);
    if (left || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else if ((style & kPercentForm) && c == ' ') {
      out += '+';
    } else {
      out += escapeOf(ruled("%HH"), b, true);
    }
  }
  return out;
}

// bytes with each byte c written as the escape of shape.
std::string escaping(std::string_view bytes, char c, std::string_view shape) {
  const std::string escape = escapeOf(shape, static_cast<unsigned char>(c));
  std::string out;
  for (const char b : bytes) {
    if (b == c) {
      out += escape;
    } else {
      out += b;
    }
  }
  return out;
}

std::string hexOf(std::string_view bytes, const char* digits, bool blanks) {
  std::string out;
  for (const char c : bytes) {
    if (blanks && !out.empty()) out += ' ';
    appendHex(out, static_cast<unsigned char>(c), 2, digits);
  }
  return out;
}

std::string base64With(std::string_view bytes, bool urlSafe, bool padded) {
  std::string out = base64Of(bytes);
  if (urlSafe) {
    std::replace(out.begin(), out.end(), '+', '-');
    std::replace(out.begin(), out.end(), '/', '_');
  }
  if (padded) out.append((4 - out.size() % 4) % 4, '=');
  return out;
}

// bytes with each character below U+0100 as one byte, as the stream reads
// Python's \xNN escapes of code points.
std::string latin1Of(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = utf8At(bytes, i);
    if (cp >= 0x80 && cp < 0x100) {
      out += static_cast<char>(cp);
    } else {
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out;
}


// Each form an echo writes a value in. The held ones come first, in the
// order their patterns are held; Python's code points in the other forms
// after them, as its patterns are each of theirs.
constexpr Form kForms[] = {
    {"as it stands", [](std::string_view v) { return std::string(v); }, Found::kHeld, nullptr, true},
    {"percent-encoded", [](std::string_view v) { return percentOf(v, kPercentEvery); }, Found::kHeld},
    // A form's encoding: a blank as "+"; written over lines, the line breaks
    // and the indentation after them stand, which the stream leaves out.
    {"form-encoded", [](std::string_view v) { return percentOf(v, kPercentForm); }, Found::kHeld},
    {"form-encoded over lines", [](std::string_view v) { return percentOf(v, kPercentForm | kPercentLines); },
     Found::kHeld},
    // Its own escapes of one kind left as they stand.
    {"its percent signs escaped", [](std::string_view v) { return escaping(v, '%', ruled("%HH")); }, Found::kHeld,
     nullptr, true},
    {"its backslashes escaped", [](std::string_view v) { return escaping(v, '\\', ruled("\\C")); }, Found::kHeld},
    {"JSON", [](std::string_view v) { return jsonOf(v, kJsonPlain); }, Found::kHeld},
    // HTML's references leave the value's own references and doubled
    // quotes as they stand, and its other escapes to the stream.
    {"HTML's references", [](std::string_view v) { return htmlOf(v, false); }, Found::kHeld,
     [](std::string_view v) { return streamOf(v, kAllEscapes & ~(kReferences | kDoubledQuotes)); }, true},
    // An HTML page quoted in a JSON message: only the value's percent
    // escapes are left to the stream.
    {"HTML inside JSON", [](std::string_view v) { return jsonOf(htmlOf(v, false), kJsonPlain); }, Found::kHeld,
     [](std::string_view v) { return streamOf(v, kPercent); }},
    {"HTML's numeric references", [](std::string_view v) { return htmlOf(v, true); }, Found::kHeld, nullptr, true},
    // A gateway that wraps an upstream error body, a JSON log line carried
    // in a message: the stream reads the outer escapes, so the value stands
    // with the escapes of the levels inside them.
    {"JSON inside JSON", [](std::string_view v) { return jsonOf(jsonOf(v, kJsonPlain), kJsonPlain); }, Found::kHeld},
    {"JSON inside JSON, slashes escaped",
     [](std::string_view v) { return jsonOf(jsonOf(v, kJsonSlash), kJsonSlash); }, Found::kHeld},
    {"JSON inside JSON inside JSON",
     [](std::string_view v) { return jsonOf(jsonOf(jsonOf(v, kJsonPlain), kJsonPlain), kJsonPlain); }, Found::kHeld},
    {"JSON inside JSON inside JSON, slashes escaped",
     [](std::string_view v) { return jsonOf(jsonOf(jsonOf(v, kJsonSlash), kJsonSlash), kJsonSlash); }, Found::kHeld},
    {"JSON in ASCII inside JSON", [](std::string_view v) { return jsonOf(jsonOf(v, kJsonAscii), kJsonPlain); },
     Found::kHeld},
    // SQL's quoting of a JSON text, and of the value itself: the value's
    // own doubled quotes stand, its other escapes read.
    {"JSON, quotes doubled", [](std::string_view v) { return escaping(jsonOf(v, kJsonPlain), '\'', ruled("''")); },
     Found::kHeld},
    {"its quotes doubled", [](std::string_view v) { return escaping(v, '\'', ruled("''")); }, Found::kHeld, nullptr,
     true},
    // Python escapes the value's backslashes and its quotes one by one, so
    // its own escapes of those and its doubled quotes stand, while its
    // percent escapes and references read; it writes the code points below
    // U+0100 as \xNN, which the stream reads as bytes.
    {"Python's ascii()", pythonOf, Found::kHeld,
     [](std::string_view v) { return streamOf(latin1Of(v), kPercent | kReferences, true); }},
    // The same code points in each other form: where an escape of the text
    // takes in the value's first or last bytes, and the forms inside it.
    {"Python's ascii() beside the text's escapes", pythonOf, Found::kEachHeld, latin1Of},
    {"JSON, slashes escaped", [](std::string_view v) { return jsonOf(v, kJsonSlash); }, Found::kReadBack},
    {"JSON in ASCII, slashes escaped",
     [](std::string_view v) { return jsonOf(v, kJsonAscii | kJsonSlash | kJsonUpper); }, Found::kReadBack},
    {"JSON, every character escaped", [](std::string_view v) { return jsonOf(v, kJsonEvery); }, Found::kReadBack},
    {"Go", [](std::string_view v) { return goOf(v, false); }, Found::kReadBack},
    {"Go in ASCII", [](std::string_view v) { return goOf(v, true); }, Found::kReadBack},
    {"C's octal", cOctalOf, Found::kReadBack},
    {"\\xNN for every byte", [](std::string_view v) { return everyByteOf(v, ruled("\\xHH")); }, Found::kReadBack},
    {"percent-encoded, every byte", [](std::string_view v) { return everyByteOf(v, ruled("%HH")); }, Found::kReadBack},
    // The stream reads the names back to what the row of HTML's references
    // holds: the value's own references stand, its other escapes read.
    {"HTML's named references", [](std::string_view v) { return htmlNamedOf(v); }, Found::kReadBack, nullptr, true},
    {"HTML's named references without their semicolons", [](std::string_view v) { return htmlNamedOf(v, true); },
     Found::kReadBack, nullptr, true},
    {"wrapped at its blanks", [](std::string_view v) { return wrappedAtBlanks(v, "\n  "); }, Found::kFolded, nullptr,
     true},
    {"JSON, wrapped at its blanks", [](std::string_view v) { return jsonOf(wrappedAtBlanks(v, "\n"), kJsonPlain); },
     Found::kFolded},
    {"YAML's double-quoted fold", yamlFoldedOf, Found::kFolded},
    // HTML shows a run of blanks as one, and a no-break space as a blank.
    {"its blanks doubled", [](std::string_view v) { return blanksAs(v, "  ", true); }, Found::kFolded, nullptr,
     true},
    {"HTML's &nbsp; for its blanks", [](std::string_view v) { return blanksAs(v, "&nbsp;", false); }, Found::kFolded,
     nullptr, true},
    {"base64", [](std::string_view v) { return base64With(v, false, true); }, Found::kDecoded},
    {"base64 without padding", [](std::string_view v) { return base64With(v, false, false); }, Found::kDecoded},
    {"URL-safe base64", [](std::string_view v) { return base64With(v, true, true); }, Found::kDecoded},
    {"URL-safe base64 without padding", [](std::string_view v) { return base64With(v, true, false); },
     Found::kDecoded},
    {"hex", [](std::string_view v) { return hexOf(v, kLowerDigits, false); }, Found::kDecoded},
    {"hex in capitals", [](std::string_view v) { return hexOf(v, kUpperDigits, false); }, Found::kDecoded},
    {"hex with blanks", [](std::string_view v) { return hexOf(v, kLowerDigits, true); }, Found::kDecoded},
    {"hex in capitals with blanks", [](std::string_view v) { return hexOf(v, kUpperDigits, true); },
     Found::kDecoded},
};

// The bytes each row writes as they stand, where the stream reads them so
// too: a value made of those alone is, in that row's form, what is held
// for it already. Every encoder writes a value character by character, so
// a byte is known by its encoding alone.
using ByteSet = std::array<uint64_t, 4>;

bool keeps(const Form& form, unsigned char c) {
  if (c >= 0x80 || beginsEscape(c) || isLayout(c)) return false;
  const std::string byte(1, static_cast<char>(c));
  return form.encode(byte) == byte && (form.held == nullptr || form.held(byte) == byte);
}

// Whether the row keeps every byte of bytes. Each row's bytes are worked
// out the first time a value holds them: a call holds a few values of a few
// bytes, and working out every byte of every row would cost more than the
// values' forms themselves.
[[gnu::always_inline]] inline bool keepsAll(size_t row, const ByteSet& bytes) {
  static std::mutex mutex;
  static std::array<ByteSet, std::size(kForms)> known{};
  static std::array<ByteSet, std::size(kForms)> kept{};
  const std::lock_guard lock(mutex);
  for (size_t word = 0; word < bytes.size(); ++word) {
    for (uint64_t left = bytes[word] & ~known[row][word]; left != 0; left &= left - 1) {
      const uint64_t bit = left & -left;
      if (keeps(kForms[row], static_cast<unsigned char>(word * 64 + std::countr_zero(left)))) kept[row][word] |= bit;
      known[row][word] |= bit;
    }
    if ((bytes[word] & ~kept[row][word]) != 0) return false;
  }
  return true;
}

// Whether an escape of text holds a line break, as it stands or escaped
// itself (escapedBreakAt). A backslash escaped and broken over lines
// (YAML's fold ends a line with a backslash and begins the next with one)
// reads the backslash it reads whole.
bool breaksAnEscape(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    const bool foldedBackslash =
        d.count == 1 && d.bytes[0] == '\\' && withoutLayout(text.substr(i, d.end - i)) == "\\\\";
    if (d.escaped && d.end > i + 2 && !foldedBackslash) {
      for (size_t j = i + 1; j < d.end; ++j) {
        if (isLineBreak(byteAt(text, j)) || escapedBreakAt(text, j) != 0) return true;
      }
    }
    i = std::max(d.end, i + 1);
  }
  return false;
}

// form as the loose reading holds it (search_text.h): its bytes but its
// blanks (looseBlankAt) into bytes, and into gaps the blanks before each of
// those and after the last, up to two each. False where it has no blank
// after a byte: the exact reading holds the value from after the blanks it
// begins with too.
bool looseOf(std::string_view form, std::string& bytes, std::string& gaps) {
  bool blanks = false;
  char gap = 0;
  for (size_t i = 0; i < form.size();) {
    if (const size_t blank = looseBlankAt(form, i)) {
      blanks = blanks || !bytes.empty();
      gap = static_cast<char>(std::min(gap + 1, 2));
      i += blank;
      continue;
    }
    gaps += gap;
    bytes += form[i++];
    gap = 0;
  }
  gaps += gap;
  return blanks;
}

// Whether part may begin with blanks, escaped or not.
bool beginsIndent(std::string_view part) {
  return !part.empty() && (isBlank(byteAt(part, 0)) || beginsEscape(byteAt(part, 0)));
}

// After a line break of the text that is escaped ("\n" of a JSON text),
// the stream leaves out the blanks, escaped or not ("\t", "%09"), that
// part of a value (whose stream is variant) begins with: they indent.
void addIndented(std::string_view part, std::string_view whole, std::string_view variant,
                 PatternMatcher::Patterns& forms, bool& asItStands) {
  if (!beginsIndent(part)) return;
  const std::string indented = streamOf(part, kAllEscapes, false, true);
  if (indented == variant) return;
  if (indented != whole) addForm(forms, indented);
  if (indented.size() < kMinForm) asItStands = true;
}

}  // namespace

bool addForms(std::string_view value, PatternMatcher::Patterns& forms, std::vector<std::string>* standing) {
  const size_t first = forms.size();
  // Whether what the stream reads of the value beside an escape of the text
  // is too short for a form: the value must be found as it stands too.
  bool asItStands = false;
  // Where the text before the value ends in the beginning of an escape
  // ("%", "%4", a backslash, "\u00", ...), the stream reads the value's
  // first bytes into it; where the value ends in one, its last ones into an
  // escape the text after it completes; after a line break it leaves out
  // the blanks the value begins with. The value is found from where such an
  // escape or blanks end, or to where the escape begins. An escape may hold
  // line breaks and their indentation, so the bytes meant are those the
  // stream does not leave out.
  size_t blanks = 0;
  while (blanks < value.size() && isBlank(byteAt(value, blanks))) ++blanks;
  constexpr size_t kLongestShape = 12;
  static_assert(std::all_of(std::begin(kEscapeShapes), std::end(kEscapeShapes),
                            [](std::string_view shape) { return shape.size() <= kLongestShape; }));
  static_assert(html::kLongestReferenceName + 2 <= kLongestShape);
  const ShapeParts& parts = shapeParts();
  const std::vector<CutBreak> cutsAtStart = cutBreaksAtStart(value);
  // The escapes that take in the value's first bytes, and its last ones.
  const auto forEachFirstTaken = [&](auto f) {
    // The escapes that take in the value's bytes from `from` on; past the
    // end of an escaped line break whose beginning the text holds (cut),
    // those that pass over such breaks.
    const auto firstTaken = [&](size_t from, std::string_view cut) {
      const std::vector<size_t> first = significant(value, from, kLongestShape);
      if (first.empty()) return;
      const auto taken = [&](const Shape& shape, size_t k) {
        if (cut.empty() || passesCutBreaks(shape)) f(Taken{first[k - 1] + 1, &shape, k, cut});
      };
      forEachPart(parts, parts.lasts[byteAt(value, first[0])], [&](const Shape& shape, size_t k) {
        if (k <= first.size() && fits(std::string_view(shape.letters).substr(shape.size() - k), value, first, 0)) {
          taken(shape, k);
        }
      });
      // Of the names HTML reads without their semicolon too, only those with
      // it: without, one could take in the first letters of nearly every
      // value ("g" of "gate..." after "&de"), and each value would hold one
      // more form for a text that writes such a name just before it.
      forEachNamedPart(value, first, true, taken);
    };
    firstTaken(0, {});
    if (blanks > 0) firstTaken(blanks, {});
    for (const CutBreak& cut : cutsAtStart) firstTaken(cut.length, cut.rest);
  };
  const std::vector<size_t> all = significant(value, 0, value.size());
  // Before the beginning of an escaped line break that the text completes.
  const std::optional<CutBreak> cutAtEnd = cutBreakAtEnd(value);
  const std::vector<size_t> beforeCut =
      cutAtEnd ? significant(value.substr(0, value.size() - cutAtEnd->length), 0, value.size()) : std::vector<size_t>{};
  const auto forEachLastTaken = [&](auto f) {
    const auto lastTaken = [&](const std::vector<size_t>& last, std::string_view cut) {
      if (last.empty()) return;
      const auto taken = [&](const Shape& shape, size_t k) {
        if (cut.empty() || passesCutBreaks(shape)) f(Taken{value.size() - last[last.size() - k], &shape, k, cut});
      };
      forEachPart(parts, parts.firsts[byteAt(value, last.back())], [&](const Shape& shape, size_t k) {
        if (k <= last.size() && fits(std::string_view(shape.letters).substr(0, k), value, last, last.size() - k)) {
          taken(shape, k);
        }
      });
      forEachNamedPart(value, last, false, taken);
    };
    lastTaken(all, {});
    if (cutAtEnd) lastTaken(beforeCut, cutAtEnd->rest);
  };
  std::vector<size_t> starts = {0};
  forEachFirstTaken([&](const Taken& t) { starts.push_back(t.at); });
  if (blanks > 0 && blanks < value.size()) starts.push_back(blanks);
  std::vector<size_t> trims = {0};
  forEachLastTaken([&](const Taken& t) { trims.push_back(t.at); });
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::sort(trims.begin(), trims.end());
  trims.erase(std::unique(trims.begin(), trims.end()), trims.end());
  // The anchors of each start and trim, worked out only where what is left
  // needs them.
  std::vector<std::pair<size_t, Anchors>> anchorsAt[2];
  const auto anchorsFor = [&](size_t at, bool front, size_t width = 1) -> const Anchors& {
    auto& known = anchorsAt[front ? 0 : 1];
    for (const auto& [place, anchors] : known) {
      if (place == at && anchors.width == width) return anchors;
    }
    known.emplace_back(at, front ? anchorsOf(value, forEachFirstTaken, at, true, width)
                                 : anchorsOf(value, forEachLastTaken, at, false, width));
    // After a line break, which the stream leaves out, the blanks a value
    // begins with are indentation.
    if (front && at == blanks) known.back().second.none = true;
    return known.back().second;
  };
  const std::string whole = streamOf(value);
  addForm(forms, whole);
  for (const size_t start : starts) {
    for (const size_t trim : trims) {
      if (start + trim == 0) {
        if (beginsEscape(byteAt(value, 0))) addIndented(value, whole, whole, forms, asItStands);
        continue;
      }
      // Escapes of the text that take in the whole value ("\\" before
      // "U0001F600") leave the stream none of it, while the text shows
      // every byte of it.
      if (start + trim >= value.size()) {
        asItStands = true;
        continue;
      }
      const std::string_view part = value.substr(start, value.size() - start - trim);
      const std::string variant = streamOf(part);
      // What is left too short, repeating or across the value's beginning
      // (overlapsWhole) stands where the escape did: beside the bytes it
      // reads, before the value's first bytes it took in, or else after its
      // last ones; as many as make a form.
      const bool shortOrRepeating = variant.size() < kMinForm || repeats(variant);
      const bool overlaps = start > 0 && variant != whole && !shortOrRepeating && overlapsWhole(variant, whole);
      const bool weak = variant != whole && (shortOrRepeating || overlaps);
      const size_t width = variant.empty() || variant.size() + 1 >= kMinForm ? 1 : kMinForm - variant.size();
      const Anchors* anchors =
          !weak ? nullptr : start > 0 ? &anchorsFor(start, true, width) : &anchorsFor(trim, false, width);
      if (anchors != nullptr && !anchors->none) {
        // Each is the value's only where the text's escape takes in its
        // bytes: held apart, with them.
        for (const std::string& beside : anchors->besides) {
          if (beside.size() + variant.size() < kMinForm) continue;
          const std::string besideBytes(1, static_cast<char>(beside.size()));
          if (start > 0 && overlaps) {
            forms.AddApart(beside + variant, kAfterFirst, besideBytes + std::string(value.substr(0, start)));
          } else if (start > 0) {
            forms.AddApart(beside + variant, kBesideFirst, value.substr(0, start));
          } else {
            forms.AddApart(variant + beside, kBesideLast, besideBytes + std::string(value.substr(value.size() - trim)));
          }
        }
        // An escape that reads as fewer bytes than make a form with what
        // is left gives none.
        if (anchors->besides.empty()) asItStands = true;
        continue;
      }
      if (variant != whole) addForm(forms, variant);
      if (variant.size() < kMinForm) asItStands = true;
      // The escape the text's backslash makes of the value's first bytes may
      // be a line break ("\" before "n\t..."). Only there: an escape that
      // reads as no layout is the anchor. The blanks a value begins with as
      // they stand are left out at the start past them.
      if (start == 0 ? beginsEscape(byteAt(value, 0)) : beginsIndent(part) && anchorsFor(start, true).none) {
        addIndented(part, whole, variant, forms, asItStands);
      }
    }
  }
  // The forms an echo writes the value in, each pattern held once; a row
  // that writes every byte of the value as the stream reads it adds none.
  const auto held = [&](std::string_view form) {
    for (size_t i = first; i < forms.size(); ++i) {
      if (forms.KindOf(i) == 0 && forms[i] == form) return;
    }
    addForm(forms, form);
  };
  // The same for a form held apart beside or after an escape of the text
  // (see kBesideFirst), which holds the escape's bytes as before: the escape
  // takes in the same bytes of the value.
  const auto heldApart = [&](size_t of, std::string_view form, uint8_t kind, std::string_view extra) {
    if (form.size() < kMinForm) return;
    for (size_t i = first; i < forms.size(); ++i) {
      if (forms.KindOf(i) == kind && forms[i] == form && forms.ExtraOf(i) == extra) return;
    }
    if (form != forms[of] || extra != forms.ExtraOf(of)) forms.AddApart(form, kind, extra);
  };
  ByteSet bytes{};
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    bytes[b / 64] |= uint64_t{1} << (b % 64);
  }
  for (size_t row = 0; row < std::size(kForms); ++row) {
    const Form& form = kForms[row];
    if (form.found != Found::kHeld && form.found != Found::kEachHeld) continue;
    if (keepsAll(row, bytes)) continue;
    if (form.found == Found::kHeld) {
      held(form.held != nullptr ? form.held(value) : streamOf(form.encode(value)));
    } else if (form.found == Found::kEachHeld) {
      for (size_t i = first, end = forms.size(); i < end; ++i) {
        const uint8_t kind = forms.KindOf(i);
        if (kind == 0) {
          held(form.held(forms[i]));
          continue;
        }
        // The escape's bytes and the rest written apart, so that the
        // pattern still says which are the escape's.
        const std::string pattern(forms[i]);
        const std::string extra(forms.ExtraOf(i));
        if (kind == kBesideFirst) {
          heldApart(i, form.held(pattern), kind, extra);
        } else if (kind == kAfterFirst) {
          const size_t width = static_cast<unsigned char>(extra[0]);
          const std::string beside = form.held(pattern.substr(0, width));
          heldApart(i, beside + form.held(pattern.substr(width)), kind,
                    std::string(1, static_cast<char>(beside.size())) + extra.substr(1));
        } else {
          const size_t width = static_cast<unsigned char>(extra[0]);
          const std::string beside = form.held(pattern.substr(pattern.size() - width));
          heldApart(i, form.held(pattern.substr(0, pattern.size() - width)) + beside, kind,
                     std::string(1, static_cast<char>(beside.size())) + extra.substr(1));
        }
      }
    }
  }
  // An echo that wraps the value at its blanks may break it inside an
  // escape its bytes make with the next line's ("%0" and "0" of "%0 0"):
  // the stream reads that escape, not a line break the search could read as
  // the blank, so the value wrapped so is held as the stream reads it, and
  // as it stands.
  if (value.find(' ') != std::string_view::npos) {
    for (const Form& form : kForms) {
      if (form.found != Found::kFolded) continue;
      const std::string wrapped = form.encode(value);
      if (!breaksAnEscape(wrapped)) continue;
      // Where that escape is the value's last bytes, the stream reads less
      // of them than the text holds: the text is found as it stands too.
      held(streamOf(wrapped));
      if (standing != nullptr && std::find(standing->begin(), standing->end(), wrapped) == standing->end()) {
        standing->push_back(wrapped);
      }
    }
  }
  // Every form with blanks is held for the loose reading too, so that it is
  // found whatever an echo made of its blanks; and every form of a value
  // with blanks, where the stream leaves some of them out (after the
  // value's own line break) and an echo writes them as bytes it keeps
  // there (a no-break space).
  std::vector<std::pair<std::string, std::string>> loosened;
  const bool withBlanks = std::any_of(value.begin(), value.end(), [&](const char& c) {
    return looseBlankAt(value, static_cast<size_t>(&c - value.data())) != 0;
  });
  // A form has blanks only where the value has some, or escapes that may
  // read as some.
  const bool mayHaveBlanks = withBlanks || std::any_of(value.begin(), value.end(), [](char c) {
    return beginsEscape(static_cast<unsigned char>(c));
  });
  for (size_t i = first; mayHaveBlanks && i < forms.size(); ++i) {
    if (forms.KindOf(i) != 0) continue;
    std::pair<std::string, std::string> loose;
    // However short without its blanks, it is as long as the form with its
    // gaps; every form has two bytes at least.
    if ((!looseOf(forms[i], loose.first, loose.second) && !withBlanks) || loose.first.size() < 2) continue;
    if (std::find(loosened.begin(), loosened.end(), loose) == loosened.end()) loosened.push_back(std::move(loose));
  }
  for (const auto& [bytes, gaps] : loosened) forms.AddApart(bytes, kLoosePattern, gaps);
  // A value that reads as too few bytes itself is not held in any form.
  return asItStands && whole.size() >= kMinForm;
}

std::span<const Form> Forms() { return kForms; }

std::string base64Of(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  uint32_t bits = 0;
  int count = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3f];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

}  // namespace tarvix::secrets::internal
