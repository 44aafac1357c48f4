// The package's archive: a gzip-compressed tar of the packed files, built in
// memory.
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/custom/ai/run/context.h"

namespace tarvix::airun {

// Each file is opened once, relative to its directory and without following
// a link at any step; its header comes from that open file, and exactly the
// size the walk saw is copied, so a file swapped or grown since the walk
// fails instead of slipping something else into the archive.
Result<std::string> buildTarGz(const std::string& root, const std::vector<packedFile>& files);

}  // namespace tarvix::airun
