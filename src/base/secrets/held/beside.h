// What an escape of the text beside a held value takes in of it. Where the
// text before the value ends in the beginning of an escape ("%", "%4", a
// backslash, "\u00", "&#x2") that the value's first bytes complete, the
// stream reads those into the text's escape and the value from where they
// end; where the value ends in the beginning of one that the text after it
// completes, up to where that begins. What is left of the value is held
// (forms.cc), and where it is too short or one piece repeated, beside the
// bytes the escape reads, so that it stands only where the escape did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/secrets/readings/escapes.h"

namespace tarvix::secrets::internal {

// Forms shorter than this would hide ordinary words (a value of escapes of
// line breaks reads as next to nothing); the search relies on every form
// having two bytes at least.
inline constexpr size_t kMinForm = 4;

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
struct Besides {
  size_t width = 1;  // the bytes of each
  std::vector<std::string> each;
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
    if (each.size() == kMostBesides) {
      none = true;
      return;
    }
    each.emplace_back(beside);
  }

  // As many as one byte of each kind may be.
  static constexpr size_t kMostBesides = 256;
  // The bytes of each beside, as a number: an escape with many readings is
  // tried as many times, and each reading is kept once without comparing
  // it with every one kept before.
  std::unordered_set<uint32_t> seen;
  static_assert(kMinForm <= sizeof(uint32_t) + 1, "a beside is fewer bytes than a form, and one at least");
};

// The places of a value where what is left of it begins and ends when
// escapes of the text around it take in its first or last bytes, and the
// bytes those escapes read beside it.
class Edges {
 public:
  explicit Edges(std::string_view value);

  // Where what is left of the value begins: 0, past each run of its first
  // bytes an escape of the text before it may take in, and past the blanks
  // it begins with (which indent the line after a line break), in order.
  const std::vector<size_t>& Starts() const { return starts_; }
  // How many of its last bytes it is cut by: 0, and each run of them an
  // escape of the text after it may take in, in order.
  const std::vector<size_t>& Trims() const { return trims_; }
  // The blanks the value begins with.
  size_t Blanks() const { return blanks_; }
  // The bytes the escapes that take in the value's first `at` bytes (front)
  // or its last `at` read beside what is left, width bytes each; worked out
  // once for each.
  const Besides& BesidesOf(size_t at, bool front, size_t width = 1);

 private:
  template <typename F>
  void forEachFirstTaken(F f) const;
  template <typename F>
  void forEachLastTaken(F f) const;
  template <typename ForEachTaken>
  Besides besidesOf(ForEachTaken forEachTaken, size_t at, bool front, size_t width) const;

  std::string_view value_;
  size_t blanks_ = 0;
  std::vector<CutBreak> cutsAtStart_;
  std::vector<size_t> all_;  // the places of the value's bytes the stream reads
  std::optional<CutBreak> cutAtEnd_;
  std::vector<size_t> beforeCut_;  // ... before that cut
  std::vector<size_t> starts_;
  std::vector<size_t> trims_;
  std::vector<std::pair<size_t, Besides>> besides_[2];  // of starts, then of trims
};

// Whether form is one piece repeated, twice at least ("\"\"\"\"", "0000",
// "abab"): where it stands for what is left of a value beside an escape of
// the text, it would be found again shifted into the same bytes beside the
// value, which it would hide too.
bool repeats(std::string_view form);

// Whether what is left of a value (variant) after an escape of the text
// took in its first bytes may be found across the beginning of the value
// written whole (whole): its last bytes are the value's first ones, all
// but as many as one escape of the text reads at most. Found alone, it
// would take in the text's own escape (or quote, or character) before the
// value wherever that reads as the rest of it: "\"222", what "\\u" leaves
// of "2222\"222", after the text's "\"" before the value. A text whose
// bytes before the value read as more of it spells that much of the value
// there.
bool overlapsWhole(std::string_view variant, std::string_view whole);

}  // namespace tarvix::secrets::internal
