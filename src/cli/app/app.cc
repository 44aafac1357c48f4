#include "cli/app/app.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

#include "base/env/env.h"
#include "base/fs/save_pause.h"
#include "base/signals/ending.h"
#include "base/term/terminal.h"
#include "base/text/integer.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/aiassistant/assistant_env.h"
#include "cli/aliasing/aliasing.h"
#include "cli/app/config_view.h"
#include "cli/app/passes.h"
#include "cli/config/config.h"
#include "cli/custom/ai/cmd.h"
#include "cli/custom/ai/create_workbay.h"
#include "cli/custom/config/cmd.h"
#include "cli/custom/docs/cmd.h"
#include "cli/custom/docs/telemetry.h"
#include "cli/custom/feedback/feedback_cmd.h"
#include "cli/custom/iam/cmd.h"
#include "cli/custom/logging/logging_cmd.h"
#include "cli/custom/profile/cmd.h"
#include "cli/custom/quillo/cmd.h"
#include "cli/custom/registry/credhelper.h"
#include "cli/custom/tunnel/cmd.h"
#include "cli/custom/update/post_update_hook.h"
#include "cli/custom/update/update_cmd.h"
#include "cli/custom/version/version_cmd.h"
#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"
#include "cli/errors/report.h"
#include "cli/api/engine/handles.h"
#include "cli/api/opending/wait.h"
#include "cli/api/runhooks/validate_only.h"
#include "cli/api/root/groups.h"
#include "cli/api/tarvix/register.h"
#include "cli/globalflags/globalflags.h"
#include "cli/grpc/headers/headers.h"
#include "cli/headers/container.h"
#include "cli/headers/trace.h"
#include "cli/interactive/operationwait/wait.h"
#include "cli/interactive/prompt/confirm.h"
#include "cli/invoked/invoked.h"
#include "cli/logs/logfile.h"
#include "cli/output/print/print.h"
#include "cli/unknowncmd/unknowncmd.h"
#include "cli/update/checker.h"
#include "cli/update/update.h"
#include "cli/usage/help.h"
#include "cli/usage/input_schema.h"
#include "cli/usage/schema_dispatch.h"
#include "cli/usage/template_funcs.h"
#include "cli/validation/validator.h"
#include "cli/warnings/bindings.h"
#include "cli/warnings/format_error.h"
#include "cli/warnings/warnings.h"
#include "sdk/operations/operation.h"
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"
#include "sdk/services/tarvix/services.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::cli {

using command::Args;
using command::Command;
using command::CommandPtr;

