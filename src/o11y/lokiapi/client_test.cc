/*
 * Drives the client against a fake log server and checks both directions: what an operation puts
 * on the wire, and what result or error it makes of an answer. Most tests are tables whose rows
 * run through one loop. A Fixture joins the recording server, a scripted token source and the
 * client, and a test may still change the source or the canned reply after the client is built.
 * Where the server cannot produce a case, a hand-made HTTP client takes its place. Error texts are
 * mostly compared whole, so the order of their prefixes is fixed here too.
 */
#include "o11y/lokiapi/client.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "testing/logfake/log_server.h"

namespace tarvix::lokiapi {
namespace {

using logfake::LogServer;
using logfake::RecordedRequest;
using logfake::Reply;

// A scripted token source. The client shares this object, so a test can swap answer after the
// client is built, and names shows which operations asked for a token, in call order.
class FakeSource : public SecuritySource {
 public:
  // The request tests expect "tok" in the Authorization header exactly as given, with no scheme
  // put before it.
  std::function<Result<lokiapi::IAMToken>()> answer = [] { return lokiapi::IAMToken{"tok", {"viewer"}}; };
  std::vector<std::string> names;

  Result<lokiapi::IAMToken> IAMToken(const Context&, std::string_view operation_name) override {
    // Noted before answer runs, so a source that fails still leaves the operation's name.
    names.emplace_back(operation_name);
    return answer();
  }
};

// The server and source are members declared before client, so they exist when the constructor
// body builds it and are destroyed after the fixture's own reference to it.
struct Fixture {
  LogServer server{logfake::DataSet::Example()};
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  std::shared_ptr<Client> client;

