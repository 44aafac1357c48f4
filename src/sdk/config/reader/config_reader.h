// The profiles-file reader: loads the file (or a configuration in memory, or
// a virtual-machine profile), selects the profile, applies the environment's
// overrides and turns the profile into a stack of token providers.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sdk/config/config.h"
#include "sdk/config/reader/metrics.h"
#include "sdk/config/reader/reader.h"
#include "sdk/config/reader/vm_profile.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::config {

class configReader : public ConfigInterface {
 public:
  configReader();

  Result<std::shared_ptr<auth::BearerTokener>> AddImpersonationIfSet(
      const Context& ctx, std::shared_ptr<auth::BearerTokener> tokener) override;
  std::string CurrentProfileName() const override { return profile_ ? profile_->Name : std::string(); }
  std::string Endpoint() const override;
  std::string GetAuthType() const override { return profile_ ? profile_->AuthType : std::string(); }
  std::shared_ptr<Config> GetConfig() const override { return config_; }
  Result<std::string> GetConfigPath() override;
  Result<std::shared_ptr<auth::BearerTokener>> GetCredentials(const Context& ctx) override;
  Error Load(const Context& ctx) override;
  Error LoadIfNeeded(const Context& ctx) override;
  std::string ParentID() const override { return profile_ ? profile_->ParentID : std::string(); }
  void SetOptions(const std::vector<ReaderOption>& opts) override;
  std::string TenantID() const override { return profile_ ? profile_->TenantID : std::string(); }

  // Test seams.
  void setMetadataProbe(metadataProbe probe) { metadataProbe_ = std::move(probe); }
  const auth::TokenerOptions& tokenerOptions() const { return tokenerOptions_; }

 private:
  struct resolved;
  Error readFile(const Context& ctx);
  bool setVMProfile(const Context& ctx);
  resolved resolve(const Context& ctx);
  resolved federationChain();
  resolved serviceAccountChain(const Context& ctx);
  // The reader's logger option, then the added token-provider options.
  auth::TokenerOptions allTokenerOptions() const;

  std::shared_ptr<Config> config_;
  std::shared_ptr<Profile> profile_;
  std::string path_;
  // The path came from an option (the user's --config), not the default.
  bool pathGiven_ = false;
  std::string profileName_;
  std::string profileEnv_ = "TARVIX_PROFILE";
  std::string tokenEnv_ = "TARVIX_IAM_TOKEN";
  std::string endpointEnv_ = "TARVIX_ENDPOINT";
  std::string customEndpoint_;
  metadataProbe metadataProbe_;
  bool preloadedConfig_ = false;
  std::chrono::nanoseconds fileRefreshPeriod_ = std::chrono::minutes(5);
  std::string clientID_;
  sdklog::Logger logger_;
  std::shared_ptr<Metrics> metrics_;
  DeferredClientFunc deferredClientFunc_;
  auth::TokenerOptions tokenerOptions_;
  std::string impersonateServiceAccountID_;
  bool configParsed_ = false;
};

std::shared_ptr<ConfigInterface> NewConfigReader(const std::vector<ReaderOption>& opts = {});

}  // namespace tarvix::config
