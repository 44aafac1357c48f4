// Staging a large package in object storage: the staging bucket's checks
// and the upload of the archive to the bucket's storage endpoint.
#pragma once

#include <functional>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/http/client.h"
#include "cli/custom/ai/run/output_mount.h"

namespace tarvix::storage::v1 {
class Bucket;
class CreateBucketRequest;
class LifecycleRule;
}  // namespace tarvix::storage::v1

namespace tarvix::airun {

inline constexpr int kStagingExpiryDays = 8;
inline constexpr char kStagingPrefix[] = "workdirs/";
inline constexpr char kStagingRuleID[] = "tarvix-run-expire-workdirs";
inline constexpr char kStagingMount[] = "/mnt/tarvix-workdir";

// True for an enabled rule that removes every object under "workdirs/"
// after at least 8 days, whatever its size or tags.
bool expiresStagedArchives(const storage::v1::LifecycleRule& rule);

// A staging bucket keeps no old versions and lets staged archives expire.
bool stagingBucketSuitable(const storage::v1::Bucket& bucket);

// The error of an unsuitable staging bucket.
Error unsuitableStagingBucket(const std::string& name);

// "https://HOST/BUCKET/PREFIXcode.tar.gz", the bucket as the first segment.
std::string stagingUploadURL(const std::string& host, const std::string& bucket, const std::string& prefix);

// PUTs the file at path to url with the bearer token, without following a
// redirect. Any 2xx is success; otherwise the status text, with the S3
// error code when a short error body names one.
Error uploadRunArchive(const Context& ctx, http::Client& client, const std::string& url, const std::string& path,
                       const std::string& token);

// The bucket calls of the output and staging steps: the command gives the
// storage service's, tests a fake.
class RunBuckets {
 public:
  virtual ~RunBuckets() = default;
  virtual Result<storage::v1::Bucket> GetByName(const Context& ctx, const std::string& parentID,
                                                const std::string& name) = 0;
  // Creates the bucket and waits for its operation; the ID the operation
  // names, empty when it names none.
  virtual Result<std::string> Create(const Context& ctx, const storage::v1::CreateBucketRequest& request) = 0;
};

// A mount of a bucket path into the job's container.
struct runVolume {
  std::string Source;
  std::string SourcePath;
  std::string ContainerPath;
  std::string Mode;
  bool operator==(const runVolume&) const = default;
};

// 26 random characters of the lower-case base32 alphabet (130 bits).
Result<std::string> newRunID();

// The managed output bucket of the project (the profile's when empty),
// created when allowed. Returns the bucket's ID and name.
struct ManagedBucket {
  std::string id;
  std::string name;
};
Result<ManagedBucket> ensureRunOutputBucket(const Context& ctx, RunBuckets& buckets, std::string projectID,
                                            const std::string& profileProject, bool createAllowed);

// The output mount: the managed bucket for "auto" (or empty), else the
// manual form of the value.
Result<runOutputMount> resolveRunOutput(const Context& ctx, RunBuckets& buckets, const std::string& output,
                                        const std::string& jobName, const std::string& projectID,
                                        const std::string& profileProject, bool createAllowed);

struct StagingRequest {
  std::string projectID;
  std::string archivePath;
  bool validateOnly = false;
  // The platform's domain, from the API endpoint in use.
  std::string platformDomain;
  // The user's bearer token, read only when an upload follows.
  std::function<Result<std::string>(const Context&)> token;
  http::Client* client = nullptr;
  // Tests only: "https://HOST:PORT" that receives the upload in place of
  // the bucket's (checked) storage host.
  std::string originForTest;
};

// Finds or creates the staging bucket, checks it, uploads the archive
// unless only validating, and returns the read-only mount of its location.
Result<runVolume> stageRunArchive(const Context& ctx, RunBuckets& buckets, const StagingRequest& request);

}  // namespace tarvix::airun
