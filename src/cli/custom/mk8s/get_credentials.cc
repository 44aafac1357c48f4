#include "cli/custom/mk8s/get_credentials.h"

#include <fmt/format.h>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/term/terminal.h"
#include "base/text/quote.h"
#include "base/text/utf8.h"
#include "cli/core/deps.h"
#include "cli/custom/mk8s/describe.h"
#include "cli/custom/mk8s/kubeconfig.h"
#include "cli/custom/mk8s/kubectl_version.h"
#include "cli/fs/lockfile.h"
#include "cli/globalflags/globalflags.h"
#include "cli/input/positional_args.h"
#include "cli/invoked/invoked.h"
#include "sdk/config/reader/reader.h"
#include "tarvix/mk8s/v1/cluster.pb.h"

namespace tarvix::mk8s {
namespace {

using command::Args;
using command::Command;

Result<ClusterAccess> readCluster(const Context& ctx, const std::string& id) {
  auto message = GetClusterMessage(ctx, id);
  if (!message.ok()) return message.error();
  const auto& cluster = static_cast<const ::tarvix::mk8s::v1::Cluster&>(**message);
  const auto& cp = cluster.status().control_plane();
  return ClusterAccess{cluster.metadata().name(), cluster.metadata().id(), cp.endpoints().public_endpoint(),
                       cp.endpoints().private_endpoint(), cp.auth().cluster_ca_certificate()};
}

}  // namespace

std::string KubeconfigPath(const std::string& flag, const env::Env& env) {
  if (!flag.empty()) return flag;
  // A list of files is written to its first one: a file named after the
  // whole list is one that kubectl would never read.
  const std::string list = env.Get("KUBECONFIG");
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    if (colon > start) return list.substr(start, colon - start);
    start = colon + 1;
  }
  // kubectl takes HOME alone: the account's home directory would be a file
  // it never reads in this environment.
  const std::string home = env.Get("HOME");
  if (home.empty()) return fs::Join(".kube", "config");
  return fs::Join(home, ".kube", "config");
}

std::vector<std::string> ExecArgs(const std::string& profile, const std::string& impersonateServiceAccountID) {
  std::vector<std::string> args = {"mk8s", "v1", "cluster", "get-token", "--profile", profile, "--format", "json"};
  if (!impersonateServiceAccountID.empty()) {
    args.push_back("--impersonate-service-account-id");
    args.push_back(impersonateServiceAccountID);
  }
  return args;
}

Error RunGetCredentials(const Context& ctx, const GetCredentialsOptions& opts) {
  const std::string path = KubeconfigPath(opts.flags.kubeConfig, *opts.env);
  // kubectl, asked for its version, reads the kubeconfig too: a FIFO there
  // would hold it for ever. Only the kind of file is looked at here.
  TARVIX_RETURN_IF_ERROR(fs::CheckRegularOrMissing("read", path));
  TARVIX_RETURN_IF_ERROR(opts.checkKubectl(ctx, *opts.err));
  if (opts.internalGiven == opts.externalGiven) {
    return errors::New("exactly one of '--internal' or '--external' must be set");
  }
  // Read once before the call, so that a broken file stops the command
  // before the cluster is asked for, and before the lock is taken.
  if (auto loaded = LoadKubeconfig(path); !loaded.ok()) return loaded.error();
  // The entry names this program for kubectl to run, and a kubeconfig holds
  // only Unicode text: a path mended into it would name another file.
  if (!text::ValidUTF8(opts.execCommand)) {
    return errors::New("the path of this program, " + text::Quote(opts.execCommand) +
                       ", is not UTF-8: a kubeconfig cannot name it");
  }
  auto cluster = opts.getCluster(ctx, opts.flags.id);
  if (!cluster.ok()) return cluster.error();
  const std::string profile = opts.profileName();

  UpdateKubeConfigParams params;
  params.clusterName = cluster->name;
  params.clusterID = cluster->id;
  params.privateEndpoint = cluster->privateEndpoint;
  params.publicEndpoint = cluster->publicEndpoint;
  params.clusterCACertificate = cluster->caCertificate;
  params.internal = opts.flags.internal;
  params.external = opts.flags.external;
  params.contextName = opts.flags.contextName;
  params.profileName = profile;
  params.force = opts.flags.force;
  params.kubeconfigPath = path;
  params.execCommand = opts.execCommand;
  params.execArgs = ExecArgs(profile, opts.impersonateServiceAccountID);

  std::string context;
  {
    // Read, change and write under the lock that kubeconfig writers agree
    // on, so that no other writer's change in between is lost.
    // A lock that cannot be taken is a write that cannot be made.
    const auto saveFailed = [&path](const Error& err) {
      return errors::New(err.Message() + " save modified kubeconfig '" + path + "'");
    };
    auto lock = cli::FileLock::Acquire(path, "kubeconfig", opts.lockWait, 0755);
    if (!lock.ok()) return saveFailed(lock.error());
    auto config = LoadKubeconfig(path);
    if (!config.ok()) return config.error();
    auto updated = UpdateKubeConfig(*config, params);
    if (!updated.ok()) return updated.error();
    context = *updated;
    if (Error err = WriteKubeconfig(path, *config)) return saveFailed(err);
  }

  const std::string kubeconfigArg = path.empty() ? "" : " --kubeconfig " + path;
  // The context's name may be the service's cluster name.
  (void)opts.out->Write(term::ShownText(fmt::format(
      "\nContext '{}' was added as default to kubeconfig '{}'.\nCheck connection to cluster using 'kubectl "
      "cluster-info {}'.\n\nNote, that authentication depends on '{}' and its config profile '{}'.\nTo access "
      "clusters using the Kubernetes API, please use Kubernetes Service Account.\n",
      context, path, kubeconfigArg, params.cliName, profile)));
  return Error();
}

