// The logging commands as users run them: the real binary against the fake
// log server on loopback, found through TARVIX_LOGGING_ENDPOINT, with a
// token from the environment.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/yaml/document.h"
#include "testing/logfake/log_server.h"
#include "testing/process/process.h"
#include "testing/process/terminal_testing.h"

namespace tarvix {
namespace {

constexpr uint64_t kBase = 1'700'000'000'000'000'000ull;  // 2023-11-14T22:13:20Z
constexpr uint64_t kSecond = 1'000'000'000ull;
constexpr const char* kToken = "e2e-log-token-3f9a";
// The test data carries fixed times in 2023, so a window relative to now would miss it. This hour
// begins 800 seconds before kBase.
constexpr const char* kWindow[] = {"--since", "2023-11-14T22:00:00Z", "--until", "2023-11-14T23:00:00Z"};

// Three buckets, b1, b2 and big, told apart by the __bucket__ label of their streams, and one
// matrix for metric queries. Many tests compare exact output, so a change here shows up in their
// expected texts and counts.
logfake::DataSet data() {
  logfake::DataSet d;
  d.streams.push_back({{{"app", "api"}, {"pod", "p1"}, {"level", "info"}, {"__bucket__", "b1"}},
                       {{kBase, "api started"}, {kBase + kSecond, "GET /health 200"}}});
  d.streams.push_back(
      {{{"app", "web"}, {"level", "error"}, {"__bucket__", "b2"}}, {{kBase + 2 * kSecond, "render failed"}}});
  logfake::StreamData big{{{"app", "batch"}, {"__bucket__", "big"}}, {}};
  // Multiplying before dividing keeps the half seconds: entry 1 lies 500,000,000 ns after kBase.
  // The last entry lies 1249.5 s after it, still inside kWindow, and 2500 entries need three pages
  // of at most 1000.
  for (uint64_t i = 0; i < 2500; ++i) big.entries.push_back({kBase + i * kSecond / 2, "line " + std::to_string(i)});
  d.streams.push_back(big);
  // Matrix times are in seconds, while stream times are in nanoseconds. The points are 300 s
  // apart, which matches the 5m step of the metrics test.
  d.matrix.push_back({{{"app", "api"}, {"__bucket__", "b1"}}, {{1700000000, "1"}, {1700000300, "4"}}});
  return d;
}

// Only text ended by a newline counts as a line: "a\nb" gives just "a", and empty input gives an
// empty list.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i; (i = s.find('\n', start)) != std::string::npos; start = i + 1)
    out.push_back(s.substr(start, i - start));
  return out;
}

// GoogleTest builds a new fixture for each test, so the home directory, recorded requests and
// canned replies never pass from one test to the next. Within a test they do pile up, which is why
// tests with several runs clear them.
class LoggingE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    std::filesystem::create_directories(home_ + "/.tarvix");
    writeProfile("parent-id: project-e00logs\n");
    // Start returns an error that is true on failure, hence the FALSE. A failure here keeps the
    // test body from running.
    ASSERT_FALSE(server_.Start());
  }
  void TearDown() override { testing::RemoveAll(home_); }

  // Replaces the whole profile file. The text in extra lands behind four spaces, so it must be a
  // single key of the dev profile, or empty for none. The temporary stream closes at the end of
  // the statement, so the file is complete before a binary is started.
  void writeProfile(const std::string& extra) {
    std::ofstream(home_ + "/.tarvix/config.yaml")
        << "default: dev\nprofiles:\n  dev:\n    endpoint: api.tarvix.test\n    " << extra;
  }

  // The environment is built from the isolated one and then points the binary at the fake server.
  // A test that needs other values changes the returned map afterwards, as
  // FailuresBeforeAnyRequest does.
  testing::ProcessOptions options(std::vector<std::string> args) {
    testing::ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = testing::IsolatedEnv(home_);
    opts.env["TARVIX_LOGGING_ENDPOINT"] = server_.URL();
    opts.env["TARVIX_IAM_TOKEN"] = kToken;
    // Expected outputs hold clock times, so the zone must not depend on the machine.
    opts.env["TZ"] = "UTC";
    return opts;
  }
  testing::ProcessResult run(std::vector<std::string> args) {
    return testing::RunProcess(testing::TarvixBinary(), options(std::move(args)));
  }
  static std::vector<std::string> windowed(std::vector<std::string> args) {
    args.insert(args.end(), std::begin(kWindow), std::end(kWindow));
    return args;
  }
  // Matches the end of the path without its query string, and keeps the order of the requests.
  // "/values" therefore finds the listing of any label, "/label/__bucket__/values" only that of
  // the buckets.
  std::vector<logfake::RecordedRequest> requestsTo(const std::string& suffix) const {
    std::vector<logfake::RecordedRequest> out;
    for (const auto& r : server_.Requests()) {
      if (r.Path().ends_with(suffix)) out.push_back(r);
    }
    return out;
  }

  std::string home_;
  logfake::LogServer server_{data()};
};

