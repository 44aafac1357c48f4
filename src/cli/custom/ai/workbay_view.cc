#include "cli/custom/ai/workbay_view.h"

#include <fmt/format.h>

#include <map>

#include "base/tabwriter/tabwriter.h"
#include "base/term/terminal.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/views.h"
#include "cli/errors/kinds.h"
#include "cli/input/positional_args.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/workbay_service.h"
#include "sdk/services/tarvix/services.h"
#include "tarvix/ai/v1/workbay.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"

namespace tarvix::ai {

namespace {

// An enum value by its schema name; a number the schema does not know as the
// number.

Error noParent() {
  return clierrors::NewInvalidArgumentError(
      errors::New("default parent id is not specified in the profile, use --parent-id flag"));
}

std::string parentOrProfile(const std::string& given, const cli::Deps& deps) {
  if (!given.empty() || deps.SDK == nullptr) return given;
  return deps.SDK->ParentID();
}

}  // namespace

void printWorkbay(command::Command& cmd, const v1::Workbay& wb, std::chrono::system_clock::time_point now) {
  auto out = cmd.OutOrStdout();
  io::Writer& w = *out;
  auto state = stateFormatter(cmd);
  auto clean = [](std::string_view s) { return term::ShownText(s); };
  auto blank = [&] { (void)w.Write("\n"); };
  const auto& md = wb.metadata();
  const auto& spec = wb.spec();
  const auto& status = wb.status();

  auto head = section(w, "Workbay:");
  head.Row("ID:", md.id());
  head.Row("Name:", md.name());
  head.StyledRow("State:", state(EnumName(v1::WorkbayStatus::State_descriptor(), status.state())));
  if (!status.state_details().message().empty()) head.Row("Message:", status.state_details().message());
  head.Row("Created:", formatCreatedAt(md.has_created_at() ? &md.created_at() : nullptr, now));
  head.Flush();

  blank();
  auto endpoints = section(w, "Endpoints:");
  for (const auto& url : status.public_endpoints()) endpoints.Row("URL:", url);
  if (status.public_endpoints().empty()) endpoints.Row("URL:", "available once the Workbay is running");
  endpoints.Flush();

  blank();
  auto container = section(w, "Container:");
  if (!spec.image().empty()) container.Row("Image:", spec.image());
  if (!spec.container_command().empty()) container.Row("Command:", spec.container_command());
  if (!spec.args().empty()) container.Row("Args:", spec.args());
  container.Flush();

  blank();
  auto resources = section(w, "Resources:");
  resources.Row("Platform:", spec.platform());
  resources.Row("Preset:", spec.preset());
  if (spec.has_disk()) {
    const std::string size = spec.disk().size_bytes() == 0 ? "-" : humanBytes(spec.disk().size_bytes());
    resources.Row("Disk:", fmt::format("{} ({})", size,
                                       EnumName(compute::v1::DiskSpec::DiskType_descriptor(), spec.disk().type())));
  }
  resources.Flush();

  if (spec.has_workspace()) {
    blank();
    auto workspace = section(w, "Workspace:");
    const std::string& path = spec.workspace().container_path();
    workspace.Row("Path:", path.empty() ? "-" : path);
    workspace.Flush();
  }

  if (spec.volumes_size() > 0) {
    blank();
    std::string lines = "Volumes:\n";
    for (const auto& v : spec.volumes()) {
      lines += fmt::format("  {} -> {} ({})\n", clean(v.container_path()), clean(v.source()),
                           EnumName(v1::WorkbaySpec::VolumeMount::Mode_descriptor(), v.mode()));
    }
    (void)w.Write(lines);
  }

  if (status.instances_size() > 0) {
    blank();
    (void)w.Write("Instances:\n");
    std::string table = "    COMPUTE INSTANCE\tPRIVATE IP\tPUBLIC IP\tSTATE\n";
    for (const auto& in : status.instances()) {
      table += fmt::format(
          "{}\t{}\t{}\t{}\n", clean(in.compute_instance_id()), in.private_ip().empty() ? "-" : clean(in.private_ip()),
          in.public_ip().empty() ? "-" : clean(in.public_ip()),
          state(EnumName(compute::v1::InstanceStatus::InstanceState_descriptor(), in.compute_instance_state())));
    }
    (void)w.Write(tabwriter::Align(table));
  }

  if (!md.labels().empty()) {
    blank();
    auto labels = section(w, "Labels:");
    // Sorted, so that the report reads the same every time.
    const std::map<std::string, std::string> sorted(md.labels().begin(), md.labels().end());
    for (const auto& [k, v] : sorted) labels.Row(clean(k) + ":", v);
    labels.Flush();
  }

  blank();
  auto meta = section(w, "Metadata:");
  meta.Row("Parent ID:", md.parent_id());
  meta.Row("Resource Version:", fmt::format("{}", md.resource_version()));
  meta.Row("Subnet:", spec.subnet_id());
  meta.Flush();
}

Error runGetWorkbay(command::Command& cmd, const cli::Deps& deps, const std::string& id) {
  v1::GetWorkbayRequest request;
  request.set_id(id);
  auto wb = services::ai::v1::Services(deps.SDK).Workbay()->Get(cmd.GetContext(), request);
  if (!wb.ok()) return clierrors::NewExtraCallError(wb.error());
  if (formatGiven(cmd)) {
    auto text = output::MarshalOutput(*wb, false);
    if (!text.ok()) return text.error();
    output::Printf(cmd, "{}", *text);
    return Error();
  }
  printWorkbay(cmd, *wb, std::chrono::system_clock::now());
  printUsefulCommands(*cmd.OutOrStdout(), "workbay", id, wb->metadata().parent_id(), false);
  return Error();
}

command::CommandPtr WorkbayGetCmd() {
  auto cmd = command::Command::New();
  cmd->use = "get [id]";
  cmd->shortDesc = "Returns the specified Workbay.";
  cmd->args = command::MaximumNArgs(2);
  auto id = std::make_shared<std::string>();
  cmd->SetLazyInit([id](command::Command& self) { self.Flags().StringVar(id.get(), "id", "", "", "Workbay ID."); });
  // The run keeps the flag's value alive: the lazy part is dropped once run.
  cmd->runE = [id](command::Command& self, const command::Args& args) -> Error {
    auto resolved = resolveID(self, args);
    if (!resolved.ok()) return resolved.error();
    return runGetWorkbay(self, *resolved->first, resolved->second);
  };
  return cmd;
}

Result<std::pair<std::vector<v1::Workbay>, bool>> listImpl::listWorkbaysSummary(const Context& ctx,
                                                                               const cli::Deps& deps,
                                                                               const std::string& parentID,
                                                                               int64_t limit) {
  v1::ListWorkbaysRequest request;
  request.set_parent_id(parentID);
  request.set_filter(Filter);
  request.set_page_size(limit + 1);
  auto page = services::ai::v1::Services(deps.SDK).Workbay()->List(ctx, request);
  if (!page.ok()) return clierrors::NewExtraCallError(page.error());
  std::vector<v1::Workbay> items(page->items().begin(), page->items().end());
  if (static_cast<int64_t>(items.size()) <= limit) {
    return std::make_pair(std::move(items), !page->next_page_token().empty());
  }
  items.resize(static_cast<size_t>(limit));
  return std::make_pair(std::move(items), true);
}

Error runWorkbayList(command::Command& cmd, const listImpl& list) {
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return deps.error();
  const std::string parent = parentOrProfile(list.ParentID, **deps);
  if (parent.empty()) return noParent();
  auto client = services::ai::v1::Services((*deps)->SDK).Workbay();
  v1::ListWorkbaysRequest request;
  request.set_parent_id(parent);
  request.set_filter(list.Filter);
  request.set_page_size(list.PageSize);

  if (formatGiven(cmd)) {
    auto page = client->List(cmd.GetContext(), request);
    if (!page.ok()) return clierrors::NewExtraCallError(page.error());
    auto text = output::MarshalOutput(*page, false);
    if (!text.ok()) return text.error();
    output::Printf(cmd, "{}", *text);
    return Error();
  }

  // The client's walk follows next_page_token and stops on a token it was
  // already sent.
  auto items = walkAll<v1::Workbay>(cmd.GetContext(), *client, request);
  if (!items.ok()) return items.error();
  if (items->empty()) {
    (void)cmd.ErrOrStderr()->Write("No Workbays\n");
    return Error();
  }
  auto out = cmd.OutOrStdout();
  std::string aligned = listTable(cmd, *out, Rows{{}, {}, std::move(*items)});
  aligned.pop_back();  // the line break WriterPrintlnStyled adds
  return output::WriterPrintlnStyled(*out, aligned);
}

command::CommandPtr WorkbayListCmd() {
  auto cmd = command::Command::New();
  cmd->use = "list";
  cmd->shortDesc = "Lists Workbays.";
  cmd->args = command::NoArgs();
  auto list = std::make_shared<listImpl>();
  cmd->SetLazyInit([list](command::Command& self) {
    self.Flags().StringVar(&list->ParentID, "parent-id", "", "",
                           "Parent ID (if not specified, it will be taken from the CLI profile)");
    self.Flags().StringVar(&list->Filter, "filter", "", "",
                           "Filter results by exact, case-sensitive metadata.name equality. For example: "
                           "metadata.name = \"training\". The name is a JSON string. Escape double quotes and "
                           "backslashes with a backslash. Results can contain duplicate names.");
  });
  cmd->runE = [list](command::Command& self, const command::Args&) -> Error { return runWorkbayList(self, *list); };
  return cmd;
}

Result<sshTarget> workbaySSHTargetFetcher(const Context& ctx, const std::string& id) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  v1::GetWorkbayRequest request;
  request.set_id(id);
  auto wb = services::ai::v1::Services((*deps)->SDK).Workbay()->Get(ctx, request);
  if (!wb.ok()) return clierrors::NewExtraCallError(wb.error());
  sshTarget t;
  t.authorizedKeys.assign(wb->spec().ssh_authorized_keys().begin(), wb->spec().ssh_authorized_keys().end());
  t.instances = wb->status().instances_size();
  if (t.instances == 1) {
    t.publicIP = wb->status().instances(0).public_ip();
    t.privateIP = wb->status().instances(0).private_ip();
  }
  return t;
}

}  // namespace tarvix::ai
