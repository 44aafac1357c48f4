#include "base/io/line_relay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/filtered_writer.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::io {
namespace {

using RelayClock = LineRelay::Clock;

constexpr std::string_view kRelayHeld = "relay-held-SECRET-7";

// Keeps each write apart, to see what the relay passes on when.
class WriteLog : public Writer {
 public:
  Error Write(std::string_view data) override {
    writes.emplace_back(data);
    return Error();
  }
  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
  std::vector<std::string> writes;
};

// A clock that moves only when a test moves it.
struct StoppedClock {
  RelayClock::time_point now{};
  std::function<RelayClock::time_point()> Fn() {
    return [this] { return now; };
  }
};

// The relay in front of the gate of standard error, as the commands that
// relay a child's output build it.
struct GatedRelay {
  std::shared_ptr<WriteLog> log = std::make_shared<WriteLog>();
  FilteredWriter gate{log, StderrGate};
  StoppedClock clock;
  LineRelay relay{gate, clock.Fn()};

  // Each read after a pause of the given length.
  void Read(const std::vector<std::string>& reads, RelayClock::duration pause = {}) {
    for (const std::string& read : reads) {
      clock.now += pause;
      ASSERT_FALSE(relay.Write(read));
    }
  }
};

// Reads without a pause, however they are cut, reach the gate together at
// the child's end (Flush); what it does not hold passes as the child wrote
// it.
TEST(LineRelay, PassesWholeValuesThroughTheGate) {
  secrets::HeldSecrets().Add(kRelayHeld);
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string want;
  };
  const Case cases[] = {
      {"a held value cut between two reads", {"error: relay-he", "ld-SECRET-7 refused\n"},
       "error: **HIDDEN** refused\n"},
      {"a held value wrapped over two lines, cut at the break", {"error: relay-he\n", "  ld-SECRET-7 refused\n"},
       "error: **HIDDEN** refused\n"},
      {"several lines in one read and a rest", {"one\ntwo\nthr", "ee\n"}, "one\ntwo\nthree\n"},
      {"a progress line redrawn after carriage returns", {"10%\r", "55%\r"}, "10%\r55%\r"},
      {"the last line without its end", {"done\nbye"}, "done\nbye"},
      {"a held value in the last line without its end", {"x relay-held-", "SECRET-7"}, "x **HIDDEN**"},
      {"escape sequences and bytes that are not UTF-8", {"\x1b[31mred\x1b[0m \xff\n"}, "\x1b[31mred\x1b[0m \xff\n"},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) {
    GatedRelay g;
    g.Read(c.reads);
    EXPECT_TRUE(g.log->writes.empty()) << c.name << ": nothing passes before the pause";
    ASSERT_FALSE(g.relay.Flush()) << c.name;
    EXPECT_EQ(g.log->All(), c.want) << c.name;
    EXPECT_LE(g.log->writes.size(), 1u) << c.name;
    EXPECT_FALSE(g.relay.HoldsLines()) << c.name;
  }
}

// The worst a child writing without a pause can do: each read comes as the
// relay's time for holding runs out, so it passes on all but the last line
// at every read. A held value, plain or wrapped over two lines as an echo
// wraps it, reaches the gate whole wherever two cuts fall.
TEST(LineRelay, AHeldValueCutAtEveryPlace) {
  secrets::HeldSecrets().Add(kRelayHeld);
  const std::string texts[] = {
      "first line\nerror: relay-held-SECRET-7 refused\nlast\n",
      "first line\nerror: relay-he\n  ld-SECRET-7 refused\nlast\n",
      "error: relay-held-SECRET\r\n\t-7\r\nnext\r\n",
  };
  for (const std::string& text : texts) {
    const std::string want = secrets::HeldSecrets().Hide(text);
    ASSERT_EQ(want.find("SECRET"), std::string::npos) << text;
    for (size_t i = 0; i <= text.size(); ++i) {
      for (size_t j = i; j <= text.size(); ++j) {
        GatedRelay g;
        g.Read({text.substr(0, i), text.substr(i, j - i), text.substr(j)}, LineRelay::kMaxDelay);
        ASSERT_FALSE(g.relay.Flush());
        ASSERT_EQ(g.log->All(), want) << "cut at " << i << " and " << j << " of " << text;
      }
    }
  }
  // A pause of the child after each read passes its ended lines, and never
  // the part of a line that a held value goes on from.
  const std::string& text = texts[0];
  const std::string want = secrets::HeldSecrets().Hide(text);
  for (size_t i = 0; i <= text.size(); ++i) {
    GatedRelay g;
    for (const std::string& read : {text.substr(0, i), text.substr(i)}) {
      ASSERT_FALSE(g.relay.Write(read));
      ASSERT_FALSE(g.relay.Pause());
    }
    EXPECT_FALSE(g.relay.HoldsLines()) << "cut at " << i;
    ASSERT_FALSE(g.relay.Flush());
    ASSERT_EQ(g.log->All(), want) << "cut at " << i << " with pauses";
  }
}