  explicit Fixture(std::string path = "", std::vector<ClientOption> options = {}) {
    // Start comes before URL() is read, and its result tests true on failure, hence EXPECT_FALSE.
    EXPECT_FALSE(server.Start());
    Result<std::shared_ptr<Client>> c = NewClient(server.URL() + path, source, std::move(options));
    // The fatal ASSERT macros of gtest cannot be used in a constructor. After a failure here the
    // body goes on and client stays null.
    EXPECT_TRUE(c.ok()) << c.error().Message();
    if (c.ok()) client = *c;
  }
  RecordedRequest last() const {
    std::vector<RecordedRequest> got = server.Requests();
    return got.empty() ? RecordedRequest() : got.back();
  }
};

// str("") is a set value, not an absent one. The rows that expect "base_query=" or a header with
// an empty value depend on that difference.
template <class T>
OptString str(T v) {
  OptString o;
  o.SetTo(std::string(v));
  return o;
}
// flag(false) is set as well; the rows using it expect the header to be sent with the text
// "false".
OptBool flag(bool v) {
  OptBool o;
  o.SetTo(v);
  return o;
}
// Zero and negative numbers count as set: num(0) is expected as "limit=0" and num(-5) as
// "limit=-5".
OptInt num(int64_t v) {
  OptInt o;
  o.SetTo(v);
  return o;
}
// The duration keeps its spelling: "1.5s" is expected back as "step=1.5s", not converted to
// another unit.
OptPrometheusDuration dur(const char* v) {
  OptPrometheusDuration o;
  o.SetTo(PrometheusDuration(v));
  return o;
}
// The case of the text is kept. One row sends "BACKWARD" and others "backward", and both are
// expected unchanged.
OptDirection dir(const char* v) {
  OptDirection o;
  o.SetTo(Direction(v));
  return o;
}

// The loop below looks for these names in every request, present or not. A new optional header has
// to be added here as well, or neither its value nor its absence is checked.
constexpr const char* kOptionalHeaders[] = {"X-Query-Tags", "X-Tarvix-Grafana", "X-Region", "X-Time-Now-Moment",
                                            "X-Logging-Is-Public"};

// Pins the exact request line of the operations. Query keys come out sorted by name, whatever
// order the fields were set in; unset optional parameters are left out, while start and end are
// sent even when empty by the operations that have them as plain strings.
TEST(ClientTest, EachOperationSendsItsRequest) {
  Fixture f;
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Several rows may share a name, one per set of parameters. The target holds the path and the
  // encoded query and is compared byte for byte, so a change of key order or escaping fails the
  // row.
  struct Case {
    std::string name;  // also the operation name the security source gets
    std::function<void(Invoker&)> call;
    std::string target;
    Headers headers;  // of the optional headers, exactly these are sent
  } cases[] = {
      {"Query", [](Invoker& c) { (void)c.Query(Context::Background(), {}); }, "/loki/api/v1/query", {}},
      {"Query",
       [](Invoker& c) {
         (void)c.Query(Context::Background(), {str("sum(rate({app=\"x\"}[1m]))"), str("{a=\"b\"}"), num(5),
                                               str("1700000000000000000"), dir("BACKWARD"), str("t"), str("g"),
                                               str("eu"), str("now")});
       },
       "/loki/api/v1/query?base_query=%7Ba%3D%22b%22%7D&direction=BACKWARD&limit=5&"
       "query=sum%28rate%28%7Bapp%3D%22x%22%7D%5B1m%5D%29%29&time=1700000000000000000",
       {{"X-Query-Tags", "t"}, {"X-Tarvix-Grafana", "g"}, {"X-Region", "eu"}, {"X-Time-Now-Moment", "now"}}},
      {"QueryLocal",
       [](Invoker& c) {
         // The local operations put "local/" right after "v1/"; the rest of the path is that of
         // the plain operation.
         QueryLocalParams p;
         p.XLoggingIsPublic = flag(false);
         (void)c.QueryLocal(Context::Background(), p);
       },
       "/loki/api/v1/local/query", {{"X-Logging-Is-Public", "false"}}},
      {"QueryRange",
       [](Invoker& c) {
         // Start is set first yet goes out last: the keys are ordered direction, end, limit,
         // query, start.
         QueryRangeParams p;
         p.Start = "10";
         p.End = "20";
         p.Query = str("{app=\"x\"}");
         p.Limit = num(100);
         p.Direction = dir("backward");
         (void)c.QueryRange(Context::Background(), p);
       },
       "/loki/api/v1/query_range?direction=backward&end=20&limit=100&query=%7Bapp%3D%22x%22%7D&start=10", {}},
      {"QueryRange", [](Invoker& c) { (void)c.QueryRange(Context::Background(), {}); },
       "/loki/api/v1/query_range?end=&start=", {}},
      {"QueryRange",
       [](Invoker& c) {
         // Start and End stay empty and still appear as "end=&start=". The negative limit passes
         // through, as the client makes no range check, and the empty base query is sent because
         // it is set.
         QueryRangeParams p;
         p.Since = dur("1h");
         p.Step = dur("1.5s");
         p.Limit = num(-5);
         p.BaseQuery = str("");
         (void)c.QueryRange(Context::Background(), p);
       },
       "/loki/api/v1/query_range?base_query=&end=&limit=-5&since=1h&start=&step=1.5s", {}},
      {"QueryRangeLocal",
       [](Invoker& c) {
         // The empty Grafana value must arrive as a header with no text, which the loop tells
         // apart from a missing header.
         QueryRangeLocalParams p;
         p.Start = "1";
         p.End = "2";
         p.XLoggingIsPublic = flag(true);
         p.XTarvixGrafana = str("");
         (void)c.QueryRangeLocal(Context::Background(), p);
       },
       "/loki/api/v1/local/query_range?end=2&start=1", {{"X-Tarvix-Grafana", ""}, {"X-Logging-Is-Public", "true"}}},
      {"Labels",
       [](Invoker& c) {
         // Filled by position, so this depends on the record's field order: start, end, since,
         // query.
         LabelsParams p{"1", "2", dur("5m"), str("{a=\"b\"}")};
         (void)c.Labels(Context::Background(), p);
       },
       "/loki/api/v1/labels?end=2&query=%7Ba%3D%22b%22%7D&since=5m&start=1", {}},
      {"LabelsLocal",
       [](Invoker& c) {
         LabelsLocalParams p;
         p.XLoggingIsPublic = flag(true);
         p.XQueryTags = str("source=cli");
         (void)c.LabelsLocal(Context::Background(), p);
       },
       "/loki/api/v1/local/labels?end=&start=", {{"X-Query-Tags", "source=cli"}, {"X-Logging-Is-Public", "true"}}},
      {"LabelValues",
       [](Invoker& c) {
         // The name goes into the path, not the query. Underscores need no escaping, so
         // "__bucket__" is sent as it is.
         LabelValuesParams p;
         p.Name = "__bucket__";
         (void)c.LabelValues(Context::Background(), p);
       },
       "/loki/api/v1/label/__bucket__/values?end=&start=", {}},
      {"LabelValues",
       [](Invoker& c) {
         // The slash becomes %2F, which keeps the name within one path segment; a bare slash would
         // split it in two. The space becomes %20 here, while in query values it becomes "+".
         LabelValuesParams p;
         p.Name = "a/b c";
         p.XRegion = str("eu");
         (void)c.LabelValues(Context::Background(), p);
       },
       "/loki/api/v1/label/a%2Fb%20c/values?end=&start=", {{"X-Region", "eu"}}},
      {"LabelValues", [](Invoker& c) { (void)c.LabelValues(Context::Background(), {}); },
       "/loki/api/v1/label//values?end=&start=", {}},
      {"LabelValuesLocal",
       [](Invoker& c) {
         LabelValuesLocalParams p;
         p.Name = "app";
         p.XTimeNowMoment = str("");
         (void)c.LabelValuesLocal(Context::Background(), p);
       },
       "/loki/api/v1/local/label/app/values?end=&start=", {{"X-Time-Now-Moment", ""}}},
      {"Series",
       [](Invoker& c) {
         // A list is sent as one "match[]" pair per element, in list order. The brackets are
         // escaped too, giving "match%5B%5D=x&match%5B%5D=y".
         SeriesParams p;
         p.Start = "1";
         p.End = "2";
         p.Match = {"x", "y"};
         (void)c.Series(Context::Background(), p);
       },
       "/loki/api/v1/series?end=2&match%5B%5D=x&match%5B%5D=y&start=1", {}},
      {"Series",
       [](Invoker& c) {
         // The comma inside the selector must not split it: there is one element, so one pair,
         // with the comma as %2C and the space as "+".
         SeriesParams p;
         p.Match = {"{a=\"b,c\"} x"};
         p.BaseQuery = str("{}");
         p.Since = dur("2d");
         (void)c.Series(Context::Background(), p);
       },
       "/loki/api/v1/series?base_query=%7B%7D&end=&match%5B%5D=%7Ba%3D%22b%2Cc%22%7D+x&since=2d&start=", {}},
      {"SeriesLocal",
       [](Invoker& c) {
         // With an empty Match list no "match[]" key is sent at all, unlike the empty Start and
         // End.
         SeriesLocalParams p;
         p.XLoggingIsPublic = flag(false);
         (void)c.SeriesLocal(Context::Background(), p);
       },
       "/loki/api/v1/local/series?end=&start=", {{"X-Logging-Is-Public", "false"}}},
      {"Stats",
       [](Invoker& c) {
         // Region and query take different routes: the region becomes a header, the query a
         // parameter of the URL.
         StatsParams p;
         p.XRegion = str("eu");
         p.Query = str("{a=\"b\"}");
         (void)c.Stats(Context::Background(), p);
       },
       "/loki/api/v1/index/stats?end=&query=%7Ba%3D%22b%22%7D&start=", {{"X-Region", "eu"}}},
      {"StatsLocal",
       [](Invoker& c) {
         StatsLocalParams p;
         p.XLoggingIsPublic = flag(true);
         (void)c.StatsLocal(Context::Background(), p);
       },
       "/loki/api/v1/local/index/stats?end=&start=", {{"X-Logging-Is-Public", "true"}}},
      {"IndexVolume",
       [](Invoker& c) {
         IndexVolumeParams p;
         p.Start = "1";
         p.End = "2";
         p.Limit = num(10);
         (void)c.IndexVolume(Context::Background(), p);
       },
       "/loki/api/v1/index/volume?end=2&limit=10&start=1", {}},
      {"IndexVolume",
       [](Invoker& c) {
         // Filled by position: start, end, since, query, base query, limit, target labels,
         // aggregation, region. The zero limit must show up as "limit=0" and not be taken for
         // unset.
         IndexVolumeParams p{"1", "2", dur("1h"), str("q"), str("b"), num(0), str("app"), str("series"), str("eu")};
         (void)c.IndexVolume(Context::Background(), p);
       },
       "/loki/api/v1/index/volume?aggregateBy=series&base_query=b&end=2&limit=0&query=q&since=1h&start=1&"
       "targetLabels=app",
       {{"X-Region", "eu"}}},
      {"IndexVolumeRange",
       [](Invoker& c) {
         // Target labels are a single string, so "a,b" is one parameter with an escaped comma, in
         // contrast to the repeated "match[]" pairs of Series.
         IndexVolumeRangeParams p;
         p.Start = "1";
         p.End = "2";
         p.Step = dur("5m");
         p.TargetLabels = str("a,b");
         (void)c.IndexVolumeRange(Context::Background(), p);
       },
       "/loki/api/v1/index/volume_range?end=2&start=1&step=5m&targetLabels=a%2Cb", {}},
      {"Patterns", [](Invoker& c) { (void)c.Patterns(Context::Background(), {}); },
       "/loki/api/v1/patterns?end=&start=", {}},
      {"DetectedFields",
       [](Invoker& c) {
         DetectedFieldsParams p;
         p.Start = "1";
         p.End = "2";
         (void)c.DetectedFields(Context::Background(), p);
       },
       "/loki/api/v1/detected_fields?end=2&start=1", {}},
      {"DetectedFieldValues",
       [](Invoker& c) {
         // Both escapings meet in one request: the space in the name becomes %20 in the path, and
         // the spaces around the bar in the query become "+".
         DetectedFieldValuesParams p;
         p.Name = "a/b c";
         p.Query = str("{a=\"b\"} | x");
         (void)c.DetectedFieldValues(Context::Background(), p);
       },
       "/loki/api/v1/detected_field/a%2Fb%20c/values?end=&query=%7Ba%3D%22b%22%7D+%7C+x&start=", {}},
      {"DetectedLabels",
       [](Invoker& c) {
         DetectedLabelsParams p;
         p.XRegion = str("");
         (void)c.DetectedLabels(Context::Background(), p);
       },
       "/loki/api/v1/detected_labels?end=&start=", {{"X-Region", ""}}},
      {"DrilldownLimits", [](Invoker& c) { (void)c.DrilldownLimits(Context::Background(), {}); },
       "/loki/api/v1/drilldown-limits", {}},
      {"Buckets", [](Invoker& c) { (void)c.Buckets(Context::Background(), {"ws 1", str("eu")}); },
       "/loki/api/v1/workspaces/ws%201/buckets", {{"X-Region", "eu"}}},
      {"Buckets", [](Invoker& c) { (void)c.Buckets(Context::Background(), {}); }, "/loki/api/v1/workspaces//buckets",
       {}},
      {"BucketsLocal",
       [](Invoker& c) {
         // The workspace is a path segment and gets path escaping, so "ws 1" becomes "ws%201".
         BucketsLocalParams p;
         p.Workspace = "ws 1";
         p.XLoggingIsPublic = flag(false);
         (void)c.BucketsLocal(Context::Background(), p);
       },
       "/loki/api/v1/local/workspaces/ws%201/buckets", {{"X-Logging-Is-Public", "false"}}},
      {"Workspaces", [](Invoker& c) { (void)c.Workspaces(Context::Background(), {}); }, "/loki/api/v1/workspaces",
       {}},
      {"CreateZORPCommand",
       [](Invoker& c) {
         CreateZORPCommandParams p;
         p.CommandType = "export";
         p.Start = "1";
         p.End = "2";
         (void)c.CreateZORPCommand(Context::Background(), p);
       },
       "/loki/api/v1/create_zorp_command?command_type=export&end=2&start=1", {}},
      {"CreateZORPCommand",
       [](Invoker& c) {
         // The command type is not checked by the client: "nonsense" is sent as given and judging
         // it is left to the server. Empty start and end are sent alongside a since value.
         CreateZORPCommandParams p{"nonsense", str("q"), "", "", dur("1h"), dur("1m"), str("eu"), str("1m"), str("r"),
                                   str("range")};
         (void)c.CreateZORPCommand(Context::Background(), p);
       },
       "/loki/api/v1/create_zorp_command?command_type=nonsense&end=&interval=1m&query=q&queryType=range&"
       "resolution=r&since=1h&start=&step=1m",
       {{"X-Region", "eu"}}},
      {"CreateYTQuery",
       [](Invoker& c) {
         // Keys sort by byte value, not by dictionary order: "queryType" comes before
         // "query_engine" because a capital T sorts below the underscore.
         CreateYTQueryParams p;
         p.QueryEngine = "yt";
         p.Start = "1";
         p.End = "2";
         p.Limit = num(0);
         p.Direction = dir("backward");
         p.Query = str("q");
         p.QueryType = str("range");
         p.XQueryTags = str("");
         (void)c.CreateYTQuery(Context::Background(), p);
       },
       "/loki/api/v1/create_yt_query?direction=backward&end=2&limit=0&query=q&queryType=range&query_engine=yt&"
       "start=1",
       {{"X-Query-Tags", ""}}},
  };
  // The rows share one fixture, so the server's and the source's records are cleared before each
  // call; otherwise the counts below would include earlier rows.
  for (const Case& c : cases) {
    f.server.ClearRequests();
    f.source->names.clear();
    // The rows discard the call's result. This test looks at the request alone; answers are
    // covered by the tests further down.
    c.call(*f.client);
    std::vector<RecordedRequest> got = f.server.Requests();
    // Guards got[0] and also shows that one call makes one request. A failure here ends the whole
    // test, so later rows do not run.
    ASSERT_EQ(got.size(), 1u) << c.name << " " << c.target;
    const RecordedRequest& r = got[0];
    EXPECT_EQ(r.method + " " + r.target, "GET " + c.target) << c.name;
    EXPECT_EQ(r.body, "") << c.name;
    // The count is checked apart from the value, as a header sent twice with the same text could
    // pass the comparison alone.
    EXPECT_EQ(r.HeaderCount("Authorization"), 1u) << c.name;
    EXPECT_EQ(r.Header("Authorization"), "tok") << c.name;
    // One entry means the source was asked once per call, under the capitalised operation name.
    EXPECT_EQ(f.source->names, std::vector<std::string>{c.name}) << c.target;
    for (const char* h : kOptionalHeaders) {
      // Looks the header up in the row. When the row does not list it, it must be absent from the
      // request, and an empty header would fail.
      auto want = std::find_if(c.headers.begin(), c.headers.end(), [&](const auto& p) { return p.first == h; });
      if (want == c.headers.end()) {
        EXPECT_FALSE(r.HasHeader(h)) << c.name << " " << c.target << ": " << h;
      } else {
        EXPECT_EQ(r.HeaderCount(h), 1u) << c.name << " " << c.target << ": " << h;
        EXPECT_EQ(r.Header(h), want->second) << c.name << " " << c.target << ": " << h;
      }
    }
  }
}

// Shows how the operation path is joined to the base path, whether that comes from the client's
// own URL or from the call context, and which arguments NewClient refuses.
TEST(ClientTest, ServerURLs) {
  LogServer other;
  ASSERT_FALSE(other.Start());
  http::URL other_url = *http::ParseURL(other.URL() + "/elsewhere/");
  // NewClient trims trailing slashes from the URL it is given, but this one reaches the client
  // through the context, so the path is set here in its trimmed form.
  other_url.path = "/elsewhere";

  struct Case {
    // The path is appended to the fake server's address by the fixture. In the second row three
    // slashes and "?token=x" follow "/projects/p1", and neither may show up in the request.
    std::string name, path;
    bool other_server;
    std::string target;
  } cases[] = {
      {"empty path", "", false, "/loki/api/v1/labels?end=&start="},
      {"trailing slashes and a query", "/projects/p1///?token=x", false, "/projects/p1/loki/api/v1/labels?end=&start="},
      {"server from the context", "/projects/p1", true, "/elsewhere/loki/api/v1/labels?end=&start="},
  };
  for (const Case& c : cases) {
    Fixture f(c.path);
    other.ClearRequests();
    // The context's URL replaces the server and the base path together: "/projects/p1" does not
    // appear in the expected target of that row.
    Context ctx = c.other_server ? WithServerURL(Context::Background(), other_url) : Context::Background();
    (void)f.client->Labels(ctx, {});
    // Reads the server that should have been called; had the request gone to the other one, the
    // count would be 0.
    std::vector<RecordedRequest> got = c.other_server ? other.Requests() : f.server.Requests();
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].target, c.target) << c.name;
  }

