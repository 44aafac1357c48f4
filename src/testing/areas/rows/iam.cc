// The identity and access area's rows: the services that sign-in and the
// hand-written commands call.
#include "testing/areas/rows.h"

namespace tarvix::areas {

AreaRows IAMRows() {
  AreaRows rows;
  rows.area = "iam";
  rows.addresses = {
      {"tarvix.iam.v1.TokenExchangeService", "tokens.iam"},
      {"tarvix.iam.v1.ProfileService", "cpl.iam"},
      {"tarvix.iam.v1.SessionManagementService", "cpl.iam"},
  };
  rows.noCommands = {
      {"tarvix.iam.v1.TokenExchangeService", "sign-in exchanges its tokens"},
      {"tarvix.iam.v1.ProfileService", "hand-written commands check the token with it"},
      {"tarvix.iam.v1.SessionManagementService", "hand-written commands revoke sessions with it"},
  };
  using Mark = MarkedFieldRow::Mark;
  const std::string v1 = "tarvix.iam.v1.";
  rows.marked = {
      {v1 + "ExchangeTokenRequest.subject_token", Mark::kCredentials},
      {v1 + "ExchangeTokenRequest.actor_token", Mark::kCredentials},
      {v1 + "CreateTokenResponse.access_token", Mark::kCredentials},
      {v1 + "UserAccountExternalId.federation_user_account_id", Mark::kSensitive},
      {v1 + "UserAttributes.sub", Mark::kSensitive},
      {v1 + "UserAttributes.name", Mark::kSensitive},
      {v1 + "UserAttributes.given_name", Mark::kSensitive},
      {v1 + "UserAttributes.family_name", Mark::kSensitive},
      {v1 + "UserAttributes.preferred_username", Mark::kSensitive},
      {v1 + "UserAttributes.picture", Mark::kSensitive},
      {v1 + "UserAttributes.email", Mark::kSensitive},
      {v1 + "UserAttributes.zoneinfo", Mark::kSensitive},
      {v1 + "UserAttributes.locale", Mark::kSensitive},
      {v1 + "UserAttributes.phone_number", Mark::kSensitive},
      {v1 + "TenantUserAccountSpec.VisibleAttributes.attribute", Mark::kSensitive},
  };
  return rows;
}

}  // namespace tarvix::areas
