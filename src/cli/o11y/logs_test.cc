/*
 * Runs PrintLogs and Run in-process against a fake log server and checks both ends: what was
 * printed on the captured streams and which requests the server received. Each scenario fills a
 * data set or scripts a server reply, builds a Harness on it, then calls the command with
 * parameters parsed from real flags. The Harness clock stands at kBase + 3000 s and moves only
 * when the command waits, so request windows and poll times can be compared exactly. Tests that
 * compare printed times pin the time zone first. Follow mode has no end of its own, so its tests
 * finish it from the onWait hook, by a context that has ended, or by a failing read.
 */
#include "cli/o11y/logs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/tz/scoped_tz_testing.h"
#include "cli/errors/exit_code.h"
#include "cli/interactive/errors/errors.h"
#include "cli/o11y/logs_testing.h"

namespace tarvix::o11y {
namespace {

using namespace std::chrono_literals;
using logssdk::testing::CountingStream;
using testing::Harness;
using testing::kBase;
using testing::kSecond;

// A poll can add an entry to an existing stream by passing this same label set again, as the
// follow test does.
const logfake::LabelMap kInBucket = {{"app", "a"}, {"__bucket__", "b1"}};

// Goes through the real flag parser, so defaults such as the one hour window and the limit of 100
// are in force unless a flag changes them. Callers write *params(...) inside the call: the
// temporary pointer lives until that full expression ends, which is long enough for the reference
// the command takes.
std::shared_ptr<Params> params(std::vector<std::string> flags = {}) {
  auto [p, fs] = NewParams();
  EXPECT_FALSE(fs->Parse(flags));
  return p;
}

// Three entries one second apart, spread over two streams, so the output order shows that streams
// are merged by time. The second stream has no pod label, which gives the table test its empty
// cell.
logfake::DataSet labelled() {
  logfake::DataSet d;
  d.streams.push_back({{{"app", "api"}, {"pod", "p1"}, {"level", "info"}, {"__bucket__", "b1"}},
                       {{kBase, "started"}, {kBase + kSecond, "GET /health 200"}}});
  d.streams.push_back(
      {{{"app", "web"}, {"level", "error"}, {"__bucket__", "b1"}}, {{kBase + 2 * kSecond, "render failed"}}});
  return d;
}

TEST(PrintLogsTest, TextNewestFirstWithTotal) {
  tz::ScopedTZ ny("America/New_York");
  Harness h(labelled());
  auto p = params({"--bucket", "b1"});
  ASSERT_FALSE(PrintLogs(h.opts, h.api.client, *p, "", ""));
  EXPECT_EQ(h.outLines(), (std::vector<std::string>{"  2023-11-14 17:13:22.000 | render failed",
                                                    "  2023-11-14 17:13:21.000 | GET /health 200",
                                                    "  2023-11-14 17:13:20.000 | started", "Total: 3"}));
  auto q = h.api.queries("/query_range");
  // Three entries are far below the limit of 100, yet a second request follows, because reading
  // goes on until a page brings nothing new. A result that is empty from the start takes one
  // request, as BucketChoice expects.
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].at("base_query"), "{__bucket__=\"b1\"}");
  EXPECT_EQ(q[0].at("direction"), "backward");
  EXPECT_EQ(q[0].at("limit"), "100");
  // The default window is the hour before the clock: 3000 - 3600 puts its start 600 s before
  // kBase, so the entries at kBase and just after it fall inside.
  EXPECT_EQ(q[0].at("start"), std::to_string(kBase + 3000 * kSecond - 3600 * kSecond));
  EXPECT_EQ(q[0].at("end"), std::to_string(kBase + 3000 * kSecond));
  // An empty query is left out of the request altogether, not sent as an empty parameter.
  EXPECT_EQ(q[0].count("query"), 0u);
  EXPECT_TRUE(h.api.queries("/values").empty()) << "a given bucket needs no lookup";

