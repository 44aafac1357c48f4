// Where an anchor of the growing automaton (anchor.h) may begin in a text:
// thousands of anchors begin with nearly every few letters, so the search
// asks their seven bytes (HeldForms::Matchers::Seven) before it reads a
// place byte by byte, for 64 places of the text at once.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/secrets/held/anchor.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/search/byte_kinds.h"
#include "base/secrets/search/search.h"

namespace tarvix::secrets::internal {

class AnchorGate {
 public:
  AnchorGate(const HeldForms::Matchers& m, std::string_view text) : m_(m), text_(text) {}

  // Whether an anchor may begin at text[p]: where the first seven bytes
  // the stream reads from there (line breaks and the indentation after them
  // left out), or those of them that are no white space (as the loose
  // reading reads its anchors), are an anchor's; and where an escape stands
  // among them, which the stream reads otherwise.
  bool MayBegin(size_t p) const {
    if (p - from_ < to_ - from_) return (bits_ >> (p - from_)) & 1;
    // The search asks about two places at once: where its readings are and
    // where it reads ahead; the places worked out before are kept too.
    std::swap(from_, otherFrom_);
    std::swap(to_, otherTo_);
    std::swap(bits_, otherBits_);
    if (p - from_ >= to_ - from_) work(p);
    return (bits_ >> (p - from_)) & 1;
  }

 private:
  static constexpr size_t kPlaces = 64;
  static constexpr size_t kBack = 8;
  // The places a Reading keeps, one byte each: the places of kPlaces and
  // the bytes after them that their sevens end with.
  static constexpr size_t kRing = 128;

  // Works out the places from a little before p on, kPlaces of them, at
  // once: the bytes of each reading, with the places they begin at, and the
  // key of each seven in a row.
  [[gnu::noinline]] void work(size_t p) const {
    // The search asks the few places before the last it asked too (where
    // its readings began), and reads a run of base64 again from its first.
    from_ = p > kBack ? p - kBack : 0;
    to_ = std::min(from_ + kPlaces, text_.size());
    bits_ = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const size_t size = text_.size();
    struct Reading {
      std::array<uint8_t, kRing> at;  // the place of each byte read, from from_
      uint64_t key = 0;
      size_t count = 0;
      void Read(unsigned char c, size_t place, uint64_t& bits, const HeldForms::Matchers& m) {
        key = key << 8 | c;
        at[count++ & (kRing - 1)] = static_cast<uint8_t>(place);
        if (count >= kAnchorBytes && m.Seven((key & kKeyMask) << 8)) {
          const uint8_t first = at[(count - kAnchorBytes) & (kRing - 1)];
          if (first < kPlaces) bits |= uint64_t{1} << first;
        }
      }
      // The first place whose seven bytes this reading has not read, or
      // none where it read none.
      size_t FirstUnread(size_t none) const {
        const size_t known = count >= kAnchorBytes ? count - kAnchorBytes + 1 : 0;
        return known < count ? at[known & (kRing - 1)] : none;
      }
      void Reset() {
        key = 0;
        count = 0;
      }
    };
    Reading stream;
    Reading loose;
    // The places from the first whose seven bytes either reading has not
    // read (or from `at`) up to before `before` may begin an anchor: an
    // escape, which the stream reads otherwise, or a long run of layout,
    // stands there.
    const auto unknown = [&](size_t at, size_t before) {
      const size_t last = std::min(before, to_) - from_;
      const size_t first = std::min({stream.FirstUnread(last), loose.FirstUnread(last), at - from_});
      for (size_t place = first; place < last; ++place) bits_ |= uint64_t{1} << place;
    };
    bool indent = false;
    size_t k = from_;
    for (; k < size; ++k) {
      // Every place before to_ has its seven bytes read.
      if (k >= to_ && stream.FirstUnread(kPlaces) >= to_ - from_ && loose.FirstUnread(kPlaces) >= to_ - from_) return;
      // Past a long run of layout the places before are not known.
      if (k - from_ >= kRing - kAnchorBytes) break;
      const unsigned char c = bytes[k];
      const uint32_t kind = m_.plain[c];
      if (kind == 0) {
        const size_t escapeEnd = decodeAt(text_, k).end;
        unknown(k, escapeEnd);
        stream.Reset();
        loose.Reset();
        indent = false;
        k = escapeEnd - 1;
        continue;
      }
      if (c == 0xc2 && k + 1 < size && bytes[k + 1] == 0xa0) {
        // A no-break space: two bytes of the stream, white space read
        // loosely.
        stream.Read(c, k - from_, bits_, m_);
        stream.Read(bytes[k + 1], k + 1 - from_, bits_, m_);
        ++k;
        indent = false;
        continue;
      }
      if (leavesOut(c, indent)) continue;
      stream.Read(c, k - from_, bits_, m_);
      if ((kind & kBlank) == 0) loose.Read(c, k - from_, bits_, m_);
    }
    // The text ends: the places whose seven bytes it cuts begin no anchor.
    if (k >= size) return;
    unknown(k, to_);
  }

  static constexpr uint64_t kKeyMask = (uint64_t{1} << (8 * kAnchorBytes)) - 1;

  const HeldForms::Matchers& m_;
  std::string_view text_;
  // The places worked out, [from_, to_), one bit each.
  mutable size_t from_ = 0;
  mutable size_t to_ = 0;
  mutable uint64_t bits_ = 0;
  mutable size_t otherFrom_ = 0;
  mutable size_t otherTo_ = 0;
  mutable uint64_t otherBits_ = 0;
};

}  // namespace tarvix::secrets::internal
