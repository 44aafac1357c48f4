// Metric queries (a LogQL aggregation over a window with a step, or at one
// instant) and the listings of label names and label values. Each sends one
// request, without paging or retries.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/tz/zone.h"
#include "cli/o11y/logs.h"
#include "cli/o11y/params.h"
#include "o11y/lokiapi/client.h"

namespace tarvix::o11y {

using LabelMap = std::map<std::string, std::string>;

// BuildClient for the parameters' project, then Metrics.
Error RunMetrics(const RunOptions& opts, MetricsParams& params, const std::string& query);
// A range query (the step of --step, else about 100 points) or, with
// --instant, an instant query at the end of the window; failures are
// internal errors.
Error Metrics(const RunOptions& opts, lokiapi::Invoker& client, MetricsParams& params, const std::string& query);

// The label names of the window; a failure is an ordinary error.
Error Labels(const RunOptions& opts, lokiapi::Invoker& client, CommonParams& params, const std::string& query);
// The values of one label in the window; a failure is an ordinary error.
Error LabelValues(const RunOptions& opts, lokiapi::Invoker& client, const std::string& name, CommonParams& params,
                  const std::string& query);

// One series or sample ready for printing.
struct resolvedSample {
  std::optional<LabelMap> labels;
  std::string ls;  // labelsToString of labels
  std::vector<lokiapi::FPoint> values;
};

Error printResponseData(const RunOptions& opts, const std::string& step, const std::string& format,
                        const tz::Zone& zone, const lokiapi::QueryResponseData& data);
void printSamples(const RunOptions& opts, const std::vector<resolvedSample>& samples, const std::string& format,
                  const tz::Zone& zone);
void printValuesFormatted(const RunOptions& opts, const std::vector<std::string>& values, const std::string& header);

// Seconds since the epoch (the fraction truncated to nanoseconds) in the
// short form of the log commands.
std::string formatTimestamp(const tz::Zone& zone, double seconds);
// {app="api", level="error"}; "{}" without labels.
std::string labelsToString(const LabelMap& labels);
// One pair per line, indented, for two or more labels; else labelsToString.
std::string labelsToMultilineString(const LabelMap& labels);

}  // namespace tarvix::o11y