  logfake::DataSet one;
  one.streams.push_back({{{"level", "info"}, {"__bucket__", "b1"}, {"sp_resource_id", "r1"}}, {{kBase, "started"}}});
  Harness colored(one);
  colored.opts.color = true;
  auto fwd = params({"--bucket", "b1", "--forward", "--limit", "1"});
  ASSERT_FALSE(PrintLogs(colored.opts, colored.api.client, *fwd, "{level=\"info\"}", "r1"));
  // With colour the level is a space on a coloured background, here green for info. Without colour
  // a plain space takes its place, so the timestamps start in the same column either way.
  EXPECT_EQ(colored.outLines(),
            (std::vector<std::string>{"\x1b[42m \x1b[0m 2023-11-14 17:13:20.000 | started", "Total: 1"}));
  auto fq = colored.api.queries("/query_range");
  EXPECT_EQ(fq[0].at("direction"), "forward");
  EXPECT_EQ(fq[0].at("query"), "{level=\"info\"}");
  EXPECT_EQ(fq[0].at("base_query"), "{__bucket__=\"b1\",sp_resource_id=\"r1\"}");
}

TEST(PrintLogsTest, StructuredFormatsPrintOneDocumentPerEntry) {
  tz::ScopedTZ ny("America/New_York");
  Harness json(labelled());
  json.format("json");
  ASSERT_FALSE(PrintLogs(json.opts, json.api.client, *params({"--bucket", "b1", "--forward"}), "", ""));
  auto lines = json.outLines();
  ASSERT_EQ(lines.size(), 3u) << "no total line";
  // The level is lifted out of the stream's labels into a field of its own and no longer appears
  // among them. The time carries the zone's offset, -05:00 in New York in November.
  EXPECT_EQ(
      lines[0],
      R"({"timestamp":"2023-11-14T17:13:20-05:00","message":"started","level":"info","labels":{"__bucket__":"b1","app":"api","pod":"p1"}})");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["level"], "error");

  Harness yaml(labelled());
  yaml.format("yaml");
  ASSERT_FALSE(PrintLogs(yaml.opts, yaml.api.client, *params({"--bucket", "b1", "--forward"}), "", ""));
  const std::string text = yaml.out->str();
  // rfind with position 0 can match only at the very start, so this is a prefix test; the labels
  // that follow are left unchecked.
  EXPECT_EQ(text.rfind("timestamp: \"2023-11-14T17:13:20-05:00\"\nmessage: started\nlevel: info\nlabels:\n", 0), 0u)
      << text;
  // The separator stands between documents, not around them: three entries give 3 - 1 = 2 lines of
  // "---".
  size_t separators = 0;
  for (const std::string& l : yaml.outLines()) separators += l == "---";
  EXPECT_EQ(separators, 2u) << "three documents of one stream:\n" << text;

  Harness empty;
  empty.format("json");
  ASSERT_FALSE(PrintLogs(empty.opts, empty.api.client, *params({"--bucket", "b1"}), "", ""));
  EXPECT_EQ(empty.out->str(), "") << "nothing at all";
}

// --retries takes any unsigned value: one past the signed range keeps
// retrying instead of turning negative, which would mean no retry.
TEST(PrintLogsTest, RetriesPastTheSignedRangeStillRetry) {
  // Read as signed 64-bit numbers these are the lowest negative value and -1. The second also
  // catches a count of attempts taken as retries + 1, which would wrap round to 0.
  for (uint64_t retries : {uint64_t{1} << 63, UINT64_MAX}) {
    Harness h;
    // The fake answers 503 twice and then serves its own data, which is empty here and so ends the
    // reading: 2 failed requests + 1 good one = 3, with a back-off wait after each failure.
    h.api.server.SetReply("/query_range", {.status = 503, .body = "\"busy\"", .times = 2});
    h.opts.retries = retries;
    ASSERT_FALSE(PrintLogs(h.opts, h.api.client, *params({"--bucket", "b1"}), "", "")) << retries;
    EXPECT_EQ(h.api.queries("/query_range").size(), 3u) << retries;
    EXPECT_EQ(h.waits.size(), 2u) << retries;
  }
}

