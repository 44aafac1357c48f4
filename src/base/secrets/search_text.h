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
//                     their nibbles ("wide"), 16 at once by comparing them
//                     ("compared"), or one at a time by the table of kinds
//                     ("scalar");
//   search_wide.cc    before the search, the first place where a form may
//                     begin, 32 bytes at a time (part of "wide").
// internal::Reading and internal::Groups (search.h) force each way, for the
// tests, the fuzz target and the bench.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/anchor.h"
#include "base/secrets/escapes.h"
#include "base/secrets/forms.h"
#include "base/secrets/pattern_matcher.h"
#include "base/secrets/search.h"

namespace tarvix::secrets::internal {

// The bits of six base64 characters.
inline constexpr uint64_t kWindowMask = (uint64_t{1} << 36) - 1;

// The kinds of bytes of HeldForms::Matchers::plain.
inline constexpr uint32_t kPlain = 0x8000;
inline constexpr uint32_t kBreak = 0x4000;
inline constexpr uint32_t kBlank = 0x2000;
inline constexpr uint32_t kBegins = 0x0080;  // the byte begins a form
// A base64 character that begins no form, and is no hex digit (kLetter) or
// is one (kHexLetter): most of a text, which the search reads by the
// shortest path.
inline constexpr uint32_t kLetter = 0x10000;
inline constexpr uint32_t kHexLetter = 0x20000;
// Either of them.
inline constexpr uint32_t kCounted = 0x40000;
// A blank, a tab or the first byte of a no-break space, where forms are
// held for the loose reading (HeldForms::Matchers::loose): a text of such a
// form may hold one among its first bytes where the form has a gap.
inline constexpr uint32_t kGapByte = 0x80000;

// The places in the text of the last bytes a stream of the search read,
// those it read in the middle of a form, so that a form found ends where
// the byte it ends with ends and begins where its first byte begins.
class Channel {
 public:
  // With hits, the bytes of each tag that ends (an anchor found) go there
  // too.
  // Its rings are made when a form first begins in it: in most texts none
  // does in most channels, and a text of one line pays for what it uses.
  Channel(size_t capacity, std::vector<std::string>* hits) : hits_(hits), mask_(capacity - 1) {}
  // The channel reads the stream of text, with the forms of m.
  Channel(size_t capacity, std::vector<std::string>* hits, const HeldForms::Matchers& m, std::string_view text)
      : hits_(hits), mask_(capacity - 1), checks_(&m), text_(text) {}

  // Reads byte, which the text gives at [begin, end), into runs when a form
  // ends with it.
  void Step(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    state_ = forms.Next(state_, byte);
    // A byte after which no form has begun is in no form found later.
    if (state_ != PatternMatcher::kStart) keep(forms, byte, begin, end, runs);
  }
  // The same for a byte that an encoded text gives: it leaves out line
  // breaks and the indentation after them as the stream does.
  void Decoded(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    if (!leavesOut(byte, indent_)) Step(forms, byte, begin, end, runs);
  }
  void Reset() {
    state_ = PatternMatcher::kStart;
    indent_ = false;
  }
  bool Idle() const { return state_ == PatternMatcher::kStart; }
 private:
  [[gnu::noinline]] void keep(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end,
                              SecretRuns& runs) {
    if (begins_.empty()) {
      begins_.resize(mask_ + 1);
      if (hits_ != nullptr) bytes_.resize(mask_ + 1);
    }
    if (hits_ != nullptr) bytes_[read_ & mask_] = byte;
    begins_[read_++ & mask_] = begin;
    if (const uint32_t length = forms.Longest(state_)) runs.emplace_back(beginOf(read_ - length), end);
    if (checks_ != nullptr && forms.Apart(state_)) checkApart(runs, end);
    // Every tag is an anchor of kAnchorBytes bytes.
    if (hits_ != nullptr && forms.Tagged(state_)) {
      std::string& hit = hits_->emplace_back(kAnchorBytes, '\0');
      for (size_t k = 0; k < kAnchorBytes; ++k) hit[k] = static_cast<char>(byteOf(read_ - kAnchorBytes + k));
    }
  }
  // The forms held apart beside an escape of the text that end here (see
  // kBesideFirst): the longest of those whose escape takes in the value's
  // bytes, where the bytes read are the text's stream; of kAfterFirst, the
  // bytes after the escape's.
  [[gnu::noinline]] void checkApart(SecretRuns& runs, size_t end) {
    size_t found = 0;
    size_t from = 0;
    checks_->forms.ForEachApart(state_, [&](size_t length, size_t index) {
      const uint8_t kind = checks_->patterns.KindOf(index);
      if (length <= found || kind == kLoosePattern) return;
      const std::string_view extra = checks_->patterns.ExtraOf(index);
      const size_t begin = beginOf(read_ - length);
      const auto width = static_cast<unsigned char>(extra.empty() ? 0 : extra[0]);
      if (kind == kBesideFirst ? escapeEndsWith(text_, begin, extra)
          : kind == kAfterFirst ? escapeEndsWith(text_, begin, extra.substr(1))
                                : escapeBeginsWith(text_, beginOf(read_ - width), extra.substr(1))) {
        found = length;
        from = kind == kAfterFirst ? beginOf(read_ - length + width) : begin;
      }
    });
    if (found > 0) runs.emplace_back(from, end);
  }
  // Where the read-th byte read begins, and the byte.
  size_t beginOf(size_t read) const { return begins_[read & mask_]; }
  unsigned char byteOf(size_t read) const { return bytes_[read & mask_]; }

