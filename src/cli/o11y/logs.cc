/*
 * Reads a project's logs and prints them, either once for a period or by polling until the user
 * stops. Run picks PrintLogs or FollowLogs; both initialize the period, settle the bucket and base
 * query, and stream pages of entries into a logPrinter. Service warnings are gathered by a
 * warningCollector during a fetch and written to the error stream afterwards. RunOptions carries
 * the streams, clock, prompt and interrupt hook, so the reading code takes these from its caller.
 */
#include "cli/o11y/logs.h"

#include <fmt/format.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/table/style.h"
#include "base/table/table.h"
#include "base/term/terminal.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/command/command.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/prompt/select.h"
#include "cli/interrupt/interrupt.h"
#include "cli/o11y/http_client.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "o11y/logssdk/fetch.h"
#include "o11y/logssdk/selector.h"

namespace tarvix::o11y {

void Println(const RunOptions& opts, std::string_view text) { (void)output::WriterPrintln(*opts.out, text); }

namespace {

using logssdk::Entry;
using std::chrono::nanoseconds;

// The pause between two polls when following; the two values below bound the wait between retries
// inside a single fetch.
constexpr auto kFollowInterval = std::chrono::seconds(5);
constexpr auto kRetryMinWait = std::chrono::milliseconds(500);
constexpr auto kRetryMaxWait = std::chrono::seconds(3);


void warn(const RunOptions& opts, std::string_view text) {
  output::PrintWarn(*opts.err, opts.color, std::string(text));
}

// A cancelled context counts as the user's own stop, which endOf turns into success.
bool isCancellation(const Error& err) { return errors::Is(err, ContextCanceledError()); }

// The end of a finished context: success when it was cancelled (the user
// stopped following), its error otherwise (a deadline).
Error endOf(const Context& ctx) {
  Error done = ctx.Err();
  return isCancellation(done) ? Error() : done;
}

// The fetch settings both read modes share.
std::vector<logssdk::FetchParams::Option> fetchOptions(const RunOptions& opts, const Params& params,
                                                       const BaseQuery& base, const std::string& query,
                                                       warningCollector& warnings) {
  // The warning handler holds the collector by reference, so the collector must outlive every
  // fetch made with these options. Limit and direction are left out because the two read modes set
  // them differently.
  return {logssdk::WithBaseQuery(base.text),
          logssdk::WithQuery(query),
          logssdk::WithLocation(params.location),
          // Saturated: a value past the signed range would read as negative,
          // which means no retry at all.
          logssdk::WithRetry(static_cast<int64_t>(std::min<uint64_t>(opts.retries, INT64_MAX)), kRetryMinWait,
                             kRetryMaxWait),
          logssdk::WithWarningHandler([&warnings](const std::vector<std::string>& w) { warnings.add(w); }),
          logssdk::WithTiming(opts.timing)};
}

// The ordered JSON type keeps insertion order, so the keys print as timestamp, message, level and
// labels. An entry without labels has no "labels" key at all, rather than an empty object.
nlohmann::ordered_json entryJSON(const Entry& e) {
  logssdk::JSONEntry j = e.JSON();
  nlohmann::ordered_json out;
  out["timestamp"] = j.timestamp;
  out["message"] = j.message;
  // The cast hands the JSON library a plain string instead of the level's own type.
  out["level"] = static_cast<const std::string&>(j.level);
  if (!j.labels.empty()) {
    nlohmann::ordered_json labels = nlohmann::ordered_json::object();
    for (const auto& [k, v] : j.labels) labels[k] = v;
    out["labels"] = std::move(labels);
  }
  return out;
}

}  // namespace

RunOptions OptionsFromCommand(command::Command& cmd) {
  RunOptions opts;
  opts.ctx = cmd.GetContext();
  opts.out = cmd.OutOrStdout();
  opts.err = cmd.ErrOrStderr();
  opts.color = cli::ColorEnabled();
  auto flag = cmd.Flag("format");
  // The format is taken over only when the flag was given. Otherwise it stays unset, and
  // outputFormat then answers "text" whatever default the global flags hold.
  if (flag && flag->changed) opts.format = cli::GlobalFlags().Format;
  opts.retries = cli::GlobalFlags().Retries;
  auto in = cmd.InOrStdin();
  auto out = cmd.OutOrStdout();
  const bool color = opts.color;
  // The streams and color are captured by value, because the callback is called after this
  // function's locals are gone.
  opts.selectItem = [in, out, color](std::string_view label, const std::vector<std::string>& items) {
    return interactive::SelectItem(interactive::Streams{in, out, color}, label, items);
  };
  opts.cancelOnInterrupt = [](const Context& ctx) -> std::pair<Context, std::shared_ptr<void>> {
    auto [child, claim] = interrupt::CancelOnInterrupt(ctx);
    // Turning the claim into a shared_ptr<void> hides its type from RunOptions but keeps its
    // deleter, so dropping the last copy still releases it.
    return {child, std::shared_ptr<void>(std::move(claim))};
  };
  return opts;
}

std::string outputFormat(const RunOptions& opts) { return opts.format ? opts.format->Kind() : "text"; }

// The trace ID is recorded in the context's header container first, then the message is wrapped as
// an internal error. The status plays no part in the result.
Error errorInfoToError(const Context& ctx, int /*status*/, const std::string& message, const std::string& traceID) {
  return clierrors::NewInternalError(ErrorInfoToError(ctx, message, traceID));
}

// --- bucket and base query ---

Result<std::string> chooseBucket(const RunOptions& opts, lokiapi::Invoker& client) {
  // Buckets are listed as the values of the "__bucket__" label. A single one is taken without
  // asking; only a choice between several reaches the prompt.
  lokiapi::LabelValuesParams p;
  p.Name = "__bucket__";
  auto answer = client.LabelValues(opts.ctx, p);
  if (!answer.ok()) return clierrors::NewExtraCallError(errors::Wrap(answer.error(), "get buckets error"));
  const lokiapi::Values& values = answer->Response;
  // The call can succeed while the answer itself reports a failure, so the status in the body is
  // checked too.
  if (values.Status != "success") {
    return clierrors::NewExtraCallError(errors::New("not success status: " + values.Status));
  }
  // A missing list is treated like an empty one, and both end as "no buckets found".
  const std::vector<std::string> names = values.Data.value_or(std::vector<std::string>{});
  if (names.empty()) return clierrors::NewExtraCallError(errors::New("no buckets found"));
  if (names.size() == 1) return names.front();

  auto chosen = opts.selectItem ? opts.selectItem("Choose bucket", names)
                                : Result<int>(errors::New("no prompt to choose a bucket with"));
  // The prompt's own failure is kept inside: its end of input ("^D") exits
  // as every prompt's does (2), Ctrl-C as an interrupt (130).
  if (!chosen.ok()) return clierrors::NewCancelledByUserError(chosen.error());
  // The index is checked by at(): a negative one becomes a huge size_t and throws instead of
  // reading outside the list.
  return names.at(static_cast<size_t>(*chosen));
}

// Builds the label selector that goes with the user's query. Bucket "app" and resource "r1" give
// two equality matchers, on "__bucket__" and "sp_resource_id"; an empty value adds none. The
// bucket is returned as well, so that PrintLogs can name it when nothing is found.
Result<BaseQuery> buildBaseQuery(const RunOptions& opts, lokiapi::Invoker& client, const std::string& query,
                                 const std::string& bucket, const std::string& resourceID) {
  std::string chosen = bucket;
  // A plain text search: any mention of "__bucket__" in the query means the user selects buckets
  // there. No prompt is shown then, and the returned bucket stays empty.
  if (chosen.empty() && query.find("__bucket__") == std::string::npos) {
    auto b = chooseBucket(opts, client);
    if (!b.ok()) return b.error();
    chosen = *b;
  }
  logssdk::LabelSelector selector;
  if (!chosen.empty()) selector.Matchers.push_back({"__bucket__", logssdk::kMatchEqual, chosen});
  if (!resourceID.empty()) selector.Matchers.push_back({"sp_resource_id", logssdk::kMatchEqual, resourceID});
  return BaseQuery{selector.String(), chosen};
}

// --- printing ---

logPrinter::logPrinter(const RunOptions& opts, std::string format)
    : opts_(opts), format_(std::move(format)), terminal_(term::IsTerminal(opts.out->Fd())) {}

// Log text can hold control characters that a terminal would act on, so they are escaped there. A
// file or pipe gets the text unchanged.
std::string logPrinter::serverText(std::string_view text) const {
  return terminal_ ? text::EscapeControls(text) : std::string(text);
}

// Called once per fetched page. Except for tables, the page is gathered in one string and written
// with a single call.
void logPrinter::printFormattedLogs(const std::vector<Entry>& entries) {
  if (format_ == "table") {
    printTable(entries);
    return;
  }
  std::string page;
  if (format_ == "json" || format_ == "yaml" || format_ == "jsonpath") {
    for (const Entry& e : entries) {
      // The format is set whenever one of these kinds is reached, since outputFormat gives "text"
      // without it. An entry that cannot be marshalled is left out and the rest of the page goes
      // on.
      auto text = output::MarshalOutput(entryJSON(e), false, *opts_.format);
      if (!text.ok()) continue;
      // One YAML stream: the documents are separated, never run together.
      if (format_ == "yaml" && documentWritten_) page += "---\n";
      // Kept in the printer and not per page, so the first document of a later page is still
      // separated from the last one before it.
      documentWritten_ = true;
      page += serverText(*text);
      page += '\n';
    }
  } else {
    for (const Entry& e : entries) {
      page += e.Level.Mark(opts_.color);
      page += ' ';
      page += tz::FormatShort(e.Time, e.Zone);
      page += " | ";
      page += serverText(e.Message);
      page += '\n';
    }
  }
  // A closed output is not the command's fault: the write's failure is
  // dropped, as for every line of the log commands.
  if (!page.empty()) (void)opts_.out->Write(page);
}

void logPrinter::printTable(const std::vector<Entry>& entries) {
  std::vector<std::string> columns = {"level", "timestamp", "message"};
  if (opts_.format && opts_.format->Mask()) {
    const std::string raw = opts_.format->String();
    const size_t open = raw.find('(');
    // Cuts out the list between the parentheses, taking the last character as the closing one. For
    // "table(level,message)" the size is 20 and open is 5, so 13 characters from position 6 give
    // "level,message". The size check keeps the unsigned subtraction from wrapping.
    if (open != std::string::npos && raw.size() >= open + 2) {
      columns = text::Split(std::string_view(raw).substr(open + 1, raw.size() - open - 2), ",");
    }
  }
  for (const std::string& c : columns) {
    // Must come before the test for the "labels." prefix below, which would accept this name as an
    // ordinary label. One bad column means no table is printed for the page.
    if (c.starts_with("labels.*")) {
      // The text ends with a line break of its own, so an empty line follows.
      warn(opts_, "\"*\" is not supported for labels, please use exact label names you want to see.\n\n");
      return;
    }
    if (c == "level" || c == "timestamp" || c == "message" || c.starts_with("labels.")) continue;
    warn(opts_,
         fmt::format("Unsupported table field {}. Supported fields: {}, {}, {}, {}.\n\n", text::Quote(c),
                     text::Quote("level"), text::Quote("timestamp"), text::Quote("message"), text::Quote("labels.*")));
    return;
  }
  // A table is read by people: the service's texts show escaped wherever
  // it goes, as every table's cells do.
  table::Table t;
  t.header = columns;
  for (const Entry& e : entries) {
    std::vector<std::string> row;
    for (const std::string& c : columns) {
      if (c == "message") {
        row.push_back(term::ShownText(e.Message));
      } else if (c == "timestamp") {
        row.push_back(tz::FormatShort(e.Time, e.Zone));
      } else if (c == "level") {
        row.push_back(e.Level);
      } else {
        // Column "labels.app" looks up the label "app". An entry without that label gets an empty
        // cell, so each row keeps as many cells as the header.
        const std::string name = c.substr(std::string_view("labels.").size());
        std::string value;
        if (e.Labels) {
          if (auto it = e.Labels->find(name); it != e.Labels->end()) value = term::ShownText(it->second);
        }
        row.push_back(value);
      }
    }
    t.rows.push_back(std::move(row));
  }
  (void)opts_.out->Write(table::Render(t, table::LightStyle()));
}

// --- warnings ---

void warningCollector::add(const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) {
    // Repeats are dropped and the order of first appearance is kept, since several pages of a
    // fetch can carry the same warning.
    if (std::find(warnings_.begin(), warnings_.end(), w) == warnings_.end()) warnings_.push_back(w);
  }
}

