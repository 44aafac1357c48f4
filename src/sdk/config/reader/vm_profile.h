// Virtual-machine profile detection: without a profiles file, a machine of
// the cloud can still sign in through its metadata service or the metadata
// token file.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/env/env.h"
#include "base/http/client.h"
#include "sdk/logging/logger.h"

namespace tarvix::config {

struct metadataProbe {
  std::string tokenEndpoint;
  std::string tokenFilePath;
  std::shared_ptr<http::Client> httpClient;
  std::chrono::milliseconds timeout{0};
  int maxAttempts = 0;
  std::chrono::milliseconds baseBackoff{0};

  // Every empty, zero or (for the attempts) below-1 setting at its default.
  metadataProbe withDefaults() const;
  // The metadata service answers the token endpoint with 200.
  bool hasIMDSToken(const sdklog::Logger& logger, const Context& ctx) const;
  // The token file exists and is not a directory.
  bool hasTokenFile() const;
};

// The default token endpoint and token file: settings of the build. In the
// CLI's test mode (TARVIX_CLI_TEST=1) they come from
// TARVIX_TEST_METADATA_TOKEN_ENDPOINT and TARVIX_TEST_METADATA_TOKEN_FILE
// instead, empty when unset, so that no test ever reaches a real metadata
// service or depends on the machine's files.
std::string DefaultMetadataTokenEndpoint(const env::Env& env);
std::string DefaultMetadataTokenFile(const env::Env& env);

// The profile name of a detected virtual machine.
inline constexpr const char* kVirtualProfileName = "virtual";

}  // namespace tarvix::config