  PatternMatcher::State state_ = PatternMatcher::kStart;
  bool indent_ = false;
  std::vector<size_t> begins_;
  std::vector<unsigned char> bytes_;  // the bytes read, where they are kept for hits_
  std::vector<std::string>* hits_;
  size_t read_ = 0;
  size_t mask_;
  // Where the channel reads the stream of text: the matchers whose forms
  // held apart are checked against it.
  const HeldForms::Matchers* checks_ = nullptr;
  std::string_view text_;
};

// What the loose reading keeps of the bytes it passes over between two it
// reads (a gap): the blanks before a line break, up to two, kGapBreak where
// one was among them, and the blanks after it that the stream reads
// (no-break spaces, escaped blanks), up to two, from bit kAfterBreak. A
// pattern held for it (see forms.h) has up to two blanks in a gap, before
// its first byte and after its last too.
inline constexpr uint8_t kGapBreak = 4;
inline constexpr unsigned kAfterBreak = 3;
// Whether a gap of the text stands for the blanks a form has there: none
// for none, but a line break (a word broken over lines), whatever indents
// the next line; a run of blanks, a line break or both for one; for two,
// two blanks or more, those after a line break too, where the line break
// may stand for one of them (but not for both).
inline bool looseFits(uint8_t form, uint8_t text) {
  const unsigned blanks = text & 3;
  const unsigned lineBreak = (text & kGapBreak) != 0 ? 1 : 0;
  if (form == 0) return blanks == 0;
  if (form == 1) return blanks + lineBreak != 0;
  return blanks + (text >> kAfterBreak & 3) + lineBreak >= 2;
}

// The stream read loosely: its blanks (looseBlankAt), the line breaks and
// the indentation it leaves out are no bytes of it but the gaps between
// them, and a pattern held for it (kLoosePattern, forms.h: the
// bytes of a form with blanks, but its blanks, and the blanks of each gap)
// is found where the text's bytes are the pattern's and each gap of the
// text stands for the form's there (looseFits), with the gaps the form
// begins and ends with. So a value is found whatever an echo made of its
// blanks, a word wrapper's line breaks, a blank doubled, HTML's "&nbsp;",
// in one reading however many line breaks a text has and however many
// values are held.
class LooseChannel {
 public:
  explicit LooseChannel(size_t capacity) : mask_(capacity - 1) {}

