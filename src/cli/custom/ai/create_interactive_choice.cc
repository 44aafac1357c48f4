// The guided create's choices that come from the cloud: project, region,
// platform, preset, subnet and the Workbay source.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <tuple>

#include "base/text/strings.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create_interactive.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/templates.h"
#include "cli/custom/ai/views.h"
#include "cli/errors/kinds.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/compute/v1/platform_service.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "sdk/services/tarvix/iam/v2/project_service.h"
#include "sdk/services/tarvix/iam/v2/services.h"
#include "sdk/services/tarvix/vpc/v1/services.h"
#include "sdk/services/tarvix/vpc/v1/subnet_service.h"
#include "tarvix/applications/v1alpha1/vmapp_template.pb.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/compute/v1/platform_service.pb.h"
#include "tarvix/iam/v2/project_service.pb.h"
#include "tarvix/vpc/v1/subnet_service.pb.h"

namespace tarvix::ai {

namespace compute = ::tarvix::compute::v1;
namespace iam = ::tarvix::iam::v2;
namespace vpc = ::tarvix::vpc::v1;

namespace {


// Stands in for a null SDK: the default lookups return it before building any service client, and
// resolveProjectRegion wraps it as an extra-call error.
Error noSDK() { return clierrors::NewInternalError(errors::New("CLI profile/auth context is not initialized")); }

// Gives null both when the context carries no dependencies and when they hold no SDK, so callers
// need one null check. promptOrValidateSubnet then skips its check, and inputPlatformManually
// stops once it has the name.
std::shared_ptr<iface::SDK> sdkOf(const Context& ctx) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return nullptr;
  return (*deps)->SDK;
}

// Name first, then ID; both trimmed.
bool nameThenID(std::string_view an, std::string_view aid, std::string_view bn, std::string_view bid) {
  // Equal names fall back to the ID because std::sort does not keep the order of ties: two entries
  // named "a" with IDs "2" and "1" come out as "1", "2".
  const std::string a1 = Trim(an), b1 = Trim(bn);
  if (a1 != b1) return a1 < b1;
  return Trim(aid) < Trim(bid);
}

}  // namespace

// Each lookup takes its SDK as an argument and captures nothing, so the returned set holds no
// state. The region parameters are unnamed because these lookups go by project alone.
interactiveLookups defaultInteractiveLookups() {
  interactiveLookups l;
  l.listPlatforms = [](const Context& ctx, const std::shared_ptr<iface::SDK>& sdk, const std::string& projectID,
                       const std::string&) -> Result<std::vector<compute::Platform>> {
    // The prompts turn this error into a warning and ask for the value by hand, so a missing SDK
    // does not end the platform choice.
    if (!sdk) return noSDK();
    compute::ListPlatformsRequest req;
    req.set_parent_id(projectID);
    auto all = walkAll<compute::Platform>(ctx, *services::compute::v1::Services(sdk).Platform(), req);
    if (!all.ok()) return all.error();
    // Sorting here fixes the menu order whatever order the service returns. The index that
    // promptPlatform gets back refers to this order.
    std::sort(all->begin(), all->end(), [](const compute::Platform& a, const compute::Platform& b) {
      return nameThenID(a.metadata().name(), a.metadata().id(), b.metadata().name(), b.metadata().id());
    });
    return all;
  };
  l.getPlatform = [](const Context& ctx, const std::shared_ptr<iface::SDK>& sdk, const std::string& projectID,
                     const std::string& name, const std::string&) -> Result<compute::Platform> {
    if (!sdk) return noSDK();
    ::tarvix::common::v1::GetByNameRequest req;
    req.set_parent_id(projectID);
    // Trimmed so that a flag value such as " a " looks up the platform "a".
    req.set_name(Trim(name));
    return services::compute::v1::Services(sdk).Platform()->GetByName(ctx, req);
  };
  l.listSubnets = [](const Context& ctx, const std::shared_ptr<iface::SDK>& sdk, const std::string& projectID,
                     const std::string&) -> Result<std::vector<vpc::Subnet>> {
    if (!sdk) return noSDK();
    vpc::ListSubnetsRequest req;
    req.set_parent_id(projectID);
    auto all = walkAll<vpc::Subnet>(ctx, *services::vpc::v1::Services(sdk).Subnet(), req);
    if (!all.ok()) return all.error();
    std::sort(all->begin(), all->end(), [](const vpc::Subnet& a, const vpc::Subnet& b) {
      return nameThenID(a.metadata().name(), a.metadata().id(), b.metadata().name(), b.metadata().id());
    });
    return all;
  };
  l.getSubnet = [](const Context& ctx, const std::shared_ptr<iface::SDK>& sdk,
                   const std::string& subnetID) -> Result<vpc::Subnet> {
    if (!sdk) return noSDK();
    vpc::GetSubnetRequest req;
    req.set_id(subnetID);
    return services::vpc::v1::Services(sdk).Subnet()->Get(ctx, req);
  };
  return l;
}

