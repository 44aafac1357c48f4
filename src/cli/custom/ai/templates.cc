/*
 * Fetches the global Workbay templates and shows them on the terminal or as structured output. The
 * `list` command calls runWorkbayTemplateList, which gets the SDK from the command's context, asks
 * listGlobalWorkbayTemplates for the templates and then picks an output form. With a format given,
 * the templates go back into a list response for the printer. Otherwise writeWorkbayTemplateTable
 * builds tab-separated lines and aligns them, with the cell helpers turning nested status fields
 * into one string each.
 */
#include "cli/custom/ai/templates.h"

#include <fmt/format.h>

#include <memory>
#include <string>

#include "base/tabwriter/tabwriter.h"
#include "base/term/terminal.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/quantity.h"
#include "cli/custom/ai/views.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/applications/v1alpha1/services.h"
#include "sdk/services/tarvix/applications/v1alpha1/vmapp_template_service.h"
#include "tarvix/applications/v1alpha1/vmapp_template.pb.h"
#include "tarvix/applications/v1alpha1/vmapp_template_service.pb.h"

namespace tarvix::ai {

using command::Command;
namespace apps = ::tarvix::applications::v1alpha1;

namespace {

// An empty platform list reads as no restriction, hence "all". Platforms are joined with "; "
// because the presets inside the parentheses already use ", ": p1 with presets a and b, then p2
// with none, gives "p1 (a, b); p2".
std::string platformsCell(const apps::VmAppTemplateStatus& status) {
  if (status.supported_platforms().empty()) return "all";
  std::string cell;
  for (const auto& platform : status.supported_platforms()) {
    if (!cell.empty()) cell += "; ";
    cell += platform.id();
    if (!platform.supported_presets().empty()) {
      cell += " (" + fmt::format("{}", fmt::join(platform.supported_presets(), ", ")) + ")";
    }
  }
  return cell;
}

// Optional inputs are left out, so a template with only optional ones shows "none", the same as
// one without inputs.
std::string requiredInputsCell(const apps::VmAppTemplateStatus& status) {
  std::string cell;
  for (const auto& field : status.input_fields()) {
    if (!field.required()) continue;
    if (!cell.empty()) cell += ", ";
    cell += field.id();
  }
  return cell.empty() ? "none" : cell;
}

Error runWorkbayTemplateList(Command& cmd) {
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return deps.error();
  auto templates = listGlobalWorkbayTemplates(cmd.GetContext(), (*deps)->SDK);
  if (!templates.ok()) return templates.error();
  // Checked before the empty case, so an empty result still prints a structured response instead
  // of the plain message.
  if (formatGiven(cmd)) {
    apps::ListVmAppTemplatesResponse response;
    // The items are moved out, so `templates` must not be read after this loop; the branch returns
    // right away.
    for (auto& t : *templates) *response.add_items() = std::move(t);
    return printFormatted(cmd, response);
  }
  // Goes to the error stream, which leaves standard output empty when there is nothing to list.
  if (templates->empty()) return cmd.ErrOrStderr()->Write("No Workbay templates\n");
  return writeWorkbayTemplateTable(*cmd.OutOrStdout(), *templates);
}

command::CommandPtr WorkbayTemplateListCmd() {
  auto cmd = Command::New();
  cmd->use = "list";
  cmd->shortDesc = "Lists available global Workbay templates and their requirements.";
  cmd->longDesc =
      "Lists available global Workbay templates and their requirements.\n"
      "\n"
      "Choose the hardware of ai workbay create with --gpu or --cpu.\n"
      "Set the disk capacity with --disk-size and template inputs with --input KEY=VALUE.\n"
      "Model downloads and user data can need disk space beyond the template's minimum.\n"
      "Use --format json or --format yaml for the complete template definitions and input details.";
  cmd->args = command::NoArgs();
  cmd->runE = [](Command& self, const command::Args&) -> Error { return runWorkbayTemplateList(self); };
  return cmd;
}

}  // namespace

// Narrows in two steps: the request asks for global templates of the workbay kind, and the loop
// then drops those whose ID workbayTemplateName returns unchanged. The order of the walk is kept.
Result<std::vector<apps::VmAppTemplate>> listGlobalWorkbayTemplates(const Context& ctx,
                                                                   const std::shared_ptr<iface::SDK>& sdk) {
  apps::ListVmAppTemplatesRequest request;
  request.set_kind("workbay");
  request.set_global_only(true);
  auto all = walkAll<apps::VmAppTemplate>(ctx, *services::applications::v1alpha1::Services(sdk).VmAppTemplate(),
                                          request);
  if (!all.ok()) return all.error();
  std::vector<apps::VmAppTemplate> kept;
  for (auto& t : *all) {
    // Only the global Workbay templates have names the create command takes.
    if (workbayTemplateName(t.metadata().id()) != t.metadata().id()) kept.push_back(std::move(t));
  }
  return kept;
}

// Text from the service passes through `clean` before it enters the table. The header and the row
// format must keep the same six columns in the same order.
Error writeWorkbayTemplateTable(io::Writer& w, const std::vector<apps::VmAppTemplate>& templates) {
  auto clean = [](std::string_view s) { return term::ShownText(s); };
  std::string table = "Name\tDisplay Name\tMin Disk Size\tSupported Platforms (Presets)\tRequired Inputs\tDescription\n";
  for (const auto& t : templates) {
    const auto& status = t.status();
    // Presence decides the size cell, not the value: a minimum explicitly set to 0 is formatted as
    // a quantity, and only an absent one shows "unspecified".
    table += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\n", clean(workbayTemplateName(t.metadata().id())),
                         clean(t.metadata().name()),
                         status.has_min_disk_size_bytes() ? FormatBinaryQuantity(status.min_disk_size_bytes())
                                                          : "unspecified",
                         clean(platformsCell(status)), clean(requiredInputsCell(status)), clean(status.description()));
  }
  return w.Write(tabwriter::Align(table));
}

command::CommandPtr WorkbayTemplateCmd() {
  auto cmd = Command::New();
  cmd->use = "template";
  cmd->shortDesc = "Manages Workbay templates.";
  cmd->args = command::NoArgs();
  cmd->AddCommand(WorkbayTemplateListCmd());
  return cmd;
}

}  // namespace tarvix::ai
