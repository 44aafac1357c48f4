#include "base/secrets/search.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/secrets/anchor.h"
#include "base/secrets/escapes.h"
#include "base/secrets/forms.h"

namespace tarvix::secrets {

using namespace internal;

namespace {

// The bits of six base64 characters.
constexpr uint64_t kWindowMask = (uint64_t{1} << 36) - 1;

// The kinds of bytes of HeldForms::Matchers::plain.
constexpr uint32_t kPlain = 0x8000;
constexpr uint32_t kBreak = 0x4000;
constexpr uint32_t kBlank = 0x2000;
constexpr uint32_t kBegins = 0x0080;  // the byte begins a form
// A base64 character that begins no form, and is no hex digit (kLetter) or
// is one (kHexLetter): most of a text, which the search reads by the
// shortest path.
constexpr uint32_t kLetter = 0x10000;
constexpr uint32_t kHexLetter = 0x20000;
// Either of them.
constexpr uint32_t kCounted = 0x40000;

// The places in the text of the last bytes a stream of the search read,
// those it read in the middle of a form, so that a form found ends where
// the byte it ends with ends and begins where its first byte begins.
class Channel {
 public:
  // With hits, the bytes of each tag that ends (an anchor found) go there
  // too.
  Channel(size_t capacity, std::vector<std::string>* hits)
      : begins_(capacity), bytes_(hits != nullptr ? capacity : 0), hits_(hits), mask_(capacity - 1) {}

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
    if (hits_ != nullptr) bytes_[read_ & mask_] = byte;
    begins_[read_++ & mask_] = begin;
    if (const uint32_t length = forms.Longest(state_)) runs.emplace_back(begins_[(read_ - length) & mask_], end);
    // Every tag is an anchor of kAnchorBytes bytes.
    if (hits_ != nullptr && forms.Tagged(state_)) {
      std::string& hit = hits_->emplace_back(kAnchorBytes, '\0');
      for (size_t k = 0; k < kAnchorBytes; ++k) hit[k] = static_cast<char>(bytes_[(read_ - kAnchorBytes + k) & mask_]);
    }
  }