// ------------------------------------------------------------------ labels

std::string projectChoiceLabel(const iam::Project& project, const std::string& currentProject) {
  // Only filled parts are shown: ID "p1" with name "dev" and region "r1" gives "p1 (dev,
  // region=r1)", and a project with nothing but an ID gives "p1" without brackets.
  std::vector<std::string> parts;
  if (!Trim(project.metadata().name()).empty()) parts.push_back(Trim(project.metadata().name()));
  if (!Trim(project.spec().region()).empty()) parts.push_back("region=" + Trim(project.spec().region()));
  const int state = project.status().project_state();
  // Zero is the unset enum value, so the ID-only entry added by withCurrentProjectFallback shows
  // no state.
  if (state != 0) {
    parts.push_back("state=" + text::ToLower(iam::ProjectStatus::ProjectState_Name(project.status().project_state())));
  }
  std::string label = project.metadata().id();
  if (!parts.empty()) label += fmt::format(" ({})", fmt::join(parts, ", "));
  if (project.metadata().id() == Trim(currentProject)) label += " [current]";
  return label;
}

// Keeps the current project selectable when the listing lacks it, for example because its state
// was filtered out. The added entry goes first and carries only the ID, so choosing it passes on
// an empty region.
std::vector<iam::Project> withCurrentProjectFallback(std::vector<iam::Project> projects,
                                                     const std::string& currentProject) {
  const std::string current = Trim(currentProject);
  if (current.empty()) return projects;
  for (const auto& p : projects) {
    if (p.metadata().id() == current) return projects;
  }
  iam::Project only;
  only.mutable_metadata()->set_id(current);
  projects.insert(projects.begin(), only);
  return projects;
}

Result<std::vector<iam::Project>> listInteractiveProjects(const Context& ctx, const std::shared_ptr<iface::SDK>& sdk,
                                                          const std::string& currentProject) {
  // The cast yields null for a null SDK as well as for one without parent IDs; both then count as
  // having no tenant.
  auto withIDs = std::dynamic_pointer_cast<iface::SDKWithParentID>(sdk);
  const std::string tenant = withIDs ? Trim(withIDs->TenantID()) : "";
  // An empty list rather than an error: promptParentProject answers it with manual entry and no
  // warning.
  if (tenant.empty()) return std::vector<iam::Project>{};
  iam::ListProjectsRequest req;
  req.set_parent_id(tenant);
  auto all = walkAll<iam::Project>(ctx, *services::iam::v2::Services(sdk).Project(), req);
  if (!all.ok()) return all.error();
  std::vector<iam::Project> kept;
  for (auto& p : *all) {
    // The switch names the states to drop, so a state it does not name, including a value this
    // build does not know, stays in the list.
    switch (p.status().project_state()) {
      case iam::ProjectStatus::STATE_UNSPECIFIED:
      case iam::ProjectStatus::PURGING:
      case iam::ProjectStatus::PARKING:
      case iam::ProjectStatus::PARKED:
        continue;
      default:
        kept.push_back(std::move(p));
    }
  }
  const std::string current = Trim(currentProject);
  std::sort(kept.begin(), kept.end(), [&](const iam::Project& a, const iam::Project& b) {
    const bool ac = a.metadata().id() == current, bc = b.metadata().id() == current;
    // Decided before the names: if just one side is the current project, it sorts first. Otherwise
    // both are ordinary entries and the name and ID decide, which keeps the ordering consistent
    // for std::sort.
    if (ac != bc) return ac;
    return nameThenID(a.metadata().name(), a.metadata().id(), b.metadata().name(), b.metadata().id());
  });
  return kept;
}

std::string platformName(const compute::Platform& p) { return Trim(p.metadata().name()); }
std::string platformDescription(const compute::Platform& p) { return Trim(p.spec().human_readable_name()); }

// Labels use the readable description and add the name only where descriptions clash: two
// platforms described as "X" become "X (a)" and "X (b)", while a unique one stays "X". Labels keep
// the order of the input, since promptPlatform uses the chosen index on the platform list.
std::vector<std::string> platformChoiceLabels(const std::vector<compute::Platform>& platforms,
                                              const std::string& currentPlatform) {
  // Counted over the whole list first, because the first of two clashing entries needs its name
  // added too.
  std::map<std::string, int> descriptions;
  for (const auto& p : platforms) {
    if (!platformDescription(p).empty()) ++descriptions[platformDescription(p)];
  }
  std::vector<std::string> labels;
  for (const auto& p : platforms) {
    const std::string desc = platformDescription(p), name = platformName(p);
    std::string label = desc.empty() ? name : desc;
    if (!desc.empty() && descriptions[desc] > 1 && !name.empty()) label = desc + " (" + name + ")";
    // The mark compares names, not the shown text, as runImpl.Platform holds the name.
    if (name == Trim(currentPlatform)) label += " [current]";
    labels.push_back(label);
  }
  return labels;
}

