// Docker's client configuration (config.json) as the credential-helper setup
// edits it: only "credHelpers" changes, every other member is written back
// with its content as it was.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "base/env/env.h"
#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::registry {

// The helper's name in "credHelpers" and the suffix of its program.
inline constexpr const char* kHelperName = "tarvix";
inline constexpr const char* kHelperScript = "docker-credential-tarvix";

// The most of config.json that LoadConfig reads, and so the most that
// SaveConfig writes.
inline constexpr size_t kConfigSizeLimit = size_t{32} << 20;

// The global registry host, then one host per region: fifteen in all.
const std::vector<std::string>& RegistryHosts();

struct Config {
  std::map<std::string, std::string> credHelpers;
  // Every top-level member as raw JSON text.
  std::map<std::string, std::string> rawData;
};

// config.json in dir, else in DOCKER_CONFIG, else in ~/.docker.
Result<std::string> ConfigPath(const std::string& dir, const env::Env& env);

// A missing file gives an empty configuration, and so does something
// other than a regular file there (SaveConfig refuses it); invalid JSON
// gives "config is malformed <path> - <details>".
Result<Config> LoadConfig(const std::string& path);

// Every registry host mapped to the helper; other hosts stay.
void PopulateConfig(Config& config);

// The document: members sorted, two-space indentation, no final line break;
// cut once past sizeLimit (0: none), for a save under that limit to refuse
// by its size.
std::string Encode(const Config& config, size_t sizeLimit = 0);

// Replaces the file whole; it keeps its permission bits (a new file gets
// 0600: it can hold credentials of other helpers). Logs to log whether it
// creates or replaces the file. A document past kConfigSizeLimit is not
// written.
Error SaveConfig(const std::string& path, const Config& config, io::Writer& log);

}  // namespace tarvix::registry
