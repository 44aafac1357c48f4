/*
 * Runs the metric queries and label listings against a fake service and checks both the printed
 * text and the request that was sent. Each scenario builds its own Harness, filled either with a
 * data set or with a canned reply, so output and recorded requests start out empty. The parameters
 * come from real flag parsing, and the code under test sets their window from the harness clock.
 * The last test checks the text helpers without a service.
 */
#include "cli/o11y/metrics.h"

#include <gtest/gtest.h>

#include "base/tz/scoped_tz_testing.h"
#include "cli/errors/exit_code.h"
#include "cli/o11y/logs_testing.h"

namespace tarvix::o11y {
namespace {

using testing::Harness;
using testing::kBase;
using testing::kSecond;

// Parses the flags but leaves the window unset, since Metrics does that itself. The flag set may
// go once parsing is done, as the values live in the record. Callers dereference the returned
// pointer inside the call expression, which keeps the record alive until the call ends.
std::shared_ptr<MetricsParams> metricsParams(std::vector<std::string> flags) {
  auto [p, fs] = NewMetricsParams({WithSince("24h")});
  EXPECT_FALSE(fs->Parse(flags));
  return p;
}

// No default is overridden here, so the window is the last hour before the harness clock.
std::shared_ptr<CommonParams> labelsParams(std::vector<std::string> flags) {
  auto [p, fs] = NewLabelsParams();
  EXPECT_FALSE(fs->Parse(flags));
  return p;
}

// Points at whole seconds around kBase.
const double t0 = static_cast<double>(kBase / kSecond);

// The points lie a minute apart from 22:13:20 UTC, three in one series and four in the other, so
// moving the end of a window changes how many are printed.
logfake::DataSet series() {
  logfake::DataSet d;
  d.matrix.push_back(
      {{{"app", "api"}, {"level", "error"}, {"__bucket__", "b1"}}, {{t0, "1"}, {t0 + 60, "3"}, {t0 + 120, "2"}}});
  d.matrix.push_back(
      {{{"app", "web"}, {"__bucket__", "b1"}}, {{t0, "5"}, {t0 + 60, "6"}, {t0 + 120, "7"}, {t0 + 180, "8"}}});
  d.vector.push_back({{{"app", "api"}, {"__bucket__", "b1"}}, {{t0 + 120, "2"}}});
  return d;
}

TEST(MetricsTest, RangeQueryStepAndOutputs) {
  // Output falls back to the local zone when neither time input names one, so the tests that
  // compare timestamps pin it.
  tz::ScopedTZ utc("UTC");
  struct Case {
    const char* format;  // empty: text
    std::vector<std::string> flags;
    std::string out;
  };
  // The windows get shorter. An end of 23:00:00 keeps all seven points, 22:15:00 cuts those at
  // 22:15:20 and later and leaves two per series, and 22:14:00 leaves one per series. Text and
  // table end with a total; JSON does not.
  const Case cases[] = {
      {"",
       {"--step", "5m", "--since", "2023-11-14T22:00:00Z", "--until", "2023-11-14T23:00:00Z"},
       "{__bucket__=\"b1\", app=\"api\", level=\"error\"}\n"
       "  2023-11-14 22:13:20.000  1\n  2023-11-14 22:14:20.000  3\n  2023-11-14 22:15:20.000  2\n"
       "{__bucket__=\"b1\", app=\"web\"}\n"
       "  2023-11-14 22:13:20.000  5\n  2023-11-14 22:14:20.000  6\n  2023-11-14 22:15:20.000  7\n"
       "  2023-11-14 22:16:20.000  8\n"
       "Total: 2 series, 7 points (step: 5m)\n"},
      {"json",
       {"--step", "5m", "--since", "2023-11-14T22:00:00Z", "--until", "2023-11-14T22:15:00Z"},
       R"([{"labels":{"__bucket__":"b1","app":"api","level":"error"},"values":[{"timestamp":"2023-11-14 22:13:20.000","value":"1"},{"timestamp":"2023-11-14 22:14:20.000","value":"3"}]},)"
       R"({"labels":{"__bucket__":"b1","app":"web"},"values":[{"timestamp":"2023-11-14 22:13:20.000","value":"5"},{"timestamp":"2023-11-14 22:14:20.000","value":"6"}]}])"
       "\n"},
      {"table",
       {"--step", "5m", "--since", "2023-11-14T22:00:00Z", "--until", "2023-11-14T22:14:00Z"},
       "┌────────────────────┬─────────────────────────┬───────┐\n"
       "│ LABELS             │ TIMESTAMP               │ VALUE │\n"
       "├────────────────────┼─────────────────────────┼───────┤\n"
       "│ {                  │ 2023-11-14 22:13:20.000 │ 1     │\n"
       "│   __bucket__=\"b1\", │                         │       │\n"
       "│   app=\"api\",       │                         │       │\n"
       "│   level=\"error\"    │                         │       │\n"
       "│ }                  │                         │       │\n"
       "│ {                  │ 2023-11-14 22:13:20.000 │ 5     │\n"
       "│   __bucket__=\"b1\", │                         │       │\n"
       "│   app=\"web\"        │                         │       │\n"
       "│ }                  │                         │       │\n"
       "└────────────────────┴─────────────────────────┴───────┘\n"
       "Total: 2 series, 2 points (step: 5m)\n"},
  };
  for (const Case& c : cases) {
    Harness h(series());
    // An empty format leaves the harness on its default, plain text.
    if (*c.format) h.format(c.format);
    auto flags = c.flags;
    flags.insert(flags.end(), {"--bucket", "b1"});
    Error err = Metrics(h.opts, *h.api.client, *metricsParams(flags), "sum(rate({}[5m]))");
    ASSERT_FALSE(err) << c.format << ": " << err.Message();
    EXPECT_EQ(h.out->str(), c.out) << c.format;
    auto q = h.api.queries("/query_range");
    // Exactly one request: a query is neither paged nor repeated.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].at("step"), "5m");
    EXPECT_EQ(q[0].at("query"), "sum(rate({}[5m]))");
    EXPECT_EQ(q[0].at("base_query"), "{__bucket__=\"b1\"}");
    // The limit and direction fields belong to log queries; a sum of zero shows that both are
    // absent.
    EXPECT_EQ(q[0].count("limit") + q[0].count("direction"), 0u);
  }
}

TEST(MetricsTest, DefaultStep) {
  struct Case {
    std::vector<std::string> window;
    const char* step;
  };
  // The step is the window divided by 100: 86400 s gives 864 s, or 14m24s, and 86.45 s gives
  // 864.5ms. The short windows of 100ms and 150ms would divide to 1ms and 1.5ms, yet 2ms is
  // expected for them, the same as for 200ms.
  const Case cases[] = {
      {{}, "14m24s"},  // the 24 hours of --since's default
      {{"--since", "1h"}, "36s"},
      {{"--since", "200ms"}, "2ms"},
      {{"--since", "150ms"}, "2ms"},
      {{"--since", "2025-01-01T00:00:00Z", "--until", "2025-01-01T00:00:00.1Z"}, "2ms"},
      {{"--since", "2025-01-01T00:00:00Z", "--until", "2025-01-01T00:01:26.45Z"}, "864.5ms"},
  };
  for (const Case& c : cases) {
    Harness h(series());
    auto flags = c.window;
    flags.insert(flags.end(), {"--bucket", "b1"});
    ASSERT_FALSE(Metrics(h.opts, *h.api.client, *metricsParams(flags), "count_over_time({}[1m])"));
    EXPECT_EQ(h.api.queries("/query_range").at(0).at("step"), c.step);
  }
}

TEST(MetricsTest, InstantVectorAndScalar) {
  tz::ScopedTZ utc("UTC");
  Harness h(series());
  ASSERT_FALSE(
      Metrics(h.opts, *h.api.client, *metricsParams({"--bucket", "b1", "--instant"}), "count_over_time({}[1h])"));
  EXPECT_EQ(h.out->str(), "{__bucket__=\"b1\", app=\"api\"}\n  2023-11-14 22:15:20.000  2\nTotal: 1 samples\n");
  auto q = h.api.queries("/query");
  ASSERT_EQ(q.size(), 1u);
  // The harness clock stands 3000 seconds after kBase, and the end of the window defaults to it.
  EXPECT_EQ(q[0].at("time"), std::to_string(kBase + 3000 * kSecond)) << "now, without --until";
  EXPECT_EQ(q[0].at("query"), "count_over_time({}[1h])");

  // The reply is canned because the data set built above has only matrix and vector results. A
  // fraction of .25 is exact in a double, so the printed .250 cannot suffer from rounding.
  Harness scalar;
  scalar.api.server.SetReply(
      "/query", {.body = R"({"status":"success","data":{"resultType":"scalar","result":[1700000000.25,"42"]}})"});
  ASSERT_FALSE(Metrics(scalar.opts, *scalar.api.client, *metricsParams({"--bucket", "b1", "--instant"}), "1+1"));
  EXPECT_EQ(scalar.out->str(), "  2023-11-14 22:13:20.250  42\n") << "no labels line, no total";

  Harness table;
  table.format("table");
  table.api.server.SetReply(
      "/query", {.body = R"({"status":"success","data":{"resultType":"scalar","result":[1700000000.25,"42"]}})"});
  ASSERT_FALSE(Metrics(table.opts, *table.api.client, *metricsParams({"--bucket", "b1", "--instant"}), "1+1"));
  // Only the one row is compared. Its labels cell shows "{}", where plain text drops the labels
  // line altogether.
  EXPECT_NE(table.out->str().find("│ {}     │ 2023-11-14 22:13:20.250 │ 42    │"), std::string::npos)
      << table.out->str();

  // A harness without a data set answers with no samples.
  Harness empty;
  ASSERT_FALSE(Metrics(empty.opts, *empty.api.client, *metricsParams({"--bucket", "b1", "--instant"}),
                       "count_over_time({}[1m])"));
  EXPECT_EQ(empty.out->str(), "No results\n");
}

TEST(MetricsTest, Failures) {
  // The warning has to reach stderr even though the result type is refused, which holds only while
  // finishQuery prints warnings after the data.
  const std::string streams = R"({"status":"success","warnings":["w1"],"data":{"resultType":"streams","result":[]}})";
  struct Case {
    const char* name;
    logfake::Reply reply;
    std::string err;
    std::string stderrText;
  };
  // Three ways to fail: a result type that metrics cannot show, a body whose status is not
  // success, and an HTTP error whose JSON string body becomes the message without its quotes.
  const Case cases[] = {
      {"stream result",
       {.body = streams},
       "got log stream result; use 'logging query' for log queries, 'logging metrics' expects an aggregation function",
       "Warning: w1\n"},
      {"status",
       {.body = R"({"status":"error","data":{"resultType":"matrix","result":[]}})"},
       "unexpected status: error",
       ""},
      {"error answer",
       {.status = 422, .body = "\"bad aggregation\"", .headers = {{"X-Trace-Id", "x-7"}}},
       "bad aggregation",
       ""},
  };
  for (const Case& c : cases) {
    Harness h;
    h.api.server.SetReply("/query_range", c.reply);
    Error err = Metrics(h.opts, *h.api.client, *metricsParams({"--bucket", "b1"}), "{}");
    EXPECT_EQ(err.Message(), c.err) << c.name;
    // Each of these is an internal error, hence exit code 5. A failed label listing gives 1.
    EXPECT_EQ(clierrors::ExitCode(err), 5) << c.name;
    EXPECT_EQ(h.err->str(), c.stderrText) << c.name;
  }
}

TEST(LabelsTest, ListingsAndTheirFailures) {
  // Both entries lie ten seconds before the harness clock, well inside the default hour. Only the
  // first carries the level label, so a query on it must narrow the values of app to "api".
  logfake::DataSet d;
  d.streams.push_back({{{"app", "api"}, {"level", "info"}, {"__bucket__", "b1"}}, {{kBase + 2990 * kSecond, "x"}}});
  d.streams.push_back({{{"app", "web"}, {"__bucket__", "b1"}}, {{kBase + 2990 * kSecond, "y"}}});

  Harness names(d);
  ASSERT_FALSE(Labels(names.opts, *names.api.client, *labelsParams({"--bucket", "b1"}), ""));
  EXPECT_EQ(names.out->str(), "__bucket__\napp\nlevel\n");
  auto q = names.api.queries("/labels");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].at("base_query"), "{__bucket__=\"b1\"}");
  // An empty query is left out of the request, not sent as an empty field.
  EXPECT_EQ(q[0].count("query"), 0u);
  EXPECT_EQ(q[0].at("end"), std::to_string(kBase + 3000 * kSecond));