// A preset "small" with 4 vCPU, 16 GiB and no GPU reads "small (4 vCPU, 16 GiB RAM)"; the GPU part
// appears only for a positive count.
std::string presetChoiceLabel(const compute::Preset& preset, const std::string& currentPreset) {
  const auto& r = preset.resources();
  std::vector<std::string> parts = {fmt::format("{} vCPU", r.vcpu_count()), fmt::format("{} GiB RAM", r.memory_gibibytes())};
  if (r.gpu_count() > 0) parts.push_back(fmt::format("{} GPU", r.gpu_count()));
  std::string label = fmt::format("{} ({})", preset.name(), fmt::join(parts, ", "));
  if (preset.name() == Trim(currentPreset)) label += " [current]";
  return label;
}

// Follows the project label: ID "s1", name "net" and network "n1" give "s1 (net, network=n1)",
// with " [current]" added for the subnet now set.
std::string subnetChoiceLabel(const vpc::Subnet& subnet, const std::string& currentSubnet) {
  std::vector<std::string> parts;
  if (!Trim(subnet.metadata().name()).empty()) parts.push_back(Trim(subnet.metadata().name()));
  if (!Trim(subnet.spec().network_id()).empty()) parts.push_back("network=" + Trim(subnet.spec().network_id()));
  std::string label = subnet.metadata().id();
  if (!parts.empty()) label += fmt::format(" ({})", fmt::join(parts, ", "));
  if (subnet.metadata().id() == Trim(currentSubnet)) label += " [current]";
  return label;
}

// Orders by vCPU, then memory, then GPU count: 4 vCPU with 16 GiB comes before 8 vCPU with 8 GiB,
// because the first difference decides. Equal resources go by name, so the menu order is fixed.
// Only the sign of the result has meaning.
int comparePresetsByResources(const compute::Preset& a, const compute::Preset& b) {
  auto key = [](const compute::Preset& p) {
    return std::make_tuple(p.resources().vcpu_count(), p.resources().memory_gibibytes(), p.resources().gpu_count());
  };
  if (key(a) != key(b)) return key(a) < key(b) ? -1 : 1;
  return a.name().compare(b.name());
}

// ---------------------------------------------------------------- project

std::string interactiveCreateImpl::currentProject() const {
  // A parent already set on the command wins over the one the SDK carries. With neither, the
  // result is empty and the manual prompt has no default to offer.
  std::string p = Trim(runImpl.ParentID);
  if (!p.empty()) return p;
  auto sdk = std::dynamic_pointer_cast<iface::SDKWithParentID>(sdkOf(ctx()));
  return sdk ? Trim(sdk->ParentID()) : "";
}

// Manual entry is reached in three ways: the listing fails, it is empty, or the last menu item is
// chosen. Both the menu and manual entry store their answer through setParentProjectFromPrompt, so
// flags given on the command line survive either way.
Error interactiveCreateImpl::promptParentProject() {
  const std::string current = currentProject();
  auto projects = listInteractiveProjects(ctx(), sdkOf(ctx()), current);
  if (!projects.ok()) {
    // A finished context is passed up instead of being treated as a failed listing; otherwise a
    // cancelled command would go on asking questions.
    if (isContextDoneError(projects.error())) return projects.error();
    warn(fmt::format("Could not list available projects: {}. Enter project ID manually.", projects.error().Message()));
    return inputParentIDManually(current);
  }
  if (projects->empty()) return inputParentIDManually(current);
  // The labels and the chosen index must both refer to this list, as the fallback entry may have
  // shifted the positions by one.
  auto listed = withCurrentProjectFallback(std::move(*projects), current);
  std::vector<std::string> labels;
  for (const auto& p : listed) labels.push_back(projectChoiceLabel(p, current));
  labels.push_back("Enter project ID manually");
  auto choice = prompter->Select("Choose project", labels);
  if (!choice.ok()) return choice.error();
  // The manual item sits just past the projects: with three projects it is index 3. The cast makes
  // a negative index very large, so it lands here too instead of reading outside the list.
  if (static_cast<size_t>(*choice) >= listed.size()) return inputParentIDManually(current);
  // Passing the listed region along lets resolveProjectRegion answer later without another call.
  setParentProjectFromPrompt(listed[*choice].metadata().id(), listed[*choice].spec().region());
  return Error();
}

