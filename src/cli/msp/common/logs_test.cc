/*
 * Runs the logs command and its parts against a fake cloud and a fake log server. The fixture
 * wires both into a context and hands out a LogsImpl whose clock stands still until the run waits,
 * so each time window can be written down as an exact number. Tests change the fields they care
 * about, call Init and then Run, and compare the printed text, the requests the server recorded
 * and the debug log. Decoding, printing and the refusals of the command line are tested at the end
 * without the fixture.
 */
#include "cli/msp/common/logs.h"

#include <gtest/gtest.h>

#include "base/log/text_handler.h"
#include "base/tz/scoped_tz_testing.h"
#include "cli/core/deps.h"
#include "cli/errors/exit_code.h"
#include "cli/msp/common/parent_getter.h"
#include "sdk/fake_reader_test.h"
#include "sdk/services/tarvix/compute/v1/instance_service.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"
#include "testing/fakecloud/store.h"
#include "testing/logfake/log_server.h"

namespace tarvix::msp::common {
namespace {

using namespace std::chrono_literals;

// Written in nanoseconds, the unit of the start and end parameters, so sums with kSecond can be
// compared with a request as they are.
constexpr uint64_t kBase = 1'700'000'000'000'000'000ull;  // 2023-11-14T22:13:20Z
constexpr uint64_t kSecond = 1'000'000'000ull;
// Splits into the type aijob, the routing code e00 and the full text, which is the label value the
// fake entries carry.
const ResourceID kJob = *ParseResourceID("aijob-e00job1");

// The cast is lossless here: kBase is about 1.7e18, and int64_t reaches about 9.2e18.
TimePoint ns(uint64_t v) { return TimePoint(std::chrono::nanoseconds(static_cast<int64_t>(v))); }

// The compute instance service, which the fake cloud serves, stands for
// the managed services' own.
ParentGetter instanceParent() {
  // Builds a getter from two steps, picking the service from the SDK and calling its Get, so that
  // the lookup in Init makes a real call to the fake cloud.
  return MSPParentGetter<compute::v1::GetInstanceRequest>(
      [](std::shared_ptr<iface::SDK> sdk) { return services::compute::v1::Services(sdk).Instance(); },
      [](services::compute::v1::InstanceService& s, const Context& ctx, compute::v1::GetInstanceRequest& r) {
        return s.Get(ctx, r);
      });
}

class MSPLogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto env = sdk::testing::StartFakeCloudSDK(";insecure");
    ASSERT_TRUE(env.ok()) << env.error().Message();
    cloud_ = std::move(*env);
    // The caller's own profile: the check before every token.
    cloud_.fake->SetHandler(
        "/tarvix.iam.v1.ProfileService/Get",
        [](const google::protobuf::Message&, google::protobuf::Message&) { return grpc::Status::OK; });
    auto deps = std::make_shared<cli::Deps>();
    deps->SDKConfig = cloud_.reader;
    deps->SDK = cloud_.sdk;
    // Debug level, because several tests look for the debug records of parseTime and getLogBatch
    // in log_.
    deps->Logger = std::make_shared<log::Logger>(std::make_shared<log::TextHandler>(log_, log::Level::kDebug));
    ctx_ = cli::ContextWithDeps(Context::Background(), deps);
    ASSERT_FALSE(server_.Start());
    // Out of order on purpose, with one trailing line break and one "empty message", so a plain
    // run shows sorting, trimming and skipping together: "first\nsecond\n". The two labels are
    // those the selector of getLogBatch asks for.
    server_.AddEntries({{"__bucket__", "default"}, {"vmapp_id", kJob.Text}},
                       {{kBase + 2990 * kSecond, "second\n"},
                        {kBase + 2980 * kSecond, "first"},
                        {kBase + 2995 * kSecond, "empty message"}});
  }

