// Registration of generated services: a service group per table, with its
// method commands in schema order, then the operation group, the table's
// hand-written children and the edit commands, and last what the hooks of
// hand-written packages do to it (handles.h); the groups are attached to the
// version groups of the generated root, whose hooks run after that.
#pragma once

#include <memory>

#include "cli/command/command.h"
#include "cli/api/engine/handles.h"
#include "cli/api/engine/service_table.h"
#include "cli/usage/annotations.h"

namespace tarvix::engine {

inline constexpr const char* kServiceCommandAnnotation = usage::kServiceCommand;

// Aborts for a service the generated pool does not know: the tables and the
// schema are built together, so that is a programming error.
command::CommandPtr BuildServiceGroup(std::shared_ptr<const ServiceTable> table,
                                     const TreeHooks& hooks = ProgramHooks());

// Builds the service groups of the table in order and attaches each to the
// version group (created when missing) of the table's area or sub-area
// below area, or only its commands for a table that dissolves its group
// (built at once then); the table's empty groups come first. Then runs the
// version group's hooks. Returns the service groups in that order (a
// dissolved one without its commands). A group that has a method command,
// and whose commands cannot change the tree outside it (no non-local aliases
// in its table, no hooks that could change the group itself), builds them
// when first entered; the hooks must outlive the tree then (the program's
// own do).
std::vector<command::CommandPtr> AttachVersion(command::Command& area, const VersionTable& table,
                                               const TreeHooks& hooks = ProgramHooks());

}  // namespace tarvix::engine