Error interactiveCreateImpl::inputParentIDManually(const std::string& defaultID) {
  auto id = inputRequiredString(
      "Parent project ID", defaultID,
      fmt::format("parent project ID is required because the active profile has no default parent project; pass "
                  "--parent-id or run `{} config set parent-id <project-id>`",
                  commandName()));
  if (!id.ok()) return id.error();
  // The region of a typed ID is unknown, so nothing is cached here; resolveProjectRegion fetches
  // it unless it already holds the region of that same ID.
  setParentProjectFromPrompt(*id, "");
  return Error();
}

// Switches the project while protecting the subnet, platform and preset that came from explicit
// flags. Fields whose flag was not given keep whatever setParentID leaves in them.
void interactiveCreateImpl::setParentProjectFromPrompt(const std::string& projectID, std::string region) {
  region = Trim(region);
  struct kept {
    const char* flag;
    std::string* field;
    std::string value;
  };
  // The values must be copied before setParentID runs, because afterwards the fields may no longer
  // hold what the flags said.
  std::vector<kept> keep = {{"subnet-id", &runImpl.SubnetID, runImpl.SubnetID},
                            {"platform", &runImpl.Platform, runImpl.Platform},
                            {"preset", &runImpl.Preset, runImpl.Preset}};
  setParentID(projectID);
  for (const auto& k : keep) {
    if (given.count(k.flag)) *k.field = k.value;
  }
  // Region and project ID are stored as a pair; resolveProjectRegion trusts the region only while
  // the ID matches.
  if (!region.empty()) {
    projectRegion = region;
    projectRegionParentID = Trim(projectID);
  }
}

// Answers from a one-entry cache keyed by project ID. After p1 was chosen with region r1 it
// returns r1 without a call; once ParentID is p2 the IDs differ and the project is fetched. No
// project gives an empty region, not an error.
Result<std::string> interactiveCreateImpl::resolveProjectRegion() {
  const std::string id = Trim(runImpl.ParentID);
  if (id.empty()) return std::string();
  if (projectRegionParentID == id) return projectRegion;
  auto sdk = sdkOf(ctx());
  if (!sdk) return clierrors::NewExtraCallError(noSDK());
  iam::GetProjectRequest req;
  req.set_id(id);
  auto got = services::iam::v2::Services(sdk).Project()->Get(ctx(), req);
  if (!got.ok()) return clierrors::NewExtraCallError(got.error());
  // The ID is recorded even when the region is empty, so a project without one is not fetched
  // again. A failed fetch returns earlier and leaves the cache as it was, so the next call
  // retries.
  projectRegion = Trim(got->spec().region());
  projectRegionParentID = id;
  return projectRegion;
}

// ------------------------------------------------------ platform and preset

Error interactiveCreateImpl::promptComputeResources() {
  // Asks only for what the flags left open. With both given there is no lookup at all; with only
  // the platform given, that platform is loaded for its presets; with only the preset given, just
  // the platform is asked for.
  const bool platformGiven = given.count("platform") > 0, presetGiven = given.count("preset") > 0;
  if (platformGiven && presetGiven) return Error();
  const std::string project = Trim(runImpl.ParentID);
  // Platforms are looked up by project, so without one the step ends quietly and changes nothing.
  if (project.empty()) return Error();
  if (platformGiven) {
    auto p = lookups.getPlatform(ctx(), sdkOf(ctx()), project, runImpl.Platform, runImpl.Region);
    if (!p.ok()) {
      if (isContextDoneError(p.error())) return p.error();
      warn(fmt::format("Could not load presets for platform {}: {}. Enter preset manually.", runImpl.Platform,
                       p.error().Message()));
      return inputPresetManually();
    }
    return promptPreset(*p);
  }
  // Saved because choosing a platform clears the preset whenever the name changes. With --preset x
  // and no platform, picking "a" would empty the preset; it is put back below.
  const std::string givenPreset = runImpl.Preset;
  auto p = promptPlatform(!presetGiven);
  if (!p.ok()) return p.error();
  if (presetGiven) {
    runImpl.Preset = givenPreset;
    return Error();
  }
  // An empty optional means there is no preset list to offer: manual entry has either asked for
  // the preset itself or had nothing to look the platform up with. Asking here as well would
  // repeat the question.
  if (*p) return promptPreset(**p);
  return Error();
}

