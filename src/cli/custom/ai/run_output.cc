/*
 * Puts the storage service's bucket calls behind airun::RunBuckets and reads two endpoint
 * overrides from the environment. The adapter shares ownership of the SDK and the progress writer,
 * so it can outlive the caller's own pointers. A lookup is one call, while a create returns only
 * once its operation has been waited for.
 */
#include "cli/custom/ai/run_output.h"

#include "cli/interactive/operationwait/wait.h"
#include "sdk/iface/iface.h"
#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/storage/v1/bucket_service.h"
#include "sdk/services/tarvix/storage/v1/services.h"
#include "tarvix/storage/v1/bucket.pb.h"
#include "tarvix/storage/v1/bucket_service.pb.h"

namespace tarvix::ai {
namespace {

namespace spb = ::tarvix::storage::v1;

class storageBuckets : public airun::RunBuckets {
 public:
  storageBuckets(std::shared_ptr<iface::SDK> sdk, std::shared_ptr<io::Writer> progress)
      : sdk_(std::move(sdk)), progress_(std::move(progress)) {}

  Result<spb::Bucket> GetByName(const Context& ctx, const std::string& parentID, const std::string& name) override {
    spb::GetBucketByNameRequest req;
    req.set_parent_id(parentID);
    req.set_name(name);
    return services::storage::v1::Services(sdk_).Bucket()->GetByName(ctx, req);
  }

  Result<std::string> Create(const Context& ctx, const spb::CreateBucketRequest& request) override {
    spb::CreateBucketRequest req = request;
    auto op = services::storage::v1::Services(sdk_).Bucket()->Create(ctx, req);
    // A refused call returns here, before anything is waited for; the resource ID is read only
    // after the wait has succeeded.
    if (!op.ok()) return op.error();
    operationwait::WaitOptions options;
    options.writer = progress_;
    auto done = operationwait::WaitWithProgress(ctx, *op, options);
    if (!done.ok()) return done.error();
    return (*done)->ResourceID();
  }

 private:
  std::shared_ptr<iface::SDK> sdk_;
  std::shared_ptr<io::Writer> progress_;
};

// An empty result can mean that test mode is off or that the variable is empty. logsURLForTest has
// to tell these apart, so it checks the mode itself.
std::string testSetting(const env::Env& env, const char* name) {
  if (env.Get("TARVIX_CLI_TEST") != "1") return "";
  return env.Get(name);
}

}  // namespace

std::unique_ptr<airun::RunBuckets> storageRunBuckets(std::shared_ptr<iface::SDK> sdk,
                                                     std::shared_ptr<io::Writer> progress) {
  return std::make_unique<storageBuckets>(std::move(sdk), std::move(progress));
}

std::string stagingOriginForTest(const env::Env& env) { return testSetting(env, "TARVIX_TEST_STAGING_ORIGIN"); }

std::optional<std::string> logsURLForTest(const env::Env& env) {
  if (env.Get("TARVIX_CLI_TEST") != "1") return std::nullopt;
  return env.Get("TARVIX_TEST_LOGS_URL");
}

}  // namespace tarvix::ai