  auto source = std::make_shared<FakeSource>();
  Result<std::shared_ptr<Client>> bad = NewClient("not a url", source);
  ASSERT_FALSE(bad.ok());
  // rfind with position 0 matches at the start only, so this is a prefix test. What follows is the
  // URL parser's own wording and is left open.
  EXPECT_EQ(bad.error().Message().rfind("parse \"not a url\": ", 0), 0u) << bad.error().Message();
  // The URL parses, so the missing source is what fails. NewClient opens no connection, hence
  // nothing has to listen on this port.
  Result<std::shared_ptr<Client>> no_source = NewClient("http://127.0.0.1:1", nullptr);
  ASSERT_FALSE(no_source.ok());
  EXPECT_EQ(no_source.error().Message(), "log API client: no security source");
}

// Covers the three outcomes of asking for a token: it is sent unchanged, the skip error lets the
// request go out without an Authorization header, and an ordinary failure stops the call. The skip
// error must be recognised inside a wrapping error too.
TEST(ClientTest, SecuritySource) {
  struct Case {
    std::string name;
    std::function<Result<lokiapi::IAMToken>()> answer;
    std::string error;  // empty: the call goes out
    // Needed next to auth because an empty token and a skipped one both read as "". The empty
    // token still sends the header; the skip sends none.
    bool has_auth;
    std::string auth;
  } cases[] = {
      {"token as is", [] { return lokiapi::IAMToken{"Bearer abc", {}}; }, "", true, "Bearer abc"},
      {"empty token", [] { return lokiapi::IAMToken{"", {}}; }, "", true, ""},
      {"skip", [] { return ErrSkipClientSecurity(); }, "", false, ""},
      {"skip, wrapped", [] { return errors::Wrap(ErrSkipClientSecurity(), "no token"); }, "", false, ""},
      {"failure", [] { return errors::New("token expired"); },
       "security \"IAMToken\": security source \"IAMToken\": token expired", false, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Works although the client already exists, because both hold the same FakeSource and answer
    // is read at call time.
    f.source->answer = c.answer;
    Result<LabelsHeaders> got = f.client->Labels(Context::Background(), {});
    std::vector<RecordedRequest> sent = f.server.Requests();
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.error) << c.name;
      // The token is fetched before anything is sent, so a failing source must leave the server
      // without a request.
      EXPECT_TRUE(sent.empty()) << c.name;
      continue;
    }
    EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].HasHeader("Authorization"), c.has_auth) << c.name;
    EXPECT_EQ(sent[0].Header("Authorization"), c.auth) << c.name;
  }
}

