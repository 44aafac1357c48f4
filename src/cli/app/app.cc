#include "cli/app/app.h"

#include <signal.h>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/aliasing/aliasing.h"
#include "cli/app/passes.h"
#include "cli/config/config.h"
#include "cli/custom/iam/cmd.h"
#include "cli/custom/update/post_update_hook.h"
#include "cli/custom/version/version_cmd.h"
#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"
#include "cli/errors/report.h"
#include "cli/generated/root/groups.h"
#include "cli/globalflags/globalflags.h"
#include "cli/headers/container.h"
#include "cli/headers/trace.h"
#include "cli/invoked/invoked.h"
#include "cli/logs/logfile.h"
#include "cli/unknowncmd/unknowncmd.h"
#include "sdk/services/tarvix/iam/v1/services.h"

namespace tarvix::cli {

using command::Args;
using command::Command;
using command::CommandPtr;

namespace {

std::string annotation(const Command& cmd, const char* key) {
  auto it = cmd.annotations.find(key);
  return it == cmd.annotations.end() ? std::string() : it->second;
}

bool boolFlag(Command& cmd, const char* name) {
  auto f = cmd.Flag(name);
  return f && f->value && f->value->String() == "true";
}

void addCustomCommands(Command& root) {
  root.AddCommands({NewPostUpdateHookCommand(), NewVersionCommand()});
  AddIAMCustomCommands();
}

void setCommandDescriptions() {
  using generated::Area;
  struct Row {
    const char* group;
    const char* text;
  };
  static const Row rows[] = {
      {"ai", "Serverless AI: run batch and training jobs, deploy inference endpoints, and create Workbays "
             "(interactive development environments). Check status and logs."},
      {"applications", "Marketplace apps: install and manage application releases in Managed Kubernetes "
                       "clusters. Discover VM application templates."},
      {"audit", "Audit Trails: search audit events to see who changed or accessed a resource, and when. "
                "Configure audit event exports."},
      {"billing", "Billing: estimate resource costs, export billing reports, and view GPU spot prices. Manage "
                  "pricing policies for preemptible VMs."},
      {"capacity", "GPU capacity: find where VMs can launch now (resource-advice). Inspect capacity reservations "
                   "and manage project capacity allowances. For limits, see 'quotas'."},
      {"compute", "Virtual machines: manage CPU and GPU VMs, disks, snapshots, images, shared filesystems, and "
                  "GPU clusters (InfiniBand). Inspect platforms, presets, and VM maintenance events."},
      {"dns", "DNS: manage DNS zones and records."},
      {"iam", "Identity and access: manage tenants, projects, service accounts, groups, access permits, "
              "credentials, and federations. Use whoami and get-access-token."},
      {"kms", "Key Management Service: manage symmetric and asymmetric keys. Encrypt, decrypt, and sign data."},
      {"logging", "Logs: query and stream (--follow) resource logs with LogQL. Compute log metrics, discover "
                  "labels, and export logs."},
      {"maintenance", "Maintenance of managed services and applications: list upcoming and past operations. See "
                      "affected resources and reschedule operations. For VMs, see 'compute maintenance'."},
      {"mk8s", "Managed Kubernetes: manage clusters and node groups, including GPU nodes. Configure kubectl "
               "access (kubeconfig)."},
      {"msp", "Managed services: manage PostgreSQL clusters and backups, and MLflow experiment tracking "
              "clusters."},
      {"msp mlflow", "Managed MLflow: create, start, stop, and delete MLflow clusters for ML experiment "
                     "tracking."},
      {"msp postgresql", "Managed PostgreSQL: create, update, start, stop, and delete database clusters. Create "
                         "backups on demand and restore clusters from them."},
      {"quotas", "Quotas: view and manage resource limits (GPUs, vCPUs, storage) for tenants and projects. For "
                 "live availability, see 'capacity'."},
      {"registry", "Container Registry: manage Docker image registries and images. Configure Docker "
                   "authentication (credential helper)."},
      {"keyhoard", "KeyHoard secrets manager: store secrets (passwords, API keys, tokens), manage versions, and "
                   "read payloads."},
      {"storage", "Object Storage (S3-compatible): manage buckets, bucket inventory, and data transfers from "
                  "other S3 providers or between regions."},
      {"tunnel", "Tunnels: connect to remote TCP services through the Tarvix edge via local port forwarding or "
                 "SSH (ssh_config). Manage tunnels."},
      {"vpc", "Networking (VPC): manage networks, subnets, IP allocations and pools (public IPs), routes, and "
              "route tables. Manage security groups and rules, and target groups."},
  };
  for (const Row& row : rows) Area(row.group).shortDesc = row.text;
  Area("vaultcrate").shortDesc =
      "VaultCrate secrets manager: store secrets (passwords, API keys, tokens), manage versions, and read "
      "payloads. VaultCrate is deprecated. Use '" +
      Area("keyhoard").CommandPath() + "' instead.";
}

// Rewrites the words of a completion request except the one being
// completed, which stays as typed.
aliasing::CanonicalResult canonicalArgs(const Context& ctx, Command& root, const Args& args) {
  if (args.size() >= 2 && (args[0] == command::kShellCompRequestCmd || args[0] == command::kShellCompNoDescRequestCmd)) {
    Args middle(args.begin() + 1, args.end() - 1);
    auto res = aliasing::CanonicalArgs(ctx, root, middle);
    if (res.err) return {ctx, args, res.err};
    Args out = {args.front()};
    out.insert(out.end(), res.args.begin(), res.args.end());
    out.push_back(args.back());
    return {ctx, out, Error()};
  }
  return aliasing::CanonicalArgs(ctx, root, args);
}

// The report of a failed invocation, with the hints that name the profile
// and configuration flags as given.
int processError(Command& cmd, const headers::Container& container, const Error& err) {
  clierrors::ReportOptions opts;
  opts.color = ColorEnabled();
  opts.profileFlag = GlobalFlags().Profile;
  opts.configFlag = GlobalFlags().ConfigPath;
  return clierrors::processError(cmd, &container, err, opts);
}

}  // namespace

bool SchemaRequested(Command* cmd) {
  if (cmd == nullptr) return false;
  auto f = cmd->Flag("schema");
  auto rootFlag = cmd->Root()->PersistentFlags().Lookup("schema");
  return f && f == rootFlag && f->value->String() == "true";
}

bool CommandSkipsLogFile(Command* cmd) {
  if (cmd == nullptr) return false;
  if (cmd->Parent() == nullptr || cmd->Name() == "__post_update_hook") return true;
  if (!aliasing::IsAlias(*cmd) &&
      (!cmd->Runnable() || annotation(*cmd, "help_only") == "true" ||
       annotation(*cmd, generated::kBehaviorAnnotation) == generated::kRemoveIfNoChildCommands)) {
    return true;
  }
  Command* parent = cmd->Parent();
  bool underRoot = parent != nullptr && parent->Parent() == nullptr;
  if (underRoot && cmd->Name() == "completion") return true;
  if (parent != nullptr && parent->Name() == "completion" && parent->Parent() != nullptr &&
      parent->Parent()->Parent() == nullptr) {
    return true;
  }
  const std::string name = cmd->Name();
  return boolFlag(*cmd, "help") || SchemaRequested(cmd) || name == "help" ||
         name == command::kShellCompRequestCmd || name == command::kShellCompNoDescRequestCmd;
}

CommandPtr BuildRootCommand() {
  auto root = Command::New();
  root->use = "tarvix";
  root->shortDesc = "Manage Tarvix resources.";
  root->args = command::NoArgs();
  root->runE = [](Command& self, const Args&) { return self.Help(); };
  root->silenceErrors = true;
  root->silenceUsage = true;
  root->completionOptions.hiddenDefaultCmd = true;
  root->completionOptions.disableNoDescFlag = true;
  root->completionOptions.disableDescriptions = true;

  root->SetFlagErrorFunc([](Command&, const Error& err) { return clierrors::NewBadInputError(err); });

  CommandPtr generatedRoot = generated::Root();
  std::vector<CommandPtr> areas = generatedRoot->Commands();
  for (const auto& area : areas) generatedRoot->RemoveCommand(area.get());
  for (const auto& area : areas) root->AddCommand(area);
  generated::ReleaseRoot();

  BindFlags(*root);
  services::iam::v1::RegisterServiceNames();
  InstallCompletionConfigSource();
  addCustomCommands(*root);
  setCommandDescriptions();
  RunTreePasses(*root);
  return root;
}

int Run(const Args& rawArgs) {
  CommandPtr root = BuildRootCommand();
  aliasing::SetProcessArgs(rawArgs);

  auto container = std::make_shared<headers::Container>();
  Context ctx = headers::ContextWithContainer(Context::Background(), container);
  ctx = headers::ContextWithTraceID(ctx);

  auto canonical = canonicalArgs(ctx, *root, rawArgs);
  if (canonical.err) return processError(*root, *container, clierrors::NewInternalError(canonical.err));
  ctx = canonical.ctx;
  Args args = canonical.args;

  auto [failedAt, unknownErr] = PreflightUnknownCommand(*root, rawArgs);
  if (unknownErr) {
    failedAt->unknownFlagsAllowed = true;
    (void)failedAt->ParseFlags(rawArgs);  // so --debug and --color hold their given values
    CreateDefaultLogger().Debug("CLI command failed", log::Err(unknownErr));
    return processError(*failedAt, *container, clierrors::NewBadInputError(unknownErr));
  }

  Command* rootPtr = root.get();
  Command::OnInitialize([rootPtr, args] {
    auto [found, rest, err] = rootPtr->Find(args);
    if (!err && CommandSkipsLogFile(found)) NoLogFile().store(true);
  });

  root->SetArgs(args);
  auto [executed, err] = root->ExecuteContextC(ctx);

  if (!err && CommandSkipsLogFile(executed)) NoLogFile().store(true);
  {
    auto logger = CreateDefaultLogger();
    if (err) {
      logger.Debug("CLI command completed", log::Err(err));
    } else {
      logger.Debug("CLI command completed");
    }
  }
  if (!err) return 0;
  // A reader that went away (a pager quit early, `| head`) is no failure
  // worth a report, but the output is incomplete: exit as internal error.
  if (io::IsBrokenPipe(err)) return clierrors::ExitCode(clierrors::NewInternalError(err));
  return processError(executed != nullptr ? *executed : *root, *container, err);
}

int Main(int argc, char** argv) {
  InitInvokedBinPath(argc > 0 ? argv[0] : nullptr);
  // Writes to a closed pipe must come back as errors, not kill the process.
  ::signal(SIGPIPE, SIG_IGN);
  Args args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args);
}

}  // namespace tarvix::cli
