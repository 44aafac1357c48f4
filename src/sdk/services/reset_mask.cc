/*
 * Keeps one process-wide hook behind a reader-writer lock: a later registration replaces the
 * earlier one, and a call made before the first registration returns an error.
 */
#include "sdk/services/reset_mask.h"

#include <mutex>
#include <shared_mutex>

namespace tarvix::services {
namespace {

struct hookSlot {
  std::shared_mutex mu;
  ResetMaskHook hook;
};

hookSlot& slot() {
  // Allocated once and never deleted, so calls made during static destruction still find it.
  static hookSlot* s = new hookSlot();
  return *s;
}

}  // namespace

void RegisterResetMaskHook(ResetMaskHook hook) {
  auto& s = slot();
  std::unique_lock lock(s.mu);
  s.hook = std::move(hook);
}

Result<Context> EnsureResetMask(const Context& ctx, const google::protobuf::Message& request) {
  auto& s = slot();
  // Copied under the lock and called after its release, so a hook may itself register another
  // without deadlock.
  ResetMaskHook hook;
  {
    std::shared_lock lock(s.mu);
    hook = s.hook;
  }
  if (!hook) return errors::New("reset mask: no reset-mask builder is registered");
  return hook(ctx, request);
}

}  // namespace tarvix::services