  // A run for kJob in project-e00proj at kBase + 3000 s; the clock moves
  // only when the run waits.
  LogsImpl impl() {
    LogsImpl l;
    l.ID = kJob;
    // Already set, so Init skips the lookup; tests of the lookup clear it again.
    l.ParentID = "project-e00proj";
    l.Bucket = "default";
    l.Label = "vmapp_id";
    l.Writer = out_;
    l.baseURLForTest = server_.URL();
    l.timing.now = [this] { return now_; };
    // Replaces the real wait: notes the length, moves the clock on and only then calls onWait_,
    // which therefore sees the time after the wait. onWait_ is read through the fixture at each
    // call, so a test may also set it after calling impl(). Its result is that of the sleep: true
    // means the context has ended.
    l.timing.sleep = [this](const Context& ctx, std::chrono::nanoseconds d) {
      waits_.push_back(d);
      now_ += d;
      return onWait_(ctx);
    };
    return l;
  }
  std::vector<logfake::RecordedRequest> reads() const { return server_.Requests(); }

  sdk::testing::FakeCloudSDK cloud_;
  std::shared_ptr<io::StringWriter> log_ = std::make_shared<io::StringWriter>();
  std::shared_ptr<io::StringWriter> out_ = std::make_shared<io::StringWriter>();
  Context ctx_;
  logfake::LogServer server_;
  TimePoint now_ = ns(kBase + 3000 * kSecond);
  std::vector<std::chrono::nanoseconds> waits_;
  std::function<bool(const Context&)> onWait_ = [](const Context&) { return false; };
};

TEST_F(MSPLogsTest, OneBatchOfTheLastHour) {
  LogsImpl l = impl();
  ASSERT_FALSE(l.Init(ctx_));
  ASSERT_FALSE(l.Run(ctx_));
  EXPECT_EQ(out_->str(), "first\nsecond\n") << "oldest first; the empty-message line left out";
  auto r = reads();
  // Without Follow, Run stops after one batch. The window runs from 3000 - 3600 = -600 s to 3000 s
  // around kBase, hence start=1699999400 and end=1700003000, each with nine more zeros.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].target,
            "/projects/project-e00proj/loki/api/v1/query_range?direction=backward&end=1700003000000000000&limit=100"
            "&query=%7B__bucket__%3D%22default%22%2C+vmapp_id%3D%22aijob-e00job1%22%7D&start=1699999400000000000");
  EXPECT_EQ(r[0].Header("Authorization"), "Bearer tok");
  EXPECT_TRUE(r[0].Header("User-Agent").starts_with("tarvix-cli/")) << r[0].Header("User-Agent");
  // Looks for the token followed by a closing quote, as it would stand at the end of a quoted
  // value.
  EXPECT_EQ(log_->str().find("tok\""), std::string::npos) << "the token is never logged";
  EXPECT_NE(log_->str().find("msg=\"logs response\" status=\"200 OK\" body_size="), std::string::npos) << log_->str();
}

