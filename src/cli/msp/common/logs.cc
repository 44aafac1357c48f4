/*
 * Reads the log lines of one resource over HTTP and prints them, once or continuously. The command
 * built by Logs parses the ID and fills a LogsImpl; Init has to come next, since it settles the
 * writer, the project and the time window that Run relies on. Run then loops over getLogBatch,
 * which sends one range query, lets logsFromJSON decode and sort the answer, and remembers the
 * newest time so that a following query starts just after it. Bad input, failed calls and
 * unreadable answers are wrapped in different clierrors kinds.
 */
#include "cli/msp/common/logs.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "base/http/curl_client.h"
#include "base/http/status_text.h"
#include "base/http/url.h"
#include "base/jsontext/parse.h"
#include "base/text/duration.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/tz/zone.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/http/round_tripper.h"
#include "cli/interrupt/interrupt.h"
#include "cli/logs/logfile.h"
#include "cli/o11y/time_input.h"
#include "cli/useragent/useragent.h"
#include "sdk/tvid/tvid.h"

namespace tarvix::msp::common {
namespace {

using json = nlohmann::json;
using std::chrono::nanoseconds;

// The log read endpoints of the default and of the testing installation.
constexpr const char* kLogsHost = "read.logging.api.tarvix.cloud";
constexpr const char* kTestingLogsHost = "read.logging.api.tarvix-testing.cloud";
// Compared with the whole routing code of an ID: aijob-e0tabc goes to the testing host,
// aijob-e00abc to the default one.
constexpr const char* kTestingRoutingCode = "e0t";

// Bounds one request, not the run: a follow may last for hours, as each batch gets a client with
// its own timeout.
constexpr auto kBatchTimeout = std::chrono::seconds(30);
constexpr auto kFollowWait = std::chrono::seconds(2);

// The member of an object whose key matches without regard to case; null
// when there is none.
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Only the object's key is lowered, so callers must pass key in lower case. When two keys
    // differ only by case, the first in iteration order wins.
    if (text::ToLower(it.key()) == key) return &it.value();
  }
  return nullptr;
}

// A list that is absent or null counts as empty; anything else but a list
// cannot be read.
Result<std::vector<json>> listAt(const json* value, std::string_view what) {
  if (value == nullptr || value->is_null()) return std::vector<json>{};
  if (!value->is_array()) return errors::New(fmt::format("{} is not a list", what));
  return value->get<std::vector<json>>();
}

// Reads the whole text as a decimal number or fails. from_chars stops at the first character it
// can't use, so the end position is checked as well: "12a" converts to 12 but is refused because
// end points at the "a". Leading spaces and a plus sign are refused too.
Result<int64_t> parseInt64(const std::string& s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range)
    return errors::New(fmt::format("parsing {}: value out of range", text::Quote(s)));
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) {
    return errors::New(fmt::format("parsing {}: invalid syntax", text::Quote(s)));
  }
  return v;
}

// Deps may come without a logger; the default one then takes its place, so callers can log without
// a null check.
log::Logger loggerOf(const cli::Deps& deps) { return deps.Logger ? *deps.Logger : cli::CreateDefaultLogger(); }

}  // namespace

// --- decoding and printing ---

Result<logs> logsFromJSON(std::string_view body) {
  auto parsed = jsontext::Parse(body);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "failed to unmarshal logs response");
  const json& doc = *parsed;
  const json* data = member(doc, "data");
  // A body without data or without result, such as {"data":{}}, gives an empty list and no error.
  // Only a result that is present and not a list is refused.
  auto streams = listAt(data == nullptr ? nullptr : member(*data, "result"), "result");
  if (!streams.ok()) return errors::Wrap(streams.error(), "failed to unmarshal logs response");
  logs out;
  for (const json& stream : *streams) {
    auto values = listAt(member(stream, "values"), "values");
    if (!values.ok()) return errors::Wrap(values.error(), "failed to unmarshal logs response");
    for (const json& line : *values) {
      // A line is [time, message], the time being a string of nanoseconds since the epoch. Further
      // elements are ignored.
      if (!line.is_array() || line.size() < 2) return errors::New("invalid log value format");
      // The type is checked before get<std::string>(), which throws on any other JSON type; the
      // same goes for the message below.
      if (!line[0].is_string()) {
        return errors::New("failed to unmarshal logs response: a log time is not a string");
      }
      auto nanos = parseInt64(line[0].get<std::string>());
      if (!nanos.ok()) return errors::Wrap(nanos.error(), "invalid log timestamp format");
      if (!line[1].is_string()) return errors::New("invalid log message format");
      out.push_back({TimePoint(nanoseconds(*nanos)), line[1].get<std::string>()});
    }
  }
  // Lines arrive grouped by stream, so they have to be merged by time. getLogBatch relies on this
  // order when it takes the last entry as the newest. The sort is stable: lines with equal times
  // keep the order of the answer.
  std::stable_sort(out.begin(), out.end(),
                   [](const logEntry& a, const logEntry& b) { return a.Timestamp < b.Timestamp; });
  return out;
}

