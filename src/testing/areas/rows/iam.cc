// The identity and access area's rows: the 22 services of iam v1 and v2,
// with the tenancy services' commands, and the parent-ID fill that its
// clients share with the commands.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace iam_rows {
namespace {

// Names are built by joining this prefix to a bare one, so the final dot has to stay: v1 +
// "GroupService" gives tarvix.iam.v1.GroupService, and a method or field follows after one more
// dot. The string is a namespace-scope object that may be built at run time. Calling IAMRows from
// another file's static initializer could therefore read it before it exists.
const std::string v1 = "tarvix.iam.v1.";
// Three services have a v2 form: access keys, projects and tenants. Their v1 and v2 messages are
// separate types, so a row written for one prefix says nothing about the other.
const std::string v2 = "tarvix.iam.v2.";

// Fills the address and deprecation lists. Addresses are appended one at a time, while the
// deprecations are assigned as a whole, which would drop rows put there earlier. A new service
// needs an address row here, and the 18 + 1 + 3 rows add up to the 22 services named at the top.
void AddServices(AreaRows& rows) {
  // The names are bare because the loop body puts the v1 prefix in front. A v2 service added to
  // this list would come out under the wrong package.
  for (const char* s : {"AccessKeyService", "AccessPermitService", "AuthPublicKeyService",
                        "FederatedCredentialsService", "FederationCertificateService", "FederationService",
                        "FederationUserService", "GroupMembershipService", "GroupService", "InvitationService",
                        "ProfileService", "ProjectService", "ServiceAccountService", "SessionManagementService",
                        "StaticKeyService", "TenantService", "TenantUserAccountService",
                        "TenantUserAccountWithAttributesService"}) {
    rows.addresses.push_back({v1 + s, "cpl.iam"});
  }
  // The one IAM service served elsewhere.
  rows.addresses.push_back({v1 + "TokenExchangeService", "tokens.iam"});
  // The same three names stand in the v1 loop too. Both versions share the address cpl.iam, so the
  // package in the service name is what tells them apart.
  for (const char* s : {"AccessKeyService", "ProjectService", "TenantService"}) {
    rows.addresses.push_back({v2 + s, "cpl.iam"});
  }

  // These are the v1 forms of the three services that have a v2 address above. Each text is made
  // of adjacent literals that the compiler joins, so the blank at the end of the first piece is
  // what keeps two words apart. The third text breaks after "through the" and the other two after
  // "through", so take care when copying one.
  rows.deprecatedServices = {
      {v1 + "AccessKeyService",
       "Access keys v1 API is deprecated. Please use the v2 API instead. All existing keys remain accessible through "
       "the v2 API."},
      {v1 + "ProjectService",
       "Project service v1 API is deprecated. Please use the v2 API instead. All projects remain accessible through "
       "the v2 API."},
      {v1 + "TenantService",
       "Tenant service v1 API is deprecated. Please use the v2 API instead. All tenants remain accessible through the "
       "v2 API."},
  };
}

// Fills the tables about structure: members, methods, fields, field deprecations, enums and
// oneofs. Each is assigned as a whole, so anything added to them before this call is lost. A
// message row lists field name, number and, where there is one, the oneof that holds the field;
// "revoke" here has to agree with RevokeSessionRequest.revoke in the oneofs table. Names such as
// "_email" are the synthetic oneofs protobuf creates for optional proto3 fields, which fits the
// presence row for UserAttributes.email further down.
void AddShapes(AreaRows& rows) {
  // The order of methods is the order of the commands.
  rows.members = {
      NamesInOrder(v1 + "GroupService", {"Create", "Get", "GetByName", "List", "Delete", "Update"}),
      NamesInOrder(v1 + "GroupMembershipService", {"Create", "Get", "GetWithAttributes", "Delete", "ListMembers",
                                                   "ListMembersWithAttributes", "ListMemberOf"}),
      NamesInOrder(v1 + "InvitationService", {"Create", "Get", "List", "Delete", "Update", "Resend"}),
      NamesInOrder(v1 + "ProjectService", {"Create", "Get", "GetByName", "List", "Update"}),
      NamesInOrder(v1 + "TenantUserAccountService", {"Get", "List", "Block", "Unblock"}),
      NamesInOrder(v1 + "AccessKeyService", {"Create", "List", "ListByAccount", "Update", "GetById", "GetByAwsId",
                                             "GetSecretOnce", "Activate", "Deactivate", "Delete"}),
      NamesInOrder(v1 + "StaticKeyService", {"Issue", "List", "Get", "GetByName", "Delete", "Find", "Revoke"}),
      NamesInOrder(v2 + "AccessKeyService",
                   {"Create", "Get", "GetByName", "GetSecret", "List", "Update", "Delete", "Activate", "Deactivate",
                    "ListByAccount", "GetByAwsId", "DeleteByAwsId", "ActivateByAwsId", "DeactivateByAwsId"}),
      // Field numbers that are not in declaration order, or skip some.
      {v1 + "RevokeSessionRequest",
       {{"service_account_id", 3, "revoke"}, {"all_my_active", 6, "revoke"}, {"tenant_user_account_id", 7, "revoke"}}},
      {v1 + "InvitationSpec", {{"description", 1, ""}, {"email", 11, "contact"}}},
      {v1 + "ContainerStatus", {{"suspension_state", 2}, {"container_state", 3}, {"region", 4}}},
      {v1 + "UserAttributes",
       {{"sub", 20, "_sub"},
        {"name", 1, "_name"},
        {"given_name", 2, "_given_name"},
        {"family_name", 3, "_family_name"},
        {"preferred_username", 4, "_preferred_username"},
        {"picture", 5, "_picture"},
        {"email", 6, "_email"},
        {"email_verified", 7, "_email_verified"},
        {"zoneinfo", 8, "_zoneinfo"},
        {"locale", 9, "_locale"},
        {"phone_number", 10, "_phone_number"},
        {"phone_number_verified", 11, "_phone_number_verified"}}},
      {v1 + "GroupMembershipWithAttributes",
       {{"group_membership", 1, ""},
        {"group_member_kind", 11, ""},
        {"user_attributes", 2, "attributesOptional"},
        {"service_account_attributes", 3, "attributesOptional"},
        {"error", 99, "attributesOptional"}}},
      {v1 + "CreateGroupMembershipRequest", {{"metadata", 1}, {"spec", 2}, {"revoke_after_hours", 4}}},
      {v1 + "FederationSpec",
       {{"user_account_auto_creation", 1},
        {"active", 4},
        {"saml_settings", 10, "settings"},
        {"default_group_ids", 22}}},
      {v1 + "FederationStatus", {{"state", 3}, {"users_count", 1}, {"certificates_count", 2}}},
      {v1 + "FederatedCredentialsSpec",
       {{"oidc_provider", 1, "credentials_provider"}, {"federated_subject_id", 101}, {"subject_id", 111}}},
      {v1 + "CreateInvitationToGroupsRequest",
       {{"metadata", 1}, {"spec", 2}, {"no_send", 3}, {"group_ids", 4}, {"expires_in", 5}}},
      // The field keeps the name it is written with on the wire and in paths.
      {v1 + "StaticKeySpec", {{"account", 1}, {"service", 2}, {"expiresAt", 3}}},
  };

  // A row states only what it names, and the other members keep their defaults. The types are
  // listed where the method name does not lead to them: v1 TenantService.Get and
  // ProjectService.GetByName both return Container, and ListMembersWithAttributes takes the plain
  // ListGroupMembershipsRequest. C++20 wants the designators in the order of the struct's members,
  // so .input has to come before .output. The updater row belongs with the UpdateBulk reset masks
  // in AddCalls.
  rows.methods = {
      {.method = v1 + "GroupMembershipService.GetWithAttributes",
       .input = v1 + "GetGroupMembershipRequest",
       .output = v1 + "GroupMembershipWithAttributes"},
      {.method = v1 + "GroupMembershipService.ListMembersWithAttributes",
       .input = v1 + "ListGroupMembershipsRequest",
       .output = v1 + "ListGroupMembershipsWithAttributesResponse"},
      {.method = v1 + "GroupMembershipService.ListMemberOf", .output = v1 + "ListMemberOfResponse"},
      {.method = v1 + "TenantService.Get", .output = v1 + "Container"},
      {.method = v1 + "ProjectService.GetByName", .output = v1 + "Container"},
      {.method = v1 + "AuthPublicKeyService.GetByName", .input = "tarvix.common.v1.GetByNameRequest"},
      {.method = v2 + "TenantService.GetByName", .input = v2 + "GetTenantByNameRequest"},
      {.method = v1 + "StaticKeyService.Issue", .output = v1 + "IssueStaticKeyResponse"},
      // An update by another name: it sends the reset mask as Update does.
      {.method = v1 + "FederationCertificateService.UpdateBulk", .updater = true},
  };

  const auto kEmpty = MEANINGFUL_EMPTY_VALUE;
  // Strings{} states an empty set of ID kinds, while Strings{"group"} names one.
  // ListGroupsRequest.parent_id has the empty set, in line with the fill rows in AddCalls, where
  // even a cluster ID is accepted as a group list's parent. Being required differs between similar
  // requests: the id of GetGroupRequest is, that of GetProjectRequest is not. In the last row the
  // prefixes differ on purpose of the type: a v2 field holds the v1 Account message.
  rows.fields = {
      {.field = v1 + "GetProfileResponse.anonymous_profile", .behaviors = Behaviors{kEmpty}},
      {.field = v1 + "ContainerSpec.region", .behaviors = Behaviors{NON_EMPTY_DEFAULT}},
      {.field = v1 + "GroupMembershipSpec.member_id", .behaviors = Behaviors{IMMUTABLE}},
      {.field = v1 + "AuthPublicKeySpec.data", .behaviors = Behaviors{IMMUTABLE}},
      {.field = v2 + "AccessKeySpec.secret_delivery_mode", .behaviors = Behaviors{IMMUTABLE}},
      {.field = v1 + "CreateGroupMembershipRequest.metadata", .required = true},
      {.field = v1 + "ListGroupsRequest.parent_id", .idKinds = Strings{}, .required = true},
      {.field = v1 + "GetGroupRequest.id", .required = true},
      {.field = v1 + "GetProjectRequest.id", .required = false},
      {.field = v1 + "StaticKeySpec.service", .required = true},
      {.field = v1 + "FederatedCredentialsSpec.subject_id", .required = true},
      {.field = v1 + "FederationSpec.default_group_ids", .idKinds = Strings{"group"}},
      {.field = v1 + "ListFederationCertificateByFederationRequest.federation_id", .idKinds = Strings{"federation"}},
      {.field = v1 + "UserAttributes.email", .presence = true},
      {.field = v1 + "UpdateFederationUserRequest.active", .presence = true},
      {.field = v1 + "CreateInvitationRequest.expires_in", .messageType = "google.protobuf.Duration"},
      {.field = v2 + "AccessKeySpec.account", .messageType = v1 + "Account"},
  };

  // Each row gives the field, a second member that is std::nullopt in all five, and the details.
  // Deprecation and redaction are separate matters: zoneinfo is deprecated here and is also marked
  // sensitive in AddTexts, so both rows have to be kept.
  rows.fieldDeprecations = {
      {v1 + "FederationSpec.active", std::nullopt,
       "'active' field ignored. Use 'Activate/Deactivate' methods to manage federation state. A newly created "
       "federation is always active by default."},
      {v1 + "UpdateFederationRequest.status", std::nullopt, "'status' is ignored for update requests."},
      // Plain deprecations, without details.
      {v1 + "UserAttributes.email_verified", std::nullopt, ""},
      {v1 + "UserAttributes.zoneinfo", std::nullopt, ""},
      {v1 + "UserAttributes.phone_number_verified", std::nullopt, ""},
  };

  // Numbers must not be carried from one enum to another, even where the names agree. ACTIVE is 1
  // in the v1 State but 2 in the v2 tenant and project states. The v2 project enum has PURGING at
  // 3, which the tenant enum lacks, so CREATED is 4 for projects and 3 for tenants, and PARKED is
  // 7 against 6. Nor does position give the number: CREATING comes last in the v1 State with 1001,
  // and second in InvitationStatus.State with 4.
  rows.enums = {
      {v1 + "State",
       {{"STATE_UNSPECIFIED", 0},
        {"ACTIVE", 1},
        {"SCHEDULING_FOR_DELETION", 2},
        {"SCHEDULED_FOR_DELETION", 3},
        {"SCHEDULING_FOR_DELETION_BY_PARENT", 4},
        {"SCHEDULED_FOR_DELETION_BY_PARENT", 5},
        {"UNDELETING", 6},
        {"PURGING", 7},
        {"PURGED", 8},
        {"CREATED", 9},
        {"ACTIVATING", 10},
        {"PARKING", 11},
        {"PARKED", 12},
        {"CREATING", 1001}}},
      {v1 + "InvitationStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 4}, {"CREATED", 5}, {"PENDING", 1}, {"EXPIRED", 2}, {"ACCEPTED", 3}}},
      {v1 + "GroupStatus.State", {{"UNSPECIFIED", 0}, {"ACTIVE", 1}}},
      {v1 + "FederationStatus.State", {{"UNSPECIFIED", 0}, {"ACTIVE", 1}, {"INACTIVE", 2}}},
      {v1 + "StaticKeySpec.ClientService",
       {{"CLIENT_SERVICE_UNSPECIFIED", 0},
        {"OBSERVABILITY", 1},
        {"CONTAINER_REGISTRY", 2},
        {"AI_ATELIER", 3},
        {"PLOWLY", 4},
        {"LINUX_IDENTITY", 5}}},
      {v2 + "TenantStatus.TenantState",
       {{"STATE_UNSPECIFIED", 0},
        {"CREATING", 1},
        {"ACTIVE", 2},
        {"CREATED", 3},
        {"ACTIVATING", 4},
        {"PARKING", 5},
        {"PARKED", 6}}},
      {v2 + "ProjectStatus.ProjectState",
       {{"STATE_UNSPECIFIED", 0},
        {"CREATING", 1},
        {"ACTIVE", 2},
        {"PURGING", 3},
        {"CREATED", 4},
        {"ACTIVATING", 5},
        {"PARKING", 6},
        {"PARKED", 7}}},
      {v2 + "SecretDeliveryMode", {{"UNSPECIFIED", 0}, {"INLINE", 1}, {"VAULT_CRATE", 2}, {"EXPLICIT", 3}}},
  };

  // Each row gives the oneof, its members and whether one of them has to be set: federation
  // settings and the credentials provider are required, the other four are not. The synthetic
  // oneofs of optional fields, such as "_email", have no rows here. The name attributesOptional
  // occurs in two messages with different members; this table covers the one in
  // TenantUserAccountWithAttributes, and the members table the one in
  // GroupMembershipWithAttributes.
  rows.oneofs = {
      {v1 + "FederationSpec.settings", Strings{"saml_settings"}, true},
      {v1 + "FederatedCredentialsSpec.credentials_provider", Strings{"oidc_provider"}, true},
      {v1 + "InvitationSpec.contact", Strings{"email"}, false},
      {v1 + "RevokeSessionRequest.revoke", Strings{"service_account_id", "all_my_active", "tenant_user_account_id"},
       false},
      {v1 + "KeyIdentity.identity", Strings{"id", "aws_access_key_id"}, false},
      {v1 + "TenantUserAccountWithAttributes.attributesOptional", Strings{"attributes", "error"}, false},
  };
}

// Fills the comment, marked-field and redaction tables. A comment row may carry a match mode:
// kPrefix suits a text that goes on after the quoted start, kContains a phrase from its middle,
// and rows without one use the default. The redaction rows have to stay in step with the marks.
// IssueStaticKeyResponse is entered because its token is marked, and GroupMembershipWithAttributes
// is entered although no field of its own is, so the walker has to look into nested messages.
void AddTexts(AreaRows& rows) {
  using Match = CommentRow::Match;
  // Shorts of groups and commands, and flag usages; an empty comment is a
  // group or command listed without a description.
  rows.comments = {
      {v1 + "ProfileService", ""},
      {v1 + "ProfileService.Get", "Returns the current user's profile."},
      {v1 + "ProjectService", ""},
      {v1 + "ProjectService.Create", ""},
      {v1 + "TenantService", ""},
      {v1 + "GroupService", ""},
      {v1 + "TokenExchangeService", ""},
      {v1 + "TokenExchangeService.Exchange", ""},
      {v1 + "SessionManagementService", ""},
      {v1 + "SessionManagementService.Revoke", "Revoke sessions/tokens."},
      {v1 + "AccessKeyService", "Access keys management [deprecated]."},
      {v1 + "FederatedCredentialsService", "[PUBLIC PREVIEW]\nThe federated credentials feature", Match::kPrefix},
      {v1 + "FederationUserService", "in `resource_id`.", Match::kContains},
      {v1 + "ExchangeTokenRequest.grant_type", "Required - urn:ietf:params:oauth:grant-type:token-exchange."},
      {v1 + "ExchangeTokenRequest.actor_token_type",
       "Optional, token type for the impersonation/delegation (who want to impersonate/delegate). Usually it's\n"
       "urn:ietf:params:oauth:token-type:access_token."},
      {v1 + "RevokeSessionRequest.all_my_active", "Revoke all active sessions and access tokens for the current user."},
      // The second line keeps its leading blank.
      {v1 + "CreateInvitationRequest.no_send",
       "If set, no immediate sending is attempted (it is assumed that a Resend method will be called later).\n"
       " if set, no sending is attempted (it's supposed that later a Resend method is called)."},
      {v1 + "CreateInvitationRequest.metadata", "Invitation metadata."},
      {v1 + "UpdateInvitationRequest.metadata", ""},
      {v1 + "ListTenantUserAccountsRequest.filter", ""},
      {v1 + "GetTenantUserAccountRequest.id",
       "Tenant user account ID, such as `tenantuseraccount-{region}someuniquesuffix`."},
      {v1 + "BlockTenantUserAccountRequest.id", ""},
      {v1 + "ListTenantUserAccountsRequest.parent_id", "Represents the tenant ID like 'tenant-someuniqueprefix'."},
      {v1 + "ListTenantUserAccountsWithAttributesRequest.parent_id",
       "Represents the tenant ID, such as `tenant-{region}someuniquesuffix`."},
      {v1 + "ListProjectsRequest.page_size",
       "Specifies the maximum number of items to return in the response.\nDefault value: 10."},
      {v1 + "ListGroupsRequest.page_size", "Default value: 10."},
      {v1 + "GroupMembershipSpec.member_id",
       "Member of the group. Can be tenant user account id or service account id."},
      // Help headings fall back to a message's comment: these have none.
      {v1 + "ContainerSpec", ""},
      {v1 + "ContainerSpec.region", ""},
      {v1 + "InvitationSpec", ""},
      {v1 + "Account", ""},
  };

  using Mark = MarkedFieldRow::Mark;
  // This assignment starts the list and the loop and the two v2 rows below append to it. Moved
  // after them, it would wipe out their marks. Credentials are a mark of their own, kept here for
  // the tokens that are exchanged or created.
  rows.marked = {
      {v1 + "ExchangeTokenRequest.subject_token", Mark::kCredentials},
      {v1 + "ExchangeTokenRequest.actor_token", Mark::kCredentials},
      {v1 + "CreateTokenResponse.access_token", Mark::kCredentials},
  };
  // Field names relative to the v1 package; a nested message adds a part, as in
  // TenantUserAccountSpec.VisibleAttributes.attribute. Requests are covered as well as responses:
  // list filters, the token given to find or revoke a static key, and the invitation code. Ten of
  // the twelve UserAttributes fields are here, all but email_verified and phone_number_verified.
  for (const char* f : {"UserAccountExternalId.federation_user_account_id",
                        "UserAttributes.sub",
                        "UserAttributes.name",
                        "UserAttributes.given_name",
                        "UserAttributes.family_name",
                        "UserAttributes.preferred_username",
                        "UserAttributes.picture",
                        "UserAttributes.email",
                        "UserAttributes.zoneinfo",
                        "UserAttributes.locale",
                        "UserAttributes.phone_number",
                        "TenantUserAccountSpec.VisibleAttributes.attribute",
                        "ListTenantUserAccountsRequest.filter",
                        "ListTenantUserAccountsWithAttributesRequest.filter",
                        "AccessKeyStatus.secret",
                        "GetAccessKeySecretOnceResponse.secret",
                        "IssueStaticKeyResponse.token",
                        "FindStaticKeyRequest.token",
                        "RevokeStaticKeyRequest.token",
                        "InvitationSpec.email",
                        "ListInvitationsRequest.filter",
                        "AcceptInvitationRequest.code",
                        "CreateFederationUserRequest.federation_user_account_id",
                        "UpdateFederationUserRequest.federation_user_account_id",
                        "FederationUserAttributes.name",
                        "FederationUserAttributes.given_name",
                        "FederationUserAttributes.family_name",
                        "FederationUserAttributes.preferred_username",
                        "FederationUserAttributes.email"}) {
    // The prefix is added here, so UserAttributes.sub becomes tarvix.iam.v1.UserAttributes.sub.
    rows.marked.push_back({v1 + f, Mark::kSensitive});
  }
  // The v2 secrets are added apart from the loop, since its body puts the v1 prefix on each name.
  // AccessKeyStatus.secret exists in both versions and needs a mark in each.
  rows.marked.push_back({v2 + "AccessKeyStatus.secret", Mark::kSensitive});
  // The response is named differently from its v1 counterpart, GetAccessKeySecretOnceResponse, so
  // changing the prefix alone would not give this name.
  rows.marked.push_back({v2 + "GetAccessKeySecretResponse.secret", Mark::kSensitive});

  // Which families the redaction walker enters, and which it leaves alone.
  rows.redacts = {
      {v1 + "Invitation", true},
      {v1 + "ListInvitationsResponse", true},
      {v1 + "CreateInvitationRequest", true},
      {v1 + "InvitationStatus", false},
      {v1 + "GroupMembershipWithAttributes", true},
      {v1 + "ListGroupMembershipsWithAttributesResponse", true},
      {v1 + "GroupMembership", false},
      {v1 + "TenantUserAccount", true},
      {v1 + "TenantUserAccountStatus", false},
      {v1 + "GetProfileResponse", true},
      {v1 + "ServiceAccountProfile", false},
      {v1 + "IssueStaticKeyResponse", true},
      {v1 + "StaticKey", false},
      {v1 + "UpdateFederationUserRequest", true},
      {v1 + "Container", false},
      {v1 + "Group", false},
      {v1 + "Federation", false},
      {v1 + "FederatedCredentials", false},
      {v2 + "AccessKey", true},
      {v2 + "Tenant", false},
  };
}

// Fills the tables of example calls. A fill row holds a description, the profile's parent ID, its
// tenant ID, the method path, the caller's request, a piece the sent request must contain and a
// piece it must not. For the invitation list the profile has project-e00proj and the caller gives
// tenant-e00mine, so the caller's ID must be there and "e00proj" must not. The v1 tenant list
// forbids "e00", which is part of both profile IDs and so rules out either.
void AddCalls(AreaRows& rows) {
  // Calls are named by gRPC path, with a leading slash and a slash before the method, unlike the
  // dotted names in the other tables. Three rows use this one to step through the fallback:
  // mk8scluster-e00clus is taken as it is, not-an-id gives way to tenant-e00tnt, and with nor-this
  // as the tenant no parent is sent. A hyphen alone therefore does not make an ID.
  const std::string groupList = "/tarvix.iam.v1.GroupService/List";
  // A creation carries its parent in metadata.parent_id and not at the top level, so the fill has
  // to make the metadata object when the request has none. It must do so only once it has an ID to
  // put in: with not-an-id and nor-this even an empty metadata would fail the row.
  const std::string groupCreate = "/tarvix.iam.v1.GroupService/Create";
  // An exception to the rule for creations, so a fill chosen by the method name Create alone would
  // break these rows. It holds for this method and not for the whole service, as the
  // AccessPermitService list is still filled.
  const std::string permitCreate = "/tarvix.iam.v1.AccessPermitService/Create";
  // The other by-name rows, v1 projects and v2 access keys, do get a parent. This method takes its
  // own GetTenantByNameRequest, as the methods table says, so the fill cannot go by the method
  // name GetByName alone.
  const std::string tenantByName = "/tarvix.iam.v2.TenantService/GetByName";
  // Every IAM fill accepts an ID of any kind. List and GetByName try the
  // parent ID, then the tenant ID; creations take the tenant ID and let a
  // usable parent ID replace it.
  rows.parentFill = {
      {"group list takes the profile's parent, whatever its kind", "mk8scluster-e00clus", "tenant-e00tnt", groupList,
       "", R"("parent_id":"mk8scluster-e00clus")", ""},
      {"group list falls back to the tenant when the parent is no ID", "not-an-id", "tenant-e00tnt", groupList, "",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"group list sends no parent when neither is an ID", "not-an-id", "nor-this", groupList, "", "", "parent_id"},
      {"invitation list keeps the caller's parent", "project-e00proj", "tenant-e00tnt",
       "/tarvix.iam.v1.InvitationService/List", R"({"parent_id":"tenant-e00mine"})", R"("parent_id":"tenant-e00mine")",
       "e00proj"},
      {"tenant-user-account list takes the profile's parent", "project-e00proj", "tenant-e00tnt",
       "/tarvix.iam.v1.TenantUserAccountService/List", "", R"("parent_id":"project-e00proj")", ""},
      {"v1 project by name fills an empty parent", "", "tenant-e00tnt", "/tarvix.iam.v1.ProjectService/GetByName",
       R"({"name":"p"})", R"("parent_id":"tenant-e00tnt")", ""},
      {"v2 access key by name fills the common request", "project-e00proj", "",
       "/tarvix.iam.v2.AccessKeyService/GetByName",
       R"({"name":"k","region":"eu-north1"})", R"("parent_id":"project-e00proj")", ""},
      {"group create: the parent ID wins over the tenant ID", "project-e00proj", "tenant-e00tnt", groupCreate, "",
       R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"group create takes the tenant ID when the parent is no ID", "not-an-id", "tenant-e00tnt", groupCreate, "",
       R"("metadata":{"parent_id":"tenant-e00tnt"})", ""},
      {"group create adds no metadata when neither is an ID", "not-an-id", "nor-this", groupCreate, "", "", "metadata"},
      {"membership create keeps the caller's parent", "project-e00proj", "tenant-e00tnt",
       "/tarvix.iam.v1.GroupMembershipService/Create", R"({"metadata":{"parent_id":"group-e00grp"}})",
       R"("parent_id":"group-e00grp")", "e00proj"},
      {"static key issue fills like a creation", "serviceaccount-e00sa", "tenant-e00tnt",
       "/tarvix.iam.v1.StaticKeyService/Issue", "", R"("metadata":{"parent_id":"serviceaccount-e00sa"})", ""},
      // Not scoped by the profile.
      {"v1 tenant list has no parent to fill", "project-e00proj", "tenant-e00tnt", "/tarvix.iam.v1.TenantService/List",
       "", "", "e00"},
      {"list-members is not a list of the profile's", "project-e00proj", "tenant-e00tnt",
       "/tarvix.iam.v1.GroupMembershipService/ListMembers", "", "", "parent_id"},
      {"federation certificates by federation are not filled", "project-e00proj", "tenant-e00tnt",
       "/tarvix.iam.v1.FederationCertificateService/ListByFederation", "", "", "federation_id"},
      {"update fills nothing", "project-e00proj", "tenant-e00tnt", "/tarvix.iam.v1.GroupService/Update",
       R"({"metadata":{"id":"group-e00x"}})", R"("id":"group-e00x")", "parent_id"},
      // Tenants are top level: the by-name parent accepts only the empty
      // value, so no profile ID goes into it.
      {"v2 tenant by name sends no profile ID", "project-e00proj", "tenant-e00tnt", tenantByName, R"({"name":"t"})",
       R"("name":"t")", "parent_id"},
      // A permit's parent is the subject that receives the role: a missing
      // one is the service's to refuse, never the profile's project.
      {"access permit create sends no profile ID", "project-e00proj", "tenant-e00tnt", permitCreate,
       R"({"spec":{"resource_id":"project-e00res","role":"viewer"}})", R"("role":"viewer")", "parent_id"},
      {"access permit create keeps the caller's subject", "project-e00proj", "tenant-e00tnt", permitCreate,
       R"({"metadata":{"parent_id":"group-e00grp"}})", R"("parent_id":"group-e00grp")", "e00proj"},
      {"access permit list keeps its fill", "project-e00proj", "tenant-e00tnt",
       "/tarvix.iam.v1.AccessPermitService/List", "", R"("parent_id":"project-e00proj")", ""},
  };

  // Both mask rows use this method. It is not named Update, so it gets a reset mask only because
  // the methods table in AddShapes flags it as an updater.
  const std::string bulk = "/tarvix.iam.v1.FederationCertificateService/UpdateBulk";
  // The one field set lies inside an element of the repeated updates field, so the mask
  // computation meets a list and not just nested messages.
  const std::string bulkRequest =
      R"({"federation_id":"federation-e00f","updates":[{"spec":{"description":"primary"}}]})";
  // A row holds a description, the path, the request, the caller's mask and a piece that the
  // computed mask must contain. In the first row the caller gives no mask and "updates" must turn
  // up in the computed one. In the second the caller's updates.spec.custom names something the
  // request does not mention, so it cannot be mistaken for a computed path.
  rows.resetMasks = {
      {"update-bulk: computed from the request", bulk, bulkRequest, "", "updates"},
      {"update-bulk: the caller's own", bulk, bulkRequest, "updates.spec.custom", ""},
  };
}

}  // namespace
}  // namespace iam_rows

// Builds a fresh set of rows on each call and returns it by value, so callers share no state. The
// four helpers fill separate lists, which is why their order does not matter today. Most of those
// lists are assigned and not appended to, so if two helpers came to write the same one, the later
// call would discard the rows of the earlier.
AreaRows IAMRows() {
  using namespace iam_rows;
  AreaRows rows;
  rows.area = "iam";
  // The one helper that appends to a list it has not assigned first: the addresses rely on rows
  // being newly made.
  AddServices(rows);
  AddShapes(rows);
  AddTexts(rows);
  AddCalls(rows);
  return rows;
}

}  // namespace tarvix::areas
