// Creating a file under a name nobody else has, for per-run files and the
// temporary files of atomic writes.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/errors/errors.h"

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

}  // namespace tarvix::fs
