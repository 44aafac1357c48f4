// The `logs <id>` command of the managed AI resources (jobs, endpoints,
// Workbays) and the machinery behind it: find the project that holds the
// resource, read batches of its log lines from the log read API with a
// direct range query, print them and, when asked, follow new ones.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"
#include "o11y/logssdk/timing.h"

namespace tarvix::msp::common {

using text::TimePoint;

// A resource ID: the parts this package reads, and its text form. (The
// resource-ID type itself cannot be named here: its namespace shares the
// name of a schema option that the services' message headers declare, and
// the callers of this package include those.)
struct ResourceID {
  std::string Type;         // "aijob"
  std::string RoutingCode;  // "e00"
  std::string Text;         // the whole ID
};

// Parses a resource ID; the errors are those of the resource-ID parser.
Result<ResourceID> ParseResourceID(std::string_view text);

// Finds the parent ID (the project) of a resource.
using ParentGetter = std::function<Result<std::string>(const Context& ctx, const ResourceID& id)>;

struct logEntry {
  TimePoint Timestamp;
  std::string Message;
};

struct logs : std::vector<logEntry> {
  // One line per entry, oldest first: "[<RFC 3339 time>] <message>" with
  // timestamps, the message alone without; "empty message" lines are left
  // out and one trailing line break of a message is dropped. Write errors
  // are ignored.
  void Print(io::Writer& w, bool printTimestamp) const;
};

// The lines of a range query's answer, sorted oldest first. Errors: "failed
// to unmarshal logs response: %w", "invalid log value format", "invalid log
// timestamp format: %w", "invalid log message format".
Result<logs> logsFromJSON(std::string_view body);

// One run of the logs command. A caller that fills it itself sets ID,
// Bucket, Label, TvidTypeMap and Limit (and may set the rest), calls Init
// once, then Run.
struct LogsImpl {
  ResourceID ID;
  std::string ParentID;  // set: no lookup
  bool Follow = false;
  int64_t Limit = 100;  // lines per batch (--tail)
  std::string StartRaw, EndRaw;
  std::string Bucket, Label;
  std::map<std::string, ParentGetter> TvidTypeMap;  // resource type → its parent getter
  bool PrintTimestamp = false;
  std::shared_ptr<io::Writer> Writer;  // null: standard output
  // Asked between batches when following: true ends the run.
  std::function<Result<bool>(const Context&)> Until;

  // The clock and the waits; tests replace them.
  logssdk::Timing timing = logssdk::Timing::Real();
  // The scheme and host requests go to instead of the fixed log read
  // endpoint; only tests set it.
  std::string baseURLForTest;

  // Finds the project, reads the time inputs into a window.
  Error Init(const Context& ctx);
  // Fetches and prints batches: one without Follow; with it, until the
  // context ends (its error), Until says done, or a batch fails.
  Error Run(const Context& ctx);

  // One batch of lines, and whether to go on (Follow).
  Result<std::pair<logs, bool>> getLogBatch(const Context& ctx, const ResourceID& id);

 private:
  TimePoint lastLogTime;
  bool haveLastLogTime = false;
  TimePoint start, end;
};

// The host of the log read endpoint that holds the resource's logs.
std::string logsHost(const ResourceID& id);

// The time inputs of these commands: "" is the default; an RFC 3339
// timestamp, a date and time, or a date (read in UTC; with endOfDay its last
// nanosecond); or a duration without day units (that long before now). Any
// other text is the invalid-argument error "invalid time format: %s". The
// steps are logged at debug level.
Result<TimePoint> parseTime(const Context& ctx, std::string_view text, TimePoint defaultTime, bool endOfDay,
                            TimePoint now);

// `logs <id>` for the bucket, the label that holds the resource ID and the
// resource types it serves.
command::CommandPtr Logs(std::string bucket, std::string label, std::map<std::string, ParentGetter> getters);

}  // namespace tarvix::msp::common
