// The guided create's last step: checks that only read, their report, and
// the create itself.
#include <fmt/format.h>

#include "base/text/strings.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create_interactive.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/patterns.h"
#include "cli/errors/kinds.h"
#include "cli/output/printer/printer.h"
#include "sdk/sdk.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/job.pb.h"

namespace tarvix::ai {

namespace {


using sev = preflightSeverity;

// An empty suggestion makes the report leave out the Suggestion line for that check.
void add(std::vector<interactivePreflightCheck>& checks, sev s, std::string name, std::string message,
         std::string suggestion = "") {
  checks.push_back({s, std::move(name), std::move(message), std::move(suggestion)});
}

// These are the gRPC codes PERMISSION_DENIED (7), UNIMPLEMENTED (12) and UNAVAILABLE (14). With
// them a lookup has said nothing about whether the resource exists, so callers warn and go on
// instead of blocking the create.
bool readDeniedOrUnavailable(int code) { return code == 7 || code == 12 || code == 14; }

}  // namespace

std::string preflightSeverityText(preflightSeverity s) {
  switch (s) {
    case sev::ok:
      return "OK";
    case sev::warning:
      return "Warning";
    case sev::fatal:
      return "Fatal";
    case sev::backendAuthoritative:
      return "Backend-authoritative";
  }
  // Reached only for a value that no case above matches.
  return "";
}

// No checks give an empty string, without a heading. A check of severity ok named Project with the
// message "using parent project p1" becomes the line "  OK Project: using parent project p1".
std::string interactivePreflightReport(const std::vector<interactivePreflightCheck>& checks) {
  if (checks.empty()) return "";
  std::string out = "\nPreflight checks:\n";
  for (const auto& c : checks) {
    out += fmt::format("  {} {}: {}\n", preflightSeverityText(c.severity), c.name, c.message);
    if (!c.suggestion.empty()) out += fmt::format("    Suggestion: {}\n", c.suggestion);
  }
  out += "\n";
  return out;
}

std::string interactiveCreateSetupSuggestion() {
  return fmt::format(
      "Create a profile with `{0} profile create` or check `{0} profile list`. Pass --parent-id explicitly or set "
      "`{0} config set parent-id <project-id>`.",
      commandName());
}

// kindWord fills the command group in both hints, so it must be a word that the CLI accepts after
// "ai".
std::string interactiveCreateFailureSuggestion(const std::string& kindWord) {
  return fmt::format(
      "Fix the reported input or setup issue, then retry. If a resource was created, inspect `{0} ai {1} get <id>` "
      "and `{0} ai {1} logs <id> --follow`.",
      commandName(), kindWord);
}

Error interactiveCreateImpl::decorateCreateError(const Error& err) const {
  // An empty error passes through unchanged, so success is not turned into a failure by adding
  // text.
  if (!err) return err;
  return errors::WithMessage(err, fmt::format("{}\n\nCreate failed after preflight. {}", err.Message(),
                                              interactiveCreateFailureSuggestion(kindWord())));
}

// There are three outcomes. An error means that setup or the create failed and the caller has to
// report it. False means that a printed report already explains why nothing was submitted. True
// means that the create call succeeded. Initialisation runs first because the checks read the
// values it settles.
Result<bool> interactiveCreateImpl::createWithPreflight() {
  if (Error err = initWorkload(true)) {
    // Some setup errors are shown as a one-line fatal report and answered with false, and the rest
    // go back to the caller as they are.
    if (!shouldReturnToPreviewAfterCreateSetupError(err)) return err;
    print(interactivePreflightReport(
        {{sev::fatal, "Input and setup", err.Message(), interactiveCreateSetupSuggestion()}}));
    return false;
  }
  const auto checks = runPreflight();
  // The report is printed before severities are looked at, so a fatal check does not hide the
  // others.
  print(interactivePreflightReport(checks));
  bool warned = false;
  for (const auto& c : checks) {
    // One fatal check stops the create. Warnings only change the sentence printed next, and
    // backend-authoritative entries do not even do that.
    if (c.severity == sev::fatal) return false;
    warned = warned || c.severity == sev::warning;
  }
  print(warned ? "Preflight finished with warnings and no fatal blockers. Submitting create request and waiting for "
                 "the backend operation...\n"
               : "Preflight passed. Submitting create request and waiting for the backend operation...\n");
  if (kind == "workbay") {
    // The last argument is the dry-run switch: false here, true in addBackendDryRunPreflight.
    if (Error err = workbayImpl.Create(ctx(), *cmd, false)) return decorateCreateError(err);
    return true;
  }
  auto created = runImpl.Create(ctx(), *cmd, false);
  if (!created.ok()) return decorateCreateError(created.error());
  // A successful result may still hold a null pointer, and then there is no resource to describe.
  // The first star opens the Result, the second the pointer.
  if (*created) printPostCreateVisibility(**created);
  return true;
}

// The checks before the lookups return at once, since a later step cannot work without an SDK or a
// valid project. From the region check on, findings are collected side by side, so one report can
// show a wrong subnet and a wrong preset together.
std::vector<interactivePreflightCheck> interactiveCreateImpl::runPreflight() {
  std::vector<interactivePreflightCheck> checks;
  auto deps = cli::GetDepsFromContext(ctx());
  if (!deps.ok()) {
    add(checks, sev::fatal, "CLI context", deps.error().Message(), interactiveCreateSetupSuggestion());
    return checks;
  }
  if (!(*deps)->SDK) {
    add(checks, sev::fatal, "CLI context", "CLI profile/auth context is not initialized",
        interactiveCreateSetupSuggestion());
    return checks;
  }
  std::shared_ptr<iface::SDK> sdk = (*deps)->SDK;
  const std::string project = Trim(runImpl.ParentID);
  if (project.empty()) {
    add(checks, sev::fatal, "Project", "parent project is not configured", interactiveCreateSetupSuggestion());
    return checks;
  }
  // The ID is parsed locally, before any lookup is made with it.
  if (auto parsed = parseTvid(project); !parsed.ok()) {
    add(checks, sev::fatal, "Project",
        fmt::format("invalid parent project ID {}: {}", project, parsed.error().Message()),
        "Choose a project in the wizard or pass a valid --parent-id.");
    return checks;
  }
  add(checks, sev::ok, "Project", "using parent project " + project);
  addProjectRegionPreflight(project, checks);
  addSubnetPreflight(sdk, project, checks);
  addPlatformPresetPreflight(sdk, project, checks);
  addSecretAndStoragePreflight(checks);
  add(checks, sev::backendAuthoritative, "Quota and capacity",
      "quota, capacity, and scheduling are checked by backend dry-run/create and can still change before workload "
      "startup.");
  add(checks, sev::backendAuthoritative, "Service permissions",
      "the backend provisions the runtime identity and validates its service permissions during create/startup.");
  // The dry run is skipped after a fatal finding, because the create would not be submitted anyway
  // and a second rejection would only repeat the problem.
  for (const auto& c : checks) {
    if (c.severity == sev::fatal) return checks;
  }
  addBackendDryRunPreflight(checks);
  return checks;
}

void interactiveCreateImpl::addProjectRegionPreflight(const std::string& project,
                                                      std::vector<interactivePreflightCheck>& checks) {
  const char* name = "Project region";
  // The lookup takes no argument; the project parameter serves only the message for a missing
  // project.
  auto region = resolveProjectRegion();
  if (region.ok()) {
    // An empty region is no failure: the entry leaves the decision to the backend and the create
    // can go on.
    if (region->empty()) {
      add(checks, sev::backendAuthoritative, name,
          "project region is not exposed by the API response; backend routing will validate it.");
    } else {
      add(checks, sev::ok, name, "project region is " + *region);
    }
    return;
  }
  // Code 5 is gRPC NOT_FOUND and is fatal. A 7 gives a warning and the create continues, while a
  // 16 (UNAUTHENTICATED) matches neither test and ends in the fatal branch.
  const int code = grpcStatusCode(region.error());
  if (code == 5) {
    add(checks, sev::fatal, name, fmt::format("project {} was not found", project),
        "Choose an existing project in the wizard or pass a valid --parent-id.");
  } else if (readDeniedOrUnavailable(code)) {
    add(checks, sev::warning, name, "could not read project region: " + region.error().Message(),
        "Continuing best-effort; backend create remains authoritative for project/region routing.");
  } else {
    add(checks, sev::fatal, name, "could not validate project region: " + region.error().Message(),
        interactiveCreateSetupSuggestion());
  }
}

void interactiveCreateImpl::addSubnetPreflight(const std::shared_ptr<iface::SDK>& sdk, const std::string& project,
                                               std::vector<interactivePreflightCheck>& checks) {
  const char* name = "Subnet";
  const std::string id = Trim(runImpl.SubnetID);
  // Without a subnet there is nothing to look up, and the workload goes to the default one.
  if (id.empty()) {
    add(checks, sev::backendAuthoritative, name, "The backend uses or creates the default subnet in the workload region.");
    return;
  }
  auto subnet = lookups.getSubnet(ctx(), sdk, id);
  if (!subnet.ok()) {
    const int code = grpcStatusCode(subnet.error());
    if (code == 5) {
      add(checks, sev::fatal, name, fmt::format("subnet {} was not found", id),
          "Choose an existing subnet from the selected project.");
    } else if (readDeniedOrUnavailable(code)) {
      add(checks, sev::warning, name, fmt::format("could not read subnet {}: {}", id, subnet.error().Message()),
          "Continuing best-effort; backend create will validate subnet access and compatibility.");
    } else {
      add(checks, sev::fatal, name, fmt::format("could not validate subnet {}: {}", id, subnet.error().Message()),
          "Check --subnet-id, project access, and CLI auth/profile setup.");
    }
    return;
  }
  const std::string parent = Trim(subnet->metadata().parent_id());
  // A subnet that reports no parent is accepted. With project-a selected, a subnet whose parent is
  // project-b is fatal, though it could be read.
  if (!parent.empty() && parent != project) {
    add(checks, sev::fatal, name,
        fmt::format("subnet {} belongs to {}, not {}", subnet->metadata().id(), parent, project),
        "Choose a subnet from the selected project or change --parent-id.");
    return;
  }
  add(checks, sev::ok, name, fmt::format("subnet {} is readable in the selected project", subnet->metadata().id()));
}

// Platform and preset must both be set before the lookup, because a preset has meaning only within
// its platform. Each path adds exactly one check, so the report has one line for compute
// resources.
void interactiveCreateImpl::addPlatformPresetPreflight(const std::shared_ptr<iface::SDK>& sdk,
                                                       const std::string& project,
                                                       std::vector<interactivePreflightCheck>& checks) {
  const char* name = "Compute resources";
  const std::string platform = Trim(runImpl.Platform), preset = Trim(runImpl.Preset);
  if (platform.empty()) {
    add(checks, sev::fatal, name, "platform is not configured", "Choose a platform in the wizard or pass --platform.");
    return;
  }
  if (preset.empty()) {
    add(checks, sev::fatal, name, "preset is not configured", "Choose a preset in the wizard or pass --preset.");
    return;
  }
  auto found = lookups.getPlatform(ctx(), sdk, project, platform, runImpl.Region);
  if (!found.ok()) {
    const int code = grpcStatusCode(found.error());
    if (code == 5) {
      add(checks, sev::fatal, name, fmt::format("platform {} was not found in {}", platform, project),
          "Choose an available platform for the selected project.");
    } else if (readDeniedOrUnavailable(code)) {
      add(checks, sev::warning, name, fmt::format("could not read platform {}: {}", platform, found.error().Message()),
          "Continuing best-effort; backend create will validate platform and preset availability.");
    } else {
      add(checks, sev::fatal, name,
          fmt::format("could not validate platform {}: {}", platform, found.error().Message()),
          "Check --platform, project access, and CLI auth/profile setup.");
    }
    return;
  }
  for (const auto& p : found->spec().presets()) {
    // Names are compared exactly, after the spaces around the configured preset were trimmed. A
    // platform without presets falls through to the fatal check below.
    if (p.name() == preset) {
      add(checks, sev::ok, name, fmt::format("platform {} and preset {} are available", platform, preset));
      return;
    }
  }
  add(checks, sev::fatal, name, fmt::format("preset {} is not available on platform {}", preset, platform),
      "Choose a preset from the selected platform.");
}

// Sends no request. It restates what initialisation has already validated, so its messages hold
// only after initWorkload has succeeded. None of its entries can block the create.
void interactiveCreateImpl::addSecretAndStoragePreflight(std::vector<interactivePreflightCheck>& checks) const {
  const RunImpl& r = runImpl;
  bool selector = !r.EnvSecretStrings.empty() || !r.TokenSecret.empty() || !r.RegistrySecret.empty() ||
                  (kind == "workbay" && !workbayImpl.AuthTokenSecret.empty());
  // These are the parsed volumes, where S3 is set only for some, so it is tested before its
  // selector is read. One selector anywhere is enough for the single line below.
  for (const auto& v : r.volumes) {
    selector = selector || (v.S3 && !v.S3->VaultCrateSecretSelector.empty());
  }
  if (selector) add(checks, sev::ok, "Secret selectors", "CLI validation resolved the KeyHoard selectors.");
  if (!r.VolumeStrings.empty()) {
    add(checks, sev::backendAuthoritative, "Volumes and buckets",
        "mount shape is valid locally; bucket reachability and runtime mount behavior are checked by backend "
        "startup.");
  }
  // Any one of the three fields brings up the entry, since image pull authentication is tried only
  // when the workload starts.
  if (!r.RegistryUsername.empty() || !r.RegistryPassword.empty() || !r.RegistrySecret.empty()) {
    add(checks, sev::backendAuthoritative, "Registry auth",
        "credential shape is valid locally; image pull authentication is checked by backend startup.");
  }
}

// Sends the create with the dry-run switch on, through the same Create methods as the real one, so
// the backend judges the request that would follow. It comes last because it needs the other
// checks to be free of fatal findings.
void interactiveCreateImpl::addBackendDryRunPreflight(std::vector<interactivePreflightCheck>& checks) {
  const char* name = "Backend dry-run";
  // With no subnet chosen, no request is sent and the entry does not block the create.
  if (runImpl.SubnetID.empty()) {
    add(checks, sev::backendAuthoritative, name, "Default subnet creation requires the real create request.");
    return;
  }
  // Both branches reduce their result to one Error, so the code handling below is shared.
  Error err;
  if (kind == "workbay") {
    err = workbayImpl.Create(ctx(), *cmd, true);
  } else {
    auto res = runImpl.Create(ctx(), *cmd, true);
    if (!res.ok()) err = res.error();
  }
  if (!err) {
    add(checks, sev::ok, name, "backend accepted the request in dry-run mode.");
    return;
  }
  const int code = grpcStatusCode(err);
  // DEADLINE_EXCEEDED (4) and UNAVAILABLE (14) say nothing about the request itself, so they only
  // warn. PERMISSION_DENIED (7), a mere warning for the lookups, is fatal here because it answers
  // the create itself.
  if (code == 4 || code == 14) {
    add(checks, sev::warning, name, "backend dry-run could not complete: " + err.Message(),
        "You can retry later or continue relying on the real create request.");
  } else if (code == 12) {
    // UNIMPLEMENTED (12) means that this workload has no dry run, which is no reason to hold back
    // the real create.
    add(checks, sev::backendAuthoritative, name,
        "backend dry-run is not available for this workload; real create remains authoritative.");
  } else {
    add(checks, sev::fatal, name, "backend rejected the request: " + err.Message(),
        interactiveCreateFailureSuggestion(kindWord()));
  }
}

void interactiveCreateImpl::printPostCreateVisibility(const google::protobuf::Message& created) {
  std::string id;
  // At most one of the two casts succeeds. Another message type leaves the ID empty, and nothing
  // is printed, since the hints would be commands without an ID.
  if (const auto* job = dynamic_cast<const ::tarvix::ai::v1::Job*>(&created)) id = job->metadata().id();
  if (const auto* ep = dynamic_cast<const ::tarvix::ai::v1::Endpoint*>(&created)) id = ep->metadata().id();
  id = Trim(id);
  if (id.empty()) return;
  // For an endpoint with ID e1 the hints read "ai endpoint get e1" and "ai endpoint logs e1
  // --follow" after the program name.
  const std::string p = commandName(), k = runImpl.Endpoint ? "endpoint" : "job";
  auto w = cmd->OutOrStdout();
  (void)output::WriterPrintln(
      *w, fmt::format("\nStartup and deploy visibility:\n"
                      "  Backend operation completed. Current state and state details were printed above when "
                      "available.\n"
                      "  Re-check status: {0} ai {1} get {2}\n"
                      "  Stream logs: {0} ai {1} logs {2} --follow\n"
                      "  If the workload fails later, inspect state_details and logs before retrying.",
                      p, k, id));
}

}  // namespace tarvix::ai
