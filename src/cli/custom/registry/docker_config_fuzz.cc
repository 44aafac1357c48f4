// Docker's config.json as the credential-helper setup edits it: whatever
// file reads, the file written after adding the helper must read again,
// with the helper for every registry host and every other member as it was.
#include <string>
#include <string_view>

#include "cli/custom/registry/docker_config.h"
#include "testing/fuzz/check.h"
#include "testing/fuzz/memory_file.h"

namespace {

// The JSON text without the white space between its tokens: the writer
// indents a member anew, and what it keeps is every token as written.
std::string tokens(std::string_view json) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < json.size()) {
        out += json[++i];
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
      out += c;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      out += c;
    }
  }
  return out;
}

}  // namespace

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
    fuzz::Check(tokens(reread->rawData[key]) == tokens(value), "member " + key + " changed from " + value);
  }
  fuzz::Check(registry::Encode(*reread) == written, "the written config is not written the same again: " + written);
  return 0;
}
