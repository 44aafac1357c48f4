#include "sdk/config/profile.h"

namespace tarvix::config {

const std::vector<ProfileField>& ProfileFields() {
  static const std::vector<ProfileField> fields = {
      {"-", &Profile::Name},
      {"endpoint", &Profile::Endpoint},
      {"token-file", &Profile::TokenFile},
      {"token-endpoint", &Profile::TokenEndpoint},
      {"auth-type", &Profile::AuthType},
      {"federation-endpoint", &Profile::FederationEndpoint},
      {"federation-id", &Profile::FederationID},
      {"service-account-id", &Profile::ServiceAccountID},
      {"public-key-id", &Profile::PublicKeyID},
      {"private-key", &Profile::PrivateKey},
      {"private-key-file-path", &Profile::PrivateKeyFilePath},
      {"service-account-credentials-file-path", &Profile::ServiceAccountCredentialsFilePath},
      {"federated-subject-credentials-file-path", &Profile::FederatedSubjectCredentialsFilePath},
      {"parent-id", &Profile::ParentID},
      {"tenant-id", &Profile::TenantID},
      {"impersonate-service-account-id", &Profile::ImpersonateServiceAccountID},
  };
  return fields;
}

std::vector<sdklog::Attr> Profile::LogValue() const {
  return {
      {"name", Name},
      {"endpoint", Endpoint},
      {"federation-endpoint", FederationEndpoint},
      {"federation-id", FederationID},
      {"service-account-id", ServiceAccountID},
      {"public-key-id", PublicKeyID},
      {"private-key-file-path", PrivateKeyFilePath},
      {"service-account-credentials-file-path", ServiceAccountCredentialsFilePath},
      {"federated-subject-credentials-file-path", FederatedSubjectCredentialsFilePath},
      {"auth-type", AuthType},
      {"parent-id", ParentID},
      {"tenant-id", TenantID},
      {"token-file", TokenFile},
      {"token-endpoint", TokenEndpoint},
      {"impersonate-service-account-id", ImpersonateServiceAccountID},
  };
}

}  // namespace tarvix::config