TEST_F(LoggingE2E, QuerySendsItsRequestAndPrintsText) {
  auto r = run(windowed({"logging", "query", "{app=\"api\"}", "--bucket", "b1"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without --forward the newest entry comes first, which agrees with direction=backward in the
  // request below.
  EXPECT_EQ(r.out,
            "  2023-11-14 22:13:21.000 | GET /health 200\n"
            "  2023-11-14 22:13:20.000 | api started\n"
            "Total: 2\n");
  auto q = requestsTo("/query_range");
  ASSERT_GE(q.size(), 1u);
  // The bucket flag travels as base_query and the user's selector unchanged as query, both
  // percent-encoded. The window is sent in nanoseconds: 22:00:00Z is 1699999200 s, and the end is
  // 3600 s later. The limit of 100 applies because no --limit is given.
  EXPECT_EQ(q[0].target,
            "/projects/project-e00logs/loki/api/v1/query_range?base_query=%7B__bucket__%3D%22b1%22%7D"
            "&direction=backward&end=1700002800000000000&limit=100&query=%7Bapp%3D%22api%22%7D"
            "&start=1699999200000000000");
  EXPECT_EQ(q[0].Header("Authorization"), kToken) << "the bare token, no scheme word";
  EXPECT_EQ(q[0].HeaderCount("Authorization"), 1u);
  EXPECT_TRUE(q[0].Header("User-Agent").starts_with("tarvix-cli/")) << q[0].Header("User-Agent");
}

TEST_F(LoggingE2E, PagesOfALargeWindow) {
  auto r = run(windowed({"logging", "query", "--bucket", "big", "--limit", "2500"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> limits;
  for (const auto& q : requestsTo("/query_range")) {
    // Takes four characters after "limit=". A full page gives "1000"; the last page asks for the
    // remaining 500, so its fourth character is the "&" before the next parameter.
    limits.push_back(q.Query().substr(q.Query().find("limit=") + 6, 4));
  }
  EXPECT_EQ(limits, (std::vector<std::string>{"1000", "1000", "500&"}));
  std::set<std::string> seen;
  auto out = lines(r.out);
  for (const auto& l : out) {
    if (l.find(" | line ") != std::string::npos) seen.insert(l);
  }
  EXPECT_EQ(seen.size(), 2500u) << "every entry printed once";
  EXPECT_EQ(out.back(), "Total: 2500");
}

TEST_F(LoggingE2E, OutputFormats) {
  // --forward puts the oldest entry first, so docs[0] is "api started" at 22:13:20.
  auto json = run(windowed({"logging", "query", "--bucket", "b1", "--forward", "--format", "json"}));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  auto docs = lines(json.out);
  ASSERT_EQ(docs.size(), 2u);
  // ordered_json keeps the keys as they stand in the text; the plain json type would sort them and
  // hide a change of order.
  auto first = nlohmann::ordered_json::parse(docs[0]);
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"timestamp", "message", "level", "labels"}));
  EXPECT_EQ(first["timestamp"], "2023-11-14T22:13:20Z");
  EXPECT_EQ(first["labels"]["pod"], "p1");

  auto yaml = run(windowed({"logging", "query", "--bucket", "b1", "--format", "yaml"}));
  ASSERT_EQ(yaml.exitCode, 0) << yaml.err;
  // One document a record, the records apart by "---" lines.
  std::vector<yamldoc::Node> parsed;
  // For "a: 1\n---\nb: 2\n" the separator is found at 4. The first document is then the 5 bytes
  // "a: 1\n", its newline included, and the next search starts at 9, past the five bytes of the
  // separator. With no separator left, the rest is the last document and the loop ends.
  for (size_t at = 0; at < yaml.out.size();) {
    const size_t next = yaml.out.find("\n---\n", at);
    const size_t end = next == std::string::npos ? yaml.out.size() : next + 1;
    auto doc = yamldoc::LoadDocument(std::string_view(yaml.out).substr(at, end - at));
    ASSERT_TRUE(doc.ok()) << doc.error().Message() << "\n" << yaml.out;
    parsed.push_back(*doc);
    at = next == std::string::npos ? end : next + 5;
  }
  ASSERT_EQ(parsed.size(), 2u) << yaml.out;
  // Find gives something that tests false for a missing key, so this must hold before the results
  // are dereferenced below.
  ASSERT_TRUE(parsed[0].Find("message") && parsed[1].Find("level")) << yaml.out;
  EXPECT_EQ(parsed[0].Find("message")->Text(), "GET /health 200");
  EXPECT_EQ(parsed[1].Find("level")->Text(), "info");

  auto table = run(windowed({"logging", "query", "--bucket", "big", "--limit", "2500", "--format", "table"}));
  ASSERT_EQ(table.exitCode, 0) << table.err;
  size_t headers = 0;
  // Adds 1 for each header row. 2500 entries at 1000 a page make three tables.
  for (const auto& l : lines(table.out)) headers += l.starts_with("│ LEVEL");
  EXPECT_EQ(headers, 3u) << "one table per page";

  auto star = run(windowed({"logging", "query", "--bucket", "b1", "--format", "table(level,labels.*)"}));
  ASSERT_EQ(star.exitCode, 0) << star.err;
  // The wildcard is turned down by a notice on standard error, yet the run succeeds: standard
  // output holds the total and no table.
  EXPECT_EQ(star.out, "Total: 2\n");
  EXPECT_NE(star.err.find("\"*\" is not supported for labels, please use exact label names you want to see.\n\n"),
            std::string::npos)
      << star.err;
  auto unknown = run(windowed({"logging", "query", "--bucket", "b1", "--format", "table(level,host)"}));
  EXPECT_NE(unknown.err.find("Unsupported table field \"host\"."), std::string::npos) << unknown.err;
}

TEST_F(LoggingE2E, BucketChoiceWithoutATerminal) {
  // Three buckets and the input at its end: the prompt's own "^D" ends the
  // run, exit 2 as at any prompt, and nothing is queried.
  auto several = run(windowed({"logging", "query"}));
  EXPECT_EQ(several.exitCode, 2) << several.err;
  // rfind with position 0 can match only at the very start, so this also shows that nothing was
  // printed before the error.
  EXPECT_EQ(several.err.rfind("Error: ^D\n", 0), 0u) << several.err;
  EXPECT_TRUE(requestsTo("/query_range").empty());
  EXPECT_EQ(requestsTo("/label/__bucket__/values").size(), 1u);

  // A query naming the bucket asks nothing and sends the base query "{}".
  server_.ClearRequests();
  auto own = run(windowed({"logging", "query", "{__bucket__=\"b2\"}"}));
  ASSERT_EQ(own.exitCode, 0) << own.err;
  EXPECT_TRUE(requestsTo("/values").empty());
  // The "&" in the pattern pins the base query to exactly "{}". at(0) throws if no request came,
  // which fails the test instead of reading past the end.
  EXPECT_NE(requestsTo("/query_range").at(0).target.find("base_query=%7B%7D&"), std::string::npos);
  EXPECT_NE(own.out.find("render failed"), std::string::npos);

  // A canned reply overrides only this path; log reads are still answered from the data set. It
  // stays until it is replaced, as it is below by the empty list.
  server_.SetReply("/label/__bucket__/values", {.body = R"({"status":"success","data":["b2"]})"});
  auto one = run(windowed({"logging", "query"}));
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, "  2023-11-14 22:13:22.000 | render failed\nTotal: 1\n") << "the only bucket, unasked";

  server_.SetReply("/label/__bucket__/values", {.body = R"({"status":"success","data":[]})"});
  auto none = run(windowed({"logging", "query"}));
  // No bucket at all is an ordinary error, exit 1, unlike the abandoned prompt above with exit 2.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("Error: no buckets found"), std::string::npos) << none.err;
}

TEST_F(LoggingE2E, BucketPromptAtATerminal) {
  if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::Terminal term;
  ASSERT_TRUE(term.started());
  // Waits until the shell is ready before any command is typed into it.
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  std::string env;
  // Writes each variable as k='v' for the shell, so a value must not contain a single quote. Only
  // the environment of options() is used here; the arguments are part of the command string below.
  for (const auto& [k, v] : options({}).env) env += k + "='" + v + "' ";
  // env -i starts the binary with just the variables listed, so nothing from the surrounding
  // session reaches it.
  term.start("bucket", "env -i " + env + testing::TarvixBinary() + " logging query --since 2023-11-14T22:00:00Z " +
                           "--until 2023-11-14T23:00:00Z");
  // The keys below act on the list, so it has to be on the screen before they are pressed.
  ASSERT_TRUE(term.waitForText("Choose bucket"));
  term.press("Down");  // b1, b2, big: the second
  term.press("Enter");
  EXPECT_EQ(term.finish("bucket"), 0);
  EXPECT_NE(term.screen().find("Choose bucket: b2"), std::string::npos) << term.screen();
  EXPECT_NE(term.screen().find("render failed\nTotal: 1\n"), std::string::npos) << term.screen();
  EXPECT_NE(requestsTo("/query_range").at(0).target.find("base_query=%7B__bucket__%3D%22b2%22%7D"), std::string::npos);
}

TEST_F(LoggingE2E, TerminalGetsTheLevelColourAndTheServersTextEscaped) {
  // The message holds a bell and a terminal title sequence as raw control bytes. The app label is
  // used by no other stream, so the query selects this entry alone.
  server_.AddEntries({{"app", "tty"}, {"level", "warn"}, {"__bucket__", "b1"}},
                     {{kBase + 3 * kSecond, "bell\x07 title\x1b]0;owned\x07 end"}});
  auto [screen, code] = testing::RunOnTerminal(
      testing::TarvixBinary(), windowed({"logging", "query", "{app=\"tty\"}", "--bucket", "b1", "--color"}),
      options({}).env);
  EXPECT_EQ(code, 0) << screen;
  // The level is a single blank cell on a yellow background, followed by a reset. The control
  // bytes of the message come out as the visible texts \a and \x1b, so the terminal does not act
  // on them. The line ends in "\r\n" because the terminal adds a carriage return to each newline.
  EXPECT_NE(screen.find("\x1b[43m \x1b[0m 2023-11-14 22:13:23.000 | bell\\a title\\x1b]0;owned\\a end\r\n"),
            std::string::npos)
      << screen;
}

// Waits until the fake has answered n log reads, then sends the signal.
std::function<void(int)> signalAfterReads(const logfake::LogServer& server, size_t n, int sig) {
  // The server is captured by reference and must outlive the returned function; n and sig are
  // copied.
  return [&server, n, sig](int pid) {
    // After 20 seconds the signal is sent even if too few reads came, so a stuck run ends and the
    // test's own checks report it.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < bound) {
      size_t reads = 0;
      for (const auto& r : server.Requests()) reads += r.Path().ends_with("/query_range");
      if (reads >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, sig);
  };
}

TEST_F(LoggingE2E, FollowEndsCleanlyOnInterrupt) {
  for (int sig : {SIGINT, SIGTERM}) {
    // The count of reads must begin at zero for each signal; the requests of the SIGINT run would
    // otherwise set off the SIGTERM at once.
    server_.ClearRequests();
    // There is no --until, since a followed query has an open end, so windowed() is not used.
    auto opts = options({"logging", "query", "--bucket", "b1", "--follow", "--since", "2023-11-14T22:00:00Z"});
    // The first poll reads three pages: the two entries, the newest one
    // again (dropped) and nothing; by the third request the entries are
    // printed, and the signal may come during a read or a wait.
    opts.whileRunning = signalAfterReads(server_, 3, sig);
    auto r = testing::RunProcess(testing::TarvixBinary(), opts);
    EXPECT_EQ(r.exitCode, 0) << "signal " << sig << ": " << r.err;
    // Following prints the oldest entry first and no total line.
    EXPECT_EQ(r.out, "  2023-11-14 22:13:20.000 | api started\n  2023-11-14 22:13:21.000 | GET /health 200\n");
    auto q = requestsTo("/query_range");
    ASSERT_FALSE(q.empty());
    EXPECT_NE(q[0].target.find("direction=forward"), std::string::npos);
    EXPECT_NE(q[0].target.find("limit=1000&"), std::string::npos);
  }
}

TEST_F(LoggingE2E, TokenStaysOutOfLogs) {
  for (bool debug : {false, true}) {
    std::vector<std::string> args = windowed({"logging", "query", "--bucket", "b1"});
    if (debug) args.push_back("--debug");
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find(kToken), std::string::npos) << "stderr, debug=" << debug;
    std::string logs;
    // Both rounds share one home directory, so the second also reads what the first one logged.
    for (const auto& f : std::filesystem::directory_iterator(home_ + "/.tarvix/logs")) {
      logs += fs::ReadFile(f.path().string(), io::kDocumentSizeLimit).value();
    }
    EXPECT_EQ(logs.find(kToken), std::string::npos) << "log files, debug=" << debug;
    // The record of a finished request is looked for in the log files on a plain run and on
    // standard error with --debug.
    const std::string& where = debug ? r.err : logs;
    size_t at = where.find("msg=\"http request finished\"");
    ASSERT_NE(at, std::string::npos) << where;
    // Cuts out the one record, up to the end of its line. The keys below begin with a space, so "
    // url=" cannot match the tail of a longer key.
    const std::string record = where.substr(at, where.find('\n', at) - at);
    for (const char* key : {" url=", " method=GET", " duration=", " code=200", " content_length="}) {
      EXPECT_NE(record.find(key), std::string::npos) << key << " in " << record;
    }
  }
}

TEST_F(LoggingE2E, FailuresBeforeAnyRequest) {
  // env is laid over the usual environment, noParent drops the project from the profile, and err
  // is a part of standard error. In the table, exit 3 goes with an unusable setting or flag value
  // and exit 2 with a wrong number of arguments.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool noParent;
    int exitCode;
    const char* err;
  };
  const Case cases[] = {
      {"no project", {"logging", "query", "--bucket", "b1"}, {}, true, 3, "Error: ProjectID is not specified"},
      {"bad project",
       {"logging", "labels", "--bucket", "b1", "--project-id", "instance-e00xyz"},
       {},
       false,
       3,
       "Example: project-e00xyz"},
      {"plain http elsewhere",
       {"logging", "query", "--bucket", "b1"},
       {{"TARVIX_LOGGING_ENDPOINT", "http://logs.example"}},
       false,
       3,
       "TARVIX_LOGGING_ENDPOINT must be"},
      {"bad time", {"logging", "label-values", "app", "--since", "1w"}, {}, false, 3, "invalid time format: 1w"},
      {"metrics without a query", {"logging", "metrics"}, {}, false, 2, "accepts 1 arg(s), received 0"},
      {"metrics with two", {"logging", "metrics", "a", "b"}, {}, false, 2, "accepts 1 arg(s), received 2"},
  };
  for (const Case& c : cases) {
    // Rewritten in every round, so the case without a project does not affect those after it.
    writeProfile(c.noParent ? "" : "parent-id: project-e00logs\n");
    server_.ClearRequests();
    auto opts = options(c.args);
    // Must come after options(), which has already set the endpoint of the fake server.
    for (const auto& [k, v] : c.env) opts.env[k] = v;
    auto r = testing::RunProcess(testing::TarvixBinary(), opts);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    // The fake has seen nothing, not even a bucket listing: the checks come before the network.
    EXPECT_TRUE(server_.Requests().empty()) << c.name;
  }
}

