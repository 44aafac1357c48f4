// The stream of a text read loosely, where forms are held with white space:
// the reading that finds a value whatever an echo made of its blanks and
// line breaks.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/held/anchor.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/search/anchor_gate.h"
#include "base/secrets/search/pattern_matcher.h"
#include "base/secrets/search/search.h"

namespace tarvix::secrets::internal {

// What the loose reading keeps of the white space it passes over between
// two bytes it reads (a gap): whether blanks stood before a line break,
// whether one stood, and whether blanks the stream reads stood after it
// (no-break spaces, escaped blanks; plain ones indent the line and are
// left out).
inline constexpr uint8_t kGapBlank = 1;
inline constexpr uint8_t kGapBreak = 2;
inline constexpr uint8_t kGapBlankAfter = 4;
// What a form of the loose reading has in a gap (forms.h, kLoosePattern):
// no white space, a run of it, or at its edges a run of it that may be
// absent (the value's own, which an echo may trim).
inline constexpr uint8_t kNoSpace = 0;
inline constexpr uint8_t kSpace = 1;
inline constexpr uint8_t kEdgeSpace = 2;
// Whether a gap of the text stands for what a form has there: where the
// form has no white space, no blank (but a line break: a word wrapped over
// lines, whatever indents the next line); where it has a run of it, any.
inline bool looseFits(uint8_t form, uint8_t text) {
  return form == kNoSpace ? (text & kGapBlank) == 0 : form == kEdgeSpace || text != 0;
}

// The stream read loosely: its white space (kLooseSpaces), the line breaks
// and the indentation it leaves out are no bytes of it but the gaps
// between them, and a pattern held for it (kLoosePattern, forms.h: the
// bytes of a form but its white space, and whether each gap has some) is
// found where the text's bytes are the pattern's and each gap of the text
// stands for the form's there (looseFits). The white space a value begins
// or ends with may be absent; that of what is left of it beside an escape
// of the text, where the value has more before or after it, stands. So a
// value is found whatever an echo made of its white space, a word
// wrapper's line breaks, a blank doubled, HTML's "&nbsp;", a line break
// for a blank and a blank for one, in one reading however many line breaks
// a text has and however many values are held.
class LooseChannel {
 public:
  // With hits, the bytes of each tag that ends (an anchor found, read
  // loosely) go there too.
  // With gate, where an automaton of anchors is searched, the channel is
  // idle again soon after where none may begin (see Channel::mayGoOn).
  // It reads the stream of text, whose escapes it looks at where a form
  // found is one only after an escape (kAfterEscape).
  LooseChannel(size_t capacity, std::vector<std::string>* hits, const AnchorGate* gate = nullptr,
               std::string_view text = {})
      : hits_(hits), gate_(gate), text_(text), mask_(capacity - 1) {}

  // A line break the stream leaves out, at [begin, end) between the bytes
  // read. Bytes waiting for the rest of white space wait across it: an echo
  // may wrap a line between the bytes of a character.
  void Break(size_t begin, size_t end) {
    if (pendingCount_ != 0) {
      if (pendingCount_ == pending_.size()) flush();
      if (pendingCount_ != 0) {
        pending_[pendingCount_++] = {0, begin, end, true};
        return;
      }
    }
    open(begin, end, false);
    gap_ |= kGapBreak;
  }
  // Reads byte of the stream, which the text gives at [begin, end), into
  // runs where a pattern held for the loose reading ends with it (or with
  // the gap after it). A byte that begins white space of more bytes waits
  // for the rest of it, however the text writes them.
  void Read(const HeldForms::Matchers& m, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    m_ = &m;
    runs_ = &runs;
    read(byte, begin, end);
  }
  // A byte the reading passes over where it is idle: no gap goes on.
  void Passed() {
    gap_ = 0;
    backslashes_ = 0;
  }
  // The text ends.
  void End() {
    flushAll();
    endTail();
  }
  bool Idle() const { return state_ == PatternMatcher::kStart && pendingCount_ == 0 && !tail_; }
  // The white space that text[i] on begins where this channel reads it next
  // (looseSpaceAt, after the backslashes it read), 0 for none.
  size_t SpaceAt(std::string_view text, size_t i) const {
    return pendingCount_ == 0 ? looseSpaceAt(text, i, nullptr, backslashes_) : 0;
  }
  // Whether this channel and other, having read the same bytes since they
  // read otherwise, find the same forms from here on: in the same state,
  // neither waiting for the rest of white space nor for the white space a
  // form ends with.
  bool SameAs(const LooseChannel& other) const {
    return state_ == other.state_ && pendingCount_ == 0 && other.pendingCount_ == 0 && !tail_ && !other.tail_;
  }

