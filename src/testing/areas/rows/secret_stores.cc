// The two secret stores' rows: keyhoard v1 and its deprecated predecessor
// vaultcrate v1, one resource model with a few wire differences.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace secret_stores_rows {
namespace {

const std::string kh = "tarvix.keyhoard.v1.";
const std::string vc = "tarvix.vaultcrate.v1.";
// One text for the file prefix and for the three services, so both notices change together.
const std::string kDeprecation =
    "The VaultCrate v1 API is deprecated. Use the KeyHoard v1 API to access your existing secrets.";

// Each store splits its services over two addresses: secrets and versions under cpl., payload
// reads under dpl. For keyhoard, SecretService goes to cpl.keyhoard and PayloadService to
// dpl.keyhoard.
void AddAddresses(AreaRows& rows) {
  // The names are wrapped in std::string because "cpl." + store would not compile with a plain
  // character pointer.
  for (const auto& [pkg, store] : {std::pair{kh, std::string("keyhoard")}, std::pair{vc, std::string("vaultcrate")}}) {
    rows.addresses.push_back({pkg + "SecretService", "cpl." + store});
    rows.addresses.push_back({pkg + "SecretVersionService", "cpl." + store});
    rows.addresses.push_back({pkg + "PayloadService", "dpl." + store});
  }
  // A directory path here, so the notice is tied to the whole v1 directory and not to single files
  // as in storage.cc.
  rows.deprecatedFiles = {{"tarvix/vaultcrate/v1/", kDeprecation}};
  for (const char* s : {"PayloadService", "SecretService", "SecretVersionService"}) {
    rows.deprecatedServices.push_back({vc + s, kDeprecation});
  }
}

// The loop adds the shapes both packages share; the rows after it come mostly in kh and vc pairs
// for what differs. A change to one store alone therefore belongs below the loop, or it would be
// expected of the other as well.
void AddShapes(AreaRows& rows) {
  for (const std::string& pkg : {kh, vc}) {
    rows.members.push_back(NamesInOrder(
        pkg + "SecretService", {"Create", "Update", "Get", "GetByName", "List", "ListAggregated", "Delete", "Undelete"}));
    rows.members.push_back(NamesInOrder(pkg + "SecretVersionService", {"Create", "Get", "List", "Delete", "Undelete"}));
    rows.members.push_back(NamesInOrder(pkg + "PayloadService", {"Get", "GetByKey"}));
    // The third entry is the oneof a field belongs to. string_value and binary_value share
    // payload, so setting one clears the other, while key stands outside it.
    rows.members.push_back(
        {pkg + "Payload", {{"key", 1, ""}, {"string_value", 12, "payload"}, {"binary_value", 13, "payload"}}});
    // The region of a by-name request is 4; 3 carries nothing.
    rows.members.push_back({pkg + "GetSecretByNameRequest", {{"parent_id", 1}, {"name", 2}, {"region", 4}}});
    rows.oneofs.push_back({pkg + "Payload.payload", Strings{"string_value", "binary_value"}, true});
    // An input-only field is accepted in requests and left out of responses, so secret_version can
    // be sent with a secret but is not read back through its spec.
    rows.fields.push_back({.field = pkg + "SecretSpec.secret_version", .behaviors = Behaviors{INPUT_ONLY, IMMUTABLE}});
    rows.fields.push_back(
        {.field = pkg + "SecretVersionSpec.payload", .behaviors = Behaviors{INPUT_ONLY, IMMUTABLE}, .required = true});
    rows.fields.push_back({.field = pkg + "GetPayloadByKeyRequest.key", .required = true});
    rows.fields.push_back({.field = pkg + "GetPayloadRequest.secret_id", .required = false});
  }
  // The deprecated store lists its items under 3, after the page token, and
  // keeps an explicitly empty key or primary version apart from an absent
  // one.
  rows.members.push_back({kh + "ListSecretsResponse", {{"items", 1}, {"next_page_token", 2}}});
  rows.members.push_back({vc + "ListSecretsResponse", {{"next_page_token", 2}, {"items", 3}}});
  rows.members.push_back({kh + "ListSecretVersionsResponse", {{"items", 1}, {"next_page_token", 2}}});
  rows.members.push_back({vc + "ListSecretVersionsResponse", {{"next_page_token", 2}, {"items", 3}}});
  // A proto3 optional field sits in a generated oneof named after it with a leading underscore.
  // That is how _kms_key_id tells an absent key from an empty one. The keyhoard row has no such
  // oneofs, and the presence flags of the two kms_key_id rows further down have to agree with
  // this.
  rows.members.push_back({vc + "SecretSpec",
                          {{"description", 1, ""},
                           {"kms_key_id", 2, "_kms_key_id"},
                           {"primary_version_id", 3, "_primary_version_id"},
                           {"secret_version", 4, ""}}});
  rows.members.push_back({kh + "SecretSpec",
                          {{"description", 1, ""},
                           {"kms_key_id", 2, ""},
                           {"primary_version_id", 3, ""},
                           {"secret_version", 4, ""}}});
  rows.fields.push_back({.field = vc + "SecretSpec.kms_key_id", .idKinds = Strings{"kmssymkey"}, .presence = true});
  rows.fields.push_back({.field = kh + "SecretSpec.kms_key_id", .idKinds = Strings{"kmssymkey"}, .presence = false});
  rows.fields.push_back({.field = kh + "SecretVersion.metadata", .parentKinds = Strings{"vcsec"}});
  // Strings{} is an empty list and differs from leaving parentKinds out: it states that no kind is
  // demanded, where keyhoard demands vcsec. The vaultcrate cases in AddCalls accept a project for
  // this reason.
  rows.fields.push_back({.field = vc + "SecretVersion.metadata", .parentKinds = Strings{}});
  rows.fields.push_back({.field = kh + "ListSecretVersionsRequest.parent_id", .idKinds = Strings{"vcsec"}});
  rows.fields.push_back({.field = vc + "ListSecretVersionsRequest.parent_id", .idKinds = Strings{}});
  rows.comments = {
      {kh + "PayloadService", "Provides access to decrypted secret payloads."},
      {vc + "PayloadService", ""},
      {vc + "GetPayloadRequest.secret_id", ""},
      {kh + "Payload", "Represents the secret's content as key-value pair."},
      {vc + "SecretVersionSpec.set_primary", ""},
      {kh + "SecretVersionSpec.set_primary", "If true, this version will be set as the primary version."},
  };
}

// Runs over both packages, so each name below yields two rows: 6 marked strings, 24 messages to
// walk and 14 to leave alone. A name has to exist in both stores to be listed here.
void AddSecrets(AreaRows& rows) {
  for (const std::string& pkg : {kh, vc}) {
    for (const char* f : {"Payload.key", "Payload.string_value", "Payload.binary_value"}) {
      // The mark is spelled out as kSensitive, while storage.cc leaves it to the row's default.
      rows.marked.push_back({pkg + f, MarkedFieldRow::Mark::kSensitive});
    }
    // Whatever holds a payload, however deep, is walked; statuses and the
    // read requests are not.
    for (const char* m : {"Payload", "SecretPayload", "SecretPayloadEntry", "SecretVersionSpec", "SecretVersion",
                          "CreateSecretVersionRequest", "ListSecretVersionsResponse", "SecretSpec", "Secret",
                          "CreateSecretRequest", "UpdateSecretRequest", "ListSecretsResponse"}) {
      // SecretSpec is in the list because secret_version can carry a payload, and so Secret and
      // the lists of secrets are too.
      rows.redacts.push_back({pkg + m, true});
    }
    for (const char* m : {"SecretStatus", "SecretVersionStatus", "GetPayloadRequest", "GetPayloadByKeyRequest",
                          "GetSecretRequest", "ListSecretsRequest", "DeleteSecretVersionRequest"}) {
      rows.redacts.push_back({pkg + m, false});
    }
  }
}

void AddCalls(AreaRows& rows) {
  // A secret's parent is a project in both stores. A version's parent is a
  // secret: the current store fills only a secret ID, the deprecated one
  // whatever the profile names.
  const std::string khVersions = "/tarvix.keyhoard.v1.SecretVersionService/List";
  const std::string vcVersions = "/tarvix.vaultcrate.v1.SecretVersionService/List";
  const std::string khVersionCreate = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  const std::string vcVersionCreate = "/tarvix.vaultcrate.v1.SecretVersionService/Create";
  // Given the same IDs, the stores differ. With project-e00proj and tenant-e00tnt, keyhoard's
  // version list finds no vcsec ID and must send no parent_id, while vaultcrate's takes
  // project-e00proj. A parent already in the request stays: vcsec-e00mine is kept and e00proj must
  // not appear.
  rows.parentFill = {
      {"keyhoard secret list takes the profile's project", "project-e00proj", "tenant-e00tnt",
       "/tarvix.keyhoard.v1.SecretService/List", "", R"("parent_id":"project-e00proj")", ""},
      {"vaultcrate secret create takes the profile's project", "project-e00proj", "tenant-e00tnt",
       "/tarvix.vaultcrate.v1.SecretService/Create", "", R"("metadata":{"parent_id":"project-e00proj")", ""},
      {"keyhoard version list fills no project", "project-e00proj", "tenant-e00tnt", khVersions, "", "", "parent_id"},
      {"keyhoard version list takes a secret ID", "vcsec-e00sec", "tenant-e00tnt", khVersions, "",
       R"("parent_id":"vcsec-e00sec")", ""},
      {"keyhoard version create fills no project", "project-e00proj", "tenant-e00tnt", khVersionCreate, "", "",
       "metadata"},
      {"keyhoard version create takes a secret ID", "vcsec-e00sec", "", khVersionCreate, "",
       R"("metadata":{"parent_id":"vcsec-e00sec"})", ""},
      {"vaultcrate version list takes the profile's project", "project-e00proj", "tenant-e00tnt", vcVersions, "",
       R"("parent_id":"project-e00proj")", ""},
      {"vaultcrate version list falls back to the tenant", "", "tenant-e00tnt", vcVersions, "",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"vaultcrate version create: the parent ID wins", "project-e00proj", "tenant-e00tnt", vcVersionCreate, "",
       R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"vaultcrate version list keeps the caller's secret", "project-e00proj", "", vcVersions,
       R"({"parent_id":"vcsec-e00mine"})", R"("parent_id":"vcsec-e00mine")", "e00proj"},
      {"payload reads fill nothing", "vcsec-e00sec", "tenant-e00tnt", "/tarvix.keyhoard.v1.PayloadService/Get",
       R"({"version_id":"vcsecver-e00v"})", R"("version_id":"vcsecver-e00v")", "secret_id"},
  };
  rows.resetMasks = {
      {"keyhoard secret update: computed from the request", "/tarvix.keyhoard.v1.SecretService/Update",
       R"({"metadata":{"id":"vcsec-e00s"},"spec":{"description":"d"}})", "", "spec.primary_version_id"},
      {"vaultcrate secret update: the caller's own", "/tarvix.vaultcrate.v1.SecretService/Update",
       R"({"metadata":{"id":"vcsec-e00s"},"spec":{"description":"d"}})", "spec.primary_version_id", ""},
  };
}

}  // namespace
}  // namespace secret_stores_rows

// Each helper writes lists that no other helper touches, so their order is free. AddShapes and
// AddCalls assign some lists outright, so a new helper that appends comments or cases has to run
// after them.
AreaRows SecretStoreRows() {
  using namespace secret_stores_rows;
  AreaRows rows{.area = "secret stores"};
  AddAddresses(rows);
  AddShapes(rows);
  AddSecrets(rows);
  AddCalls(rows);
  return rows;
}

}  // namespace tarvix::areas
