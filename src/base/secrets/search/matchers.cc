#include <algorithm>
#include <bit>
#include <limits>

#include "base/secrets/held/anchor.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/search/search.h"
#include "base/secrets/search/search_text.h"
#include "base/secrets/search/search_wide.h"

namespace tarvix::secrets {

using namespace internal;

namespace {

// Tables of 16 by the low and the high half of a byte whose bits share one
// for each byte of set, and for some others where the bytes of set have
// more than eight high halves.
void nibbleTables(const std::array<bool, 256>& set, std::array<unsigned char, 16>& lows,
                  std::array<unsigned char, 16>& highs) {
  std::array<int, 16> bitOf;
  bitOf.fill(-1);
  int bits = 0;
  for (int c = 0; c < 256; ++c) {
    if (!set[c]) continue;
    if (bitOf[c >> 4] < 0) bitOf[c >> 4] = bits++ % 8;
    highs[c >> 4] |= static_cast<unsigned char>(1u << bitOf[c >> 4]);
    lows[c & 15] |= static_cast<unsigned char>(1u << bitOf[c >> 4]);
  }
}

// The first four bytes a form begins with as quoted-printable writes it
// (a byte outside ASCII and "=" as "=" and two capital hex digits), and as
// a Q-word's text ("_" for a blank, "?" and "_" escaped too), of its UTF-8
// and, where its first characters are Latin-1's, of those bytes: the
// quads and pairs a text of them begins with, where they differ from the
// form's own.
std::vector<std::string> mailBeginnings(std::string_view form) {
  std::vector<std::string> out;
  // Most forms begin with bytes both write as they stand.
  const std::string_view first = form.substr(0, 4);
  if (std::none_of(first.begin(), first.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || c == '=' || c == ' ' || c == '?' || c == '_';
      })) {
    return out;
  }
  const std::string latin = latin1Of(form, 4);
  for (const std::string_view bytes : {first, std::string_view(latin)}) {
    if (bytes.empty() || (bytes.data() == latin.data() && form.starts_with(latin))) continue;
    for (const bool qWord : {false, true}) {
      const std::string written = quotedPrintableOf(bytes.substr(0, 4), qWord);
      if (written.size() >= 4 && written.compare(0, 4, first) != 0) out.push_back(written.substr(0, 4));
    }
  }
  return out;
}

}  // namespace

HeldForms::Matchers::Matchers(PatternMatcher::Patterns made) : patterns(std::move(made)), forms(patterns) {
  // An automaton of no form is never searched (see HeldForms::Find).
  if (forms.MaxLength() == 0) return;
  // A form held for the loose reading may be shorter than a form, its
  // gaps making up for its blanks, and is found by the stream alone (not
  // in base64 or hex): it counts for no run of encoded text, and its quad
  // is held where it has four bytes. A text of it holds a gap among its
  // first four bytes where their quad is none of the forms' (kGapByte).
  size_t shortest = std::numeric_limits<size_t>::max() / 8;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (patterns.KindOf(i) != kLoosePattern) shortest = std::min(shortest, patterns[i].size());
  }
  // Where a form held for the loose reading goes on after white space.
  std::vector<PatternMatcher::State> spaced;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (patterns.KindOf(i) != kLoosePattern) continue;
    const std::string_view bytes = patterns[i];
    const std::string_view gaps = patterns.ExtraOf(i);
    PatternMatcher::State state = PatternMatcher::kStart;
    for (size_t k = 0; k + 1 < bytes.size(); ++k) {
      state = forms.Next(state, byteAt(bytes, k));
      if (gaps[k + 1] == kSpace) spaced.push_back(state);
    }
  }
  if (!spaced.empty()) spaceMayFollow = forms.MarkedAlongFailures(spaced);
  if (shortest >= 4) {
    sizeQuads(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (patterns.KindOf(i) == kLoosePattern) {
        // Its first four symbols, a blank for the white space between two
        // bytes it must have, and its own white space after its last byte.
        const std::string_view bytes = patterns[i];
        const std::string_view gaps = patterns.ExtraOf(i);
        std::string symbols;
        for (size_t k = 0; k < bytes.size() && symbols.size() < 4; ++k) {
          if (k > 0 && gaps[k] == kSpace) symbols += ' ';
          symbols += bytes[k];
        }
        if (symbols.size() < 4 && gaps[bytes.size()] == kSpace) symbols += ' ';
        if (symbols.size() < 4) {
          looseQuads = false;
          continue;
        }
        holdQuad(symbols.substr(0, 4));
        // Where white space is its third symbol, its first three too, so
        // that a text's run of it need not be read to tell the fourth.
        if (symbols[2] == ' ') holdQuad(std::string(symbols.substr(0, 3)) + kThreeSymbols);
      } else if (patterns[i].size() >= 4) {
        holdQuad(patterns[i]);
        for (const std::string& mail : mailBeginnings(patterns[i])) {
          holdQuad(mail);
          if (mail[0] == '=') mailBeginsEscaped = true;
          const uint32_t bit = byteAt(mail, 0) << 8 | byteAt(mail, 1);
          pairs[bit >> 6] |= uint64_t{1} << (bit & 63);
        }
      }
    }
  }
  derive(shortest);
}

