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

#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/loose_channel.h"
#include "base/secrets/search/channel.h"
#include "base/secrets/search/search.h"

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
  // With gate, where an automaton of anchors is searched (AnchorGate).
  StreamReadings(size_t capacity, std::vector<std::string>* hits, const HeldForms::Matchers& m, std::string_view text,
                 const AnchorGate* gate)
      : m_(m), text_(text), capacity_(capacity), hits_(hits), gate_(gate), stream_(capacity, hits, m, text, gate) {}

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
    Advance(i + 1);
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
  void Advance(size_t to) {
    if (live_ == 0) return;
    for (size_t r = 0; r < live_; ++r) {
      while (forks_[order_[r]].at < to) stepFork(order_[r]);
    }
    retire(to);
  }
  // Bytes the search passed over where every reading is idle.
  void Passed() { stream().loose.Passed(); }
  // The text ends; the forms the forks found join runs, each ending where
  // an escape the stream reads begins rather than inside it: where the
  // stream reads the backslash a fork read as the end of a form with the
  // text's next one (the backslashes of a run of them paired one way and
  // the other, where an echo wrapped a line inside it), the text after the
  // form holds that backslash.
  void End(SecretRuns& runs) {
    Advance(text_.size());
    stream().loose.End();
    for (size_t r = 0; r < live_; ++r) {
      forks_[order_[r]].loose.End();
      flush(forks_[order_[r]]);
    }
    std::sort(forkRuns_.begin(), forkRuns_.end(), [](const ForkRun& a, const ForkRun& b) {
      return a.from != b.from ? a.from < b.from : a.end < b.end;
    });
    size_t from = std::string_view::npos;
    size_t escape = 0;  // where the stream's escape that ends at or after at begins
    size_t at = 0;
    for (const ForkRun& run : forkRuns_) {
      if (run.from != from) from = escape = at = run.from;
      while (at < run.end) {
        escape = at;
        at = decodeAt(text_, at).end;
      }
      runs.emplace_back(run.begin, at > run.end && escape > run.begin ? escape : run.end);
    }
  }
  bool Idle() const { return live_ == 0 && stream_.Idle(); }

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
  // The escape of a percent sign or an ampersand at `at`, before the
  // stream's reading reads it as d, which a fold among its letters makes
  // another as YAML reads the text (folded, yamlDecodedAt): a reading of it
  // so begins beside the stream's, which reads on from there as YAML does.
  void FoldedEscape(size_t at, const Decoded& d, const Decoded& folded) {
    if (folded.end == d.end || live_ == kMostForks) return;
    Reading& fork = newFork();
    forkOf(fork, stream(), at, at);
    read(fork, folded);
  }
  bool Fold(size_t at, size_t foldEnd) {
    if (m_.loose && foldEnd + 1 < text_.size() && text_[foldEnd] == '\\') {
      if (foldGoesOnWithEscapedBlank(text_, foldEnd)) return true;
      // The letters of the escape of white space stand in the stream as in
      // the text only where no escape begins among them.
      if (!beginsEscape(byteAt(text_, foldEnd + 1)) && stream().loose.SpaceAt(text_, foldEnd) != 0) return false;
    }
    if (live_ == kMostForks) return false;
    forkOf(newFork(), stream(), foldEnd, at);
    return false;
  }

 private:
  struct Reading {
    Reading(size_t capacity, std::vector<std::string>* hits, const HeldForms::Matchers& m, std::string_view text,
            const AnchorGate* gate)
        : exact(capacity, hits, m, text, gate), loose(capacity, hits, gate, text) {}
    bool Idle() const { return exact.Idle() && loose.Idle(); }
    // Whether it finds what other finds from where both are on.
    bool SameAs(const Reading& other) const {
      return exact.State() == other.exact.State() && loose.SameAs(other.loose);
    }
    void Resume(const Reading& from) {
      exact.Resume(from.exact);
      loose.Resume(from.loose);
      layout = Layout();
    }
    Channel exact;
    LooseChannel loose;
    // A fork's: where it reads the text next, the line breaks it read last,
    // the fold where it, or the fork it forked from, forked from the stream's
    // reading, and the forms it found.
    size_t at = 0;
    Layout layout;
    size_t from = 0;
    SecretRuns runs;
  };
  // A form a fork found, and the place of the fold where it forked from the
  // stream's reading: the stream reads the text escape by escape from there.
  struct ForkRun {
    size_t begin;
    size_t end;
    size_t from;
  };
  // The forms reading found go to forkRuns_.
  void flush(Reading& reading) {
    for (const auto& [begin, end] : reading.runs) forkRuns_.push_back({begin, end, reading.from});
    reading.runs.clear();
  }
  // reading, a fork of another as it is, reads on from at; the stream's
  // reading read the text from `from` on.
  void forkOf(Reading& reading, const Reading& of, size_t at, size_t from) {
    reading.Resume(of);
    reading.at = at;
    reading.from = from;
    reading.runs.clear();
  }

  Reading& stream() { return stream_; }
  // A reading for a fork, made the first time one is needed: most texts
  // hold no fold.
  Reading& newFork() {
    if (live_ == forks_.size()) {
      // The forks stand where they are while more come.
      if (forks_.empty()) forks_.reserve(kMostForks);
      forks_.emplace_back(capacity_, hits_, m_, text_, gate_);
      order_[live_] = live_;
    }
    return forks_[order_[live_++]];
  }

  // The fork forks_[index] reads what stands at its place: a fold as
  // YAML reads it, and a fork of its own as the stream reads it; else
  // what YAML reads, and where YAML reads a percent escape or a reference
  // across a fold that the stream reads otherwise (the stream's "%" and
  // "a" before a fold inside the escape "\0" after them, which YAML reads
  // as "%a0"), a fork of its own reads it as the stream does, as the
  // stream's reading does beside its first fork (FoldedEscape).
  void stepFork(size_t index) {
    Reading& fork = forks_[index];
    const size_t at = fork.at;
    if (const size_t fold = yamlFoldAt(text_, at)) {
      if (live_ < kMostForks) {
        Reading& other = newFork();
        forkOf(other, fork, at, fork.from);
        read(other, yamlDecodedAt(text_, at, true));
      }
      fork.at = at + fold;
      return;
    }
    const Decoded yaml = yamlDecodedAt(text_, at, true);
    if (const unsigned char c = byteAt(text_, at); (c == '%' || c == '&') && live_ < kMostForks) {
      if (const Decoded streamRead = decodeAt(text_, at); streamRead.end != yaml.end) {
        Reading& other = newFork();
        forkOf(other, fork, at, fork.from);
        read(other, streamRead);
      }
    }
    read(fork, yaml);
  }
  void read(Reading& reading, const Decoded& d) {
    for (size_t k = 0; k < d.count; ++k) {
      if (reading.layout.LeavesOut(d, d.bytes[k])) {
        if (m_.loose && isLineBreak(d.bytes[k])) reading.loose.Break(reading.at, d.end);
        continue;
      }
      reading.exact.Step(m_.forms, d.bytes[k], reading.at, d.end, reading.runs);
      if (m_.loose) reading.loose.Read(m_, d.bytes[k], reading.at, d.end, reading.runs);
    }
    reading.at = d.end;
  }

  // Ends the forks that have read as far as the stream's reading (at) and
  // are idle, and those in the state of a reading before them. Where the
  // stream's reading is idle, it takes in their white space.
  void retire(size_t at) {
    for (size_t r = live_; r-- > 0;) {
      Reading& fork = forks_[order_[r]];
      if (fork.at != at) continue;
      const bool same = fork.Idle() || stream_.SameAs(fork) ||
                        std::any_of(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(r), [&](size_t o) {
                          return forks_[o].at == at && forks_[o].SameAs(fork);
                        });
      if (!same) continue;
      if (stream_.Idle()) stream_.loose.JoinGap(fork.loose);
      flush(fork);
      std::swap(order_[r], order_[--live_]);
    }
  }

  const HeldForms::Matchers& m_;
  std::string_view text_;
  const size_t capacity_;
  std::vector<std::string>* const hits_;
  const AnchorGate* const gate_;
  // The stream's reading, and the forks of YAML's folds beside it: those
  // live are forks_[order_[0 ... live_)).
  Reading stream_;
  static constexpr size_t kMostForks = 15;
  std::vector<Reading> forks_;
  std::array<size_t, kMostForks> order_{};
  size_t live_ = 0;
  // What the forks found.
  std::vector<ForkRun> forkRuns_;
};

}  // namespace tarvix::secrets::internal