// Feeds canned answers to Labels. Status 200 is decoded as the operation's result; the other
// statuses here, 201 and 204 included, give errors, and a JSON string as body is what turns them
// into an ErrorStatusCodeWithHeaders. Other error bodies give a "default (code N)" error instead.
TEST(ClientTest, ResponseDecoding) {
  auto reply = [](int status, std::string content_type, std::string body,
                  std::vector<std::pair<std::string, std::string>> headers = {}) {
    return Reply{status, std::move(content_type), std::move(body), std::move(headers)};
  };
  // The smallest valid answer, 35 bytes long. The size rows pad it with spaces, which the decoder
  // accepts after the value: filling up to kResponseBodyLimit must pass, and one space more must
  // fail.
  const std::string labels_ok = R"({"status":"success","data":["app"]})";
  struct Case {
    std::string name;
    Reply reply;
    std::string error;  // empty for success
    // Runs after the message check for successes and failures alike, so it may look at the value
    // or at the error chain. Rows without one leave it null.
    std::function<void(const Result<LabelsHeaders>&)> check = nullptr;
  } cases[] = {
      {"json with charset", reply(200, "application/json; charset=utf-8", labels_ok), "",
       [](const Result<LabelsHeaders>& r) {
         EXPECT_EQ(r->Response.Data, (std::vector<std::string>{"app"}));
         EXPECT_FALSE(r->TraceID.IsSet());
         // Absent list headers give empty lists. A header that is present but empty gives a list
         // of one empty string, as a later row shows.
         EXPECT_TRUE(r->XChQueryIDCold.empty());
         EXPECT_TRUE(r->XChQueryIDHot.empty());
       }},
      {"trailing white space", reply(200, "application/json", labels_ok + " \n"), ""},
      {"list and trace headers",
       reply(200, "application/json", labels_ok,
             {{"X-Ch-Query-Id-Cold", "a, b"}, {"X-Ch-Query-Id-Hot", "a,b,,c"}, {"Trace-Id", ""},
              {"X-Trace-Id", "x1"}, {"X-Trace-Id", "x2"}}),
       "",
       [](const Result<LabelsHeaders>& r) {
         // The value is cut at each comma and nothing is trimmed or dropped: "a, b" keeps the
         // space in " b", and "a,b,,c" gives four items, the third one empty.
         EXPECT_EQ(r->XChQueryIDCold, (std::vector<std::string>{"a", " b"}));
         EXPECT_EQ(r->XChQueryIDHot, (std::vector<std::string>{"a", "b", "", "c"}));
         // A trace header that is present but empty counts as set. Of the two X-Trace-Id lines the
         // first one, "x1", is taken; list headers follow the same rule two rows below.
         EXPECT_TRUE(r->TraceID.IsSet());
         EXPECT_EQ(r->TraceID.Value, "");
         EXPECT_EQ(r->XTraceID.Value, "x1");
       }},
      {"empty list header", reply(200, "application/json", labels_ok, {{"X-Ch-Query-Id-Hot", ""}}), "",
       [](const Result<LabelsHeaders>& r) { EXPECT_EQ(r->XChQueryIDHot, std::vector<std::string>{""}); }},
      {"two list header lines",
       reply(200, "application/json", labels_ok, {{"X-Ch-Query-Id-Cold", "a,b"}, {"X-Ch-Query-Id-Cold", "c"}}), "",
       [](const Result<LabelsHeaders>& r) { EXPECT_EQ(r->XChQueryIDCold, (std::vector<std::string>{"a", "b"})); }},
      {"plain text", reply(200, "text/plain", labels_ok), "decode response: unexpected Content-Type: text/plain"},
      {"empty content type", reply(200, "", labels_ok), "decode response: parse media type: no media type"},
      {"trailing value", reply(200, "application/json", labels_ok + "{}"),
       "decode response: decode application/json: unexpected trailing data"},
      {"missing data", reply(200, "application/json", R"({"status":"success"})"),
       "decode response: decode application/json: invalid: data (field required)",
       [](const Result<LabelsHeaders>& r) {
         // A decoding failure carries the raw body in the chain. Message() leaves the body out,
         // and Detailed() adds it on a second line.
         auto* body = errors::As<DecodeBodyError>(r.error());
         ASSERT_NE(body, nullptr);
         EXPECT_EQ(body->Body(), R"({"status":"success"})");
         EXPECT_EQ(body->Detailed(),
                   "decode application/json: invalid: data (field required)\nbody: {\"status\":\"success\"}");
       }},
      {"malformed", reply(200, "application/json", "{\"data\":"),
       "decode response: decode application/json: decode Labels: callback: decode field \"data\": \"[\" expected: "
       "unexpected EOF"},
      {"error string",
       reply(503, "application/json", R"("overloaded")", {{"Trace-Id", "t1"}}),
       "decode response: error: code 503: overloaded",
       [](const Result<LabelsHeaders>& r) {
         // The string body becomes the error's text, and the trace headers of the failed answer
         // travel with it, so a caller gets status and trace ID from the error alone.
         auto* e = errors::As<ErrorStatusCodeWithHeaders>(r.error());
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->GetStatusCode(), 503);
         EXPECT_EQ(e->GetResponse(), "overloaded");
         EXPECT_EQ(e->GetTraceID().Value, "t1");
         EXPECT_FALSE(e->GetXTraceID().IsSet());
       }},
      {"error string with charset and X-Trace-Id",
       reply(500, "application/json; charset=utf-8", "\"boom\" ", {{"X-Trace-Id", "x9"}}),
       "decode response: error: code 500: boom",
       [](const Result<LabelsHeaders>& r) {
         // The body has a space after the closing quote and the content type has a charset;
         // neither keeps it from being read as an error string.
         auto* e = errors::As<ErrorStatusCodeWithHeaders>(r.error());
         ASSERT_NE(e, nullptr);
         EXPECT_FALSE(e->TraceID.IsSet());
         EXPECT_EQ(e->XTraceID.Value, "x9");
       }},
      {"other 2xx is an error", reply(201, "application/json", R"("created")"),
       "decode response: error: code 201: created"},
      {"no content", reply(204, "application/json", ""),
       "decode response: default (code 204): decode application/json: alias: unexpected EOF"},
      {"plain text error", reply(502, "text/plain", "bad gateway"),
       "decode response: default (code 502): unexpected Content-Type: text/plain",
       [](const Result<LabelsHeaders>& r) { EXPECT_EQ(errors::As<ErrorStatusCodeWithHeaders>(r.error()), nullptr); }},
      {"error with empty content type", reply(502, "", "x"),
       "decode response: default (code 502): parse media type: no media type"},
      {"error object", reply(400, "application/json", R"({"message":"bad"})"),
       "decode response: default (code 400): decode application/json: alias: unexpected byte 123 '{' at 0",
       [](const Result<LabelsHeaders>& r) {
         // An object is not the string expected of an error answer. The chain then holds the
         // decoding error with the raw body, and no ErrorStatusCodeWithHeaders, so the status
         // appears in the message text.
         EXPECT_EQ(errors::As<ErrorStatusCodeWithHeaders>(r.error()), nullptr);
         ASSERT_NE(errors::As<DecodeBodyError>(r.error()), nullptr);
         EXPECT_EQ(errors::As<DecodeBodyError>(r.error())->Body(), R"({"message":"bad"})");
       }},
      {"error string and more", reply(400, "application/json", R"("a" "b")"),
       "decode response: default (code 400): decode application/json: unexpected trailing data"},
      // Bodies are read up to the limit and no further.
      {"body at the limit",
       reply(200, "application/json", labels_ok + std::string(kResponseBodyLimit - labels_ok.size(), ' ')), ""},
      {"body over the limit",
       reply(200, "application/json", labels_ok + std::string(kResponseBodyLimit + 1 - labels_ok.size(), ' ')),
       "decode response: read response body: exceeds the size limit of 32 MiB",
       [](const Result<LabelsHeaders>& r) { EXPECT_EQ(errors::As<DecodeBodyError>(r.error()), nullptr); }},
      {"error body over the limit", reply(503, "application/json", std::string(kResponseBodyLimit + 4096, '"')),
       "decode response: default (code 503): read response body: exceeds the size limit of 32 MiB"},
  };
  for (const Case& c : cases) {
    // A new server for each row keeps the canned replies apart.
    Fixture f;
    // The "*" entry answers whatever path is asked for, in place of the data set.
    f.server.SetReply("*", c.reply);
    Result<LabelsHeaders> got = f.client->Labels(Context::Background(), {});
    if (c.error.empty()) {
      // Fatal on purpose: the checks of successful rows dereference the result, which must not
      // happen when it holds an error.
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.error) << c.name;
    }
    if (c.check) c.check(got);
  }
}

