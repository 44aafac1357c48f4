/*
 * Runs FetchStream against a local fake log server and judges it from both sides: the pages the
 * handler received and the query parameters the server recorded. read() builds the parameters,
 * runs one read and collects its pages; FakeTiming takes the place of real waits, so back-off
 * tests finish at once and can compare exact intervals. The last tests cover the parameter checks,
 * the default step and the text drawn from errors. Entry times mostly count seconds from kBase,
 * which makes the expected window edges simple sums.
 */
#include "o11y/logssdk/fetch.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "o11y/logssdk/fake_client_testing.h"

namespace tarvix::logssdk {
namespace {

using namespace std::chrono_literals;
using testing::CountingStream;
using testing::FakeLogAPI;
using testing::kBase;
using testing::kSecond;

TimePoint ns(uint64_t v) { return TimePoint(std::chrono::nanoseconds(static_cast<int64_t>(v))); }
tz::ZonedTime utc(uint64_t v) { return {ns(v), tz::Zone::UTC()}; }

// Records the waits instead of waiting; random() is the middle of its range,
// so each wait is the back-off interval itself.
struct FakeTiming {
  std::vector<std::chrono::nanoseconds> waits;
  std::function<bool(const Context&)> onWait = [](const Context&) { return false; };
  // The returned Timing points back to this object, so it must outlive the read. onWait is looked
  // up at each wait, so a test may replace it after get().
  Timing get() {
    Timing t;
    t.now = [] { return TimePoint(); };
    t.sleep = [this](const Context& ctx, std::chrono::nanoseconds d) {
      waits.push_back(d);
      return onWait(ctx);
    };
    t.random = [] { return 0.5; };
    return t;
  }
};

// What one read gave: its final error and one list for each handler call. Pages with nothing new
// do not show up here, so requests are counted at the server instead.
struct Read {
  Error err;
  std::vector<std::vector<Entry>> pages;
  size_t count() const {
    size_t n = 0;
    for (const auto& p : pages) n += p.size();
    return n;
  }
};

Read read(FakeLogAPI& api, uint64_t start, uint64_t end, std::vector<FetchParams::Option> options,
          const Context& ctx = Context::Background()) {
  // Added last, so it wins over a base query among the options.
  options.push_back(WithBaseQuery("{app=\"a\"}"));
  auto params = NewFetchParams(api.client, utc(start), utc(end), options);
  EXPECT_TRUE(params.ok()) << params.error().Message();
  Read out;
  // The page is copied because the reference is good only during the call.
  out.err = FetchStream(ctx, *params, [&](const std::vector<Entry>& page) {
    out.pages.push_back(page);
    return Error();
  });
  return out;
}

TEST(FetchStreamTest, PagesThroughTheWindowOnce) {
  logfake::DataSet data;
  data.streams.push_back(CountingStream(2500));
  struct Case {
    const char* name;
    bool endInclusive;  // the server returns the entries at the window's end
    const char* direction;
    int64_t limit;
    std::vector<std::string> limits;  // asked per request
    size_t delivered;
  };
  // In the inclusive case the second page brings 999 new entries and the third 500, which leaves
  // one to fetch: the fourth answer is only the repeat, the window steps one nanosecond past it,
  // and the fifth brings the last entry. In the last case the third page is short, but only the
  // empty fourth one ends the read.
  const Case cases[] = {
      {"backward, 2500", false, "backward", 2500, {"1000", "1000", "500"}, 2500},
      // Each window starts or ends on the previous page's last instant, so
      // an inclusive server returns that entry again; it is dropped, and
      // the pages fill up one entry later.
      {"backward, inclusive end", true, "backward", 2500, {"1000", "1000", "501", "1", "1"}, 2500},
      {"forward", false, "forward", 2500, {"1000", "1000", "501", "1", "1"}, 2500},
      {"limit below a page", false, "backward", 250, {"250"}, 250},
      {"limit above the data", false, "backward", 3000, {"1000", "1000", "1000", "500"}, 2500},
  };
  for (const Case& c : cases) {
    FakeLogAPI api(data);
    api.server.SetEndInclusive(c.endInclusive);
    Read r = read(api, kBase, kBase + 2500 * kSecond, {WithLimit(c.limit), WithDirection(c.direction)});
    ASSERT_FALSE(r.err) << c.name << ": " << r.err.Message();
    std::vector<std::string> limits;
    for (const auto& q : api.queries("/query_range")) limits.push_back(q.at("limit"));
    EXPECT_EQ(limits, c.limits) << c.name;
    // Entry times are unique in this stream, so as many distinct times as delivered entries means
    // none came twice.
    std::set<int64_t> seen;
    for (const auto& page : r.pages) {
      for (const Entry& e : page) seen.insert(e.Time.time_since_epoch().count());
    }
    EXPECT_EQ(seen.size(), c.delivered) << c.name << ": every entry once";
    EXPECT_EQ(r.count(), c.delivered) << c.name;
  }
}

TEST(FetchStreamTest, BackwardWindowEndsAtTheOldestEntryOfThePage) {
  logfake::DataSet data;
  data.streams.push_back(CountingStream(1500));
  FakeLogAPI api(data);
  // No direction is given, so this also covers the backward default.
  Read r = read(api, kBase, kBase + 1500 * kSecond, {WithLimit(1500)});
  ASSERT_FALSE(r.err) << r.err.Message();
  auto q = api.queries("/query_range");
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].at("start"), std::to_string(kBase));
  EXPECT_EQ(q[0].at("end"), std::to_string(kBase + 1500 * kSecond));
  EXPECT_EQ(q[0].at("direction"), "backward");
  EXPECT_EQ(q[0].at("base_query"), "{app=\"a\"}");
  EXPECT_EQ(q[0].count("query"), 0u) << "an empty query is not sent";
  // The oldest entry of the first page is line 500; the next window ends on
  // it, not one nanosecond before.
  EXPECT_EQ(q[1].at("end"), std::to_string(kBase + 500 * kSecond));
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].back().Message, "line 500");
  EXPECT_EQ(r.pages[1].front().Message, "line 499");
  EXPECT_EQ(r.count(), 1500u);
}