  // A blank, or a byte that reads as one, or a line break, at [begin, end)
  // between the bytes read. Blanks after a line break may indent the line
  // (the stream leaves plain ones out): they are kept apart.
  void Blank(size_t begin, size_t end) {
    open(begin, end, true);
    const unsigned shift = (gap_ & kGapBreak) != 0 ? kAfterBreak : 0;
    if ((gap_ >> shift & 3) < 2) gap_ = static_cast<uint8_t>(gap_ + (1u << shift));
  }
  void Break(size_t begin, size_t end) {
    open(begin, end, false);
    gap_ |= kGapBreak;
  }
  // Reads byte of the stream, which the text gives at [begin, end), into
  // runs where a pattern held for the loose reading ends with it (or with
  // the gap after it): a blank or a tab is one of a gap, and so is a
  // no-break space, whose first byte waits for the second however the text
  // writes them.
  void Read(const HeldForms::Matchers& m, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    if (waiting_) {
      waiting_ = false;
      if (byte == static_cast<unsigned char>(kNoBreakSpace[1])) {
        const Gap since = gap();
        restore(before_);
        Blank(first_.first, end);
        gapEnd_ = std::max(gapEnd_, since.end);
        return;
      }
      readFirst(m, runs);
    }
    if (byte == static_cast<unsigned char>(kNoBreakSpace[0])) {
      waiting_ = true;
      first_ = {begin, end};
      before_ = gap();
      gap_ = 0;
      return;
    }
    if (isBlank(byte)) return Blank(begin, end);
    step(m, byte, begin, end, runs);
  }
  // A byte the reading passes over where it is idle: no gap goes on.
  void Passed() {
    if (!waiting_) gap_ = 0;
  }
  // The text ends.
  void End(const HeldForms::Matchers& m, SecretRuns& runs) {
    if (waiting_) readFirst(m, runs);
    waiting_ = false;
    settle(runs);
  }
  bool Idle() const { return state_ == PatternMatcher::kStart && !waiting_ && !found_; }

 private:
  struct Gap {
    uint8_t kind;
    size_t begin;
    size_t end;
    bool blankFirst;
  };
  Gap gap() const { return {gap_, gapBegin_, gapEnd_, blankFirst_}; }
  void restore(const Gap& g) {
    gap_ = g.kind;
    gapBegin_ = g.begin;
    gapEnd_ = g.end;
    blankFirst_ = g.blankFirst;
  }
  void open(size_t begin, size_t end, bool blank) {
    if (gap_ == 0) {
      gapBegin_ = begin;
      blankFirst_ = blank;
    }
    gapEnd_ = end;
  }
  // The first byte of what was no no-break space, read with the gap before
  // it; the line breaks since go before the next byte.
  void readFirst(const HeldForms::Matchers& m, SecretRuns& runs) {
    const Gap since = gap();
    restore(before_);
    step(m, static_cast<unsigned char>(kNoBreakSpace[0]), first_.first, first_.second, runs);
    restore(since);
  }
  void step(const HeldForms::Matchers& m, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    settle(runs);
    state_ = m.forms.Next(state_, byte);
    if (state_ != PatternMatcher::kStart) keep(m, begin, end, runs);
    gap_ = 0;
  }
  // A pattern found up to its last byte whose form ends in blanks is found
  // where the gap after it stands for them, and takes it in.
  void settle(SecretRuns& runs) {
    if (!found_) return;
    found_ = false;
    if (looseFits(foundTail_, gap_)) runs.emplace_back(foundBegin_, gapEnd_);
  }
  [[gnu::noinline]] void keep(const HeldForms::Matchers& m, size_t begin, size_t end, SecretRuns& runs) {
    if (begins_.empty()) {
      begins_.resize(mask_ + 1);
      gapBegins_.resize(mask_ + 1);
      gaps_.resize(mask_ + 1);
    }
    gaps_[read_ & mask_] = gap_;
    gapBegins_[read_ & mask_] = gap_ != 0 && blankFirst_ ? gapBegin_ : begin;
    begins_[read_++ & mask_] = begin;
    if (!m.forms.Apart(state_)) return;
    size_t found = 0;
    size_t waiting = 0;
    m.forms.ForEachApart(state_, [&](size_t length, size_t index) {
      if (length <= std::min(found, waiting) || m.patterns.KindOf(index) != kLoosePattern) return;
      const std::string_view gaps = m.patterns.ExtraOf(index);
      const size_t first = read_ - length;
      // The gap before the first byte stands for the blanks the form begins
      // with, where it begins with some: they keep it where it was held.
      // Of a long form the gaps of its last kChecked bytes are: a text that
      // holds all its bytes and its blanks there is hidden whatever its
      // blanks before, so that a text of a form repeated, found at every
      // byte, costs the same a byte however long the form.
      const size_t checkedFrom = length > kChecked ? length - kChecked : gaps[0] != 0 ? 0 : 1;
      for (size_t k = checkedFrom; k < length; ++k) {
        if (!looseFits(static_cast<uint8_t>(gaps[k]), gaps_[(first + k) & mask_])) return;
      }
      const auto tail = static_cast<uint8_t>(gaps[length]);
      // Those blanks are the value's where the gap begins with a blank; a
      // line break first is the text's (the blanks after it indent the line).
      const size_t from = gaps[0] != 0 ? gapBegins_[first & mask_] : begins_[first & mask_];
      if (tail == 0 && length > found) {
        found = length;
        runs.emplace_back(from, end);
      } else if (tail != 0 && length > waiting) {
        waiting = length;
        found_ = true;
        foundTail_ = tail;
        foundBegin_ = from;
      }
    });
  }