  Harness values(d);
  values.format("json");
  ASSERT_FALSE(
      LabelValues(values.opts, *values.api.client, "app", *labelsParams({"--bucket", "b1"}), "{level=\"info\"}"));
  EXPECT_EQ(values.out->str(), "[\"api\"]\n");
  EXPECT_EQ(values.api.queries("/values").at(0).at("query"), "{level=\"info\"}");

  Harness table(d);
  table.format("table");
  ASSERT_FALSE(LabelValues(table.opts, *table.api.client, "app", *labelsParams({"--bucket", "b1"}), ""));
  EXPECT_EQ(table.out->str(), "┌─────┐\n│ APP │\n├─────┤\n│ api │\n│ web │\n└─────┘\n");

  // A table is read by people: a value's control characters show escaped,
  // in a pipe or a file too, and the column is as wide as what it shows.
  logfake::DataSet titled;
  titled.streams.push_back({{{"app", "w\x1b]0;t\x07"}, {"__bucket__", "b1"}}, {{kBase + 2990 * kSecond, "z"}}});
  Harness shown(titled);
  shown.format("table");
  ASSERT_FALSE(LabelValues(shown.opts, *shown.api.client, "app", *labelsParams({"--bucket", "b1"}), ""));
  // The raw value has seven bytes, but ESC shows as four characters and BEL as two, so the cell is
  // 11 wide, plus a space on each side.
  EXPECT_EQ(shown.out->str(), "┌─────────────┐\n│ APP         │\n├─────────────┤\n│ w\\x1b]0;t\\a │\n└─────────────┘\n");