void logs::Print(io::Writer& w, bool printTimestamp) const {
  for (const logEntry& e : *this) {
    // Compares the whole message before the line break is cut, so "empty message\n" is printed.
    if (e.Message == "empty message") continue;
    std::string_view message = e.Message;
    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    if (printTimestamp) {
      (void)w.Write(fmt::format("[{}] {}\n", tz::FormatRFC3339(e.Timestamp, tz::Zone::Local()), message));
    } else {
      (void)w.Write(std::string(message) + "\n");
    }
  }
}

// --- time inputs ---

Result<TimePoint> parseTime(const Context& ctx, std::string_view input, TimePoint defaultTime, bool endOfDay,
                            TimePoint now) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  const log::Logger logger = loggerOf(**deps);
  const std::string text(input);
  // Empty input returns the default as it is; endOfDay does not touch it.
  if (text.empty()) {
    logger.Debug("using default time", log::String("input_time", text),
                 log::String("result", tz::FormatRFC3339Nano(defaultTime, tz::Zone::UTC())));
    return defaultTime;
  }
  // The forms are tried in the order of kTimestampForms and the first that reads the text wins.
  // Durations come last, so 30m leaves one failed attempt per form in the debug log before it is
  // understood.
  for (o11y::TimestampForm form : o11y::kTimestampForms) {
    auto t = o11y::ReadTimestampAs(text, form, tz::Zone::UTC());
    const std::string layout(o11y::LayoutOf(form));
    if (!t) {
      logger.Debug("time parse attempt failed", log::String("input_time", text), log::String("format", layout));
      continue;
    }
    TimePoint result = t->time;
    // 24 hours less one nanosecond: as an end, 2023-11-14 means 23:59:59.999999999 of that day, so
    // the whole day is in the window. Inputs with a time of day are left alone.
    if (form == o11y::TimestampForm::kDate && endOfDay) result += nanoseconds(86'399'999'999'999);
    logger.Debug("time parse attempt succeeded", log::String("input_time", text), log::String("format", layout),
                 log::String("result", tz::FormatRFC3339Nano(result, tz::Zone::UTC())));
    return result;
  }
  auto d = text::ParseDuration(text);
  if (d.ok()) {
    const double seconds = std::chrono::duration<double>(*d).count();
    // A negative duration would point into the future. It is logged and falls through to the
    // invalid-argument error, while 0s passes and gives now.
    if (d->count() >= 0) {
      const TimePoint result = now - *d;
      logger.Debug("time parsed as duration", log::String("input_time", text),
                   log::Float64("duration_seconds", seconds),
                   log::String("result", tz::FormatRFC3339Nano(result, tz::Zone::UTC())));
      return result;
    }
    logger.Debug("invalid duration", log::String("input_time", text), log::Float64("duration_seconds", seconds));
  }
  return clierrors::NewInvalidArgumentError(errors::New(fmt::format("invalid time format: {}", text)));
}

// --- the run ---

Result<ResourceID> ParseResourceID(std::string_view text) {
  auto id = tvid::Parse(text);
  if (!id.ok()) return id.error();
  return ResourceID{id->Type.String(), id->RoutingCode.String(), id->Serialize()};
}

std::string logsHost(const ResourceID& id) {
  return id.RoutingCode == kTestingRoutingCode ? kTestingLogsHost : kLogsHost;
}

