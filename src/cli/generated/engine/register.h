// Registration of generated services: a service group per table, with its
// method commands in schema order, then the operation group, the table's
// hand-written children and the edit commands; the groups are attached to
// the version groups of the generated root.
#pragma once

#include <memory>

#include "cli/command/command.h"
#include "cli/generated/engine/service_table.h"

namespace tarvix::engine {

inline constexpr const char* kServiceCommandAnnotation = "tarvix_service_command";

// Aborts for a service the generated pool does not know: the tables and the
// schema are built together, so that is a programming error.
command::CommandPtr BuildServiceGroup(std::shared_ptr<const ServiceTable> table);

// Builds the service groups of the table in order and attaches each to the
// version group (created when missing) of the table's area or sub-area
// below area. Returns the groups in that order. A group whose commands
// cannot reach outside it (no hand-written children, no non-local aliases)
// and that has at least one method command builds them when first entered.
std::vector<command::CommandPtr> AttachVersion(command::Command& area, const VersionTable& table);

}  // namespace tarvix::engine