// Lines pass on before the pause once they have waited kMaxDelay, all but
// the last, which the next read may go on with; a CR LF pair stays one.
TEST(LineRelay, PassesLinesThatHaveWaited) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> beforeFlush;
  };
  const Case cases[] = {
      {"a progress display", {"10%\r", "20%\r", "30%\r"}, {"10%\r", "20%\r"}},
      {"lines and a rest", {"a\nb\nc", "d\n"}, {"a\nb\n"}},
      {"CR LF", {"a\r\nb\r\n", "c\r\n"}, {"a\r\nb\r\n"}},
      {"one line never ended", {"abc", "def"}, {}},
  };
  for (const Case& c : cases) {
    WriteLog log;
    StoppedClock clock;
    LineRelay relay(log, clock.Fn());
    for (const std::string& read : c.reads) {
      clock.now += LineRelay::kMaxDelay;
      ASSERT_FALSE(relay.Write(read)) << c.name;
    }
    EXPECT_EQ(log.writes, c.beforeFlush) << c.name;
  }
  // Without the wait, all is held.
  WriteLog log;
  StoppedClock clock;
  LineRelay relay(log, clock.Fn());
  clock.now += LineRelay::kMaxDelay / 2;
  ASSERT_FALSE(relay.Write("a\nb\n"));
  ASSERT_FALSE(relay.Write("c\n"));
  EXPECT_TRUE(log.writes.empty());
}

// A pause is kQuiet without a write: lines wait for it while output goes
// on, and pass once it has come.
TEST(LineRelay, TickPassesLinesAtAPause) {
  WriteLog log;
  StoppedClock clock;
  LineRelay relay(log, clock.Fn());
  ASSERT_FALSE(relay.Write("a\nb"));
  clock.now += LineRelay::kQuiet / 2;
  ASSERT_FALSE(relay.Tick());
  ASSERT_FALSE(relay.Write("c\nd"));
  clock.now += LineRelay::kQuiet / 2;
  ASSERT_FALSE(relay.Tick());
  EXPECT_TRUE(log.writes.empty()) << "no pause yet";
  clock.now += LineRelay::kQuiet / 2;
  ASSERT_FALSE(relay.Tick());
  EXPECT_EQ(log.writes, std::vector<std::string>{"a\nbc\n"});
  EXPECT_FALSE(relay.HoldsLines());
  clock.now += LineRelay::kQuiet;
  ASSERT_FALSE(relay.Tick());
  EXPECT_EQ(log.writes.size(), 1u) << "the rest waits for its line end";
}

// A pause of the child passes on the lines it ended, off a held value that
// goes on past the last of them; the rest waits for the child's next words
// or its end.
TEST(LineRelay, APausePassesTheEndedLines) {
  secrets::HeldSecrets().Add(kRelayHeld);
  struct Case {
    const char* name;
    std::string held;
    std::vector<std::string> atPause;
    bool holdsLines;  // after the pause
  };
  const Case cases[] = {
      {"lines and a rest", "a\nb\nrest", {"a\nb\n"}, false},
      {"a value wrapped past the last line end", "a\nkey relay-held-\n  SECRET-7 x", {"a\nkey "}, true},
      {"no line end", "Password: ", {}, false},
  };
  for (const Case& c : cases) {
    GatedRelay g;
    g.Read({c.held});
    EXPECT_EQ(g.relay.HoldsLines(), c.held.find('\n') != std::string::npos) << c.name;
    ASSERT_FALSE(g.relay.Pause()) << c.name;
    EXPECT_EQ(g.log->writes, c.atPause) << c.name;
    EXPECT_EQ(g.relay.HoldsLines(), c.holdsLines) << c.name;
    ASSERT_FALSE(g.relay.Flush()) << c.name;
    EXPECT_EQ(g.log->All(), secrets::HeldSecrets().Hide(c.held)) << c.name;
  }
}

