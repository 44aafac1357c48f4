/*
 * Sends metric queries and label listings and prints the answers as a table, as structured output
 * or as plain text. A metric query first fixes the time window and builds the base query, then
 * runs as a range or an instant request; both kinds hand their answer to finishQuery, which turns
 * failures into errors and passes the data on until it reaches printSamples. The label listings
 * share fillListing for the request and printValuesFormatted for the output. The window must be
 * initialised before a request is filled, because the request times are read from it.
 */
#include "cli/o11y/metrics.h"

#include <fmt/format.h>
#include <google/protobuf/message.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/table/style.h"
#include "base/table/table.h"
#include "base/term/terminal.h"
#include "base/text/duration.h"
#include "base/text/quote.h"
#include "cli/errors/kinds.h"
#include "cli/o11y/client.h"
#include "cli/o11y/http_client.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "o11y/logssdk/fetch.h"

namespace tarvix::o11y {
namespace {


// The formats that go through marshalForFormat. A format that is neither one of these nor "table"
// prints as plain text.
bool structured(const std::string& format) { return format == "json" || format == "yaml" || format == "jsonpath"; }

// Keeps a missing label set (nullopt) apart from one that is present but empty. The map sorts by
// name, so labels print in a stable order whatever order the service sent.
std::optional<LabelMap> labelsOf(const lokiapi::OptLabelSet& set) {
  if (!set.Set) return std::nullopt;
  return LabelMap(set.Value.begin(), set.Value.end());
}

// With no labels, ls still becomes "{}", so the plain text printer tests labels, not ls, before it
// prints a heading.
resolvedSample resolve(const lokiapi::OptLabelSet& set, std::vector<lokiapi::FPoint> values) {
  resolvedSample s;
  s.labels = labelsOf(set);
  s.ls = labelsToString(s.labels.value_or(LabelMap{}));
  s.values = std::move(values);
  return s;
}

// With ", " the labels app=api and level=error give app="api", level="error". Every pair adds at
// least an equals sign, so an empty out reliably marks the first pair.
std::string pairs(const LabelMap& labels, const char* separator) {
  std::string out;
  for (const auto& [name, value] : labels) {
    if (!out.empty()) out += separator;
    out += name + "=" + text::Quote(value);
  }
  return out;
}

// The answer's failure as an internal error, or the warnings after whatever
// printing gave.
Error finishQuery(const RunOptions& opts, const Result<lokiapi::QueryResponseHeaders>& answer, const std::string& step,
                  const std::string& format, const tz::Zone& zone) {
  if (!answer.ok()) {
    logssdk::ErrorInfo info = logssdk::ExtractError(answer.error());
    return errorInfoToError(opts.ctx, info.status, info.message, info.traceID);
  }
  // The response is read only after the failure check above, since a failed answer holds none.
  const lokiapi::QueryResponse& body = answer->Response;
  // A request can succeed and still carry a body that reports another status. That ends here,
  // before its data or warnings are printed.
  if (body.Status != "success") {
    return clierrors::NewInternalError(errors::New("unexpected status: " + body.Status));
  }
  // The error is held back, not returned at once, so that warnings still print when the result
  // type is refused.
  Error err = printResponseData(opts, step, format, zone, body.Data);
  if (body.Warnings) printWarnings(opts, *body.Warnings);
  return err;
}

Error runRangeMetrics(const RunOptions& opts, lokiapi::Invoker& client, MetricsParams& params, const std::string& query,
                      const std::string& baseQuery, const std::string& format) {
  std::string step = params.Step;
  // 100 is the number of points aimed at: a 24 hour window gives 14m24s, one hour gives 36s. The
  // computed step is also handed to finishQuery, so the total line shows it even when no step was
  // given.
  if (step.empty()) step = text::FormatDuration(logssdk::DefaultStep(params.fromTime.time, params.toTime.time, 100));
  lokiapi::QueryRangeParams q;
  q.Start = logssdk::formatNano(params.fromTime.time);
  q.End = logssdk::formatNano(params.toTime.time);
  q.Query.SetTo(query);
  // An empty base query stays unset, so the request leaves the field out instead of sending an
  // empty one.
  if (!baseQuery.empty()) q.BaseQuery.SetTo(baseQuery);
  q.Step.SetTo(lokiapi::PrometheusDuration(step));
  return finishQuery(opts, client.QueryRange(opts.ctx, q), step, format, params.location);
}

// Only the end of the window is used. The empty step passed on keeps printMatrix from adding a
// step to its total, should the answer be a matrix.
Error runInstantMetrics(const RunOptions& opts, lokiapi::Invoker& client, MetricsParams& params,
                        const std::string& query, const std::string& baseQuery, const std::string& format) {
  lokiapi::QueryParams q;
  q.Time.SetTo(logssdk::formatNano(params.toTime.time));
  q.Query.SetTo(query);
  if (!baseQuery.empty()) q.BaseQuery.SetTo(baseQuery);
  return finishQuery(opts, client.Query(opts.ctx, q), "", format, params.location);
}

void printMatrix(const RunOptions& opts, const std::string& step, const std::string& format, const tz::Zone& zone,
                 const lokiapi::Matrix& matrix) {
  if (!matrix || matrix->empty()) {
    Println(opts, "No results");
    return;
  }
  std::vector<resolvedSample> samples;
  size_t points = 0;
  for (const lokiapi::Series& s : *matrix) {
    // A series without values is kept: it counts as a series in the total and adds no points.
    samples.push_back(resolve(s.Metric, s.Values.value_or(std::vector<lokiapi::FPoint>{})));
    points += samples.back().values.size();
  }
  printSamples(opts, samples, format, zone);
  // JSON and YAML output has to stay one parseable document, so no total line follows it.
  if (format == "json" || format == "yaml") return;
  std::string total = fmt::format("Total: {} series, {} points", samples.size(), points);
  if (!step.empty()) total += fmt::format(" (step: {})", step);
  Println(opts, total);
}

void printVector(const RunOptions& opts, const std::string& format, const tz::Zone& zone,
                 const lokiapi::Vector& vector) {
  if (!vector || vector->empty()) {
    Println(opts, "No results");
    return;
  }
  std::vector<resolvedSample> samples;
  // A vector sample has a single point; wrapped in a list of one, it prints through the same code
  // as a series.
  for (const lokiapi::Sample& s : *vector) samples.push_back(resolve(s.Metric, {s.Value}));
  printSamples(opts, samples, format, zone);
  if (format == "json" || format == "yaml") return;
  Println(opts, fmt::format("Total: {} samples", samples.size()));
}

// The format string passed around elsewhere only picks the branch; the marshaller works from
// opts.format itself, which must therefore be set here.
Result<std::string> marshalForFormat(const RunOptions& opts, const nlohmann::ordered_json& value) {
  return output::MarshalOutput(value, false, *opts.format);
}

}  // namespace

// Splitting off the whole seconds first keeps precision, because the full time in nanoseconds is
// too large for a double to hold exactly. 1700000000.25 becomes 1700000000 s plus 250000000 ns.
// Both parts carry the sign of the input, so times before the epoch add up correctly too.
std::string formatTimestamp(const tz::Zone& zone, double seconds) {
  double whole = 0;
  const double frac = std::modf(seconds, &whole);
  const auto t = text::TimePoint(std::chrono::seconds(static_cast<int64_t>(whole)) +
                                 std::chrono::nanoseconds(static_cast<int64_t>(frac * 1e9)));
  return tz::FormatShort(t, zone);
}

std::string labelsToString(const LabelMap& labels) {
  std::string out = "{";
  out += pairs(labels, ", ");
  out += '}';
  return out;
}

std::string labelsToMultilineString(const LabelMap& labels) {
  if (labels.size() < 2) return labelsToString(labels);
  std::string out = "{\n  ";
  // The separator carries the line break and the indent, so only the first pair needs them from
  // the opening text.
  out += pairs(labels, ",\n  ");
  out += "\n}";
  return out;
}

// Three layouts of the same samples: a table has a row for each point and repeats the labels in
// it, structured output nests the points under their series, and plain text prints the labels once
// above indented points.
void printSamples(const RunOptions& opts, const std::vector<resolvedSample>& samples, const std::string& format,
                  const tz::Zone& zone) {
  if (format == "table") {
    table::Table t;
    t.header = {"labels", "timestamp", "value"};
    for (const resolvedSample& s : samples) {
      for (const lokiapi::FPoint& p : s.values) {
        // A table is read by people: the service's texts show escaped.
        t.rows.push_back({term::ShownText(labelsToMultilineString(s.labels.value_or(LabelMap{}))),
                          formatTimestamp(zone, p.T), term::ShownText(p.V)});
      }
    }
    (void)opts.out->Write(table::Render(t, table::LightStyle()));
    return;
  }
  if (structured(format)) {
    // The ordered JSON type keeps insertion order, so "labels" comes before "values" in the
    // output.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const resolvedSample& s : samples) {
      nlohmann::ordered_json series = nlohmann::ordered_json::object();
      // Missing and empty labels look the same to a reader: the key is left out in both cases.
      if (s.labels && !s.labels->empty()) {
        nlohmann::ordered_json labels = nlohmann::ordered_json::object();
        for (const auto& [k, v] : *s.labels) labels[k] = v;
        series["labels"] = std::move(labels);
      }
      nlohmann::ordered_json values = nlohmann::ordered_json::array();
      for (const lokiapi::FPoint& p : s.values) {
        // Two pairs that each begin with a string make an object here, not nested arrays. The
        // value stays the string the service sent, so no digits are lost to a number conversion.
        values.push_back({{"timestamp", formatTimestamp(zone, p.T)}, {"value", p.V}});
      }
      series["values"] = std::move(values);
      list.push_back(std::move(series));
    }
    auto text = marshalForFormat(opts, list);
    if (text.ok()) Println(opts, *text);
    return;
  }
  for (const resolvedSample& s : samples) {
    if (s.labels && !s.labels->empty()) Println(opts, s.ls);
    for (const lokiapi::FPoint& p : s.values) Println(opts, fmt::format("  {}  {}", formatTimestamp(zone, p.T), p.V));
  }
}

