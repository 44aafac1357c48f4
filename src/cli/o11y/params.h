// The query parameters of the log commands: the flags every log command
// shares (project, time window, bucket) and those of log and metric
// queries, bound to records that the run functions read after Init.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "base/tz/zone.h"
#include "cli/command/command.h"
#include "cli/flags/enum_flag.h"

namespace tarvix::o11y {

using text::TimePoint;

struct paramsDefaults {
  int64_t limit = 100;
  std::string since = "1h";
  std::string until;
  std::string projectID;
  bool forward = false;
  std::vector<std::string> buckets;
};
using ParamsOption = std::function<void(paramsDefaults&)>;

// The default of --since.
ParamsOption WithSince(std::string since);
// The configured buckets: none gives a free-text --bucket, one fixes the
// bucket without a flag, several give a --bucket of those names.
ParamsOption WithBuckets(std::vector<std::string> buckets);

struct CommonParams {
  std::string ProjectID;  // --project-id
  std::string From;       // --since
  std::string To;         // --until

  std::string bucket;                           // --bucket as text, or the one configured bucket
  std::shared_ptr<flags::EnumFlag> bucketEnum;  // --bucket of several configured buckets

  // Set by Init.
  tz::ZonedTime fromTime;
  tz::ZonedTime toTime;
  tz::Zone location;  // the zone results are shown in
  bool initialized = false;

  // The selected name of the bucket flag, else the bucket text (maybe
  // empty).
  std::string Bucket() const;

  // A fixed completion of the bucket names for a --bucket of several.
  void RegisterCompletions(command::Command& cmd) const;

  // Turns the time inputs into the window (the start defaults to an hour
  // before now, the end to now; a date alone as the end means its last
  // nanosecond) and checks a given project ID. Only the first call works.
  Error Init();
  Error InitAt(TimePoint now);
};

struct Params : CommonParams {
  int64_t Limit = 100;   // --limit
  bool Forward = false;  // --forward
  bool Follow = false;   // --follow
};

struct MetricsParams : CommonParams {
  std::string Step;      // --step
  bool Instant = false;  // --instant
};

// Each gives the record and the flags bound to it, in their order; the
// caller adds the flags to its command and then calls RegisterCompletions.
std::pair<std::shared_ptr<Params>, std::shared_ptr<command::FlagSet>> NewParams(std::vector<ParamsOption> options = {});
std::pair<std::shared_ptr<MetricsParams>, std::shared_ptr<command::FlagSet>> NewMetricsParams(
    std::vector<ParamsOption> options = {});
std::pair<std::shared_ptr<CommonParams>, std::shared_ptr<command::FlagSet>> NewLabelsParams(
    std::vector<ParamsOption> options = {});

void applyBucketFlag(CommonParams& params, command::FlagSet& flags, const std::vector<std::string>& buckets);

}  // namespace tarvix::o11y
