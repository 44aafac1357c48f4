// A stream the search reads bytes into, stepping the automaton of the held
// forms: the exact stream of a text, and the bytes each place of its runs of
// base64 and hex gives (search_text.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/held/anchor.h"
#include "base/secrets/held/beside.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/search/anchor_gate.h"
#include "base/secrets/search/pattern_matcher.h"
#include "base/secrets/search/search.h"

namespace tarvix::secrets::internal {

// The size of the channels' rings for forms no longer than those of forms
// in a text of textSize bytes.
inline size_t capacityFor(const PatternMatcher& forms, size_t textSize) {
  size_t capacity = 1;
  while (capacity <= std::min(forms.MaxLength(), textSize)) capacity <<= 1;
  return capacity;
}

// The places in the text of the last bytes a stream of the search read,
// those it read in the middle of a form, so that a form found ends where
// the byte it ends with ends and begins where its first byte begins.
class Channel {
 public:
  // With hits, the bytes of each tag that ends (an anchor found) go there
  // too.
  // Its rings are made when a form first begins in it: in most texts none
  // does in most channels, and a text of one line pays for what it uses.
  // It reads the bytes an encoded text gives, for the forms of patterns.
  Channel(size_t capacity, std::vector<std::string>* hits, const PatternMatcher::Patterns* patterns = nullptr)
      : hits_(hits), mask_(capacity - 1), patterns_(patterns) {}
  // The channel reads the stream of text, with the forms of m; with gate,
  // where an automaton of anchors is searched, it is idle again soon after
  // where none may begin (mayGoOn).
  Channel(size_t capacity, std::vector<std::string>* hits, const HeldForms::Matchers& m, std::string_view text,
          const AnchorGate* gate = nullptr)
      : hits_(hits), mask_(capacity - 1), checks_(&m), text_(text), gate_(gate) {}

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
  PatternMatcher::State State() const { return state_; }
  // This channel as from is, to read on from there otherwise; where from is
  // idle, no byte it read is in a form found later, and its rings are not
  // copied.
  void Resume(const Channel& from) {
    if (!from.Idle()) {
      *this = from;
      return;
    }
    state_ = from.state_;
    indent_ = from.indent_;
  }
 private:
  [[gnu::noinline]] void keep(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end,
                              SecretRuns& runs) {
    if (begins_.empty()) {
      begins_.resize(mask_ + 1);
      if (hits_ != nullptr) bytes_.resize(mask_ + 1);
    }
    if (hits_ != nullptr) bytes_[read_ & mask_] = byte;
    begins_[read_++ & mask_] = begin;
    if (gate_ != nullptr && forms.DepthOf(state_) != 0 && forms.DepthOf(state_) < 4 && !mayGoOn(forms)) return;
    if (const uint32_t length = forms.Longest(state_)) runs.emplace_back(beginOf(read_ - length), end);
    if (forms.Apart(state_)) {
      if (checks_ != nullptr) {
        checkApart(runs, end);
      } else {
        decodedApart(forms, runs, end);
      }
    }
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
      if (kind == kAfterEscape ? escapeEndsBefore(text_, begin, extra)
          : kind == kBesideFirst ? escapeEndsWith(text_, begin, extra)
          : kind == kAfterFirst  ? escapeEndsWith(text_, begin, extra.substr(1))
                                 : escapeBeginsWith(text_, beginOf(read_ - width), extra.substr(1))) {
        found = length;
        from = kind == kAfterFirst ? beginOf(read_ - length + width) : begin;
      }
    });
    if (found > 0) runs.emplace_back(from, end);
  }
  // The same where the channel reads the bytes an encoded text gives,
  // whose stream holds no escape of the text: what is left of a value after
  // such an escape (kAfterEscape) is found alone there, as in any text
  // its base64 or hex gives, where it is as long as a form: a byte or two
  // left of a value (the "4" of "ab4" after an escape "\xab") stand in
  // such bytes by chance.
  [[gnu::noinline]] void decodedApart(const PatternMatcher& forms, SecretRuns& runs, size_t end) {
    size_t found = 0;
    forms.ForEachApart(state_, [&](size_t length, size_t index) {
      if (length > found && patterns_ != nullptr && patterns_->KindOf(index) == kAfterEscape) found = length;
    });
    if (found >= kMinForm) runs.emplace_back(beginOf(read_ - found), end);
  }
  // An automaton of anchors (growing) holds the prefixes of thousands of
  // them, so that the bytes of a text of words end with one nearly
  // everywhere: the state is that of the longest of those that begins
  // where an anchor may (AnchorGate), kStart where none does, so that the
  // channel is idle again soon after where no anchor stands. Whether it is
  // not.
  [[gnu::noinline]] bool mayGoOn(const PatternMatcher& forms) {
    const size_t depth = forms.DepthOf(state_);
    for (size_t k = depth; k > 0; --k) {
      const PatternMatcher::State s = k == depth ? state_ : forms.SuffixOf(state_, k);
      if (s != PatternMatcher::kStart && gate_->MayBegin(beginOf(read_ - k))) {
        state_ = s;
        return true;
      }
    }
    state_ = PatternMatcher::kStart;
    return false;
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
  const PatternMatcher::Patterns* patterns_ = nullptr;
  std::string_view text_;
  const AnchorGate* gate_ = nullptr;
};

}  // namespace tarvix::secrets::internal