namespace {

bool boolFlag(Command& cmd, const char* name) {
  auto f = cmd.Flag(name);
  return f && f->value && f->value->String() == "true";
}

void addCustomCommands(Command& root) {
  root.AddCommands({NewFeedbackCommand(), NewUpdateCommand(), NewPostUpdateHookCommand(), NewVersionCommand(),
                    profile::NewProfileCommand(), configcmd::NewConfigCommand(), quillo::NewQuilloCommand(),
                    docs::NewDocsCommand()});
}

// The builders of the areas: the generated commands, then the hand-written
// ones of the area, built with them when a run first enters the area.
const api::AreaBuilders& areaBuilders() {
  static const api::AreaBuilders builders = [] {
    // The AI package changes generated groups: the engine applies its hooks
    // as it builds them.
    ai::AddCustomCommands(engine::ProgramHooks());
    ai::addWorkbayCommands(engine::ProgramHooks());
    api::AreaBuilders all = api::GeneratedAreaBuilders();
    all["iam"].push_back(AddIAMCustomCommands);
    all["logging"].push_back(logging::AddCustomCommands);
    all["registry"].push_back(registry::AddCustomCommands);
    all["tunnel"].push_back(tunnel::OverrideCommands);
    return all;
  }();
  return builders;
}

void setCommandDescriptions(Command& root) {
  auto area = [&root](const std::string& path) -> Command& { return api::Area(root, path); };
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
  for (const Row& row : rows) area(row.group).shortDesc = row.text;
  area("vaultcrate").shortDesc =
      "VaultCrate secrets manager: store secrets (passwords, API keys, tokens), manage versions, and read "
      "payloads. VaultCrate is deprecated. Use '" +
      area("keyhoard").CommandPath() + "' instead.";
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
  Command* failed = &cmd;
  opts.formatError = [failed](const Error& e) -> std::optional<errors::QuotedText> {
    auto [text, formatted] = warnings::FormatError(failed, e);
    if (!formatted) return std::nullopt;
    return text;
  };
  return clierrors::processError(cmd, &container, err, opts);
}

// The schema output step: the input schema of cmd in the kind the command
// line selects. What the command line asked for is bad input when it fails;
// a failed write of the schema stays the InternalError of any output.
int writeInputSchema(Command& cmd, const headers::Container& container) {
  NoLogFile().store(true);
  auto kind = usage::SchemaFormat(cmd);
  Error failure = kind.ok() ? usage::WriteInputSchema(cmd, *kind) : kind.error();
  if (!failure) return 0;
  if (errors::As<clierrors::InternalError>(failure) == nullptr) failure = clierrors::NewBadInputError(failure);
  return processError(cmd, container, failure);
}

// A service said this version is deprecated: on a terminal, offer to update
// now. The offer, the update's progress and its outcome go where the user
// sees them: standard output when it is a terminal, else standard error when
// that is one, so that redirected output stays the command's; with neither,
// nobody would see the question, so there is no offer. An accepted update
// ends the run without the command's own report: with 0 when it succeeds,
// with the command's status when it fails. Nothing when the offer was not
// taken.
std::optional<int> offerUpdate(Command& cmd, const Context& ctx, const Error& err) {
  int status = clierrors::ExitCode(err);
  if (!term::IsTerminal(STDIN_FILENO)) return std::nullopt;
  std::shared_ptr<io::Writer> out;
  if (term::IsTerminal(STDOUT_FILENO)) {
    out = cmd.OutOrStdout();
  } else if (term::IsTerminal(STDERR_FILENO)) {
    out = cmd.ErrOrStderr();
  } else {
    return std::nullopt;
  }
  (void)out->Write("\n");
  interactive::Streams streams{cmd.InOrStdin(), out, ColorEnabled()};
  auto answer = interactive::ConfirmWithTimeout(ctx, streams, "Would you like to update now?", true,
                                                std::chrono::seconds(20));
  if (!answer.ok()) {
    (void)out->Write(answer.error().Message() + "\n");
    return std::nullopt;
  }
  if (!*answer) return std::nullopt;
  auto result = update::Update(ctx, CreateDefaultLogger(), out, cmd.ErrOrStderr(), InvokedBinPath(), true);
  if (result.err) {
    output::PrintWarnCMD(cmd, ColorEnabled(), result.err.Message());
    return status;
  }
  (void)out->Write(result.message + "\n");
  return 0;
}

}  // namespace

