#include "sdk/schemadocs/resource_id.h"

#include <google/protobuf/descriptor.h>

#include <string_view>

#include "tarvix/annotations.pb.h"

namespace tarvix::schemadocs {

namespace pb = google::protobuf;

namespace {

// The kinds of the IDs the schema leaves unmarked, so that every ID the CLI
// reads is held to the same rule. A service's row gives the types of the
// resource it serves (its Get's ID, the identifier of its resources'
// metadata and every other top-level "id" of its requests); a field's row,
// those of one field. "*" takes an ID of any type.
struct Kind {
  std::string_view name;  // full name of a service or of a field
  std::vector<std::string> types;
};

const std::vector<Kind>& serviceKinds() {
  static const std::vector<Kind> kinds = {
      {"tarvix.audit.v2.AuditEventExportService", {"auditexport"}},
      {"tarvix.applications.v1alpha1.VmAppTemplateService", {"vmapptemplate"}},
      {"tarvix.common.v1alpha1.OperationService", {"*"}},
      {"tarvix.iam.v1.AccessKeyService", {"accesskey"}},
      {"tarvix.iam.v1.AccessPermitService", {"accesspermit"}},
      {"tarvix.iam.v1.AuthPublicKeyService", {"authpublickey", "publickey"}},
      {"tarvix.iam.v1.FederatedCredentialsService", {"federatedcredentials"}},
      {"tarvix.iam.v1.FederationCertificateService", {"federationcertificate"}},
      {"tarvix.iam.v1.FederationService", {"federation"}},
      {"tarvix.iam.v1.GroupMembershipService", {"groupmembership"}},
      {"tarvix.iam.v1.GroupService", {"group"}},
      {"tarvix.iam.v1.InvitationService", {"invitation"}},
      {"tarvix.iam.v1.ProjectService", {"project"}},
      {"tarvix.iam.v1.ServiceAccountService", {"serviceaccount"}},
      {"tarvix.iam.v1.StaticKeyService", {"statickey"}},
      {"tarvix.iam.v1.TenantService", {"tenant"}},
      {"tarvix.iam.v1.TenantUserAccountService", {"tenantuseraccount"}},
      {"tarvix.iam.v1.TenantUserAccountWithAttributesService", {"tenantuseraccount"}},
      {"tarvix.iam.v2.AccessKeyService", {"accesskey"}},
      {"tarvix.iam.v2.ProjectService", {"project"}},
      {"tarvix.iam.v2.TenantService", {"tenant"}},
      {"tarvix.vaultcrate.v1.SecretVersionService", {"vcsecver"}},
  };
  return kinds;
}

const std::vector<Kind>& fieldKinds() {
  static const std::vector<Kind> kinds = {
      {"tarvix.iam.v1.ActivateFederationRequest.federation_id", {"federation"}},
      {"tarvix.iam.v1.DeactivateFederationRequest.federation_id", {"federation"}},
      {"tarvix.iam.v1.UpdateBulkFederationCertificateRequest.federation_id", {"federation"}},
      {"tarvix.iam.v1.CreateFederationUserRequest.federation_id", {"federation"}},
      {"tarvix.iam.v1.UpdateFederationUserRequest.federation_id", {"federation"}},
      {"tarvix.iam.v1.CreateFederationUserRequest.federation_user_account_id", {"tenantuseraccount"}},
      {"tarvix.iam.v1.UpdateFederationUserRequest.federation_user_account_id", {"tenantuseraccount"}},
      {"tarvix.iam.v1.RevokeSessionRequest.service_account_id", {"serviceaccount"}},
      {"tarvix.iam.v1.RevokeSessionRequest.tenant_user_account_id", {"tenantuseraccount"}},
      {"tarvix.kms.v1.SymmetricEncryptRequest.key_id", {"kmssymkey"}},
      {"tarvix.kms.v1.SymmetricDecryptRequest.key_id", {"kmssymkey"}},
      {"tarvix.kms.v1.GenerateDataKeyRequest.key_id", {"kmssymkey"}},
      {"tarvix.kms.v1.AsymmetricDecryptRequest.key_id", {"kmsasymkey"}},
      {"tarvix.kms.v1.AsymmetricGetPublicKeyRequest.key_id", {"kmsasymkey"}},
      {"tarvix.kms.v1.AsymmetricSignHashRequest.key_id", {"kmsasymkey"}},
      {"tarvix.vaultcrate.v1.GetPayloadRequest.secret_id", {"vcsec"}},
      {"tarvix.vaultcrate.v1.GetPayloadRequest.version_id", {"vcsecver"}},
      {"tarvix.vaultcrate.v1.GetPayloadByKeyRequest.secret_id", {"vcsec"}},
      {"tarvix.vaultcrate.v1.GetPayloadByKeyRequest.version_id", {"vcsecver"}},
  };
  return kinds;
}

std::vector<std::string> kindOf(const std::vector<Kind>& kinds, std::string_view name) {
  for (const Kind& k : kinds) {
    if (k.name == name) return k.types;
  }
  return {};
}

std::vector<std::string> ownTypes(const pb::FieldDescriptor& field) {
  const auto& types = field.options().GetExtension(::tarvix::tvid).resource();
  if (types.empty()) return kindOf(fieldKinds(), field.full_name());
  return {types.begin(), types.end()};
}

}  // namespace

std::vector<std::string> ServiceResourceTypes(const pb::ServiceDescriptor& service) {
  std::vector<std::string> types;
  const pb::MethodDescriptor* get = service.FindMethodByName("Get");
  const pb::FieldDescriptor* id = get == nullptr ? nullptr : get->input_type()->FindFieldByName("id");
  if (id != nullptr && id->type() == pb::FieldDescriptor::TYPE_STRING) types = ownTypes(*id);
  if (types.empty()) types = kindOf(serviceKinds(), service.full_name());
  return types;
}

std::vector<std::string> IDFieldTypes(const pb::FieldDescriptor& field, const pb::ServiceDescriptor* service) {
  if (field.type() != pb::FieldDescriptor::TYPE_STRING) return {};
  std::vector<std::string> types = ownTypes(field);
  if (!types.empty() || service == nullptr) return types;
  if (field.full_name() == "tarvix.common.v1.ResourceMetadata.id") return ServiceResourceTypes(*service);
  // A request's own "id" names the resource the service serves.
  if (field.name() == "id" && field.containing_type()->containing_type() == nullptr &&
      field.containing_type()->file()->package() == service->file()->package()) {
    return ServiceResourceTypes(*service);
  }
  return {};
}

}  // namespace tarvix::schemadocs
