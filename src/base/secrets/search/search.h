// The search of a text for the held forms: one pass over the text reads
// its stream (escapes.h), loosely too where forms have blanks, and, at
// once, the bytes its runs of base64 and hex give, and steps one automaton
// of the forms (forms.h) with each. Most of a text can hold none: it is
// read 64 bytes at a time, and byte by byte only around an escape, a byte
// that begins a form, and a run of base64 or hex long enough to hold one
// whose bytes may begin one.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/secrets/search/byte_kinds.h"
#include "base/secrets/search/pattern_matcher.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::secrets {

// One automaton holds every held value as the stream of a text reads it
// (see HeldForms::Find); the encoded forms cost it nothing, as the search
// decodes them: it reads the stream's base64 at each of the four places a
// group of four characters can start, and the text's hex at each of two,
// and steps the same automaton with the bytes those give.
struct HeldForms::Matchers {
  // The automaton of the forms made.
  explicit Matchers(PatternMatcher::Patterns made);
  // The automaton of anchors (see Anchored), which takes more of them at
  // any time (AddAnchored).
  struct Growing {};
  explicit Matchers(Growing);
  // A value held by its anchors (anchor.h): one of letters and digits, or
  // those of a spaced anchor, the last read loosely where its words are
  // joined by white space (its bytes without the white space between them,
  // whose first four symbols are quad, a blank for the white space of the
  // value between two).
  struct AnchoredValue {
    std::string_view value;
    std::array<uint64_t, 4> keys{};
    size_t count = 1;
    bool lastLoose = false;
    std::array<unsigned char, 4> quad{};
  };
  // Adds to a growing automaton values with the keys of their anchors, and
  // works out the tables below again, at a cost that does not grow with
  // the anchors held.
  void AddAnchored(std::span<const AnchoredValue> values);
  // The automaton and the values of from, with the tables below worked out
  // from them, the quads taken as they are.
  Matchers(Matchers&& from, size_t shortest);
  // Sets the bit of quads of form's first four bytes.
  void holdQuad(std::string_view form);
  // Works out the tables below from the automaton, whose shortest form is
  // shortest bytes long, and the quads.
  void derive(size_t shortest);
  // Holds the pairs and quads that text in UTF-16 begins with where its
  // first two characters begin a form, from the pairs held (see there).
  void holdUtf16Beginnings();

  // The forms it was built from, to build a merged automaton without
  // making them again, and the gaps of those held for the loose reading.
  PatternMatcher::Patterns patterns;
  PatternMatcher forms;
  // The values longer than SecretRegistry::kMaxFormBytes, and their base64,
  // found as they stand only (see there); and the values found as they
  // stand besides in their forms (see addForms).
  struct Whole {
    std::vector<std::string> values;
    // Whether values[i] is base64, which an encoder may wrap: line breaks
    // and the blanks that indent the next line may stand between its
    // characters.
    std::vector<bool> wraps;
    // Each value by its first eight bytes, and a filter of those, so that
    // a text is read once for all of them and a value is compared only
    // where a text holds its first bytes.
    std::unordered_multimap<uint64_t, uint32_t> byKey;
    std::vector<uint64_t> filter;

    void Add(std::string value, bool wrapped);
    void Find(std::string_view text, SecretRuns& runs) const;
  } whole;
  // Values held by their anchors (anchor.h), in the forms of the others:
  // a growing automaton holds the anchors as tags, and where the search of
  // a text finds some, the text is searched again for the forms of the
  // values they belong to. What is kept of a value is its anchor (the
  // values are the registry's, which keeps them for as long as it lives).
  struct Anchored {
    // An anchor's bytes as a number.
    using Key = uint64_t;
    static Key KeyOf(std::string_view anchor);
    std::vector<std::string_view> values;
    // The bytes of the longest of values.
    size_t longest = 0;
    // The indices of values by the keys of their anchors.
    std::unordered_multimap<Key, uint32_t> byKey;

