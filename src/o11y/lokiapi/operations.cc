// The request sequence shared by the operations, and the operations.
#include <fmt/format.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/http/media_type.h"
#include "base/http/url.h"
#include "base/io/io.h"
#include "o11y/lokiapi/client.h"

namespace tarvix::lokiapi {

// What one operation wants sent, before it is an HTTP request: newRequest sets the names, the
// encoders fill in path, query and headers, and exchange reads it all. The string views own
// nothing. They point at string literals from the operation table and the encoders, which outlive
// any call.
struct Client::request {
  std::string_view name;   // span name and the name handed to the security source
  std::string_view id;     // operation id
  std::string_view route;  // path template, also the route attribute
  std::string path;        // the path to append, path parameter escaped
  std::map<std::string, std::vector<std::string>> query;  // sorted by name when encoded
  std::vector<std::pair<std::string_view, std::string>> headers;
};

namespace {

using request = Client::request;

// The key under which WithServerURL stores a URL in a context and exchange looks it up.
const ContextKey<http::URL> serverURLKey;

// The path starts out as the route itself, which is final for routes without a placeholder.
request newRequest(std::string_view name, std::string_view id, std::string_view route) {
  return request{name, id, route, std::string(route), {}, {}};
}

// Puts the escaped value in place of the route's "{...}" placeholder.
void pathParam(request& r, std::string_view value) {
  // The route must hold a placeholder, as those of the three encoders that call this do. With the
  // value app, /loki/api/v1/label/{name}/values gives the path /loki/api/v1/label/app/values. The
  // route is left alone, so the telemetry attribute keeps its placeholder.
  size_t open = r.route.find('{');
  size_t close = r.route.find('}', open);
  r.path = std::string(r.route.substr(0, open)) + http::PathEscape(value) + std::string(r.route.substr(close + 1));
}

// For required parameters: the value is sent even when it is empty.
void queryParam(request& r, const char* name, const std::string& value) { r.query[name].push_back(value); }

template <class T>
void queryParam(request& r, const char* name, const Opt<T>& value) {
  // An unset value adds nothing, so the server sees no parameter instead of an empty one. The cast
  // limits T to std::string and types that convert to a reference to it, such as those derived
  // from it.
  if (value.Set) r.query[name].push_back(static_cast<const std::string&>(value.Value));
}

void queryParam(request& r, const char* name, const OptInt& value) {
  if (value.Set) r.query[name].push_back(std::to_string(value.Value));
}

void queryParam(request& r, const char* name, const std::vector<std::string>& values) {
  // One pair is added per element, in the vector's order. An empty list must not create a map
  // entry, because exchange takes a map with entries as the sign that there is a query string.
  for (const std::string& v : values) r.query[name].push_back(v);
}

void header(request& r, std::string_view name, const OptString& value) {
  // Unset headers are left out altogether, while one set to an empty string is still handed on.
  if (value.Set) r.headers.emplace_back(name, value.Value);
}

void header(request& r, std::string_view name, const OptBool& value) {
  if (value.Set) r.headers.emplace_back(name, value.Value ? "true" : "false");
}

// Values of one name stay in the order they were added: a with x and y, and b with z, give
// a=x&a=y&b=z. Names are escaped too, which matters for "match[]".
std::string encodeQuery(const std::map<std::string, std::vector<std::string>>& query) {
  std::string out;
  for (const auto& [name, values] : query) {
    for (const std::string& v : values) {
      if (!out.empty()) out += '&';
      out += http::QueryEscape(name);
      out += '=';
      out += http::QueryEscape(v);
    }
  }
  return out;
}

// Parameter encoders, one per record; a local variant adds its header. The
// query string is sorted by name when encoded, so the order of the calls
// matters only among values of one name.

// start, end, since, query, base_query: the selection of most operations.
template <class P>
void encodeSelection(const P& p, request& r) {
  // P needs all five fields. Records that lack one, or send other parameters in its place, list
  // theirs by hand in their own encoder.
  queryParam(r, "start", p.Start);
  queryParam(r, "end", p.End);
  queryParam(r, "since", p.Since);
  queryParam(r, "query", p.Query);
  queryParam(r, "base_query", p.BaseQuery);
}

// The headers of the query operations.
template <class P>
void encodeQueryHeaders(const P& p, request& r) {
  // Used for QueryParams and QueryRangeParams. The label encoders send the same headers except
  // X-Tarvix-Grafana and so do not share this.
  header(r, "X-Query-Tags", p.XQueryTags);
  header(r, "X-Tarvix-Grafana", p.XTarvixGrafana);
  header(r, "X-Region", p.XRegion);
  header(r, "X-Time-Now-Moment", p.XTimeNowMoment);
}

// Takes a single time in place of start, end and since, so encodeSelection does not fit here.
void encode(const QueryParams& p, request& r) {
  queryParam(r, "query", p.Query);
  queryParam(r, "base_query", p.BaseQuery);
  queryParam(r, "limit", p.Limit);
  queryParam(r, "time", p.Time);
  queryParam(r, "direction", p.Direction);
  encodeQueryHeaders(p, r);
}

// Adds step to the selection, which the single-time query above does not have.
void encode(const QueryRangeParams& p, request& r) {
  encodeSelection(p, r);
  queryParam(r, "step", p.Step);
  queryParam(r, "limit", p.Limit);
  queryParam(r, "direction", p.Direction);
  encodeQueryHeaders(p, r);
}

void encode(const LabelsParams& p, request& r) {
  encodeSelection(p, r);
  header(r, "X-Query-Tags", p.XQueryTags);
  header(r, "X-Region", p.XRegion);
  header(r, "X-Time-Now-Moment", p.XTimeNowMoment);
}

void encode(const LabelValuesParams& p, request& r) {
  encodeSelection(p, r);
  // The name goes into the path and not the query. This touches only r.path, so its place among
  // the other calls is free.
  pathParam(r, p.Name);
  header(r, "X-Query-Tags", p.XQueryTags);
  header(r, "X-Region", p.XRegion);
  header(r, "X-Time-Now-Moment", p.XTimeNowMoment);
}

// Sends repeated match[] selectors where the other operations send one query, hence no
// encodeSelection.
void encode(const SeriesParams& p, request& r) {
  queryParam(r, "start", p.Start);
  queryParam(r, "end", p.End);
  queryParam(r, "since", p.Since);
  queryParam(r, "match[]", p.Match);
  queryParam(r, "base_query", p.BaseQuery);
  header(r, "X-Region", p.XRegion);
  header(r, "X-Time-Now-Moment", p.XTimeNowMoment);
}

// Like the shared selection but without since.
void encode(const StatsParams& p, request& r) {
  queryParam(r, "start", p.Start);
  queryParam(r, "end", p.End);
  queryParam(r, "query", p.Query);
  queryParam(r, "base_query", p.BaseQuery);
  header(r, "X-Region", p.XRegion);
  header(r, "X-Time-Now-Moment", p.XTimeNowMoment);
}

void encode(const IndexVolumeParams& p, request& r) {
  encodeSelection(p, r);
  queryParam(r, "limit", p.Limit);
  queryParam(r, "targetLabels", p.TargetLabels);
  queryParam(r, "aggregateBy", p.AggregateBy);
  header(r, "X-Region", p.XRegion);
}

// The parameters of IndexVolumeParams plus step. A parameter added to one of the two usually
// concerns the other as well.
void encode(const IndexVolumeRangeParams& p, request& r) {
  encodeSelection(p, r);
  queryParam(r, "step", p.Step);
  queryParam(r, "limit", p.Limit);
  queryParam(r, "targetLabels", p.TargetLabels);
  queryParam(r, "aggregateBy", p.AggregateBy);
  header(r, "X-Region", p.XRegion);
}

void encode(const PatternsParams& p, request& r) {
  encodeSelection(p, r);
  queryParam(r, "step", p.Step);
  header(r, "X-Region", p.XRegion);
}

void encode(const DetectedFieldsParams& p, request& r) {
  encodeSelection(p, r);
  header(r, "X-Region", p.XRegion);
}

void encode(const DetectedLabelsParams& p, request& r) {
  encodeSelection(p, r);
  header(r, "X-Region", p.XRegion);
}

void encode(const DetectedFieldValuesParams& p, request& r) {
  pathParam(r, p.Name);
  encodeSelection(p, r);
  header(r, "X-Region", p.XRegion);
}

void encode(const DrilldownLimitsParams& p, request& r) { header(r, "X-Region", p.XRegion); }

void encode(const BucketsParams& p, request& r) {
  // The workspace fills the route's placeholder. The local variant gets here through encodeLocal,
  // and its route has the same placeholder.
  pathParam(r, p.Workspace);
  header(r, "X-Region", p.XRegion);
}

void encode(const WorkspacesParams& p, request& r) { header(r, "X-Region", p.XRegion); }

// No base_query is sent, so the selection is written out instead of shared.
void encode(const CreateZORPCommandParams& p, request& r) {
  queryParam(r, "command_type", p.CommandType);
  queryParam(r, "query", p.Query);
  queryParam(r, "start", p.Start);
  queryParam(r, "end", p.End);
  queryParam(r, "since", p.Since);
  queryParam(r, "step", p.Step);
  queryParam(r, "interval", p.Interval);
  queryParam(r, "resolution", p.Resolution);
  queryParam(r, "queryType", p.QueryType);
  header(r, "X-Region", p.XRegion);
}

// The order of these calls does not show in the URL, since each name occurs once and the map sorts
// them.
void encode(const CreateYTQueryParams& p, request& r) {
  queryParam(r, "query_engine", p.QueryEngine);
  encodeSelection(p, r);
  queryParam(r, "step", p.Step);
  queryParam(r, "limit", p.Limit);
  queryParam(r, "direction", p.Direction);
  queryParam(r, "interval", p.Interval);
  queryParam(r, "queryType", p.QueryType);
  queryParam(r, "resolution", p.Resolution);
  header(r, "X-Query-Tags", p.XQueryTags);
  header(r, "X-Region", p.XRegion);
}

template <class Local>
void encodeLocal(const Local& p, request& r) {
  // Only plain records have an encode overload, so this compiles only for a local record that
  // converts to its plain one. A parameter added to a plain encoder therefore reaches the local
  // operation too.
  encode(p, r);  // the plain record's encoder
  header(r, "X-Logging-Is-Public", p.XLoggingIsPublic);
}

// Response decoding.

errors::Error checkJSONContentType(const http::Response& resp) {
  Result<http::MediaType> mt = http::ParseMediaType(resp.headers.Get("Content-Type"));
  if (!mt.ok()) return errors::Wrap(mt.error(), "parse media type");
  // Only the media type itself is compared. The error carries the type that was received.
  if (mt->type != "application/json") return errors::Error(std::make_shared<ContentTypeError>(mt->type));
  return errors::Error();
}

// Exactly one JSON value of the body type, then nothing but white space. A
// body longer than the limit was cut off unread (the request asks for one
// byte more than the limit) and is refused before decoding.
template <class Body>
errors::Error decodeJSONBody(const http::Response& resp, Body& body) {
  // The content type comes first, so an HTML page from a proxy is reported as a wrong content type
  // and not as broken JSON.
  if (errors::Error err = checkJSONContentType(resp)) return err;
  // A body of exactly kResponseBodyLimit bytes passes. One more byte is the most the request lets
  // through, and it marks the answer as too long.
  if (resp.body.size() > kResponseBodyLimit) {
    return errors::Error(std::make_shared<io::TooLargeError>("response body", kResponseBodyLimit));
  }
  JsonReader r(resp.body);
  errors::Error err = body.Decode(r);
  // Body types stop after their own value, so a second value behind it would go unnoticed without
  // this check. It runs only when decoding succeeded, which keeps the first error.
  if (!err && !r.AtEnd()) err = errors::New("unexpected trailing data");
  if (err) return errors::Error(std::make_shared<DecodeBodyError>("application/json", resp.body, err));
  return errors::Error();
}

template <class Wrapper>
void readTraceHeaders(const http::Response& resp, Wrapper& out) {
  // Has is asked first, so a missing header leaves the field unset and can be told apart from one
  // that is present but empty.
  if (resp.headers.Has("Trace-Id")) out.TraceID.SetTo(resp.headers.Get("Trace-Id"));
  if (resp.headers.Has("X-Trace-Id")) out.XTraceID.SetTo(resp.headers.Get("X-Trace-Id"));
}

// The pieces of the header's first value, cut at every comma, untrimmed.
void readListHeader(const http::Response& resp, std::string_view name, std::vector<std::string>& out) {
  if (!resp.headers.Has(name)) return;
  std::string value = resp.headers.Get(name);
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    // "a,,b" gives "a", "" and "b", and an empty header value gives one empty string. For the last
    // piece comma is npos, and substr cuts the oversized count at the end of the value.
    out.push_back(value.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// Any status but 200: the error body (one JSON string) and the trace
// headers become an ErrorStatusCodeWithHeaders.
errors::Error decodeErrorResponse(const http::Response& resp) {
  lokiapi::Error message;
  // When the error body itself cannot be read, the status would be lost, so it goes into the
  // context: a 502 with an HTML page gives "default (code 502)".
  if (errors::Error err = decodeJSONBody(resp, message)) {
    return errors::Wrap(err, fmt::format("default (code {})", resp.status));
  }
  auto rec = std::make_shared<ErrorStatusCodeWithHeaders>();
  rec->StatusCode = resp.status;
  rec->Response = std::move(message);
  readTraceHeaders(resp, *rec);
  return errors::Wrap(errors::Error(std::move(rec)), "error");
}

// A 200 answer: the body (validated where its type has checks) and the
// response headers of the wrapper.
template <class Wrapper>
Result<Wrapper> decodeResponse(const http::Response& resp) {
  // Other success codes, such as 204, also count as errors here.
  if (resp.status != 200) return decodeErrorResponse(resp);
  Wrapper out;
  if (errors::Error err = decodeJSONBody(resp, out.Response)) return err;
  // Decided at compile time by whether the body type has a Validate method. It runs on the fully
  // decoded body, so checks can look at several fields together.
  if constexpr (requires { out.Response.Validate(); }) {
    if (errors::Error err = out.Response.Validate()) return errors::Wrap(err, "validate");
  }
  readTraceHeaders(resp, out);
  // Only some wrappers have the query id lists. One that has XChQueryIDCold must have
  // XChQueryIDHot too, or this does not compile.
  if constexpr (requires { out.XChQueryIDCold; }) {
    readListHeader(resp, "X-Ch-Query-Id-Cold", out.XChQueryIDCold);
    readListHeader(resp, "X-Ch-Query-Id-Hot", out.XChQueryIDHot);
  }
  return out;
}

}  // namespace

// Operations called with the returned context go to this URL instead of the client's own server
// URL.
Context WithServerURL(const Context& ctx, http::URL url) { return ctx.WithValue(serverURLKey, std::move(url)); }

// Builds and sends one request and returns the raw response. Before each step stage is set to its
// name, so after a failure it names the step that was under way, and run uses it as the span's
// error status.
Result<http::Response> Client::exchange(const Context& ctx, const request& req, std::string_view* stage) const {
  *stage = "BuildURL";
  const http::URL* from_ctx = ctx.Value(serverURLKey);
  const http::URL& base = from_ctx ? *from_ctx : serverURL_;
  http::URL url;
  url.scheme = base.scheme;
  url.userinfo = base.userinfo;
  url.host = base.host;
  url.port = base.port;
  // The base path is a prefix: with /logs the labels operation goes to /logs/loki/api/v1/labels.
  // Only these parts of the base are taken over, so a query in the base URL is not sent.
  url.path = base.path + req.path;
  if (!req.query.empty()) {
    *stage = "EncodeQueryParams";
    url.query = encodeQuery(req.query);
    url.has_query = true;
  }

  *stage = "EncodeRequest";
  http::Request hreq;
  // All operations are GETs without a body, CreateZORPCommand and CreateYTQuery included, so their
  // parameters travel in the URL and the headers.
  hreq.method = "GET";
  hreq.url = url.String();
  // A server (or anything between) that never ends its answer must not
  // exhaust memory: one byte past the limit tells an answer that is too long.
  hreq.bodyLimit = kResponseBodyLimit + 1;

  *stage = "EncodeHeaderParams";
  for (const auto& [name, value] : req.headers) hreq.headers.Set(name, value);

  *stage = "Security:IAMToken";
  // The security source is asked anew for each request and gets the operation's name, such as
  // "QueryRange", so it can choose a token by operation.
  Result<IAMToken> token = sec_->IAMToken(ctx, req.name);
  if (token.ok()) {
    hreq.headers.Set("Authorization", token->APIKey);
  } else if (!errors::Is(token.error(), ErrSkipClientSecurity())) {
    return errors::Wrap(errors::Wrap(token.error(), "security source \"IAMToken\""), "security \"IAMToken\"");
  }

  *stage = "SendRequest";
  // An error here means that no response came back. The status code is not looked at, so a 500 is
  // returned as a response and becomes an error in decodeResponse.
  Result<http::Response> resp = cfg_.Client->Do(ctx, hreq);
  if (!resp.ok()) return errors::Wrap(resp.error(), "do request");
  *stage = "DecodeResponse";
  return resp;
}

// Wraps exchange and decode in the telemetry of one operation: a request count, a span, an error
// count on failure and a duration in either case. Operations differ only in the request, the
// wrapper type and the decoder passed in.
template <class Wrapper, class Decode>
Result<Wrapper> Client::run(const Context& ctx, const request& req, Decode&& decode) const {
  Instrumentation& ins = *cfg_.instrumentation;
  // The route goes in with its placeholder, so label names and workspaces do not each produce an
  // attribute value of their own.
  const OperationAttributes attrs{req.id, "GET", req.route};
  const Clock::time_point start = Clock::now();
  ins.AddRequest(ctx, attrs);
  // Named, not a structured binding: the lambda below uses the context, and
  // clang before 16 cannot capture a binding.
  auto started = ins.StartSpan(ctx, req.name, attrs);
  const Context& op_ctx = started.first;
  std::unique_ptr<Span>& span = started.second;

  std::string_view stage;
  // The lambda is called on the spot. Its early returns leave only the lambda, so the error and
  // duration records below are reached on each of these paths.
  Result<Wrapper> result = [&]() -> Result<Wrapper> {
    Result<http::Response> resp = exchange(op_ctx, req, &stage);
    if (!resp.ok()) return resp.error();
    // By now stage is "DecodeResponse", the last value exchange set, so a failed decode or
    // validation is reported under that name.
    Result<Wrapper> out = decode(*resp);
    if (!out.ok()) return errors::Wrap(out.error(), "decode response");
    return out;
  }();

  if (!result.ok()) {
    // The span must get the error and the status before End closes it.
    span->RecordError(result.error());
    span->SetErrorStatus(stage);
    ins.AddError(op_ctx, attrs);
  }
  span->End();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  // Recorded in milliseconds with the fraction kept: 1500000 ns gives 1.5.
  ins.RecordDuration(op_ctx, static_cast<double>(ns) / 1000000.0, attrs);
  return result;
}

// The operations.

#define LOKIAPI_OPERATION(Name, Wrapper, Params, Id, Route, Encode)            \
  Result<Wrapper> Client::Name(const Context& ctx, Params params) {            \
    request req = newRequest(#Name, Id, Route);                                \
    Encode(params, req);                                                       \
    return run<Wrapper>(ctx, req, decodeResponse<Wrapper>);                    \
  }

// Each entry defines one Client method, whose name also serves as span name and as the name given
// to the security source. A new operation needs a declaration in the class, an encode overload for
// its parameters and an entry here. Local variants use the same response wrapper as their plain
// counterparts and differ in route, parameter record and the use of encodeLocal. The two index
// volume operations are decoded as query responses.
LOKIAPI_OPERATION(Buckets, BucketsHeaders, BucketsParams, "buckets",
                  "/loki/api/v1/workspaces/{workspace}/buckets", encode)
LOKIAPI_OPERATION(BucketsLocal, BucketsHeaders, BucketsLocalParams, "bucketsLocal",
                  "/loki/api/v1/local/workspaces/{workspace}/buckets", encodeLocal)
LOKIAPI_OPERATION(CreateZORPCommand, CreateZORPCommandOKHeaders, CreateZORPCommandParams, "createZORPCommand",
                  "/loki/api/v1/create_zorp_command", encode)
LOKIAPI_OPERATION(CreateYTQuery, CreateYTQueryOKHeaders, CreateYTQueryParams, "createYTQuery",
                  "/loki/api/v1/create_yt_query", encode)
LOKIAPI_OPERATION(DetectedFieldValues, DetectedFieldValuesResponseHeaders, DetectedFieldValuesParams,
                  "detectedFieldValues", "/loki/api/v1/detected_field/{name}/values", encode)
LOKIAPI_OPERATION(DetectedFields, DetectedFieldsResponseHeaders, DetectedFieldsParams, "detectedFields",
                  "/loki/api/v1/detected_fields", encode)
LOKIAPI_OPERATION(DetectedLabels, DetectedLabelsResponseHeaders, DetectedLabelsParams, "detectedLabels",
                  "/loki/api/v1/detected_labels", encode)
LOKIAPI_OPERATION(DrilldownLimits, DrilldownLimitsResponseHeaders, DrilldownLimitsParams, "drilldownLimits",
                  "/loki/api/v1/drilldown-limits", encode)
LOKIAPI_OPERATION(IndexVolume, QueryResponseHeaders, IndexVolumeParams, "indexVolume",
                  "/loki/api/v1/index/volume", encode)
LOKIAPI_OPERATION(IndexVolumeRange, QueryResponseHeaders, IndexVolumeRangeParams, "indexVolumeRange",
                  "/loki/api/v1/index/volume_range", encode)
LOKIAPI_OPERATION(LabelValues, ValuesHeaders, LabelValuesParams, "labelValues", "/loki/api/v1/label/{name}/values",
                  encode)
LOKIAPI_OPERATION(LabelValuesLocal, ValuesHeaders, LabelValuesLocalParams, "labelValuesLocal",
                  "/loki/api/v1/local/label/{name}/values", encodeLocal)
LOKIAPI_OPERATION(Labels, LabelsHeaders, LabelsParams, "labels", "/loki/api/v1/labels", encode)
LOKIAPI_OPERATION(LabelsLocal, LabelsHeaders, LabelsLocalParams, "labelsLocal", "/loki/api/v1/local/labels",
                  encodeLocal)
LOKIAPI_OPERATION(Patterns, PatternsResponseHeaders, PatternsParams, "patterns", "/loki/api/v1/patterns", encode)
LOKIAPI_OPERATION(Query, QueryResponseHeaders, QueryParams, "query", "/loki/api/v1/query", encode)
LOKIAPI_OPERATION(QueryLocal, QueryResponseHeaders, QueryLocalParams, "queryLocal", "/loki/api/v1/local/query",
                  encodeLocal)
LOKIAPI_OPERATION(QueryRange, QueryResponseHeaders, QueryRangeParams, "queryRange", "/loki/api/v1/query_range",
                  encode)
LOKIAPI_OPERATION(QueryRangeLocal, QueryResponseHeaders, QueryRangeLocalParams, "queryRangeLocal",
                  "/loki/api/v1/local/query_range", encodeLocal)
LOKIAPI_OPERATION(Series, MapsHeaders, SeriesParams, "series", "/loki/api/v1/series", encode)
LOKIAPI_OPERATION(SeriesLocal, MapsHeaders, SeriesLocalParams, "seriesLocal", "/loki/api/v1/local/series",
                  encodeLocal)
LOKIAPI_OPERATION(Stats, IndexStatsHeaders, StatsParams, "stats", "/loki/api/v1/index/stats", encode)
LOKIAPI_OPERATION(StatsLocal, IndexStatsHeaders, StatsLocalParams, "statsLocal", "/loki/api/v1/local/index/stats",
                  encodeLocal)
LOKIAPI_OPERATION(Workspaces, WorkspacesHeaders, WorkspacesParams, "workspaces", "/loki/api/v1/workspaces", encode)

#undef LOKIAPI_OPERATION

}  // namespace tarvix::lokiapi
