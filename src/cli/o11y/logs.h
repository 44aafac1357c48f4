// Running a log query for a command and printing its entries: once over the
// window, or without end in follow mode; and what the metric and label
// listings share with it (bucket choice, base query, output format,
// warnings).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/o11y/params.h"
#include "o11y/logssdk/entries.h"
#include "o11y/logssdk/timing.h"
#include "o11y/lokiapi/client.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command
namespace tarvix::cli {
class OutputFormat;
}  // namespace tarvix::cli

namespace tarvix::o11y {

// The page on the query language that the help of query arguments points to.
inline constexpr const char* kQueryLanguageDocsURL = "https://docs.tarvix.cloud/observability/logs/logql";

// Everything a log command takes from around it; OptionsFromCommand fills it
// from the command, tests by hand.
struct RunOptions {
  Context ctx;
  std::shared_ptr<io::Writer> out;
  std::shared_ptr<io::Writer> err;
  bool color = false;
  // The --format value when it was given on the command line; without it
  // the log commands print text, whatever the default format.
  std::shared_ptr<const cli::OutputFormat> format;
  // --retries: retries of a page after its first attempt.
  uint64_t retries = 3;
  logssdk::Timing timing = logssdk::Timing::Real();
  // Lets the user pick one of the items; their index.
  std::function<Result<int>(std::string_view label, const std::vector<std::string>& items)> selectItem;
  // A context that Ctrl-C and SIGTERM cancel while the returned holder
  // lives; none leaves ctx as it is.
  std::function<std::pair<Context, std::shared_ptr<void>>(const Context&)> cancelOnInterrupt;
};

// One line to the command's output; a closed output is not the command's fault.
void Println(const RunOptions& opts, std::string_view text);

RunOptions OptionsFromCommand(command::Command& cmd);

// "json", "yaml", "jsonpath", "table" or "text".
std::string outputFormat(const RunOptions& opts);

// FollowLogs with --follow, else PrintLogs.
Error Run(const RunOptions& opts, const std::shared_ptr<lokiapi::Invoker>& client, Params& params,
          const std::string& query, const std::string& resourceID);
// Reads [--since, --until] page by page, printing each page as it comes,
// then "Total: N" or that nothing was found (not for json and yaml).
Error PrintLogs(const RunOptions& opts, const std::shared_ptr<lokiapi::Invoker>& client, Params& params,
                const std::string& query, const std::string& resourceID);
// Polls every 5 s for entries newer than the newest printed, until the
// context ends (success) or a read fails.
Error FollowLogs(const RunOptions& opts, const std::shared_ptr<lokiapi::Invoker>& client, Params& params,
                 const std::string& query, const std::string& resourceID);

struct BaseQuery {
  std::string text;    // {__bucket__="b",sp_resource_id="r"}, or {}
  std::string bucket;  // the bucket used, maybe empty
};
// The base query of the bucket and resource; without a bucket, and unless
// the query names __bucket__ itself, the bucket is chosen first.
Result<BaseQuery> buildBaseQuery(const RunOptions& opts, lokiapi::Invoker& client, const std::string& query,
                                 const std::string& bucket, const std::string& resourceID);
// The project's only bucket, or the one the user picks of several.
Result<std::string> chooseBucket(const RunOptions& opts, lokiapi::Invoker& client);

// Prints entries in one output format; keeps what must carry over from one
// page to the next (the YAML document separator). Whether the output is a
// terminal is asked once; each call's text goes out in one write, before the
// call returns, so nothing waits in a buffer while following pauses or when
// the command ends.
class logPrinter {
 public:
  logPrinter(const RunOptions& opts, std::string format);
  // One table per call for "table"; one document per entry for json, yaml
  // and jsonpath; one line per entry otherwise.
  void printFormattedLogs(const std::vector<logssdk::Entry>& entries);

 private:
  void printTable(const std::vector<logssdk::Entry>& entries);
  // The server's text as it may go out: its control characters escaped on a
  // terminal. The CLI's own styling (the level's colour) is added after.
  std::string serverText(std::string_view text) const;

  const RunOptions& opts_;
  std::string format_;
  bool terminal_ = false;
  bool documentWritten_ = false;
};

// The server's warnings of one run, without repeats, in the order seen.
class warningCollector {
 public:
  void add(const std::vector<std::string>& warnings);
  // Prints "Warning: <text>" per warning on the error stream and empties
  // the list.
  void print(const RunOptions& opts);

 private:
  std::vector<std::string> warnings_;
};
void printWarnings(const RunOptions& opts, const std::vector<std::string>& warnings);

// The failed call's message as an internal error, its trace ID recorded for
// the error report.
Error errorInfoToError(const Context& ctx, int status, const std::string& message, const std::string& traceID);

}  // namespace tarvix::o11y
