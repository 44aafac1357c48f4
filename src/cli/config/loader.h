// A small YAML file loader and saver bound to a path function: the CLI
// configuration saves itself with it, the update check keeps its cache file
// with it.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/errors/errors.h"

namespace tarvix::cli {

class Loader {
 public:
  std::function<Result<std::string>()> GetConfigPathFunc;

  // Reads the whole file and hands its text to decode; the path comes back
  // with the error (a missing file gives the platform's not-exist error).
  std::pair<std::string, Error> Load(const std::function<Error(const std::string& yaml)>& decode) const;

  // Writes the YAML text to the path: the directory is created (0700) when
  // missing, and the file is replaced by one written beside it and renamed
  // over it, so a failed write never leaves a truncated file (it can hold a
  // private key). A new file gets mode 0600; an existing one keeps its
  // mode, less the group's and others' bits when holdsKey (the text holds a
  // private key). A file its user may not write is left as it is and the
  // save fails. A path that is a symbolic link stays one: the file it leads
  // to is replaced; a file mounted on its own, or in a folder that takes no
  // temporary file, is rewritten in place (the caller holds the profiles
  // file's lock, which is the file's own in such a folder). A text the
  // reader would refuse
  // (past config::kProfilesFileSizeLimit) is not written. A failing path
  // function is a configuration error; any other failure an internal
  // error.
  Error Save(const std::string& yaml, bool holdsKey = false) const;
};

}  // namespace tarvix::cli
