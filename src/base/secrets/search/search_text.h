// One search of a text for the held forms of a HeldForms::Matchers: one
// class, Search, whose ways of reading a text live in files of their own,
// each named by its row of the bench (bench/README.md, readings):
//   search_bytes.cc   every byte one at a time ("every byte"): the stream,
//                     its base64 and hex, and the line breaks an echo
//                     wrapped a value at, around an escape or a form; the
//                     groups of four characters of a run of base64 asked
//                     for where they may begin a form ("groups asked") or
//                     each read ("groups read");
//   search_blocks.cc  most of a text 64 bytes a step, up to where the byte
//                     reading must read, its bytes told apart 32 at once by
//                     their nibbles ("wide") or 16 at once by comparing them
//                     ("compared");
//   search_wide.cc    before the search, the first place where a form may
//                     begin, 32 bytes at a time (part of "wide").
// internal::Reading and internal::Groups (search.h) force each way, for the
// tests, the fuzz target and the bench.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/held/anchor.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/loose_channel.h"
#include "base/secrets/readings/stream_readings.h"
#include "base/secrets/search/byte_kinds.h"
#include "base/secrets/search/channel.h"
#include "base/secrets/search/pattern_matcher.h"
#include "base/secrets/search/search.h"

namespace tarvix::secrets::internal {



// A character of an encoded text: its value and where it stands.
struct Digit {
  uint32_t value;
  size_t begin;
  size_t end;
};

// m.BeginsLoosely, where mostly a blank after two bytes tells at once: the
// quad of their three symbols is none of the forms'.
[[gnu::always_inline]] inline bool beginsLoosely(const HeldForms::Matchers& m, const unsigned char* bytes, size_t i,
                                                 size_t size) {
  if (m.looseQuads && i + 2 < size) {
    const uint32_t second = m.plain[bytes[i + 1]];
    if (second != 0 && (second & (kGapByte | kBreak)) == 0 && kLooseBegun[bytes[i + 2]] == kLooseBlank) {
      const std::array<unsigned char, 4> three = {bytes[i], bytes[i + 1], ' ',
                                                  static_cast<unsigned char>(HeldForms::Matchers::kThreeSymbols)};
      if (!m.BeginQuad(three.data())) return false;
    }
  }
  return m.BeginsLoosely(bytes, i, size);
}

// How the blocks (search_blocks.cc) tell the 64 bytes of a block apart: 32
// at once by their nibbles (kWide, "wide") or 16 at once by comparing them
// (kCompared, "compared").
enum class BlockWay { kWide, kCompared };

// One search of a text for the forms of Matchers.
class Search {
 public:
  // With hits, the anchors found go there too (see Channel).
  Search(const HeldForms::Matchers& m, std::string_view text, std::vector<std::string>* hits = nullptr)
      : Search(m, text, hits, Rings{capacityFor(m.forms, text.size())}) {}

  // Adds the runs found to runs. Every byte that may hold more than the
  // blocks tell is read here one at a time (readings: "every byte", where
  // the blocks are not read).
  void Run(SecretRuns& runs);

 private:
  static constexpr size_t npos = std::string_view::npos;

  // The size of the channels' rings.
  struct Rings {
    size_t capacity;
  };
  Search(const HeldForms::Matchers& m, std::string_view text, std::vector<std::string>* hits, Rings rings)
      : m_(m),
        blocks_(m.readsBlocks),
        hits_(hits),
        text_(text),
        gate_(m, text),
        stream_(rings.capacity, hits, m, text, m.anchors ? &gate_ : nullptr),
        base64_{Channel(rings.capacity, hits, &m.patterns), Channel(rings.capacity, hits, &m.patterns),
                Channel(rings.capacity, hits, &m.patterns), Channel(rings.capacity, hits, &m.patterns)},
        hex_{Channel(rings.capacity, hits, &m.patterns), Channel(rings.capacity, hits, &m.patterns)} {}

