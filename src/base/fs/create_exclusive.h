// Creating a file under a name nobody else has, for per-run files and the
// temporary files of atomic writes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/signals/ending.h"

namespace tarvix::fs {

struct CreatedFile {
  int fd = -1;       // open for reading and writing; the caller closes it
  std::string path;  // dir joined with the chosen name
};

// Creates a new file in dir named prefix + a random decimal number + suffix,
// with mode (less the umask), trying other numbers while the name exists.
// Fails when prefix or suffix holds a "/", or with the open error
// ("open <path>: ...").
Result<CreatedFile> CreateExclusive(std::string_view dir, std::string_view prefix, std::string_view suffix,
                                    mode_t mode);

struct RegisteredFile {
  CreatedFile file;
  // Until dropped, a signal that ends the process removes the file.
  std::unique_ptr<signals::Registration> onSignal;
};

// CreateExclusive for a file that must not outlive the process: a signal
// that ends it (see signals::RemoveOnSignal) removes the file, from the moment the file
// exists until the registration is dropped (which the owner does, with the
// signals held, when it removes or renames the file). Fails, leaving no
// file, when the signal handler can take no more paths.
Result<RegisteredFile> CreateExclusiveRemovedOnSignal(std::string_view dir, std::string_view prefix,
                                                      std::string_view suffix, mode_t mode);

}  // namespace tarvix::fs
