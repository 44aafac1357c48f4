/*
 * Feeds small hand-written streams results to ParseLogEntries and checks the order, levels,
 * labels, zones and time bounds that come out, along with the answers that must fail. The printed
 * side is checked on entries and selectors built in place: the JSON form, the coloured level mark
 * and the selector text. Expected values are literal, so a change in a printed form shows up here.
 */
#include "o11y/logssdk/entries.h"

#include <gtest/gtest.h>

#include "o11y/logssdk/selector.h"

namespace tarvix::logssdk {
namespace {

// Wraps a result array in the envelope that UnmarshalJSON expects. A decode failure is recorded
// but does not stop the test, so the data comes back either way.
lokiapi::QueryResponseData streams(const std::string& json) {
  lokiapi::QueryResponseData data;
  Error err = data.UnmarshalJSON(R"({"resultType":"streams","result":)" + json + "}");
  EXPECT_FALSE(err) << err.Message();
  return data;
}

TEST(ParseLogEntriesTest, LevelsLabelsAndOrder) {
  auto data = streams(R"([
    {"stream":{"app":"a","level":"WARN"},"values":[["30","w1"],["10","w2"]]},
    {"stream":{"level":"error"},"values":[["20","e1"],["30","e2"]]},
    {"values":[["40","bare"]]},
    {"stream":{"level":"warning","x":"1"},"values":[["10","w3"]]}
  ])");
  auto forward = ParseLogEntries("FORWARD", std::nullopt, data);
  ASSERT_TRUE(forward.ok()) << forward.error().Message();
  std::vector<std::string> order;
  // The level is joined to the message so that one comparison covers both: "WARN" and "warning"
  // are not among the accepted spellings and come out as unknown, as does the stream without
  // labels.
  for (const Entry& e : forward->Entries) order.push_back(e.Message + "/" + e.Level);
  // Equal times keep the order read.
  EXPECT_EQ(order, (std::vector<std::string>{"w2/unknown", "w3/unknown", "e1/error", "w1/unknown", "e2/error",
                                             "bare/unknown"}));
  const Entry& w2 = forward->Entries[0];
  ASSERT_TRUE(w2.Labels.has_value());
  EXPECT_EQ(*w2.Labels, (std::map<std::string, std::string>{{"app", "a"}})) << "level is no label";
  // An optional equals a map only when it holds one, so this tells an empty label set from an
  // absent one.
  EXPECT_EQ(forward->Entries[2].Labels, (std::map<std::string, std::string>{})) << "a label set of level alone";
  EXPECT_FALSE(forward->Entries[5].Labels.has_value()) << "no label set";
  EXPECT_EQ(forward->OldestTimestamp.time_since_epoch().count(), 10);
  EXPECT_EQ(forward->NewestTimestamp.time_since_epoch().count(), 40);
  EXPECT_EQ(w2.Zone, tz::Zone::UTC());

  // Backward is not forward reversed: at time 30 w1 still comes before e2, and at time 10 w2
  // before w3, because the sort is stable in both directions.
  auto backward = ParseLogEntries("whatever", tz::Zone::Fixed(3600), data);
  ASSERT_TRUE(backward.ok());
  order.clear();
  for (const Entry& e : backward->Entries) order.push_back(e.Message);
  EXPECT_EQ(order, (std::vector<std::string>{"bare", "w1", "e2", "e1", "w2", "w3"}));
  EXPECT_EQ(backward->Entries[0].Zone, tz::Zone::Fixed(3600));
}

TEST(ParseLogEntriesTest, Failures) {
  lokiapi::QueryResponseData vector;
  ASSERT_FALSE(vector.UnmarshalJSON(R"({"resultType":"vector","result":[]})"));
  auto r = ParseLogEntries("forward", std::nullopt, vector);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "expected streams result, got vector");
  ASSERT_NE(errors::As<UnexpectedResultTypeError>(r.error()), nullptr);

  // 2^63 - 1 is the last time accepted. The value after it fails the whole call, although the
  // entry before it is good.
  auto big = ParseLogEntries("forward", std::nullopt,
                             streams(R"([{"values":[["9223372036854775807","ok"],["9223372036854775808","x"]]}])"));
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().Message(), "timestamp 9223372036854775808 exceeds max safe value");
}

TEST(LogEntryTest, JSONFormAndMarks) {
  Entry e;
  e.Time = *text::ParseRFC3339("2024-05-01T11:04:05.12Z");
  e.Zone = tz::Zone::Fixed(2 * 3600);
  e.Message = "m";
  e.Level = Level("info");
  e.Labels = std::map<std::string, std::string>{{"pod", "p"}};
  JSONEntry j = e.JSON();
  EXPECT_EQ(j.timestamp, "2024-05-01T13:04:05.12+02:00");
  EXPECT_EQ(j.labels.at("pod"), "p");
  // In UTC the offset prints as Z, and a whole second prints without a fraction.
  e.Zone = tz::Zone::UTC();
  e.Time = *text::ParseRFC3339("2024-05-01T11:04:05Z");
  EXPECT_EQ(e.JSON().timestamp, "2024-05-01T11:04:05Z");

  struct Case {
    const char* level;
    const char* mark;
  };
  const Case cases[] = {{"info", "\x1b[42m \x1b[0m"},
                        {"warn", "\x1b[43m \x1b[0m"},
                        {"debug", "\x1b[44m \x1b[0m"},
                        {"error", "\x1b[41m \x1b[0m"},
                        {"fatal", "\x1b[101m \x1b[0m"},
                        {"trace", "\x1b[46m \x1b[0m"},
                        {"unknown", "\x1b[48;2;128;128;128m \x1b[0m"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Level(c.level).Mark(true), c.mark) << c.level;
    EXPECT_EQ(Level(c.level).Mark(false), " ") << c.level;
  }
}

TEST(LabelSelectorTest, String) {
  EXPECT_EQ(LabelSelector{}.String(), "{}");
  LabelSelector s;
  // Values need escaping in both places: the quote in the matcher and in the line filter, the
  // backslash in the matcher.
  s.Matchers = {{"__bucket__", kMatchEqual, "b1"}, {"sp_resource_id", kMatchEqual, "x\"y\\z"}};
  s.LineFilters = {{LineFilterOp("|="), "OOM \"killed\""}};
  EXPECT_EQ(s.String(), R"({__bucket__="b1",sp_resource_id="x\"y\\z"} |= "OOM \"killed\"")");
}

}  // namespace
}  // namespace tarvix::logssdk