// A child that never ends a line is passed on in parts once the relay
// holds the most it keeps: nothing is lost, nothing piles up, and a held
// value that stands where a part ends still reaches the gate whole.
TEST(LineRelay, PassesOnAnEndlessLineInParts) {
  secrets::HeldSecrets().Add(kRelayHeld);
  const size_t size = 3 * LineRelay::kMaxHeld;
  // Where the value starts: across the first two cuts (4096-byte reads
  // cross the bound at 69632 and 106496, so the cuts fall at 36864 and
  // 73728), across the end of the read that crosses it, and along the line.
  std::vector<size_t> places;
  for (size_t cut : {36864, 69632, 73728}) {
    for (size_t at = cut - kRelayHeld.size() - 2; at <= cut + 2; ++at) places.push_back(at);
  }
  for (size_t at = 0; at + kRelayHeld.size() < size; at += 4099) places.push_back(at);
  for (size_t at : places) {
    std::string line(size, 'x');
    line.replace(at, kRelayHeld.size(), kRelayHeld);
    GatedRelay g;
    size_t written = 0;
    for (size_t off = 0; off < line.size(); off += 4096) {
      const std::string read = line.substr(off, 4096);
      ASSERT_FALSE(g.relay.Write(read));
      written += read.size();
      // What passed the gate is shorter by the value hidden in it, if any.
      ASSERT_LE(written - g.log->All().size(), LineRelay::kMaxHeld + kRelayHeld.size())
          << at << ": the relay holds at most kMaxHeld";
    }
    EXPECT_GE(g.log->writes.size(), 2u) << at;
    ASSERT_FALSE(g.relay.Flush());
    std::string want = line;
    want.replace(at, kRelayHeld.size(), secrets::kHiddenSecret);
    ASSERT_EQ(g.log->All(), want) << "the value at " << at;
  }

  // Whole lines where they fit, the line's head where they do not.
  WriteLog log;
  LineRelay relay(log);
  const std::string head(100, 'h');
  ASSERT_FALSE(relay.Write(head + "\n" + std::string(LineRelay::kMaxHeld, 'y')));
  ASSERT_EQ(log.writes.size(), 1u);
  EXPECT_EQ(log.writes[0], head + "\n");
  ASSERT_FALSE(relay.Write(std::string(100, 'y')));
  ASSERT_EQ(log.writes.size(), 2u);
  EXPECT_EQ(log.writes[1], std::string(LineRelay::kMaxHeld + 100 - LineRelay::kTail, 'y'));
  ASSERT_FALSE(relay.Flush());
  EXPECT_EQ(log.writes.back(), std::string(LineRelay::kTail, 'y'));
}

// The relay's rules read off the whole of what it holds at every step, as
// the relay read them before it kept where its line ends stand.
class WholeTextRelay {
 public:
  WholeTextRelay(Writer& to, std::function<RelayClock::time_point()> now) : to_(to), now_(std::move(now)) {}
  void Write(std::string_view data) {
    if (data.empty()) return;
    lastWrite_ = now_();
    if (held_.empty()) heldSince_ = lastWrite_;
    held_.append(data);
    if (held_.size() > LineRelay::kMaxHeld) {
      const size_t limit = held_.size() - LineRelay::kTail;
      const size_t end = held_.find_last_of("\r\n", limit - 1);
      const bool lines = end != std::string::npos && held_.size() - (end + 1) <= LineRelay::kMaxHeld;
      return passUpTo(lines ? end + 1 : limit);
    }
    if (now_() - heldSince_ < LineRelay::kMaxDelay) return;
    size_t last = held_.find_last_of("\r\n");
    if (last == std::string::npos) return;
    if (held_[last] == '\n' && last > 0 && held_[last - 1] == '\r') --last;
    const size_t before = last == 0 ? std::string::npos : held_.find_last_of("\r\n", last - 1);
    passUpTo(before == std::string::npos ? 0 : before + 1);
  }
  void Tick() {
    const size_t last = held_.find_last_of("\r\n");
    if (last != std::string::npos && now_() - lastWrite_ >= LineRelay::kQuiet) passUpTo(last + 1);
  }
  void Flush() {
    if (!held_.empty()) (void)to_.Write(held_);
    held_.clear();
  }

