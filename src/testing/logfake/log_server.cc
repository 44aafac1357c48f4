/*
 * Answers GET requests with log API JSON, built from a data set or taken from a reply the test has
 * set. One catch-all route leads to handle, which tries the replies first, then cuts the path down
 * to an operation name, parses the selectors and time bounds, and serves streams, a matrix, a
 * vector or label lists. The data set, the replies and the end-bound flag are shared with the
 * test's thread under one mutex, so they can be changed while a client reads. The helpers at the
 * top keep no state.
 */
#include "testing/logfake/log_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace tarvix::logfake {
namespace {

using json = nlohmann::ordered_json;

// One label condition; equal is false for "!=".
struct Matcher {
  std::string name, value;
  bool equal = true;
};

// Parses "{a="x", b!="y"}"; an empty text selects everything.
std::optional<std::vector<Matcher>> parseSelector(std::string_view s) {
  // Works on s itself, which shrinks from the front as the parser goes on. Only spaces and tabs
  // are skipped.
  auto skip = [&] {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  };
  std::vector<Matcher> out;
  skip();
  // No matchers means no condition, so blank text selects every stream; "{}" ends the same way.
  if (s.empty()) return out;
  if (s.front() != '{') return std::nullopt;
  s.remove_prefix(1);
  skip();
  while (!s.empty() && s.front() != '}') {
    Matcher m;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    while (!s.empty() && (std::isalnum(static_cast<unsigned char>(s.front())) || s.front() == '_')) {
      m.name += s.front();
      s.remove_prefix(1);
    }
    skip();
    if (m.name.empty()) return std::nullopt;
    // Only "!=" and "=" are known. "!~" fails here, and "=~" fails below because "~" stands where
    // the opening quote must be; both end as a 400.
    if (s.rfind("!=", 0) == 0) {
      m.equal = false;
      s.remove_prefix(2);
    } else if (!s.empty() && s.front() == '=') {
      s.remove_prefix(1);
    } else {
      return std::nullopt;
    }
    skip();
    if (s.empty() || s.front() != '"') return std::nullopt;
    s.remove_prefix(1);
    // The value runs to the next quote. A backslash has no special meaning, so a value cannot
    // contain a quote.
    size_t end = s.find('"');
    if (end == std::string_view::npos) return std::nullopt;
    m.value = std::string(s.substr(0, end));
    s.remove_prefix(end + 1);
    out.push_back(std::move(m));
    skip();
    // The comma may be followed by "}", so {a="x",} parses.
    if (!s.empty() && s.front() == ',') {
      s.remove_prefix(1);
      skip();
    }
  }
  // The text ran out before a closing "}".
  if (s.empty()) return std::nullopt;
  return out;  // anything after "}" (a pipeline) is ignored
}

// All matchers must hold, so an empty list matches everything. A missing label counts as an empty
// value: {x=""} and {x!="y"} both match a stream without x.
bool matches(const LabelMap& labels, const std::vector<Matcher>& matchers) {
  for (const Matcher& m : matchers) {
    auto it = labels.find(m.name);
    std::string have = it == labels.end() ? "" : it->second;
    // For app!="web" and a stream with app "api", the comparison is false and equal is false, so
    // the matcher holds; with app "web" it is true and the stream is refused.
    if ((have == m.value) != m.equal) return false;
  }
  return true;
}

// Nothing for empty text, which callers read as an open bound. Text without leading digits gives
// 0, not an open bound.
std::optional<uint64_t> parseNanos(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return std::strtoull(s.c_str(), nullptr, 10);
}

json labelsJSON(const LabelMap& labels) {
  // Starts as an object so that an empty label map is sent as {} and not null.
  json out = json::object();
  for (const auto& [k, v] : labels) out[k] = v;
  return out;
}

json pointJSON(const Point& p) { return json::array({p.t, p.v}); }

json success(json data) { return json{{"status", "success"}, {"data", std::move(data)}}; }

void sendJSON(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // dump throws on text that is not valid UTF-8, so log lines and labels in the data set must be
  // valid UTF-8.
  res.set_content(body.dump(), "application/json");
}

}  // namespace

