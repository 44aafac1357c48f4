// Test doubles for building an SDK: a configuration reader with fixed
// answers and scripted failures, and an SDK against a running fake cloud.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/config/reader/reader.h"
#include "sdk/conn/overrides.h"
#include "sdk/sdk.h"
#include "testing/fakecloud/fakecloud.h"

namespace tarvix::sdk::testing {

class StaticTokener : public auth::BearerTokener {
 public:
  Result<auth::BearerToken> BearerToken(const Context&) override { return auth::BearerToken{"tok", {}}; }
  tarvix::Error HandleError(const Context&, const auth::BearerToken&, const tarvix::Error& err) override {
    return err;
  }
};

class FakeReader : public config::ConfigInterface {
 public:
  void SetOptions(const std::vector<config::ReaderOption>& opts) override {
    for (const auto& o : opts) {
      if (auto* d = dynamic_cast<const config::DeferredClientFuncOption*>(o.get())) deferred = d->fn;
      if (dynamic_cast<const config::LoggerOption*>(o.get())) gotLogger = true;
    }
  }
  Error LoadIfNeeded(const Context&) override { return loadErr; }
  Error Load(const Context&) override { return loadErr; }
  std::string GetAuthType() const override { return ""; }
  std::shared_ptr<config::Config> GetConfig() const override { return nullptr; }
  Result<std::string> GetConfigPath() override { return std::string(); }
  std::string CurrentProfileName() const override { return "dev"; }
  std::string Endpoint() const override { return endpoint; }
  Result<std::shared_ptr<auth::BearerTokener>> GetCredentials(const Context&) override {
    if (credErr) return credErr;
    return std::shared_ptr<auth::BearerTokener>(std::make_shared<StaticTokener>());
  }
  std::string ParentID() const override { return parentID; }
  std::string TenantID() const override { return tenantID; }
  Result<std::shared_ptr<auth::BearerTokener>> AddImpersonationIfSet(
      const Context&, std::shared_ptr<auth::BearerTokener> provider) override {
    if (impersonateErr) return impersonateErr;
    return provider;
  }

  std::string endpoint;
  std::string parentID = "project-e00parent";
  std::string tenantID = "tenant-e00tenant";
  Error loadErr, credErr, impersonateErr;
  config::DeferredClientFunc deferred;
  bool gotLogger = false;
};

// A fake cloud, and an SDK that sends every service to it the way the CLI
// does with ZORP_OVERRIDE_RESOLVERS="*=<address><transport>".
struct FakeCloudSDK {
  std::unique_ptr<fakecloud::FakeCloud> fake;
  std::shared_ptr<SDK> sdk;
  std::shared_ptr<FakeReader> reader;
};

// transport is appended to the override entry: ";no-tls-verify" (TLS
// without verification), ";insecure" (a plaintext fake) or "" (TLS verified
// against the default roots).
inline Result<FakeCloudSDK> StartFakeCloudSDK(const std::string& transport, std::vector<Option> extra = {},
                                              fakecloud::Options fakeOptions = {}) {
  FakeCloudSDK out;
  if (transport == ";insecure") fakeOptions.tls = false;
  auto fake = fakecloud::FakeCloud::Start(fakeOptions);
  if (!fake.ok()) return fake.error();
  out.fake = std::move(fake).value();
  auto overrides = conn::ParseResolverAndDialOptions("*=" + out.fake->Address() + transport);
  if (!overrides.ok()) return overrides.error();
  out.reader = std::make_shared<FakeReader>();
  std::vector<Option> opts = {WithConfigReader(out.reader), WithUserAgentPrefix("tarvix-cli/test"),
                              WithResolvers({overrides->resolver}), WithDialOptions(overrides->dialOptions)};
  opts.insert(opts.end(), extra.begin(), extra.end());
  auto sdk = SDK::New(Context::Background(), opts);
  if (!sdk.ok()) return sdk.error();
  out.sdk = *sdk;
  return out;
}

}  // namespace tarvix::sdk::testing