  static constexpr size_t kChecked = 128;

  PatternMatcher::State state_ = PatternMatcher::kStart;
  // The gap since the last byte read: its kind, and where it begins and
  // ends in the text.
  uint8_t gap_ = 0;
  size_t gapBegin_ = 0;
  size_t gapEnd_ = 0;
  bool blankFirst_ = false;  // the gap begins with a blank
  // The first byte of a no-break space, waiting for the second, where it
  // stands and the gap before it.
  bool waiting_ = false;
  std::pair<size_t, size_t> first_;
  Gap before_{};
  // A pattern found but for the blanks its form ends with: where it begins
  // and those blanks.
  bool found_ = false;
  uint8_t foundTail_ = 0;
  size_t foundBegin_ = 0;
  std::vector<size_t> begins_;
  // Where the gap before each byte read begins, where it begins with a
  // blank; else where the byte does.
  std::vector<size_t> gapBegins_;
  std::vector<uint8_t> gaps_;      // the gap before each byte read
  size_t read_ = 0;
  size_t mask_;
};

// The size of the channels' rings for forms no longer than those of forms
// in a text of textSize bytes.
inline size_t capacityFor(const PatternMatcher& forms, size_t textSize) {
  size_t capacity = 1;
  while (capacity <= std::min(forms.MaxLength(), textSize)) capacity <<= 1;
  return capacity;
}

// A character of an encoded text: its value and where it stands.
struct Digit {
  uint32_t value;
  size_t begin;
  size_t end;
};

// The value of a hex digit plus one, in the bits of Matchers::plain.
inline constexpr uint32_t kHexDigit = 0x1f00;

// The hex digits the run of base64 characters [from, to) ends with.
inline size_t lastHexLetters(const std::array<uint32_t, 256>& kinds, const unsigned char* bytes, size_t from,
                             size_t to) {
  size_t i = to;
  while (i > from && (kinds[bytes[i - 1]] & kHexDigit)) --i;
  return to - i;
}

// How the blocks (search_blocks.cc) tell the 64 bytes of a block apart: 32
// at once by their nibbles (kWide, "wide"), 16 at once by comparing them
// (kCompared, "compared"), or one at a time by the table of kinds (kScalar,
// "scalar").
enum class BlockWay { kWide, kCompared, kScalar };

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
        exact_(rings.capacity, hits, m, text),
        loose_(rings.capacity),
        base64_{Channel(rings.capacity, hits), Channel(rings.capacity, hits), Channel(rings.capacity, hits),
                Channel(rings.capacity, hits)},
        hex_{Channel(rings.capacity, hits), Channel(rings.capacity, hits)} {}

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
  [[gnu::noinline]] void searchRawRun(size_t begin, size_t end, SecretRuns& runs);

  // Whether no form has begun in any stream.
  bool idle() const {
    for (const Channel& channel : base64_) {
      if (!channel.Idle()) return false;
    }
    return exact_.Idle() && loose_.Idle() && hex_[0].Idle() && hex_[1].Idle();
  }

  // The loose reading of the k-th byte d stands for, which begins at begin:
  // where it is the backslash of YAML's fold before a blank, a blank.
  inline void readLoosely(const Decoded& d, size_t k, size_t begin, SecretRuns& runs);

  // passPlain, where most of a text is passed over 64 bytes at a time
  // (skipBlocks) and passPlain reads only around what may hold more. From
  // a place where no run of base64 characters or hex digits goes on and no
  // line break was read last, skipBlocks finds where passPlain must read;
  // passPlain reads from there to the first byte after it that ends both
  // runs, after which the runs are again those of a fresh text.
  template <bool kAskGroupBegins>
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

