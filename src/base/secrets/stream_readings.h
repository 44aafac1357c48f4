// The stream of a text as the search reads it for the held forms: exactly
// and loosely (loose_channel.h, where forms are held for it), and again
// where YAML's fold makes more than one of it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/secrets/channel.h"
#include "base/secrets/escapes.h"
#include "base/secrets/loose_channel.h"
#include "base/secrets/search.h"

namespace tarvix::secrets::internal {

// Where a backslash ends a line (yamlFoldAt), which the stream reads as a
// byte or as an escape with the next line's first letters (the backslash
// of "\\\\" or "\\u0440", the "t" of "token" making "\\t"), the text may be
// a YAML document folded there or an echo that wrapped a line inside an
// escape, or both: a YAML document an echo wrapped again. So the stream's
// reading goes on there as the stream reads it, and a reading of its own,
// in the stream reading's state, reads the fold as YAML does, nothing, and
// the text after it as YAML does (its escaped blanks, and the escapes the
// stream reads), beside the stream's: where it meets a fold in turn, it
// reads it as YAML does, and another, in its state, as the stream does. A
// reading that holds no form that has begun holds none the stream's does
// not find too, and one in the state of another where that one is holds
// what that one holds: it ends. Each reading is exact and, where forms are
// held for it, loose.
class StreamReadings {
 public:
  StreamReadings(size_t capacity, std::vector<std::string>* hits, const HeldForms::Matchers& m, std::string_view text)
      : m_(m),
        text_(text),
        readings_([&]<size_t... k>(std::index_sequence<k...>) {
          return std::array<Reading, kMostReadings>{((void)k, Reading(capacity, hits, m, text))...};
        }(std::make_index_sequence<kMostReadings>{})) {
    for (size_t k = 0; k < kMostReadings; ++k) order_[k] = k;
  }

  // A byte of the text that is itself, at i.
  void Plain(unsigned char c, size_t i, SecretRuns& runs) {
    Reading& stream = this->stream();
    if (!stream.exact.Idle() || m_.begins[c]) stream.exact.Step(m_.forms, c, i, i + 1, runs);
    if (m_.loose) {
      if (!stream.loose.Idle() || m_.begins[c]) {
        stream.loose.Read(m_, c, i, i + 1, runs);
      } else {
        stream.loose.Passed();
      }
    }
    Advance(i + 1, runs);
  }
  // A byte of the stream that an escape of the text at [begin, end) gives
  // (Advance follows the escape); without loose, the loose reading passes
  // over it.
  void Read(unsigned char byte, size_t begin, size_t end, SecretRuns& runs, bool loose = true) {
    stream().exact.Step(m_.forms, byte, begin, end, runs);
    if (m_.loose && loose) stream().loose.Read(m_, byte, begin, end, runs);
  }
  // A line break the stream leaves out, at [begin, end).
  void Break(size_t begin, size_t end) {
    if (m_.loose) stream().loose.Break(begin, end);
  }
  // The readings of YAML's folds read the text up to `to`, where the
  // stream's has read it.
  void Advance(size_t to, SecretRuns& runs) {
    if (live_ == 1) return;
    for (size_t r = 1; r < live_; ++r) {
      while (readings_[order_[r]].at < to) stepFork(order_[r], runs);
    }
    retire(to);
  }
  // Bytes the search passed over where every reading is idle.
  void Passed() { stream().loose.Passed(); }
  void End(SecretRuns& runs) {
    Advance(text_.size(), runs);
    for (size_t r = 0; r < live_; ++r) readings_[order_[r]].loose.End();
  }
  bool Idle() const { return live_ == 1 && readings_[0].Idle(); }

  // YAML's fold of the text from its backslash at `at` to foldEnd, before
  // the stream's reading reads the escape there: a reading of it as YAML
  // reads it begins beside the stream's. Where the stream's loose reading
  // reads it as YAML does, it begins none: before an escape of white space,
  // whose backslash the stream reads with the fold's and its letters after
  // it as white space (kLooseSpaces), and before an escaped blank
  // (PyYAML's fold), where the stream's loose reading passes over the
  // backslash the stream reads (the result: whether it does). The forms of a
  // value without white space, which the loose reading does not hold, are
  // never folded at white space.
  bool Fold(size_t at, size_t foldEnd) {
    if (m_.loose && foldEnd + 1 < text_.size() && text_[foldEnd] == '\\') {
      if (isBlank(byteAt(text_, foldEnd + 1))) return true;
      if (stream().loose.SpaceAt(text_, foldEnd) != 0) return false;
    }
    if (live_ == kMostReadings || readAlike(at, foldEnd)) return false;
    Reading& fork = readings_[order_[live_++]];
    fork.Resume(stream());
    fork.at = foldEnd;
    return false;
  }