bool HeldForms::Matchers::BeginsLoosely(const unsigned char* bytes, size_t i, size_t size) const {
  if (!looseQuads) return true;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::array<unsigned char, 4> symbols{};
  size_t count = 0;
  bool space = false;
  for (size_t k = i; count < 4;) {
    // Too few bytes are left for any form.
    if (k >= size) return false;
    const uint32_t kind = plain[bytes[k]];
    if (kind == 0 || (kind & kBreak)) return true;
    if (kind & kGapByte) {
      const size_t length = kLooseBegun[bytes[k]] == kLooseBlank ? 1 : looseSpaceAt(text, k);
      if (length != 0) {
        if (!space && count > 0) {
          symbols[count++] = ' ';
          // The fourth symbol, or the first three, tell without the rest
          // of the run.
          if (count == 4) break;
          if (count == 3) {
            symbols[3] = static_cast<unsigned char>(kThreeSymbols);
            if (!BeginQuad(symbols.data())) return false;
          }
        }
        // White space before the first symbol is read past; a long run of
        // it is left to the reading of every byte, which reads it once,
        // where each of its bytes would read the rest of it here again.
        if (count == 0 && k - i >= kLeadingSpace) return true;
        space = true;
        k += length;
        continue;
      }
    }
    symbols[count++] = bytes[k++];
    space = false;
  }
  return BeginQuad(symbols.data());
}

namespace {

// The bits of a table of one bit for each of count held: kQuadSpread for
// each, from 1 << kFewestQuadBits up to 1 << kMostQuadBits.
uint32_t tableBits(size_t count) {
  using M = HeldForms::Matchers;
  uint32_t bits = M::kFewestQuadBits;
  while (bits < M::kMostQuadBits && (size_t{1} << bits) < M::kQuadSpread * count) ++bits;
  return bits;
}

}  // namespace

void HeldForms::Matchers::sizeSevens(size_t count) {
  const uint32_t bits = tableBits(count);
  sevenShift = 64 - bits;
  sevensHeld = 0;
  sevens.assign((size_t{1} << bits) / 64, 0);
}

void HeldForms::Matchers::holdSeven(uint64_t key) {
  const uint64_t bit = sevenBit(key, sevenShift);
  sevens[bit >> 6] |= uint64_t{1} << (bit & 63);
  ++sevensHeld;
}

HeldForms::Matchers::Matchers(Growing) : forms(PatternMatcher::Growing(kAnchorBytes)), anchors(true) {
  static_assert(kAnchorBytes >= 4);
  sizeQuads(0);
  sizeSevens(0);
}

void HeldForms::Matchers::sizeQuads(size_t count) {
  const uint32_t bits = tableBits(count);
  quadShift = 32 - bits;
  quadsHeld = 0;
  quads.assign((size_t{1} << bits) / 64, 0);
}

