#include "cli/custom/iam/iam_client.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/iam/v1/auth_public_key_service.h"
#include "sdk/services/tarvix/iam/v1/service_account_service.h"
#include "sdk/services/tarvix/iam/v1/services.h"
#include "tarvix/iam/v1/auth_public_key_service.pb.h"
#include "tarvix/iam/v1/service_account_service.pb.h"

namespace tarvix::cli::iamclient {

namespace pb = ::tarvix::iam::v1;

IamClient New(std::shared_ptr<iface::SDK> sdk) {
  services::iam::v1::Services services(std::move(sdk));
  return IamClient{services.ServiceAccount(), services.AuthPublicKey()};
}

Result<pb::ServiceAccount> IamClient::GetServiceAccount(const Context& ctx, const std::string& serviceAccountID) const {
  pb::GetServiceAccountRequest request;
  request.set_id(serviceAccountID);
  return ServiceAccounts->Get(ctx, request);
}

Result<std::string> IamClient::CreateServiceAccountPublicKeyWithExpiresAt(
    const Context& ctx, const std::string& parentID, const std::string& serviceAccountID,
    const std::string& publicKeyPEM, const google::protobuf::Timestamp* expiresAt) const {
  pb::CreateAuthPublicKeyRequest request;
  request.mutable_metadata()->set_parent_id(parentID);
  auto* spec = request.mutable_spec();
  spec->mutable_account()->mutable_service_account()->set_id(serviceAccountID);
  spec->set_data(publicKeyPEM);
  if (expiresAt != nullptr) *spec->mutable_expires_at() = *expiresAt;

  auto op = AuthPublicKeys->Create(ctx, request);
  if (!op.ok()) return errors::Wrap(op.error(), "public key upload failed");
  auto done = (*op)->Wait(ctx);
  if (!done.ok()) return errors::Wrap(done.error(), "waiting public key upload failed");
  return (*done)->ResourceID();
}

}  // namespace tarvix::cli::iamclient