// Runs a range query without a canned reply, so the answer comes from the example data set and is
// decoded down to the single log lines.
TEST(ClientTest, QueryAnswersFromTheDataSet) {
  Fixture f;
  QueryRangeParams p;
  p.Start = "0";
  p.End = "1800000000000000000";
  p.Limit = num(2);
  p.Direction = dir("forward");
  Result<QueryResponseHeaders> got = f.client->QueryRange(Context::Background(), p);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  // A null pointer would mean that the data is not a streams result, so it is tested before use.
  const StreamsResult* streams = got->Response.Data.GetStreamsResult();
  ASSERT_NE(streams, nullptr);
  // The size is settled before the at() calls, which would throw on a shorter list.
  ASSERT_EQ(streams->Result->size(), 2u);
  EXPECT_EQ(streams->Result->at(0).Stream.Value.at("app"), "api");
  EXPECT_EQ(streams->Result->at(0).Values->at(0).V, "api started");
  EXPECT_EQ(streams->Result->at(1).Values->at(0).V, "render failed");
}

// Records what the client reports about its operations.
class RecordingInstrumentation : public Instrumentation {
 public:
  // Kept apart from the span and shared with it, so that the record can still be read after the
  // client has destroyed its span.
  struct SpanRecord {
    std::string name, status;
    bool error = false, ended = false;
  };
  int requests = 0, errors_count = 0, durations = 0;
  std::vector<std::string> attributes;
  std::vector<std::shared_ptr<SpanRecord>> spans;