void HeldForms::Matchers::holdQuad(std::string_view form) {
  const uint32_t bit = QuadBit(reinterpret_cast<const unsigned char*>(form.data()));
  quads[bit >> 6] |= uint64_t{1} << (bit & 63);
  ++quadsHeld;
}

namespace {

// The anchor of key (see Anchored::KeyOf), into bytes.
std::string_view anchorOf(uint64_t key, char (&bytes)[kAnchorBytes]) {
  for (size_t k = 0; k < kAnchorBytes; ++k) bytes[k] = static_cast<char>(key >> (8 * (sizeof(key) - 1 - k)));
  return {bytes, kAnchorBytes};
}

}  // namespace

void HeldForms::Matchers::AddAnchored(std::span<const AnchoredValue> values) {
  if (anchored.last == nullptr) anchored.last = std::make_shared<Anchored::Last>();
  char bytes[kAnchorBytes];
  size_t tags = 0;
  for (const AnchoredValue& value : values) tags += value.count;
  // Where the quads would outgrow their table, it doubles at least and
  // takes every anchor again: a cost of the anchors held that each doubling
  // pays once, so that an anchor costs the same however many came before.
  const size_t coming = quadsHeld + tags;
  if ((size_t{1} << (32 - quadShift)) < kQuadSpread * coming && 32 - quadShift < kMostQuadBits) {
    sizeQuads(2 * coming);
    // The values of one anchor stand together in byKey: each anchor is
    // held (and counted in quadsHeld) once, as when it came.
    const Anchored::Key* last = nullptr;
    for (const auto& [key, index] : anchored.byKey) {
      if (last == nullptr || *last != key) holdQuad(anchorOf(key, bytes));
      last = &key;
    }
    for (const auto& quad : looseQuadsHeld) holdQuad(std::string_view(reinterpret_cast<const char*>(quad.data()), 4));
    holdUtf16Beginnings();
  }
  // The same for the anchors' seven bytes.
  if (const size_t comingSevens = sevensHeld + tags;
      (size_t{1} << (64 - sevenShift)) < kQuadSpread * comingSevens && 64 - sevenShift < kMostQuadBits) {
    sizeSevens(2 * comingSevens);
    const Anchored::Key* last = nullptr;
    for (const auto& [key, index] : anchored.byKey) {
      if (last == nullptr || *last != key) holdSeven(key);
      last = &key;
    }
  }
  bool newPairs = false;
  for (const AnchoredValue& value : values) {
    const auto index = static_cast<uint32_t>(anchored.values.size());
    anchored.values.push_back(value.value);
    anchored.longest = std::max(anchored.longest, value.value.size());
    for (size_t k = 0; k < value.count; ++k) {
      const Anchored::Key key = value.keys[k];
      const bool fresh = !anchored.byKey.contains(key);
      anchored.byKey.emplace(key, index);
      // An anchor is held as it stands once, whichever value brought it:
      // the anchor read loosely of one value may stand as it is in another,
      // and a value's keys may be one (a value of words between line
      // breaks reads the same in the stream and loosely).
      if (fresh) {
        const std::string_view anchor = anchorOf(key, bytes);
        forms.AddTag(anchor);
        holdSeven(key);
        holdQuad(anchor);
        newPairs = newPairs || !BeginPair(byteAt(anchor, 0), byteAt(anchor, 1));
      }
      if (k + 1 < value.count || !value.lastLoose) continue;
      // Read loosely, for each value: its bytes with the value's white
      // space between them, and where white space is the third symbol, the
      // first three, which tell without the rest of a run of it
      // (BeginsLoosely).
      std::array<unsigned char, 4> quads[2] = {value.quad, value.quad};
      quads[1][3] = static_cast<unsigned char>(kThreeSymbols);
      for (size_t q = 0; q < (value.quad[2] == ' ' ? 2 : 1); ++q) {
        holdQuad(std::string_view(reinterpret_cast<const char*>(quads[q].data()), 4));
        looseQuadsHeld.push_back(quads[q]);
      }
      if (value.quad[1] == ' ' && !BeginPair(value.quad[0], ' ')) {
        looseFirsts.push_back(value.quad[0]);
        newPairs = true;
      }
      if (!spaceAfterAny) newPairs = true;
      spaceAfterAny = true;
    }
  }
  // The tables are worked out from the bytes and pairs of bytes the anchors
  // begin with alone (as many as there are pairs of bytes at most): where
  // the batch's anchors begin with none that others do not, they stand.
  if (!newPairs) return;
  Matchers next(std::move(*this), kAnchorBytes);
  *this = std::move(next);
}