Error printResponseData(const RunOptions& opts, const std::string& step, const std::string& format,
                        const tz::Zone& zone, const lokiapi::QueryResponseData& data) {
  if (data.IsMatrixResult()) {
    printMatrix(opts, step, format, zone, data.MatrixResult.Result);
  } else if (data.IsVectorResult()) {
    printVector(opts, format, zone, data.VectorResult.Result);
  } else if (data.IsScalarResult()) {
    // The default label set is unset, so a scalar prints without a labels line, and in a table its
    // labels cell is "{}". No total follows.
    printSamples(opts, {resolve(lokiapi::OptLabelSet{}, {data.ScalarResult.Result})}, format, zone);
  } else if (data.IsStreamsResult()) {
    return clierrors::NewInternalError(
        errors::New("got log stream result; use 'logging query' for log queries, 'logging metrics' expects an "
                    "aggregation function"));
  } else {
    return clierrors::NewInternalError(errors::New("unsupported result type"));
  }
  return Error();
}

Error RunMetrics(const RunOptions& opts, MetricsParams& params, const std::string& query) {
  auto client = BuildClient(opts.ctx, params.ProjectID);
  if (!client.ok()) return client.error();
  return Metrics(opts, **client, params, query);
}

Error Metrics(const RunOptions& opts, lokiapi::Invoker& client, MetricsParams& params, const std::string& query) {
  // The clock comes from opts, so a caller can fix the time. Parameters that were initialised
  // earlier keep their first window.
  TARVIX_RETURN_IF_ERROR(params.InitAt(opts.timing.now()));
  auto base = buildBaseQuery(opts, client, query, params.Bucket(), "");
  if (!base.ok()) return base.error();
  const std::string format = outputFormat(opts);
  if (params.Instant) return runInstantMetrics(opts, client, params, query, base->text, format);
  return runRangeMetrics(opts, client, params, query, base->text, format);
}