TEST(FetchStreamTest, BoundaryRepeatsAreDroppedOnlyWhenIdentical) {
  // Two pages that share the instant kBase + 1000 s: the same line in the
  // same stream is handed on once; a line that differs in message, level or
  // labels at that instant is its own entry.
  logfake::DataSet data;
  data.streams.push_back(CountingStream(1001));
  data.streams.push_back({{{"app", "a"}, {"pod", "p2"}}, {{kBase + 1000 * kSecond, "line 1000"}}});
  data.streams.push_back({{{"app", "a"}, {"level", "error"}}, {{kBase + 1000 * kSecond, "line 1000"}}});
  FakeLogAPI api(data);
  api.server.SetEndInclusive(true);
  // Forward: the first page (1000 entries) ends with line 999; to cut it at
  // the shared instant, start one second in.
  Read r = read(api, kBase + 1 * kSecond, kBase + 1001 * kSecond, {WithLimit(5000), WithDirection("forward")});
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_EQ(r.count(), 1002u);
  size_t atShared = 0;
  for (const auto& page : r.pages) {
    for (const Entry& e : page) atShared += e.Time == ns(kBase + 1000 * kSecond);
  }
  EXPECT_EQ(atShared, 3u);
}

TEST(FetchStreamTest, MovesPastAnInstantThatFillsAWholePage) {
  logfake::DataSet data;
  logfake::StreamData crowded{{{"app", "a"}}, {}};
  // One entry more than a page holds, so the second query, which ends on this instant, returns
  // nothing but repeats.
  for (int i = 0; i < 1001; ++i)
    crowded.entries.push_back({kBase + 100 * kSecond, "same instant " + std::to_string(i)});
  for (int i = 0; i < 5; ++i) crowded.entries.push_back({kBase + static_cast<uint64_t>(i) * kSecond, "early"});
  data.streams.push_back(crowded);
  FakeLogAPI api(data);
  api.server.SetEndInclusive(true);
  Read r = read(api, kBase, kBase + 200 * kSecond, {WithLimit(5000)});
  ASSERT_FALSE(r.err) << r.err.Message();
  auto q = api.queries("/query_range");
  ASSERT_GE(q.size(), 3u);
  EXPECT_EQ(q[1].at("end"), std::to_string(kBase + 100 * kSecond));
  EXPECT_EQ(q[2].at("end"), std::to_string(kBase + 100 * kSecond - 1)) << "one nanosecond past the crowded instant";
  // 1000 entries of the crowded instant, then the five early ones once the window has moved on.
  EXPECT_EQ(r.count(), 1005u);
}

