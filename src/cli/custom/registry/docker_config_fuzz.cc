// Docker's config.json as the credential-helper setup edits it: whatever
// file reads, the file written after adding the helper must read again,
// with the helper for every registry host and every other member as it was.
#include <string>

#include "cli/custom/registry/docker_config.h"
#include "testing/fuzz/check.h"
#include "testing/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  static fuzz::MemoryFile file;
  file.Set(data, size);
  auto config = registry::LoadConfig(file.Path());
  if (!config.ok()) return 0;
  registry::PopulateConfig(*config);
  const std::string written = registry::Encode(*config);

  file.Set(written);
  auto reread = registry::LoadConfig(file.Path());
  fuzz::Check(reread.ok(), "the written config does not read: " + written);
  for (const auto& host : registry::RegistryHosts()) {
    fuzz::Check(reread->credHelpers[host] == registry::kHelperName, "the helper is missing for " + host);
  }
  for (const auto& [key, value] : config->rawData) {
    if (key == "credHelpers") continue;
    fuzz::Check(reread->rawData[key] == value, "member " + key + " changed from " + value);
  }
  return 0;
}