HeldForms::Matchers::Matchers(Matchers&& from, size_t shortest)
    : patterns(std::move(from.patterns)),
      forms(std::move(from.forms)),
      whole(std::move(from.whole)),
      anchored(std::move(from.anchored)),
      quads(std::move(from.quads)),
      quadShift(from.quadShift),
      quadsHeld(from.quadsHeld),
      looseQuadsHeld(std::move(from.looseQuadsHeld)),
      spaceAfterAny(from.spaceAfterAny),
      anchors(from.anchors),
      looseFirsts(std::move(from.looseFirsts)),
      mailBeginsEscaped(from.mailBeginsEscaped),
      sevens(std::move(from.sevens)),
      sevenShift(from.sevenShift),
      sevensHeld(from.sevensHeld) {
  derive(shortest);
}

// Text in UTF-16 (a script's, as Windows encodes it), whose base64 and hex
// decoded.h reads as UTF-8: each byte of its ASCII beside a 0, either way
// round, after a byte-order mark or none. Its first pair a form's held, its
// quad is the two bytes' with a 0 beside each, so that the first scan finds
// where such a text may hold a form at the cost of the pairs alone.
void HeldForms::Matchers::holdUtf16Beginnings() {
  // A pair a form begins with is not one of these.
  const auto mark = [&](uint32_t first, uint32_t second) {
    if (BeginPair(first, second) && !Utf16Pair(first, second)) return;
    const uint32_t bit = first << 8 | second;
    pairs[bit >> 6] |= uint64_t{1} << (bit & 63);
    const uint32_t only = Utf16PairBit(first, second);
    utf16Pairs[only >> 6] |= uint64_t{1} << (only & 63);
  };
  // Set without counting them among quadsHeld: they are as many as the
  // pairs, and held again where the table grows.
  const auto quad = [&](std::array<unsigned char, 4> bytes) {
    const uint32_t bit = QuadBit(bytes.data());
    quads[bit >> 6] |= uint64_t{1} << (bit & 63);
  };
  mark(0xff, 0xfe);
  mark(0xfe, 0xff);
  // The pairs of printable ASCII: the row of a's pairs is four words, of
  // which the second holds those of 0x40 to 0x7f and the first those from
  // 0x20.
  for (uint32_t a = 0x20; a < 0x7f; ++a) {
    for (uint32_t word = a << 2; word < (a << 2) + 2; ++word) {
      uint64_t bits = pairs[word];
      if (word == a << 2) bits &= ~uint64_t{0} << 32;
      if (word == (a << 2) + 1) bits &= ~uint64_t{0} >> 1;
      for (; bits != 0; bits &= bits - 1) {
        const auto x = static_cast<unsigned char>(a);
        const auto y = static_cast<unsigned char>((word & 3) << 6 | static_cast<uint32_t>(std::countr_zero(bits)));
        mark(a, 0);
        mark(0, a);
        if (quads.empty()) continue;
        quad({x, 0, y, 0});
        quad({0, x, 0, y});
        quad({0xff, 0xfe, x, 0});
        quad({0xfe, 0xff, 0, x});
      }
    }
  }
}