  // Where an escape of the text ends inside a run of base64 characters, the
  // stream reads the escape's characters as another byte, and its run
  // misses them: an escape the text left unfinished ("%2", "%a", "\\u00a",
  // "\\xa") that the first characters of a value's base64 complete
  // ("%2cGEic3Mg...") takes those in. The run is searched as the text holds
  // it as well, from the escape's characters after its first byte to where
  // the run ends, where it is long enough to hold a form. An escape's first
  // byte is no base64 character, so the runs searched so apart from the
  // stream do not overlap. Past the escape's characters and the group of
  // four they begin, the run gives the bytes the stream's run gives at one
  // of its four places (the stream leaves out no character of the run
  // there): only a form that begins in those is the text's alone, so the
  // run is read as far as such a form reaches, and a text with an escape
  // in every line of a long run reads each character of it twice at most.
  // Whether the escape at [begin, end) may end inside such a run: where it
  // ends in a base64 character, one follows, and the byte at which the
  // shortest run that holds a form would end may be in the run.
  inline bool mayEndInRawRun(size_t begin, size_t end) const;
  // Whether YAML's fold stands among the bytes an escape at `at` may take
  // in (see StreamReadings::FoldedEscape).
  bool foldNear(size_t at) const;
  [[gnu::noinline]] void searchRawRun(size_t begin, size_t end, SecretRuns& runs);

  // Whether no form has begun in any stream.
  bool idle() const {
    for (const Channel& channel : base64_) {
      if (!channel.Idle()) return false;
    }
    return stream_.Idle() && hex_[0].Idle() && hex_[1].Idle();
  }


  // passPlain, where most of a text is passed over 64 bytes at a time
  // (skipBlocks) and passPlain reads only around what may hold more. From
  // a place where no run of base64 characters or hex digits goes on and no
  // line break was read last, skipBlocks finds where passPlain must read;
  // passPlain reads from there to the first byte after it that ends both
  // runs, after which the runs are again those of a fresh text.
  template <bool kAskGroupBegins, bool kLoose>
  [[gnu::always_inline]] inline size_t passBlocks(size_t i, Layout& layout);

  static constexpr size_t kBlockBytes = 64;
  // Stops this soon after where the blocks began, so many in a row, make the
  // search read the next bytes one at a time, up to a byte that ends the
  // runs after this many (plainUntil_).
  static constexpr size_t kSoonBytes = 8;
  static constexpr size_t kSoonStops = 4;
  static constexpr size_t kPlainBytes = 256;

  // Where passPlain reads from (a place where the runs are those of a
  // fresh text), and the first place after it that may hold more than
  // counting finds; the text's size where there is none.
  struct Skipped {
    size_t from;
    size_t at;
    // Whether the slow path reads at `at` (an escape, a byte that may begin
    // a form, a group that may give one), where passPlain stops; then
    // whether the groups of the run of base64 characters going on there
    // were read up to it.
    bool stops = false;
    bool groupsRead = false;
  };

  // The runs of base64 characters and hex digits that go on where the byte
  // reading is: how many characters and digits each holds, and the bits of
  // their last ones. The byte reading advances it a byte at a time,
  // passPlain in registers from where it begins to where it stops, and
  // countedAt builds it where the blocks stop; keepCounted keeps either.
  struct Counted {
    uint64_t window = 0;        // the bits of the last six characters
    uint32_t digitsWindow = 0;  // the last four digits
    size_t chars = 0;
    size_t digits = 0;
  };

  // Keeps counted, the runs read from `from` on up to at, and the places of
  // their last characters and digits (the slow path reads those from their
  // rings): the runs' bytes before at but the line breaks and blanks among
  // them.
  inline void keepCounted(const Counted& counted, size_t at, size_t from);

  // Where the blocks stop at `at` for the slow path, the runs passPlain
  // counts up to there from a fresh state at from, without reading the
  // bytes between again: where no line break stands between them, and the
  // runs going on at `at` ask for nothing before it (a group of the run of
  // base64 characters, unless they were read, a pair of its hex digits:
  // passPlain would stop there). None where passPlain has to read them.
  std::optional<Counted> countedAt(size_t from, size_t at, bool groupsRead) const;

  // A run of base64 characters read so far: where it begins, the bits of
  // its last characters and how many were read.
  struct LongRun {
    size_t from = npos;
    // The values of its last three characters, how many it has, where it
    // goes on, and whether the bytes before there are a line break or
    // blanks that indent the line after one.
    uint32_t triple = 0;
    size_t chars = 0;
    size_t next = npos;
    bool indent = false;
    // Groups still to be asked for, after three characters whose bits may
    // give a pair a form begins with.
    unsigned asked = 0;
    // The character whose group gives one, where one does.
    size_t hit = npos;
  };