TEST_F(LoggingE2E, OversizedAndUndecodableAnswers) {
  struct Case {
    const char* name;
    logfake::Reply reply;
    std::string err;  // a part of standard error
  };
  // The first body holds 40 MiB, past the limit of 32 MiB. The second has 6 + 409600 + 7 = 409613
  // bytes, of which the message shows the first 300: the 6 of "<html>" and 294 times "x".
  const Case cases[] = {
      {"an answer past the size limit",
       {.body = "{\"status\":\"success\",\"data\":" + std::string(40 << 20, '[')},
       "Error: page 0: decode response: read response body: exceeds the size limit of 32 MiB"},
      {"an undecodable answer", {.body = "<html>" + std::string(409600, 'x') + "</html>"},
       "Error: <html>" + std::string(294, 'x') + "... (409613 bytes in all)\n"},
  };
  for (const Case& c : cases) {
    server_.ClearReplies();
    server_.SetReply("/query_range", c.reply);
    auto r = run(windowed({"logging", "query", "--bucket", "b1"}));
    // The failure text is cut to 1000 bytes, since standard error could hold megabytes if the
    // limit under test did not work.
    EXPECT_EQ(r.exitCode, 5) << c.name << ": " << r.err.substr(0, 1000);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err.substr(0, 1000);
    // Bounds the whole of standard error, so the answer cannot be repeated elsewhere in it either.
    EXPECT_LT(r.err.size(), 1024u) << c.name;
  }
}