TEST(FetchStreamTest, AnInstantThatFillsAWholePageAtTheEndOfTimeEndsTheRead) {
  // No time comes after the last nanosecond a time point holds: a page
  // that repeats the boundary there ends the read instead of stepping past.
  constexpr uint64_t kLast = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  logfake::DataSet data;
  logfake::StreamData crowded{{{"app", "a"}}, {}};
  for (int i = 0; i < 1001; ++i) crowded.entries.push_back({kLast, "last instant " + std::to_string(i)});
  data.streams.push_back(crowded);
  FakeLogAPI api(data);
  // The entries lie on the window's end, so an exclusive server would return none.
  api.server.SetEndInclusive(true);
  Read r = read(api, kBase, kLast, {WithLimit(5000), WithDirection("forward")});
  ASSERT_FALSE(r.err) << r.err.Message();
  auto q = api.queries("/query_range");
  // The second page repeats the first and ends the read, with no third request.
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].at("start"), std::to_string(kLast));
  EXPECT_EQ(r.count(), 1000u);
}

TEST(FetchStreamTest, EmptyFirstPageEndsTheRead) {
  FakeLogAPI api;
  Read r = read(api, kBase, kBase + kSecond, {});
  EXPECT_FALSE(r.err);
  EXPECT_TRUE(r.pages.empty());
  EXPECT_EQ(api.queries("/query_range").size(), 1u);
}

TEST(FetchStreamTest, RetriesOverloadAndGatewayAnswers) {
  logfake::DataSet data;
  data.streams.push_back(CountingStream(3));
  const std::string body = "\"slow down\"";
  struct Case {
    const char* name;
    int status;
    // How many requests get the reply; 0 means all of them.
    int times;
    size_t requests;
    std::vector<std::chrono::nanoseconds> waits;
    const char* err;  // empty: success
  };
  // Three retries allow four requests. The intervals grow by half, 500 to 750 to 1125 ms, and stay
  // below the cap of 3 s. A 500 is not in the retryable set and fails at once.
  const Case cases[] = {
      // A read of three entries asks once more and finds nothing older.
      {"429 once", 429, 1, 3, {500ms}, ""},
      {"502 twice", 502, 2, 4, {500ms, 750ms}, ""},
      {"504 until the retries run out",
       504,
       0,
       4,
       {500ms, 750ms, 1125ms},
       "page 0: decode response: error: code 504: slow down"},
      {"503", 503, 0, 4, {500ms, 750ms, 1125ms}, "page 0: decode response: error: code 503: slow down"},
      {"500 is final", 500, 0, 1, {}, "page 0: decode response: error: code 500: slow down"},
  };
  for (const Case& c : cases) {
    FakeLogAPI api(data);
    api.server.SetReply("/query_range", {.status = c.status, .body = body, .times = c.times});
    FakeTiming timing;
    Read r = read(api, kBase, kBase + 10 * kSecond, {WithRetry(3, 500ms, 3s), WithTiming(timing.get())});
    EXPECT_EQ(r.err.Message(), c.err) << c.name;
    EXPECT_EQ(api.queries("/query_range").size(), c.requests) << c.name;
    EXPECT_EQ(timing.waits, c.waits) << c.name;
    if (!*c.err) EXPECT_EQ(r.count(), 3u) << c.name;
  }
}

TEST(FetchStreamTest, BackOffIntervalsGrowToTheCapAndJitter) {
  FakeLogAPI api;
  api.server.SetReply("/query_range", {.status = 429, .body = "\"busy\""});
  FakeTiming timing;
  Timing t = timing.get();
  // Six retries take six draws: the first two test the edges of the jitter, the rest leave the
  // interval as it is.
  double draws[] = {0.0, 0.999, 0.5, 0.5, 0.5, 0.5};
  size_t next = 0;
  t.random = [&] { return draws[next++ % 6]; };
  Read r = read(api, kBase, kBase + kSecond, {WithRetry(6, 500ms, 1s), WithTiming(t)});
  ASSERT_TRUE(r.err);
  // Intervals 500 ms, 750 ms, then 1 s (capped); each wait half to one and a
  // half times its interval.
  ASSERT_EQ(timing.waits.size(), 6u);
  EXPECT_EQ(timing.waits[0], 250ms);
  // 750 ms times 1.499 is 1124.25 ms; the conversion through double calls for a tolerance.
  EXPECT_NEAR(std::chrono::duration<double>(timing.waits[1]).count(), 1.12425, 1e-6);
  // The grown interval would be 1125 ms; the cap makes it 1 s.
  EXPECT_EQ(timing.waits[2], 1s);
  EXPECT_EQ(timing.waits[5], 1s);
}