  // From i on, where the runs are those of a fresh text, reads 64 bytes at
  // a time, as passPlain counts them (see there): a run of base64
  // characters runs on across line breaks and the blanks that indent the
  // line after one, a run of hex digits across blanks and line breaks. A
  // block holds more than counting finds where it holds an escape, a byte
  // that begins a form with the byte after it, or a run of base64
  // characters or hex digits long enough for the shortest form in which
  // the bytes they give may begin one (readRun, readHex); those runs are
  // read as they come, and go on from block to block.
  Skipped skipBlocks(size_t i) const;
#if defined(__x86_64__) && defined(__SSE2__)
  // The same, where every step the blocks take is one of the processor's
  // that reads 32 bytes at once: the steps are inlined, and what they ask
  // of the registers is set once for the whole loop.
  [[gnu::target("avx2"), gnu::flatten]] Skipped skipWideBlocks(size_t i) const;
#endif
  template <BlockWay kWay>
  [[gnu::always_inline]] inline Skipped skipBlocksOf(size_t i) const;

  // A run of hex digits read so far: where it begins and goes on, the
  // last four digits and how many it has.
  struct LongHex {
    size_t from = npos;
    size_t next = npos;
    uint32_t window = 0;
    size_t digits = 0;
  };

  // Reads on the run of hex digits up to limit, across blanks and line
  // breaks, as passPlain reads a long one: where a pair of the bytes they
  // give begins a form, returns npos; else where the run ends, or limit.
  inline size_t readHex(LongHex& run, size_t limit) const;

  // Reads on the run of base64 characters up to limit, as passPlain reads a
  // long one: where a group gives a pair of bytes a form begins with,
  // returns npos (run.hit is its last character); else where the run
  // ends, or limit. The bytes that begin a form, and the hex digits, the
  // blocks ask for. With kWide, the rest of a long stretch is read 32
  // bytes at a time.
  template <bool kWide>
  inline size_t readRun(LongRun& run, size_t limit) const;

  // The bits of the last six characters of the run of base64 characters
  // from `from` to last, past the line breaks and indentation between them
  // (the first ones zero where it has fewer).
  inline uint64_t windowAt(size_t from, size_t last) const;

  // Whether a form may begin with the byte at i, one that begins some, as
  // the stream reads on from it (the text ending at size): where the byte
  // after it is an escape or a line break, or the bytes from it on, which
  // the stream reads as they stand, begin a form, as they stand or read
  // loosely.
  // Read loosely (kLoose) where forms are held for the loose reading: its
  // own instances, so that the search of other forms keeps its loops as
  // they were.
  template <bool kLoose>
  [[gnu::always_inline]] bool mayBeginAt(const unsigned char* bytes, size_t i, size_t size) const {
    if (i + 1 >= size) return true;
    // The anchors' seven bytes tell where thousands of them begin with
    // nearly every few letters.
    if (m_.anchors) return gate_.MayBegin(i);
    const uint32_t next = m_.plain[bytes[i + 1]];
    if (next == 0 || (next & kBreak)) return true;
    if (!m_.BeginPair(bytes[i], bytes[i + 1])) return false;
    if (m_.quads.empty() || i + 4 > size) return true;
    const uint32_t third = m_.plain[bytes[i + 2]];
    const uint32_t fourth = m_.plain[bytes[i + 3]];
    if (third == 0 || fourth == 0 || ((next | third | fourth) & kBreak)) return true;
    // White space of the loose reading stands among them only where forms
    // are held for it.
    if ((next | third | fourth) & kGapByte) [[unlikely]] {
      if constexpr (kLoose) {
        return m_.BeginQuad(bytes + i) || beginsLoosely(m_, bytes, i, size);
      } else {
        return true;
      }
    }
    return m_.BeginQuad(bytes + i);
  }

  // Past the first byte from at on that ends both runs (or the first it
  // knows so). A long run is passed in many steps (at every byte the slow
  // path reads in it), so the end found is kept: no byte before it ends the
  // runs, and it stands for every place from the one it was asked for up
  // to it.
  inline size_t pastRuns(size_t at);