TEST(PrintLogsTest, Tables) {
  tz::ScopedTZ ny("America/New_York");
  struct Case {
    const char* format;
    std::string out;
    std::string err;
  };
  // A label an entry lacks gives an empty cell, not an error. A column that cannot be shown
  // replaces the table with a message on the error stream, while the command still succeeds and
  // still prints the total, since the entries were read.
  const Case cases[] = {
      {"table",
       "┌───────┬─────────────────────────┬─────────────────┐\n"
       "│ LEVEL │ TIMESTAMP               │ MESSAGE         │\n"
       "├───────┼─────────────────────────┼─────────────────┤\n"
       "│ info  │ 2023-11-14 17:13:20.000 │ started         │\n"
       "│ info  │ 2023-11-14 17:13:21.000 │ GET /health 200 │\n"
       "│ error │ 2023-11-14 17:13:22.000 │ render failed   │\n"
       "└───────┴─────────────────────────┴─────────────────┘\n"
       "Total: 3\n",
       ""},
      {"table(level,labels.pod)",
       "┌───────┬────────────┐\n"
       "│ LEVEL │ LABELS.POD │\n"
       "├───────┼────────────┤\n"
       "│ info  │ p1         │\n"
       "│ info  │ p1         │\n"
       "│ error │            │\n"
       "└───────┴────────────┘\n"
       "Total: 3\n",
       ""},
      {"table(level,labels.*)", "Total: 3\n",
       "\"*\" is not supported for labels, please use exact label names you want to see.\n\n"},
      {"table(level,host)", "Total: 3\n",
       "Unsupported table field \"host\". Supported fields: \"level\", \"timestamp\", \"message\", \"labels.*\".\n\n"},
  };
  for (const Case& c : cases) {
    Harness h(labelled());
    h.format(c.format);
    ASSERT_FALSE(PrintLogs(h.opts, h.api.client, *params({"--bucket", "b1", "--forward"}), "", "")) << c.format;
    EXPECT_EQ(h.out->str(), c.out) << c.format;
    EXPECT_EQ(h.err->str(), c.err) << c.format;
  }
}

// The entries do not fit in one request, so they arrive in three pages. Each page is printed as it
// comes, with its own header, and the total is printed once after the last.
TEST(PrintLogsTest, OneTablePerPage) {
  logfake::DataSet data;
  data.streams.push_back(CountingStream(2500, kInBucket));
  Harness h(data);
  h.format("table");
  ASSERT_FALSE(PrintLogs(h.opts, h.api.client, *params({"--bucket", "b1", "--limit", "2500"}), "", ""));
  size_t headers = 0, rows = 0;
  for (const std::string& l : h.outLines()) {
    headers += l.starts_with("│ LEVEL");
    rows += l.find("| line") != std::string::npos || l.find("│ line ") != std::string::npos;
  }
  EXPECT_EQ(headers, 3u);
  EXPECT_EQ(h.outLines().back(), "Total: 2500");
}

// Log lines keep the application's bytes off a terminal (a file of them is
// the log); a table, read by people, shows them escaped wherever it goes.
TEST(PrintLogsTest, OnATerminalOnlyTheServersTextIsEscaped) {
  tz::ScopedTZ utc("UTC");
  logfake::DataSet data;
  // The message holds escape sequences, a bell and U+009B, a single character that terminals may
  // take for ESC [. Its literal is split before "2J" because a hex escape runs on over every hex
  // digit that follows, and would swallow the 2.
  data.streams.push_back({{{"level", "error"}, {"__bucket__", "b1"}, {"pod", "p\x1b]0;x\x07"}},
                          {{kBase, "\x1b[31mred\x1b[0m \xc2\x9b" "2J bell\x07"}}});
  struct Case {
    const char* name;
    const char* format;  // none: text
    bool terminal;
    std::string out;
  };
  // In the terminal case the level's own colour codes go out raw while the same kind of bytes in
  // the message are escaped, so escaping has to happen before the styling is added. Table columns
  // are sized by the escaped text: the message cell is 34 characters wide, counting \x1b as four.
  const Case cases[] = {
      {"text on a terminal", nullptr, true,
       "\x1b[41m \x1b[0m 2023-11-14 22:13:20.000 | \\x1b[31mred\\x1b[0m \\u009b2J bell\\a\nTotal: 1\n"},
      {"text elsewhere", nullptr, false,
       "\x1b[41m \x1b[0m 2023-11-14 22:13:20.000 | \x1b[31mred\x1b[0m \xc2\x9b" "2J bell\x07\nTotal: 1\n"},
      {"table on a terminal", "table(message,labels.pod)", true,
       "┌────────────────────────────────────┬─────────────┐\n"
       "│ MESSAGE                            │ LABELS.POD  │\n"
       "├────────────────────────────────────┼─────────────┤\n"
       "│ \\x1b[31mred\\x1b[0m \\u009b2J bell\\a │ p\\x1b]0;x\\a │\n"
       "└────────────────────────────────────┴─────────────┘\n"
       "Total: 1\n"},
      {"a table elsewhere too", "table(message,labels.pod)", false,
       "┌────────────────────────────────────┬─────────────┐\n"
       "│ MESSAGE                            │ LABELS.POD  │\n"
       "├────────────────────────────────────┼─────────────┤\n"
       "│ \\x1b[31mred\\x1b[0m \\u009b2J bell\\a │ p\\x1b]0;x\\a │\n"
       "└────────────────────────────────────┴─────────────┘\n"
       "Total: 1\n"},
  };
  for (const Case& c : cases) {
    Harness h(data);
    // The Harness constructor has already handed its first output to opts, so both pointers must
    // be replaced, and before PrintLogs runs, since the printer asks only once whether it writes
    // to a terminal.
    h.out = std::make_shared<testing::CapturedOutput>(c.terminal);
    h.opts.out = h.out;
    h.opts.color = true;
    if (c.format != nullptr) h.format(c.format);
    ASSERT_FALSE(PrintLogs(h.opts, h.api.client, *params({"--bucket", "b1"}), "", "")) << c.name;
    EXPECT_EQ(h.out->str(), c.out) << c.name;
  }
}