  // This channel as from is, to read on from there otherwise; the bytes
  // read before from was idle last are no more read here.
  void Resume(const LooseChannel& from) {
    if (!from.Idle()) {
      *this = from;
      return;
    }
    state_ = from.state_;
    pendingCount_ = 0;
    tail_ = false;
    read_ = from.read_;
    gap_ = from.gap_;
    gapBegin_ = from.gapBegin_;
    gapEnd_ = from.gapEnd_;
    blankFirst_ = from.blankFirst_;
    backslashes_ = from.backslashes_;
  }
  // Where both are idle, the white space since either read last.
  void JoinGap(const LooseChannel& other) {
    if (gap_ == 0) {
      gap_ = other.gap_;
      gapBegin_ = other.gapBegin_;
      gapEnd_ = other.gapEnd_;
      blankFirst_ = other.blankFirst_;
    } else {
      gap_ |= other.gap_;
    }
  }

 private:
  struct Pending {
    unsigned char byte;
    size_t begin;
    size_t end;
    bool lineBreak = false;  // a line break between the bytes waiting
  };

  void read(unsigned char byte, size_t begin, size_t end) {
    const uint8_t begun = kLooseBegun[byte];
    if (pendingCount_ == 0 && begun == 0) return step(byte, begin, end);
    if (pendingCount_ == 0 && begun == kLooseBlank) return blank(begin, end);
    if (pendingCount_ == pending_.size()) flush();
    pending_[pendingCount_++] = {byte, begin, end};
    size_t count = 0;
    bool breaks = false;
    for (size_t k = 0; k < pendingCount_; ++k) {
      if (pending_[k].lineBreak) {
        breaks = true;
      } else {
        pendingText_[count++] = static_cast<char>(pending_[k].byte);
      }
    }
    const std::string_view bytes(pendingText_.data(), count);
    bool lineBreak = false;
    if (looseSpaceAt(bytes, 0, &lineBreak, backslashes_) == bytes.size()) {
      // A character wrapped over lines begins where its first byte does.
      pendingCount_ = 0;
      backslashes_ = 0;
      if (!lineBreak) blank(pending_[0].begin, end);
      if (lineBreak || breaks) {
        open(pending_[0].begin, end, false);
        gap_ |= kGapBreak;
      }
      return;
    }
    if (!beginsSpace(bytes)) flush();
  }
  // Whether bytes begin white space of more bytes, after the backslashes
  // read before them.
  bool beginsSpace(std::string_view bytes) const {
    return std::any_of(std::begin(kLooseSpaces), std::end(kLooseSpaces), [&](const LooseSpace& space) {
      return space.bytes.size() > bytes.size() && space.bytes.starts_with(bytes) && standsAfter(space, backslashes_);
    });
  }
  // The first byte waiting begins no white space: it is a byte of its own,
  // and those after it are read again.
  void flush() {
    if (pendingCount_ == 0) return;
    const std::array<Pending, kMostPending> pending = pending_;
    const size_t count = pendingCount_;
    pendingCount_ = 0;
    step(pending[0].byte, pending[0].begin, pending[0].end);
    for (size_t k = 1; k < count; ++k) {
      if (pending[k].lineBreak) {
        Break(pending[k].begin, pending[k].end);
      } else {
        read(pending[k].byte, pending[k].begin, pending[k].end);
      }
    }
  }
  // The text goes on with no more bytes of white space: every byte
  // waiting is one of its own.
  void flushAll() {
    while (pendingCount_ != 0) flush();
  }
  // White space at [begin, end) joins the gap.
  void open(size_t begin, size_t end, bool blank) {
    if (gap_ == 0) {
      gapBegin_ = begin;
      blankFirst_ = blank;
    }
    gapEnd_ = end;
  }
  void blank(size_t begin, size_t end) {
    backslashes_ = 0;
    open(begin, end, true);
    if ((gap_ & kGapBreak) != 0) {
      gap_ |= kGapBlankAfter;
      return;
    }
    gap_ |= kGapBlank;
    // No form that has begun goes on after a blank here: the reading is
    // idle again, and a run of blanks costs nothing more.
    if (state_ != PatternMatcher::kStart && !m_->SpaceMayFollow(state_)) state_ = PatternMatcher::kStart;
  }
  void step(unsigned char byte, size_t begin, size_t end) {
    backslashes_ = byte == '\\' ? backslashes_ + 1 : 0;
    endTail();
    state_ = m_->forms.Next(state_, byte);
    if (state_ != PatternMatcher::kStart) keep(byte, begin, end);
    gap_ = 0;
  }
  // A pattern found up to its last byte whose form ends in white space it
  // must have is found where the gap after it has some, and takes it in.
  void endTail() {
    if (!tail_) return;
    tail_ = false;
    if (gap_ != 0) runs_->emplace_back(tailBegin_, gapEnd_);
  }
  [[gnu::noinline]] void keep(unsigned char byte, size_t begin, size_t end) {
    if (begins_.empty()) {
      begins_.resize(mask_ + 1);
      gapBegins_.resize(mask_ + 1);
      gaps_.resize(mask_ + 1);
      if (hits_ != nullptr) bytes_.resize(mask_ + 1);
    }
    if (hits_ != nullptr) bytes_[read_ & mask_] = byte;
    gaps_[read_ & mask_] = gap_;
    gapBegins_[read_ & mask_] = gap_ != 0 && blankFirst_ ? gapBegin_ : begin;
    begins_[read_++ & mask_] = begin;
    const HeldForms::Matchers& m = *m_;
    if (gate_ != nullptr && m.forms.DepthOf(state_) != 0 && m.forms.DepthOf(state_) < 4 && !mayGoOn()) return;
    // Every tag is an anchor of kAnchorBytes bytes.
    if (hits_ != nullptr && m.forms.Tagged(state_)) {
      std::string& hit = hits_->emplace_back(kAnchorBytes, '\0');
      for (size_t k = 0; k < kAnchorBytes; ++k) hit[k] = static_cast<char>(bytes_[(read_ - kAnchorBytes + k) & mask_]);
    }
    if (!m.forms.Apart(state_)) return;
    size_t found = 0;
    size_t waiting = 0;
    m.forms.ForEachApart(state_, [&](size_t length, size_t index) {
      if (length <= std::min(found, waiting) || m.patterns.KindOf(index) != kLoosePattern) return;
      const std::string_view gaps = m.patterns.ExtraOf(index);
      const size_t first = read_ - length;
      // The gap before the first byte stands for the white space the form
      // begins with where it must (see forms.h): it keeps it where it was
      // held. The value's own may be absent, and is not taken in where it
      // stands: it may be the text's. Of a long form the gaps of its last
      // kChecked bytes are: a text that holds all its bytes and its white
      // space there is hidden whatever its white space before, so that a
      // text of a form repeated, found at every byte, costs the same a byte
      // however long the form.
      const size_t checkedFrom = length > kChecked ? length - kChecked : gaps[0] == kSpace ? 0 : 1;
      for (size_t k = checkedFrom; k < length; ++k) {
        if (!looseFits(static_cast<uint8_t>(gaps[k]), gaps_[(first + k) & mask_])) return;
      }
      // That white space is the value's where the gap begins with a blank;
      // a line break first is the text's (the blanks after it indent the
      // line).
      const size_t from = gaps[0] == kSpace ? gapBegins_[first & mask_] : begins_[first & mask_];
      // What is left of a value after an escape of the text (kAfterEscape)
      // holds the letters that escape ends with after its gaps.
      if (gaps.size() > length + 1 && !escapeEndsBefore(text_, from, gaps.substr(length + 1))) return;
      if (gaps[length] != kSpace && length > found) {
        found = length;
        runs_->emplace_back(from, end);
      } else if (gaps[length] == kSpace && length > waiting) {
        waiting = length;
        tail_ = true;
        tailBegin_ = from;
      }
    });
  }

