// The local AWS settings of an S3 volume, read the way the AWS tools read
// them, without any network: the environment, the shared configuration and
// credentials files, and a credential process.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/env/env.h"
#include "base/errors/errors.h"

namespace tarvix::ai {

struct AWSCredentials {
  std::string AccessKeyID, SecretAccessKey, SessionToken;
};

struct AWSSettings {
  std::string Region;       // AWS_REGION, AWS_DEFAULT_REGION, the profile's "region"
  std::string EndpointURL;  // AWS_ENDPOINT_URL, the profile's "endpoint_url"

  // The credentials in the order the AWS tools try them: the environment
  // (unless a profile was named explicitly), the credentials file's
  // profile, its credential_process, the config file's keys. Sources that
  // need the network (role assumption, SSO, web identity, instance
  // metadata) are errors naming the setting.
  Result<AWSCredentials> Retrieve() const;

  // What Retrieve reads.
  std::map<std::string, std::string> environment;  // the AWS_* variables
  std::map<std::string, std::string> profile;      // both files merged, the credentials file winning
  std::map<std::string, std::string> credentialsFileProfile;
  std::map<std::string, std::string> configFileProfile;
  std::string profileName;
  bool explicitProfile = false;
};

// The settings for the named profile (empty: AWS_PROFILE, else "default").
// A profile named but found in neither file is an error.
Result<AWSSettings> LoadAWSSettings(const env::Env& env, std::string_view profile);

// The sections of an INI file as the AWS tools parse it: keys lower-cased,
// values trimmed, indented lines continuing the value before them.
std::map<std::string, std::map<std::string, std::string>> parseINI(std::string_view text);

}  // namespace tarvix::ai
