/*
 * Implements a command that lists hardware selectors for one project and region. The group command
 * holds the list command, whose handler checks both flags, sends one request through the SDK and
 * prints the answer either in the requested format or as an aligned table. Flag values live in a
 * shared object that ties flag registration to the later run.
 */
#include "cli/custom/ai/hardware.h"

#include <fmt/format.h>

#include <memory>
#include <string>

#include "base/tabwriter/tabwriter.h"
#include "base/term/terminal.h"
#include "base/text/strings.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/hardware_service.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "tarvix/ai/v1/hardware_service.pb.h"

namespace tarvix::ai {

using command::Command;

namespace {

// Filled in by flag parsing and read by the handler through the same shared object.
struct hardwareFlags {
  std::string ParentID, Region;
};

// Discovery answers for the project and region named, never the profile's:
// a selector listed for another region would mislead.
Error requireExplicit(Command& cmd, const char* name, const std::string& value) {
  // Both conditions are needed: Changed rejects a value the user did not type, and the trim
  // rejects one typed as blanks, such as "  ". The name is given without dashes, as it serves both
  // the lookup and the message.
  if (!cmd.Flags().Changed(name) || text::TrimSpace(value).empty()) {
    return clierrors::NewInvalidArgumentError(
        errors::New(fmt::format("--{} must be explicitly supplied and nonempty", name)));
  }
  return Error();
}

// Joins the names in the order received. A number the schema does not know is printed as it is, so
// a newer mode shows up as, say, "7" instead of vanishing from the list.
std::string purchasingModes(const v1::Hardware& hw) {
  std::string joined;
  for (int mode : hw.purchasing_modes()) {
    const auto* v = v1::Hardware::PurchasingMode_descriptor()->FindValueByNumber(mode);
    if (!joined.empty()) joined += ", ";
    joined += v != nullptr ? v->name() : std::to_string(mode);
  }
  return joined;
}

Error runHardwareList(Command& cmd, const hardwareFlags& flags) {
  // The flags are checked before the dependencies are fetched, so a missing flag is reported
  // first; with both missing, the error names parent-id.
  if (Error err = requireExplicit(cmd, "parent-id", flags.ParentID)) return err;
  if (Error err = requireExplicit(cmd, "region", flags.Region)) return err;
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return deps.error();
  v1::ListHardwareRequest request;
  request.set_parent_id(flags.ParentID);
  request.set_region(flags.Region);
  auto response = services::ai::v1::Services((*deps)->SDK).Hardware()->List(cmd.GetContext(), request);
  if (!response.ok()) return response.error();
  // Formatted output gets the whole response message. The table below shows chosen fields and
  // escapes the server's text for the terminal.
  if (formatGiven(cmd)) return printFormatted(cmd, *response);
  auto out = cmd.OutOrStdout();
  auto clean = [](std::string_view s) { return term::ShownText(s); };
  std::string table = "SELECTOR\tGPU MODEL\tGPU COUNT\tCPU FAMILY\tPAYG VCPU\tPAYG MEMORY (GiB)\tPURCHASING MODES\n";
  for (const auto& hw : response->items()) {
    // The cells must stay in the order of the heading above. The purchasing modes join schema
    // names or numbers and need no escaping.
    table += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\n", clean(hw.selector()), clean(hw.gpu_model()), hw.gpu_count(),
                         clean(hw.cpu_family()), hw.payg_vcpu(), hw.payg_memory_gib(), purchasingModes(hw));
  }
  // A failed write becomes the command's error.
  return out->Write(tabwriter::Align(table));
}

command::CommandPtr HardwareListCmd() {
  auto cmd = Command::New();
  cmd->use = "list";
  cmd->shortDesc = "Lists Serverless GPU and CPU selectors.";
  cmd->longDesc =
      "Lists Serverless GPU and CPU selectors. Supply --parent-id and --region explicitly.\n"
      "List the region used by existing workload creation routing. Discovery does not change create routing.\n"
      "PAYG VCPU and PAYG MEMORY describe the preferred PAYG preset. Other purchasing modes can use different sizes.\n"
      "Use --platform and --preset when you require a specific preset.\n"
      "Billing discovery failures omit PricingPolicy mode. PAYG and market discovery remain available.";
  cmd->args = command::NoArgs();
  // Shared ownership is needed because both lambdas outlive this function: the flags write through
  // raw pointers into the object, and the handler reads it when the command runs.
  auto flags = std::make_shared<hardwareFlags>();
  cmd->SetLazyInit([flags](Command& self) {
    auto& fs = self.Flags();
    fs.StringVar(&flags->ParentID, "parent-id", "", "", "Project for hardware discovery. Required; ignores profile defaults.");
    fs.StringVar(&flags->Region, "region", "", "", "Region for hardware discovery. Required; ignores profile defaults.");
    // The requirement itself is enforced by requireExplicit when the command runs.
    flags::DocumentRequired(fs, {"parent-id", "region"});
  });
  cmd->runE = [flags](Command& self, const command::Args&) -> Error { return runHardwareList(self, *flags); };
  return cmd;
}

}  // namespace

command::CommandPtr HardwareCmd() {
  auto cmd = Command::New();
  cmd->use = "hardware";
  cmd->shortDesc = "Discovers Serverless hardware.";
  cmd->args = command::NoArgs();
  cmd->AddCommand(HardwareListCmd());
  return cmd;
}

}  // namespace tarvix::ai