  PatternMatcher::State state_ = PatternMatcher::kStart;
  bool indent_ = false;
  std::vector<size_t> begins_;
  std::vector<unsigned char> bytes_;  // the bytes read, where they are kept for hits_
  std::vector<std::string>* hits_;
  size_t read_ = 0;
  size_t mask_;
};

size_t capacityFor(const PatternMatcher& forms, size_t textSize) {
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
constexpr uint32_t kHexDigit = 0x1f00;

// The hex digits the run of base64 characters [from, to) ends with.
inline size_t lastHexLetters(const std::array<uint32_t, 256>& kinds, const unsigned char* bytes, size_t from,
                             size_t to) {
  size_t i = to;
  while (i > from && (kinds[bytes[i - 1]] & kHexDigit)) --i;
  return to - i;
}

// One search of a text for the forms of Matchers.
class Search {
 public:
  // With hits, the anchors found go there too (see Channel).
  Search(const HeldForms::Matchers& m, std::string_view text, std::vector<std::string>* hits = nullptr)
      : m_(m),
        text_(text),
        exact_(capacityFor(m.forms, text.size()), hits),
        base64_{Channel(capacityFor(m.forms, text.size()), hits), Channel(capacityFor(m.forms, text.size()), hits),
                Channel(capacityFor(m.forms, text.size()), hits), Channel(capacityFor(m.forms, text.size()), hits)},
        hex_{Channel(capacityFor(m.forms, text.size()), hits), Channel(capacityFor(m.forms, text.size()), hits)} {}

  void Run(SecretRuns& runs) {
    const auto& passed = m_.passed;
    Layout layout;
    for (size_t i = 0; i < text_.size();) {
      if (exact_.Idle() && base64Chars_ == 0 && hexDigits_ == 0) {
        const size_t from = i;
        while (i < text_.size() && passed[byteAt(text_, i)]) ++i;
        if (i == text_.size()) break;
        if (i != from) {
          layout = Layout();
          padFrom_ = npos;
        }
      }
      if (idle()) {
        const size_t from = i;
        i = m_.fewGroupBegins ? passPlain<true>(i, layout) : passPlain<false>(i, layout);
        if (i == text_.size()) break;
        if (i != from) padFrom_ = base64Chars_ > 0 ? padFrom_ : npos;
      }
      const unsigned char c = byteAt(text_, i);
      if (!isLayout(c) && !beginsEscape(c)) {
        // Most of a text: a byte that is itself.
        layout = Layout();
        if (const int digit = hexValue(c); digit >= 0) {
          readHexDigit(digit, i, runs);
        } else if (hexDigits_ != 0) {
          endHex();
        }
        if (!exact_.Idle() || m_.begins[c]) exact_.Step(m_.forms, c, i, i + 1, runs);
        if (const int value = base64Value(c); value >= 0) {
          readBase64Char(value, i, i + 1);
        } else {
          endBase64(c, i + 1);
        }
        ++i;
        continue;
      }
      const Decoded d = decodeAt(text_, i);
      for (size_t j = i; j < d.end; ++j) readHex(j, runs);
      for (size_t k = 0; k < d.count; ++k) {
        if (layout.LeavesOut(d, d.bytes[k])) continue;
        exact_.Step(m_.forms, d.bytes[k], i, d.end, runs);
        readBase64(d.bytes[k], i, d.end);
      }
      i = d.end;
    }
    endBase64();
    runs.insert(runs.end(), base64Runs_.begin(), base64Runs_.end());
  }

 private:
  static constexpr size_t npos = std::string_view::npos;

  // Whether no form has begun in any stream.
  bool idle() const {
    for (const Channel& channel : base64_) {
      if (!channel.Idle()) return false;
    }
    return exact_.Idle() && hex_[0].Idle() && hex_[1].Idle();
  }

  // Where no form has begun in any stream, passes from i over the bytes
  // that are themselves and begin none: neither as they stand, nor in the
  // bytes the base64 and the hex they end give. A form begins with two
  // bytes (none is shorter), so a byte begins one only with the byte after
  // it; the base64 a group gives is read from the last byte of the group
  // before it on. Most of a text is read here, with the streams' state in
  // registers.
  // Out of line, so that the streams' state in its loop keeps to
  // registers.
  template <bool kAskGroupBegins>
  [[gnu::noinline]] size_t passPlain(size_t i, Layout& layout) {
    const auto& kinds = m_.plain;
    const auto& groups = m_.groupBegins;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const size_t size = text_.size();
    const size_t from = i;
    uint64_t window = base64Window_;
    uint32_t digitsWindow = hexWindow_;
    size_t chars = base64Chars_;
    size_t digits = hexDigits_;
    bool indent = layout.indent;
    bool escaped = layout.escaped;
    // groupBegins of the characters read, three bits each, the latest
    // lowest; those read before this pass are not known, so the first
    // groups are asked for whole.
    uint32_t seen = ~uint32_t{0};
    // The bits that say a group's first byte (its first two characters),
    // its second byte (its second and third) or the last byte of the group
    // before (the two characters before it) begins a form: a form begins in
    // the group only where one does.
    constexpr uint32_t kGroupMask = 1u << 6 | 1u << 4 | 1u << 14;
    // Padding after a form found is its own.
    if (i < size && i == padFrom_ && text_[i] == '=') return i;
    const size_t base64Run = m_.base64Run;
    const size_t hexRun = m_.hexRun;
    for (;;) {
      // While the runs of base64 characters and hex digits are too short to
      // hold a form, they are only counted. A run that grows long enough,
      // or that the slow path goes on reading, is read again from where the
      // last of them began, with its groups decoded; so is a byte the slow
      // path reads, as it reads on from the state before it. A run that ends
      // short held no form.
      if constexpr (kAskGroupBegins) {
        size_t mark = i;
        const uint64_t markWindow = window;
        const uint32_t markDigitsWindow = digitsWindow;
        size_t markChars = chars;
        size_t markDigits = digits;
        bool markIndent = indent;
        bool markEscaped = escaped;
        for (; i < size; ++i) {
          uint32_t kind = kinds[bytes[i]];
          if (kind & kCounted) {
            // A run of base64 characters in which no form begins: where
            // it, and the hex digits it goes on or ends with, are too short
            // to hold one, it is counted. A run of hex digits inside it is no
            // longer than it, and hexRun is no shorter than base64Run:
            // only digits that go on from before can grow that long.
            const size_t letters = i;
            i = m_.fewBeginLetters ? pastLetters<true>(bytes, i, size) : pastLetters<false>(bytes, i, size);
            const size_t run = i - letters;
            // Where it grows long enough, it is read again from the mark
            // (i is left before the end of the text).
            if (chars + run >= base64Run) {
              i = letters;
              break;
            }
            chars += run;
            indent = escaped = false;
            kind = i < size ? kinds[bytes[i]] : 0;
            // An ordinary byte after the run ends the run of digits too;
            // a blank or a line break between those of a hex dump, a byte
            // that begins a form or an escape, and the end of the text ask
            // for the digits the run ends with. Digits that go on from
            // before must not have grown long enough to hold one.
            if (digits != 0 || kind != kPlain) {
              const size_t last = lastHexLetters(kinds, bytes, letters, i);
              if (digits != 0) {
                size_t first = last == run ? run : 0;
                while (first < run && (kinds[bytes[letters + first]] & kHexDigit)) ++first;
                if (digits + first >= hexRun) {
                  i = letters;
                  break;
                }
              }
              digits = last == run ? digits + run : last;
            }
            if (i == size) break;
          }
          if (kind == kPlain) {
            // Most other bytes of a text end both runs.
            indent = escaped = false;
            chars = digits = 0;
            mark = i + 1;
            markChars = markDigits = 0;
            markIndent = markEscaped = false;
            continue;
          }
          const unsigned char c = bytes[i];
          if (kind == 0) break;
          if (kind & (kBreak | kBlank | kBegins)) {
            if (kind & kBreak) {
              escaped = indent && escaped;
              indent = true;
              continue;
            }
            if ((kind & kBlank) && indent) continue;
            if (kind & kBegins) {
              if (i + 1 == size) break;
              const uint32_t next = kinds[bytes[i + 1]];
              if (next == 0 || (next & kBreak) || m_.BeginPair(c, bytes[i + 1])) break;
            }
          }
          indent = escaped = false;
          chars = (kind & 0x7f) != 0 ? chars + 1 : 0;
          if (!(kind & kBlank)) digits = (kind >> 8 & 0x1f) != 0 ? digits + 1 : 0;
          if (chars >= base64Run || digits >= hexRun) break;
          if (chars == 0 && digits == 0) {
            mark = i + 1;
            markChars = markDigits = 0;
            markIndent = markEscaped = false;
          }
        }
        if (i == size) break;
        i = mark;
        window = markWindow;
        digitsWindow = markDigitsWindow;
        chars = markChars;
        digits = markDigits;
        indent = markIndent;
        escaped = markEscaped;
        // Groups read before are not known here.
        seen = ~uint32_t{0};
      }
      bool counting = false;
      for (; i < size; ++i) {
        const unsigned char c = bytes[i];
        const uint32_t kind = kinds[c];
        // Where many values are held, few characters begin none.
        if (kAskGroupBegins && (kind & (kLetter | kHexLetter))) {
          // The same as below for a base64 character that begins no form.
          const uint64_t moved = window << 6 | ((kind & 0x7f) - 1);
          seen = seen << 3 | groups[moved & 0xfff];
          if ((seen & kGroupMask) && chars >= 3 && beginsInGroup(moved & kWindowMask, chars)) break;
          if (kind & kHexLetter) {
            const uint32_t movedDigits = digitsWindow << 4 | ((kind >> 8 & 0x1f) - 1);
            if (digits >= 3 && m_.BeginPair(movedDigits >> 8, movedDigits)) break;
            digitsWindow = movedDigits;
            ++digits;
          } else {
            digits = 0;
          }
          indent = escaped = false;
          window = moved;
          ++chars;
          continue;
        }
        if (kind == 0) break;
        if (kind & (kBreak | kBlank | kBegins)) {
          // Line breaks and indentation are left out: encoded texts run on
          // across them.
          if (kind & kBreak) {
            escaped = indent && escaped;
            indent = true;
            continue;
          }
          if ((kind & kBlank) && indent) continue;
          if (kind & kBegins) {
            // The byte the stream reads next, where it is one to read here.
            if (i + 1 == size) break;
            const uint32_t next = kinds[bytes[i + 1]];
            if (next == 0 || (next & kBreak) || m_.BeginPair(c, bytes[i + 1])) break;
          }
        }
        const uint32_t value = kind & 0x7f;
        uint64_t moved = window;
        if (value != 0) {
          moved = window << 6 | (value - 1);
          if constexpr (kAskGroupBegins) {
            seen = seen << 3 | groups[moved & 0xfff];
            if ((seen & kGroupMask) && chars >= 3 && beginsInGroup(moved & kWindowMask, chars)) break;
          } else {
            if (chars >= 3 && beginsInGroup(moved & kWindowMask, chars)) break;
          }
        }
        const uint32_t digit = kind >> 8 & 0x1f;
        uint32_t movedDigits = digitsWindow;
        if (digit != 0) {
          movedDigits = digitsWindow << 4 | (digit - 1);
          if (digits >= 3 && m_.BeginPair(movedDigits >> 8, movedDigits)) break;
        }
        indent = escaped = false;
        window = moved;
        chars = value != 0 ? chars + 1 : 0;
        // Blanks stand between the bytes of a hex dump.
        if (!(kind & kBlank)) {
          digitsWindow = movedDigits;
          digits = digit != 0 ? digits + 1 : 0;
        }
        // Both runs ended: the next are counted again.
        if (kAskGroupBegins && chars == 0 && digits == 0) {
          ++i;
          counting = true;
          break;
        }
      }
      if (!counting) break;
    }
    layout.indent = indent;
    layout.escaped = escaped;
    window &= kWindowMask;
    digitsWindow &= 0xffff;
    if (i == from) return i;
    // The slow path reads the last characters and digits from their rings.
    size_t foundChars = 0;
    size_t foundDigits = 0;
    const size_t wantChars = std::min(chars, size_t{4});
    const size_t wantDigits = std::min(digits, size_t{3});
    for (size_t at = i; at > from && (foundChars < wantChars || foundDigits < wantDigits);) {
      --at;
      const uint32_t kind = kinds[byteAt(text_, at)];
      // Blanks in the run are indentation: any other ends it.
      if (kind & (kBreak | kBlank)) continue;
      if (foundChars < wantChars) {
        ++foundChars;
        chars_[(chars - foundChars) & 7] = {static_cast<uint32_t>((kind & 0x7f) - 1), at, at + 1};
      }
      if (foundDigits < wantDigits) hexAt_[(digits - ++foundDigits) & 3] = at;
    }
    base64Window_ = window;
    hexWindow_ = digitsWindow;
    base64Chars_ = chars;
    hexDigits_ = digits;
    padFrom_ = chars > 0 ? chars_[(chars - 1) & 7].end : npos;
    return i;
  }

  // Where the run of base64 characters from i on ends that the search
  // only counts: those that begin no form, read four bytes a step where
  // they are most (kLong), and those that begin one where the byte after
  // it neither goes on with it nor is one to read byte by byte.
  template <bool kLong>
  size_t pastLetters(const unsigned char* bytes, size_t i, size_t size) const {
    const auto& kinds = m_.plain;
    for (;;) {
      if constexpr (kLong) {
        for (; i + 4 <= size; i += 4) {
          if (!(kinds[bytes[i]] & kinds[bytes[i + 1]] & kinds[bytes[i + 2]] & kinds[bytes[i + 3]] & kCounted)) break;
        }
      }
      while (i < size && (kinds[bytes[i]] & kCounted)) ++i;
      if (i + 1 >= size) return i;
      const uint32_t kind = kinds[bytes[i]];
      if (!(kind & kBegins) || (kind & 0x7f) == 0) return i;
      const uint32_t next = kinds[bytes[i + 1]];
      if (next == 0 || (next & kBreak) || m_.BeginPair(bytes[i], bytes[i + 1])) return i;
      ++i;
    }
  }

  // Whether the group the window's last four characters make (the run's
  // characters chars - 3 ... chars) gives two bytes in a row that begin a
  // form, with the last byte of the group before it too.
  bool beginsInGroup(uint64_t window, size_t chars) const {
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
  void readHex(size_t at, SecretRuns& runs) {
    const unsigned char c = byteAt(text_, at);
    // Blanks stand between the bytes of a dump, line breaks where it wraps.
    if (isLayout(c)) return;
    if (const int digit = hexValue(c); digit >= 0) {
      readHexDigit(digit, at, runs);
    } else if (hexDigits_ != 0) {
      endHex();
    }
  }

  void endHex() {
    hexDigits_ = 0;
    for (Channel& channel : hex_) channel.Reset();
  }

  void readHexDigit(int digit, size_t at, SecretRuns& runs) {
    hexAt_[hexDigits_ & 3] = at;
    hexWindow_ = (hexWindow_ << 4 | static_cast<uint32_t>(digit)) & 0xffff;
    if (hexDigits_ >= 1) {
      Channel& channel = hex_[(hexDigits_ - 1) & 1];
      const auto byte = static_cast<unsigned char>(hexWindow_ & 0xff);
      const size_t begin = hexAt_[(hexDigits_ - 1) & 3];
      if (!channel.Idle()) {
        channel.Decoded(m_.forms, byte, begin, at + 1, runs);
      } else if (hexDigits_ >= 3 && m_.BeginPair(hexWindow_ >> 8, byte)) {
        // A form begins with the pair before.
        channel.Decoded(m_.forms, static_cast<unsigned char>(hexWindow_ >> 8), hexAt_[(hexDigits_ - 3) & 3],
                        hexAt_[(hexDigits_ - 2) & 3] + 1, runs);
        channel.Decoded(m_.forms, byte, begin, at + 1, runs);
      }
    }
    ++hexDigits_;
  }

  // The base64 of the stream is read from each of the four places a group
  // of four characters can start at in a run of them: each character ends
  // a group of one.
  void readBase64(unsigned char c, size_t begin, size_t end) {
    if (const int value = base64Value(c); value >= 0) {
      readBase64Char(value, begin, end);
    } else {
      endBase64(c, end);
    }
  }

  // A byte other than a base64 character, which ends at end, ends the run.
  void endBase64(unsigned char c, size_t end) {
    endBase64();
    // The padding of a text that ends with a form is its own.
    if (c == '=' && padFrom_ != npos) {
      for (auto run = base64Runs_.rbegin(); run != base64Runs_.rend() && run->second >= padFrom_; ++run) {
        if (run->second == padFrom_) run->second = end;
      }
      padFrom_ = end;
    } else {
      padFrom_ = npos;
    }
  }

  void readBase64Char(int value, size_t begin, size_t end) {
    chars_[base64Chars_ & 7] = {static_cast<uint32_t>(value), begin, end};
    base64Window_ = (base64Window_ << 6 | static_cast<uint32_t>(value)) & kWindowMask;
    if (base64Chars_ >= 3) {
      const size_t first = base64Chars_ - 3;
      Channel& channel = base64_[first & 3];
      if (!channel.Idle()) {
        readGroup(first, 4);
      } else if (beginsInGroup(base64Window_, base64Chars_)) {
        // A form may begin with the last byte of the group before.
        if (base64Chars_ >= 7) {
          const Digit& last = chars_[(first - 1) & 7];
          channel.Decoded(m_.forms, static_cast<unsigned char>(base64Window_ >> 24 & 0xff), last.begin, last.end,
                          base64Runs_);
        }
        readGroup(first, 4);
      }
    }
    ++base64Chars_;
    padFrom_ = end;
  }

  // The bytes of the group of `have` characters from the run's character
  // first on. A byte begins with the first character all of whose bits are
  // its own (or a later byte's) and ends with the last such, or with the
  // character after it where the rest of that one's bits are zero, as where
  // the encoded text ended with the byte.
  void readGroup(size_t first, size_t have) {
    Channel& channel = base64_[first & 3];
    const auto at = [&](size_t k) -> const Digit& { return chars_[(first + k) & 7]; };
    uint32_t bits = 0;
    for (size_t k = 0; k < have; ++k) bits = bits << 6 | at(k).value;
    bits <<= 6 * (4 - have);
    const auto read = [&](uint32_t byte, size_t from, size_t to) {
      channel.Decoded(m_.forms, static_cast<unsigned char>(byte & 0xff), at(from).begin, at(to).end, base64Runs_);
    };
    if (have >= 2) read(bits >> 16, 0, (at(1).value & 0xf) == 0 ? 1 : 0);
    if (have >= 3) read(bits >> 8, 2, (at(2).value & 0x3) == 0 ? 2 : 1);
    if (have == 4) read(bits, 3, 3);
  }

  // The run of base64 ends: a group it ends in the middle of gives its last
  // bytes, where a form has begun (those bytes are too few to begin one).
  void endBase64() {
    if (base64Chars_ == 0) return;
    for (size_t phase = 0; phase < 4 && phase < base64Chars_; ++phase) {
      const size_t have = (base64Chars_ - phase) % 4;
      if (have >= 2 && !base64_[(base64Chars_ - have) & 3].Idle()) readGroup(base64Chars_ - have, have);
    }
    for (Channel& channel : base64_) channel.Reset();
    base64Chars_ = 0;
  }

  const HeldForms::Matchers& m_;
  std::string_view text_;
  Channel exact_;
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
  SecretRuns base64Runs_;
};

constexpr size_t kKeyBytes = 8;
constexpr unsigned kFilterBits = 16;

uint64_t keyAt(const char* bytes) {
  uint64_t key = 0;
  std::memcpy(&key, bytes, kKeyBytes);
  return key;
}

size_t filterBit(uint64_t key) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15) >> (64 - kFilterBits)); }