DataSet DataSet::Example() {
  const uint64_t base = 1700000000000000000ull;
  DataSet d;
  // Entries of the two streams alternate, api at 0, 2 and 4 seconds and web at 1 and 3, so that
  // ordering and grouping across streams show in an answer. The tests count on these times.
  d.streams.push_back({{{"app", "api"}, {"level", "info"}},
                       {{base, "api started"}, {base + 2000000000, "GET /health 200"}, {base + 4000000000, "GET /v1 200"}}});
  d.streams.push_back({{{"app", "web"}, {"level", "error"}},
                       {{base + 1000000000, "render failed"}, {base + 3000000000, "upstream timeout"}}});
  d.matrix.push_back({{{"app", "api"}}, {{1700000000, "1"}, {1700000060, "3"}, {1700000120, "2"}}});
  d.vector.push_back({{{"app", "api"}}, {{1700000120, "2"}}});
  return d;
}

LogServer::LogServer(DataSet data) : data_(std::move(data)) {
  // The pattern takes every path, so unknown ones also reach handle. The route captures this.
  server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
}

void LogServer::SetReply(std::string path_suffix, Reply reply) {
  std::lock_guard<std::mutex> lock(mu_);
  // Appended, so the newest is last. An older reply for the same path stays and answers again once
  // the newer one is used up.
  replies_.emplace_back(std::move(path_suffix), std::move(reply));
}

void LogServer::ClearReplies() {
  std::lock_guard<std::mutex> lock(mu_);
  replies_.clear();
}

void LogServer::AddEntries(const LabelMap& labels, std::vector<Entry> entries) {
  std::lock_guard<std::mutex> lock(mu_);
  for (StreamData& s : data_.streams) {
    if (s.labels == labels) {
      // Appended as given, without sorting; handle sorts the hits for each query.
      s.entries.insert(s.entries.end(), entries.begin(), entries.end());
      return;
    }
  }
  data_.streams.push_back({labels, std::move(entries)});
}

void LogServer::SetEndInclusive(bool inclusive) {
  std::lock_guard<std::mutex> lock(mu_);
  endInclusive_ = inclusive;
}

