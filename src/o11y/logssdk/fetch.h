// Paged reading of the log entries of a time window through the log API's
// range query: the window moves after each page, entries that two
// neighbouring pages both return are handed on once, overload and gateway
// answers are retried with back-off, and a total limit ends the read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/tz/zone.h"
#include "o11y/logssdk/entries.h"
#include "o11y/logssdk/timing.h"
#include "o11y/lokiapi/client.h"

namespace tarvix::logssdk {

inline constexpr int64_t kMaxLimit = 10'000'000;
inline constexpr int64_t kMaxPageSize = 1000;

// The settings of one paged read; made by NewFetchParams only.
class FetchParams {
 public:
  using Option = std::function<void(FetchParams&)>;

 private:
  friend Result<FetchParams> NewFetchParams(std::shared_ptr<lokiapi::Invoker>, tz::ZonedTime, tz::ZonedTime,
                                            std::vector<Option>);
  friend Error FetchStream(const Context&, FetchParams, const std::function<Error(const std::vector<Entry>&)>&);
  friend Option WithQuery(std::string);
  friend Option WithBaseQuery(std::string);
  friend Option WithDirection(lokiapi::Direction);
  friend Option WithLimit(int64_t);
  friend Option WithLocation(tz::Zone);
  friend Option WithRetry(int64_t, std::chrono::nanoseconds, std::chrono::nanoseconds);
  friend Option WithWarningHandler(std::function<void(const std::vector<std::string>&)>);
  friend Option WithTiming(Timing);

  std::shared_ptr<lokiapi::Invoker> client;
  std::string query;
  std::string baseQuery;
  tz::ZonedTime start;
  tz::ZonedTime end;
  lokiapi::Direction direction = "backward";
  int64_t limit = 100;
  int64_t pageSize = kMaxPageSize;
  std::optional<tz::Zone> location;
  int64_t maxRetries = 3;
  std::chrono::nanoseconds retryMinWait = std::chrono::milliseconds(500);
  std::chrono::nanoseconds retryMaxWait = std::chrono::seconds(5);
  std::function<void(const std::vector<std::string>&)> onWarnings;
  Timing timing = Timing::Real();
};

// Sent as "query" when not empty.
FetchParams::Option WithQuery(std::string query);
// Sent as "base_query" when not empty.
FetchParams::Option WithBaseQuery(std::string baseQuery);
// Only "forward" and "FORWARD" read forward.
FetchParams::Option WithDirection(lokiapi::Direction direction);
// The most entries handed on in all: 1 to 10,000,000; below 1 means 100.
FetchParams::Option WithLimit(int64_t limit);
// The zone entry times are shown in (UTC without one).
FetchParams::Option WithLocation(tz::Zone zone);
// Retries of one page after its first attempt, the first back-off and the
// largest one.
FetchParams::Option WithRetry(int64_t maxRetries, std::chrono::nanoseconds minWait, std::chrono::nanoseconds maxWait);
// Receives each page's warnings.
FetchParams::Option WithWarningHandler(std::function<void(const std::vector<std::string>&)> handler);
// The waits and random draws of the back-off.
FetchParams::Option WithTiming(Timing timing);

// The instant that stands for "no time": start and end must be given.
inline constexpr TimePoint kNoTime = TimePoint::min();

// Applies the options in order, then checks: "client is required", "at
// least one of query or base_query is required", "start is required", "end
// is required", "start (%s) must be before end (%s)", "limit %d exceeds
// maximum %d".
Result<FetchParams> NewFetchParams(std::shared_ptr<lokiapi::Invoker> client, tz::ZonedTime start, tz::ZonedTime end,
                                   std::vector<FetchParams::Option> options = {});

// Reads the window page by page (at most 1000 entries a page, at most
// 10,000,000 / 1000 pages) and hands each page's new entries, never an empty
// list, to handler, whose error ends the read unchanged. Request and parsing
// failures come back as "page %d: <cause>" with the cause reachable; a
// finished context as its error.
Error FetchStream(const Context& ctx, FetchParams params,
                  const std::function<Error(const std::vector<Entry>&)>& handler);

// The signed nanoseconds since the Unix epoch in decimal: the form of every
// time the reader sends.
std::string formatNano(TimePoint t);

// (end - start) / points, at least 2 ms; 2 ms for an empty window or no
// points.
std::chrono::nanoseconds DefaultStep(TimePoint start, TimePoint end, int points);

struct ErrorInfo {
  int status = 0;
  std::string message;
  std::string traceID;
};

// What to show of a failed log API call: an error answer's status, body and
// trace ID ("Trace-Id", else "X-Trace-Id"); an undecodable body's text
// (bodyEcho); "unexpected result type: %s"; or the failure's own text.
ErrorInfo ExtractError(const Error& err);

// An undecodable body can be anything that answered (a proxy's HTML page, a
// binary stream): its start tells what it was, the rest would only flood the
// error report. Longer bodies are cut, without splitting a character, and
// say how long they were: "<start>... (409600 bytes in all)".
inline constexpr size_t kBodyEchoLimit = 300;
std::string bodyEcho(std::string_view body);

}  // namespace tarvix::logssdk