void HeldForms::Matchers::derive(size_t shortest) {
  loose = spaceAfterAny;
  for (size_t i = 0; i < patterns.size() && !loose; ++i) loose = patterns.KindOf(i) == kLoosePattern;
  const auto mark = [&](uint32_t first, uint32_t second) {
    const uint32_t bit = first << 8 | second;
    pairs[bit >> 6] |= uint64_t{1} << (bit & 63);
  };
  forms.ForEachPair([&](unsigned char first, unsigned char second) { mark(first, second); });
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    begins[b] = forms.Next(PatternMatcher::kStart, b) != PatternMatcher::kStart || (b == '=' && mailBeginsEscaped);
    if (!beginsEscape(b)) {
      const int kind = isLineBreak(b) ? kBreak : isBlank(b) ? kBlank : kPlain;
      plain[b] = packedKind(static_cast<uint32_t>(kind) | (begins[b] ? kBegins : 0), base64Value(b), hexValue(b));
      if (base64Value(b) >= 0 && !begins[b]) plain[b] |= (hexValue(b) >= 0 ? kHexLetter : kLetter) | kCounted;
      if (loose && kLooseBegun[b] != 0) plain[b] |= kGapByte;
    }
    passed[b] = !begins[b] && plain[b] == kPlain && b != '=';
    endsRuns[b] = plain[b] == kPlain ? kEndsRuns : (plain[b] & kBlank) != 0 ? kEndsAfterLetter : 0;
    base64Values[b] = static_cast<uint8_t>(base64Value(b) >= 0 ? base64Value(b) : 64);
  }
  for (uint32_t x = 0; x < 64; ++x) {
    for (uint32_t y = 0; y < 64; ++y) {
      groupBegins[x << 6 | y] = static_cast<uint8_t>((begins[(x << 2 | y >> 4) & 0xff] ? 1 : 0) |
                                                     (begins[((x & 15) << 4 | y >> 2) & 0xff] ? 2 : 0) |
                                                     (begins[((x & 3) << 6 | y) & 0xff] ? 4 : 0));
    }
  }
  fewGroupBegins = std::count(groupBegins.begin(), groupBegins.end(), 0) >= 3 * 4096 / 4;
  base64Run = std::max<size_t>((4 * shortest + 2) / 3, 1);
  hexRun = std::max<size_t>(2 * shortest, 1);
  for (int c = 0; c < 256; ++c) {
    if (!begins[c]) continue;
    for (const uint32_t lineBreak : {'\n', '\r'}) {
      mark(static_cast<uint32_t>(c), lineBreak);
      mark(lineBreak, static_cast<uint32_t>(c));
    }

  }
  holdUtf16Beginnings();
  // The loose reading reads any white space of the text where a form has
  // some after its first byte.
  std::vector<unsigned char> spacedFirsts = looseFirsts;
  for (size_t i = 0; loose && i < patterns.size(); ++i) {
    if (patterns.KindOf(i) == kLoosePattern && patterns.ExtraOf(i)[1] == kSpace) spacedFirsts.push_back(byteAt(patterns[i], 0));
  }
  for (const unsigned char first : spacedFirsts) {
    for (int space = 0; space < 256; ++space) {
      if (kLooseBegun[space] != 0) mark(first, static_cast<uint32_t>(space));
    }
  }
  // The tables of the blocks take the pairs whole.
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (!beginsEscape(b) && !begins[b]) continue;
    if (stopCount == kMaxStops) {
      stopCount = 0;
      break;
    }
    stops[stopCount++].bytes.fill(b);
  }
  // However many pairs the forms begin with (most pairs of a digit and a
  // letter, where many anchors are held): a stop is read on only where the
  // quads, which grow with the forms, let it, so the blocks pay as well.
#if defined(__SSE2__)
  readsBlocks = stopCount > 0;
