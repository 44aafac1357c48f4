#include "cli/config/loader.h"

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/path.h"
#include "cli/errors/kinds.h"
#include "sdk/config/errors/errors.h"

namespace tarvix::cli {

std::pair<std::string, Error> Loader::Load(const std::function<Error(const std::string& yaml)>& decode) const {
  auto path = GetConfigPathFunc();
  if (!path.ok()) return {"", path.error()};
  auto data = fs::ReadFile(*path, io::kSmallFileSizeLimit);
  if (!data.ok()) return {*path, data.error()};
  return {*path, decode(*data)};
}

Error Loader::Save(const std::string& yaml) const {
  auto path = GetConfigPathFunc();
  if (!path.ok()) return configerror::NewError(path.error());
  if (Error err = fs::MkdirAll(fs::Dir(*path), 0755)) return clierrors::NewInternalError(err);
  if (Error err = fs::WriteFileAtomic(*path, yaml, 0600)) return clierrors::NewInternalError(err);
  return Error();
}

}  // namespace tarvix::cli
