/*
 * Pins down which trace IDs are accepted, what ContextWithTraceID stores and records, and how
 * often fillRandomID reads its source. Each test walks a table of cases and puts the case name
 * into its failure messages. The retry test swaps the random source for a scripted one, so that
 * failures and zero bytes come at known attempts.
 */
#include "cli/headers/trace.h"

#include <gtest/gtest.h>

#include <regex>

#include "cli/headers/container.h"

namespace tarvix::headers {
namespace {

TEST(TraceTest, ParseTraceID) {
  struct Case {
    std::string name;
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"lower case", "4bf92f3577b34da6a3ce929d0e0e4736", true},
      {"upper case", "4BF92F3577B34DA6A3CE929D0E0E4736", false},
      {"all zeros", std::string(32, '0'), false},
      {"too short", "4bf92f3577b34da6a3ce929d0e0e473", false},
      {"too long", "4bf92f3577b34da6a3ce929d0e0e47360", false},
      {"not hexadecimal", "4bf92f3577b34da6a3ce929d0e0e473g", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    auto id = ParseTraceID(c.text);
    EXPECT_EQ(id.has_value(), c.valid) << c.name;
    // Writing the parsed bytes out again must give the input, which shows that no digit was lost
    // or swapped. Rejected texts have no ID to compare.
    if (id) EXPECT_EQ((TraceContext{*id, {}}.TraceIDHex()), c.text) << c.name;
  }
}

TEST(TraceTest, FirstContainerRecordHoldsTheInvocationTraceID) {
  const std::string valid = "4bf92f3577b34da6a3ce929d0e0e4736";
  const std::string upper = "4BF92F3577B34DA6A3CE929D0E0E4736";
  struct Case {
    std::string name;
    std::string requested;
    bool keepsRequested;
  };
  const std::vector<Case> cases = {
      {"assistant ID used as is", valid, true},
      {"upper-case ID replaced", upper, false},
      {"no ID", "", false},
  };
  const std::regex traceparent("00-[0-9a-f]{32}-[0-9a-f]{16}-01");
  for (const auto& c : cases) {
    auto container = std::make_shared<Container>();
    // The container goes into the context first, since ContextWithTraceID looks for it there while
    // it runs.
    Context ctx = ContextWithTraceID(ContextWithContainer(Context::Background(), container), c.requested);
    // A later record, as a call would add it, so that the checks on headers[0] also prove the
    // order.
    container->AddHeaders(Headers{"r1", "t1", ""});

    auto trace = TraceIDFromContext(ctx);
    ASSERT_TRUE(trace.has_value()) << c.name;
    const std::string id = trace->TraceIDHex();
    EXPECT_TRUE(ParseTraceID(id).has_value()) << c.name << ": " << id;
    if (c.keepsRequested) {
      EXPECT_EQ(id, c.requested) << c.name;
    } else {
      // Compared with the lower-case form: for the upper-case request, this fails if the ID were
      // merely converted to lower case instead of replaced.
      EXPECT_NE(id, valid) << c.name;
    }
    EXPECT_TRUE(std::regex_match(trace->Traceparent(), traceparent)) << c.name << ": " << trace->Traceparent();
    // "00-" takes three characters, so the 32 digits of the trace ID start at position 3.
    EXPECT_EQ(trace->Traceparent().substr(3, 32), id) << c.name;

    const auto headers = container->GetHeaders();
    ASSERT_EQ(headers.size(), 2u) << c.name;
    EXPECT_EQ(headers[0].RequestID, "") << c.name;
    EXPECT_EQ(headers[0].TraceID, id) << c.name;
    EXPECT_EQ(headers[0].TraceURL, "") << c.name;
  }
  // Without a container the trace is still chosen.
  EXPECT_TRUE(TraceIDFromContext(ContextWithTraceID(Context::Background())).has_value());
  EXPECT_FALSE(TraceIDFromContext(Context::Background()).has_value());
}

TEST(TraceTest, RandomIDRetries) {
  struct Case {
    std::string name;
    std::vector<std::pair<bool, uint8_t>> reads;  // per attempt: success, byte value written
    int wantCalls;
    uint8_t wantByte;
  };
  // With 150 scripted reads, more than the limit of 100, a loop that ran somewhat too long would
  // show up as a wrong call count rather than read past the vector.
  std::vector<std::pair<bool, uint8_t>> allFail(150, {false, 7});
  std::vector<std::pair<bool, uint8_t>> allZero(150, {true, 0});
  const std::vector<Case> cases = {
      {"first read good", {{true, 5}}, 1, 5},
      {"failure and zeros are retried", {{false, 9}, {true, 0}, {true, 3}}, 3, 3},
      {"gives up after 100 failures, keeping the last bytes", allFail, 100, 7},
      {"gives up after 100 zero reads", allZero, 100, 0},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 8> id{};
    int calls = 0;
    fillRandomID(id, [&](std::span<uint8_t> out) {
      const auto [ok, value] = c.reads[calls++];
      // The bytes are written even when the read reports failure; that is how the case of 100
      // failures can expect the value 7 to remain.
      std::fill(out.begin(), out.end(), value);
      return ok;
    });
    // In the second case the failed read (9) and the zero read are both discarded, and the third
    // read supplies 3.
    EXPECT_EQ(calls, c.wantCalls) << c.name;
    EXPECT_EQ(id[0], c.wantByte) << c.name;
  }
  // These two use the real random source instead of the script.
  EXPECT_NE(generateTraceID(), TraceID{});
  EXPECT_NE(generateSpanID(), SpanID{});
}

}  // namespace
}  // namespace tarvix::headers