// Where value ends when it stands in text from at on, or 0; a value that
// wraps may have line breaks, and the blanks that indent the line after
// one, between its characters.
size_t wholeEndAt(std::string_view text, size_t at, std::string_view value, bool wraps) {
  if (!wraps) return text.substr(at, value.size()) == value ? at + value.size() : 0;
  size_t i = at;
  for (const char c : value) {
    if (i < text.size() && isLineBreak(byteAt(text, i))) {
      while (i < text.size() && isLineBreak(byteAt(text, i))) ++i;
      while (i < text.size() && isBlank(byteAt(text, i))) ++i;
    }
    if (i >= text.size() || text[i] != c) return 0;
    ++i;
  }
  return i;
}

// runs in order, with those that overlap or touch merged.
void normalise(SecretRuns& runs) {
  std::sort(runs.begin(), runs.end());
  size_t kept = 0;
  for (const auto& [begin, end] : runs) {
    if (kept > 0 && begin <= runs[kept - 1].second) {
      runs[kept - 1].second = std::max(runs[kept - 1].second, end);
    } else {
      runs[kept++] = {begin, end};
    }
  }
  runs.resize(kept);
}

}  // namespace

void HeldForms::Matchers::Whole::Add(std::string value, bool wrapped) {
  if (filter.empty()) filter.resize((size_t{1} << kFilterBits) / 64);
  const uint64_t key = keyAt(value.data());
  const size_t bit = filterBit(key);
  filter[bit >> 6] |= uint64_t{1} << (bit & 63);
  byKey.emplace(key, static_cast<uint32_t>(values.size()));
  values.push_back(std::move(value));
  wraps.push_back(wrapped);
}