  void AddRequest(const Context&, const OperationAttributes& a) override {
    ++requests;
    // Joined to one text such as "labels GET /loki/api/v1/labels", so a row compares operation,
    // method and route at once.
    attributes.push_back(std::string(a.Operation) + " " + std::string(a.Method) + " " + std::string(a.Route));
  }
  void AddError(const Context&, const OperationAttributes&) override { ++errors_count; }
  void RecordDuration(const Context&, double ms, const OperationAttributes&) override {
    // A negative duration is not counted, so the later check for one duration also shows that its
    // value was not below zero.
    if (ms >= 0) ++durations;
  }
  std::pair<Context, std::unique_ptr<Span>> StartSpan(const Context& ctx, std::string_view name,
                                                      const OperationAttributes&) override {
    auto rec = std::make_shared<SpanRecord>();
    rec->name = std::string(name);
    spans.push_back(rec);
    // Writes straight through to the shared record. The caller owns the returned span, so the test
    // keeps the record instead of the span.
    class S : public Span {
     public:
      explicit S(std::shared_ptr<SpanRecord> r) : r_(std::move(r)) {}
      void RecordError(const errors::Error&) override { r_->error = true; }
      void SetErrorStatus(std::string_view d) override { r_->status = std::string(d); }
      void End() override { r_->ended = true; }

     private:
      std::shared_ptr<SpanRecord> r_;
    };
    return {ctx, std::make_unique<S>(rec)};
  }
};