void LogServer::handle(const httplib::Request& req, httplib::Response& res) {
  const std::string& path = req.path;
  // Held for the whole request, so an answer is built from one state of the data and replies.
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = replies_.rbegin(); it != replies_.rend(); ++it) {
    const std::string& suffix = it->first;
    // The size test comes first because the subtraction after it would wrap around for a path
    // shorter than the suffix.
    bool hit = suffix == "*" ||
               (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0);
    if (!hit) continue;
    Reply& r = it->second;
    res.status = r.status;
    for (const auto& [k, v] : r.headers) res.headers.emplace(k, v);
    res.set_content(r.body, r.content_type.c_str());
    // With times 1 the count reaches 0 and the reply goes; with times 0 it is not counted and
    // stays. next(it).base() is the forward iterator to the same element. Erasing ends the life of
    // r and it, so this comes after their last use.
    if (r.times > 0 && --r.times == 0) replies_.erase(std::next(it).base());
    return;
  }

  // Found anywhere in the path, so a base URL with a prefix works. 13 is the length of
  // "/loki/api/v1/".
  size_t api = path.find("/loki/api/v1/");
  std::string op = api == std::string::npos ? "" : path.substr(api + 13);
  if (op.rfind("local/", 0) == 0) op = op.substr(6);

  // A missing parameter and an empty one look the same to the code below.
  auto param = [&](const char* name) { return req.has_param(name) ? req.get_param_value(name) : std::string(); };
  auto answer = [&](json data) {
    json body = success(std::move(data));
    if (!data_.warnings.empty()) body["warnings"] = data_.warnings;
    sendJSON(res, 200, body);
  };
  // A metric query selects by the stream selector inside its expression.
  const bool metric = (op == "query_range" && req.has_param("step")) || op == "query";
  std::string queryText = param("query");
  // sum(rate({app="api"}[1m])) becomes {app="api"}[1m])), and the parser ignores what follows "}".
  // An expression without "{" is left whole and gets the 400.
  if (metric && queryText.find('{') != std::string::npos) queryText = queryText.substr(queryText.find('{'));
  std::optional<std::vector<Matcher>> selector = parseSelector(queryText);
  std::optional<std::vector<Matcher>> base = parseSelector(param("base_query"));
  if (!selector || !base) {
    sendJSON(res, 400, json("parse error: unsupported selector"));
    return;
  }
  // Joined into one list, so a stream must satisfy both selectors.
  selector->insert(selector->end(), base->begin(), base->end());
  std::optional<uint64_t> start = parseNanos(param("start"));
  std::optional<uint64_t> end = parseNanos(param("end"));
  auto inRange = [&](uint64_t ts) {
    return (!start || ts >= *start) && (!end || ts < *end || (endInclusive_ && ts == *end));
  };

  if (op == "query_range" && req.has_param("step")) {
    json result = json::array();
    for (const SeriesData& s : data_.matrix) {
      if (!matches(s.metric, *selector)) continue;
      json values = json::array();
      for (const Point& p : s.points) {
        // Seconds to nanoseconds in double, which near 1.7e18 steps by 256 ns. Both ends are
        // included here, whatever endInclusive_ says.
        double ns = p.t * 1e9;
        if ((start && ns < static_cast<double>(*start)) || (end && ns > static_cast<double>(*end))) continue;
        values.push_back(pointJSON(p));
      }
      // A matching series with no points in range is still sent, with empty values.
      result.push_back(json{{"metric", labelsJSON(s.metric)}, {"values", std::move(values)}});
    }
    answer(json{{"resultType", "matrix"}, {"result", std::move(result)}});
    return;
  }

  if (op == "query_range") {
    struct Hit {
      size_t stream, index;
      uint64_t ts;
    };
    std::vector<Hit> hits;
    for (size_t s = 0; s < data_.streams.size(); ++s) {
      if (!matches(data_.streams[s].labels, *selector)) continue;
      const auto& entries = data_.streams[s].entries;
      for (size_t i = 0; i < entries.size(); ++i) {
        if (inRange(entries[i].ts)) hits.push_back({s, i, entries[i].ts});
      }
    }
    std::string direction = param("direction").empty() ? "backward" : param("direction");
    bool forward = direction == "forward" || direction == "FORWARD";
    // Entries with equal times go by stream position in the data set, and within one stream the
    // stable sort keeps their stored order, in both directions.
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
      if (a.ts != b.ts) return forward ? a.ts < b.ts : a.ts > b.ts;
      return a.stream < b.stream;
    });
    size_t limit = param("limit").empty() ? 100 : std::strtoull(param("limit").c_str(), nullptr, 10);
    // Cut before grouping, so the limit counts entries over all streams, and a stream whose
    // entries all fall past it is left out.
    if (hits.size() > limit) hits.resize(limit);

    // Streams are sent in the order of their first hit; the map alone would give data set order.
    std::vector<size_t> order;
    std::map<size_t, json> values;
    for (const Hit& h : hits) {
      if (!values.count(h.stream)) {
        order.push_back(h.stream);
        values[h.stream] = json::array();
      }
      const Entry& e = data_.streams[h.stream].entries[h.index];
      values[h.stream].push_back(json::array({std::to_string(e.ts), e.line}));
    }
    json result = json::array();
    for (size_t s : order) {
      result.push_back(json{{"stream", labelsJSON(data_.streams[s].labels)}, {"values", std::move(values[s])}});
    }
    answer(json{{"resultType", "streams"}, {"result", std::move(result)}});
    return;
  }

  if (op == "query") {
    json result = json::array();
    for (const SeriesData& s : data_.vector) {
      // Time parameters play no part here. Series without points are skipped because front() needs
      // one.
      if (!matches(s.metric, *selector) || s.points.empty()) continue;
      result.push_back(json{{"metric", labelsJSON(s.metric)}, {"value", pointJSON(s.points.front())}});
    }
    answer(json{{"resultType", "vector"}, {"result", std::move(result)}});
    return;
  }

  bool labels = op == "labels";
  // 13 is "label/" plus "/values", so the name has at least one character. For "label/app/values",
  // 16 long, the name is the 3 characters from position 6: "app".
  bool values = op.rfind("label/", 0) == 0 && op.size() > 13 && op.compare(op.size() - 7, 7, "/values") == 0;
  if (labels || values) {
    std::string name = values ? op.substr(6, op.size() - 13) : "";
    std::set<std::string> found;
    for (const StreamData& s : data_.streams) {
      if (!matches(s.labels, *selector)) continue;
      // A stream without entries in range adds nothing, even when both bounds are open and it has
      // no entries at all.
      if (!std::any_of(s.entries.begin(), s.entries.end(), [&](const Entry& e) { return inRange(e.ts); })) continue;
      for (const auto& [k, v] : s.labels) {
        if (labels) found.insert(k);
        if (values && k == name) found.insert(v);
      }
    }
    // Does not go through answer, so warnings are not sent with label lists.
    sendJSON(res, 200, success(json(std::vector<std::string>(found.begin(), found.end()))));
    return;
  }

  sendJSON(res, 404, json("unknown path " + path));
}

}  // namespace tarvix::logfake
