// Group commands of the generated command tree: the area groups, their
// sub-area and version groups. A group shows its own help when run and is
// removed at start-up when nothing ended up in it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::api {

inline constexpr const char* kBehaviorAnnotation = "tarvix_behavior";
inline constexpr const char* kRemoveIfNoChildCommands = "remove_if_no_child_commands";

// A new group command named word (see above).
command::CommandPtr NewGroup(const std::string& word);

// Adds the commands of an area to its group (sub-areas included: their
// groups are there already).
using AreaBuilder = std::function<void(command::Command& area)>;
using AreaBuilders = std::map<std::string, std::vector<AreaBuilder>>;

// Attaches the area groups of the API schema to root: those with builders
// (run in their order), each of which gets its commands when it is first
// entered, so a run pays only for the areas it goes through; such an area
// must end up with commands. The other areas of the schema would hold only
// empty version groups and vanish in the empty-group pass: they are not
// attached at all.
void AttachAreas(command::Command& root, const AreaBuilders& builders);

// The group of an area ("compute") or sub-area ("msp postgresql") under
// root, found without building anything. Aborts for an unknown path: a
// malformed tree is a programming error.
command::Command& Area(command::Command& root, const std::string& path);
// The same from an area's own group: the first word of path names it.
command::Command& SubArea(command::Command& area, const std::string& path);
// The version group ("v1", "v1alpha1", ...) of a group, created on first use.
command::Command& VersionGroup(command::Command& group, const std::string& version);

// The names of the schema's 30 areas, in name order.
const std::vector<std::string>& AreaNames();

}  // namespace tarvix::api
