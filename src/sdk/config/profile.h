// The profiles file's model: a profile says which endpoint to use, how to get
// credentials and which parent and tenant IDs commands default to.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/logging/logger.h"

namespace tarvix::config {

// The kind of credentials of a profile; credential resolution knows two.
using AuthType = std::string;
inline constexpr const char* kAuthTypeFederation = "federation";
inline constexpr const char* kAuthTypeServiceAccount = "service account";

struct Profile {
  std::string Name;  // the profile's key in the file; never written as a field
  std::string Endpoint;
  std::string TokenFile;
  std::string TokenEndpoint;
  std::string AuthType;  // an AuthType
  std::string FederationEndpoint;
  std::string FederationID;
  std::string ServiceAccountID;
  std::string PublicKeyID;
  std::string PrivateKey;
  std::string PrivateKeyFilePath;
  std::string ServiceAccountCredentialsFilePath;
  std::string FederatedSubjectCredentialsFilePath;
  std::string ParentID;
  std::string TenantID;
  std::string ImpersonateServiceAccountID;

  // The log form: every field by its key except the inline private key.
  std::vector<sdklog::Attr> LogValue() const;
};

// One text field of Profile with the key it has in the file ("-" for the
// name, which the file keeps as the profile's key).
struct ProfileField {
  const char* key;
  std::string Profile::*member;
};
// All sixteen fields in declaration order.
const std::vector<ProfileField>& ProfileFields();

// Profiles are shared: the reader's current profile, lookups and the editing
// commands all see the same objects.
using ProfilesConfig = std::map<std::string, std::shared_ptr<Profile>>;

}  // namespace tarvix::config