// Has to succeed before Run, which dereferences Writer and reads start and end. The project lookup
// comes first, so an unsupported type is reported before a bad time input.
Error LogsImpl::Init(const Context& ctx) {
  if (!Writer) Writer = io::Stdout();
  if (ParentID.empty()) {
    auto it = TvidTypeMap.find(ID.Type);
    if (it == TvidTypeMap.end()) {
      return clierrors::NewInvalidArgumentError(errors::New("unsupported application id type: " + ID.Type));
    }
    auto parent = it->second(ctx, ID);
    if (!parent.ok()) return clierrors::NewExtraCallError(parent.error());
    ParentID = *parent;
  }
  // The clock is read once, so both ends of the window are measured from the same instant: by
  // default exactly one hour lies between them.
  const TimePoint now = timing.now();
  auto from = parseTime(ctx, StartRaw, now - std::chrono::hours(1), false, now);
  if (!from.ok()) return from.error();
  start = *from;
  // A follow has no fixed end: EndRaw is not even parsed, and getLogBatch takes the current time
  // for each batch.
  if (!Follow) {
    auto to = parseTime(ctx, EndRaw, now, true, now);
    if (!to.ok()) return to.error();
    end = *to;
    // Equal times pass; only an end before the start is refused.
    if (end < start) return clierrors::NewInvalidArgumentError(errors::New("end time must be after start time"));
  }
  return Error();
}

Result<std::pair<logs, bool>> LogsImpl::getLogBatch(const Context& ctx, const ResourceID& id) {
  TimePoint from = start;
  TimePoint to = Follow ? timing.now() : end;
  // Backward makes the limit keep the newest lines of the window, which is what --tail asks for.
  // Once a follow has seen a line it reads forward, so the limit keeps the oldest unread lines and
  // the next batch goes on from there.
  std::string direction = "backward";
  if (Follow && haveLastLogTime) {
    // The start of a range query is inclusive; without the extra nanosecond the newest line would
    // be printed again with each batch.
    from = lastLogTime + nanoseconds(1);
    direction = "forward";
  }

  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  const log::Logger logger = loggerOf(**deps);
  auto token = (*deps)->BearerToken(ctx);
  if (!token.ok()) return clierrors::NewExtraCallError(token.error());

  // The project ID is one path segment, whatever it holds.
  std::string segment = ParentID == "." ? "%2E" : ParentID == ".." ? "%2E%2E" : http::PathEscape(ParentID);
  const std::string base = baseURLForTest.empty() ? "https://" + logsHost(id) : baseURLForTest;
  // The query's values are escaped as a selector's are; a valid ID reads
  // as it is.
  const std::string query = "{__bucket__=" + text::Quote(Bucket) + ", " + Label + "=" + text::Quote(id.Text) + "}";
  const std::vector<std::pair<std::string, std::string>> params = {
      {"direction", direction},
      {"end", std::to_string(to.time_since_epoch().count())},
      {"limit", std::to_string(Limit)},
      {"query", query},
      {"start", std::to_string(from.time_since_epoch().count())},
  };
  std::string encoded;
  for (const auto& [k, v] : params)
    encoded += (encoded.empty() ? "" : "&") + http::QueryEscape(k) + "=" + http::QueryEscape(v);

  http::Request req;
  req.method = "GET";
  req.url = base + "/projects/" + segment + "/loki/api/v1/query_range?" + encoded;
  req.headers.Set("Authorization", "Bearer " + token->Token);
  auto [userAgent, uaErr] = cli::UserAgent();
  // A failure here is only logged: the request goes out with whatever text came back, since logs
  // matter more than this header.
  if (uaErr) logger.Debug("build user agent", log::String("error", uaErr.Message()));
  req.headers.Set("User-Agent", userAgent);

  // A client per batch; the redirect rule of the HTTP layer keeps the token
  // on its origin and off plain http.
  http::CurlClientOptions options;
  options.timeout = kBatchTimeout;
  auto client = clihttp::NewRoundTripper(http::NewCurlClient(options), &logger);
  auto resp = client->Do(ctx, req);
  if (!resp.ok()) return clierrors::NewExtraCallError(errors::Wrap(resp.error(), "failed to send request"));
  const std::string status = http::StatusLine(resp->status);
  // Records the size of the body and not its text, which holds the user's log lines.
  logger.Debug("logs response", log::String("status", status),
               log::Int("body_size", static_cast<int64_t>(resp->body.size())));

  // Counts as an empty batch, not as a failure, so a follow can begin before the resource has
  // logged anything. lastLogTime stays unset or as it was, and the next query covers the same
  // start.
  if (resp->status == 404) {
    logger.Debug("got 404 from logs endpoint, assuming logs are pending or empty");
    return std::make_pair(logs{}, Follow);
  }
  // Any status but 200 and 404 is an error, other 2xx codes included. It counts as a failed call,
  // whereas a 200 with an unreadable body is an internal error.
  if (resp->status != 200) {
    errors::QuotedText message;
    message.Add(fmt::format("failed to get logs: status - {}, body - ", status)).Quote(resp->body);
    return clierrors::NewExtraCallError(errors::New(std::move(message)));
  }
  auto batch = logsFromJSON(resp->body);
  if (!batch.ok()) return clierrors::NewInternalError(errors::Wrap(batch.error(), "failed to parse logs"));
  // An empty batch must leave the remembered time alone: back() on an empty list is undefined, and
  // resetting the time would make a follow print old lines again.
  if (!batch->empty()) {
    lastLogTime = batch->back().Timestamp;
    haveLastLogTime = true;
  }
  return std::make_pair(std::move(*batch), Follow);
}