TEST_F(LoggingE2E, MetricsAndLabels) {
  auto metrics = run(windowed({"logging", "metrics", "rate({app=\"api\"}[5m])", "--bucket", "b1", "--step", "5m"}));
  ASSERT_EQ(metrics.exitCode, 0) << metrics.err;
  // The labels are printed in sorted order, "__bucket__" before "app", although the data set lists
  // app first. The two points lie one 5m step apart.
  EXPECT_EQ(metrics.out,
            "{__bucket__=\"b1\", app=\"api\"}\n  2023-11-14 22:13:20.000  1\n  2023-11-14 22:18:20.000  4\n"
            "Total: 1 series, 2 points (step: 5m)\n");

  auto labels = run(windowed({"logging", "labels", "--bucket", "b1", "--format", "json"}));
  ASSERT_EQ(labels.exitCode, 0) << labels.err;
  EXPECT_EQ(labels.out, "[\"__bucket__\",\"app\",\"level\",\"pod\"]\n");

  auto values = run(windowed({"logging", "label-values", "a/b c", "--bucket", "b1"}));
  ASSERT_EQ(values.exitCode, 0) << values.err;
  // The label name is escaped into a single path segment: the slash becomes %2F and the space %20,
  // so "a/b c" does not split the path. back() is the latest such request.
  EXPECT_EQ(requestsTo("/values").back().Path(), "/projects/project-e00logs/loki/api/v1/label/a%2Fb%20c/values");

  // A listing failure is an ordinary error whose report names the trace;
  // a metric failure is an internal error, whose report does not.
  server_.SetReply("/labels", {.status = 500, .body = "\"labels unavailable\"", .headers = {{"Trace-Id", "t-labels"}}});
  auto failedLabels = run(windowed({"logging", "labels", "--bucket", "b1"}));
  EXPECT_EQ(failedLabels.exitCode, 1) << failedLabels.err;
  EXPECT_NE(failedLabels.err.find("Error: labels unavailable"), std::string::npos) << failedLabels.err;
  EXPECT_NE(failedLabels.err.find("Trace ID: t-labels"), std::string::npos) << failedLabels.err;

  server_.SetReply("/query_range", {.status = 500, .body = "\"query failed\"", .headers = {{"Trace-Id", "t-metrics"}}});
  auto failedMetrics = run(windowed({"logging", "metrics", "rate({}[5m])", "--bucket", "b1"}));
  EXPECT_EQ(failedMetrics.exitCode, 5) << failedMetrics.err;
  EXPECT_NE(failedMetrics.err.find("Error: query failed"), std::string::npos) << failedMetrics.err;
  EXPECT_EQ(failedMetrics.err.find("t-metrics"), std::string::npos) << failedMetrics.err;
}