    // Adds to runs the forms, in text, of the values whose anchors the
    // search found there (hits).
    void Find(std::string_view text, const std::vector<std::string>& hits, SecretRuns& runs) const;
    // The automaton of the forms of the few values a text named last, for
    // the next that names the same (the lines of one message, the records
    // of one call); made with the first batch.
    struct Last {
      std::mutex mutex;
      std::vector<uint32_t> named;
      std::shared_ptr<const Matchers> matchers;
    };
    std::shared_ptr<Last> last;
    static constexpr size_t kMostLast = 16;
  } anchored;
  // The bytes that begin no form, no escape, no encoded text and are never
  // left out: passed over while no form has begun.
  std::array<bool, 256> passed{};
  // The bytes that begin a form: where none has begun, a byte an encoded
  // text gives that is not one of these changes nothing.
  std::array<bool, 256> begins{};
  // The pairs of bytes a form begins with, and those of a byte that begins
  // one and a line break, either way round, which the stream of an encoded
  // text may leave out between them.
  std::vector<uint64_t> pairs = std::vector<uint64_t>(1024, 0);
  bool BeginPair(uint32_t first, uint32_t second) const {
    const uint32_t bit = (first & 0xff) << 8 | (second & 0xff);
    return (pairs[bit >> 6] >> (bit & 63)) & 1;
  }
  // Of those, the pairs held only for text in UTF-16 (a byte beside a 0,
  // either way round, and a byte-order mark), by Utf16PairBit: one begins a
  // form only where the quad from it is held too.
  static uint32_t Utf16PairBit(uint32_t first, uint32_t second) {
    first &= 0xff;
    second &= 0xff;
    if (second == 0) return first;
    if (first == 0) return 256 | second;
    if (first == 0xff && second == 0xfe) return 512;
    return first == 0xfe && second == 0xff ? 513 : 0;
  }
  bool Utf16Pair(uint32_t first, uint32_t second) const {
    const uint32_t bit = Utf16PairBit(first, second);
    return (utf16Pairs[bit >> 6] >> (bit & 63)) & 1;
  }
  std::array<uint64_t, 9> utf16Pairs{};
  // The first four bytes of the forms (and of the anchors), hashed to one
  // bit each, so that a byte that begins a form with the byte after it is
  // read as one only where the two after those go on with a form too;
  // empty where a form is shorter. It has 1 << (32 - quadShift) bits, at
  // least kQuadSpread for each quad held (quadsHeld) up to 1 <<
  // kMostQuadBits, so that no more than about one in kQuadSpread of a
  // text's quads pass it however many forms are held.
  std::vector<uint64_t> quads;
  uint32_t quadShift = 16;
  size_t quadsHeld = 0;
  // The quads of the anchors read loosely, to hold them again as the table
  // grows.
  std::vector<std::array<unsigned char, 4>> looseQuadsHeld;
  static constexpr size_t kQuadSpread = 64;
  static constexpr uint32_t kFewestQuadBits = 16;
  static constexpr uint32_t kMostQuadBits = 24;
  // Makes quads large enough for count quads, empty of any; and sevens.
  void sizeQuads(size_t count);
  void sizeSevens(size_t count);
  void holdSeven(uint64_t key);
  uint32_t QuadBit(const unsigned char* at) const {
    uint32_t key = 0;
    std::memcpy(&key, at, sizeof key);
    return (key * 0x9e3779b1u) >> quadShift;
  }
  bool BeginQuad(const unsigned char* at) const {
    const uint32_t bit = QuadBit(at);
    return (quads[bit >> 6] >> (bit & 63)) & 1;
  }
  // The bytes the search passes over where no form has begun, unless an
  // encoded text they end gives a byte that begins one: 0 for other bytes,
  // else kPlain, kBreak or kBlank with the value of a base64 character plus
  // one in the low bits and the value of a hex digit plus one from bit 8;
  // kBegins where the byte begins a form.
  std::array<uint32_t, 256> plain{};
  // The bytes that end both runs, of base64 characters and hex digits
  // (kEndsRuns: those of plain that are themselves alone), and those that
  // end them after a base64 character that is no hex digit (blanks).
  static constexpr uint8_t kEndsRuns = 1;
  static constexpr uint8_t kEndsAfterLetter = 2;
  std::array<uint8_t, 256> endsRuns{};
  // For two base64 characters x and y in a row (x << 6 | y), whether the
  // byte each of the three ways they can share one (x << 2 | y >> 4,
  // (x & 15) << 4 | y >> 2, (x & 3) << 6 | y) begins a form: bits 1, 2, 4.
  // The search keeps these bits of the characters it read, and so asks for
  // a group's bytes only where one of them begins a form.
  std::array<uint8_t, 4096> groupBegins{};
  // Whether few pairs of characters have bits in groupBegins: where most
  // do (many values held), asking for them only costs. The byte reading
  // then asks for the groups (bench/README.md, readings: "groups asked"),
  // else it reads each ("groups read").
  bool fewGroupBegins = false;
  // The fewest base64 characters and hex digits a run of them has where it
  // holds a form: the n bytes of the shortest form are 8n bits of the run,
  // all of which a byte needs to be read, so 4n/3 characters (rounded up)
  // at least, and 2n digits. A shorter run is only counted, and its groups
  // are decoded only once it grows this long.
  size_t base64Run = 1;
  size_t hexRun = 1;
  // Most of a text is read 64 bytes at a time (Search::skipBlocks), which
  // stops at the bytes that begin an escape or a form (the stops). Where
  // more bytes begin a form than it compares at once, or the processor
  // compares no 16 bytes at once, it is not used: every byte is read.
  bool readsBlocks = false;
  // Whether forms are held for the loose reading (forms with white space):
  // else the search does not read loosely. Then the quads hold the first
  // four symbols of each of those, a byte or the white space between two
  // (as a blank), which a text's bytes are asked for where white space
  // stands among them (BeginsLoosely); where one has fewer than four
  // (looseQuads false), a byte that begins a form may begin one wherever
  // white space stands among the three after it.
  bool loose = false;
  bool looseQuads = true;
  // The states of the automaton where white space may follow in a form
  // held for the loose reading: in any other, a blank ends every form that
  // has begun.
  std::vector<uint64_t> spaceMayFollow;
  bool SpaceMayFollow(PatternMatcher::State s) const {
    return spaceAfterAny || (s < 64 * spaceMayFollow.size() && ((spaceMayFollow[s >> 6] >> (s & 63)) & 1));
  }
  // Where anchors are read loosely (AnchoredValue), white space may follow
  // in any state, and their first bytes begin a pair with it where their
  // second symbol is white space (looseFirsts).
  bool spaceAfterAny = false;
  // Whether this is the growing automaton of anchors: its states know their
  // depth, and sevens holds every anchor, so that the search asks where one
  // may begin by its seven bytes (AnchorGate).
  bool anchors = false;
  std::vector<unsigned char> looseFirsts;
  // Whether a form's quoted-printable or Q-word text begins with "=" (the
  // form's first byte is outside ASCII): "=" is then a byte a form may
  // begin at.
  bool mailBeginsEscaped = false;
  // Whether a form may begin at bytes[i] of a text of size bytes (a byte
  // that begins one, a pair of which the next byte ends), where white space
  // of the loose reading stands among the three after it: the text's
  // symbols from there, its bytes and its runs of white space, are the
  // first four of a form's. True where they are not known so (a line break
  // or an escape among them).
  [[gnu::noinline]] bool BeginsLoosely(const unsigned char* bytes, size_t i, size_t size) const;
  // The anchors held, their seven bytes hashed to one bit each (an anchor's
  // key, Anchored::KeyOf), at least kQuadSpread bits for each up to 1 <<
  // kMostQuadBits, so that where thousands of anchors begin with nearly
  // every three letters, the search asks for few places.
  std::vector<uint64_t> sevens;
  uint32_t sevenShift = 64;
  size_t sevensHeld = 0;
  static uint64_t sevenBit(uint64_t key, uint32_t shift) { return (key * 0x9e3779b97f4a7c15) >> shift; }
  bool Seven(uint64_t key) const {
    const uint64_t bit = sevenBit(key, sevenShift);
    return (sevens[bit >> 6] >> (bit & 63)) & 1;
  }
  // The fourth byte of the quad of a form's first three symbols, where the
  // third is white space.
  static constexpr char kThreeSymbols = '\0';
  // The most bytes of white space BeginsLoosely reads before a text's first
  // symbol.
  static constexpr size_t kLeadingSpace = 4;
  static constexpr size_t kMaxStops = 40;
  // Each of them 16 times, to compare 16 bytes of a text with at once.
  struct alignas(16) Stop {
    std::array<unsigned char, 16> bytes;
  };
  std::array<Stop, kMaxStops> stops{};
  size_t stopCount = 0;
  // Whether the processor reads 32 bytes at once, and looks bytes up in a
  // table of 16 by their halves (nibbles): then the stops are known so (a
  // byte is one where the bits the table of its low half gives and those of
  // its high half share one), and so are the bytes that begin an escape and
  // those after which a stop may make the search read on byte by byte (see
  // stopPairs), so that only those stops are asked for.
  bool wide = false;
  alignas(16) std::array<unsigned char, 16> escapeLows{};
  alignas(16) std::array<unsigned char, 16> escapeHighs{};
  alignas(16) std::array<unsigned char, 16> followLows{};
  alignas(16) std::array<unsigned char, 16> followHighs{};
  alignas(16) std::array<unsigned char, 16> stopLows{};
  alignas(16) std::array<unsigned char, 16> stopHighs{};
  // The characters that may stand first, and second, in a triple held in
  // triples (and the bytes the scalar search reads as no base64 character):
  // most runs of letters in a text begin none, and are not looked up.
  alignas(16) std::array<unsigned char, 16> tripleFirstLows{};
  alignas(16) std::array<unsigned char, 16> tripleFirstHighs{};
  alignas(16) std::array<unsigned char, 16> tripleSecondLows{};
  alignas(16) std::array<unsigned char, 16> tripleSecondHighs{};
  // The pairs of bytes at which a stop makes the search read byte by byte:
  // a pair a form begins with, an escape's first byte and any byte, a byte
  // that begins a form and an escape or a line break.
  std::vector<uint64_t> stopPairs;
  bool StopPair(unsigned char first, unsigned char second) const {
    const uint32_t bit = uint32_t{first} << 8 | second;
    return (stopPairs[bit >> 6] >> (bit & 63)) & 1;
  }
  // For three base64 characters in a row (their values, the first
  // highest), whether a pair of bytes a form begins with lies in the bits
  // they give, in any of the places they can have in a group (the last
  // byte of a group and the first of the next take bits of four: the
  // first's two low bits count as any). One bit each.
  std::vector<uint64_t> triples;
  // The value of each base64 character, 64 for other bytes.
  std::array<uint8_t, 256> base64Values{};
};