#endif
  if (readsBlocks) {
    stopPairs = pairs;
    const auto stop = [&](uint32_t first, uint32_t second) {
      const uint32_t bit = first << 8 | second;
      stopPairs[bit >> 6] |= uint64_t{1} << (bit & 63);
    };
    for (size_t k = 0; k < stopCount; ++k) {
      const unsigned char b = stops[k].bytes[0];
      if (beginsEscape(b)) {
        for (size_t word = 0; word < 4; ++word) stopPairs[(size_t{b} << 8 >> 6) + word] = ~uint64_t{0};
        continue;
      }
      for (const unsigned char next : kEscapeIntroducers) stop(b, next);
      for (const unsigned char next : {'\n', '\r'}) stop(b, next);
    }
    triples.assign((size_t{1} << 18) / 64, 0);
    // The characters whose bits a pair does not take count as any: as the
    // last character's low bits, some bits in a row of one word.
    const auto set = [&](uint32_t x, uint32_t y, uint32_t z, uint64_t ones) {
      const uint32_t bit = (x & 63) << 12 | (y & 63) << 6 | (z & 63);
      triples[bit >> 6] |= ones << (bit & 63);
    };
    const auto setPair = [&](uint32_t a, uint32_t b) {
      // The first and second byte of a group, the second and third, the
      // third and the next group's first.
      set(a >> 2, (a & 3) << 4 | b >> 4, (b & 15) << 2, 0xf);
      for (uint32_t t = 0; t < 4; ++t) set(t << 4 | a >> 4, (a & 15) << 2 | b >> 6, b, 1);
      set(a, b >> 2, (b & 3) << 4, 0xffff);
    };
    for (uint32_t word = 0; word < pairs.size(); ++word) {
      for (uint64_t bits = pairs[word]; bits != 0; bits &= bits - 1) {
        const uint32_t pair = word << 6 | static_cast<uint32_t>(std::countr_zero(bits));
        setPair(pair >> 8, pair & 0xff);
      }
    }
    // What base64 decodes is read for escapes too (a JSON text's "R\u0026D"):
    // a form's first byte before a backslash may begin one there.
    for (int c = 0; c < 256; ++c) {
      if (begins[c] && !beginsEscape(static_cast<unsigned char>(c))) setPair(static_cast<uint32_t>(c), '\\');
    }
    if (hasWide()) {
      std::array<bool, 256> stopBytes{};
      for (size_t k = 0; k < stopCount; ++k) stopBytes[stops[k].bytes[0]] = true;
      nibbleTables(stopBytes, stopLows, stopHighs);
      std::array<bool, 256> escapes{};
      std::array<bool, 256> follows{};
      for (size_t k = 0; k < stopCount; ++k) {
        const unsigned char b = stops[k].bytes[0];
        if (beginsEscape(b)) {
          escapes[b] = true;
          continue;
        }
        // Its row of the pairs: four words.
        for (size_t word = 0; word < 4; ++word) {
          for (uint64_t bits = stopPairs[(size_t{b} << 8 >> 6) + word]; bits != 0; bits &= bits - 1) {
            follows[word * 64 + static_cast<size_t>(std::countr_zero(bits))] = true;
          }
        }
      }
      nibbleTables(escapes, escapeLows, escapeHighs);
      nibbleTables(follows, followLows, followHighs);
      // A word of triples is the first two characters' values.
      std::array<bool, 64> firstValues{};
      std::array<bool, 64> secondValues{};
      for (size_t word = 0; word < triples.size(); ++word) {
        if (triples[word] == 0) continue;
        firstValues[word >> 6] = true;
        secondValues[word & 63] = true;
      }
      // Only bytes from 0x20 to 0x7f are base64 characters in a block: six
      // high halves, a bit of the tables each, so that no two share one.
      std::array<bool, 256> firsts{};
      std::array<bool, 256> seconds{};
      for (int c = 0x20; c < 0x80; ++c) {
        firsts[c] = base64Values[c] >= 64 || firstValues[base64Values[c]];
        seconds[c] = base64Values[c] >= 64 || secondValues[base64Values[c]];
      }
      nibbleTables(firsts, tripleFirstLows, tripleFirstHighs);
      nibbleTables(seconds, tripleSecondLows, tripleSecondHighs);
      wide = true;
    }
  }
}

}  // namespace tarvix::secrets
