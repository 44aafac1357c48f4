// Group commands of the generated command tree: the generated root, the area
// groups, their sub-area and version groups. A group shows its own help when
// run and is removed at start-up when nothing ended up in it.
#pragma once

#include <string>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::generated {

inline constexpr const char* kBehaviorAnnotation = "tarvix_behavior";
inline constexpr const char* kRemoveIfNoChildCommands = "remove_if_no_child_commands";

// A new group command named word (see above).
command::CommandPtr NewGroup(const std::string& word);

// The generated root with the 30 area groups of the API schema attached
// (placeholder areas hold only their empty version groups). Built on first
// use; the entry point moves the areas under the real root and then calls
// ReleaseRoot.
command::CommandPtr Root();
void ReleaseRoot();

// The group of an area ("compute"), or of a sub-area ("msp postgresql"), for
// the packages that attach commands to it. Aborts for an unknown name: a
// malformed tree is a programming error.
command::Command& Area(const std::string& path);
// The version group ("v1", "v1alpha1", ...) of an area, created on first use.
command::Command& VersionGroup(const std::string& areaPath, const std::string& version);

// The names of the area groups, in name order.
const std::vector<std::string>& AreaNames();

}  // namespace tarvix::generated
