#include "cli/config/loader.h"

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "cli/errors/kinds.h"
#include "sdk/config/config.h"
#include "sdk/config/errors/errors.h"

namespace tarvix::cli {

std::pair<std::string, Error> Loader::Load(const std::function<Error(const std::string& yaml)>& decode) const {
  auto path = GetConfigPathFunc();
  if (!path.ok()) return {"", path.error()};
  auto data = fs::ReadFile(*path, config::kProfilesFileSizeLimit);
  if (!data.ok()) return {*path, data.error()};
  return {*path, decode(*data)};
}

Error Loader::Save(const std::string& yaml, bool holdsKey) const {
  auto path = GetConfigPathFunc();
  if (!path.ok()) return configerror::NewError(path.error());
  // A linked profiles file stays a link: the file it ends at is replaced.
  auto target = fs::ResolveSymlinks(*path);
  if (!target.ok()) return clierrors::NewInternalError(target.error());
  // The directory holds keys and tokens: only its owner may look in.
  if (Error err = fs::MkdirAll(fs::Dir(*target), 0700)) return clierrors::NewInternalError(err);
  const fs::WriteOptions options{.mode = 0600,
                                 .keepMode = true,
                                 .keptModeDrops = holdsKey ? mode_t{077} : mode_t{0},
                                 .refuseReadOnly = true,
                                 .inPlaceWhereNoTemporary = true,
                                 .inPlaceWhenPinned = true,
                                 .sizeLimit = config::kProfilesFileSizeLimit};
  if (Error err = fs::WriteFileAtomic(*target, yaml, options)) return clierrors::NewInternalError(err);
  return Error();
}

}  // namespace tarvix::cli
