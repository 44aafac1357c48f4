#include "base/secrets/held/beside.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/html/references.h"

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

}  // namespace


bool repeats(std::string_view form) {
  // A piece of p bytes repeats where the form is itself p bytes on; p is
  // where its first byte stands again.
  if (form.empty()) return false;
  for (size_t p = form.find(form[0], 1); p != std::string_view::npos && 2 * p <= form.size(); p = form.find(form[0], p + 1)) {
    if (form.substr(p) == form.substr(0, form.size() - p)) return true;
  }
  return false;
}

bool overlapsWhole(std::string_view variant, std::string_view whole) {
  constexpr size_t kMostRead = std::tuple_size_v<decltype(Decoded::bytes)>;
  if (variant.empty() || whole.empty()) return false;
  const size_t most = std::min(variant.size() - 1, whole.size());
  for (size_t k = variant.size() > kMostRead ? variant.size() - kMostRead : 1; k <= most; ++k) {
    if (variant[variant.size() - k] == whole.front() && variant.ends_with(whole.substr(0, k))) return true;
  }
  return false;
}

// The bytes beside, width bytes each, of the escapes of forEachTaken that
// take in the value's bytes up to (or from) at.
template <typename ForEachTaken>
Besides Edges::besidesOf(ForEachTaken forEachTaken, size_t at, bool front, size_t width) const {
  const std::string_view value = value_;
  Besides besides;
  besides.width = width;
  forEachTaken([&](const Taken& t) {
    if (t.at != at || besides.none) return;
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
      if (d.end == escaped.size() && d.count > 0) besides.Add(d, front);
    });
    if (!tried) besides.none = true;
  });
  return besides;
}


namespace {

// The longest shape of an escape, in letters: an escape takes in no more
// of a value's bytes.
constexpr size_t kMostTaken = 12;
static_assert(std::all_of(std::begin(kEscapeShapes), std::end(kEscapeShapes),
                          [](std::string_view shape) { return shape.size() <= kMostTaken; }));
static_assert(html::kLongestReferenceName + 2 <= kMostTaken);

}  // namespace

Edges::Edges(std::string_view value)
    : value_(value),
      cutsAtStart_(cutBreaksAtStart(value)),
      all_(significant(value, 0, value.size())),
      cutAtEnd_(cutBreakAtEnd(value)) {
  while (blanks_ < value.size() && isBlank(byteAt(value, blanks_))) ++blanks_;
  if (cutAtEnd_) beforeCut_ = significant(value.substr(0, value.size() - cutAtEnd_->length), 0, value.size());
  starts_ = {0};
  forEachFirstTaken([&](const Taken& t) { starts_.push_back(t.at); });
  if (blanks_ > 0 && blanks_ < value.size()) starts_.push_back(blanks_);
  trims_ = {0};
  forEachLastTaken([&](const Taken& t) { trims_.push_back(t.at); });
  for (std::vector<size_t>* places : {&starts_, &trims_}) {
    std::sort(places->begin(), places->end());
    places->erase(std::unique(places->begin(), places->end()), places->end());
  }
}

// The escapes that take in the value's first bytes: from its first byte,
// from past the blanks it begins with, and past the end of an escaped line
// break whose beginning the text holds (cut), those that pass over such
// breaks.
template <typename F>
void Edges::forEachFirstTaken(F f) const {
  const std::string_view value = value_;
  const ShapeParts& parts = shapeParts();
  const auto firstTaken = [&](size_t from, std::string_view cut) {
    const std::vector<size_t> first = significant(value, from, kMostTaken);
    if (first.empty()) return;
    const auto taken = [&](const Shape& shape, size_t k) {
      if (cut.empty() || passesCutBreaks(shape)) f(Taken{first[k - 1] + 1, &shape, k, cut});
    };
    forEachPart(parts, parts.lasts[byteAt(value, first[0])], [&](const Shape& shape, size_t k) {
      if (k > first.size() || !fits(std::string_view(shape.letters).substr(shape.size() - k), value, first, 0)) return;
      // A reference that ends in its digits (without its semicolon) reads as
      // many as stand: it takes in the value's up to the first byte that is
      // none.
      const char last = shape.letters.back();
      if ((kEscapesBegun[static_cast<unsigned char>(shape.letters[0])] & kReferences) != 0 && baseOf(last) != 0 &&
          k < first.size() && fitsShape(last, byteAt(value, first[k]))) {
        return;
      }
      taken(shape, k);
    });
    // Of the names HTML reads without their semicolon too, only those with
    // it: without, one could take in the first letters of nearly every
    // value ("g" of "gate..." after "&de"), and each value would hold one
    // more form for a text that writes such a name just before it.
    forEachNamedPart(value, first, true, taken);
  };
  firstTaken(0, {});
  if (blanks_ > 0) firstTaken(blanks_, {});
  for (const CutBreak& cut : cutsAtStart_) firstTaken(cut.length, cut.rest);
}

// The escapes that take in the value's last bytes, and those before the
// beginning of an escaped line break that the text completes.
template <typename F>
void Edges::forEachLastTaken(F f) const {
  const std::string_view value = value_;
  const ShapeParts& parts = shapeParts();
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
  lastTaken(all_, {});
  if (cutAtEnd_) lastTaken(beforeCut_, cutAtEnd_->rest);
}

const Besides& Edges::BesidesOf(size_t at, bool front, size_t width) {
  auto& known = besides_[front ? 0 : 1];
  for (const auto& [place, besides] : known) {
    if (place == at && besides.width == width) return besides;
  }
  known.emplace_back(at, front ? besidesOf([&](auto f) { forEachFirstTaken(f); }, at, true, width)
                               : besidesOf([&](auto f) { forEachLastTaken(f); }, at, false, width));
  // After a line break, which the stream leaves out, the blanks a value
  // begins with are indentation.
  if (front && at == blanks_) known.back().second.none = true;
  return known.back().second;
}

}  // namespace tarvix::secrets::internal
