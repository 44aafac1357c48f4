// A fake of the log read API for tests: a loopback HTTP server that answers
// the query, label and label-value operations from a data set (streams with
// labels and entries, a matrix, a vector), records every request raw, and
// can be told to give any answer for a path instead.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "testing/logfake/loopback_server.h"

namespace tarvix::logfake {

using LabelMap = std::map<std::string, std::string>;

struct Entry {
  uint64_t ts = 0;  // nanoseconds since the Unix epoch
  std::string line;
};

struct StreamData {
  LabelMap labels;
  std::vector<Entry> entries;
};

struct Point {
  double t = 0;  // seconds since the Unix epoch
  std::string v;
};

struct SeriesData {
  LabelMap metric;
  std::vector<Point> points;
};

struct DataSet {
  std::vector<StreamData> streams;  // log queries, labels and label values
  std::vector<SeriesData> matrix;   // range queries with a step
  std::vector<SeriesData> vector;   // instant queries (first point of each)
  std::vector<std::string> warnings;  // sent with every query answer

  // Two streams of a few entries (app "api" and "web"), a matrix of one
  // series and a vector of one sample.
  static DataSet Example();
};

// An answer given in place of the data set's.
struct Reply {
  int status = 200;
  // An empty one is sent as a Content-Type header with an empty value (the
  // server sends one whenever there is a body).
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // How many requests it answers before it is used up; 0: every one.
  int times = 0;
};

// How the data set is served:
// - query_range without "step": the entries of the streams that match the
//   selectors in "query" and "base_query" ({name="value", name!="value"}),
//   with start <= time < end (decimal nanoseconds; an empty bound is open;
//   SetEndInclusive makes it start <= time <= end),
//   ordered by "direction" (default backward) and cut to "limit" (default
//   100) over all streams; each stream's entries in that order.
// - query_range with "step": the matrix, points with start <= t <= end.
// - query: the vector.
// - labels and label/{name}/values: the sorted names and values of the
//   matching streams that have entries in the range.
// A metric query (query_range with "step", query) selects by the first
// stream selector in its expression. The local variants of these paths are
// served the same way. A selector
// that does not parse gives status 400 with a JSON string body; an unknown
// path gives 404.
class LogServer {
 public:
  explicit LogServer(DataSet data = DataSet());
  // Stops serving before the data goes.
  ~LogServer() { Stop(); }

  Error Start() { return server_.Start(); }
  void Stop() { server_.Stop(); }
  std::string URL() const { return server_.URL(); }
  int port() const { return server_.port(); }

  // Answers requests whose path ends with path_suffix (for example
  // "/loki/api/v1/labels") with reply; "*" answers every path. The newest
  // reply that is not used up answers.
  void SetReply(std::string path_suffix, Reply reply);
  void ClearReplies();

  // Adds entries to a stream of the data set (a new stream when no stream
  // has these labels), for servers that receive logs while a client reads.
  void AddEntries(const LabelMap& labels, std::vector<Entry> entries);
  void SetEndInclusive(bool inclusive);

  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
  void ClearRequests() { server_.ClearRequests(); }

 private:
  void handle(const httplib::Request& req, httplib::Response& res);

  LoopbackServer server_;
  std::mutex mu_;
  DataSet data_;
  bool endInclusive_ = false;
  std::vector<std::pair<std::string, Reply>> replies_;
};

}  // namespace tarvix::logfake