void InstallRunHooks() {
  grpcheader::RegisterSDKResetMaskHook();
  // The rules' violations only; validate-only mode adds "validation failed".
  runhooks::SetRequestValidator([](const google::protobuf::Message& request, const mask::Mask* changed) {
    return changed ? validation::ValidateChanges(request, *changed) : validation::Validate(request);
  });
  opending::SetWaitFunc([](const Context& ctx, Command& cmd, std::shared_ptr<operations::Operation> op, bool color) {
    operationwait::WaitOptions options;
    options.writer = cmd.OutOrStdout();
    options.color = color;
    return operationwait::WaitWithProgress(ctx, std::move(op), options);
  });
}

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
      (!cmd->Runnable() || Annotation(*cmd, "help_only") == "true" ||
       Annotation(*cmd, api::kBehaviorAnnotation) == api::kRemoveIfNoChildCommands)) {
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

CommandPtr BuildRootCommand(TreeBuild build) {
  // Help templates are parsed with these; they must exist before any help.
  usage::RegisterHelpTemplateFuncs();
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

  api::AttachAreas(*root, areaBuilders());

  BindFlags(*root);
  services::RegisterServiceNames();
  InstallCompletionConfigSource();
  addCustomCommands(*root);
  setCommandDescriptions(*root);
  if (build == TreeBuild::kAtOnce) root->EnsureAllChildren();
  RunTreePasses(*root);
  return root;
}

// A command whose memory runs out fails with an error report like any
// other, not an abort without a word: the memory its work held is free again
// once the exception has left it. The readers of outside documents catch it
// themselves and name what they were reading.
std::pair<Command*, Error> executeCatchingOutOfMemory(Command& root, const Context& ctx) {
  try {
    return root.ExecuteContextC(ctx);
  } catch (const std::bad_alloc&) {
    return {nullptr, clierrors::NewInternalError(errors::OutOfMemory("the command"))};
  }
}

int Run(const Args& rawArgs) {
  InstallRunHooks();
  // Warning templates may name the configuration that the default pre-run
  // hook loads into the bundle; the view is made only to render them.
  warnings::SetConfigViewProvider(ConfigViewOf);
  CommandPtr root = BuildRootCommand();
  // The tree lives as long as the process: tearing down a thousand command
  // nodes at exit costs the run time and does nothing the exit does not do.
  // Only the latest tree is kept, so repeated runs in one process do not add
  // up.
  static CommandPtr* const lastRoot = new CommandPtr;
  *lastRoot = root;
  aliasing::SetProcessArgs(rawArgs);

  auto container = std::make_shared<headers::Container>();
  Context ctx = headers::ContextWithContainer(Context::Background(), container);
  auto assistant = aiassistant::ReadAssistantEnv();
  ctx = headers::ContextWithTraceparent(headers::ContextWithTraceID(ctx, assistant ? assistant->TraceID : ""));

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

  // A pager that fails is reported with the other warnings after the command.
  usage::SetPagerWarningSink([](const Context& c, const std::string& summary, const std::string& details) {
    auto target = headers::ContainerFromContext(c);
    if (!target) return;
    auto list = std::make_shared<common::v1::Warnings>();
    common::v1::Warning* w = list->add_warnings();
    w->set_target(common::v1::Warning::TARGET_CLI);
    w->set_summary_fallback(summary);
    w->set_details_fallback(details);
    target->AddTrailers({list});
  });

  // --schema stops a command before its hooks; the schema is printed below.
  std::shared_ptr<usage::SchemaDispatch> dispatch = usage::InstallSchemaDispatch(*root, SchemaRequested);

  // Every API call of the command reports which command it serves.
  ctx = headers::ContextWithCLICommand(ctx, TelemetryCommandPathFromArgs(root.get(), rawArgs));

  Command* rootPtr = root.get();
  Command::OnInitialize([rootPtr, args] {
    auto [found, rest, err] = rootPtr->Find(args);
    if (!err && CommandSkipsLogFile(found)) NoLogFile().store(true);
  });

  // Help, completion scripts and completion candidates are written without
  // a look at the result; the writer keeps the failure for the end of the run.
  auto out = std::make_shared<io::CheckedFdWriter>(STDOUT_FILENO);
  root->SetOut(out);
  root->SetArgs(args);
  auto [executed, err] = executeCatchingOutOfMemory(*root, ctx);
  if (Error lost = out->FirstFailure()) {
    // Output that did not reach its reader fails the run as an internal
    // error, as a failed write of a command's result does.
    if (!err) {
      err = clierrors::NewInternalError(lost);
    } else if (errors::Is(err, lost) && errors::As<clierrors::InternalError>(err) == nullptr) {
      err = clierrors::NewInternalError(err);
    }
  }

  if (usage::SchemaOutputRequested(*dispatch, executed, err)) {
    return writeInputSchema(executed != nullptr ? *executed : *root, *container);
  }
  if (!err && CommandSkipsLogFile(executed)) NoLogFile().store(true);
  {
    auto logger = CreateDefaultLogger();
    if (err) {
      logger.Debug("CLI command completed", log::Err(err));
    } else {
      logger.Debug("CLI command completed");
    }
  }
  Command& ran = executed != nullptr ? *executed : *root;
  // True asks for an offer to update now. Without an interactive prompt and
  // a self-update to offer, the outcome is reported as for any other run.
  if (warnings::ProcessWarnings(ran, container.get())) {
    if (auto code = offerUpdate(ran, ctx, err)) return *code;
  }
  if (!err) return 0;
  // A reader that went away (a pager quit early, `| head`) is no failure
  // worth a report, but the output is incomplete: exit as internal error.
  if (io::IsBrokenPipe(err)) return clierrors::ExitCode(clierrors::NewInternalError(err));
  return processError(ran, *container, err);
}

int Main(int argc, char** argv) {
  // One malloc arena for the whole process. A command makes one call at a
  // time, and each of the threads of the RPC runtime would otherwise get an
  // arena of its own, whose freed memory (received messages, for one) the
  // other threads cannot reuse.
  mallopt(M_ARENA_MAX, 1);
  InitInvokedBinPath(argc > 0 ? argv[0] : nullptr);
  warnings::SetExecutable(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  // Writes to a closed pipe must come back as errors, not kill the process.
  ::signal(SIGPIPE, SIG_IGN);
  // Tests of the CLI stretch each step of a save, to end one by a signal at
  // every step.
  if (const auto testEnv = env::ProcessEnv(); testEnv->Get("TARVIX_CLI_TEST") == "1") {
    uint64_t ms = 0;
    if (text::ParseDecimal(testEnv->Get("TARVIX_TEST_SAVE_PAUSE_MS"), 10'000, &ms) == text::IntegerFault::kNone) {
      fs::testing::SetSavePause(std::chrono::milliseconds(ms));
    }
  }
  Args args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  int code = Run(args);
  // A background update check may still be on the network; the process
  // ends with it instead of tearing down libraries it is using, and a save
  // of its cache is finished or undone as a signal would have it.
  if (update::BackgroundCheckRunning()) signals::EndProcess(code);
  return code;
}

}  // namespace tarvix::cli
