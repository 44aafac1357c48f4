// The stream of a text read loosely, where forms are held with blanks: the
// reading that finds a value whatever an echo made of its white space.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/secrets/escapes.h"
#include "base/secrets/forms.h"
#include "base/secrets/pattern_matcher.h"
#include "base/secrets/search.h"

namespace tarvix::secrets::internal {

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

}  // namespace tarvix::secrets::internal
