/*
 * Pins down how the API types read, check and write JSON, down to the exact error texts. The large
 * table sends bodies through decode, check and write, and compares the resulting string. The other
 * tests cover what such a round trip cannot show: the state of fields after decoding, values that
 * can only be built in code, the switching of variants, and the optional and word types. An
 * errors::Error is true when something failed, so ASSERT_FALSE around a decode means that it
 * succeeded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "o11y/lokiapi/bucket_types.h"
#include "o11y/lokiapi/error_response.h"
#include "o11y/lokiapi/index_types.h"
#include "o11y/lokiapi/label_types.h"
#include "o11y/lokiapi/query_types.h"

namespace tarvix::lokiapi {
namespace {

using Decoder = std::function<std::string(std::string_view)>;

// Decodes the body as T (and checks it where T has checks); the result is
// the value written back as JSON, or "error: " and the error text.
template <class T>
Decoder as() {
  // The lambda captures nothing and builds a fresh T on each call, so no state passes from one row
  // to the next. Wrapping it in Decoder hides T, which lets rows for different types sit in one
  // array.
  return [](std::string_view body) -> std::string {
    T v;
    if (errors::Error err = v.UnmarshalJSON(body)) return "error: " + err.Message();
    // The test is made at compile time, so that types without a Validate method can go through the
    // same template; for them the call below is dropped.
    if constexpr (requires { v.Validate(); }) {
      // The prefix differs from the decoding one so that a row shows which stage refused the body.
      // A missing field is found while decoding and therefore reads "error: invalid: ...", not
      // "invalid: ...".
      if (errors::Error err = v.Validate()) return "invalid: " + err.Message();
    }
    return v.MarshalJSON();
  };
}

// Expected text of two rows. The first sends this very text; the second sends its members in
// another order, which shows that the written order is fixed by the type and not by the input.
constexpr char kStreamsOK[] = R"({"status":"success","data":{"resultType":"streams","result":[]}})";

// Besides plain round trips, the rows fix what happens to odd input. Unknown members are dropped,
// but an object holding nothing else stays as {}. Empty lists are kept apart from absent ones.
// Label keys come out sorted, and a repeated key keeps its last value: b=2, a=1, a=3 is written as
// a=3, b=2. A repeated "data" member also replaces the earlier one, whereas for "resultType" the
// first one counts, even when the later one is not a string.
TEST(TypesTest, DecodingTable) {
  struct Case {
    std::string name;
    // The type is chosen by the row and not by the body. Several rows decode an inner type such as
    // LogEntry or StatsSummary directly, which keeps the expected error short, without the context
    // of the outer objects.
    Decoder decode;
    // Offsets in the expected errors count from 0 at the start of the whole body, even for nested
    // values: in the row with the number as result type, the digit stands at 41. A timestamp is
    // the exception, as its text is parsed by itself: "-1" fails at 0 and "1.5" at 1, although
    // both begin later in the body.
    std::string body;
    // Error texts read from the outermost type inward, with one "callback" or "decode field" step
    // per level. Missing fields are listed together in the order of the type: status before data
    // for QueryResponse, data before status for Labels. No row expects the "invalid: " prefix, so
    // each body that decodes must also pass its type's checks.
    std::string want;  // the value written back, or "error: ..."
  } cases[] = {
      // Query answers.
      {"streams, empty result", as<QueryResponse>(), R"({"status":"success","data":{"resultType":"streams","result":[]}})",
       kStreamsOK},
      {"resultType after result", as<QueryResponse>(),
       R"({"data":{"result":[],"resultType":"streams"},"status":"success"})", kStreamsOK},
      {"streams with entries and labels", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"streams","result":[{"stream":{"b":"2","a":"1","a":"3"},)"
       R"("values":[["1700000000123456789","line one"],["0","\u00e9"]]}]},"warnings":["slow"]})",
       R"({"status":"success","data":{"resultType":"streams","result":[{"stream":{"a":"3","b":"2"},)"
       R"("values":[["1700000000123456789","line one"],["0","é"]]}]},"warnings":["slow"]})"},
      {"stream without labels", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"streams","result":[{"values":[]}]}})",
       R"({"status":"success","data":{"resultType":"streams","result":[{"values":[]}]}})"},
      {"matrix, series with and without values", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"matrix","result":[{"metric":{"app":"api"},"values":[[1700000000.5,"1"],[1700000060,"NaN"]]},{"metric":{}},{"values":[]}]}})",
       R"({"status":"success","data":{"resultType":"matrix","result":[{"metric":{"app":"api"},"values":[[1700000000.5,"1"],[1700000060,"NaN"]]},{"metric":{}},{"values":[]}]}})"},
      {"vector", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"vector","result":[{"value":[1.5,"2"],"metric":{"a":"b"}}]}})",
       R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"a":"b"},"value":[1.5,"2"]}]}})"},
      {"scalar", as<QueryResponse>(), R"({"status":"success","data":{"resultType":"scalar","result":[1e-7,"3"]}})",
       R"({"status":"success","data":{"resultType":"scalar","result":[1e-7,"3"]}})"},
      {"stats kept, unknown members dropped", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"streams","result":[],"stats":{"summary":{"execTime":0.25,"totalBytesProcessed":10,"other":1},"ingester":{}}}})",
       R"({"status":"success","data":{"resultType":"streams","result":[],"stats":{"summary":{"execTime":0.25,"totalBytesProcessed":10}}}})"},
      {"stats with only unknown members", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"streams","result":[],"stats":{"ingester":{"x":[1]}}}})",
       R"({"status":"success","data":{"resultType":"streams","result":[],"stats":{}}})"},
      {"empty warnings kept", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"streams","result":[]},"warnings":[]})",
       R"({"status":"success","data":{"resultType":"streams","result":[]},"warnings":[]})"},
      {"status error is still an answer", as<QueryResponse>(),
       R"({"status":"error","data":{"resultType":"streams","result":[]}})",
       R"({"status":"error","data":{"resultType":"streams","result":[]}})"},
      {"first resultType wins", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"vector","result":[],"resultType":"streams"}})",
       R"({"status":"success","data":{"resultType":"vector","result":[]}})"},
      {"first resultType wins, later bad one skipped", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"vector","result":[],"resultType":7}})",
       R"({"status":"success","data":{"resultType":"vector","result":[]}})"},
      {"no status", as<QueryResponse>(), R"({"data":{"resultType":"streams","result":[]}})",
       "error: invalid: status (field required)"},
      {"empty object", as<QueryResponse>(), "{}", "error: invalid: status (field required), data (field required)"},
      {"not an object", as<QueryResponse>(), "[]",
       R"(error: decode QueryResponse: "{" expected: unexpected byte 91 '[' at 0)"},
      {"unknown result type", as<QueryResponse>(), R"({"status":"success","data":{"resultType":"Streams"}})",
       R"(error: decode QueryResponse: callback: decode field "data": capture: callback: unknown type Streams)"},
      {"result type not a string", as<QueryResponse>(), R"({"status":"success","data":{"resultType":1}})",
       R"(error: decode QueryResponse: callback: decode field "data": capture: callback: unexpected byte 49 '1' at 41)"},
      {"no result type", as<QueryResponse>(), R"({"status":"success","data":{"result":[]}})",
       R"(error: decode QueryResponse: callback: decode field "data": unable to detect sum type variant)"},
      {"data null", as<QueryResponse>(), R"({"status":"success","data":null})",
       R"(error: decode QueryResponse: callback: decode field "data": unexpected json type "null")"},
      {"data array", as<QueryResponse>(), R"({"status":"success","data":[]})",
       R"(error: decode QueryResponse: callback: decode field "data": unexpected json type "array")"},
      {"syntax error later in data", as<QueryResponse>(), R"({"status":"success","data":{"resultType":"streams","x":tru}})",
       R"(error: decode QueryResponse: callback: decode field "data": capture: callback: unexpected byte 125 '}' at 58)"},
      {"variant without result", as<QueryResponse>(), R"({"status":"success","data":{"resultType":"matrix"}})",
       R"(error: decode QueryResponse: callback: decode field "data": invalid: result (field required))"},
      {"stream without values", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"streams","result":[{"stream":{}}]}})",
       R"(error: decode QueryResponse: callback: decode field "data": decode StreamsResult: callback: decode field "result": alias: callback: invalid: values (field required))"},
      {"sample without value", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"vector","result":[{}]}})",
       R"(error: decode QueryResponse: callback: decode field "data": decode VectorResult: callback: decode field "result": alias: callback: invalid: value (field required))"},
      {"matrix-shaped stream values", as<QueryResponse>(),
       R"({"status":"success","data":{"resultType":"streams","result":[{"values":[[1,"x"]]}]}})",
       R"(error: decode QueryResponse: callback: decode field "data": decode StreamsResult: callback: decode field "result": alias: callback: decode Stream: callback: decode field "values": callback: callback: unexpected byte 49 '1' at 73)"},
      {"entry with three elements", as<lokiapi::Stream>(), R"({"values":[["1","a","b"]]})",
       R"(error: decode Stream: callback: decode field "values": callback: callback: expected 2 elements, got 3)"},
      {"entry with one element", as<lokiapi::Stream>(), R"({"values":[["1"]]})",
       R"(error: decode Stream: callback: decode field "values": callback: expected 2 elements, got 1)"},
      {"empty entry", as<lokiapi::Stream>(), R"({"values":[[]]})",
       R"(error: decode Stream: callback: decode field "values": callback: expected 2 elements, got 0)"},
      {"negative timestamp", as<LogEntry>(), R"(["-1","x"])",
       "error: callback: unexpected byte 45 '-' at 0"},
      {"fractional timestamp", as<LogEntry>(), R"(["1.5","x"])",
       "error: callback: unexpected floating point character: unexpected byte 46 '.' at 1"},
      {"timestamp beyond 64 bits", as<LogEntry>(), R"(["18446744073709551616","x"])",
       "error: callback: uint64 overflow"},
      {"line not a string", as<LogEntry>(), R"(["1",2])", "error: callback: unexpected byte 50 '2' at 5"},
      {"point time as string", as<FPoint>(), R"(["1","2"])", "error: callback: unexpected byte 34 '\"' at 1"},
      {"label value not a string", as<lokiapi::Stream>(), R"({"stream":{"app":1},"values":[]})",
       R"(error: decode Stream: callback: decode field "stream": decode LabelSet: callback: decode field "app": unexpected byte 49 '1' at 17)"},
      {"label key escaped in context", as<LabelSet>(), R"({"a\"b":null})",
       R"(error: decode LabelSet: callback: decode field "a\"b": unexpected byte 110 'n' at 8)"},
      {"null summary member", as<StatsSummary>(), R"({"execTime":null})",
       R"(error: decode StatsSummary: callback: decode field "execTime": unexpected byte 110 'n' at 12)"},
      {"fractional counter", as<StatsSummary>(), R"({"totalBytesProcessed":1.5})",
       R"(error: decode StatsSummary: callback: decode field "totalBytesProcessed": unexpected floating point character: unexpected byte 46 '.' at 24)"},
      {"null stats", as<StreamsResult>(), R"({"result":[],"stats":null})",
       R"(error: decode StreamsResult: callback: decode field "stats": decode Stats: "{" expected: unexpected byte 110 'n' at 21)"},

      // Label and series answers.
      {"labels", as<Labels>(), R"({"status":"success","data":["app","level"],"x":{"y":[1,{"z":null}]}})",
       R"({"data":["app","level"],"status":"success"})"},
      {"labels, empty data", as<Labels>(), R"({"data":[],"status":"success"})", R"({"data":[],"status":"success"})"},
      {"labels, data twice", as<Labels>(), R"({"data":["a"],"status":"error","data":["b","c"]})",
       R"({"data":["b","c"],"status":"error"})"},
      {"labels without data", as<Labels>(), R"({"status":"success"})", "error: invalid: data (field required)"},
      {"labels without anything", as<Labels>(), "{}",
       "error: invalid: data (field required), status (field required)"},
      {"values without status", as<Values>(), R"({"data":["x"]})", "error: invalid: status (field required)"},
      {"number among names", as<Labels>(), R"({"data":["a",1],"status":"success"})",
       R"(error: decode Labels: callback: decode field "data": callback: unexpected byte 49 '1' at 13)"},
      {"series", as<Maps>(), R"({"data":[{"app":"api","x":"1"},{}],"status":"success"})",
       R"({"data":[{"app":"api","x":"1"},{}],"status":"success"})"},
      {"series value a number", as<Maps>(), R"({"data":[{"app":1}],"status":"success"})",
       R"(error: decode Maps: callback: decode field "data": callback: decode MapsDataItem: callback: decode field "app": unexpected byte 49 '1' at 16)"},

      // Index statistics, patterns and drill-down answers.
      {"index stats", as<IndexStats>(), R"({"bytes":4,"streams":1,"chunks":2,"entries":3})",
       R"({"streams":1,"chunks":2,"entries":3,"bytes":4})"},
      {"index stats without bytes", as<IndexStats>(), R"({"streams":1,"chunks":2,"entries":3})",
       "error: invalid: bytes (field required)"},
      {"index stats with a fraction", as<IndexStats>(), R"({"streams":1.5,"chunks":2,"entries":3,"bytes":4})",
       R"(error: decode IndexStats: callback: decode field "streams": unexpected floating point character: unexpected byte 46 '.' at 12)"},
      {"patterns, status only", as<PatternsResponse>(), R"({"status":"success"})", R"({"status":"success"})"},
      {"patterns, empty data", as<PatternsResponse>(), R"({"status":"success","data":[]})",
       R"({"status":"success","data":[]})"},
      {"patterns", as<PatternsResponse>(),
       R"({"status":"success","data":[{"pattern":"<_> GET","level":"info","samples":[[1,2],[3,-4]]},{"pattern":"x","level":"debug"}]})",
       R"({"status":"success","data":[{"pattern":"<_> GET","samples":[[1,2],[3,-4]],"level":"info"},{"pattern":"x","level":"debug"}]})"},
      {"pattern without level", as<PatternSeries>(), R"({"pattern":"x"})", "error: invalid: level (field required)"},
      {"pattern sample of one", as<PatternSample>(), "[1]", "error: expected 2 elements, got 1"},
      {"pattern sample of three", as<PatternSample>(), "[1,2,3]", "error: callback: expected 2 elements, got 3"},
      {"pattern sample with a string", as<PatternSample>(), R"(["1",2])",
       "error: callback: unexpected byte 34 '\"' at 1"},
      {"detected fields", as<DetectedFieldsResponse>(),
       R"({"fields":[{"label":"dur","type":"duration","cardinality":3,"parsers":["logfmt"]},{"label":"x","type":"string","cardinality":1,"parsers":null},{"label":"y","type":"int","cardinality":0}],"limit":0})",
       R"({"fields":[{"label":"dur","type":"duration","cardinality":3,"parsers":["logfmt"]},{"label":"x","type":"string","cardinality":1,"parsers":null},{"label":"y","type":"int","cardinality":0}],"limit":0})"},
      {"detected fields, negative limit", as<DetectedFieldsResponse>(), R"({"limit":-1})",
       R"(error: decode DetectedFieldsResponse: callback: decode field "limit": unexpected byte 45 '-' at 9)"},
      {"detected field without type", as<DetectedField>(), R"({"label":"x","cardinality":1})",
       "error: invalid: type (field required)"},
      {"detected field values: list, null, absent", as<DetectedFieldValuesResponse>(), R"({"values":[]})",
       R"({"values":[]})"},
      {"detected field values null", as<DetectedFieldValuesResponse>(), R"({"values":null,"limit":5})",
       R"({"values":null,"limit":5})"},
      {"detected field values absent", as<DetectedFieldValuesResponse>(), "{}", "{}"},
      {"detected labels", as<DetectedLabelsResponse>(), R"({"detectedLabels":[{"label":"app","cardinality":2}]})",
       R"({"detectedLabels":[{"label":"app","cardinality":2}]})"},
      {"detected labels under another key", as<DetectedLabelsResponse>(),
       R"({"detected_labels":[{"label":"app","cardinality":2}]})", "{}"},
      {"drilldown limits, version only", as<DrilldownLimitsResponse>(), R"({"version":"v1"})",
       R"({"version":"v1"})"},
      {"drilldown limits", as<DrilldownLimitsResponse>(),
       R"({"version":"v1","limits":{},"pattern_ingester_enabled":false})",
       R"({"limits":{},"pattern_ingester_enabled":false,"version":"v1"})"},
      {"drilldown limits without version", as<DrilldownLimitsResponse>(), R"({"limits":{"volume_enabled":true}})",
       "error: invalid: version (field required)"},

      // Bucket, workspace and command answers; error bodies.
      {"buckets", as<Buckets>(), R"({"data":["default","audit"],"status":"success"})",
       R"({"data":["default","audit"],"status":"success"})"},
      {"buckets, empty", as<Buckets>(), R"({"data":[],"status":"success"})", R"({"data":[],"status":"success"})"},
      {"bucket a number", as<Buckets>(), R"({"data":[1],"status":"success"})",
       R"(error: decode Buckets: callback: decode field "data": callback: alias: unexpected byte 49 '1' at 9)"},
      {"workspaces without status", as<Workspaces>(), R"({"data":["w"]})", "error: invalid: status (field required)"},
      {"command without description", as<CreateZORPCommandOK>(), R"({"command":"c"})",
       "error: invalid: description (field required)"},
      {"command, empty", as<CreateZORPCommandOK>(), "{}",
       "error: invalid: command (field required), description (field required)"},
      {"query created, extra member", as<CreateYTQueryOK>(), R"({"query_id":"q1","engine":"x","query_url":"u"})",
       R"({"query_id":"q1","query_url":"u"})"},
      {"error body", as<lokiapi::Error>(), R"("too many outstanding requests")", R"("too many outstanding requests")"},
      {"error body an object", as<lokiapi::Error>(), R"({"error":"x"})", "error: alias: unexpected byte 123 '{' at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decode(c.body), c.want) << c.name;
}

// Looks at the decoded fields themselves, mainly to tell an absent member from an empty or null
// one.
TEST(TypesTest, DecodedValues) {
  QueryResponse q;
  // ASSERT rather than EXPECT, because the lines below reach into the decoded value and would have
  // nothing to look at after a failure.
  ASSERT_FALSE(q.UnmarshalJSON(
      R"({"status":"success","data":{"resultType":"streams","result":[{"values":[["1700000000123456789","x"]]}]}})"));
  ASSERT_TRUE(q.Data.IsStreamsResult());
  const StreamsResult* streams = q.Data.GetStreamsResult();
  // The getter gives a null pointer when another variant is selected, so this has to hold before
  // the pointer is followed.
  ASSERT_NE(streams, nullptr);
  ASSERT_TRUE(streams->Result.has_value());
  // A reference into q, which must stay alive and unchanged while s is in use.
  const lokiapi::Stream& s = streams->Result->at(0);
  // The body has no "stream" member. It must stay unset, not turn into an empty label set, or it
  // would be written back as {}.
  EXPECT_FALSE(s.Stream.IsSet());
  // Doubles near this size are 256 apart and cannot hold this odd number, so the comparison would
  // catch a timestamp that had passed through floating point.
  EXPECT_EQ(s.Values->at(0).T, 1700000000123456789ull);
  // Without a "warnings" member the list is null; the table has the counterpart, where [] is kept
  // as an empty list.
  EXPECT_FALSE(q.Warnings.has_value());
  EXPECT_FALSE(streams->Stats.IsSet());

  QueryResponse empty;
  // One series with an empty metric and no values. Decoding accepts this for a matrix, while a
  // stream without "values" is refused in the table above.
  ASSERT_FALSE(empty.UnmarshalJSON(R"({"status":"success","data":{"resultType":"matrix","result":[{"metric":{}}]}})"));
  EXPECT_TRUE(empty.Data.MatrixResult.Result.has_value());
  // The missing list is null and not empty, which is why the table's series without values is
  // written back without the member.
  EXPECT_FALSE(empty.Data.MatrixResult.Result->at(0).Values.has_value());
  // An empty object still counts as set. Only a missing member leaves it unset.
  EXPECT_TRUE(empty.Data.MatrixResult.Result->at(0).Metric.IsSet());

  DetectedFieldsResponse fields;
  // "parsers" has three states: absent, null and a list. This body gives the null one.
  ASSERT_FALSE(fields.UnmarshalJSON(R"({"fields":[{"label":"x","type":"s","cardinality":1,"parsers":null}]})"));
  const OptNilStringArray& parsers = fields.Fields->at(0).Parsers;
  // A null counts as set, so IsSet alone does not tell whether there is a list to read.
  EXPECT_TRUE(parsers.IsSet());
  EXPECT_TRUE(parsers.IsNull());
  // The second half of the pair says whether a list is there. It is false for null, although IsSet
  // is true.
  EXPECT_FALSE(parsers.Get().second);
  // The fallback is used for null too, not just for an absent member.
  EXPECT_EQ(parsers.Or({"d"}), std::vector<std::string>{"d"});
  // An explicit null passes the check. The next test has the state that does not: marked as set,
  // neither null nor holding a list.
  EXPECT_FALSE(fields.Validate());
}

// Builds values that the checks must refuse, most of them out of reach of a decoded body: JSON has
// no NaN or infinity, and a required list cannot be left null by a successful decode. The expected
// texts nest from the outside in, with list positions in brackets.
TEST(TypesTest, ChecksOfValuesBuiltInCode) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  auto matrixWith = [](double t) {
    Series series;
    // The first point is finite and only the second takes t, so the error has to name [1]; a check
    // that stopped at the first point, or reported the wrong position, would show. With t = 2 the
    // same value must pass.
    series.Values = std::vector<FPoint>{{1, "1"}, {t, "2"}};
    QueryResponse q;
    q.Data.SetMatrixResult(MatrixResult{Matrix(std::vector<Series>{series}), {}});
    return q;
  };
  auto streamsWithNullValues = [] {
    QueryResponse q;
    // The list holds one default Stream. The list itself is fine, so the failure is reported at
    // [0], for the null values inside it.
    q.Data.SetStreamsResult(StreamsResult{Streams(std::vector<lokiapi::Stream>{{}}), {}});
    return q;
  };
  // Takes two numbers so that both can be bad at once: the check must go on after the first and
  // report execTime and queueTime in one error, joined by a comma.
  auto summaryWith = [](double exec, double queue) {
    StatsSummary s;
    s.ExecTime.SetTo(exec);
    s.QueueTime.SetTo(queue);
    // An empty list, not a null one. A default Vector would fail the check itself and add a
    // "result" part to the expected text.
    VectorResult v{Vector(std::vector<Sample>{}), {}};
    // Stats is marked as set before its value is filled in place. The other way round, this call
    // would replace the filled summary with an empty one.
    v.Stats.SetTo(Stats{});
    v.Stats.Value.Summary.SetTo(s);
    return v;
  };
  auto labelsHeaders = [] {
    LabelsHeaders h;
    // Makes the list null, so the error is the one of a bare Labels with a "Response" level around
    // it.
    h.Response.Data.reset();
    return h;
  };
  auto fieldsWithAbsentParsers = [] {
    DetectedField f;
    f.Parsers.Set = true;  // set, not null, no list
    DetectedFieldsResponse r;
    // The second field is a default one whose parsers were never set. It must pass, so that the
    // error names [0] alone.
    r.Fields = std::vector<DetectedField>{f, DetectedField{}};
    return r;
  };

  struct Case {
    std::string name;
    // Each row builds its value when the loop calls it. The lambdas that use the helpers above
    // hold them by reference, which works because the table lives in the same scope.
    std::function<errors::Error()> check;
    // Empty when the value is expected to pass, as for the finite points. The sign of an infinity
    // is part of the text: -Inf or +Inf.
    std::string want;
  } cases[] = {
      {"NaN point in a matrix", [&] { return matrixWith(nan).Validate(); },
       "invalid: data (invalid: result (invalid: [0] (invalid: values (invalid: [1] (invalid: T (float: value NaN is "
       "not a number))))))"},
      {"infinite point", [&] { return matrixWith(-inf).Validate(); },
       "invalid: data (invalid: result (invalid: [0] (invalid: values (invalid: [1] (invalid: T (float: value -Inf is "
       "infinite))))))"},
      {"finite points", [&] { return matrixWith(2).Validate(); }, ""},
      {"no variant", [] { return QueryResponse().Validate(); }, "invalid: data (invalid type \"\")"},
      {"null result list", [] { return StreamsResult().Validate(); }, "invalid: result (nil is invalid value)"},
      {"null list alone", [] { return Vector().Validate(); }, "nil is invalid value"},
      {"stream with null values", [&] { return streamsWithNullValues().Validate(); },
       "invalid: data (invalid: result (invalid: [0] (invalid: values (nil is invalid value))))"},
      {"both summary members", [&] { return summaryWith(nan, inf).Validate(); },
       "invalid: stats (invalid: summary (invalid: execTime (float: value NaN is not a number), queueTime (float: "
       "value +Inf is infinite)))"},
      {"scalar point", [&] { return ScalarResult{FPoint{inf, "x"}, {}}.Validate(); },
       "invalid: result (invalid: T (float: value +Inf is infinite))"},
      {"labels with null data", [] { return Labels().Validate(); }, "invalid: data (nil is invalid value)"},
      {"labels wrapper", [&] { return labelsHeaders().Validate(); },
       "invalid: Response (invalid: data (nil is invalid value))"},
      {"buckets with null data", [] { return BucketsHeaders().Validate(); },
       "invalid: Response (invalid: data (nil is invalid value))"},
      {"field with absent parsers", [&] { return fieldsWithAbsentParsers().Validate(); },
       "invalid: fields (invalid: [0] (invalid: parsers (nil is invalid value)))"},
      {"field values absent", [] {
         DetectedFieldValuesResponseHeaders h;
         // Set without the null flag and without a list, the same state as in
         // fieldsWithAbsentParsers, here inside a response wrapper.
         h.Response.Values.Set = true;
         return h.Validate();
       },
       "invalid: Response (invalid: values (nil is invalid value))"},
  };
  for (const Case& c : cases) {
    errors::Error err = c.check();
    // No error is mapped to the empty string, so passing and failing rows share one comparison.
    EXPECT_EQ(err ? err.Message() : "", c.want) << c.name;
  }
}

// Shows how incomplete values are written. Writing does not check: a null required list comes out
// as [] and an empty status as "", while optional members that are unset are left out.
TEST(TypesTest, WritingValuesBuiltInCode) {
  QueryResponse vec;
  // The first member of the Sample is left unset, so the expected text has a "value" but no
  // "metric".
  vec.Data.SetVectorResult(VectorResult{Vector(std::vector<Sample>{Sample{{}, FPoint{1, "2"}}}), {}});
  // No variant is ever selected here. The data member is still written, as an empty object without
  // a resultType.
  QueryResponse none;
  none.Status = "";
  Labels labels;
  Buckets buckets;
  buckets.Status = "success";
  MapsDataItem item;
  item["k"] = "v";
  StreamsResult nullResult;
  // The time is written as a string of digits, the same form that decoding expects, and the quotes
  // in the line have to be escaped.
  LogEntry entry{1700000000000000001ull, "line \"quoted\""};
  // Never set, so it writes an empty text, whereas the null list below writes the word null.
  OptBool unsetBool;
  OptNilStringArray nullArray;
  nullArray.SetToNull();

  struct Case {
    // The texts in got are produced while the array is being filled, so a later change to the
    // values above would not reach the rows.
    std::string name, got, want;
  } cases[] = {
      {"vector: resultType first", vec.MarshalJSON(),
       R"({"status":"","data":{"resultType":"vector","result":[{"value":[1,"2"]}]}})"},
      {"no variant: empty data", none.MarshalJSON(), R"({"status":"","data":{}})"},
      {"labels with null data", labels.MarshalJSON(), R"({"data":[],"status":""})"},
      {"buckets with null data", buckets.MarshalJSON(), R"({"data":[],"status":"success"})"},
      {"series map", item.MarshalJSON(), R"({"k":"v"})"},
      {"null result list", nullResult.MarshalJSON(), R"({"result":[]})"},
      {"log entry", entry.MarshalJSON(), R"(["1700000000000000001","line \"quoted\""])"},
      {"unset optional", unsetBool.MarshalJSON(), ""},
      {"null list", nullArray.MarshalJSON(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;

  LogEntry back;
  // Reads back what was just written, to show that the digits of the time and the escaped quotes
  // both survive: the last digit of 1700000000000000001 would be lost in a double.
  ASSERT_FALSE(back.UnmarshalJSON(entry.MarshalJSON()));
  EXPECT_EQ(back.T, entry.T);
  EXPECT_EQ(back.V, entry.V);
  // True means an error. The same values that were written as "data":[] above are refused by the
  // check, because their lists are null and not empty; the written text does not reveal that.
  EXPECT_TRUE(labels.Validate());
  EXPECT_TRUE(buckets.Validate());
}

// Selecting a variant must drop the earlier choice, so that exactly one of them is visible
// afterwards.
TEST(TypesTest, SumTypeAccessors) {
  QueryResponseData d;
  // Given a non-empty list on purpose: the matrix must be out of reach later even though it once
  // held data.
  d.SetMatrixResult(MatrixResult{Matrix(std::vector<Series>{Series{}}), {}});
  // The vector's own list is null. It still becomes the selected variant, as the choice depends on
  // the call and not on the content.
  d.SetVectorResult(VectorResult{});
  EXPECT_TRUE(d.IsVectorResult());
  EXPECT_FALSE(d.IsMatrixResult());
  // The getter follows the current selection, so the matrix set earlier gives a null pointer.
  EXPECT_EQ(d.GetMatrixResult(), nullptr);
  EXPECT_NE(d.GetVectorResult(), nullptr);
  // The selection is held as the same word that stands under "resultType" in JSON; the written
  // form of a vector uses it.
  EXPECT_EQ(d.Type, "vector");
}

// Covers the helpers of the optional types, then the word types and the duration, whose checks are
// compared by their exact messages.
TEST(TypesTest, OptionalsAndEnumerations) {
  OptInt limit;
  // Nothing has been set yet, so the argument comes back.
  EXPECT_EQ(limit.Or(100), 100);
  // Zero on purpose: it must count as a value of its own, so Or(100) now gives 0 and not 100.
  limit.SetTo(0);
  EXPECT_EQ(limit.Or(100), 0);
  // The pair holds the value and whether it is there; {0, true} is what sets this apart from an
  // optional that was never set.
  EXPECT_EQ(limit.Get(), (std::pair<int64_t, bool>{0, true}));
  limit.Reset();
  EXPECT_FALSE(limit.IsSet());

  OptNilStringArray arr;
  // An empty list is the third state next to null and absent: set, not null, and with true as the
  // second half of Get.
  ASSERT_FALSE(arr.UnmarshalJSON("[]"));
  EXPECT_TRUE(arr.IsSet());
  EXPECT_FALSE(arr.IsNull());
  EXPECT_EQ(arr.Get(), (std::pair<std::vector<std::string>, bool>{{}, true}));
  EXPECT_EQ(arr.MarshalJSON(), "[]");

  struct Case {
    std::string name;
    // The rows call different methods, and their messages differ: Validate puts the word in raw,
    // MarshalText and UnmarshalText put it in double quotes. For an empty word that is "invalid
    // value: " with a trailing blank against the same text followed by two quotes.
    std::function<errors::Error()> check;
    std::string want;
  } cases[] = {
      {"direction words", [] { return Direction("backward").Validate(); }, ""},
      {"direction upper case", [] { return Direction("FORWARD").Validate(); }, ""},
      {"direction capitalised", [] { return Direction("Forward").Validate(); }, "invalid value: Forward"},
      {"direction empty", [] { return Direction("").Validate(); }, "invalid value: "},
      {"direction marshal", [] { return Direction("Forward").MarshalText().error(); }, "invalid value: \"Forward\""},
      {"direction unmarshal", [] {
         // Starts from a valid word so that an overwritten target can be noticed.
         Direction d("forward");
         errors::Error err = d.UnmarshalText("Backward");
         // The error is passed on only if the old word is still there. If the call succeeded or
         // changed d, the row gets "changed" and fails.
         return err && d == "forward" ? err : errors::New("changed");
       },
       "invalid value: \"Backward\""},
      {"command type upper case", [] { CreateZORPCommandCommandType t; return t.UnmarshalText("QUERY"); },
       "invalid value: \"QUERY\""},
      {"command type export", [] { CreateZORPCommandCommandType t; return t.UnmarshalText("export"); }, ""},
      {"command type empty", [] { return CreateZORPCommandCommandType().Validate(); }, "invalid value: "},
      {"command type empty marshal", [] { return CreateZORPCommandCommandType().MarshalText().error(); },
       "invalid value: \"\""},
      {"duration 5m", [] { return PrometheusDuration("5m").Validate(); }, ""},
      {"duration 1h30m", [] { return PrometheusDuration("1h30m").Validate(); }, ""},
      {"duration 7d", [] { return PrometheusDuration("7d").Validate(); }, ""},
      {"duration m5", [] { return PrometheusDuration("m5").Validate(); }, ""},
      {"duration empty", [] { return PrometheusDuration("").Validate(); },
       "string: no regex match: ^[0-9smhdwy]+$"},
      {"duration fraction", [] { return PrometheusDuration("1.5h").Validate(); },
       "string: no regex match: ^[0-9smhdwy]+$"},
      {"duration blank", [] { return PrometheusDuration("5 m").Validate(); },
       "string: no regex match: ^[0-9smhdwy]+$"},
      {"duration negative", [] { return PrometheusDuration("-5m").Validate(); },
       "string: no regex match: ^[0-9smhdwy]+$"},
  };
  for (const Case& c : cases) {
    errors::Error err = c.check();
    // As above, the empty string stands for a passed check, so the rows with valid words need no
    // separate test.
    EXPECT_EQ(err ? err.Message() : "", c.want) << c.name;
  }
  std::vector<Direction> dirs = Direction::AllValues();
  // Direction derives from std::string, so the range constructor copies the text part of each
  // value into a plain string list. The order of AllValues is part of what is compared.
  EXPECT_EQ(std::vector<std::string>(dirs.begin(), dirs.end()),
            (std::vector<std::string>{"backward", "forward", "BACKWARD", "FORWARD"}));
  std::vector<CreateZORPCommandCommandType> types = CreateZORPCommandCommandType::AllValues();
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.end()), (std::vector<std::string>{"query", "export"}));
  // A valid word gives a result with a value, which the star reads. The rows above take error()
  // from the refused ones.
  EXPECT_EQ(*Direction("forward").MarshalText(), "forward");
}

}  // namespace
}  // namespace tarvix::lokiapi