// The header shows only in a table. An empty list prints nothing as plain text.
void printValuesFormatted(const RunOptions& opts, const std::vector<std::string>& values, const std::string& header) {
  const std::string format = outputFormat(opts);
  if (format == "table") {
    table::Table t;
    t.header = {header};
    for (const std::string& v : values) t.rows.push_back({term::ShownText(v)});
    (void)opts.out->Write(table::Render(t, table::LightStyle()));
    return;
  }
  if (structured(format)) {
    auto text = marshalForFormat(opts, nlohmann::ordered_json(values));
    if (text.ok()) Println(opts, *text);
    return;
  }
  for (const std::string& v : values) Println(opts, v);
}

namespace {

// The request fields the two listings share.
template <class P>
Result<std::string> fillListing(const RunOptions& opts, lokiapi::Invoker& client, CommonParams& params,
                                const std::string& query, P& p) {
  // Works for both request types because they share the Start, End, Query and BaseQuery fields.
  // The window must be set before it is read below. The bucket that was resolved is returned for
  // the caller's messages.
  TARVIX_RETURN_IF_ERROR(params.InitAt(opts.timing.now()));
  auto base = buildBaseQuery(opts, client, query, params.Bucket(), "");
  if (!base.ok()) return base.error();
  p.Start = logssdk::formatNano(params.fromTime.time);
  p.End = logssdk::formatNano(params.toTime.time);
  if (!query.empty()) p.Query.SetTo(query);
  if (!base->text.empty()) p.BaseQuery.SetTo(base->text);
  return base->bucket;
}

// Calls ErrorInfoToError, which differs from the errorInfoToError of finishQuery only in its first
// letter. This one takes no status and gives an ordinary error, with exit code 1 instead of 5.
Error listingError(const RunOptions& opts, const Error& err) {
  logssdk::ErrorInfo info = logssdk::ExtractError(err);
  return ErrorInfoToError(opts.ctx, info.message, info.traceID);
}

}  // namespace