  // The same as Channel::mayGoOn.
  [[gnu::noinline]] bool mayGoOn() {
    const PatternMatcher& forms = m_->forms;
    const size_t depth = forms.DepthOf(state_);
    for (size_t k = depth; k > 0; --k) {
      const PatternMatcher::State s = k == depth ? state_ : forms.SuffixOf(state_, k);
      if (s != PatternMatcher::kStart && gate_->MayBegin(begins_[(read_ - k) & mask_])) {
        state_ = s;
        return true;
      }
    }
    state_ = PatternMatcher::kStart;
    return false;
  }

  static constexpr size_t kChecked = 128;

  const HeldForms::Matchers* m_ = nullptr;
  SecretRuns* runs_ = nullptr;
  PatternMatcher::State state_ = PatternMatcher::kStart;
  // The gap since the last byte read: its kind, where it begins and ends
  // in the text, and whether it begins with a blank.
  uint8_t gap_ = 0;
  size_t gapBegin_ = 0;
  size_t gapEnd_ = 0;
  bool blankFirst_ = false;
  // The bytes that may begin white space of more bytes, waiting for the
  // rest of it, and the line breaks among them; a few of those at most.
  static constexpr size_t kMostPending = 2 * kLongestLooseSpace;
  std::array<Pending, kMostPending> pending_{};
  std::array<char, kMostPending> pendingText_{};
  size_t pendingCount_ = 0;
  // The backslashes read in a row as bytes of their own before the bytes
  // waiting.
  size_t backslashes_ = 0;
  // A pattern found but for the white space its form ends with: where it
  // begins.
  bool tail_ = false;
  size_t tailBegin_ = 0;
  std::vector<std::string>* hits_;
  const AnchorGate* gate_;
  std::string_view text_;
  std::vector<unsigned char> bytes_;  // the bytes read, where they are kept for hits_
  std::vector<size_t> begins_;  // where each byte read begins
  // Where the gap before each byte read begins, where it begins with a
  // blank; else where the byte does.
  std::vector<size_t> gapBegins_;
  std::vector<uint8_t> gaps_;  // the gap before each byte read
  size_t read_ = 0;
  size_t mask_;
};

}  // namespace tarvix::secrets::internal
