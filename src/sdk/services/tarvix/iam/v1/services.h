// SDK clients of the IAM v1 services that the credentials and the access
// commands call: token exchange, session revocation and the caller's
// profile. Messages are the schema's (tarvix/iam/v1/*.pb.h); include those
// where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/iface/iface.h"
#include "sdk/pipeline/call.h"

namespace tarvix::iam::v1 {
class CreateTokenResponse;
class ExchangeTokenRequest;
class GetProfileRequest;
class GetProfileResponse;
class RevokeSessionRequest;
class RevokeSessionResponse;
}  // namespace tarvix::iam::v1

namespace tarvix::services::iam::v1 {

namespace pb = tarvix::iam::v1;

inline constexpr const char* kTokenExchangeServiceID = "tarvix.iam.v1.TokenExchangeService";
inline constexpr const char* kProfileServiceID = "tarvix.iam.v1.ProfileService";
inline constexpr const char* kSessionManagementServiceID = "tarvix.iam.v1.SessionManagementService";

// Errors of resolution, dialling and the call come back unchanged.
class TokenExchangeService {
 public:
  virtual ~TokenExchangeService() = default;
  virtual Result<pb::CreateTokenResponse> Exchange(const Context& ctx, const pb::ExchangeTokenRequest& request,
                                                   const pipeline::CallOptions& opts = {}) = 0;
};

class ProfileService {
 public:
  virtual ~ProfileService() = default;
  virtual Result<pb::GetProfileResponse> Get(const Context& ctx, const pb::GetProfileRequest& request,
                                             const pipeline::CallOptions& opts = {}) = 0;
};

class SessionManagementService {
 public:
  virtual ~SessionManagementService() = default;
  virtual Result<pb::RevokeSessionResponse> Revoke(const Context& ctx, const pb::RevokeSessionRequest& request,
                                                   const pipeline::CallOptions& opts = {}) = 0;
};

std::shared_ptr<TokenExchangeService> NewTokenExchangeService(std::shared_ptr<iface::SDK> sdk);
std::shared_ptr<ProfileService> NewProfileService(std::shared_ptr<iface::SDK> sdk);
std::shared_ptr<SessionManagementService> NewSessionManagementService(std::shared_ptr<iface::SDK> sdk);

// Registers the address names of these services ("tokens.iam" for the token
// exchange, "cpl.iam" for the others); called once at start-up.
void RegisterServiceNames();

}  // namespace tarvix::services::iam::v1
