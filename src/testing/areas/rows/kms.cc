// The key management area's rows: the key services (cpl) and the crypto
// services (dpl) of kms v1; the v1alpha1 files declare nothing.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace kms_rows {
namespace {

// The IAM rows use the same name for their own prefix. The named namespace around this one keeps
// the two apart even if both files are compiled as one unit, where an unnamed namespace alone
// would not.
const std::string v1 = "tarvix.kms.v1.";

// Both kinds of key have two services at different addresses: one that manages keys, at cpl.kms,
// and one that uses them, at dpl.kms. A method moved between the two would change its address as
// well.
void AddAddresses(AreaRows& rows) {
  rows.addresses = {
      {v1 + "SymmetricKeyService", "cpl.kms"},
      {v1 + "AsymmetricKeyService", "cpl.kms"},
      {v1 + "SymmetricCryptoService", "dpl.kms"},
      {v1 + "AsymmetricCryptoService", "dpl.kms"},
  };
}

// Fills members, methods, enums, fields and also the comments. The symmetric key service has 13
// methods and the asymmetric one 12, because only the first has Rotate, so the two lists cannot be
// copied over each other. Methods are appended without a first assignment and rely on that list
// being empty at the start, while the other lists are assigned.
void AddShapes(AreaRows& rows) {
  // The method order is the order of the commands.
  rows.members = {
      NamesInOrder(v1 + "SymmetricKeyService",
                   {"Create", "Update", "Rotate", "IssueImportParameters", "ImportKeyMaterial",
                    "DestroyImportedKeyMaterial", "Get", "GetByName", "List", "ListAggregated", "Delete",
                    "UpdateDeletionDelay", "Undelete"}),
      NamesInOrder(v1 + "AsymmetricKeyService",
                   {"Create", "Update", "IssueImportParameters", "ImportKeyMaterial", "DestroyImportedKeyMaterial",
                    "Get", "GetByName", "List", "ListAggregated", "Delete", "UpdateDeletionDelay", "Undelete"}),
      NamesInOrder(v1 + "SymmetricCryptoService", {"Encrypt", "Decrypt", "GenerateDataKey"}),
      NamesInOrder(v1 + "AsymmetricCryptoService", {"SignHash", "GetPublicKey", "Decrypt"}),
      // key_material_provisioning is 4 in the symmetric spec and 3 in the
      // asymmetric one, which has no rotation period.
      {v1 + "SymmetricKeySpec",
       {{"description", 1}, {"algorithm", 2}, {"rotation_period", 3}, {"key_material_provisioning", 4}}},
      {v1 + "AsymmetricKeySpec", {{"description", 1}, {"algorithm", 2}, {"key_material_provisioning", 3}}},
      NamesInOrder(v1 + "SymmetricEncryptRequest", {"key_id", "aad_context", "plaintext"}),
  };
  // The two material methods finish with the operation: nothing to read
  // back.
  for (const char* m : {"SymmetricKeyService.ImportKeyMaterial", "SymmetricKeyService.DestroyImportedKeyMaterial",
                        "AsymmetricKeyService.ImportKeyMaterial", "AsymmetricKeyService.DestroyImportedKeyMaterial"}) {
    // Operation belongs to the common package, so its name is written in full and not joined to
    // the kms prefix as the method's is.
    rows.methods.push_back({.method = v1 + m, .output = "tarvix.common.v1.Operation", .withoutGet = true});
  }
  // Unlike the material methods, this one answers with its own message and not an operation. That
  // message carries the public key and the import token, both marked in AddSecrets.
  rows.methods.push_back({.method = v1 + "SymmetricKeyService.IssueImportParameters",
                          .output = v1 + "IssueImportParametersResponse",
                          .paginated = false});
  // The request has a name of its own, but the response is the one the plain list returns. The
  // output could not be derived from the method name, which would suggest a ListAggregated
  // response.
  rows.methods.push_back({.method = v1 + "AsymmetricKeyService.ListAggregated",
                          .input = v1 + "ListAggregatedAsymmetricKeysRequest",
                          .output = v1 + "ListAsymmetricKeysResponse"});

  // Numbers are given explicitly because they do not always follow position: AES_256 is 3 although
  // it comes right after AES_128 with 1. Counting on from the previous value would give 2.
  rows.enums = {
      // There is no value 2.
      {v1 + "SymmetricAlgorithm", {{"SYMMETRIC_ALGORITHM_UNSPECIFIED", 0}, {"AES_128", 1}, {"AES_256", 3}}},
      {v1 + "AsymmetricAlgorithm",
       {{"ASYMMETRIC_ALGORITHM_UNSPECIFIED", 0},
        {"ECDSA_NIST_P256_SHA_256", 1},
        {"ECDSA_NIST_P384_SHA_384", 2},
        {"RSA_4096_ENC_OAEP_SHA_256", 3}}},
      {v1 + "KeyMaterialProvisioning",
       {{"KEY_MATERIAL_PROVISIONING_UNSPECIFIED", 0}, {"TARVIX_GENERATED", 1}, {"IMPORTED", 2}}},
      {v1 + "WrappingMethod",
       {{"WRAPPING_METHOD_UNSPECIFIED", 0}, {"RSA_OAEP_4096_SHA_256", 1}, {"RSA_AES_KEY_WRAP_4096_SHA_256", 2}}},
      {v1 + "KeyState", {{"KEY_STATE_UNSPECIFIED", 0}, {"ACTIVE", 1}, {"SCHEDULED_FOR_DELETION", 2}, {"PENDING_IMPORT", 3}}},
  };

  // Shared by the provisioning field of both specs. The service picks a value when the caller
  // gives none, which is why those rows also say the field is not required, and the value cannot
  // change afterwards.
  const Behaviors immutableDefault{IMMUTABLE, NON_EMPTY_DEFAULT};
  // The algorithm is immutable too but has no default, so it is required. The rotation period has
  // a default and stays changeable, which is why an update's reset mask can name it in AddCalls.
  // Parent kinds describe whose child a resource is: a key belongs to a project, while import
  // parameters belong to a key of either kind.
  rows.fields = {
      {.field = v1 + "SymmetricKeySpec.algorithm", .behaviors = Behaviors{IMMUTABLE}, .required = true},
      {.field = v1 + "SymmetricKeySpec.key_material_provisioning", .behaviors = immutableDefault, .required = false},
      {.field = v1 + "SymmetricKeySpec.rotation_period", .behaviors = Behaviors{NON_EMPTY_DEFAULT}},
      {.field = v1 + "AsymmetricKeySpec.key_material_provisioning", .behaviors = immutableDefault, .required = false},
      {.field = v1 + "SymmetricKey.metadata", .parentKinds = Strings{"project"}},
      {.field = v1 + "ImportParameters.metadata", .parentKinds = Strings{"kmssymkey", "kmsasymkey"}},
      {.field = v1 + "GetSymmetricKeyRequest.id", .idKinds = Strings{"kmssymkey"}, .required = true},
      {.field = v1 + "DestroyAsymmetricKeyImportedKeyMaterialRequest.id", .idKinds = Strings{"kmsasymkey"}},
      {.field = v1 + "ListAggregatedSymmetricKeysRequest.parent_id", .idKinds = Strings{"project"}, .required = true},
      // The crypto requests name their key without an ID kind.
      {.field = v1 + "SymmetricEncryptRequest.key_id", .idKinds = Strings{}, .required = true},
      {.field = v1 + "SymmetricEncryptRequest.plaintext", .required = false},
      {.field = v1 + "GenerateDataKeyRequest.data_key_spec", .required = true},
  };
  rows.comments = {
      {v1 + "SymmetricKeyService", "Set of methods for managing symmetric KMS keys."},
      {v1 + "AsymmetricCryptoService", "Data plane for KMS asymmetric cryptography operations."},
      {v1 + "IssueAsymmetricKeyImportParametersRequest.wrapping_method",
       "Wrapping method. This field is required and has no default.\nRSA-4096 keys require RSA_AES_KEY_WRAP_4096_SHA_256."},
      // No usage text for these flags.
      {v1 + "ListSymmetricKeysRequest.parent_id", ""},
      {v1 + "GetSymmetricKeyByNameRequest.name", ""},
      {v1 + "CreateSymmetricKeyRequest.spec", ""},
      {v1 + "SymmetricKeySpec", ""},
  };
}

// Fills the marked fields and the redaction table, which have to agree. Each message listed as
// entered has at least one field marked in the loop, and those left alone have none.
void AddSecrets(AreaRows& rows) {
  using Mark = MarkedFieldRow::Mark;
  // Both directions of each crypto call are covered, and ciphertexts, hashes and signatures count
  // as well as plaintexts. The public key in IssueImportParametersResponse is marked too, unlike
  // the one that GetPublicKey returns.
  for (const char* f : {"AsymmetricSignHashRequest.hash", "AsymmetricSignHashResponse.signature",
                        "AsymmetricDecryptRequest.ciphertext", "AsymmetricDecryptResponse.plaintext",
                        "ImportAsymmetricKeyKeyMaterialRequest.import_token",
                        "ImportAsymmetricKeyKeyMaterialRequest.wrapped_key_material",
                        "IssueImportParametersResponse.public_key", "IssueImportParametersResponse.import_token",
                        "SymmetricEncryptRequest.aad_context", "SymmetricEncryptRequest.plaintext",
                        "SymmetricEncryptResponse.ciphertext", "SymmetricDecryptRequest.aad_context",
                        "SymmetricDecryptRequest.ciphertext", "SymmetricDecryptResponse.plaintext",
                        "GenerateDataKeyRequest.aad_context", "GenerateDataKeyResponse.data_key_plaintext",
                        "GenerateDataKeyResponse.data_key_ciphertext",
                        "ImportSymmetricKeyKeyMaterialRequest.import_token",
                        "ImportSymmetricKeyKeyMaterialRequest.wrapped_key_material"}) {
    rows.marked.push_back({v1 + f, Mark::kSensitive});
  }
  // Similar names differ here: IssueImportParametersResponse is entered because of its key and
  // token, while ImportParameters is not.
  rows.redacts = {
      {v1 + "SymmetricEncryptRequest", true},
      {v1 + "GenerateDataKeyRequest", true},
      {v1 + "IssueImportParametersResponse", true},
      {v1 + "ImportSymmetricKeyKeyMaterialRequest", true},
      // The public half of a key pair is no secret.
      {v1 + "AsymmetricGetPublicKeyRequest", false},
      {v1 + "AsymmetricGetPublicKeyResponse", false},
      {v1 + "SymmetricKey", false},
      {v1 + "ListSymmetricKeysResponse", false},
      {v1 + "ImportParameters", false},
  };
}

// The columns are those of the IAM fill rows, but the rule is stricter. With mk8scluster-e00clus
// as the parent and tenant-e00tnt as the tenant, an IAM list would send the cluster ID; here
// nothing is sent, and the tenant is no fallback. In the mask row the request sets only the
// description, so the computed mask has to contain spec.rotation_period.
void AddCalls(AreaRows& rows) {
  const std::string symList = "/tarvix.kms.v1.SymmetricKeyService/List";
  // Used for both outcomes of a creation: a project ID ends up in a new metadata object, and with
  // a tenant alone no metadata may appear at all.
  const std::string asymCreate = "/tarvix.kms.v1.AsymmetricKeyService/Create";
  // Keys live in projects: only a project ID is filled in.
  rows.parentFill = {
      {"key list takes the profile's project", "project-e00proj", "tenant-e00tnt", symList, "",
       R"("parent_id":"project-e00proj")", ""},
      {"key list sends no parent when the profile names no project", "mk8scluster-e00clus", "tenant-e00tnt", symList,
       "", "", "parent_id"},
      {"aggregated key list fills like the list", "project-e00proj", "",
       "/tarvix.kms.v1.AsymmetricKeyService/ListAggregated", "", R"("parent_id":"project-e00proj")", ""},
      {"key create takes the profile's project", "project-e00proj", "tenant-e00tnt", asymCreate, "",
       R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"key create adds no metadata for a tenant", "", "tenant-e00tnt", asymCreate, "", "", "metadata"},
      {"crypto calls fill nothing", "project-e00proj", "tenant-e00tnt", "/tarvix.kms.v1.SymmetricCryptoService/Encrypt",
       R"({"key_id":"kmssymkey-e00k"})", R"("key_id":"kmssymkey-e00k")", "e00proj"},
      {"material import fills nothing", "project-e00proj", "tenant-e00tnt",
       "/tarvix.kms.v1.SymmetricKeyService/ImportKeyMaterial", R"({"key_id":"kmssymkey-e00k"})",
       R"("key_id":"kmssymkey-e00k")", "e00proj"},
  };
  // A computed mask names the fields the request leaves unset.
  rows.resetMasks = {
      {"key update: computed from the request", "/tarvix.kms.v1.SymmetricKeyService/Update",
       R"({"metadata":{"id":"kmssymkey-e00k"},"spec":{"description":"d"}})", "", "spec.rotation_period"},
  };
}

}  // namespace
}  // namespace kms_rows

// Starts from the area's name and placeholders and lets the four helpers add the rest. Each helper
// writes its own lists, so no row of one is overwritten by another.
AreaRows KMSRows() {
  using namespace kms_rows;
  // The placeholder is a directory with its closing slash, which covers all of v1alpha1 and
  // nothing of v1. The logging area names single files instead.
  AreaRows rows{.area = "kms", .placeholders = {"tarvix/kms/v1alpha1/"}, .placeholderBindings = true};
  AddAddresses(rows);
  AddShapes(rows);
  AddSecrets(rows);
  AddCalls(rows);
  return rows;
}

}  // namespace tarvix::areas
