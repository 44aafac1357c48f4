#include "base/secrets/search/search_text.h"

#include <algorithm>
#include <cstring>

namespace tarvix::secrets::internal {

void Search::Run(SecretRuns& runs) {
  const auto& passed = m_.passed;
  Layout layout;
  for (size_t i = 0; i < text_.size();) {
    if (stream_.Idle() && counted_.chars == 0 && counted_.digits == 0) {
      const size_t from = i;
      while (i < text_.size() && passed[byteAt(text_, i)]) ++i;
      if (i == text_.size()) break;
      if (i != from) {
        layout = Layout();
        padFrom_ = npos;
        stream_.Passed();
      }
    }
    if (idle()) {
      const size_t from = i;
      if (m_.loose) {
        i = m_.fewGroupBegins ? passBlocks<true, true>(i, layout) : passBlocks<false, true>(i, layout);
      } else {
        i = m_.fewGroupBegins ? passBlocks<true, false>(i, layout) : passBlocks<false, false>(i, layout);
      }
      if (i == text_.size()) break;
      if (i != from) {
        padFrom_ = counted_.chars > 0 ? padFrom_ : npos;
        stream_.Passed();
      }
    }
    const unsigned char c = byteAt(text_, i);
    if (!isLayout(c) && !beginsEscape(c)) {
      // Most of a text: a byte that is itself.
      layout = Layout();
      if (const int digit = hexValue(c); digit >= 0) {
        readHexDigit(digit, i, runs);
      } else if (counted_.digits != 0) {
        endHex();
      }
      stream_.Plain(c, i, runs);
      if (const int value = base64Value(c); value >= 0) {
        readBase64Char(value, i, i + 1);
      } else {
        endBase64(c, i + 1);
      }
      ++i;
      continue;
    }
    const Decoded d = decodeAt(text_, i);
    // YAML's fold (yamlFoldAt), which readings of their own read beside the
    // stream's (StreamReadings).
    bool loose = true;
    if (c == '\\') {
      if (const size_t fold = yamlFoldAt(text_, i)) loose = !stream_.Fold(i, i + fold);
    } else if ((c == '%' || c == '&') && foldNear(i)) {
      stream_.FoldedEscape(i, d, yamlDecodedAt(text_, i, true));
    }
    for (size_t j = i; j < d.end; ++j) readHex(j, runs);
    for (size_t k = 0; k < d.count; ++k) {
      if (layout.LeavesOut(d, d.bytes[k])) {
        if (isLineBreak(d.bytes[k])) stream_.Break(i, d.end);
        continue;
      }
      stream_.Read(d.bytes[k], i, d.end, runs, loose);
      readBase64(d.bytes[k], i, d.end);
    }
    stream_.Advance(d.end);
    if (d.escaped && mayEndInRawRun(i, d.end)) searchRawRun(i, d.end, runs);
    i = d.end;
  }
  endBase64();
  stream_.End(runs);
  runs.insert(runs.end(), base64Runs_.begin(), base64Runs_.end());
}

bool Search::foldNear(size_t at) const {
  // The letters of an escape, and what an echo writes between them.
  constexpr size_t kNear = 16;
  const size_t end = std::min(text_.size(), at + kNear);
  for (const char* k = static_cast<const char*>(std::memchr(text_.data() + at, '\\', end - at)); k != nullptr;
       k = static_cast<const char*>(std::memchr(k + 1, '\\', static_cast<size_t>(text_.data() + end - k - 1)))) {
    const size_t fold = static_cast<size_t>(k - text_.data());
    if (fold + 1 < text_.size() && isLineBreak(byteAt(text_, fold + 1))) return true;
    if (fold + 1 >= end) break;
  }
  return false;
}

bool Search::mayEndInRawRun(size_t begin, size_t end) const {
  const auto& values = m_.base64Values;
  if (end >= text_.size() || values[byteAt(text_, end - 1)] >= 64 || values[byteAt(text_, end)] >= 64) return false;
  const size_t last = begin + m_.base64Run;
  if (last <= end) return true;
  if (last >= text_.size()) return false;
  const unsigned char c = byteAt(text_, last);
  return values[c] < 64 || c == '=' || isLayout(c);
}

void Search::searchRawRun(size_t begin, size_t end, SecretRuns& runs) {
  const size_t size = text_.size();
  // A form's bytes are its characters as they stand, or three of every
  // four of them as base64: a form that begins before `end`, or in the
  // group after, ends within this many characters after it.
  const size_t reach = 2 * m_.forms.MaxLength() + 8;
  // The run goes on across line breaks and the indentation after them,
  // and ends with its padding; it is cut before a character past reach,
  // where no padding follows what is read.
  size_t last = end;
  size_t chars = 0;
  for (bool indent = false; last < size; ++last) {
    const unsigned char c = byteAt(text_, last);
    if (base64Value(c) >= 0) {
      if (chars++ == reach) break;
    } else if (c != '=' && !leavesOut(c, indent)) {
      break;
    }
  }
  const size_t from = begin + 1;
  if (last - from < m_.base64Run) return;
  SecretRuns found;
  Search(m_, text_.substr(from, last - from), hits_).Run(found);
  for (const auto& [runBegin, runEnd] : found) runs.emplace_back(from + runBegin, from + runEnd);
}

template <bool kAskGroupBegins, bool kLoose>
size_t Search::passPlain(size_t i, Layout& layout, size_t limit) {
  const auto& kinds = m_.plain;
  const auto& groups = m_.groupBegins;
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
  const size_t size = limit;
  // Whether a form may begin at a byte is told by the bytes after it up to
  // where the text ends, not the limit: the limit is where the runs end,
  // and a blank just before it may stand before a form that begins only
  // after white space, which the stream's reading would read the blank
  // into, where reading every byte passes it.
  const size_t textSize = text_.size();
  const size_t from = i;
  uint64_t window = counted_.window;
  uint32_t digitsWindow = counted_.digitsWindow;
  size_t chars = counted_.chars;
  size_t digits = counted_.digits;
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
          // Counted up to the length that holds a form only: a long run
          // is read from the mark all the same, and counting the rest of
          // it at every stop would read it again and again.
          const size_t letters = i;
          const size_t end = chars >= base64Run ? i : std::min(size, i + (base64Run - chars));
          i = pastLetters<kLoose>(bytes, i, end, textSize);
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
              while (first < run && isDigit(kinds[bytes[letters + first]])) ++first;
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
        if (kind == 0) break;
        if (kind & (kBreak | kBlank | kBegins)) {
          if (kind & kBreak) {
            escaped = indent && escaped;
            indent = true;
            continue;
          }
          if ((kind & kBlank) && indent) continue;
          if (kind & kBegins) {
            if (mayBeginAt<kLoose>(bytes, i, textSize)) break;
          }
        }
        indent = escaped = false;
        chars = isChar(kind) ? chars + 1 : 0;
        if (!(kind & kBlank)) digits = isDigit(kind) ? digits + 1 : 0;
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
        const uint64_t moved = window << 6 | (charPlusOne(kind) - 1);
        seen = seen << 3 | groups[moved & 0xfff];
        if ((seen & kGroupMask) && chars >= 3 && beginsInGroup(moved & kWindowMask, chars)) break;
        if (kind & kHexLetter) {
          const uint32_t movedDigits = digitsWindow << 4 | (digitPlusOne(kind) - 1);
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
          if (mayBeginAt<kLoose>(bytes, i, textSize)) break;
        }
      }
      const uint32_t value = charPlusOne(kind);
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
      const uint32_t digit = digitPlusOne(kind);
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
  if (i != from) keepCounted(Counted{window, digitsWindow, chars, digits}, i, from);
  return i;
}

