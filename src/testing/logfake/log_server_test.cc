/*
 * Starts the log server on loopback with the example data set and reads it through the lokiapi
 * client, so a pass needs the served JSON and the client's decoding to agree. Each test has its
 * own server and client. Stream answers are flattened into one string that shows both the order of
 * streams and the order of entries, and errors land in the same string, so good and bad requests
 * share one table.
 */
#include "testing/logfake/log_server.h"

#include <gtest/gtest.h>

#include "o11y/lokiapi/client.h"

namespace tarvix::logfake {
namespace {

using namespace lokiapi;

// Gives the client no token; LogServer::handle looks at no credentials.
class NoToken : public SecuritySource {
 public:
  Result<lokiapi::IAMToken> IAMToken(const Context&, std::string_view) override { return ErrSkipClientSecurity(); }
};

// Must equal base in DataSet::Example, since the ranges below are offsets from it.
constexpr uint64_t kBase = 1700000000000000000ull;

// Empty text leaves the option unset, so a row can leave a parameter out by writing "".
OptString opt(std::string v) {
  OptString o;
  if (!v.empty()) o.SetTo(std::move(v));
  return o;
}

// "app: line" for each entry, stream by stream, or the error text.
std::string entries(const Result<QueryResponseHeaders>& r) {
  if (!r.ok()) return r.error().Message();
  const StreamsResult* s = r->Response.Data.GetStreamsResult();
  if (s == nullptr) return "not streams";
  std::string out;
  for (const lokiapi::Stream& stream : *s->Result) {
    // at() throws for a stream without an "app" label; both example streams have one.
    for (const LogEntry& e : *stream.Values) out += stream.Stream.Value.at("app") + ": " + e.V + "; ";
  }
  return out;
}

TEST(LogServerTest, ServesTheDataSet) {
  LogServer server(DataSet::Example());
  ASSERT_FALSE(server.Start());
  // The "/p" prefix checks that the server finds the API path behind a base path.
  std::shared_ptr<lokiapi::Client> client = *NewClient(server.URL() + "/p", std::make_shared<NoToken>());

  struct Case {
    std::string name, start, end, query, base_query, direction;
    int64_t limit;  // 0: not sent
    std::string want;
  } cases[] = {
      {"everything, newest first", "", "", "", "", "", 0,
       "api: GET /v1 200; api: GET /health 200; api: api started; web: upstream timeout; web: render failed; "},
      {"oldest first, cut", "", "", "", "", "forward", 3,
       "api: api started; api: GET /health 200; web: render failed; "},
      {"start included, end not", std::to_string(kBase + 1000000000), std::to_string(kBase + 3000000000), "", "",
       "FORWARD", 0, "web: render failed; api: GET /health 200; "},
      {"selector", "", "", "{app=\"web\"}", "", "", 0, "web: upstream timeout; web: render failed; "},
      {"selector and base query", "", "", "{app!=\"web\"} |= \"GET\"", "{level=\"info\"}", "", 1,
       "api: GET /v1 200; "},
      {"nothing in range", "0", "1", "", "", "", 0, ""},
      {"bad selector", "", "", "app=web", "", "", 0,
       "decode response: error: code 400: parse error: unsupported selector"},
  };
  // In the cut row the three oldest entries are api at 0 s, web at 1 s and api at 2 s; api comes
  // first because it holds the first hit. From 1 s up to 3 s, web leads, and its entry at exactly
  // 3 s is left out. The |= "GET" filter is not applied: the limit of 1 picks the newest api
  // entry.
  for (const Case& c : cases) {
    QueryRangeParams p;
    p.Start = c.start;
    p.End = c.end;
    p.Query = opt(c.query);
    p.BaseQuery = opt(c.base_query);
    if (!c.direction.empty()) p.Direction.SetTo(Direction(c.direction));
    if (c.limit) p.Limit.SetTo(c.limit);
    EXPECT_EQ(entries(client->QueryRange(Context::Background(), p)), c.want) << c.name;
  }

  QueryRangeParams metric;
  metric.Start = std::to_string(kBase);
  // 60 seconds on. The matrix has points at 0, 60 and 120 seconds, and the end is included for a
  // matrix, so two remain.
  metric.End = std::to_string(kBase + 60000000000);
  // The step is what turns query_range into a matrix query.
  metric.Step.SetTo(PrometheusDuration("1m"));
  Result<QueryResponseHeaders> matrix = client->QueryRange(Context::Background(), metric);
  ASSERT_TRUE(matrix.ok()) << matrix.error().Message();
  ASSERT_TRUE(matrix->Response.Data.IsMatrixResult());
  EXPECT_EQ(matrix->Response.Data.MatrixResult.Result->at(0).Values->size(), 2u);

  // With no query text the selector is empty and matches the one series.
  Result<QueryResponseHeaders> vec = client->Query(Context::Background(), {});
  ASSERT_TRUE(vec.ok()) << vec.error().Message();
  ASSERT_TRUE(vec->Response.Data.IsVectorResult());
  EXPECT_EQ(vec->Response.Data.VectorResult.Result->at(0).Value.V, "2");
  EXPECT_EQ(vec->Response.Data.VectorResult.Result->at(0).Metric.Value.at("app"), "api");
}

TEST(LogServerTest, ServesLabelsAndValues) {
  LogServer server(DataSet::Example());
  ASSERT_FALSE(server.Start());
  std::shared_ptr<lokiapi::Client> client = *NewClient(server.URL(), std::make_shared<NoToken>());
  // From 1 s up to but not including 2 s only web's first entry is in range; api has entries at 0,
  // 2 and 4 seconds.
  const std::string web_only_start = std::to_string(kBase + 1000000000);
  const std::string web_only_end = std::to_string(kBase + 2000000000);

  struct Case {
    std::string name, label, start, end, query;
    std::vector<std::string> want;
  } cases[] = {
      {"label names", "", "", "", "", {"app", "level"}},
      {"values", "app", "", "", "", {"api", "web"}},
      {"values in a range", "app", web_only_start, web_only_end, "", {"web"}},
      {"values of matching streams", "level", "", "", "{app=\"api\"}", {"info"}},
      {"unknown label", "nope", "", "", "", {}},
  };
  for (const Case& c : cases) {
    // An unset optional does not equal an empty list, so the unknown-label row passes only if a
    // list was really assigned.
    std::optional<std::vector<std::string>> got;
    if (c.label.empty()) {
      Result<LabelsHeaders> r = client->Labels(Context::Background(), {c.start, c.end, {}, opt(c.query)});
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().Message();
      got = r->Response.Data;
    } else {
      LabelValuesParams p{c.start, c.end, {}, opt(c.query)};
      p.Name = c.label;
      Result<ValuesHeaders> r = client->LabelValues(Context::Background(), p);
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().Message();
      got = r->Response.Data;
    }
    EXPECT_EQ(got, c.want) << c.name;
  }

  // The server knows no such operation, so this reaches the final 404, whose JSON string body the
  // client puts in its error text.
  Result<BucketsHeaders> unknown = client->Buckets(Context::Background(), {"w"});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().Message(), "decode response: error: code 404: unknown path /loki/api/v1/workspaces/w/buckets");
}

}  // namespace
}  // namespace tarvix::logfake