 private:
  void passUpTo(size_t cut) {
    for (const auto& [begin, end] : secrets::HeldSecrets().Find(held_)) {
      if (begin >= cut) break;
      if (cut < end) {
        cut = begin > 0 ? begin : end;
        break;
      }
    }
    if (cut == 0) return;
    (void)to_.Write(held_.substr(0, cut));
    held_.erase(0, cut);
    heldSince_ = now_();
  }

  Writer& to_;
  std::function<RelayClock::time_point()> now_;
  std::string held_;
  RelayClock::time_point heldSince_{};
  RelayClock::time_point lastWrite_{};
};

// What the relay passes, and where it cuts, is what reading all it holds at
// every step gives, however the child's lines and reads fall and whenever it
// pauses.
TEST(LineRelay, CutsAsReadingAllItHoldsWould) {
  secrets::HeldSecrets().Add(kRelayHeld);
  const std::string huge(3 * LineRelay::kMaxHeld + 77, 'h');
  const std::string texts[] = {
      "one\ntwo\nthree\nfour\n",
      "a line without its end\nand the last without one",
      "crlf\r\nlines\r\n\r\nend\r",
      "\r\r\n\n\r\n\r10%\r20%\r30%\rdone\n",
      "key relay-held-\n  SECRET-7 next\r\nrelay-held-SECRET-7\n",
      "head\n" + huge + "\ntail\n",
      huge + "\r\n" + huge,
      std::string(LineRelay::kMaxHeld - 3, 'w') + "\r\nrelay-held-SECRET-7\n" + std::string(LineRelay::kTail, 'z') +
          "\n",
      [] {
        std::string lines;
        for (int i = 0; lines.size() < 5 * LineRelay::kMaxHeld; ++i) lines += std::string(i * 97 % 40000, 'l') + "\n";
        return lines;
      }(),
  };
  struct Schedule {
    const char* name;
    RelayClock::duration beforeRead;
    int tickEvery;  // reads; 0: no ticks
  };
  const Schedule schedules[] = {
      {"no pause", {}, 0},
      {"each read kMaxDelay after the last", LineRelay::kMaxDelay, 0},
      {"a pause every third read", LineRelay::kQuiet, 3},
      {"reads a third of kMaxDelay apart, ticked", LineRelay::kMaxDelay / 3, 1},
  };
  for (const std::string& text : texts) {
    for (size_t readSize : {size_t{1}, size_t{7}, size_t{4096}, size_t{16384}, text.size()}) {
      // Reads of a few bytes on the short texts only: the model reads all
      // it holds at each.
      if (readSize < 4096 && text.size() > 4096) continue;
      for (const Schedule& schedule : schedules) {
        WriteLog got, want;
        StoppedClock clock;
        LineRelay relay(got, clock.Fn());
        WholeTextRelay model(want, clock.Fn());
        int reads = 0;
        for (size_t off = 0; off < text.size(); off += readSize) {
          clock.now += schedule.beforeRead;
          const std::string read = text.substr(off, readSize);
          ASSERT_FALSE(relay.Write(read));
          model.Write(read);
          if (schedule.tickEvery > 0 && ++reads % schedule.tickEvery == 0) {
            clock.now += LineRelay::kQuiet;
            ASSERT_FALSE(relay.Tick());
            model.Tick();
          }
        }
        ASSERT_FALSE(relay.Flush());
        model.Flush();
        const std::string where = text.substr(0, 24) + "… (" + std::to_string(text.size()) + " bytes) in reads of " +
                                  std::to_string(readSize) + ", " + schedule.name;
        ASSERT_EQ(got.All(), text) << where;
        ASSERT_EQ(got.writes, want.writes) << where;
      }
    }
  }
}

}  // namespace
}  // namespace tarvix::io