void HeldForms::Matchers::Whole::Find(std::string_view text, SecretRuns& runs) const {
  if (values.empty() || text.size() < kKeyBytes) return;
  const uint64_t* const bits = filter.data();
  for (size_t at = 0; at + kKeyBytes <= text.size(); ++at) {
    const uint64_t key = keyAt(text.data() + at);
    const size_t bit = filterBit(key);
    if (!((bits[bit >> 6] >> (bit & 63)) & 1)) continue;
    const auto [first, last] = byKey.equal_range(key);
    for (auto it = first; it != last; ++it) {
      if (const size_t end = wholeEndAt(text, at, values[it->second], wraps[it->second])) runs.emplace_back(at, end);
    }
  }
}

HeldForms::Matchers::Anchored::Key HeldForms::Matchers::Anchored::KeyOf(std::string_view anchor) {
  static_assert(kAnchorBytes <= sizeof(Key));
  Key key = 0;
  for (size_t k = 0; k < sizeof(Key); ++k) key = key << 8 | (k < anchor.size() ? byteAt(anchor, k) : 0);
  return key;
}

PatternMatcher::Patterns HeldForms::Matchers::Anchored::Build() {
  struct Entry {
    Key key;
    uint32_t index;
  };
  std::vector<Entry> entries(values.size());
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = {keys[i], static_cast<uint32_t>(i)};
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  byKey.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) byKey[i] = entries[i].index;
  entries = {};
  PatternMatcher::Patterns patterns;
  char bytes[kAnchorBytes];
  for (size_t i = 0; i < byKey.size(); ++i) {
    const Key& key = keys[byKey[i]];
    if (i > 0 && key == keys[byKey[i - 1]]) continue;
    for (size_t k = 0; k < kAnchorBytes; ++k) bytes[k] = static_cast<char>(key >> (8 * (sizeof(Key) - 1 - k)));
    patterns.Add(std::string_view(bytes, kAnchorBytes));
  }
  return patterns;
}