  // Where the blocks stop at `at` for the slow path, sets the state
  // passPlain leaves where it stops there, from a fresh state at from,
  // without reading the bytes between again: where no line break stands
  // between them, and the runs going on at `at` ask for nothing before it
  // (a group of the run of base64 characters, unless they were read, a pair
  // of its hex digits: passPlain would stop there). False where passPlain
  // has to read them.
  bool settle(size_t from, size_t at, bool groupsRead);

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
  // the stream reads as they stand, begin a form.
  [[gnu::always_inline]] bool mayBeginAt(const unsigned char* bytes, size_t i, size_t size) const {
    if (i + 1 >= size) return true;
    const uint32_t next = m_.plain[bytes[i + 1]];
    if (next == 0 || (next & kBreak)) return true;
    if (!m_.BeginPair(bytes[i], bytes[i + 1])) return false;
    if (m_.quads.empty() || i + 4 > size) return true;
    const uint32_t third = m_.plain[bytes[i + 2]];
    const uint32_t fourth = m_.plain[bytes[i + 3]];
    if (third == 0 || fourth == 0 || ((next | third | fourth) & (kBreak | kGapByte))) return true;
    return m_.BeginQuad(bytes + i);
  }

  // Past the first byte from at on that ends both runs. A long run is
  // passed in many steps (at every byte the slow path reads in it), so the
  // end found is kept: no byte before it ends the runs, and it stands for
  // every place from the one it was asked for up to it.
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
  // It reads the text up to limit only, as if it ended there.
  // With kAskGroupBegins it counts the runs of base64 characters too short
  // to hold a form and asks only for the groups whose bytes may begin one
  // (readings: "groups asked"), else it reads each group ("groups read").
  template <bool kAskGroupBegins>
  [[gnu::noinline]] size_t passPlain(size_t i, Layout& layout, size_t limit);

  // Where the run of base64 characters from i on ends that the search
  // only counts, or end: those that begin no form, and those that begin one
  // where the byte after it (the text ending at size) neither goes on with
  // it nor is one to read byte by byte. A run is counted up to the length
  // that holds a form only (see passPlain), so it is read a byte a step.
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
  Channel exact_;
  // The stream read loosely, where a held form has blanks (m_.loose).
  LooseChannel loose_;
  std::array<Channel, 4> base64_;  // by the place of the group in the run, modulo four
  std::array<Channel, 2> hex_;
  std::array<Digit, 8> chars_{};  // the run's last base64 characters
  size_t base64Chars_ = 0;        // base64 characters of the run read
  uint64_t base64Window_ = 0;     // the bits of the last six of them
  std::array<size_t, 4> hexAt_{};  // where the run's last hex digits stand
  uint32_t hexWindow_ = 0;         // the last four of them
  size_t hexDigits_ = 0;  // hex digits of the run read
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

template <bool kAskGroupBegins>
inline size_t Search::passBlocks(size_t i, Layout& layout) {
  const size_t size = text_.size();
  if (!blocks_) return passPlain<kAskGroupBegins>(i, layout, size);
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
    } else if (base64Chars_ == 0 && hexDigits_ == 0 && !layout.indent && !layout.escaped) {
      const Skipped skipped = skipBlocks(i);
      soonStops_ = skipped.stops && skipped.at - i < kSoonBytes ? soonStops_ + 1 : 0;
      if (soonStops_ == kSoonStops) {
        plainUntil_ = skipped.at + kPlainBytes;
        soonStops_ = 0;
      }
      // Where passPlain would stop at once, it leaves the state as it is
      // (the padding that may follow a form found too).
      if (skipped.stops && skipped.at == i) return i;
      if (skipped.stops && settle(skipped.from, skipped.at, skipped.groupsRead)) {
        layout = Layout();
        return skipped.at;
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
    const size_t at = passPlain<kAskGroupBegins>(i, layout, limit);
    if (at < limit || limit == size) return at;
    i = at;
  }
}

inline size_t Search::pastRuns(size_t at) {
  if (at >= runsFrom_ && at < runsEnd_) return runsEnd_;
  const auto& kinds = m_.plain;
  const size_t from = at;
  while (at < text_.size() && kinds[byteAt(text_, at)] != kPlain) ++at;
  runsFrom_ = from;
  runsEnd_ = std::min(at + 1, text_.size());
  return runsEnd_;
}

}  // namespace tarvix::secrets::internal