template <bool kLoose>
size_t Search::pastLetters(const unsigned char* bytes, size_t i, size_t end, size_t size) const {
  const auto& kinds = m_.plain;
  for (;;) {
    while (i < end && (kinds[bytes[i]] & kCounted)) ++i;
    if (i >= end || i + 1 >= size) return i;
    const uint32_t kind = kinds[bytes[i]];
    if (!(kind & kBegins) || !isChar(kind)) return i;
    if (mayBeginAt<kLoose>(bytes, i, size)) return i;
    ++i;
  }
}

void Search::readHex(size_t at, SecretRuns& runs) {
  const unsigned char c = byteAt(text_, at);
  // Blanks stand between the bytes of a dump, line breaks where it wraps.
  if (isLayout(c)) return;
  if (const int digit = hexValue(c); digit >= 0) {
    readHexDigit(digit, at, runs);
  } else if (counted_.digits != 0) {
    endHex();
  }
}

void Search::endHex() {
  counted_.digits = 0;
  for (Channel& channel : hex_) channel.Reset();
}

void Search::readHexDigit(int digit, size_t at, SecretRuns& runs) {
  hexAt_[counted_.digits & 3] = at;
  counted_.digitsWindow = (counted_.digitsWindow << 4 | static_cast<uint32_t>(digit)) & 0xffff;
  if (counted_.digits >= 1) {
    Channel& channel = hex_[(counted_.digits - 1) & 1];
    const auto byte = static_cast<unsigned char>(counted_.digitsWindow & 0xff);
    const size_t begin = hexAt_[(counted_.digits - 1) & 3];
    if (!channel.Idle()) {
      channel.Decoded(m_.forms, byte, begin, at + 1, runs);
    } else if (counted_.digits >= 3 && m_.BeginPair(counted_.digitsWindow >> 8, byte)) {
      // A form begins with the pair before.
      channel.Decoded(m_.forms, static_cast<unsigned char>(counted_.digitsWindow >> 8), hexAt_[(counted_.digits - 3) & 3],
                      hexAt_[(counted_.digits - 2) & 3] + 1, runs);
      channel.Decoded(m_.forms, byte, begin, at + 1, runs);
    }
  }
  ++counted_.digits;
}

