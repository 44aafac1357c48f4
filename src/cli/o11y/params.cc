/*
 * Builds the flags of the log, metric and label commands, bound to parameter records, and turns
 * the parsed text into a time window. Options first adjust a set of defaults, from which the flags
 * and their help texts are both made. A caller then parses the flags and calls Init or InitAt, and
 * only after that are the window and the display zone valid. The bucket can come from free text, a
 * fixed value or a choice of names, and Bucket hides which one it was.
 */
#include "cli/o11y/params.h"

#include <fmt/format.h>

#include <chrono>

#include "cli/o11y/time_input.h"

namespace tarvix::o11y {
namespace {

// Options apply in the order given, so a later one overrides an earlier one that sets the same
// field.
paramsDefaults defaultsWith(const std::vector<ParamsOption>& options) {
  paramsDefaults d;
  for (const auto& option : options) option(d);
  return d;
}

void defineProject(CommonParams& p, command::FlagSet& fs, const paramsDefaults& d, const char* what) {
  fs.StringVar(&p.ProjectID, "project-id", "", d.projectID,
               fmt::format("Project ID to query {} from. Defaults to parent-id from config if not set.", what));
}

void defineWindow(CommonParams& p, command::FlagSet& fs, const paramsDefaults& d, const char* since,
                  const char* until) {
  // The usage text is joined without spaces on either side, so it must bring its own separators.
  fs.StringVar(&p.From, "since", "", d.since,
               fmt::format("{}.{}Default is {}.", since, TimestampAcceptedUsage(), d.since));
  fs.StringVar(&p.To, "until", "", d.until, fmt::format("{}.{}Default is now.", until, TimestampAcceptedUsage()));
}

}  // namespace

ParamsOption WithSince(std::string since) {
  // The closure owns its string and copies it on each call, so one option can serve several
  // records.
  return [since = std::move(since)](paramsDefaults& d) { d.since = since; };
}

ParamsOption WithBuckets(std::vector<std::string> buckets) {
  return [buckets = std::move(buckets)](paramsDefaults& d) { d.buckets = buckets; };
}

std::string CommonParams::Bucket() const { return bucketEnum ? bucketEnum->String() : bucket; }

void CommonParams::RegisterCompletions(command::Command& cmd) const {
  // Only a choice among several configured buckets has a list of names to complete.
  if (!bucketEnum) return;
  auto names = bucketEnum->PossibleValuesSet().value_or(std::vector<std::string>{});
  (void)cmd.RegisterFlagCompletionFunc("bucket",
                                       command::FixedCompletions(names, command::ShellCompDirectiveNoFileComp));
}

Error CommonParams::Init() { return InitAt(TimePoint(std::chrono::system_clock::now())); }

Error CommonParams::InitAt(TimePoint now) {
  // A repeated call keeps the first window, even when it passes another time.
  if (initialized) return Error();
  // The third argument is the time used for an empty input, an hour back for the start and now for
  // the end. The last one is true only for the end, where a date alone means the end of that day.
  auto from = ParseTimeWithLocationAt(From, now, now - std::chrono::hours(1), false);
  if (!from.ok()) return from.error();
  auto to = ParseTimeWithLocationAt(To, now, now, true);
  if (!to.ok()) return to.error();
  // An instant without a zone of its own reads in the local zone.
  fromTime = {from->time, from->zone.value_or(tz::Zone::Local())};
  toTime = {to->time, to->zone.value_or(tz::Zone::Local())};
  // Results show in the zone of the start if it names one, else in that of the end, else in the
  // local zone. A start in UTC with an end at +01:00 therefore prints in UTC.
  location = from->zone ? *from->zone : to->zone ? *to->zone : tz::Zone::Local();
  if (!ProjectID.empty()) TARVIX_RETURN_IF_ERROR(ValidateProjectID(ProjectID));
  // Set only after every check has passed, so a call that failed can be made again.
  initialized = true;
  return Error();
}

void applyBucketFlag(CommonParams& p, command::FlagSet& fs, const std::vector<std::string>& buckets) {
  // No buckets: the flag takes free text, and an empty value means that none was chosen.
  if (buckets.empty()) {
    p.bucket.clear();
    fs.StringVar(&p.bucket, "bucket", "", "",
                 "Log bucket to query. If not specified, you will be prompted to choose from available buckets.");
    return;
  }
  // A single bucket is fixed in the record, and no flag is defined that could change it.
  if (buckets.size() == 1) {
    p.bucket = buckets.front();
    return;
  }
  std::vector<flags::EnumValue> values;
  // The position in the list serves as the enum number; Bucket goes by the name.
  for (size_t i = 0; i < buckets.size(); ++i) values.push_back({static_cast<int32_t>(i), buckets[i], ""});
  // The record and the flag set share this object, so the parsed choice is visible through Bucket.
  p.bucketEnum = std::make_shared<flags::EnumFlag>(values);
  fs.Var(p.bucketEnum, "bucket", "", "Log bucket to query.");
}

// The flags write through pointers into the record, so the record must live at least until parsing
// is done. That is why both are returned together.
std::pair<std::shared_ptr<Params>, std::shared_ptr<command::FlagSet>> NewParams(std::vector<ParamsOption> options) {
  const paramsDefaults d = defaultsWith(options);
  auto p = std::make_shared<Params>();
  auto fs = std::make_shared<command::FlagSet>();
  applyBucketFlag(*p, *fs, d.buckets);
  defineProject(*p, *fs, d, "logs");
  defineWindow(*p, *fs, d, "Show logs starting from this time", "Show logs up to this time");
  fs->IntVar(&p->Limit, "limit", "", d.limit,
             fmt::format("Maximum number of log entries to return. Default is {}.", d.limit));
  fs->BoolVar(&p->Forward, "forward", "", d.forward,
              "Display logs in chronological order (oldest first). By default, newest logs are shown first.");
  fs->BoolVar(&p->Follow, "follow", "", false,
              "Stream new log entries when they arrive. The command ignores --limit and --forward. The output can be "
              "incomplete. The command can skip log entries that arrive late.");
  return {p, fs};
}

std::pair<std::shared_ptr<MetricsParams>, std::shared_ptr<command::FlagSet>> NewMetricsParams(
    std::vector<ParamsOption> options) {
  const paramsDefaults d = defaultsWith(options);
  auto p = std::make_shared<MetricsParams>();
  auto fs = std::make_shared<command::FlagSet>();
  applyBucketFlag(*p, *fs, d.buckets);
  defineProject(*p, *fs, d, "metrics");
  defineWindow(*p, *fs, d, "Show metrics starting from this time", "Show metrics up to this time");
  // An empty step is kept as it is; the range query computes one from the window later.
  fs->StringVar(&p->Step, "step", "", "",
                "Resolution step width (e.g., '5m', '1h'). Default is auto-calculated to ~100 points.");
  fs->BoolVar(&p->Instant, "instant", "", false, "Evaluate query at a single point in time (--until or now).");
  return {p, fs};
}

std::pair<std::shared_ptr<CommonParams>, std::shared_ptr<command::FlagSet>> NewLabelsParams(
    std::vector<ParamsOption> options) {
  // Without options the start defaults to an hour before now, as in paramsDefaults.
  const paramsDefaults d = defaultsWith(options);
  auto p = std::make_shared<CommonParams>();
  auto fs = std::make_shared<command::FlagSet>();
  applyBucketFlag(*p, *fs, d.buckets);
  defineProject(*p, *fs, d, "logs");
  defineWindow(*p, *fs, d, "Show labels from this time", "Show labels up to this time");
  return {p, fs};
}

}  // namespace tarvix::o11y