// Each row makes one call that succeeds or fails at a different stage. Request count, duration and
// a finished span are expected in all of them; the error count, the span's error flag and its
// status only on failure, where the status names the stage.
TEST(ClientTest, InstrumentationSeesEveryOperation) {
  struct Case {
    std::string name;
    std::function<void(Fixture&)> setup;
    std::function<bool(Invoker&)> call;  // true when the call succeeded
    // The span carries the capitalised name and the attributes the lower-case one. The route is
    // the template, with "{name}" left in, not the path of the call. An empty status doubles as
    // the expectation that the call succeeds.
    std::string span, attributes, status;
  } cases[] = {
      {"success", [](Fixture&) {},
       [](Invoker& c) { return c.QueryRange(Context::Background(), {}).ok(); }, "QueryRange",
       "queryRange GET /loki/api/v1/query_range", ""},
      {"security failure", [](Fixture& f) { f.source->answer = [] { return errors::New("no"); }; },
       [](Invoker& c) { return c.Labels(Context::Background(), {}).ok(); }, "Labels", "labels GET /loki/api/v1/labels",
       "Security:IAMToken"},
      {"error answer", [](Fixture& f) { f.server.SetReply("*", Reply{500, "application/json", "\"x\"", {}}); },
       [](Invoker& c) { return c.LabelValues(Context::Background(), {}).ok(); }, "LabelValues",
       "labelValues GET /loki/api/v1/label/{name}/values", "DecodeResponse"},
      {"no connection", [](Fixture& f) { f.server.Stop(); },
       [](Invoker& c) { return c.Buckets(Context::Background(), {}).ok(); }, "Buckets",
       "buckets GET /loki/api/v1/workspaces/{workspace}/buckets", "SendRequest"},
  };
  for (const Case& c : cases) {
    auto ins = std::make_shared<RecordingInstrumentation>();
    Fixture f("", {WithInstrumentation(ins)});
    // Applied after the client is built, so Stop() leaves it with the address of a server that no
    // longer answers.
    c.setup(f);
    bool ok = c.call(*f.client);
    EXPECT_EQ(ok, c.status.empty()) << c.name;
    EXPECT_EQ(ins->requests, 1) << c.name;
    EXPECT_EQ(ins->errors_count, ok ? 0 : 1) << c.name;
    // The duration is recorded for failed calls too, not just for answered ones.
    EXPECT_EQ(ins->durations, 1) << c.name;
    EXPECT_EQ(ins->attributes, std::vector<std::string>{c.attributes}) << c.name;
    ASSERT_EQ(ins->spans.size(), 1u) << c.name;
    EXPECT_EQ(ins->spans[0]->name, c.span) << c.name;
    EXPECT_EQ(ins->spans[0]->status, c.status) << c.name;
    EXPECT_EQ(ins->spans[0]->error, !ok) << c.name;
    // The span must be ended on the failure paths as well, whichever stage broke off the call.
    EXPECT_TRUE(ins->spans[0]->ended) << c.name;
  }
}

