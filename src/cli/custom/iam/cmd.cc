#include "cli/custom/iam/cmd.h"

#include "cli/custom/iam/get_access_token.h"
#include "cli/generated/root/groups.h"

namespace tarvix::cli {

void AddIAMCustomCommands() { generated::Area("iam").AddCommand(NewGetAccessTokenCommand()); }

}  // namespace tarvix::cli
