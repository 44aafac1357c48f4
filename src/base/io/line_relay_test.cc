#include "base/io/line_relay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/filtered_writer.h"
#include "sdk/proto/tokensanitizer/secret_registry.h"

namespace tarvix::io {
namespace {

// Keeps each write apart, to see what the relay passes on when.
class WriteLog : public Writer {
 public:
  Error Write(std::string_view data) override {
    writes.emplace_back(data);
    return Error();
  }
  std::vector<std::string> writes;
};

// A child's output arrives in reads cut anywhere; the gate behind the relay
// sees whole lines, so a held value cut between two reads is still hidden,
// and what it does not hold passes as the child wrote it.
TEST(LineRelay, PassesWholeLinesThroughTheGate) {
  tokensanitizer::HeldSecrets().Add("relay-held-SECRET-7");
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> beforeFlush;  // the writes that reached the gate's writer
    std::vector<std::string> afterFlush;
  };
  const Case cases[] = {
      {"a held value cut between two reads",
       {"error: relay-he", "ld-SECRET-7 refused\n"},
       {"error: **HIDDEN** refused\n"},
       {}},
      {"several lines in one read and a rest",
       {"one\ntwo\nthr", "ee\n"},
       {"one\ntwo\n", "three\n"},
       {}},
      {"a progress line redrawn after carriage returns", {"10%\r", "55%\r"}, {"10%\r", "55%\r"}, {}},
      {"the last line without its end", {"done\nbye"}, {"done\n"}, {"bye"}},
      {"a held value in the last line without its end", {"x relay-held-", "SECRET-7"}, {}, {"x **HIDDEN**"}},
      {"escape sequences and bytes that are not UTF-8", {"\x1b[31mred\x1b[0m \xff\n"}, {"\x1b[31mred\x1b[0m \xff\n"}, {}},
      {"nothing", {}, {}, {}},
  };
  for (const Case& c : cases) {
    auto log = std::make_shared<WriteLog>();
    FilteredWriter gated(log, StderrGate);
    LineRelay relay(gated);
    for (const std::string& read : c.reads) ASSERT_FALSE(relay.Write(read)) << c.name;
    EXPECT_EQ(log->writes, c.beforeFlush) << c.name;
    ASSERT_FALSE(relay.Flush()) << c.name;
    std::vector<std::string> all = c.beforeFlush;
    all.insert(all.end(), c.afterFlush.begin(), c.afterFlush.end());
    EXPECT_EQ(log->writes, all) << c.name;
  }
}

// A child that never ends a line is passed on once the relay holds the
// most it keeps: nothing is lost, and nothing piles up.
TEST(LineRelay, PassesOnAnEndlessLineInParts) {
  WriteLog log;
  LineRelay relay(log);
  const std::string chunk(4096, 'x');
  size_t written = 0;
  while (written <= LineRelay::kMaxHeld) {
    ASSERT_FALSE(relay.Write(chunk));
    written += chunk.size();
  }
  ASSERT_EQ(log.writes.size(), 1u);
  EXPECT_EQ(log.writes[0], std::string(written, 'x'));
  ASSERT_FALSE(relay.Flush());
  EXPECT_EQ(log.writes.size(), 1u) << "nothing is left to pass on";
}

}  // namespace
}  // namespace tarvix::io