// Stores the chosen platform and returns it with its presets, so that the caller can go on to
// promptPreset. The presetOpen argument says whether the preset is still to be settled; it changes
// the warnings and what manual entry asks for.
Result<std::optional<compute::Platform>> interactiveCreateImpl::promptPlatform(bool presetOpen) {
  const std::string hint = presetOpen ? "Enter platform and preset manually" : "Enter platform manually";
  auto platforms = lookups.listPlatforms(ctx(), sdkOf(ctx()), Trim(runImpl.ParentID), runImpl.Region);
  if (!platforms.ok()) {
    if (isContextDoneError(platforms.error())) return platforms.error();
    warn(fmt::format("Could not list compute platforms: {}. {}.", platforms.error().Message(), hint));
    return inputPlatformManually(presetOpen);
  }
  if (platforms->empty()) {
    warn("No compute platforms found. " + hint + ".");
    return inputPlatformManually(presetOpen);
  }
  // A single platform is taken without a question, and any preset of a different platform is
  // cleared with it.
  if (platforms->size() == 1) {
    setInteractivePlatform((*platforms)[0]);
    return std::optional<compute::Platform>((*platforms)[0]);
  }
  auto labels = platformChoiceLabels(*platforms, runImpl.Platform);
  labels.push_back("Enter platform name manually");
  auto choice = prompter->Select("Choose platform", labels);
  if (!choice.ok()) return choice.error();
  if (static_cast<size_t>(*choice) >= platforms->size()) return inputPlatformManually(presetOpen);
  setInteractivePlatform((*platforms)[*choice]);
  return std::optional<compute::Platform>((*platforms)[*choice]);
}

// Takes the name first and then tries to load the platform for its presets. A failed load is not
// an error: the typed name stays and the optional comes back empty.
Result<std::optional<compute::Platform>> interactiveCreateImpl::inputPlatformManually(bool presetOpen) {
  auto name = inputRequiredString("Platform", runImpl.Platform,
                                  "platform is required because automatic platform discovery was unsuccessful");
  if (!name.ok()) return name.error();
  // Must come before the lookup, which reads runImpl.Platform, and before any preset prompt, which
  // would otherwise offer the old platform's preset as its default.
  setInteractivePlatformName(*name);
  auto sdk = sdkOf(ctx());
  const std::string project = Trim(runImpl.ParentID);
  if (!sdk || project.empty()) return std::optional<compute::Platform>();
  auto p = lookups.getPlatform(ctx(), sdk, project, runImpl.Platform, runImpl.Region);
  if (p.ok()) return std::optional<compute::Platform>(*p);
  if (isContextDoneError(p.error())) return p.error();
  std::string message = fmt::format("Could not load presets for platform {}: {}.", runImpl.Platform, p.error().Message());
  if (presetOpen) {
    warn(message + " Enter preset manually.");
    // With no presets to list, the name is asked for here; the empty optional returned below tells
    // the caller not to ask again.
    if (Error err = inputPresetManually()) return err;
  } else {
    warn(message + " Using provided preset; backend create will validate it.");
  }
  return std::optional<compute::Platform>();
}

// A platform without a name changes nothing, so the platform and preset already set are not wiped.
void interactiveCreateImpl::setInteractivePlatform(const compute::Platform& platform) {
  const std::string name = platformName(platform);
  if (!name.empty()) setInteractivePlatformName(name);
}

// Presets belong to a platform, so a new name drops the preset. The same name keeps it: with "a"
// set, the answer " a " is trimmed, matches and returns false.
bool interactiveCreateImpl::setInteractivePlatformName(const std::string& nameIn) {
  const std::string name = Trim(nameIn);
  if (name == runImpl.Platform) return false;
  runImpl.Preset.clear();
  runImpl.Platform = name;
  return true;
}

// Works on its own copy of the platform. No presets is an error naming the flag to change, a
// single preset is taken without asking, and more lead to a menu from the smallest to the largest.
Error interactiveCreateImpl::promptPreset(compute::Platform platform) {
  auto& presets = *platform.mutable_spec()->mutable_presets();
  if (presets.empty()) {
    return clierrors::NewInvalidArgumentError(errors::New(fmt::format(
        "no presets for platform {} found, specify other platform using --platform flag", runImpl.Platform)));
  }
  if (presets.size() == 1) {
    runImpl.Preset = presets[0].name();
    return Error();
  }
  // The chosen index refers to this sorted copy, not to the platform's own order, so the name must
  // be read from it.
  std::vector<compute::Preset> sorted(presets.begin(), presets.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const compute::Preset& a, const compute::Preset& b) { return comparePresetsByResources(a, b) < 0; });
  std::vector<std::string> labels;
  for (const auto& p : sorted) labels.push_back(presetChoiceLabel(p, runImpl.Preset));
  labels.push_back("Enter preset name manually");
  auto choice = prompter->Select("Choose preset", labels);
  if (!choice.ok()) return choice.error();
  if (static_cast<size_t>(*choice) >= sorted.size()) return inputPresetManually();
  runImpl.Preset = sorted[*choice].name();
  return Error();
}

// The field is written only after the prompt succeeds, so a cancelled or failed prompt leaves the
// earlier value in place.
Error interactiveCreateImpl::inputRequiredInto(std::string& field, std::string_view label, std::string_view warning) {
  auto answer = inputRequiredString(label, field, warning);
  if (!answer.ok()) return answer.error();
  field = *answer;
  return Error();
}

