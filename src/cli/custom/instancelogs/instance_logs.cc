#include "cli/custom/instancelogs/instance_logs.h"

#include "cli/core/deps.h"
#include "cli/custom/instancelogs/run.h"
#include "cli/input/positional_args.h"
#include "cli/o11y/client.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/compute/v1/instance_service.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/compute/v1/instance_service.pb.h"

namespace tarvix::instancelogs {
namespace {

using command::Args;
using command::Command;

constexpr const char* kBucket = "sp_serial";

Result<std::string> readInstanceParent(const Context& ctx, const std::string& id) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  auto service = services::compute::v1::Services((*deps)->SDK).Instance();
  compute::v1::GetInstanceRequest req;
  req.set_id(id);
  auto instance = service->Get(ctx, req);
  // An instance that cannot be read leaves the project to the profile.
  if (!instance.ok()) return std::string();
  return instance->metadata().parent_id();
}

}  // namespace

Error RunInstanceLogs(const InstanceLogsOptions& opts, o11y::Params& params, const std::string& positionalID,
                      const std::string& flagID, const std::string& query) {
  auto id = input::GetResourceID(positionalID, flagID);
  if (!id.ok()) return id.error();
  if (params.ProjectID.empty()) {
    auto parent = opts.instanceParent(opts.run.ctx, *id);
    if (!parent.ok()) return parent.error();
    if (parent->size() >= 8 && parent->starts_with("project-")) params.ProjectID = *parent;
  }
  auto client = opts.buildClient(opts.run.ctx, params.ProjectID);
  if (!client.ok()) return client.error();
  return o11y::Run(opts.run, *client, params, query, *id);
}

command::CommandPtr instanceServiceLogs() {
  auto cmd = Command::New();
  cmd->use = "logs [id]";
  cmd->shortDesc = "Show logs for Instance";
  cmd->args = command::MaximumNArgs(1);
  struct state {
    std::shared_ptr<o11y::Params> params;
    std::string id, query;
  };
  auto st = std::make_shared<state>();
  // Flags are defined when the command is first completed, so that
  // building the tree stays cheap.
  cmd->SetLazyInit([st](Command& self) {
    auto [params, flags] = o11y::NewParams({o11y::WithBuckets({kBucket}), o11y::WithSince("1d")});
    st->params = params;
    flags->StringVar(&st->id, "id", "", "", "ID of the resource.");
    flags->StringVar(
        &st->query, "query", "", "",
        std::string("Filter log entries using LogQL syntax.\nFor more information see ") + o11y::kQueryLanguageDocsURL);
    self.Flags().AddFlagSet(*flags);
    params->RegisterCompletions(self);
  });
  cmd->runE = [st](Command& self, const Args& args) -> Error {
    // The argument is the instance's ID as it stands, whatever it looks
    // like: the instance's read and the log query take it unchanged.
    InstanceLogsOptions opts;
    opts.instanceParent = readInstanceParent;
    opts.buildClient = o11y::BuildClient;
    opts.run = o11y::OptionsFromCommand(self);
    return RunInstanceLogs(opts, *st->params, args.empty() ? "" : args[0], st->id, st->query);
  };
  return cmd;
}

}  // namespace tarvix::instancelogs