TEST(PrintLogsTest, OneWritePerPage) {
  logfake::DataSet data;
  data.streams.push_back(CountingStream(2500, kInBucket));
  for (const char* format : {"text", "json", "yaml", "table"}) {
    Harness h(data);
    // Text is what the command prints when no format was given, so that case leaves the option
    // unset.
    if (std::string_view(format) != "text") h.format(format);
    ASSERT_FALSE(PrintLogs(h.opts, h.api.client, *params({"--bucket", "b1", "--limit", "2500"}), "", "")) << format;
    // Text and table end with a "Total" line, which is a write of its own: 3 pages + 1 = 4. JSON
    // and YAML have no such line and stay at 3.
    const size_t totalLine = std::string_view(format) == "text" || std::string_view(format) == "table";
    EXPECT_EQ(h.out->writes, 3 + totalLine) << format << ": three pages";
  }

  // Following, a poll's entries are all out before it waits.
  Harness follow(data);
  auto [ctx, cancel] = follow.opts.ctx.WithCancel();
  follow.opts.ctx = ctx;
  // The check runs inside the wait, when anything still held in a buffer would be missing from the
  // output. Cancelling then makes Done() true, which ends the wait and with it the following;
  // without that the loop would poll on.
  follow.onWait = [&](const Context& c) {
    EXPECT_EQ(follow.outLines().size(), 2500u);
    cancel();
    return c.Done();
  };
  // Run needs its namespace here: in a test body the bare name would find the test base class's
  // own Run first.
  ASSERT_FALSE(o11y::Run(follow.opts, follow.api.client, *params({"--bucket", "b1", "--follow"}), "", ""));
  EXPECT_EQ(follow.out->writes, 3u);
}

// The message names the bucket only when the command knows it, from the flag or from the choice; a
// bucket named inside the query is not picked out of it.
TEST(PrintLogsTest, NothingFound) {
  Harness h;
  ASSERT_FALSE(PrintLogs(h.opts, h.api.client, *params({"--bucket", "b1"}), "", ""));
  EXPECT_EQ(h.out->str(), "No logs found for the selected period in \"b1\" bucket\n");

  // A query that names the bucket itself asks for none and sends "{}".
  Harness own;
  ASSERT_FALSE(PrintLogs(own.opts, own.api.client, *params(), "{__bucket__=\"b9\"}", ""));
  EXPECT_EQ(own.out->str(), "No logs found for the selected period\n");
  EXPECT_TRUE(own.prompts.empty());
  EXPECT_TRUE(own.api.queries("/values").empty());
  EXPECT_EQ(own.api.queries("/query_range").at(0).at("base_query"), "{}");
}