 private:
  struct Reading {
    Reading(size_t capacity, std::vector<std::string>* hits, const HeldForms::Matchers& m, std::string_view text)
        : exact(capacity, hits, m, text), loose(capacity, hits) {}
    bool Idle() const { return exact.Idle() && loose.Idle(); }
    void Resume(const Reading& from) {
      exact.Resume(from.exact);
      loose.Resume(from.loose);
      layout = Layout();
    }
    Channel exact;
    LooseChannel loose;
    // A fork's: where it reads the text next, and the line breaks it read
    // last.
    size_t at = 0;
    Layout layout;
  };

  // The stream's reading is the first always.
  Reading& stream() { return readings_[0]; }

  // The fork readings_[index] reads what stands at its place: a fold as
  // YAML reads it, and a fork of its own as the stream reads it; else
  // what YAML reads.
  void stepFork(size_t index, SecretRuns& runs) {
    Reading& fork = readings_[index];
    const size_t at = fork.at;
    if (const size_t fold = yamlFoldAt(text_, at)) {
      // Where both read alike, the stream's reading alone is kept.
      if (readAlike(at, at + fold)) {
        read(fork, decodeAt(text_, at), runs);
        return;
      }
      if (live_ < kMostReadings) {
        Reading& other = readings_[order_[live_++]];
        other.Resume(fork);
        other.at = at;
        read(other, decodeAt(text_, at), runs);
      }
      fork.at = at + fold;
      return;
    }
    read(fork, yamlDecodedAt(text_, at, true), runs);
  }
  void read(Reading& reading, const Decoded& d, SecretRuns& runs) {
    for (size_t k = 0; k < d.count; ++k) {
      if (reading.layout.LeavesOut(d, d.bytes[k])) {
        if (m_.loose && isLineBreak(d.bytes[k])) reading.loose.Break(reading.at, d.end);
        continue;
      }
      reading.exact.Step(m_.forms, d.bytes[k], reading.at, d.end, runs);
      if (m_.loose) reading.loose.Read(m_, d.bytes[k], reading.at, d.end, runs);
    }
    reading.at = d.end;
  }

  // Ends the forks that have read as far as the stream's reading (at) and
  // are idle, and those in the state of a reading before them. Where the
  // stream's reading is idle, it takes in their white space.
  void retire(size_t at) {
    for (size_t r = live_; r-- > 1;) {
      Reading& fork = readings_[order_[r]];
      if (fork.at != at) continue;
      const bool same = fork.Idle() || std::any_of(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(r), [&](size_t o) {
        const Reading& other = readings_[o];
        return (o == order_[0] || other.at == at) && other.exact.State() == fork.exact.State() &&
               other.loose.SameAs(fork.loose);
      });
      if (!same) continue;
      if (stream().Idle()) stream().loose.JoinGap(fork.loose);
      std::swap(order_[r], order_[--live_]);
    }
  }

  // Whether the stream and YAML read the text from the fold at `at` on as
  // the same bytes up to a place where both are, or as far as a few escapes
  // go: the fork would find only what the stream's reading finds, a byte
  // apart ("\\\\" broken over lines before "\\\\\\"", the backslash of one
  // or of the other), and is not made. A long run of backslashes is read so
  // far only, so that a fold costs the same however long it is.
  bool readAlike(size_t at, size_t foldEnd) const {
    std::string stream;
    std::string yaml;
    size_t s = at;
    size_t y = foldEnd;
    Layout streamLayout;
    Layout yamlLayout;
    // The bytes of d a reading does not leave out, and a mark for each line
    // break, which is a gap of the loose reading.
    const auto append = [](std::string& to, const Decoded& d, Layout& layout) {
      for (size_t k = 0; k < d.count; ++k) {
        if (!layout.LeavesOut(d, d.bytes[k])) {
          to += static_cast<char>(d.bytes[k]);
        } else if (isLineBreak(d.bytes[k])) {
          to += '\n';
        }
      }
    };
    for (int steps = 0; steps < kAlikeSteps && (s != y || stream.size() != yaml.size()); ++steps) {
      if (s <= y && s < text_.size()) {
        const Decoded d = decodeAt(text_, s);
        append(stream, d, streamLayout);
        s = d.end;
      } else if (y < text_.size()) {
        const Decoded d = yamlDecodedAt(text_, y, true);
        append(yaml, d, yamlLayout);
        y = d.end;
      } else {
        break;
      }
      if (!std::string_view(stream).starts_with(yaml) && !std::string_view(yaml).starts_with(stream)) return false;
    }
    return s != y || stream == yaml;
  }
  static constexpr int kAlikeSteps = 32;

  const HeldForms::Matchers& m_;
  std::string_view text_;
  // The stream's reading and the forks of YAML's folds beside it: those
  // live are readings_[order_[0 ... live_)), the stream's first.
  static constexpr size_t kMostReadings = 8;
  std::array<Reading, kMostReadings> readings_;
  std::array<size_t, kMostReadings> order_{};
  size_t live_ = 1;
};

}  // namespace tarvix::secrets::internal