command::CommandPtr GetCredentials() {
  auto cmd = Command::New();
  cmd->use = "get-credentials [id]";
  cmd->shortDesc = "create or update kubeconfig for the specified cluster";
  cli::MarkMadeFromFlags(*cmd);
  // The cluster's ID, as its argument or with --id; a document is read by
  // no part of it, and is refused.
  cmd->args = command::MaximumNArgs(2);
  auto flags = std::make_shared<GetCredentialsFlags>();
  // Flags are defined when the command is first completed, so that building
  // the tree stays cheap.
  cmd->SetLazyInit([flags](Command& self) {
    command::FlagSet set("get-credentials");
    set.sortFlags = false;
    set.StringVar(&flags->id, "id", "", "", "Cluster id");
    set.StringVar(&flags->contextName, "context-name", "", "", "Custom kubeconfig context name");
    set.StringVar(&flags->kubeConfig, "kubeconfig", "", "", "Kubeconfig file path")->localPath = true;
    set.BoolVar(&flags->force, "force", "", false, "Overwrite context");
    set.BoolVar(&flags->internal, "internal", "", false, "Use cluster internal endpoint");
    set.BoolVar(&flags->external, "external", "", false, "Use cluster external endpoint");
    self.Flags().sortFlags = false;
    self.Flags().AddFlagSet(set);
  });
  cmd->runE = [flags](Command& self, const Args& args) -> Error {
    auto deps = cli::GetDepsFromContext(self.GetContext());
    if (!deps.ok()) return deps.error();
    auto id = input::ResolveResourceID(self, args, input::DocumentArg::kRefused);
    if (!id.ok()) return id.error();
    GetCredentialsOptions opts;
    opts.flags = *flags;
    opts.flags.id = *id;
    opts.internalGiven = self.Flags().Changed("internal");
    opts.externalGiven = self.Flags().Changed("external");
    opts.checkKubectl = CheckKubectlVersion;
    opts.getCluster = readCluster;
    opts.profileName = [d = *deps] { return d->SDKConfig ? d->SDKConfig->CurrentProfileName() : std::string(); };
    opts.execCommand = cli::InvokedBinPath();
    opts.impersonateServiceAccountID = cli::GlobalFlags().ImpersonateServiceAccountID;
    opts.env = env::ProcessEnv();
    opts.out = self.OutOrStdout();
    opts.err = self.ErrOrStderr();
    return RunGetCredentials(self.GetContext(), opts);
  };
  return cmd;
}

}  // namespace tarvix::mk8s
