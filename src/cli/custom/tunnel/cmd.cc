#include "cli/custom/tunnel/cmd.h"

#include "cli/custom/tunnel/connect.h"
#include "cli/custom/tunnel/sshconfig.h"
#include "cli/api/root/groups.h"
#include "cli/invoked/invoked.h"

namespace tarvix::tunnel {

void OverrideCommands(command::Command& area) {
  auto& v1 = api::VersionGroup(area, "v1");
  v1.AddCommand(ConnectCmd());
  // The product name, not the name the program was invoked under: it marks
  // the block in files that other invocations edit too.
  v1.AddCommand(NewSSHConfigCmd(DefaultConfigDir, "tarvix", cli::InvokedBinPath()));
}

}  // namespace tarvix::tunnel