  // The slash in the label name has to be encoded, or it would split the request path into another
  // segment.
  Harness escaped(d);
  ASSERT_FALSE(LabelValues(escaped.opts, *escaped.api.client, "a/b c", *labelsParams({"--bucket", "b1"}), ""));
  EXPECT_EQ(escaped.out->str(), "") << "a label no entry carries prints nothing";
  EXPECT_EQ(escaped.api.server.Requests().back().Path(), "/loki/api/v1/label/a%2Fb%20c/values");

  // Unlike LabelValues, which stays silent on an empty answer, Labels says that nothing was found
  // and names the bucket.
  Harness none;
  ASSERT_FALSE(Labels(none.opts, *none.api.client, *labelsParams({"--bucket", "b1"}), ""));
  EXPECT_EQ(none.out->str(), "No labels found in \"b1\" bucket\n");

  Harness failing;
  failing.api.server.SetReply("/labels", {.status = 503, .body = "\"overloaded\"", .headers = {{"Trace-Id", "t-3"}}});
  Error err = Labels(failing.opts, *failing.api.client, *labelsParams({"--bucket", "b1"}), "");
  EXPECT_EQ(err.Message(), "overloaded");
  EXPECT_EQ(clierrors::ExitCode(err), 1) << "an ordinary error, not an internal one";
  EXPECT_EQ(failing.api.queries("/labels").size(), 1u) << "no retries";
  // The trace ID from the reply's header must end up in the container even though the call failed.
  ASSERT_EQ(failing.container->GetHeaders().size(), 1u);
  EXPECT_EQ(failing.container->GetHeaders()[0].TraceID, "t-3");
}

// The labels are given with level first and come out with app first, because the map sorts them. A
// quote inside a value is escaped, and a single pair stays on one line. The zone is 3600 seconds
// ahead, so 22:13:20 UTC shows as 23:13:20, with the fraction cut to milliseconds.
TEST(LabelTextTest, Forms) {
  EXPECT_EQ(labelsToString({}), "{}");
  EXPECT_EQ(labelsToString({{"level", "error"}, {"app", "a\"pi"}}), "{app=\"a\\\"pi\", level=\"error\"}");
  EXPECT_EQ(labelsToMultilineString({{"app", "api"}}), "{app=\"api\"}");
  EXPECT_EQ(labelsToMultilineString({{"app", "api"}, {"level", "error"}}), "{\n  app=\"api\",\n  level=\"error\"\n}");
  EXPECT_EQ(formatTimestamp(tz::Zone::Fixed(3600), 1700000000.123456789), "2023-11-14 23:13:20.123");
}

}  // namespace
}  // namespace tarvix::o11y
