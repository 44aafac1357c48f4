#include "cli/api/tarvix/logging/logging.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/logging/v1/tables.h"

namespace tarvix::api::logging {

void Register(command::Command& area) {
  // The agent manager's service is for the agents on the machines: its
  // group stays empty and leaves the tree with its v1 alias.
  engine::AttachVersion(area, {.area = "logging",
                               .version = "v1",
                               .services = {v1::LogExportService(), v1::StreamService()},
                               .emptyGroups = {"agentmanager"}});
}

}  // namespace tarvix::api::logging