Error interactiveCreateImpl::inputPresetManually() {
  return inputRequiredInto(runImpl.Preset, "Preset",
                           "preset is required because automatic preset discovery was unsuccessful");
}

// Uses the menu when there is an SDK and a project, else plain text entry. Missing dependencies
// are an error here, unlike in sdkOf, which turns them into null.
Error interactiveCreateImpl::editPlatform() {
  auto deps = cli::GetDepsFromContext(ctx());
  if (!deps.ok()) return deps.error();
  if ((*deps)->SDK && !Trim(runImpl.ParentID).empty()) {
    auto p = promptPlatform(true);
    if (!p.ok()) return p.error();
    // The preset is empty here if the platform changed, so choosing the same platform again keeps
    // its preset and asks nothing more.
    if (*p && Trim(runImpl.Preset).empty()) return promptPreset(**p);
    return Error();
  }
  auto p = inputPlatformManually(false);
  return p.ok() ? Error() : p.error();
}

Error interactiveCreateImpl::editPreset() {
  auto deps = cli::GetDepsFromContext(ctx());
  if (!deps.ok()) return deps.error();
  if ((*deps)->SDK && !Trim(runImpl.ParentID).empty()) {
    // Presets can only be listed for a known platform, so the platform is asked for first. If that
    // ends in manual entry, the preset has been dealt with there and the edit is complete.
    if (Trim(runImpl.Platform).empty()) {
      auto p = promptPlatform(true);
      if (!p.ok()) return p.error();
      if (*p) return promptPreset(**p);
      return Error();
    }
    auto p = lookups.getPlatform(ctx(), (*deps)->SDK, Trim(runImpl.ParentID), runImpl.Platform, runImpl.Region);
    if (p.ok()) return promptPreset(*p);
    if (isContextDoneError(p.error())) return p.error();
    // No return follows: a failed lookup falls through to the same manual entry that serves a
    // missing SDK or project.
    warn(fmt::format("Could not load presets for platform {}: {}. Enter preset manually.", runImpl.Platform,
                     p.error().Message()));
  }
  return inputPresetManually();
}

// ------------------------------------------------------------------ subnet

Error interactiveCreateImpl::promptOrValidateSubnet() {
  auto sdk = sdkOf(ctx());
  // An empty subnet ID is accepted here, not asked for; with no SDK or project there is nothing to
  // check the ID against.
  if (Trim(runImpl.SubnetID).empty() || !sdk || Trim(runImpl.ParentID).empty()) return Error();
  // A project with one subnet takes it without a question; should that
  // subnet keep failing its lookup, listing again would loop without end, so
  // the next round asks for the ID by hand.
  bool takenWithoutAsking = false;
  // Each round checks the ID now set and leaves the loop when it is accepted, when it cannot be
  // checked, or when a prompt fails. A replacement is checked like the first ID, since a typed one
  // can be wrong as well.
  for (;;) {
    const std::string id = Trim(runImpl.SubnetID);
    auto subnet = lookups.getSubnet(ctx(), sdk, id);
    std::string problem;
    if (!subnet.ok()) {
      // Only errors that a different ID could cure lead to a new question. Others give a warning
      // and keep the ID, leaving the decision to the backend.
      if (!shouldPromptForSubnetCorrection(subnet.error())) {
        if (isContextDoneError(subnet.error())) return subnet.error();
        warn(fmt::format("Could not validate subnet {}: {}. Backend create will validate subnet access and "
                         "compatibility.",
                         id, subnet.error().Message()));
        return Error();
      }
      problem = fmt::format("subnet {} could not be validated: {}", id, subnet.error().Message());
    } else {
      const std::string parent = Trim(subnet->metadata().parent_id());
      // A subnet that reports no parent is accepted, as there is nothing to compare. With project
      // p1, a subnet s1 of p2 gives "subnet s1 belongs to p2, not p1" and a new question.
      if (parent.empty() || parent == runImpl.ParentID) return Error();
      problem = fmt::format("subnet {} belongs to {}, not {}", id, parent, runImpl.ParentID);
    }
    warn(problem);
    // Traced for a project whose only subnet s1 keeps failing: round one takes s1 from the list,
    // round two fails again and asks for an ID by hand, and round three checks the typed ID. The
    // flag is reset so that a later failure may list again.
    if (takenWithoutAsking) {
      takenWithoutAsking = false;
      if (Error err = inputRequiredSubnetManually()) return err;
      continue;
    }
    if (Error err = promptSubnet()) return err;
    // Read straight after promptSubnet, which sets it afresh on each call; a menu or typed answer
    // leaves it false.
    takenWithoutAsking = lastSubnetTakenWithoutAsking;
  }
}