void HeldForms::Matchers::Anchored::Find(std::string_view text, const std::vector<std::string>& hits,
                                         SecretRuns& runs) const {
  if (hits.empty()) return;
  // The values whose anchor stands in the text, each once.
  std::vector<uint32_t> named;
  for (const std::string& hit : hits) {
    const Key key = KeyOf(hit);
    auto at = std::lower_bound(byKey.begin(), byKey.end(), key, [&](uint32_t i, const Key& k) { return keys[i] < k; });
    for (; at != byKey.end() && keys[*at] == key; ++at) named.push_back(*at);
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  PatternMatcher::Patterns forms;
  for (const uint32_t i : named) internal::addForms(values[i], forms);
  const Matchers theirs(std::move(forms));
  if (theirs.forms.MaxLength() > 0) Search(theirs, text).Run(runs);
}

namespace {

// made, then anchors, in one buffer: the automaton's patterns, its tags
// from made.size() on.
PatternMatcher::Patterns withTags(const PatternMatcher::Patterns& made, const PatternMatcher::Patterns& anchors) {
  if (anchors.size() == 0) return made;
  PatternMatcher::Patterns all = made;
  for (size_t i = 0; i < anchors.size(); ++i) all.Add(anchors[i]);
  return all;
}

}  // namespace

HeldForms::Matchers::Matchers(PatternMatcher::Patterns made, const PatternMatcher::Patterns& anchors)
    : patterns(std::move(made)), forms(withTags(patterns, anchors), patterns.size()) {
  // An automaton of no form is never searched (see HeldForms::Find).
  if (forms.MaxLength() == 0) return;
  const auto mark = [&](uint32_t first, uint32_t second) {
    const uint32_t bit = first << 8 | second;
    pairs[bit >> 6] |= uint64_t{1} << (bit & 63);
  };
  forms.ForEachPair([&](unsigned char first, unsigned char second) { mark(first, second); });
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    begins[b] = forms.Next(PatternMatcher::kStart, b) != PatternMatcher::kStart;
    if (!beginsEscape(b)) {
      const int kind = isLineBreak(b) ? kBreak : isBlank(b) ? kBlank : kPlain;
      plain[b] = static_cast<uint32_t>(kind | (hexValue(b) + 1) << 8 | (base64Value(b) + 1) | (begins[b] ? kBegins : 0));
      if (base64Value(b) >= 0 && !begins[b]) plain[b] |= (hexValue(b) >= 0 ? kHexLetter : kLetter) | kCounted;
    }
    passed[b] = !begins[b] && plain[b] == kPlain && b != '=';
  }
  for (uint32_t x = 0; x < 64; ++x) {
    for (uint32_t y = 0; y < 64; ++y) {
      groupBegins[x << 6 | y] = static_cast<uint8_t>((begins[(x << 2 | y >> 4) & 0xff] ? 1 : 0) |
                                                     (begins[((x & 15) << 4 | y >> 2) & 0xff] ? 2 : 0) |
                                                     (begins[((x & 3) << 6 | y) & 0xff] ? 4 : 0));
    }
  }
  fewGroupBegins = std::count(groupBegins.begin(), groupBegins.end(), 0) >= 3 * 4096 / 4;
  int beginLetters = 0;
  for (int c = 0; c < 256; ++c) beginLetters += begins[c] && base64Value(static_cast<unsigned char>(c)) >= 0;
  fewBeginLetters = beginLetters <= 8;
  // The anchors are found in the encoded texts too.
  size_t shortest = std::numeric_limits<size_t>::max() / 8;
  for (size_t i = 0; i < patterns.size(); ++i) shortest = std::min(shortest, patterns[i].size());
  for (size_t i = 0; i < anchors.size(); ++i) shortest = std::min(shortest, anchors[i].size());
  base64Run = std::max<size_t>((4 * shortest + 2) / 3, 1);
  hexRun = std::max<size_t>(2 * shortest, 1);
  for (int c = 0; c < 256; ++c) {
    if (!begins[c]) continue;
    for (const uint32_t lineBreak : {'\n', '\r'}) {
      mark(static_cast<uint32_t>(c), lineBreak);
      mark(lineBreak, static_cast<uint32_t>(c));
    }
  }
}

SecretRuns HeldForms::Find(std::string_view text) const {
  SecretRuns runs;
  if (levels_ == nullptr) return runs;
  std::vector<std::string> hits;
  for (const auto& m : *levels_) {
    // An automaton may hold only documents, found as they stand.
    if (m->forms.MaxLength() > 0) Search(*m, text, m->anchored.values.empty() ? nullptr : &hits).Run(runs);
    m->whole.Find(text, runs);
    m->anchored.Find(text, hits, runs);
    hits.clear();
  }
  normalise(runs);
  return runs;
}

std::string HeldForms::Hide(std::string_view text) const {
  std::string out;
  AppendHidden(out, text);
  return out;
}

void HeldForms::AppendHidden(std::string& out, std::string_view text) const {
  size_t at = 0;
  for (const auto& [begin, end] : Find(text)) {
    out.append(text.substr(at, begin - at));
    out += kHiddenSecret;
    at = end;
  }
  out.append(text.substr(at));
}

}  // namespace tarvix::secrets