Error Labels(const RunOptions& opts, lokiapi::Invoker& client, CommonParams& params, const std::string& query) {
  lokiapi::LabelsParams p;
  auto bucket = fillListing(opts, client, params, query, p);
  if (!bucket.ok()) return bucket.error();
  auto answer = client.Labels(opts.ctx, p);
  if (!answer.ok()) return listingError(opts, answer.error());
  const auto names = answer->Response.Data.value_or(std::vector<std::string>{});
  if (!names.empty()) {
    printValuesFormatted(opts, names, "labels");
  } else if (!bucket->empty()) {
    Println(opts, "No labels found in " + text::Quote(*bucket) + " bucket");
  } else {
    Println(opts, "No labels found");
  }
  return Error();
}

Error LabelValues(const RunOptions& opts, lokiapi::Invoker& client, const std::string& name, CommonParams& params,
                  const std::string& query) {
  lokiapi::LabelValuesParams p;
  auto bucket = fillListing(opts, client, params, query, p);
  if (!bucket.ok()) return bucket.error();
  // The name goes in as given; it is percent-encoded later, when the request path is made. It also
  // serves as the table header below.
  p.Name = name;
  auto answer = client.LabelValues(opts.ctx, p);
  if (!answer.ok()) return listingError(opts, answer.error());
  printValuesFormatted(opts, answer->Response.Data.value_or(std::vector<std::string>{}), name);
  return Error();
}

}  // namespace tarvix::o11y
