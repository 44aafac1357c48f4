/*
 * Wraps three IAM services, each in a small class that owns a ServiceClient bound to its service
 * ID, and makes them through the New functions. Their methods take const requests, while the call
 * works on a request it may change, so each method sends a copy. RegisterServiceNames() ties the
 * IDs to address names and has to run before the services are resolved by those names.
 */
#include "sdk/services/tarvix/iam/v1/services.h"

#include "sdk/conn/registry.h"
#include "sdk/services/client.h"
#include "tarvix/iam/v1/profile_service.pb.h"
#include "tarvix/iam/v1/session_management_service.pb.h"
#include "tarvix/iam/v1/token_service.pb.h"

namespace tarvix::services::iam::v1 {
namespace {

class tokenExchangeService : public TokenExchangeService {
 public:
  explicit tokenExchangeService(std::shared_ptr<iface::SDK> sdk) : client_(std::move(sdk), kTokenExchangeServiceID) {}
  Result<pb::CreateTokenResponse> Exchange(const Context& ctx, const pb::ExchangeTokenRequest& request,
                                           const pipeline::CallOptions& opts) override {
    // Invoke gets a modifiable request, so the copy takes up any change and the caller's object
    // stays as it was. Passing the const request directly would need a cast.
    pb::ExchangeTokenRequest req = request;
    return client_.Invoke<pb::ExchangeTokenRequest, pb::CreateTokenResponse>(
        ctx, "/tarvix.iam.v1.TokenExchangeService/Exchange", req, opts);
  }

 private:
  ServiceClient client_;
};

class profileService : public ProfileService {
 public:
  explicit profileService(std::shared_ptr<iface::SDK> sdk) : client_(std::move(sdk), kProfileServiceID) {}
  Result<pb::GetProfileResponse> Get(const Context& ctx, const pb::GetProfileRequest& request,
                                     const pipeline::CallOptions& opts) override {
    // Copied for the same reason as in Exchange; the copy lives until Invoke has returned its
    // result.
    pb::GetProfileRequest req = request;
    return client_.Invoke<pb::GetProfileRequest, pb::GetProfileResponse>(ctx, "/tarvix.iam.v1.ProfileService/Get",
                                                                          req, opts);
  }

 private:
  ServiceClient client_;
};

class sessionManagementService : public SessionManagementService {
 public:
  explicit sessionManagementService(std::shared_ptr<iface::SDK> sdk)
      : client_(std::move(sdk), kSessionManagementServiceID) {}
  Result<pb::RevokeSessionResponse> Revoke(const Context& ctx, const pb::RevokeSessionRequest& request,
                                           const pipeline::CallOptions& opts) override {
    // The caller can use the same request again after this, since only the copy is handed on.
    pb::RevokeSessionRequest req = request;
    return client_.Invoke<pb::RevokeSessionRequest, pb::RevokeSessionResponse>(
        ctx, "/tarvix.iam.v1.SessionManagementService/Revoke", req, opts);
  }

 private:
  ServiceClient client_;
};

}  // namespace

// Takes the pointer by value and moves it through to the client, so the caller's own reference to
// the SDK is kept and no extra count is taken on the way.
std::shared_ptr<TokenExchangeService> NewTokenExchangeService(std::shared_ptr<iface::SDK> sdk) {
  return std::make_shared<tokenExchangeService>(std::move(sdk));
}

std::shared_ptr<ProfileService> NewProfileService(std::shared_ptr<iface::SDK> sdk) {
  return std::make_shared<profileService>(std::move(sdk));
}

std::shared_ptr<SessionManagementService> NewSessionManagementService(std::shared_ptr<iface::SDK> sdk) {
  return std::make_shared<sessionManagementService>(std::move(sdk));
}

// The names are written out by hand here, where the compute services take theirs from the schema.
// Two services share "cpl.iam", so an address name does not identify a single service, and a new
// service in this file needs its own line.
void RegisterServiceNames() {
  conn::RegisterAPIServiceName(kTokenExchangeServiceID, "tokens.iam");
  conn::RegisterAPIServiceName(kProfileServiceID, "cpl.iam");
  conn::RegisterAPIServiceName(kSessionManagementServiceID, "cpl.iam");
}

}  // namespace tarvix::services::iam::v1