TEST(PrintLogsTest, BucketChoice) {
  const std::string values = "/loki/api/v1/label/__bucket__/values";
  struct Case {
    const char* name;
    const char* buckets;  // the "data" of the answer
    Result<int> answer;
    std::string baseQuery;  // empty: the command fails
    int exitCode;
    size_t prompts;
  };
  // The answer is an index, so 1 picks "b2" from the three. With one bucket or none the prompt is
  // never reached and the answer goes unused. Failures keep distinct exit codes: 1 for no buckets,
  // 2 for end of input, and 130 for Ctrl-C, the usual 128 + signal number 2.
  const Case cases[] = {
      {"one bucket: no prompt", R"(["only"])", 0, "{__bucket__=\"only\"}", 0, 0},
      {"several: the chosen one", R"(["b1","b2","b3"])", 1, "{__bucket__=\"b2\"}", 0, 1},
      {"none", R"([])", 0, "", 1, 0},
      {"end of input at the prompt", R"(["b1","b2"])", interactive::ErrEOF(), "", 2, 1},
      {"Ctrl-C at the prompt", R"(["b1","b2"])", interactive::ErrInterrupt(), "", 130, 1},
  };
  for (const Case& c : cases) {
    Harness h;
    h.api.server.SetReply(values, {.body = std::string(R"({"status":"success","data":)") + c.buckets + "}"});
    h.promptAnswer = c.answer;
    Error err = PrintLogs(h.opts, h.api.client, *params(), "", "");
    EXPECT_EQ(clierrors::ExitCode(err), c.exitCode) << c.name << ": " << err.Message();
    // The prompt's failure is the error's text, as it stands.
    if (!c.answer.ok()) EXPECT_EQ(err.Message(), c.answer.error().Message()) << c.name;
    EXPECT_EQ(h.prompts.size(), c.prompts) << c.name;
    // The Harness records the label first and the offered items after it, so element 0 is the
    // prompt's text.
    if (!h.prompts.empty()) EXPECT_EQ(h.prompts[0][0], "Choose bucket") << c.name;
    auto q = h.api.queries("/query_range");
    // An empty baseQuery marks a case that must fail while choosing, before any log request is
    // sent.
    if (c.baseQuery.empty()) {
      EXPECT_TRUE(q.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(q.size(), 1u) << c.name;
    EXPECT_EQ(q[0].at("base_query"), c.baseQuery) << c.name;
  }

  Harness none;
  none.api.server.SetReply(values, {.body = R"({"status":"success","data":[]})"});
  EXPECT_EQ(PrintLogs(none.opts, none.api.client, *params(), "", "").Message(), "no buckets found");
  Harness failing;
  // The HTTP call itself succeeds here; the failure is told only by the status field in the body,
  // which must be checked apart from the HTTP status.
  failing.api.server.SetReply(values, {.body = R"({"status":"error","data":[]})"});
  EXPECT_EQ(PrintLogs(failing.opts, failing.api.client, *params(), "", "").Message(), "not success status: error");
  auto lv = failing.api.queries("/values");
  ASSERT_EQ(lv.size(), 1u);
  // Both parameters are sent but empty, so the lookup is not narrowed to the log window. A missing
  // one would make at() throw, which is why the absent query above is tested with count().
  EXPECT_EQ(lv[0].at("start"), "");
  EXPECT_EQ(lv[0].at("end"), "");
}

TEST(PrintLogsTest, FailuresAndWarnings) {
  logfake::DataSet data;
  data.streams.push_back(CountingStream(2500, kInBucket));
  // The fake attaches these to each answer, so a run of several pages sees them repeatedly; they
  // are collected and printed once per run, in the order first seen.
  data.warnings = {"slow query", "partial data"};
  Harness warned(data);
  ASSERT_FALSE(PrintLogs(warned.opts, warned.api.client, *params({"--bucket", "b1", "--limit", "2500"}), "", ""));
  EXPECT_EQ(warned.err->str(), "Warning: slow query\nWarning: partial data\n") << "once, though every page had them";

  Harness failed;
  // The body is a JSON string, and the error's text is its decoded content without the quotes. The
  // trace ID travels in a header and ends up in the container that the Harness put into the
  // context.
  failed.api.server.SetReply("/query_range",
                             {.status = 400, .body = "\"parse error at line 1\"", .headers = {{"Trace-Id", "t-9"}}});
  Error err = PrintLogs(failed.opts, failed.api.client, *params({"--bucket", "b1"}), "{", "");
  EXPECT_EQ(err.Message(), "parse error at line 1");
  EXPECT_EQ(clierrors::ExitCode(err), 5);
  auto records = failed.container->GetHeaders();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].TraceID, "t-9");

  // The window is checked after the bucket is known and before any read.
  Harness backwards;
  backwards.api.server.SetReply("/loki/api/v1/label/__bucket__/values",
                                {.body = R"({"status":"success","data":["b1"]})"});
  // Both flags are ages counted back from now, so this window starts one hour ago and ends two
  // hours ago, after which the start lies later than the end.
  Error window = PrintLogs(backwards.opts, backwards.api.client, *params({"--since", "1h", "--until", "2h"}), "", "");
  EXPECT_EQ(window.Message().rfind("start (", 0), 0u) << window.Message();
  EXPECT_NE(window.Message().find(") must be before end ("), std::string::npos);
  EXPECT_EQ(clierrors::ExitCode(window), 5);
  EXPECT_EQ(backwards.api.queries("/values").size(), 1u);
  EXPECT_TRUE(backwards.api.queries("/query_range").empty());
}

