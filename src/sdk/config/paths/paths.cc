#include "sdk/config/paths/paths.h"

#include "base/fs/file.h"
#include "base/fs/path.h"

namespace tarvix::config {

Result<std::string> UserHomeDir() { return fs::HomeDir(); }

Result<std::string> GetAbsoluteDefaultConfigDir() {
  auto home = UserHomeDir();
  if (!home.ok()) return home.error();
  return fs::Join(*home, ".tarvix");
}

Result<std::string> GetDefaultConfigPath() {
  auto dir = GetAbsoluteDefaultConfigDir();
  if (!dir.ok()) return dir.error();
  return fs::Join(*dir, "config.yaml");
}

Result<std::string> ExpandHomeDir(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  if (path.size() > 1 && path[1] != '/') return errors::New("cannot expand user-specific home dir");
  auto home = UserHomeDir();
  if (!home.ok()) return home.error();
  return fs::Join(*home, path.substr(1));
}

}  // namespace tarvix::config
