/*
 * Builds both describe commands from one builder and runs them along one path. The builder is
 * handed a getter, which is all that differs between the two besides their help texts, so
 * RunDescribe can work on a protobuf Message without knowing its concrete type. At run time the
 * flags and the argument are gathered into DescribeOptions, DescribeID settles the ID, the getter
 * fetches the resource and MarshalPretty renders it. A failure in any step before the write is
 * returned with nothing printed.
 */
#include "cli/custom/mk8s/describe.h"

#include <google/protobuf/message.h>

#include "cli/core/deps.h"
#include "cli/custom/mk8s/pretty.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/printer/printer.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/mk8s/v1/cluster_service.h"
#include "sdk/services/tarvix/mk8s/v1/node_group_service.h"
#include "sdk/services/tarvix/mk8s/v1/services.h"
#include "tarvix/mk8s/v1/cluster.pb.h"
#include "tarvix/mk8s/v1/cluster_service.pb.h"
#include "tarvix/mk8s/v1/node_group.pb.h"
#include "tarvix/mk8s/v1/node_group_service.pb.h"

namespace tarvix::mk8s {
namespace {

using command::Args;
using command::Command;
using MessagePtr = std::unique_ptr<google::protobuf::Message>;
using Getter = std::function<Result<MessagePtr>(const Context&, const std::string&)>;

Result<MessagePtr> getNodeGroup(const Context& ctx, const std::string& id) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  ::tarvix::mk8s::v1::GetNodeGroupRequest req;
  req.set_id(id);
  auto group = services::mk8s::v1::Services((*deps)->SDK).NodeGroup()->Get(ctx, req);
  if (!group.ok()) return group.error();
  // Moved into a heap object because the getter's callers hold the resource through the base
  // class, and the local result ends with this function.
  return MessagePtr(new ::tarvix::mk8s::v1::NodeGroup(std::move(*group)));
}

// idUsage is captured as a bare pointer and read only when the lazy init runs, so it must outlive
// this call; both callers pass string literals.
command::CommandPtr describeCommand(const char* shortDesc, const char* idUsage, Getter get) {
  auto cmd = Command::New();
  cmd->use = "describe [id]";
  cmd->shortDesc = shortDesc;
  cmd->args = command::MaximumNArgs(1);
  // Shared by the two lambdas below: the flag set writes parsed values into it through raw
  // pointers, and runE reads them after this function has returned.
  auto flags = std::make_shared<DescribeFlags>();
  cmd->SetLazyInit([flags, idUsage](Command& self) {
    command::FlagSet set("describe");
    set.sortFlags = false;
    set.StringVar(&flags->id, "id", "", "", idUsage);
    set.IntVar(&flags->maxMessageSize, "max-message-size", "", 5,
               "Maximum number of lines to show for each event message; 0 disables truncation");
    self.Flags().sortFlags = false;
    self.Flags().AddFlagSet(set);
  });
  cmd->runE = [flags, get](Command& self, const Args& args) -> Error {
    DescribeOptions opts;
    opts.flags = *flags;
    opts.hasPositional = !args.empty();
    opts.positionalID = args.empty() ? "" : args[0];
    opts.get = get;
    opts.color = cli::ColorEnabled();
    opts.now = std::chrono::system_clock::now();
    opts.out = self.OutOrStdout();
    return RunDescribe(self.GetContext(), opts);
  };
  return cmd;
}

}  // namespace

Result<MessagePtr> GetClusterMessage(const Context& ctx, const std::string& id) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  ::tarvix::mk8s::v1::GetClusterRequest req;
  req.set_id(id);
  auto cluster = services::mk8s::v1::Services((*deps)->SDK).Cluster()->Get(ctx, req);
  if (!cluster.ok()) return cluster.error();
  // The concrete type must stay v1 Cluster: readCluster in get_credentials.cc casts the message
  // down to it with no check.
  return MessagePtr(new ::tarvix::mk8s::v1::Cluster(std::move(*cluster)));
}

Result<std::string> DescribeID(const std::string& flagID, const std::string& positionalID, bool hasPositional) {
  if (hasPositional) {
    // With --id a, the argument b is refused, while the argument a passes and is returned.
    if (!flagID.empty() && flagID != positionalID) return errors::New("--id and positional argument must match");
    return positionalID;
  }
  if (flagID.empty()) return errors::New("--id must be specified");
  return flagID;
}

Error RunDescribe(const Context& ctx, const DescribeOptions& opts) {
  auto id = DescribeID(opts.flags.id, opts.positionalID, opts.hasPositional);
  if (!id.ok()) return id.error();
  auto resource = opts.get(ctx, *id);
  if (!resource.ok()) return resource.error();
  // Comes after the fetch, so a failed lookup is reported ahead of a negative limit. Zero passes,
  // as it turns truncation off.
  if (opts.flags.maxMessageSize < 0) return errors::New("--max-message-size must be greater than or equal to 0");
  const std::string text = MarshalPretty(**resource, PrettyOptions{opts.flags.maxMessageSize, opts.color, opts.now});
  // Styled by the view itself around the service's texts, which it escaped.
  return output::WriterPrintlnStyled(*opts.out, text);
}

command::CommandPtr DescribeCluster() {
  return describeCommand("describe the specified cluster", "Cluster id", GetClusterMessage);
}

command::CommandPtr DescribeNodeGroup() {
  return describeCommand("describe the specified node group", "Node group id", getNodeGroup);
}

}  // namespace tarvix::mk8s
