// Line diffs in the unified format: hunks with a range line and context,
// without file-name header lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::diff {

// The text cut after every line feed; each line keeps its line end, and a
// last line without one is kept as it is.
std::vector<std::string> SplitLines(std::string_view text);

// The unified diff of a against b with `context` unchanged lines around each
// change: every hunk starts with "@@ -l,s +l,s @@\n" (",s" left out when s
// is 1), followed by its lines prefixed "-", "+" or " ". Changes closer than
// twice the context share one hunk; within a run of changes, removals come
// before additions. Equal inputs give no lines.
Result<std::vector<std::string>> UnifiedDiff(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                             int context);

}  // namespace tarvix::diff
