#include "sdk/config/paths/paths.h"

#include "base/fs/file.h"
#include "base/fs/path.h"

namespace tarvix::config {

Result<std::string> GetAbsoluteDefaultConfigDir() {
  auto home = fs::HomeDir();
  if (!home.ok()) return home.error();
  return fs::Join(*home, ".tarvix");
}

Result<std::string> GetDefaultConfigPath() {
  auto dir = GetAbsoluteDefaultConfigDir();
  if (!dir.ok()) return dir.error();
  return fs::Join(*dir, "config.yaml");
}

}  // namespace tarvix::config