void Search::readBase64(unsigned char c, size_t begin, size_t end) {
  if (const int value = base64Value(c); value >= 0) {
    readBase64Char(value, begin, end);
  } else {
    endBase64(c, end);
  }
}

void Search::endBase64(unsigned char c, size_t end) {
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

void Search::readBase64Char(int value, size_t begin, size_t end) {
  chars_[counted_.chars & 7] = {static_cast<uint32_t>(value), begin, end};
  counted_.window = (counted_.window << 6 | static_cast<uint32_t>(value)) & kWindowMask;
  if (counted_.chars >= 3) {
    const size_t first = counted_.chars - 3;
    Channel& channel = base64_[first & 3];
    if (!channel.Idle()) {
      readGroup(first, 4);
    } else if (beginsInGroup(counted_.window, counted_.chars)) {
      // A form may begin with the last byte of the group before.
      if (counted_.chars >= 7) {
        const Digit& last = chars_[(first - 1) & 7];
        channel.Decoded(m_.forms, static_cast<unsigned char>(counted_.window >> 24 & 0xff), last.begin, last.end,
                        base64Runs_);
      }
      readGroup(first, 4);
    }
  }
  ++counted_.chars;
  padFrom_ = end;
}

void Search::readGroup(size_t first, size_t have) {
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

void Search::endBase64() {
  if (counted_.chars == 0) return;
  for (size_t phase = 0; phase < 4 && phase < counted_.chars; ++phase) {
    const size_t have = (counted_.chars - phase) % 4;
    if (have >= 2 && !base64_[(counted_.chars - have) & 3].Idle()) readGroup(counted_.chars - have, have);
  }
  for (Channel& channel : base64_) channel.Reset();
  counted_.chars = 0;
}

template size_t Search::passPlain<true, false>(size_t i, Layout& layout, size_t limit);
template size_t Search::passPlain<false, false>(size_t i, Layout& layout, size_t limit);
template size_t Search::passPlain<true, true>(size_t i, Layout& layout, size_t limit);
template size_t Search::passPlain<false, true>(size_t i, Layout& layout, size_t limit);

}  // namespace tarvix::secrets::internal
