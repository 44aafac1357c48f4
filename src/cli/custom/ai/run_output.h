// The object-storage side of ai job run: the bucket calls of the output and
// staging steps through the storage service, and where a staged archive is
// uploaded to.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/env/env.h"
#include "base/io/io.h"
#include "cli/custom/ai/run/staging.h"

namespace tarvix::iface {
class SDK;
}  // namespace tarvix::iface

namespace tarvix::ai {

// The storage service's buckets; a create waits for its operation with
// progress on the writer.
std::unique_ptr<airun::RunBuckets> storageRunBuckets(std::shared_ptr<iface::SDK> sdk,
                                                     std::shared_ptr<io::Writer> progress);

// Where a staged archive is sent instead of the bucket's storage host, for
// tests only: TARVIX_TEST_STAGING_ORIGIN ("https://127.0.0.1:PORT") in the
// CLI's test mode (TARVIX_CLI_TEST=1), empty otherwise.
std::string stagingOriginForTest(const env::Env& env);

// The log read endpoint the job follower streams from, for tests only: in
// the CLI's test mode TARVIX_TEST_LOGS_URL, empty when unset (then nothing
// is streamed, so no test reaches the real log hosts); none otherwise.
std::optional<std::string> logsURLForTest(const env::Env& env);

}  // namespace tarvix::ai
