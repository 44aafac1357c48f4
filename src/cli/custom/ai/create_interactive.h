// `ai create`: the guided create of a job, endpoint or Workbay. It asks for
// what the flags left open, shows a preview with the equivalent explicit
// command line, lets every value be edited, and creates after preflight
// checks. Without a terminal it never creates: it prints the preview and
// fails with the explicit command to run instead.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/command/command.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/create_workbay.h"
#include "cli/custom/ai/shell_words.h"
#include "tarvix/compute/v1/platform.pb.h"
#include "tarvix/iam/v2/project.pb.h"
#include "tarvix/vpc/v1/subnet.pb.h"

namespace tarvix::applications::v1alpha1 {
class VmAppTemplate;
}  // namespace tarvix::applications::v1alpha1

namespace tarvix::ai {

inline constexpr const char* kImagePrompt = "Container image (registry/path:tag or registry/path@digest)";
inline constexpr const char* kImageRequired =
    "container image is required; enter an image in registry/path:tag or registry/path@digest format";

// The questions of the guided create, behind an interface so that the flow
// runs the same over a terminal and over scripted answers.
class createPrompter {
 public:
  virtual ~createPrompter() = default;
  // A select list; the index of the chosen item.
  virtual Result<int> Select(std::string_view label, const std::vector<std::string>& items) = 0;
  // A one-line text prompt pre-filled with the default; a "file:" answer is
  // replaced by the file's contents.
  virtual Result<std::string> Text(std::string_view label, std::string_view defaultText) = 0;
  // A masked prompt with nothing pre-filled.
  virtual Result<std::string> Secret(std::string_view label) = 0;
};

// The prompts of the interactive layer over the command's streams.
std::unique_ptr<createPrompter> newTerminalCreatePrompter(command::Command& cmd);

// The lookups behind the platform, preset and subnet choices. They are held
// by each guided create so that tests can make them fail with any status.
struct interactiveLookups {
  std::function<Result<std::vector<compute::v1::Platform>>(const Context&, const std::shared_ptr<iface::SDK>&,
                                                             const std::string& projectID, const std::string& region)>
      listPlatforms;
  std::function<Result<compute::v1::Platform>(const Context&, const std::shared_ptr<iface::SDK>&,
                                              const std::string& projectID, const std::string& name,
                                              const std::string& region)>
      getPlatform;
  std::function<Result<std::vector<vpc::v1::Subnet>>(const Context&, const std::shared_ptr<iface::SDK>&,
                                                       const std::string& projectID, const std::string& region)>
      listSubnets;
  std::function<Result<vpc::v1::Subnet>(const Context&, const std::shared_ptr<iface::SDK>&,
                                        const std::string& subnetID)>
      getSubnet;
};
// The lookups through the compute and VPC clients.
interactiveLookups defaultInteractiveLookups();

enum class preflightSeverity { ok, warning, fatal, backendAuthoritative };
// "OK", "Warning", "Fatal", "Backend-authoritative".
std::string preflightSeverityText(preflightSeverity s);

struct interactivePreflightCheck {
  preflightSeverity severity = preflightSeverity::ok;
  std::string name, message, suggestion;
  bool operator==(const interactivePreflightCheck&) const = default;
};

// The report of the checks: empty for none, else a blank line,
// "Preflight checks:", one line per check (and one per suggestion), and a
// closing empty line.
std::string interactivePreflightReport(const std::vector<interactivePreflightCheck>& checks);

// One entry of the edit menu: its text and its editor.
struct editableField {
  std::string label;
  std::function<Error()> edit;
};

struct interactiveCreateImpl {
  RunImpl runImpl{false};
  workbayRunImpl workbayImpl;
  bool workbayWorkspacePathInferred = false;
  std::string kind;
  std::string projectRegion, projectRegionParentID;
  interactiveLookups lookups = defaultInteractiveLookups();

  // Set for one run: the command, its questions, whether it is on a
  // terminal, and the flags given on the command line.
  command::Command* cmd = nullptr;
  createPrompter* prompter = nullptr;
  bool interactive = false;
  std::set<std::string> given;
  bool registryPasswordWarned = false;
  // The last subnet prompt took the project's only subnet without asking.
  bool lastSubnetTakenWithoutAsking = false;

  interactiveCreateImpl();

  command::FlagSet newFlagSet();

  Error Run(command::Command& c);
  // The flow after the terminal check, on the command, with the prompter.
  Error run();
  Error resolveKind();
  Error validateTypeSpecificFlags() const;
  Error promptMissingValues();
  Error promptOrValidateParentProject();
  Error promptOrValidateImage();
  bool needsPrompt() const;
  Error initWorkload(bool forCreate);
  Error editValue();

  // Preview and command line.
  std::string previewText() const;
  void printPreview();
  std::string resolvedCommand() const;
  std::string resolvedEnvExports(std::string_view indent) const;

