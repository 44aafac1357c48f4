// Test double for the service clients: the fake cloud's SDK with a
// profile's parent and tenant IDs, recording the services it resolves.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/fake_reader_test.h"
#include "sdk/iface/iface.h"

namespace tarvix::services::testing {

class ProfileSDK : public iface::SDKWithParentID {
 public:
  ProfileSDK(std::shared_ptr<iface::SDK> sdk, std::string parentID, std::string tenantID)
      : sdk_(std::move(sdk)), parentID_(std::move(parentID)), tenantID_(std::move(tenantID)) {}
  Error Close() override { return sdk_->Close(); }
  Result<std::shared_ptr<conn::ClientConn>> Dial(const Context& ctx, const conn::Address& address) override {
    return sdk_->Dial(ctx, address);
  }
  Result<conn::Address> Resolve(const Context& ctx, const conn::ServiceID& id) override {
    std::lock_guard lock(mu_);
    resolved_.push_back(id);
    return sdk_->Resolve(ctx, id);
  }
  sdklog::Logger GetLogger() const override { return {}; }
  std::string ParentID() const override { return parentID_; }
  std::string TenantID() const override { return tenantID_; }
  std::vector<std::string> Resolved() const {
    std::lock_guard lock(mu_);
    return resolved_;
  }

 private:
  std::shared_ptr<iface::SDK> sdk_;
  std::string parentID_, tenantID_;
  mutable std::mutex mu_;
  std::vector<std::string> resolved_;
};

// A running fake cloud and the profile's SDK over it; S is an area or
// version accessor made from that SDK (void where the SDK is used alone).
template <class S = void>
struct ProfileCloud {
  sdk::testing::FakeCloudSDK env;
  std::shared_ptr<ProfileSDK> sdk;
  S services() const { return S(sdk); }
};

template <class S = void>
ProfileCloud<S> StartProfileCloud(std::string parentID = "project-e00parent",
                                  std::string tenantID = "tenant-e00tenant") {
  auto env = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
  EXPECT_TRUE(env.ok()) << env.error().Message();
  ProfileCloud<S> f{std::move(*env), nullptr};
  f.sdk = std::make_shared<ProfileSDK>(f.env.sdk, std::move(parentID), std::move(tenantID));
  return f;
}

inline const Context& bg() {
  static const Context ctx = Context::Background();
  return ctx;
}

}  // namespace tarvix::services::testing
