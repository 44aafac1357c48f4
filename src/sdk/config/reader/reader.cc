#include "sdk/config/reader/reader.h"

namespace tarvix::config {

ReaderOption WithLogger(sdklog::Logger logger) { return std::make_shared<LoggerOption>(std::move(logger)); }

ReaderOption WithDeferredClientFunc(DeferredClientFunc fn) {
  return std::make_shared<DeferredClientFuncOption>(std::move(fn));
}

ReaderOption WithPath(std::string path) { return std::make_shared<PathOption>(std::move(path)); }

ReaderOption WithProfileName(std::string name) { return std::make_shared<ProfileNameOption>(std::move(name)); }

ReaderOption WithClientID(std::string clientID) { return std::make_shared<ClientIDOption>(std::move(clientID)); }

ReaderOption WithAuthOptions(std::vector<std::shared_ptr<const auth::Option>> opts) {
  return std::make_shared<AuthOptionsOption>(std::move(opts));
}

ReaderOption WithImpersonate(std::string serviceAccountID) {
  return std::make_shared<ImpersonateOption>(std::move(serviceAccountID));
}

ReaderOption WithPreloadedConfig(std::shared_ptr<config::Config> config) {
  return std::make_shared<PreloadedConfigOption>(std::move(config));
}

ReaderOption WithMetrics(std::shared_ptr<config::Metrics> metrics) {
  return std::make_shared<MetricsOption>(std::move(metrics));
}

}  // namespace tarvix::config
