// Where a run's artifacts and staged code go in object storage: bucket
// names, paths, the --output forms and the checks of a staging bucket's
// storage endpoint.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::airun {

struct runOutputMount {
  std::string Source;
  std::string SourcePath;
  std::string Display;
  bool Managed = false;
};

inline constexpr char kOutputDir[] = "/outputs";
inline constexpr char kOutputEnv[] = "TARVIX_OUTPUT_DIR";
inline constexpr char kRunBucketPrefix[] = "tarvix-run-";
inline constexpr char kStageBucketPrefix[] = "tarvix-stage-";

// prefix + the project ID reduced to a-z, 0-9 and "-", at most 63
// characters, without leading or trailing "-".
std::string managedRunBucketName(std::string_view prefix, std::string_view projectID);

// "runs/" + the job name reduced to a path segment + "/".
std::string runOutputSourcePath(std::string_view jobName);

// --output given as a bucket ID or name, or as s3://BUCKET.
Result<runOutputMount> manualRunOutput(std::string_view value, std::string_view jobName);
Error validateManualRunOutput(std::string_view value);
bool runOutputNeedsVolumeParsing(const runOutputMount* mount);
std::string runOutputVolumeString(const runOutputMount& mount);

// Appends entry unless an entry with its name is there already.
std::vector<std::string> appendEnvIfMissing(std::vector<std::string> list, const std::string& entry);

// The platform's domain: the last two labels of the API host.
std::string platformDomain(std::string_view apiHost);

// The bucket's storage host may receive the user's token only when it is a
// plain DNS name equal to or under the platform domain, followed by nothing
// or by ":" and a port (1 to 65535, decimal, no leading zero), which the
// upload's URL then names.
Error checkStagingHost(std::string_view bucket, std::string_view host, std::string_view platformDomain);

}  // namespace tarvix::airun