// A failed log read is an internal error (exit 5) whose report names no
// call, whether the answer told of the failure or the log host could not be
// reached; a failed label listing is an ordinary error (exit 1), whose
// report names the answer's trace.
TEST_F(LoggingE2E, FailedReadsAreInternalErrors) {
  // path is the endpoint that gets the failing reply, which is the one the command depends on for
  // its result.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string path;
    int exitCode;
    std::string trace;  // empty: no call information at all
  };
  const Case cases[] = {
      {"a query", {"logging", "query", "--bucket", "b1"}, "/query_range", 5, ""},
      {"a followed query", {"logging", "query", "--bucket", "b1", "--follow"}, "/query_range", 5, ""},
      {"metrics", {"logging", "metrics", "rate({}[5m])", "--bucket", "b1"}, "/query_range", 5, ""},
      {"a label listing", {"logging", "labels", "--bucket", "b1"}, "/labels", 1, "t-trace"},
  };
  for (const Case& c : cases) {
    server_.ClearReplies();
    server_.SetReply(c.path, {.status = 500, .body = "\"it broke\"", .headers = {{"Trace-Id", "t-trace"}}});
    // windowed() takes its argument by value, so the table stays unchanged for the second loop.
    // The followed query has to end on the failure too, not go on polling.
    auto r = run(windowed(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("Error: it broke"), std::string::npos) << c.name << ": " << r.err;
    if (c.trace.empty()) {
      EXPECT_EQ(r.err.find("Trace ID"), std::string::npos) << c.name << ": " << r.err;
    } else {
      EXPECT_NE(r.err.find("\n  Trace ID: " + c.trace + "\n"), std::string::npos) << c.name << ": " << r.err;
    }
  }
  // From here on nothing answers at the endpoint, yet each command must keep the exit code it had
  // for a failure told by the server.
  server_.Stop();
  for (const Case& c : cases) {
    auto r = run(windowed(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ", no log host: " << r.err;
    // Leaving out the first letter accepts both "connect" and "Connect".
    EXPECT_NE(r.err.find("onnect"), std::string::npos) << c.name << ", no log host: " << r.err;
  }
}

}  // namespace
}  // namespace tarvix
