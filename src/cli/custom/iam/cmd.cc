#include "cli/custom/iam/cmd.h"

#include "cli/custom/iam/get_access_token.h"

namespace tarvix::cli {

void AddIAMCustomCommands(command::Command& area) { area.AddCommand(NewGetAccessTokenCommand()); }

}  // namespace tarvix::cli
