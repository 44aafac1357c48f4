// The run of `compute instance logs`, with what it takes from around it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/o11y/logs.h"
#include "cli/o11y/params.h"
#include "o11y/lokiapi/client.h"

namespace tarvix::instancelogs {

struct InstanceLogsOptions {
  // The instance's parent ID, or "" when the instance cannot be read; an
  // error only when nothing can be asked (no dependency bundle).
  std::function<Result<std::string>(const Context& ctx, const std::string& instanceID)> instanceParent;
  // The log API client of a project ("" for the profile's).
  std::function<Result<std::shared_ptr<lokiapi::Client>>(const Context& ctx, const std::string& projectID)> buildClient;
  o11y::RunOptions run;
};

// Takes the ID from the argument or --id; without --project-id, the
// instance's project when its parent is one; then reads the logs of the
// bucket "sp_serial" for that instance.
Error RunInstanceLogs(const InstanceLogsOptions& opts, o11y::Params& params, const std::string& positionalID,
                      const std::string& flagID, const std::string& query);

}  // namespace tarvix::instancelogs