  // Where no form has begun in any stream, passes from i over the bytes
  // that are themselves and begin none: neither as they stand, nor in the
  // bytes the base64 and the hex they end give. A form begins with two
  // bytes (none is shorter), so a byte begins one only with the byte after
  // it; the base64 a group gives is read from the last byte of the group
  // before it on. Most of a text is read here, with the streams' state in
  // registers.
  // Out of line, so that the streams' state in its loop keeps to
  // registers.
  // It passes the text up to limit only, its runs ending there, and tells
  // where a form may begin by the bytes after it to the text's end.
  // With kAskGroupBegins it counts the runs of base64 characters too short
  // to hold a form and asks only for the groups whose bytes may begin one
  // (readings: "groups asked"), else it reads each group ("groups read").
  template <bool kAskGroupBegins, bool kLoose>
  [[gnu::noinline]] size_t passPlain(size_t i, Layout& layout, size_t limit);

  // Where the run of base64 characters from i on ends that the search
  // only counts, or end: those that begin no form, and those that begin one
  // where the byte after it (the text ending at size) neither goes on with
  // it nor is one to read byte by byte. A run is counted up to the length
  // that holds a form only (see passPlain), so it is read a byte a step.
  template <bool kLoose>
  inline size_t pastLetters(const unsigned char* bytes, size_t i, size_t end, size_t size) const;

  // Whether the group the window's last four characters make (the run's
  // characters chars - 3 ... chars) gives two bytes in a row that begin a
  // form, with the last byte of the group before it too.
  [[gnu::always_inline]] bool beginsInGroup(uint64_t window, size_t chars) const {
    const auto b0 = static_cast<unsigned char>(window >> 16 & 0xff);
    const auto b1 = static_cast<unsigned char>(window >> 8 & 0xff);
    const auto b2 = static_cast<unsigned char>(window & 0xff);
    const auto before = static_cast<unsigned char>(window >> 24 & 0xff);
    // A pair begins a form only where its first byte does.
    if (!(m_.begins[b0] || m_.begins[b1] || m_.begins[before])) return false;
    return m_.BeginPair(b0, b1) || m_.BeginPair(b1, b2) || (chars >= 7 && m_.BeginPair(before, b0));
  }

  // The hex of the text is read from each of the two places a pair of
  // digits can start at in a run of them: each digit ends a pair of one.
  inline void readHex(size_t at, SecretRuns& runs);

  inline void endHex();

  inline void readHexDigit(int digit, size_t at, SecretRuns& runs);

  // The base64 of the stream is read from each of the four places a group
  // of four characters can start at in a run of them: each character ends
  // a group of one.
  inline void readBase64(unsigned char c, size_t begin, size_t end);

  // A byte other than a base64 character, which ends at end, ends the run.
  inline void endBase64(unsigned char c, size_t end);

  inline void readBase64Char(int value, size_t begin, size_t end);

  // The bytes of the group of `have` characters from the run's character
  // first on. A byte begins with the first character all of whose bits are
  // its own (or a later byte's) and ends with the last such, or with the
  // character after it where the rest of that one's bits are zero, as where
  // the encoded text ended with the byte.
  inline void readGroup(size_t first, size_t have);

  // The run of base64 ends: a group it ends in the middle of gives its last
  // bytes, where a form has begun (those bytes are too few to begin one).
  inline void endBase64();