TEST(FollowLogsTest, PollsForwardFromAfterTheNewestEntry) {
  tz::ScopedTZ utc("UTC");
  logfake::DataSet data;
  data.streams.push_back({kInBucket, {{kBase + 2000 * kSecond, "old"}}});
  data.warnings = {"w"};
  Harness h(data);
  auto [ctx, cancel] = h.opts.ctx.WithCancel();
  h.opts.ctx = ctx;
  int waits = 0;
  // The clock moves before this hook runs. At the first wait it is already at 3005 s, so an entry
  // stamped 3002 s lies after the first poll's end (3000 s) and inside the second's. The third
  // poll finds nothing, and the third wait ends the run.
  h.onWait = [&](const Context& c) {
    ++waits;
    if (waits == 1) h.api.server.AddEntries(kInBucket, {{kBase + 3002 * kSecond, "new"}});
    if (waits == 3) cancel();
    return c.Done();
  };
  auto p = params({"--bucket", "b1", "--follow", "--limit", "1", "--until", "1h"});
  ASSERT_FALSE(o11y::Run(h.opts, h.api.client, *p, "", ""));
  // Each entry appears once although the polls follow on from one another, and there is no "Total"
  // line.
  EXPECT_EQ(h.outLines(),
            (std::vector<std::string>{"  2023-11-14 22:46:40.000 | old", "  2023-11-14 23:03:22.000 | new"}));
  EXPECT_EQ(h.waits, (std::vector<std::chrono::nanoseconds>{5s, 5s, 5s}));
  EXPECT_EQ(h.err->str(), "Warning: w\nWarning: w\nWarning: w\n") << "after every poll";

  // The first request of each poll (a poll reads on until a page brings
  // nothing new).
  std::vector<std::map<std::string, std::string>> q;
  // Requests of one poll share their end, and the clock moves 5 s between polls, so a changed end
  // marks a new poll. The three ends are 3000, 3005 and 3010 s after kBase.
  for (const auto& r : h.api.queries("/query_range")) {
    if (q.empty() || q.back().at("end") != r.at("end")) q.push_back(r);
  }
  ASSERT_EQ(q.size(), 3u);
  const uint64_t now0 = kBase + 3000 * kSecond;
  EXPECT_EQ(q[0].at("start"), std::to_string(now0 - 3600 * kSecond));
  EXPECT_EQ(q[0].at("end"), std::to_string(now0)) << "--until plays no part";
  EXPECT_EQ(q[0].at("direction"), "forward");
  EXPECT_EQ(q[0].at("limit"), "1000") << "--limit plays no part";
  EXPECT_EQ(q[1].at("start"), std::to_string(kBase + 2000 * kSecond + 1)) << "1 ns after the newest entry";
  EXPECT_EQ(q[1].at("end"), std::to_string(now0 + 5 * kSecond));
  EXPECT_EQ(q[2].at("start"), std::to_string(kBase + 3002 * kSecond + 1));
}