Error interactiveCreateImpl::promptSubnet() {
  // Reset before any return, so that a true value from an earlier call cannot be mistaken for the
  // outcome of this one.
  lastSubnetTakenWithoutAsking = false;
  const std::string project = Trim(runImpl.ParentID);
  if (project.empty()) return Error();
  auto subnets = lookups.listSubnets(ctx(), sdkOf(ctx()), project, runImpl.Region);
  if (!subnets.ok()) {
    if (isContextDoneError(subnets.error())) return subnets.error();
    warn(fmt::format("Could not list subnets: {}. Enter subnet ID manually.", subnets.error().Message()));
    return inputRequiredSubnetManually();
  }
  if (subnets->empty()) {
    warn("No subnets found. Enter subnet ID manually.");
    return inputRequiredSubnetManually();
  }
  // The single subnet is only stored here; promptOrValidateSubnet checks it in its next round.
  if (subnets->size() == 1) {
    runImpl.SubnetID = (*subnets)[0].metadata().id();
    lastSubnetTakenWithoutAsking = true;
    return Error();
  }
  std::vector<std::string> labels;
  for (const auto& s : *subnets) labels.push_back(subnetChoiceLabel(s, runImpl.SubnetID));
  labels.push_back("Enter subnet ID manually");
  auto choice = prompter->Select("Choose subnet", labels);
  if (!choice.ok()) return choice.error();
  if (static_cast<size_t>(*choice) >= subnets->size()) return inputRequiredSubnetManually();
  runImpl.SubnetID = (*subnets)[*choice].metadata().id();
  return Error();
}

// The ID now set, even one just rejected, is offered as the default so that a typing slip can be
// corrected.
Error interactiveCreateImpl::inputRequiredSubnetManually() {
  return inputRequiredInto(runImpl.SubnetID, "Subnet ID",
                           "subnet ID is required because automatic subnet discovery was unsuccessful");
}

// ---------------------------------------------------------- Workbay source

Error interactiveCreateImpl::promptWorkbayContainer() {
  // A template settles the source, so neither an image nor a port is asked for.
  if (!workbayImpl.TemplateID.empty()) return Error();
  // The source is asked for only if no image is set and --image was not given. An --image flag
  // with an empty value goes straight to the image prompt, as does choosing "Container image".
  if (runImpl.Image.empty() && !given.count("image")) {
    auto choice = prompter->Select("Choose Workbay source", {"Template", "Container image"});
    if (!choice.ok()) return choice.error();
    if (*choice == 0) return promptWorkbayTemplate();
  }
  if (Trim(runImpl.Image).empty()) {
    if (Error err = inputRequiredInto(runImpl.Image, kImagePrompt, kImageRequired)) return err;
  }
  // Zero and other values outside 1 to 65535 lead to the question, while a port such as 8080
  // passes without one.
  if (workbayImpl.PrimaryRoutePort < 1 || workbayImpl.PrimaryRoutePort > 65535) return editPrimaryRoutePort();
  return Error();
}

Error interactiveCreateImpl::promptWorkbayTemplate() {
  auto deps = cli::GetDepsFromContext(ctx());
  if (!deps.ok()) return deps.error();
  std::vector<applications::v1alpha1::VmAppTemplate> templates;
  if ((*deps)->SDK) {
    auto listed = listGlobalWorkbayTemplates(ctx(), (*deps)->SDK);
    if (listed.ok()) {
      templates = std::move(*listed);
    } else {
      // Apart from a finished context, a failed listing only costs the menu: the template list
      // stays empty and the name or ID is typed instead.
      if (isContextDoneError(listed.error())) return listed.error();
      warn(fmt::format("Cannot list Workbay templates: {}. Enter a template name or ID.", listed.error().Message()));
    }
  }
  std::string answer;
  if (!templates.empty()) {
    std::vector<std::string> labels;
    for (const auto& t : templates) {
      labels.push_back(workbayTemplateName(t.metadata().id()) + ": " + t.status().description());
    }
    labels.push_back("Enter a template name or ID");
    auto choice = prompter->Select("Choose Workbay template", labels);
    if (!choice.ok()) return choice.error();
    // For the last menu item the answer stays empty, which leads into the typed prompt below, the
    // same path as for an empty list.
    if (static_cast<size_t>(*choice) < templates.size()) answer = workbayTemplateName(templates[*choice].metadata().id());
  }
  if (answer.empty()) {
    auto typed = inputRequiredString("Workbay template name or ID", workbayImpl.TemplateID, "Enter a template name or ID.");
    if (!typed.ok()) return typed.error();
    answer = *typed;
  }
  // Called to check the answer: a name or ID that does not resolve fails here, before TemplateID
  // is touched. What gets stored is the answer itself, not the resolved ID.
  auto id = resolveWorkbayTemplateID(answer);
  if (!id.ok()) return id.error();
  workbayImpl.TemplateID = answer;
  return Error();
}