void warningCollector::print(const RunOptions& opts) {
  printWarnings(opts, warnings_);
  // Clearing also forgets what was shown: when following, a warning that returns in a later poll
  // is printed again.
  warnings_.clear();
}

void printWarnings(const RunOptions& opts, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) warn(opts, "Warning: " + w);
}

// --- reading ---

Error Run(const RunOptions& opts, const std::shared_ptr<lokiapi::Invoker>& client, Params& params,
          const std::string& query, const std::string& resourceID) {
  if (params.Follow) return FollowLogs(opts, client, params, query, resourceID);
  return PrintLogs(opts, client, params, query, resourceID);
}

Error PrintLogs(const RunOptions& opts, const std::shared_ptr<lokiapi::Invoker>& client, Params& params,
                const std::string& query, const std::string& resourceID) {
  // Goes first because the period below is read from params after this call. A failure here ends
  // the command before any request or bucket prompt.
  TARVIX_RETURN_IF_ERROR(params.InitAt(opts.timing.now()));
  auto base = buildBaseQuery(opts, *client, query, params.Bucket(), resourceID);
  if (!base.ok()) return base.error();

  warningCollector warnings;
  // Whatever the outcome, the warnings come last.
  struct printAtEnd {
    warningCollector& w;
    const RunOptions& o;
    // Locals are destroyed in reverse order, so the guard, declared after the collector, prints
    // while the collector still exists. This covers the early error returns below as well as the
    // normal end.
    ~printAtEnd() { w.print(o); }
  } guard{warnings, opts};

  auto options = fetchOptions(opts, params, *base, query, warnings);
  options.push_back(logssdk::WithLimit(params.Limit));
  options.push_back(logssdk::WithDirection(params.Forward ? "forward" : "backward"));
  auto fetch = logssdk::NewFetchParams(client, params.fromTime, params.toTime, std::move(options));
  if (!fetch.ok()) return clierrors::NewInternalError(fetch.error());

  const std::string format = outputFormat(opts);
  logPrinter printer(opts, format);
  size_t total = 0;
  // Pages are printed as they arrive, so those shown before a failure stay on the output. The
  // empty Error returned tells the fetch to go on.
  Error err = logssdk::FetchStream(opts.ctx, *fetch, [&](const std::vector<Entry>& page) {
    printer.printFormattedLogs(page);
    total += page.size();
    return Error();
  });
  if (err) {
    logssdk::ErrorInfo info = logssdk::ExtractError(err);
    return errorInfoToError(opts.ctx, info.status, info.message, info.traceID);
  }
  // JSON and YAML output is meant to be parsed, so no closing sentence is added to it.
  if (format == "json" || format == "yaml") return Error();
  if (total > 0) {
    Println(opts, fmt::format("Total: {}", total));
  } else if (!base->bucket.empty()) {
    Println(opts, "No logs found for the selected period in " + text::Quote(base->bucket) + " bucket");
  } else {
    Println(opts, "No logs found for the selected period");
  }
  return Error();
}