TEST(FetchStreamTest, FinishedContextEndsBackOffAndRead) {
  FakeLogAPI api;
  api.server.SetReply("/query_range", {.status = 503, .body = "\"busy\""});
  auto [ctx, cancel] = Context::Background().WithCancel();
  FakeTiming timing;
  // Cancels during the first wait and returns true, which queryWithRetry takes as the sign to give
  // up.
  timing.onWait = [&](const Context& c) {
    cancel();
    return c.Done();
  };
  Read r = read(api, kBase, kBase + kSecond, {WithTiming(timing.get())}, ctx);
  // The context's error comes back, not the 503 that caused the wait.
  EXPECT_TRUE(errors::Is(r.err, ContextCanceledError())) << r.err.Message();
  EXPECT_EQ(api.queries("/query_range").size(), 1u);

  // Same server and a context that is already finished: FetchStream checks it before each page, so
  // the request count stays at 1.
  Read again = read(api, kBase, kBase + kSecond, {}, ctx);
  EXPECT_TRUE(errors::Is(again.err, ContextCanceledError()));
  EXPECT_EQ(api.queries("/query_range").size(), 1u) << "no request once the context has ended";
}

TEST(FetchStreamTest, PageFailures) {
  struct Case {
    const char* name;
    logfake::Reply reply;
    const char* err;
  };
  const Case cases[] = {
      {"matrix",
       {.body = R"({"status":"success","data":{"resultType":"matrix","result":[]}})"},
       "page 0: expected streams result, got matrix"},
      {"timestamp too large",
       {.body =
            R"({"status":"success","data":{"resultType":"streams","result":[{"stream":{},"values":[["9223372036854775808","x"]]}]}})"},
       "page 0: timestamp 9223372036854775808 exceeds max safe value"},
      {"status",
       {.body = R"({"status":"error","data":{"resultType":"streams","result":[]}})"},
       "page 0: unexpected status \"error\""},
  };
  // Each reply fails on the first page before the handler is called. The status row has
  // well-formed, empty streams, so only the status check keeps it from ending as an empty read.
  for (const Case& c : cases) {
    FakeLogAPI api;
    api.server.SetReply("/query_range", c.reply);
    Read r = read(api, kBase, kBase + kSecond, {});
    EXPECT_EQ(r.err.Message(), c.err) << c.name;
    EXPECT_TRUE(r.pages.empty()) << c.name;
  }
}

TEST(FetchStreamTest, WarningsAndHandlerErrors) {
  FakeLogAPI api;
  api.server.SetReply(
      "/query_range",
      {.body =
           R"({"status":"success","warnings":["w1","w2"],"data":{"resultType":"streams","result":[{"stream":{},"values":[["1700000000000000000","x"]]}]}})"});
  std::vector<std::vector<std::string>> warnings;
  // FetchStream is called directly because the handler in read() never fails.
  auto params = NewFetchParams(
      api.client, utc(kBase), utc(kBase + kSecond),
      {WithBaseQuery("{}"), WithWarningHandler([&](const std::vector<std::string>& w) { warnings.push_back(w); })});
  ASSERT_TRUE(params.ok());
  const Error stop = errors::New("stop");
  Error err = FetchStream(Context::Background(), *params, [&](const std::vector<Entry>&) { return stop; });
  // Unchanged means without the "page 0" prefix that request and parse failures get.
  EXPECT_EQ(err, stop) << "a handler error comes back unchanged";
  // The warnings go out before the handler runs, so they are there although it failed.
  EXPECT_EQ(warnings, (std::vector<std::vector<std::string>>{{"w1", "w2"}}));
}

