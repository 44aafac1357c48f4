// Registration of every generated API area.
#pragma once

#include "cli/api/root/groups.h"

namespace tarvix::api {

// The builders of the generated areas, by area name: each builds the
// service groups of its area (cheap command nodes; a service's commands are
// made when its group is entered, their flags and texts when used) and
// attaches them to their version groups.
const AreaBuilders& GeneratedAreaBuilders();

}  // namespace tarvix::api