  const HeldForms::Matchers& m_;
  const bool blocks_;
  std::vector<std::string>* const hits_;
  std::string_view text_;
  AnchorGate gate_;
  StreamReadings stream_;
  std::array<Channel, 4> base64_;  // by the place of the group in the run, modulo four
  std::array<Channel, 2> hex_;
  Counted counted_;
  std::array<Digit, 8> chars_{};   // the run's last base64 characters
  std::array<size_t, 4> hexAt_{};  // where the run's last hex digits stand
  // Where the last base64 character or padding ends, while padding may
  // follow.
  size_t padFrom_ = npos;
  // The places pastRuns last read: from runsFrom_ on, the runs end at
  // runsEnd_.
  size_t runsFrom_ = 0;
  size_t runsEnd_ = 0;
  size_t plainUntil_ = 0;
  size_t soonStops_ = 0;  // the blocks' stops in a row soon after where they began
  SecretRuns base64Runs_;
};

template <bool kAskGroupBegins, bool kLoose>
inline size_t Search::passBlocks(size_t i, Layout& layout) {
  const size_t size = text_.size();
  if (!blocks_) return passPlain<kAskGroupBegins, kLoose>(i, layout, size);
  // Padding after a form found is its own.
  if (i == padFrom_ && text_[i] == '=') return i;
  for (;;) {
    size_t limit = size;
    if (i < plainUntil_) {
      // The blocks stopped soon after where they began: a text dense in
      // escapes or bytes that begin a form. A block read for a few bytes
      // costs more than reading them one at a time (and they are read
      // again from the mark before the stop), so for a while they are.
      limit = pastRuns(std::max(i, plainUntil_ - 1));
    } else if (counted_.chars == 0 && counted_.digits == 0 && !layout.indent && !layout.escaped) {
      const Skipped skipped = skipBlocks(i);
      soonStops_ = skipped.stops && skipped.at - i < kSoonBytes ? soonStops_ + 1 : 0;
      if (soonStops_ == kSoonStops) {
        plainUntil_ = skipped.at + kPlainBytes;
        soonStops_ = 0;
      }
      // Where passPlain would stop at once, it leaves the state as it is
      // (the padding that may follow a form found too).
      if (skipped.stops && skipped.at == i) return i;
      if (skipped.stops) {
        if (const auto counted = countedAt(skipped.from, skipped.at, skipped.groupsRead)) {
          keepCounted(*counted, skipped.at, skipped.from);
          layout = Layout();
          return skipped.at;
        }
      }
      if (skipped.from != i) {
        layout = Layout();
        padFrom_ = npos;
        i = skipped.from;
      }
      if (skipped.at < size) limit = pastRuns(skipped.at);
    } else {
      limit = pastRuns(i);
    }
    const size_t at = passPlain<kAskGroupBegins, kLoose>(i, layout, limit);
    if (at < limit || limit == size) return at;
    i = at;
  }
}

void Search::keepCounted(const Counted& counted, size_t at, size_t from) {
  const auto& kinds = m_.plain;
  size_t foundChars = 0;
  size_t foundDigits = 0;
  const size_t wantChars = std::min(counted.chars, size_t{4});
  const size_t wantDigits = std::min(counted.digits, size_t{3});
  for (size_t k = at; k > from && (foundChars < wantChars || foundDigits < wantDigits);) {
    --k;
    const uint32_t kind = kinds[byteAt(text_, k)];
    // Blanks in the runs are indentation, or stand between a dump's bytes.
    if (kind & (kBreak | kBlank)) continue;
    if (foundChars < wantChars) {
      ++foundChars;
      chars_[(counted.chars - foundChars) & 7] = {charPlusOne(kind) - 1, k, k + 1};
    }
    if (foundDigits < wantDigits) hexAt_[(counted.digits - ++foundDigits) & 3] = k;
  }
  counted_ = {counted.window & kWindowMask, counted.digitsWindow & 0xffff, counted.chars, counted.digits};
  padFrom_ = counted.chars > 0 ? chars_[(counted.chars - 1) & 7].end : npos;
}

inline size_t Search::pastRuns(size_t at) {
  if (at >= runsFrom_ && at < runsEnd_) return runsEnd_;
  const size_t from = at;
  // A byte that is itself ends both; so does a blank after a base64
  // character that is no hex digit (the blank ends the run of base64, the
  // character the run of hex), as between the words of a text.
  const auto& ends = m_.endsRuns;
  for (; at < text_.size(); ++at) {
    const uint8_t end = ends[byteAt(text_, at)];
    if (end == 0) continue;
    if (end == HeldForms::Matchers::kEndsRuns) break;
    const uint32_t before = at > from ? m_.plain[byteAt(text_, at - 1)] : 0;
    if (isChar(before) && !isDigit(before)) break;
  }
  runsFrom_ = from;
  runsEnd_ = std::min(at + 1, text_.size());
  return runsEnd_;
}

}  // namespace tarvix::secrets::internal
