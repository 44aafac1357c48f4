// `ai workbay get` and `ai workbay list`, the readable report of one Workbay
// they and the create command print, and what the SSH command needs to know
// of a Workbay.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::ai::v1 {
class Workbay;
}  // namespace tarvix::ai::v1
namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::ai {

// The titled sections of one Workbay on the command's output; now is the
// moment relative creation times are counted from. Write errors are ignored.
void printWorkbay(command::Command& cmd, const v1::Workbay& workbay, std::chrono::system_clock::time_point now);

// Reads one Workbay and prints it: in the --format given on the command line,
// else as the report followed by the useful commands.
Error runGetWorkbay(command::Command& cmd, const cli::Deps& deps, const std::string& id);

// `get [id]`, replacing the generated get of the Workbay group.
command::CommandPtr WorkbayGetCmd();

// What the list commands read; `ai workbay list` fills ParentID and Filter.
struct listImpl {
  std::string ParentID;
  std::string Region;
  std::string Filter;
  int64_t PageSize = 0;
  std::string PageToken;
  bool All = false;

  // At most limit Workbays of the parent from one page, and whether more
  // exist.
  Result<std::pair<std::vector<v1::Workbay>, bool>> listWorkbaysSummary(const Context& ctx, const cli::Deps& deps,
                                                                       const std::string& parentID, int64_t limit);
};

// `ai workbay list`: one page in the --format given, else every page as one
// table ("No Workbays" on standard error when there are none).
Error runWorkbayList(command::Command& cmd, const listImpl& list);
command::CommandPtr WorkbayListCmd();

// What the SSH command connects with: the authorized keys, the number of
// instances and, with exactly one instance, its addresses.
struct sshTarget {
  std::vector<std::string> authorizedKeys;
  int instances = 0;
  std::string publicIP;
  std::string privateIP;
};
Result<sshTarget> workbaySSHTargetFetcher(const Context& ctx, const std::string& id);

}  // namespace tarvix::ai