TEST_F(MSPLogsTest, TimeInputs) {
  struct Case {
    const char* since;
    const char* until;
    const char* err;  // empty: the window below
    uint64_t start, end;
  };
  // The clock stands at kBase + 3000 s, so 30m gives 3000 - 1800 = 1200 s. A date alone starts at
  // midnight UTC and, as an end, reaches the last nanosecond of the day. 22:00 UTC and 23:00+01:00
  // are the same instant, and such a window is accepted. In the last row the 14th ends one
  // nanosecond before the 15th begins, which is enough to be refused. A day unit, a word and a
  // negative duration are no valid times.
  const Case cases[] = {
      {"", "", "", kBase - 600 * kSecond, kBase + 3000 * kSecond},
      {"30m", "", "", kBase + 1200 * kSecond, kBase + 3000 * kSecond},
      {"2023-11-14", "2023-11-14", "", 1699920000000000000ull, 1700006399999999999ull},
      {"2023-11-14 22:00:00", "2023-11-14T23:00:00+01:00", "", 1699999200000000000ull, 1699999200000000000ull},
      {"1d", "", "invalid time format: 1d", 0, 0},
      {"now", "", "invalid time format: now", 0, 0},
      {"-1h", "", "invalid time format: -1h", 0, 0},
      {"2023-11-15", "2023-11-14", "end time must be after start time", 0, 0},
  };
  tz::ScopedTZ ny("America/New_York");  // zone-less inputs are UTC all the same
  for (const Case& c : cases) {
    // The server keeps requests from all cases; cleared here, at(0) below is the one of this case.
    server_.ClearRequests();
    LogsImpl l = impl();
    l.StartRaw = c.since;
    l.EndRaw = c.until;
    Error err = l.Init(ctx_);
    // True when the text isn't empty: the row expects Init to fail, and its start and end are
    // unused.
    if (*c.err) {
      EXPECT_EQ(err.Message(), c.err) << c.since;
      EXPECT_EQ(clierrors::ExitCode(err), 3) << c.since;
      continue;
    }
    ASSERT_FALSE(err) << c.since << ": " << err.Message();
    ASSERT_FALSE(l.Run(ctx_));
    const std::string target = reads().at(0).target;
    EXPECT_NE(target.find("&start=" + std::to_string(c.start)), std::string::npos) << c.since << ": " << target;
    // start is the last parameter, so nothing follows it above; end stands in the middle and is
    // checked up to the next "&", so that a longer number can't match.
    EXPECT_NE(target.find("&end=" + std::to_string(c.end) + "&"), std::string::npos) << c.since << ": " << target;
  }
  // log_ is never cleared, so it holds the records of all cases, whichever row wrote them.
  const std::string log = log_->str();
  EXPECT_NE(log.find("msg=\"time parse attempt failed\" input_time=30m format="), std::string::npos) << log;
  EXPECT_NE(log.find("msg=\"time parsed as duration\" input_time=30m duration_seconds=1800"), std::string::npos) << log;
  EXPECT_NE(log.find("msg=\"invalid duration\" input_time=-1h duration_seconds=-3600"), std::string::npos) << log;
  EXPECT_NE(log.find("msg=\"using default time\""), std::string::npos) << log;
}

// The first batch reads the three prepared lines. During the first wait a fourth arrives at 3001 s
// while the clock moves to 3002 s, so the second batch finds it. The second wait cancels the
// context and ends the run after two requests.
TEST_F(MSPLogsTest, FollowReadsForwardAfterTheNewestLine) {
  int waits = 0;
  auto [ctx, cancel] = ctx_.WithCancel();
  onWait_ = [&](const Context& c) {
    if (++waits == 1) {
      server_.AddEntries({{"__bucket__", "default"}, {"vmapp_id", kJob.Text}}, {{kBase + 3001 * kSecond, "third"}});
    }
    if (waits == 2) cancel();
    // False on the first wait, true on the second, after cancel(): this is how the real sleep
    // tells Run to stop.
    return c.Done();
  };
  LogsImpl l = impl();
  l.Follow = true;
  // This text is no valid time, so Init would fail if it parsed the end while following.
  l.EndRaw = "ignored when following";
  ASSERT_FALSE(l.Init(ctx));
  Error err = l.Run(ctx);
  // A follow that is stopped returns the error of its context, not success.
  EXPECT_TRUE(errors::Is(err, ContextCanceledError())) << err.Message();
  EXPECT_EQ(out_->str(), "first\nsecond\nthird\n");
  EXPECT_EQ(waits_, (std::vector<std::chrono::nanoseconds>{2s, 2s}));
  auto r = reads();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NE(r[0].target.find("direction=backward"), std::string::npos);
  EXPECT_NE(r[0].target.find("&start=" + std::to_string(kBase - 600 * kSecond)), std::string::npos) << "the last hour";
  EXPECT_NE(r[1].target.find("direction=forward"), std::string::npos);
  // The newest line read is the "empty message" at 2995 s. It is not printed, yet it moves the
  // start, since the remembered time comes from the batch and not from the output.
  EXPECT_NE(r[1].target.find("&start=" + std::to_string(kBase + 2995 * kSecond + 1)), std::string::npos)
      << "one nanosecond after the newest line: " << r[1].target;
  EXPECT_NE(r[1].target.find("end=" + std::to_string(kBase + 3002 * kSecond) + "&"), std::string::npos)
      << "up to now: " << r[1].target;
}