// A context that has already ended must stop the call in the sending stage, with the cancellation
// still recognisable to the caller.
TEST(ClientTest, CancelledContextFailsInSendRequest) {
  auto ins = std::make_shared<RecordingInstrumentation>();
  Fixture f("", {WithInstrumentation(ins)});
  auto [ctx, cancel] = Context::Background().WithCancel();
  // Cancelled before the call, so the outcome does not depend on timing.
  cancel();
  Result<LabelsHeaders> got = f.client->Labels(ctx, {});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(),
            "do request: GET " + f.server.URL() + "/loki/api/v1/labels?end=&start=: context canceled");
  // The message wraps the cancellation in the request's method and URL; Is must still find it in
  // the chain.
  EXPECT_TRUE(errors::Is(got.error(), ContextCanceledError()));
  EXPECT_EQ(ins->spans.at(0)->status, "SendRequest");
  // The server saw nothing, so the call ended before a request reached it.
  EXPECT_TRUE(f.server.Requests().empty());
}

// An HTTP client that answers every request itself.
class CannedClient : public http::Client {
 public:
  explicit CannedClient(std::string body) : body_(std::move(body)) {}
  Result<http::Response> Do(const Context&, const http::Request& req) override {
    // Guards urls while Do runs. The test reads the list without the lock, after its call has
    // returned.
    std::lock_guard<std::mutex> lock(mu_);
    // Keeps the whole URL, host and scheme included, which the fake server's recorded targets do
    // not show.
    urls.push_back(req.url);
    http::Response r;
    r.status = 200;
    r.headers.Add("Content-Type", "application/json");
    r.body = body_;
    return r;
  }
  std::vector<std::string> urls;

 private:
  std::mutex mu_;
  std::string body_;
};

// Answers that have no Content-Type entry at all must give the same errors as the rows with an
// empty content type in ResponseDecoding, on the result path (200) and on the error path (502).
TEST(ClientTest, AbsentContentType) {
  struct NoContentType : http::Client {
    int status;
    explicit NoContentType(int s) : status(s) {}
    Result<http::Response> Do(const Context&, const http::Request&) override {
      http::Response r;
      r.status = status;
      // The body is a valid JSON string, which would do as an error answer. So for 502 the missing
      // content type is the one thing that can fail.
      r.body = "\"x\"";
      return r;
    }
  };
  struct Case {
    int status;
    std::string error;
  } cases[] = {
      {200, "decode response: parse media type: no media type"},
      {502, "decode response: default (code 502): parse media type: no media type"},
  };
  for (const Case& c : cases) {
    // Nothing connects to this address: the replacement client answers without a network.
    auto client = NewClient("http://127.0.0.1:1", std::make_shared<FakeSource>(),
                            {WithClient(std::make_shared<NoContentType>(c.status))});
    ASSERT_TRUE(client.ok());
    Result<ValuesHeaders> got = (*client)->LabelValues(Context::Background(), {});
    ASSERT_FALSE(got.ok()) << c.status;
    EXPECT_EQ(got.error().Message(), c.error) << c.status;
  }
}

// Options are applied in order, so of two clients the later one sends the requests and the earlier
// one sees none.
TEST(ClientTest, WithClientOptions) {
  auto first = std::make_shared<CannedClient>(R"({"data":["first"],"status":"success"})");
  auto second = std::make_shared<CannedClient>(R"({"data":["second"],"status":"success"})");
  auto source = std::make_shared<FakeSource>();

  auto c = NewClient("https://logs.example.com/p", source, {WithClient(first), WithClient(second)});
  ASSERT_TRUE(c.ok());
  Result<LabelsHeaders> got = (*c)->Labels(Context::Background(), {});
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got->Response.Data->at(0), "second");
  EXPECT_TRUE(first->urls.empty());
  // The path "/p" of the server URL is kept in front of the operation's path.
  EXPECT_EQ(second->urls, std::vector<std::string>{"https://logs.example.com/p/loki/api/v1/labels?end=&start="});

  // A null client leaves the default one, which reaches a real server.
  Fixture f("", {WithClient(nullptr)});
  EXPECT_TRUE(f.client->Labels(Context::Background(), {}).ok());
  EXPECT_EQ(f.server.Requests().size(), 1u);
}

// The client follows a redirect to a second server, but the token goes to the first one alone;
// sending it on would hand the credential to a server the caller never named.
TEST(ClientTest, RedirectToAnotherServerDropsTheToken) {
  LogServer other(logfake::DataSet::Example());
  ASSERT_FALSE(other.Start());
  Fixture f;
  // Whatever is asked of the first server leads to the second, with the full target repeated in
  // Location.
  f.server.SetReply("*", Reply{302, "", "", {{"Location", other.URL() + "/loki/api/v1/labels?end=&start="}}});

  Result<LabelsHeaders> got = f.client->Labels(Context::Background(), {});
  ASSERT_TRUE(got.ok()) << got.error().Message();
  // These labels come from the second server's data set, as the first one answers with the
  // redirect and an empty body.
  EXPECT_EQ(got->Response.Data, (std::vector<std::string>{"app", "level"}));
  ASSERT_EQ(f.server.Requests().size(), 1u);
  EXPECT_EQ(f.server.Requests()[0].Header("Authorization"), "tok");
  std::vector<RecordedRequest> seen = other.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // Absent, not merely empty: the followed request must carry no Authorization header at all.
  EXPECT_FALSE(seen[0].HasHeader("Authorization"));
}

}  // namespace
}  // namespace tarvix::lokiapi
