/*
 * Turns one time window into a chain of range queries and hands the entries on page by page.
 * Options fill a FetchParams, NewFetchParams settles and checks it, and FetchStream runs the loop:
 * ask through queryWithRetry, parse, drop repeats, call the handler, move the window. The next
 * window normally starts or ends on the last instant read, so entries there may arrive twice; the
 * boundary saved from one page is what dedupe compares the next page with. ExtractError serves
 * callers that report a failed call.
 */
#include "o11y/logssdk/fetch.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"

namespace tarvix::logssdk {
namespace {

using std::chrono::nanoseconds;

// The identity of an entry across a page boundary.
struct dedupKey {
  int64_t nanos;
  std::string message;
  std::string level;
  std::string labels;

  // Orders keys for the std::set in dedupe. Every field takes part, since one left out would make
  // two different entries at an instant count as the same.
  friend bool operator<(const dedupKey& a, const dedupKey& b) {
    return std::tie(a.nanos, a.message, a.level, a.labels) < std::tie(b.nanos, b.message, b.level, b.labels);
  }
};

int64_t nanosOf(TimePoint t) { return t.time_since_epoch().count(); }

// name=value pairs by name, joined by ","; labels are a map, so already
// sorted.
std::string labelsText(const Entry& e) {
  // An absent label set and an empty one both give the empty text, so the key does not tell them
  // apart.
  std::string out;
  if (!e.Labels) return out;
  for (const auto& [name, value] : *e.Labels) {
    if (!out.empty()) out += ',';
    out += name + "=" + value;
  }
  return out;
}

dedupKey entryKey(const Entry& e) { return {nanosOf(e.Time), e.Message, e.Level, labelsText(e)}; }

// The entries at the end of a sorted page that share the last entry's
// instant, the last entry first.
std::vector<Entry> boundaryOf(const std::vector<Entry>& page) {
  std::vector<Entry> out;
  // The end test comes first, so an empty page never reaches back(). The reversed order does not
  // matter to dedupe, which uses the entries as a set.
  for (auto it = page.rbegin(); it != page.rend() && it->Time == page.back().Time; ++it) out.push_back(*it);
  return out;
}

// The page without the entries that repeat the previous page's boundary.
std::vector<Entry> dedupe(std::vector<Entry> page, const std::vector<Entry>& boundary) {
  if (boundary.empty() || page.empty()) return page;
  const TimePoint instant = boundary.front().Time;
  std::set<dedupKey> seen;
  for (const Entry& e : boundary) seen.insert(entryKey(e));
  std::vector<Entry> out;
  out.reserve(page.size());
  for (Entry& e : page) {
    // The time test comes first so that keys are built only for entries at the boundary instant.
    // seen does not grow here, so equal entries that are new in this page all stay.
    if (e.Time != instant || !seen.count(entryKey(e))) out.push_back(std::move(e));
  }
  return out;
}

bool retryable(const Error& err) {
  const auto* answer = errors::As<lokiapi::ErrorStatusCodeWithHeaders>(err);
  if (answer == nullptr) return false;
  const int s = answer->StatusCode;
  return s == 429 || s == 502 || s == 503 || s == 504;
}

Result<lokiapi::QueryResponseHeaders> queryWithRetry(const Context& ctx, const lokiapi::QueryRangeParams& q,
                                                     lokiapi::Invoker& client, const Timing& timing, int64_t maxRetries,
                                                     nanoseconds minWait, nanoseconds maxWait) {
  nanoseconds interval = minWait;
  for (int64_t retries = 0;; ++retries) {
    auto answer = client.QueryRange(ctx, q);
    if (answer.ok() || !retryable(answer.error())) return answer;
    if (retries >= maxRetries) {
      // A context that ended during the last attempt is reported as such, not as the server's
      // answer.
      if (Error done = ctx.Err()) return done;
      return answer;
    }
    // The draw spreads the wait around the interval: with 500 ms, a draw of 0 waits 250 ms and a
    // draw of 0.5 the full 500 ms.
    const auto wait =
        nanoseconds(static_cast<int64_t>(static_cast<double>(interval.count()) * (0.5 + timing.random())));
    if (timing.sleep(ctx, wait)) return ctx.Err();
    // Grows by half each time up to maxWait: 500 ms, 750 ms, 1125 ms and so on. The growth ignores
    // the draw, so jitter does not add up.
    interval = std::min(maxWait, nanoseconds(static_cast<int64_t>(static_cast<double>(interval.count()) * 1.5)));
  }
}

}  // namespace

// The option assigns from its captured copy instead of moving it out, so one option can be applied
// to several reads.
FetchParams::Option WithQuery(std::string query) {
  return [query = std::move(query)](FetchParams& p) { p.query = query; };
}
FetchParams::Option WithBaseQuery(std::string baseQuery) {
  return [baseQuery = std::move(baseQuery)](FetchParams& p) { p.baseQuery = baseQuery; };
}
FetchParams::Option WithDirection(lokiapi::Direction direction) {
  return [direction = std::move(direction)](FetchParams& p) { p.direction = direction; };
}
FetchParams::Option WithLimit(int64_t limit) {
  return [limit](FetchParams& p) { p.limit = limit; };
}
FetchParams::Option WithLocation(tz::Zone zone) {
  return [zone](FetchParams& p) { p.location = zone; };
}
FetchParams::Option WithRetry(int64_t maxRetries, nanoseconds minWait, nanoseconds maxWait) {
  return [=](FetchParams& p) {
    p.maxRetries = maxRetries;
    p.retryMinWait = minWait;
    p.retryMaxWait = maxWait;
  };
}
FetchParams::Option WithWarningHandler(std::function<void(const std::vector<std::string>&)> handler) {
  return [handler = std::move(handler)](FetchParams& p) { p.onWarnings = handler; };
}
FetchParams::Option WithTiming(Timing timing) {
  return [timing = std::move(timing)](FetchParams& p) { p.timing = timing; };
}

Result<FetchParams> NewFetchParams(std::shared_ptr<lokiapi::Invoker> client, tz::ZonedTime start, tz::ZonedTime end,
                                   std::vector<FetchParams::Option> options) {
  FetchParams p;
  p.client = std::move(client);
  p.start = start;
  p.end = end;
  // A later option overrides an earlier one, and the checks below see only the final values.
  for (const auto& option : options) option(p);

  if (!p.client) return errors::New("client is required");
  if (p.query.empty() && p.baseQuery.empty()) return errors::New("at least one of query or base_query is required");
  // kNoTime is the smallest time point, so a missing start would pass the order check below; it
  // has to be caught here.
  if (p.start.time == kNoTime) return errors::New("start is required");
  if (p.end.time == kNoTime) return errors::New("end is required");
  if (!(p.start.time < p.end.time)) {
    return errors::New(fmt::format("start ({}) must be before end ({})", tz::FormatDefault(p.start.time, p.start.zone),
                                   tz::FormatDefault(p.end.time, p.end.zone)));
  }
  if (p.limit < 1) p.limit = 100;
  if (p.limit > kMaxLimit) return errors::New(fmt::format("limit {} exceeds maximum {}", p.limit, kMaxLimit));
  // FetchStream divides by the page size, so it must not stay at zero.
  if (p.pageSize < 1 || p.pageSize > kMaxPageSize) p.pageSize = kMaxPageSize;
  if (p.maxRetries < 0) p.maxRetries = 0;
  return p;
}

// start and end close in on what is still unread, while p.limit minus delivered is what may still
// be handed on. The read ends without error on an empty page, on a reached limit, when the window
// can no longer move, or after the last allowed page. With a limit of 2500 and no repeats it asks
// for 1000, 1000 and 500 entries.
Error FetchStream(const Context& ctx, FetchParams p, const std::function<Error(const std::vector<Entry>&)>& handler) {
  const bool forward = IsForward(p.direction);
  TimePoint start = p.start.time, end = p.end.time;
  int64_t delivered = 0;
  std::vector<Entry> previousBoundary;
  const int64_t maxPages = kMaxLimit / p.pageSize;

  for (int64_t page = 0; page < maxPages; ++page) {
    if (Error done = ctx.Err()) return done;
    const int64_t n = std::min(p.limit - delivered, p.pageSize);
    if (n < 1) return Error();

    lokiapi::QueryRangeParams q;
    q.Start = formatNano(start);
    q.End = formatNano(end);
    q.Limit.SetTo(n);
    q.Direction.SetTo(p.direction);
    if (!p.query.empty()) q.Query.SetTo(p.query);
    if (!p.baseQuery.empty()) q.BaseQuery.SetTo(p.baseQuery);
    auto answer = queryWithRetry(ctx, q, *p.client, p.timing, p.maxRetries, p.retryMinWait, p.retryMaxWait);
    if (!answer.ok()) return errors::Wrap(answer.error(), fmt::format("page {}", page));
    const lokiapi::QueryResponse& body = answer->Response;
    if (body.Status != "success") {
      return errors::New(fmt::format("page {}: unexpected status {}", page, text::Quote(body.Status)));
    }
    // Warnings go out before parsing, so they arrive even when the page is empty or its data fails
    // to parse.
    if (p.onWarnings && body.Warnings && !body.Warnings->empty()) p.onWarnings(*body.Warnings);

    auto parsed = ParseLogEntries(p.direction, p.location, body.Data);
    if (!parsed.ok()) return errors::Wrap(parsed.error(), fmt::format("page {}", page));
    if (parsed->Entries.empty()) return Error();

    // The boundary must be copied before the entries are moved out in the next statement. The
    // page's oldest and newest times are separate members and stay valid after the move.
    std::vector<Entry> boundary = boundaryOf(parsed->Entries);
    std::vector<Entry> fresh =
        page == 0 ? std::move(parsed->Entries) : dedupe(std::move(parsed->Entries), previousBoundary);
    if (!fresh.empty()) {
      TARVIX_RETURN_IF_ERROR(handler(fresh));
      delivered += static_cast<int64_t>(fresh.size());
    }
    if (delivered >= p.limit) return Error();

    if (!fresh.empty()) {
      // The boundary instant stays inside the next window; its entries come
      // back there and are dropped as repeats.
      previousBoundary = std::move(boundary);
      // The window only shrinks: an entry outside it cannot push start back or end forward.
      if (forward && parsed->NewestTimestamp > start) start = parsed->NewestTimestamp;
      if (!forward && parsed->OldestTimestamp < end) end = parsed->OldestTimestamp;
    } else if (forward) {
      // The whole page repeated the boundary: more entries share that
      // instant than a page holds, so step past it. No time comes after the
      // last instant a time point holds (a reply may name it).
      if (parsed->NewestTimestamp == TimePoint::max()) return Error();
      const TimePoint t = parsed->NewestTimestamp + nanoseconds(1);
      // Without progress the same query would repeat, so the read ends.
      if (!(t > start)) return Error();
      start = t;
    } else {
      const TimePoint t = parsed->OldestTimestamp - nanoseconds(1);
      if (!(t < end)) return Error();
      end = t;
    }
  }
  return Error();
}

std::string formatNano(TimePoint t) { return std::to_string(nanosOf(t)); }

nanoseconds DefaultStep(TimePoint start, TimePoint end, int points) {
  constexpr nanoseconds kMin = std::chrono::milliseconds(2);
  const nanoseconds d = end - start;
  if (d <= nanoseconds::zero() || points <= 0) return kMin;
  return std::max(kMin, d / points);
}

std::string bodyEcho(std::string_view body) {
  body = text::TrimSpace(body);
  // The limit and the reported length both count the trimmed bytes.
  if (body.size() <= kBodyEchoLimit) return std::string(body);
  return fmt::format("{}... ({} bytes in all)", text::TruncateUTF8Bytes(body, kBodyEchoLimit), body.size());
}

ErrorInfo ExtractError(const Error& err) {
  if (const auto* answer = errors::As<lokiapi::ErrorStatusCodeWithHeaders>(err)) {
    std::string trace;
    if (answer->TraceID.Set) {
      trace = answer->TraceID.Value;
    } else if (answer->XTraceID.Set) {
      trace = answer->XTraceID.Value;
    }
    return {answer->StatusCode, answer->Response, trace};
  }
  // From here on status stays 0: no error answer was found in err.
  if (const auto* body = errors::As<lokiapi::DecodeBodyError>(err)) {
    return {0, bodyEcho(body->Body()), ""};
  }
  if (const auto* type = errors::As<UnexpectedResultTypeError>(err)) {
    return {0, "unexpected result type: " + type->Type, ""};
  }
  return {0, err.Message(), ""};
}

}  // namespace tarvix::logssdk
