// Staging a large package in object storage: the staging bucket's checks
// and the upload of the archive to the bucket's storage endpoint.
#pragma once

#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/http/client.h"

namespace tarvix::storage::v1 {
class Bucket;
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

}  // namespace tarvix::airun
