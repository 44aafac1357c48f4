// The IAM v1 calls that key generation makes: reading a service account
// and registering an authentication public key.
#pragma once

#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/iface/iface.h"
#include "tarvix/iam/v1/service_account.pb.h"

namespace google::protobuf {
class Timestamp;
}  // namespace google::protobuf

namespace tarvix::services::iam::v1 {
class AuthPublicKeyService;
class ServiceAccountService;
}  // namespace tarvix::services::iam::v1

namespace tarvix::cli::iamclient {

class IamClient {
 public:
  std::shared_ptr<services::iam::v1::ServiceAccountService> ServiceAccounts;
  std::shared_ptr<services::iam::v1::AuthPublicKeyService> AuthPublicKeys;

  // The service account; the call's error unchanged.
  Result<::tarvix::iam::v1::ServiceAccount> GetServiceAccount(const Context& ctx,
                                                              const std::string& serviceAccountID) const;

  // Registers publicKeyPEM as a key of the service account under parentID,
  // expiring at expiresAt when given, waits for the registration and
  // returns the key's ID.
  Result<std::string> CreateServiceAccountPublicKeyWithExpiresAt(const Context& ctx, const std::string& parentID,
                                                                 const std::string& serviceAccountID,
                                                                 const std::string& publicKeyPEM,
                                                                 const google::protobuf::Timestamp* expiresAt) const;
};

IamClient New(std::shared_ptr<iface::SDK> sdk);

}  // namespace tarvix::cli::iamclient