TEST(NewFetchParamsTest, Checks) {
  FakeLogAPI api;
  struct Case {
    const char* name;
    std::shared_ptr<lokiapi::Invoker> client;
    tz::ZonedTime start, end;
    std::vector<FetchParams::Option> options;
    const char* err;
  };
  const tz::ZonedTime t0 = utc(kBase), t1 = utc(kBase + kSecond);
  // The "no end" row also breaks the order rule, since kNoTime lies before its start, so it shows
  // that the missing end is reported first.
  const Case cases[] = {
      {"no client", nullptr, t0, t1, {WithQuery("{}")}, "client is required"},
      {"no query", api.client, t0, t1, {}, "at least one of query or base_query is required"},
      {"no start", api.client, {kNoTime, {}}, t1, {WithQuery("{}")}, "start is required"},
      {"no end", api.client, t0, {kNoTime, {}}, {WithQuery("{}")}, "end is required"},
      {"equal",
       api.client,
       t0,
       t0,
       {WithQuery("{}")},
       "start (2023-11-14 22:13:20 +0000 UTC) must be before end (2023-11-14 22:13:20 +0000 UTC)"},
      {"limit", api.client, t0, t1, {WithQuery("{}"), WithLimit(10000001)}, "limit 10000001 exceeds maximum 10000000"},
      {"limit 0 is 100", api.client, t0, t1, {WithQuery("{}"), WithLimit(0)}, ""},
  };
  for (const Case& c : cases) {
    auto p = NewFetchParams(c.client, c.start, c.end, c.options);
    EXPECT_EQ(p.ok() ? "" : p.error().Message(), c.err) << c.name;
  }
  // The row above shows only that 0 is accepted. With 300 entries on the server, a count of 100
  // can come only from the limit.
  logfake::DataSet data;
  data.streams.push_back(CountingStream(300));
  FakeLogAPI full(data);
  Read r = read(full, kBase, kBase + 300 * kSecond, {WithLimit(0)});
  EXPECT_EQ(r.count(), 100u);
}

TEST(DefaultStepTest, Values) {
  const TimePoint t0 = ns(kBase);
  // 86,400 s over 100 points is 864 s.
  EXPECT_EQ(DefaultStep(t0, t0 + 24h, 100), 14min + 24s);
  EXPECT_EQ(DefaultStep(t0, t0 + 100ms, 100), 2ms);
  EXPECT_EQ(DefaultStep(t0 + 1s, t0, 100), 2ms);
  // No points: the floor is returned before any division.
  EXPECT_EQ(DefaultStep(t0, t0 + 1s, 0), 2ms);
}

TEST(ExtractErrorTest, Kinds) {
  auto answer = [](std::optional<std::string> trace, std::optional<std::string> xtrace) {
    auto e = std::make_shared<lokiapi::ErrorStatusCodeWithHeaders>();
    e->StatusCode = 400;
    e->Response = "bad query";
    if (trace) e->TraceID.SetTo(*trace);
    if (xtrace) e->XTraceID.SetTo(*xtrace);
    // Two wraps, as ExtractError must find the answer through a chain of causes.
    return errors::Wrap(errors::Wrap(Error(e), "error"), "page 2");
  };
  auto undecodable = [](std::string body) {
    return errors::Wrap(Error(std::make_shared<lokiapi::DecodeBodyError>("application/json", std::move(body),
                                                                         errors::New("invalid"))),
                        "decode response");
  };
  const std::string page(409600, 'x');
  // 299 bytes, then a character of two bytes across the cut.
  const std::string straddling = std::string(299, 'a') + "\xc3\xa9" + std::string(100, 'b');
  struct Case {
    const char* name;
    Error err;
    int status;
    std::string message, trace;
  };
  // The limit counts bytes after trimming: 300 bytes between blanks are echoed whole. The
  // straddling body has 299 + 2 + 100 = 401 bytes; a cut at 300 would split its two-byte
  // character, so 299 are kept. Failures without an error answer have status 0.
  const Case cases[] = {
      {"answer with both trace headers", answer("t-1", "x-1"), 400, "bad query", "t-1"},
      {"answer with X-Trace-Id", answer(std::nullopt, "x-1"), 400, "bad query", "x-1"},
      {"answer without", answer(std::nullopt, std::nullopt), 400, "bad query", ""},
      {"undecodable body",
       errors::Wrap(Error(std::make_shared<lokiapi::DecodeBodyError>("application/json", "  <html>  \n",
                                                                     errors::New("invalid"))),
                    "decode response"),
       0, "<html>", ""},
      {"undecodable body at the echo limit", undecodable(" " + std::string(300, 'x') + "\n"), 0, std::string(300, 'x'),
       ""},
      {"long undecodable body", undecodable(page), 0, std::string(300, 'x') + "... (409600 bytes in all)", ""},
      {"cut before a character", undecodable(straddling), 0, std::string(299, 'a') + "... (401 bytes in all)", ""},
      {"result type", errors::Wrap(Error(std::make_shared<UnexpectedResultTypeError>("vector")), "page 0"), 0,
       "unexpected result type: vector", ""},
      {"other", errors::New("connection refused"), 0, "connection refused", ""},
  };
  for (const Case& c : cases) {
    ErrorInfo info = ExtractError(c.err);
    EXPECT_EQ(info.status, c.status) << c.name;
    EXPECT_EQ(info.message, c.message) << c.name;
    EXPECT_EQ(info.traceID, c.trace) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::logssdk