TEST(FollowLogsTest, EmptyPollsMoveTheStartToTheirEnd) {
  Harness h;
  auto [ctx, cancel] = h.opts.ctx.WithCancel();
  h.opts.ctx = ctx;
  // The wait is recorded before the hook runs, so a size of 2 means the second wait: two polls
  // have been made by then, one request each.
  h.onWait = [&](const Context& c) {
    if (h.waits.size() == 2) cancel();
    return c.Done();
  };
  ASSERT_FALSE(o11y::Run(h.opts, h.api.client, *params({"--bucket", "b1", "--follow"}), "", ""));
  auto q = h.api.queries("/query_range");
  ASSERT_EQ(q.size(), 2u);
  // With no entry to start after, the next poll begins exactly where the last one ended, without
  // the extra nanosecond, so the windows join up and no moment between them is skipped.
  EXPECT_EQ(q[1].at("start"), q[0].at("end"));
  EXPECT_EQ(h.out->str(), "");
}

TEST(FollowLogsTest, FutureStartWaitsWithoutRequests) {
  Harness h;
  auto [ctx, cancel] = h.opts.ctx.WithCancel();
  h.opts.ctx = ctx;
  // The start is 12 s ahead, so the polls at 0, 5 and 10 s send nothing. Those at 15 and 20 s do,
  // and the fifth wait ends the run.
  h.onWait = [&](const Context& c) {
    if (h.waits.size() == 5) cancel();
    return c.Done();
  };
  // 12 s after the clock's start: three waits pass without a request.
  auto p = params({"--bucket", "b1", "--follow", "--since", "2023-11-14T23:03:32Z"});
  ASSERT_FALSE(o11y::Run(h.opts, h.api.client, *p, "", ""));
  EXPECT_EQ(h.waits.size(), 5u);
  auto q = h.api.queries("/query_range");
  ASSERT_EQ(q.size(), 2u) << "polls at +15 s and +20 s only";
  // The time spent waiting does not move the start: the first request still begins at the given 12
  // s, not at the 15 s when it is sent.
  EXPECT_EQ(q[0].at("start"), std::to_string(kBase + 3012 * kSecond));
}

TEST(FollowLogsTest, EndsWithTheContext) {
  // Cancelled during a read (here, its back-off wait): success at once.
  Harness reading;
  reading.api.server.SetReply("/query_range", {.status = 503, .body = "\"busy\""});
  auto [ctx, cancel] = reading.opts.ctx.WithCancel();
  reading.opts.ctx = ctx;
  // The wait cancelled here is the back-off before a retry, not the pause between polls. A single
  // recorded wait shows that neither another retry nor another poll followed.
  reading.onWait = [&](const Context& c) {
    cancel();
    return c.Done();
  };
  ASSERT_FALSE(o11y::Run(reading.opts, reading.api.client, *params({"--bucket", "b1", "--follow"}), "", ""));
  EXPECT_EQ(reading.waits.size(), 1u);

  // A deadline is no cancellation: its error comes back.
  Harness late;
  // The deadline is compared with the real clock, not the Harness's, so it is set one second
  // before the real present to have passed already.
  auto [expired, stop] = late.opts.ctx.WithDeadline(Clock::now() - std::chrono::seconds(1));
  late.opts.ctx = expired;
  Error err = o11y::Run(late.opts, late.api.client, *params({"--bucket", "b1", "--follow"}), "", "");
  EXPECT_TRUE(errors::Is(err, ContextDeadlineExceededError())) << err.Message();

  // A read failure that is not the context's ends following with the error.
  Harness failing;
  // A 400 reply ends following with the server's message and exit code 5, just as it ends
  // PrintLogs.
  failing.api.server.SetReply("/query_range", {.status = 400, .body = "\"bad\""});
  Error failed = o11y::Run(failing.opts, failing.api.client, *params({"--bucket", "b1", "--follow"}), "", "");
  EXPECT_EQ(failed.Message(), "bad");
  EXPECT_EQ(clierrors::ExitCode(failed), 5);
}

}  // namespace
}  // namespace tarvix::o11y
