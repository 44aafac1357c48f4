// The short texts a thread's searches lately found to hold nothing.
//
// A log repeats its short lines: the transport's trace writes the same few
// ("READ 0x...: ", "  queue empty", a closure's "finish old_state=5") over
// and over, and each is searched before it is written. A text searched
// again under the same held values holds nothing again, so a search that
// finds it here is done. The values held are told by a stamp the registry
// changes whenever they change (0: none, nothing is kept): a text kept
// under another stamp is not found.
//
// Each thread keeps its own few, so that no search waits for another's
// lock. A text is kept the second time it is found clean (the first time
// only a hash of it is noted), so that the lines that never repeat cost a
// hash each, not a copy; it is found only where its bytes are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvix::secrets::internal {

class CleanTexts {
 public:
  // The longest text kept: longer ones cost their search more than its
  // start, and repeat less.
  static constexpr size_t kMostBytes = 128;

  // What a search that asked for a text learns, to be told afterwards
  // whether the text was clean.
  class Asked {
   public:
    // Notes that text, asked under stamp, holds nothing.
    void Clean(std::string_view text) const {
      if (slot_ != nullptr) clean(text);
    }

   private:
    friend class CleanTexts;
    void clean(std::string_view text) const;
    struct CleanTextSlot* slot_ = nullptr;
    uint64_t stamp_ = 0;
    uint64_t hash_ = 0;
  };

  // Whether text was found to hold nothing under stamp; where not, asked
  // is made ready to tell it.
  // Inline: most texts are asked nothing (too long, or nothing held).
  static bool Known(uint64_t stamp, std::string_view text, Asked& asked) {
    if (stamp == 0 || text.empty() || text.size() > kMostBytes) return false;
    return known(stamp, text, asked);
  }

 private:
  static bool known(uint64_t stamp, std::string_view text, Asked& asked);
};

}  // namespace tarvix::secrets::internal
