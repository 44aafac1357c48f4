// `ai job create` and `ai endpoint create`: the options of a static create,
// their resolution into a request, the submission and its output.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"
#include "cli/custom/ai/inputs.h"
#include "cli/flags/enum_flag.h"
#include "cli/flags/value_spec.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations
namespace tarvix::iface {
class SDK;
}  // namespace tarvix::iface

namespace tarvix::ai {

struct RunImpl {
  bool Endpoint = false;
  std::string ParentID, Region, SubnetID, Name;
  std::map<std::string, std::string> Labels;
  std::string Image, Platform, Preset, GPU, CPU;
  std::string DiskSizeString = "250Gi";
  std::vector<std::string> EnvStrings, EnvSecretStrings, VolumeStrings, InjectFileStrings;
  std::string RegistryUsername, RegistryPassword, RegistrySecret;
  std::string ContainerCommand, ContainerArgs;
  std::vector<std::string> ContainerPortStrings;
  std::string WorkingDir;
  std::vector<std::string> SSHKeyStrings;
  std::string ShmSizeString;
  bool Public = false, Preemptible = false, OnDemand = false, FollowsSpotPrice = false;
  std::string SpotPricingPolicyID;
  bool Async = false, DryRun = false;
  std::shared_ptr<flags::EnumFlag> Auth;  // 1 "none", 2 "token"; 0 not given
  std::string Token, TokenSecret;
  std::chrono::nanoseconds Timeout = std::chrono::hours(24);
  std::shared_ptr<flags::EnumFlag> RestartPolicy;  // 1 "never", 2 "on-failure"; 0 not given

  // Filled by init, cleared at its start.
  std::vector<Port> ports;
  std::vector<Env> envs;
  std::vector<Volume> volumes;
  std::vector<FileInjection> files;
  std::optional<VaultCrateSecretRef> tokenSecretRef;
  std::string registrySecretVersion;
  int64_t restartAttempts = 0;
  int64_t shmSizeBytes = 0;
  int64_t diskSizeBytes = 0;
  // The token was made by init (printed once before a real create).
  bool tokenGenerated = false;

  explicit RunImpl(bool endpoint);

  // The static create's flags, and the groups other commands reuse.
  command::FlagSet NewFlagSet();
  void addCommonFlagsWithOptions(command::FlagSet& fs, bool withSSHKey, const std::string& sshKeyUsage);
  void addStaticCreateFlags(command::FlagSet& fs);
  void addHardwareSelectorFlags(command::FlagSet& fs);
  void addPricingModelFlags(command::FlagSet& fs);
  void addEndpointFlags(command::FlagSet& fs);
  void addJobFlags(command::FlagSet& fs);

  Error validatePricingModel() const;
  Error resolveEndpointAuth(bool generateToken);
  Error configureCreateSelectors(command::FlagSet& fs) const;
  Error init(const Context& ctx, bool generateToken);

  // The create request (CreateJobRequest or CreateEndpointRequest).
  Result<std::unique_ptr<google::protobuf::Message>> proto(bool dryRun) const;
  // Submits; prints the ID, waits and shows the result unless --async. The
  // created resource when it waited.
  Result<std::shared_ptr<google::protobuf::Message>> Create(const Context& ctx, command::Command& cmd, bool dryRun);
  Result<std::shared_ptr<google::protobuf::Message>> finishCreate(const Context& ctx, command::Command& cmd,
                                                                  std::shared_ptr<operations::Operation> op,
                                                                  std::shared_ptr<io::Writer> progress,
                                                                  bool formatGiven);
  // Job or endpoint validation result: structured or one line.
  Error printValidationResult(command::Command& cmd, bool structured) const;

  // Help and error hints.
  std::string staticCreateLongDescription() const;
  Error decorateStaticCreateInitError(const Error& err) const;
  Error decorateStaticCreateRuntimeError(command::Command& cmd, const Error& err) const;
  std::string staticCreateInitHint(const Error& err) const;
  std::string staticCreateRuntimeHint() const;
  std::string missingSubnetHint(command::Command& cmd, const Error& err) const;

  std::string kind() const { return Endpoint ? "endpoint" : "job"; }
};

// The create command of jobs (false) or endpoints (true).
command::CommandPtr CreateCmd(bool endpoint);

// {gpu, cpu, platform} and {gpu, cpu, preset} exclude each other on the
// command line; with document, the flags name the others for help too.
void markHardwareSelectorConflicts(command::Command& cmd, bool document);
void warnRegistryPassword(command::Command& cmd);

// The platform's smallest preset: fewest GPUs, then vCPUs, then memory.
Result<std::string> resolveMinPreset(const Context& ctx, const std::shared_ptr<iface::SDK>& sdk,
                                     const std::string& parentID, const std::string& platform);
std::string randomName(const std::string& prefix);
std::string randomToken();

// The hint for a GPU the service refused; empty when none applies.
std::string createGPUHint(const Error& err, const std::string& gpu, const std::string& parentID,
                          const std::string& region);

// The duration as a short text: "1h", "24h", "5m", "1h30m", "1m30s", "0s".
std::string shortDuration(std::chrono::nanoseconds d);
// The value spec of a job timeout flag: a duration from 5m to 168h with the
// given default.
flags::ValueSpec jobTimeoutSpec(std::chrono::nanoseconds def);

// Whether --format was given on the command line, and its kind.
bool formatGiven(command::Command& cmd);
std::string formatKind();
// The message in the output format of --format, without unpopulated
// fields, on the command's output; the rendering's error.
Error printFormatted(command::Command& cmd, const google::protobuf::Message& message);
// The kinds of output format that print a whole message: json, yaml, jsonpath.
bool structuredKind(const std::string& kind);
// The operation's API message in the output format, on the command's output.
Error printSubmissionResult(command::Command& cmd, const operations::Operation& op);

}  // namespace tarvix::ai
