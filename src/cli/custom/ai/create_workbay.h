// `ai workbay create`: the record its flags fill and the steps that turn it
// into a Workbay create request, including Rerunbench, a Workbay prepared
// from a failed job so that the failure can be reproduced by hand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/command/command.h"
#include "cli/custom/ai/inputs.h"

namespace google::protobuf {
class Value;
}  // namespace google::protobuf
namespace tarvix::ai::v1 {
class CreateWorkbayRequest;
class Job;
class JobSpec_VolumeMount;
}  // namespace tarvix::ai::v1
namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli
namespace tarvix::engine {
class TreeHooks;
}  // namespace tarvix::engine

namespace tarvix::ai {

// `ai workbay create`.
command::CommandPtr WorkbayCreateCmd();

// Registers what the Workbay group gets when the engine builds it: the
// hand-written get (the service table gives Get no generated command),
// create, list and logs. Called once, before the tree is built.
void addWorkbayCommands(engine::TreeHooks& hooks);

// The largest number of files a Workbay can carry.
inline constexpr size_t kMaxWorkbayInjectedFiles = 16;
// The longest resource name, in bytes.
inline constexpr size_t kResourceNameLimit = 1024;
// The most candidate paths tried for the workspace or the Rerunbench
// directory before giving up.
inline constexpr int kMaxPathCandidates = 1000;

struct workbayRunImpl {
  // Set by flags.
  std::string FromJobID;
  std::string ParentID;
  std::string Region;  // no flag; callers that know the project's region set it
  std::string SubnetID;
  std::string Name;
  std::map<std::string, std::string> Labels;
  std::string Image;
  std::string ContainerCommand;
  std::string ContainerArgs;
  std::string WorkingDir;
  std::vector<std::string> ContainerPortStrings;
  std::vector<std::string> EnvStrings;
  std::vector<std::string> EnvSecretStrings;
  std::vector<std::string> VolumeStrings;
  std::vector<std::string> InjectFileStrings;
  std::string ShmSizeString;
  std::vector<std::string> SSHKeyStrings;
  std::string RegistrySecret;
  std::string Platform;
  std::string Preset;
  std::string GPU;
  std::string CPU;
  std::string DiskSizeString;
  bool Public = false;
  bool Async = false;
  bool DryRun = false;
  std::string WorkspacePath;
  int64_t PrimaryRoutePort = 0;  // 0: not given
  std::string TemplateID;
  std::vector<std::string> InputStrings;
  std::string AuthTokenSecret;

  // Whether --public was given: false is a value of its own.
  bool publicGiven = false;

  // Resolved by Init.
  std::vector<Port> ports;
  std::vector<Env> envs;
  std::vector<Volume> volumes;
  std::vector<FileInjection> files;
  std::string registrySecretVersion;
  int64_t shmSizeBytes = 0;
  int64_t diskSizeBytes = 0;
  std::map<std::string, std::shared_ptr<google::protobuf::Value>> inputFieldValues;
  std::optional<VaultCrateSecretRef> authTokenSecretRef;
  int diskType = 0;  // compute DiskSpec.DiskType
  std::shared_ptr<v1::Job> sourceJob;
  std::string rerunbenchDirectory;

  // The command's flags: the 25 shared with the job create, then the
  // Workbay's own (specificFlagSet).
  command::FlagSet NewFlagSet();
  command::FlagSet specificFlagSet();

  // Checks the flags and resolves every default and reference, in a fixed
  // order; may run again on the same record.
  Error Init(const Context& ctx);
  // The create request; dry_run is validateOnly.
  Result<std::unique_ptr<v1::CreateWorkbayRequest>> proto(bool validateOnly) const;
  // Sends the request and reports: the ID, then (unless --async) the wait
  // and the created Workbay.
  Error Create(const Context& ctx, command::Command& cmd, bool validateOnly);
  // The error with the GPU hint that fits it, if any, on a line of its own.
  Error decorateStaticCreateRuntimeError(const Error& err) const;

  void resolveName();
  Error resolveTemplateAndContainer();
  Error resolveSizes();
  Error resolveAuthTokenSecret(const Context& ctx, const cli::Deps& deps);
  Error resolveRegistry(const Context& ctx, const cli::Deps& deps);
  Error resolvePortsAndRoute();
  Error resolveVolumes(const Context& ctx, const cli::Deps& deps);
  Error resolveInputs();

  // Rerunbench steps (create_workbay_from_job.cc).

  // Reads the source job: a job that is not FAILED is refused; a job with a
  // plain variable or an injected file is read again with the SECRET view,
  // which carries their values.
  Result<std::shared_ptr<v1::Job>> resolveFromJob(const Context& ctx, const cli::Deps& deps);
  // Copies the job's configuration into whatever the user left unset.
  Error applyFromJob(const v1::Job& job);
  // Picks the primary route when none was given: the first HTTP port, else
  // the first free port from 8888 on, added as an HTTP port.
  void resolveRerunbenchRoute();
  // Moves the default workspace off the job's volumes and files; a given
  // path that overlaps one is refused.
  Error resolveRerunbenchWorkspacePath(bool workspacePathGiven);
  // Chooses the directory, builds the four files and adds them, and sets the
  // bootstrap as the container's command unless the user gave one.
  Error addRerunbenchFiles();
};

// Container paths overlap when, cleaned, they are equal, either is the root
// or one lies inside the other. Empty paths overlap nothing.
bool containerPathsOverlap(std::string_view a, std::string_view b);

struct pathConflict {
  std::string path;
  std::string kind;  // "volume path" or "injected file path"
};
// The first volume, then the first file, whose path overlaps the workspace.
std::optional<pathConflict> workspacePathConflict(std::string_view workspace, const std::vector<Volume>& volumes,
                                                  const std::vector<FileInjection>& files);

// The first of "/tarvix-rerunbench", "/tarvix-rerunbench-1", ... whose four
// file paths overlap neither the workspace nor any volume or file.
Result<std::string> availableRerunbenchDirectory(const std::vector<Volume>& volumes,
                                                 const std::vector<FileInjection>& files,
                                                 std::string_view workspace);

// base with added merged in: a file for a path already present (cleaned)
// replaces that entry in place, the others are appended in order.
std::vector<FileInjection> mergeFileInjections(const std::vector<FileInjection>& base,
                                               const std::vector<FileInjection>& added);

// The job's name (or, when blank, its ID) cut so that with "-rerunbench-"
// and the random suffix it stays within the resource name limit.
std::string rerunbenchNamePrefix(const v1::Job& job);

// "http", "tcp" or "udp" for a job port's protocol number.
Result<std::string> jobPortProtocol(int protocol);

// A job volume as a Workbay volume; inline S3 keys are refused.
Result<Volume> volumeFromJob(const v1::JobSpec_VolumeMount& mount);

// The four generated files, in order: failure.json, rerun-job.json,
// original-command.sh, rerunbench; each within the injected-file limit.
Result<std::vector<FileInjection>> rerunbenchFiles(const v1::Job& job, std::string_view directory,
                                                   std::string_view workspace);

// The lines printed after "Workbay ID: ..." for a Rerunbench.
std::string rerunbenchSummary(const v1::Job& job, std::string_view workspace, std::string_view directory);

}  // namespace tarvix::ai