// Repeats until the answer is a valid port or the prompt fails. The default shown is the stored
// port each time, not the rejected text.
Error interactiveCreateImpl::editPrimaryRoutePort() {
  for (;;) {
    auto answer = prompter->Text("Primary route port (1-65535)", std::to_string(workbayImpl.PrimaryRoutePort));
    if (!answer.ok()) return answer.error();
    const std::string t = Trim(*answer);
    int64_t port = 0;
    // Parsing must reach the end of the text: "80a" stops at the letter and is refused, "-1"
    // parses but is out of range, and a number too large for 64 bits sets the error code.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), port);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || port < 1 || port > 65535) {
      warn("Enter a port from 1 to 65535.");
      continue;
    }
    workbayImpl.PrimaryRoutePort = port;
    return Error();
  }
}

editableField interactiveCreateImpl::primaryRouteField() {
  // The label is fixed when the field is built, so a changed port shows only in a field built
  // afterwards. The editor refers to this object and must not outlive it.
  return {fmt::format("Primary route port (--primary-route-port): {}", workbayImpl.PrimaryRoutePort),
          [this] { return editPrimaryRoutePort(); }};
}

editableField interactiveCreateImpl::workbaySourceField() {
  // Joined with a space and trimmed, so whichever of the two is set appears alone.
  std::string shown = Trim(runImpl.Image + " " + workbayImpl.TemplateID);
  if (shown.empty()) shown = "<auto>";
  return {"Workbay source (--image or --template): " + shown, [this]() -> Error {
            auto choice = prompter->Select("Choose Workbay source", {"Template", "Container image"});
            if (!choice.ok()) return choice.error();
            if (*choice == 1) {
              // The image is asked for before the template is cleared, so a cancelled prompt keeps
              // the earlier source. The template's inputs go with it, as they have no use for an
              // image.
              if (Error err = inputRequiredInto(runImpl.Image, kImagePrompt, kImageRequired)) return err;
              workbayImpl.TemplateID.clear();
              workbayImpl.InputStrings.clear();
              // Zero is what the template branch leaves behind, so a switch from template to image
              // asks for the port; a port set earlier is kept.
              if (workbayImpl.PrimaryRoutePort == 0) return editPrimaryRoutePort();
              return Error();
            }
            // Asked for first for the same reason: the container settings below are dropped only
            // once a template has been accepted.
            if (Error err = promptWorkbayTemplate()) return err;
            // Only an inferred workspace path is dropped; one set explicitly survives the switch.
            // Clearing the mark keeps a later edit from removing a path it no longer describes.
            if (workbayWorkspacePathInferred) {
              workbayImpl.WorkspacePath.clear();
              workbayWorkspacePathInferred = false;
            }
            // Command, arguments and working directory belong to the image, so leaving them would
            // carry settings of the old source over to the template.
            runImpl.Image.clear();
            runImpl.ContainerCommand.clear();
            runImpl.ContainerArgs.clear();
            runImpl.WorkingDir.clear();
            workbayImpl.PrimaryRoutePort = 0;
            return Error();
          }};
}

// Copies the shared inputs one way, from runImpl to workbayImpl. Each assignment replaces the
// target, empty values included, so it must run after the last edit, and a change made to these
// fields in workbayImpl alone is lost. The template ID, its inputs, the route port and the
// workspace path are not touched. A new shared input needs a line here to be carried over.
void interactiveCreateImpl::copyWorkbayInputs() {
  workbayRunImpl& w = workbayImpl;
  const RunImpl& r = runImpl;
  w.ParentID = r.ParentID;
  w.Region = r.Region;
  w.SubnetID = r.SubnetID;
  w.Name = r.Name;
  w.Labels = r.Labels;
  w.Image = r.Image;
  w.ContainerCommand = r.ContainerCommand;
  w.ContainerArgs = r.ContainerArgs;
  w.WorkingDir = r.WorkingDir;
  w.ContainerPortStrings = r.ContainerPortStrings;
  w.EnvStrings = r.EnvStrings;
  w.EnvSecretStrings = r.EnvSecretStrings;
  w.VolumeStrings = r.VolumeStrings;
  w.InjectFileStrings = r.InjectFileStrings;
  w.ShmSizeString = r.ShmSizeString;
  w.SSHKeyStrings = r.SSHKeyStrings;
  w.RegistrySecret = r.RegistrySecret;
  w.Platform = r.Platform;
  w.Preset = r.Preset;
  w.DiskSizeString = r.DiskSizeString;
  w.Public = r.Public;
}

}  // namespace tarvix::ai
