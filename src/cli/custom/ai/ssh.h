// `ai job ssh`, `ai endpoint ssh` and `ai workbay ssh`: a shell inside the
// workload container of a running job, endpoint or Workbay, over SSH to the
// machine that runs it and `docker container exec` there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/command/command.h"
#include "cli/custom/ai/workbay_view.h"

namespace tarvix::ai {

// Reads the target resource of the given ID.
using sshTargetFetcher = std::function<Result<sshTarget>(const Context& ctx, const std::string& id)>;

struct sshAuth;

struct sshImpl {
  std::string ResourceKind;  // job, endpoint or workbay
  bool Private = false;
  std::string ID;
  std::string ShellCommand = "sh";
  std::string IdentityFile;
  sshTargetFetcher fetch;

  // Set by Init.
  std::shared_ptr<sshAuth> auth;
  std::string sshHost;  // the IP alone; the port is separate

  // Collects the keys, reads the target and picks the address; a missing
  // key fails before any call.
  Error Init(const Context& ctx);
  // The whole SSH exchange: connect, check the container, run the shell.
  Error RunShell(command::Command& cmd);

  // The container of the workload: "<ID>-<kind>-1".
  std::string containerName() const;
  // The command run on the machine for the interactive shell: the container
  // name, a blank and --shell as typed. The machine's shell reads it, as it
  // reads any command ssh runs there, so --shell is a command line of that
  // shell; an empty one is sent too, and the remote side answers for it.
  std::string shellCommandLine() const;
  // Sets sshHost from the target, or says why it cannot.
  Error resolveSSHHost(const sshTarget& target);
};

// Appends one entry to the known-hosts file at path. A new folder is 0700
// and a new file 0600 whatever the umask; an existing file keeps its content
// and mode, and the entry starts on a line of its own. A write that fails
// part way leaves the file as it was, not with the start of the entry.
Error appendKnownHost(const std::string& path, std::string entry);

// The job or endpoint (by kind) with the ID, as the SSH command needs it.
Result<sshTarget> fetchEndpointOrJob(const Context& ctx, const std::string& kind, const std::string& id);

// One builder for the three commands: "ssh <id>" for the kind.
command::CommandPtr sshCommandFor(const std::string& kind, sshTargetFetcher fetch);
command::CommandPtr JobSSHCmd();
command::CommandPtr EndpointSSHCmd();
command::CommandPtr WorkbaySSHCmd();

}  // namespace tarvix::ai