// Polls with a moving start time: each round reads from start to now, prints oldest first, moves
// start past what it saw and sleeps. Finding no entries is no reason to stop or to print a
// message.
Error FollowLogs(const RunOptions& baseOpts, const std::shared_ptr<lokiapi::Invoker>& client, Params& params,
                 const std::string& query, const std::string& resourceID) {
  TARVIX_RETURN_IF_ERROR(params.InitAt(baseOpts.timing.now()));
  auto base = buildBaseQuery(baseOpts, *client, query, params.Bucket(), resourceID);
  if (!base.ok()) return base.error();

  // From here on Ctrl-C and SIGTERM end following cleanly. Not earlier: a
  // bucket prompt handles Ctrl-C as a key and restores the terminal on a
  // signal by itself.
  RunOptions opts = baseOpts;
  // Held in a local until the function returns, so the interrupt handling lasts as long as the
  // loop.
  std::shared_ptr<void> claim;
  if (opts.cancelOnInterrupt) std::tie(opts.ctx, claim) = opts.cancelOnInterrupt(baseOpts.ctx);
  const Context& ctx = opts.ctx;
  logPrinter printer(opts, outputFormat(opts));
  warningCollector warnings;

  tz::ZonedTime start = params.fromTime;
  for (;;) {
    if (ctx.Done()) return endOf(ctx);
    const text::TimePoint now = opts.timing.now();
    // A start in the future is not an error: nothing is fetched until the clock has passed it, and
    // the loop just sleeps.
    if (start.time < now) {
      auto options = fetchOptions(opts, params, *base, query, warnings);
      // The user's limit and direction have no effect when following.
      options.push_back(logssdk::WithLimit(logssdk::kMaxLimit));
      options.push_back(logssdk::WithDirection("forward"));
      auto fetch = logssdk::NewFetchParams(client, start, {now, start.zone}, std::move(options));
      if (!fetch.ok()) return clierrors::NewInternalError(fetch.error());

      std::optional<text::TimePoint> newest;
      Error err = logssdk::FetchStream(ctx, *fetch, [&](const std::vector<Entry>& page) {
        printer.printFormattedLogs(page);
        if (!newest || page.back().Time > *newest) newest = page.back().Time;
        return Error();
      });
      // Printed before the error is looked at, so a failed poll still shows its warnings.
      warnings.print(opts);
      if (err) {
        // Cancelling the context also makes a running fetch fail. Checking the context first lets
        // Ctrl-C end as success instead of as an API error.
        if (ctx.Done()) return endOf(ctx);
        logssdk::ErrorInfo info = logssdk::ExtractError(err);
        return errorInfoToError(ctx, info.status, info.message, info.traceID);
      }
      // Entries that reach the server after a poll covered their time are
      // not printed: the next poll starts after what this one saw.
      start.time = newest ? *newest + nanoseconds(1) : now;
    }
    if (opts.timing.sleep(ctx, kFollowInterval)) return Error();
  }
}

}  // namespace tarvix::o11y
