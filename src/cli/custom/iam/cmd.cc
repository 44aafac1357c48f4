#include "cli/custom/iam/cmd.h"

#include "cli/custom/iam/get_access_token.h"
#include "cli/generated/root/groups.h"

namespace tarvix::cli {

void AddIAMCustomCommands(command::Command& root) {
  generated::Area(root, "iam").AddCommand(NewGetAccessTokenCommand());
}

}  // namespace tarvix::cli