TEST_F(MSPLogsTest, FullBatchesAreFollowedAtOnce) {
  struct Case {
    int64_t tail;
    size_t readsBeforeFirstWait;
  };
  // Three lines: a tail of 1 or 3 fills the first batch, so the next one
  // (forward, empty) follows at once; a tail of 4 does not, and a tail of 0
  // never fills one, so the run waits after the first.
  const Case cases[] = {{1, 2}, {3, 2}, {4, 1}, {0, 1}};
  for (const Case& c : cases) {
    server_.ClearRequests();
    waits_.clear();
    auto [ctx, cancel] = ctx_.WithCancel();
    size_t readsAtWait = 0;
    // Notes the number of requests at the first wait and then cancels, so each case ends there.
    // The closure refers to variables of this round of the loop, so it has to be set anew in each
    // round.
    onWait_ = [&, cancel = cancel](const Context& w) {
      readsAtWait = reads().size();
      cancel();
      return w.Done();
    };
    LogsImpl l = impl();
    l.Follow = true;
    l.Limit = c.tail;
    ASSERT_FALSE(l.Init(ctx));
    (void)l.Run(ctx);
    // With a tail of 1, the first query brings only the line at 2995 s and fills the batch. The
    // second finds nothing newer, and the run waits after two reads.
    EXPECT_EQ(readsAtWait, c.readsBeforeFirstWait) << "tail " << c.tail;
  }
}

TEST_F(MSPLogsTest, UntilEndsFollowing) {
  LogsImpl l = impl();
  l.Follow = true;
  int asked = 0;
  // False after the first batch, true after the second, so exactly one wait lies between the two
  // questions.
  l.Until = [&](const Context&) -> Result<bool> { return ++asked == 2; };
  ASSERT_FALSE(l.Init(ctx_));
  ASSERT_FALSE(l.Run(ctx_));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(waits_.size(), 1u);

  LogsImpl failing = impl();
  failing.Follow = true;
  failing.Until = [](const Context&) -> Result<bool> { return errors::New("job lookup failed"); };
  ASSERT_FALSE(failing.Init(ctx_));
  // An error from Until ends the run and is returned as it is, with no words added.
  EXPECT_EQ(failing.Run(ctx_).Message(), "job lookup failed");
}

TEST_F(MSPLogsTest, Answers) {
  struct Case {
    const char* name;
    logfake::Reply reply;
    std::string err;
    int exitCode;  // 0: not checked
  };
  // Each row makes one run without Follow. A 404 gives no output and no error, so its message is
  // empty and its exit code 0. The 500 counts as a failed call with exit code 1, and a body that
  // can't be decoded as an internal error with 5.
  const Case cases[] = {
      {"404: nothing yet", {.status = 404, .body = "not found"}, "", 0},
      {"500",
       {.status = 500, .body = "boom"},
       "failed to get logs: status - 500 Internal Server Error, body - boom",
       1},
      {"unreadable",
       {.body = "{\"data\":{\"result\":[{\"values\":[[\"abc\",\"x\"]]}]}}"},
       "failed to parse logs: invalid log timestamp format: parsing \"abc\": invalid syntax",
       5},
  };
  for (const Case& c : cases) {
    // The prepared reply takes the place of the stored entries for range queries, so nothing from
    // SetUp reaches the output.
    server_.SetReply("/query_range", c.reply);
    out_->clear();
    LogsImpl l = impl();
    ASSERT_FALSE(l.Init(ctx_));
    Error err = l.Run(ctx_);
    EXPECT_EQ(err.Message(), c.err) << c.name;
    EXPECT_EQ(clierrors::ExitCode(err), c.exitCode) << c.name;
    EXPECT_EQ(out_->str(), "") << c.name;
  }
  EXPECT_NE(log_->str().find("got 404 from logs endpoint, assuming logs are pending or empty"), std::string::npos);
}

