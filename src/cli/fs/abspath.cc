/*
 * Home paths are joined as plain text; others go through fs::Abs.
 */
#include "cli/fs/abspath.h"

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "cli/errors/kinds.h"

namespace tarvix::cli {

Result<std::string> GetAbsolutePath(const std::string& path) {
  if (path == "~" || path.rfind("~/", 0) == 0) {
    auto home = fs::HomeDir();
    if (!home.ok()) return clierrors::NewInternalError(home.error());
    // Nothing is normalized here: "~/a/../b" keeps its "..".
    return *home + path.substr(1);
  }
  auto abs = fs::Abs(path);
  if (!abs.ok()) return clierrors::NewBadInputError(abs.error());
  return *abs;
}

}  // namespace tarvix::cli