  // Edit menu.
  std::vector<editableField> editableFields();
  editableField stringField(std::string name, std::string value, std::function<void(std::string)> set);
  editableField labelsField();
  editableField requiredStringField(std::string name, std::string value, std::string prompt,
                                    std::function<void(std::string)> set);
  editableField sensitiveStringField(std::string name, std::string value, std::function<void(std::string)> set);
  editableField stringListField(std::string name, std::vector<std::string> values,
                                std::function<void(std::vector<std::string>)> set);
  editableField boolField(std::string name, bool value, std::function<void(bool)> set);
  editableField enumField(std::string name, std::string current, std::vector<std::string> choices,
                          std::function<Error(const std::string&)> set);
  editableField durationField(std::string name, std::chrono::nanoseconds value,
                              std::function<void(std::chrono::nanoseconds)> set);
  editableField platformField();
  editableField presetField();
  editableField workbaySourceField();
  editableField primaryRouteField();
  void setParentID(const std::string& value);
  void setWorkbayWorkspacePath(const std::string& value);
  Error setAuth(const std::string& name);
  Error editPlatform();
  Error editPreset();
  Result<std::string> inputRequiredString(std::string_view label, std::string_view defaultText,
                                          std::string_view warning);
  // inputRequiredString with the field as default, the answer stored in it.
  Error inputRequiredInto(std::string& field, std::string_view label, std::string_view warning);

  // Workbay source.
  Error promptWorkbayContainer();
  Error promptWorkbayTemplate();
  Error editPrimaryRoutePort();
  void copyWorkbayInputs();

  // Project, region and resources.
  std::string currentProject() const;
  Error promptParentProject();
  Error inputParentIDManually(const std::string& defaultID);
  void setParentProjectFromPrompt(const std::string& projectID, std::string region);
  Result<std::string> resolveProjectRegion();
  Error promptComputeResources();
  Result<std::optional<compute::v1::Platform>> promptPlatform(bool presetOpen);
  Result<std::optional<compute::v1::Platform>> inputPlatformManually(bool presetOpen);
  void setInteractivePlatform(const compute::v1::Platform& platform);
  bool setInteractivePlatformName(const std::string& name);
  Error promptPreset(compute::v1::Platform platform);
  Error inputPresetManually();
  Error promptOrValidateSubnet();
  Error promptSubnet();
  Error inputRequiredSubnetManually();

  // Preflight and create.
  Result<bool> createWithPreflight();
  std::vector<interactivePreflightCheck> runPreflight();
  void addProjectRegionPreflight(const std::string& project, std::vector<interactivePreflightCheck>& checks);
  void addSubnetPreflight(const std::shared_ptr<iface::SDK>& sdk, const std::string& project,
                          std::vector<interactivePreflightCheck>& checks);
  void addPlatformPresetPreflight(const std::shared_ptr<iface::SDK>& sdk, const std::string& project,
                                  std::vector<interactivePreflightCheck>& checks);
  void addSecretAndStoragePreflight(std::vector<interactivePreflightCheck>& checks) const;
  void addBackendDryRunPreflight(std::vector<interactivePreflightCheck>& checks);
  Error decorateCreateError(const Error& err) const;
  void printPostCreateVisibility(const google::protobuf::Message& created);
  std::string kindWord() const;

 private:
  const Context& ctx() const;
  void warn(std::string_view text);
  void print(std::string_view text);
};

// `ai create`.
command::CommandPtr InteractiveCreateCmd();

Error validateInteractiveImage(const std::string& image);
bool shouldReturnToPreviewAfterEditError(const Error& err);
bool shouldReturnToPreviewAfterCreateSetupError(const Error& err);
bool shouldPromptForSubnetCorrection(const Error& err);
bool isContextDoneError(const Error& err);
// The status code of the outermost status error in the chain; UNKNOWN (2)
// without one.
int grpcStatusCode(const Error& err);

// The lines of text with "\n" (backslash, n) between values: trimmed, the
// blank ones dropped.
std::vector<std::string> splitInputValues(std::string_view text);
// The labels as --labels prints them, without the brackets.
std::string labelsFlagValue(const std::map<std::string, std::string>& labels);
std::string enumValueOrDefault(const flags::EnumFlag& flag, const std::string& def);
// "false" and "true", the current one followed by " (current)".
std::vector<std::string> boolChoiceLabels(bool current);

std::string projectChoiceLabel(const iam::v2::Project& project, const std::string& currentProject);
std::vector<iam::v2::Project> withCurrentProjectFallback(std::vector<iam::v2::Project> projects,
                                                         const std::string& currentProject);
// The tenant's projects that can hold workloads: the current one first, the
// rest by name, then ID. No call without a tenant.
Result<std::vector<iam::v2::Project>> listInteractiveProjects(const Context& ctx,
                                                              const std::shared_ptr<iface::SDK>& sdk,
                                                              const std::string& currentProject);
std::string platformName(const compute::v1::Platform& p);
std::string platformDescription(const compute::v1::Platform& p);
std::vector<std::string> platformChoiceLabels(const std::vector<compute::v1::Platform>& platforms,
                                              const std::string& currentPlatform);
std::string presetChoiceLabel(const compute::v1::Preset& preset, const std::string& currentPreset);
std::string subnetChoiceLabel(const vpc::v1::Subnet& subnet, const std::string& currentSubnet);
int comparePresetsByResources(const compute::v1::Preset& a, const compute::v1::Preset& b);

std::string interactiveCreateSetupSuggestion();
std::string interactiveCreateFailureSuggestion(const std::string& kindWord);

}  // namespace tarvix::ai
