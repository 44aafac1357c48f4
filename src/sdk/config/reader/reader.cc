#include "sdk/config/reader/reader.h"

namespace tarvix::config {

ReaderOption WithLogger(sdklog::Logger logger) { return std::make_shared<LoggerOption>(std::move(logger)); }

ReaderOption WithDeferredClientFunc(DeferredClientFunc fn) {
  return std::make_shared<DeferredClientFuncOption>(std::move(fn));
}

}  // namespace tarvix::config