TEST_F(MSPLogsTest, ProjectLookup) {
  compute::v1::Instance vm;
  vm.mutable_metadata()->set_parent_id("project-e00owner");
  // The fake cloud picks the ID of the new instance, so the rest of the test uses what it returns.
  const std::string id = cloud_.fake->State().AddResource(vm);
  ParentGetter getter = instanceParent();

  auto found = getter(ctx_, *ParseResourceID(id));
  ASSERT_TRUE(found.ok()) << found.error().Message();
  EXPECT_EQ(*found, "project-e00owner");
  auto calls = cloud_.fake->CallsTo("/tarvix.compute.v1.InstanceService/Get");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].requestJSON.find(id), std::string::npos);

  auto missing = getter(ctx_, *ParseResourceID("computeinstance-e00gone"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(errors::As<clierrors::ExtraCallError>(missing.error()), nullptr);
  // A context without Deps yields an error instead of a crash.
  auto noDeps = getter(Context::Background(), *ParseResourceID(id));
  EXPECT_EQ(noDeps.error().Message(), "no deps in context");

  // Through Init: the getter of the ID's type, or a refusal before any read.
  LogsImpl l = impl();
  // An empty ParentID makes Init look the project up through TvidTypeMap.
  l.ParentID = "";
  l.ID = *ParseResourceID(id);
  l.TvidTypeMap = {{"computeinstance", getter}};
  ASSERT_FALSE(l.Init(ctx_));
  ASSERT_FALSE(l.Run(ctx_));
  EXPECT_TRUE(reads().at(0).Path().starts_with("/projects/project-e00owner/"));

  LogsImpl other = impl();
  other.ParentID = "";
  // The ID is still kJob, whose type aijob has no entry in this map, so Init refuses it before it
  // calls a getter. That is bad input, exit code 3, unlike a lookup that fails.
  other.TvidTypeMap = {{"computeinstance", getter}};
  Error err = other.Init(ctx_);
  EXPECT_EQ(err.Message(), "unsupported application id type: aijob");
  EXPECT_EQ(clierrors::ExitCode(err), 3);

  LogsImpl gone = impl();
  gone.ParentID = "";
  gone.ID = *ParseResourceID("computeinstance-e00gone");
  gone.TvidTypeMap = {{"computeinstance", getter}};
  // The getter exists but the instance does not: the failed lookup comes back as a call error.
  EXPECT_NE(errors::As<clierrors::ExtraCallError>(gone.Init(ctx_)), nullptr);
}

TEST_F(MSPLogsTest, RequestStaysOnItsPath) {
  LogsImpl l = impl();
  // Each slash has to be escaped, or the project ID would add segments and lead the request to
  // another path. The dots may stay, as they are only part of a longer segment.
  l.ParentID = "../../admin";
  ASSERT_FALSE(l.Init(ctx_));
  ASSERT_FALSE(l.Run(ctx_));
  EXPECT_EQ(reads().at(0).Path(), "/projects/..%2F..%2Fadmin/loki/api/v1/query_range");

  // Tested directly, because baseURLForTest replaces the host in the runs above.
  EXPECT_EQ(logsHost(*ParseResourceID("aijob-e0tabc")), "read.logging.api.tarvix-testing.cloud");
  EXPECT_EQ(logsHost(*ParseResourceID("aijob-e00abc")), "read.logging.api.tarvix.cloud");
}

TEST(LogsFromJSONTest, Lines) {
  // One body for several rules: keys match without regard to case, a third element is ignored,
  // null values count as no lines, and the times 30, 10 and 20 from two streams come out as a, b,
  // c.
  auto ok = logsFromJSON(
      R"({"Data":{"RESULT":[{"stream":{"a":"b"},"values":[["30","c"],["10","a","extra"]]},{"values":[["20","b"]]},{"values":null}]}})");
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  std::vector<std::string> messages;
  for (const auto& e : *ok) messages.push_back(e.Message);
  EXPECT_EQ(messages, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(logsFromJSON(R"({"data":{}})")->empty());

  struct Case {
    const char* body;
    const char* err;
  };
  // Each row breaks one rule, in turn: a line with one element, a time that is no number, a
  // message that is no string, a time that is a JSON number, and a body that is not JSON.
  const Case cases[] = {
      {R"({"data":{"result":[{"values":[["1"]]}]}})", "invalid log value format"},
      {R"({"data":{"result":[{"values":[["abc","x"]]}]}})",
       "invalid log timestamp format: parsing \"abc\": invalid syntax"},
      {R"({"data":{"result":[{"values":[["1",5]]}]}})", "invalid log message format"},
      {R"({"data":{"result":[{"values":[[1,"x"]]}]}})",
       "failed to unmarshal logs response: a log time is not a string"},
      {"not json", "failed to unmarshal logs response: line 1, column 1: expected a value, found a word without quotes"},
  };
  for (const Case& c : cases) {
    auto r = logsFromJSON(c.body);
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error().Message(), c.err) << c.body;
  }
}

TEST(LogsPrintTest, Lines) {
  // Print writes times in the local zone, so the zone is fixed to get the same text on every
  // machine.
  tz::ScopedTZ utc("UTC");
  logs l;
  // Only one of the two line breaks is cut and Print adds its own, so a blank line stays in the
  // output.
  l.push_back({ns(kBase), "two line breaks\n\n"});
  l.push_back({ns(kBase + kSecond), "empty message"});
  l.push_back({ns(kBase + 2 * kSecond), "plain"});
  io::StringWriter plain, stamped;
  l.Print(plain, false);
  l.Print(stamped, true);
  EXPECT_EQ(plain.str(), "two line breaks\n\nplain\n");
  EXPECT_EQ(stamped.str(), "[2023-11-14T22:13:20Z] two line breaks\n\n[2023-11-14T22:13:22Z] plain\n");
}

// The argument must parse as an ID, whose type tells where its logs are
// kept: anything else is an invalid argument with the parser's words,
// before any request.
TEST(LogsCommandTest, RefusalsBeforeAnyRequest) {
  const std::string pattern = "^([a-z][a-z0-9]{2,49})-([a-z][a-z0-9]{2})(.+?)(?:--([a-z-][a-z0-9-]{0,9}))?$";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int exitCode;
  };
  // The first two rows and aijob-e00 fail the pattern, which wants lower case and at least one
  // character after the routing code. The carriage return gets past it and is refused for the weak
  // ID. computeinstance-e00x1 parses, but its type is not in the map given to Logs, so Init
  // refuses it.
  const Case cases[] = {
      {{"not-an-id"}, "invalid id not-an-id: tvid \"not-an-id\" does not match to " + pattern, 3},
      {{"AIJOB-E00X1"}, "invalid id AIJOB-E00X1: tvid \"AIJOB-E00X1\" does not match to " + pattern, 3},
      {{"aijob-e00x1\r"}, "invalid id aijob-e00x1\r: weak id \"x1\\r\" is invalid", 3},
      {{"aijob-e00"}, "invalid id aijob-e00: tvid \"aijob-e00\" does not match to " + pattern, 3},
      {{""}, "invalid id : empty string", 3},
      {{"computeinstance-e00x1"}, "unsupported application id type: computeinstance", 3},
      {{"aijob-e00x1", "--follow", "--until", "1h"},
       "if any flags in the group [follow until] are set none of the others can be", 0},
  };
  for (const Case& c : cases) {
    // The getter answers without a call, and no server is running in this test: each refusal has
    // to come before a request.
    auto cmd = Logs("default", "vmapp_id", {{"aijob", [](const Context&, const ResourceID&) -> Result<std::string> {
                                               return std::string("project-e00p");
                                             }}});
    auto deps = std::make_shared<cli::Deps>();
    deps->Logger = std::make_shared<log::Logger>(log::Logger::Discard());
    cmd->SetArgs(c.args);
    cmd->SetOut(std::make_shared<io::StringWriter>());
    cmd->SetErr(std::make_shared<io::StringWriter>());
    auto err = cmd->ExecuteContextC(cli::ContextWithDeps(Context::Background(), deps)).second;
    ASSERT_TRUE(err) << c.args[0];
    // Only the beginning has to match, as a message may go on after the text in the table.
    EXPECT_EQ(err.Message().rfind(c.err, 0), 0u) << err.Message();
    // The row on flags that exclude each other has 0 here, so only its message is checked.
    if (c.exitCode != 0) EXPECT_EQ(clierrors::ExitCode(err), c.exitCode) << err.Message();
  }
}

}  // namespace
}  // namespace tarvix::msp::common
