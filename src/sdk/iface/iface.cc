/*
 * Runtime casts decide whether the caller gets the same object back or a new forwarding wrapper
 * that shares ownership of it.
 */
#include "sdk/iface/iface.h"

namespace tarvix::iface {

std::shared_ptr<SDKWithParentID> WrapSDK(std::shared_ptr<SDK> sdk) {
  if (auto full = std::dynamic_pointer_cast<SDKWithParentID>(sdk)) return full;
  sdklog::Logger logger;
  if (const auto* withLogger = dynamic_cast<const WithLogger*>(sdk.get())) logger = withLogger->GetLogger();
  return std::make_shared<SDKWithNoParentID>(std::move(sdk), std::move(logger));
}

}  // namespace tarvix::iface