// Each round prints its batch before it decides whether to go on, so lines already read are shown
// even when Until then fails or the context ends.
Error LogsImpl::Run(const Context& ctx) {
  for (;;) {
    auto batch = getLogBatch(ctx, ID);
    if (!batch.ok()) return batch.error();
    batch->first.Print(*Writer, PrintTimestamp);
    if (!Follow) return Error();
    // A full batch means more lines may be waiting; --tail 0 never fills
    // one, so that it does not poll without a pause.
    if (Limit > 0 && static_cast<int64_t>(batch->first.size()) == Limit) continue;
    if (Until) {
      auto done = Until(ctx);
      if (!done.ok()) return done.error();
      if (*done) return Error();
    }
    // The sleep gives true when the context ended during the wait; its error, such as a
    // cancellation, becomes the result of the run.
    if (timing.sleep(ctx, kFollowWait)) return ctx.Err();
  }
}

// --- the command ---

command::CommandPtr Logs(std::string bucket, std::string label, std::map<std::string, ParentGetter> getters) {
  auto cmd = command::Command::New();
  cmd->use = "logs <id>";
  cmd->shortDesc = "Get logs for the specified application";
  cmd->args = command::ExactArgs(1);
  struct flags {
    int64_t tail = 100;
    std::string since, until;
    bool follow = false, timestamps = false;
  };
  // Shared by both closures below, because the flags are written and read long after this function
  // has returned.
  auto f = std::make_shared<flags>();
  cmd->SetLazyInit([f](command::Command& self) {
    auto& fs = self.Flags();
    fs.IntVar(&f->tail, "tail", "", 100, "Number of recent lines to show.");
    fs.StringVar(&f->since, "since", "", "", "Show logs since time (e.g., 1h, 30m, 2024-01-01), default is 1h.");
    fs.StringVar(&f->until, "until", "", "", "Show logs until time, default is current time.");
    fs.BoolVar(&f->follow, "follow", "", false, "Stream logs in real-time.");
    fs.BoolVar(&f->timestamps, "timestamps", "", false, "Additional timestamp for log messages.");
    // Init ignores the end time while following, so without this rule --until would be dropped
    // without a word.
    self.MarkFlagsMutuallyExclusive({"follow", "until"});
  });
  cmd->runE = [f, bucket = std::move(bucket), label = std::move(label), getters = std::move(getters)](
                  command::Command& self, const command::Args& args) -> Error {
    // The ID's type tells where its logs are kept: one that does not parse
    // has none.
    auto id = ParseResourceID(args[0]);
    if (!id.ok()) return clierrors::NewInvalidArgumentError(errors::Wrap(id.error(), "invalid id " + args[0]));
    // Built anew for each execution, so no remembered log time or window carries over. The
    // captured bucket, label and getters are copied, not moved, and stay usable for the next one.
    LogsImpl impl;
    impl.ID = *id;
    impl.Follow = f->follow;
    impl.Limit = f->tail;
    impl.StartRaw = f->since;
    impl.EndRaw = f->until;
    impl.Bucket = bucket;
    impl.Label = label;
    impl.TvidTypeMap = getters;
    impl.PrintTimestamp = f->timestamps;
    impl.Writer = self.OutOrStdout();
    Context ctx = self.GetContext();
    // While following, Ctrl-C and SIGTERM end the wait instead of the
    // process.
    std::unique_ptr<interrupt::Claim> claim;
    // The claim is declared outside this block so that it lives until Run has returned.
    if (impl.Follow) std::tie(ctx, claim) = interrupt::CancelOnInterrupt(ctx);
    TARVIX_RETURN_IF_ERROR(impl.Init(ctx));
    return impl.Run(ctx);
  };
  return cmd;
}

}  // namespace tarvix::msp::common