// The values held by their anchors: one growing automaton, to which the
// registry adds the anchors of each batch as it comes while searches on
// other threads read it (under the lock, shared by the searches).
struct HeldForms::Anchors {
  mutable std::shared_mutex mutex;
  Matchers matchers{Matchers::Growing{}};
};

namespace internal {

// The ways the search can read a text, fastest first, each a row of the
// bench (bench/README.md, readings): 64 bytes a step, looking 32 bytes at
// once up by their nibbles where the processor can (kWide, "wide", which
// first reads the text 32 bytes at a time for the first place where a form
// may begin, and reads on from a little before there only), comparing 16
// bytes at once with each byte that stops it (kCompared, "compared"); and
// every byte one at a time (kEveryByte, "every byte"), as around an escape
// or a form, and where the processor compares no 16 bytes at once. All of
// them find the same runs. What each saves on which text: bench/README.md.
enum class Reading { kWide, kCompared, kEveryByte };
inline constexpr Reading kReadings[] = {Reading::kWide, Reading::kCompared, Reading::kEveryByte};

// How the byte reading takes the groups of four characters of a run of
// base64: as the held forms make it (kAsMade), asking for a group only
// where the bits of its characters may begin a form (kAsked, "groups
// asked"), or reading each (kRead, "groups read").
enum class Groups { kAsMade, kAsked, kRead };

// m, reading texts no faster than reading, its groups taken as groups: for
// the tests, the fuzz target and the figures of each way (a way the
// processor lacks is left as m has it).
HeldForms::Matchers ReadingBy(const HeldForms::Matchers& m, Reading reading, Groups groups = Groups::kAsMade);

// The runs where text holds the forms of m, found as HeldForms::Find finds
// them.
SecretRuns SearchOf(const HeldForms::Matchers& m, std::string_view text);

}  // namespace internal

}  // namespace tarvix::secrets
