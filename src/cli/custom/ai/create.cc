/*
 * Turns the flags of the job and endpoint create commands into one create request, sends it and
 * prints the outcome. A RunImpl holds the flag values: init checks them, fills in defaults and
 * resolves secrets, ports, volumes and files, proto copies the result into a protobuf request, and
 * Create submits it. init must run before Create, because proto reads the fields init resolved.
 * The Endpoint switch set at construction picks the flags, the request type and the service
 * throughout. Create then either returns after submission or goes on to finishCreate, which waits,
 * reads the resource back and prints it.
 */
#include "cli/custom/ai/create.h"

#include <fmt/format.h>
#include <google/protobuf/message.h>
#include <openssl/rand.h>

#include <mutex>
#include <random>
#include <tuple>

#include <nlohmann/json.hpp>

#include "base/text/strings.h"

#include "cli/aiassistant/assistant_env.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/quantity.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/flags/string_to_string_flag.h"
#include "cli/flags/value_spec.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/operationwait/wait.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/iface/iface.h"
#include "sdk/operations/operation.h"
#include "base/secrets/secret_registry.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/endpoint_service.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "sdk/services/tarvix/compute/v1/platform_service.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/compute/v1/platform.pb.h"

namespace tarvix::ai {

namespace pb = ::tarvix::ai::v1;
using command::Command;
using command::FlagSet;

namespace {


// A text flag that may be given once (--gpu, --cpu).
class singleValueFlag : public command::FlagValue {
 public:
  // Holds a pointer, not a copy, so the string (a RunImpl field here) must outlive the flag.
  explicit singleValueFlag(std::string* value) : value_(value) {}
  std::string String() const override { return *value_; }
  std::string Type() const override { return "string"; }
  Error Set(std::string_view text) override {
    // set_ records the first use, not whether the value is empty, so `--gpu= --gpu=h100` is
    // refused as well. The first value stays in place after a refusal.
    if (set_) return errors::New("flag can only be specified once");
    *value_ = std::string(text);
    set_ = true;
    return Error();
  }

 private:
  std::string* value_;
  bool set_ = false;
};

}  // namespace

// The numbers given to the enum values are what resolveEndpointAuth and init switch on: 1 and 2
// mean none and token for Auth, never and on-failure for RestartPolicy. Change them in both places
// together.
RunImpl::RunImpl(bool endpoint)
    : Endpoint(endpoint),
      // Only the named values: number 0 stays "not given" without being a
      // value the user could type ("--auth=").
      Auth(std::make_shared<flags::EnumFlag>(std::vector<flags::EnumValue>{{1, "none", ""}, {2, "token", ""}})),
      RestartPolicy(std::make_shared<flags::EnumFlag>(
          std::vector<flags::EnumValue>{{1, "never", ""}, {2, "on-failure", ""}})) {}

// ----------------------------------------------------------------- flags

void RunImpl::addCommonFlagsWithOptions(FlagSet& fs, bool withSSHKey, const std::string& sshKeyUsage) {
  // The flags write straight into this object's fields by address, so the RunImpl must stay where
  // it is for as long as the flag set is used. CreateCmd ensures this by holding it in a
  // shared_ptr that its callbacks capture.
  fs.StringVar(&ParentID, "parent-id", "", "", "Parent ID (if not specified, it will be taken from the CLI profile)");
  fs.StringVar(&Name, "name", "", "", "Application name");
  fs.Var(std::make_shared<flags::StringToStringFlag>(&Labels), "labels", "",
         "Resource labels in KEY=VALUE format. Separate labels with commas, or repeat this flag.");
  fs.StringVar(&Image, "image", "", "",
               "Container image reference in the registry/path:tag or registry/path@digest format");
  fs.StringVar(&ContainerCommand, "container-command", "", "", "Override container entrypoint command");
  fs.StringArrayVar(&ContainerPortStrings, "container-port", "", {},
                    "Expose a port. Repeat this flag for each port. The default protocol is HTTP. For endpoints, HTTP "
                    "ports use managed HTTPS URLs. gRPC uses the same URLs. TCP ports use tls://HOST:443 URLs. UDP "
                    "ports do not get managed URLs.");
  fs.StringVar(&ContainerArgs, "args", "", "", "Override container arguments");
  fs.StringVar(&WorkingDir, "working-dir", "", "", "Working directory (absolute path)");
  fs.StringArrayVar(&EnvStrings, "env", "", {}, "Set an environment variable. Repeat this flag for each variable.");
  fs.StringArrayVar(&EnvSecretStrings, "env-secret", "", {},
                    "Set an environment variable from KeyHoard. Repeat this flag for each variable. SECRET_SELECTOR "
                    "can be a secret name, secret ID, version ID, or SECRET_ID@VERSION_ID.");
  fs.StringArrayVar(&VolumeStrings, "volume", "", {},
                    "Mount a volume. Repeat this flag for each volume. MODE is rw or ro. The default is rw. PROFILE "
                    "selects the AWS credentials profile. The default is 'default'. For S3 authentication with "
                    "KeyHoard, use PROFILE@SECRET_SELECTOR. SECRET_SELECTOR can be a secret name, secret ID, version "
                    "ID, or SECRET_ID@VERSION_ID.");
  fs.StringArrayVar(&InjectFileStrings, "inject-file", "", {},
                    "Copy a local config file into the container. Repeat this flag for each file. CONTAINER_PATH must "
                    "be an absolute path. The file is read-only in the container. The limit is 64 KiB.");
  fs.StringVar(&ShmSizeString, "shm-size", "", "",
               "Size of /dev/shm (e.g., 64Mi, 128Mi, 1Gi), default - 16Gi for GPU platforms, 0 for CPU");
  // A caller can leave the flag out, or pass its own help text. An empty text selects the one that
  // fits the Endpoint switch.
  if (withSSHKey) {
    std::string usage = sshKeyUsage;
    if (usage.empty()) {
      usage = Endpoint ? "Public key authorized for SSH access to the endpoint (repeatable)."
                       : "Public key authorized for SSH access to the job (repeatable). Use for debugging only: "
                         "setting SSH keys also assigns a public IPv4 address, which counts against your public IPv4 "
                         "quota. Omit this flag for regular runs and read output with 'tarvix ai job logs'.";
    }
    fs.StringArrayVar(&SSHKeyStrings, "ssh-key", "", {}, usage);
  }
  fs.StringVar(&RegistryUsername, "registry-username", "", "", "Container registry username");
  fs.StringVar(&RegistryPassword, "registry-password", "", "",
               "Container registry password. --registry-password is deprecated. Use --registry-secret with a KeyHoard "
               "secret containing REGISTRY_USERNAME and REGISTRY_PASSWORD.")
      ->sensitive = command::Sensitive::kValue;
  fs.StringVar(&RegistrySecret, "registry-secret", "", "",
               "KeyHoard secret selector with REGISTRY_USERNAME and REGISTRY_PASSWORD payload keys. Selector can be a "
               "secret name, secret ID, version ID, or SECRET_ID@VERSION_ID");
  fs.StringVar(&Platform, "platform", "", "",
               "Platform of compute resources (e.g. gpu-h100-sxm, gpu-l40s-d), default is gpu-h100-sxm in eu-north1 "
               "and gpu-h200-sxm elsewhere");
  fs.StringVar(&Preset, "preset", "", "",
               "Preset for selected platform (e.g. 1gpu-16vcpu-200gb), default is minimum available preset for the "
               "platform.");
  fs.StringVar(&DiskSizeString, "disk-size", "", "250Gi",
               "Disk size of the VM. The service checks the minimum size for the boot image.");
  fs.StringVar(&SubnetID, "subnet-id", "", "",
               "Subnet ID (default: the project's default subnet in the workload region).");
  fs.BoolVar(&Preemptible, "preemptible", "", false,
             "Use a preemptible VM (cheaper but can be stopped by the platform at any time). Requires "
             "--follows-spot-price or --spot-pricing-policy-id on Compute.");

  // The specs describe the format of a value; parsePort does the parsing in init. In the pattern
  // "8080:80/tcp" gives host 8080, container 80 and tcp, while plain "8080" leaves the last two
  // groups unmatched.
  flags::SetValueSpec(fs, "container-port",
                      {.Format = "HOST[:CONTAINER][/http|tcp|udp]",
                       .Pattern = R"(^(\d+)(?::(\d+))?(?:/(http|tcp|udp))?$)",
                       .Examples = {"8080", "8080/http", "6379/tcp", "8080:80/tcp"}});
  flags::SetValueSpec(fs, "env", {.Format = "KEY=VALUE"});
  flags::SetValueSpec(fs, "env-secret", {.Format = "KEY=SECRET_SELECTOR"});
  flags::SetValueSpec(fs, "volume",
                      {.Format = "SOURCE:CONTAINER_PATH[:MODE] or s3://BUCKET:/container_path[:MODE[:PROFILE]]"});
  flags::SetValueSpec(fs, "inject-file", {.Format = "LOCAL_PATH:CONTAINER_PATH"});
  flags::SetValueSpec(fs, "shm-size", {.Format = "quantity"});
  flags::SetValueSpec(fs, "disk-size", {.Format = "quantity", .Default = "250Gi", .Examples = {"100Gi", "1Ti"}});
  // These two calls describe the conflict. init makes the check itself, once the registry secret
  // has been resolved.
  flags::DocumentMutuallyExclusive(fs, {"registry-secret", "registry-username"});
  flags::DocumentMutuallyExclusive(fs, {"registry-secret", "registry-password"});
}

void RunImpl::addHardwareSelectorFlags(FlagSet& fs) {
  // GPU and CPU use singleValueFlag, so that repeating a selector is an error instead of the last
  // one quietly winning.
  fs.Var(std::make_shared<singleValueFlag>(&GPU), "gpu", "",
         "GPU model and optional count, such as h100:8. Use instead of --platform and --preset.");
  fs.Var(std::make_shared<singleValueFlag>(&CPU), "cpu", "",
         "CPU family and vCPU count, such as amd:16. Use instead of --platform and --preset.");
}

void RunImpl::addPricingModelFlags(FlagSet& fs) {
  fs.BoolVar(&OnDemand, "on-demand", "", false, "Use a regular, non-preemptible VM.");
  fs.BoolVar(&FollowsSpotPrice, "follows-spot-price", "", false,
             "The preemptible VM accepts the current spot price. Requires --preemptible.");
  fs.StringVar(&SpotPricingPolicyID, "spot-pricing-policy-id", "", "",
               "PricingPolicy ID used as the maximum agreed price for the preemptible VM. Requires --preemptible.");
  // validatePricingModel enforces these rules when init runs, including the ones that tie the spot
  // options to --preemptible.
  flags::DocumentMutuallyExclusive(fs, {"on-demand", "follows-spot-price", "spot-pricing-policy-id"});
  // The pair is documented when this flag set already has --preemptible, so these flags can also
  // be added to a set without it.
  if (fs.Lookup("preemptible")) flags::DocumentMutuallyExclusive(fs, {"on-demand", "preemptible"});
}

void RunImpl::addStaticCreateFlags(FlagSet& fs) {
  // Lookup is used without a null check, so addCommonFlagsWithOptions must have filled this same
  // flag set first. The appended texts differ because the platform usage ends without a full stop
  // and the preset usage ends with one.
  fs.Lookup("platform")->usage += ". Will be deprecated soon; use --gpu or --cpu.";
  fs.Lookup("preset")->usage += " Will be deprecated soon; use --gpu or --cpu.";
  fs.BoolVar(&Async, "async", "", false, "Return immediately after starting the create operation.");
  fs.BoolVar(&DryRun, "dry-run", "", false, "Validate the request without creating a resource.");
  addHardwareSelectorFlags(fs);
  addPricingModelFlags(fs);
  // init reports a missing image itself, so the user gets its message that names --image.
  flags::DocumentRequired(fs, {"image"});
}

void RunImpl::addEndpointFlags(FlagSet& fs) {
  fs.BoolVar(&Public, "public", "", false,
             "Assign a public IP to the workload (default false). For endpoints this is independent of the managed "
             "https:// and tls:// URLs, which are provided regardless of this flag.");
  // The flag set and this object share one EnumFlag, so the number resolveEndpointAuth reads later
  // is the one parsing stored.
  fs.Var(Auth, "auth", "",
         "Authentication method. Without this flag, the endpoint uses token authentication only if you set --token "
         "or --token-secret.");
  fs.StringVar(&Token, "token", "", "",
               "Token used for endpoint authentication (if --auth=token and neither --token nor --token-secret is "
               "set, a random token is generated)")
      ->sensitive = command::Sensitive::kValue;
  fs.StringVar(&TokenSecret, "token-secret", "", "",
               "KeyHoard secret selector with an AUTH_TOKEN payload key. Selector can be a secret name, secret ID, "
               "version ID, or SECRET_ID@VERSION_ID");
  flags::DocumentMutuallyExclusive(fs, {"token", "token-secret"});
}

// Formats a duration without trailing zero units: 24 hours gives "24h", 5 minutes "5m", 90 seconds
// "1m30s". Units between two others stay, as in "1h0m5s".
std::string shortDuration(std::chrono::nanoseconds d) {
  using namespace std::chrono;
  if (d == nanoseconds::zero()) return "0s";
  std::string out;
  if (d < nanoseconds::zero()) {
    out = "-";
    d = -d;
  }
  // Each cast truncates, so m is what is left after whole hours and rest is below one minute,
  // fractions included. The sign was taken off above, which keeps all three non-negative.
  const auto h = duration_cast<hours>(d);
  const auto m = duration_cast<minutes>(d - h);
  const auto rest = d - h - m;
  std::string secs;
  // Whole seconds are printed as an integer; a remainder such as 1500000000 ns goes through a
  // double and gives "1.5s".
  if (rest.count() % 1000000000 == 0) {
    secs = fmt::format("{}s", rest.count() / 1000000000);
  } else {
    secs = fmt::format("{}s", static_cast<double>(rest.count()) / 1e9);
  }
  if (h.count() > 0) {
    out += fmt::format("{}h{}m{}", h.count(), m.count(), secs);
  } else if (m.count() > 0) {
    out += fmt::format("{}m{}", m.count(), secs);
  } else {
    out += secs;
  }
  // The order matters: "24h0m0s" first loses "0s" and becomes "24h0m", which the next line can
  // then cut to "24h". Matching the unit letter before the zero keeps "10s" and "10m" whole.
  if (out.ends_with("m0s")) out.resize(out.size() - 2);
  if (out.ends_with("h0m")) out.resize(out.size() - 2);
  return out;
}

// The limits, 5m and 168h, are for display. Nothing here compares the value with them, as the
// service does the checking.
flags::ValueSpec jobTimeoutSpec(std::chrono::nanoseconds def) {
  return {.Format = "duration",
          .Minimum = shortDuration(std::chrono::minutes(5)),
          .Maximum = shortDuration(std::chrono::hours(168)),
          .Default = shortDuration(def)};
}

void RunImpl::addJobFlags(FlagSet& fs) {
  fs.Var(RestartPolicy, "restart-policy", "", "Restart policy.");
  // Documents what init does when the flag is absent: number 0 is handled like "never".
  flags::SetValueSpec(fs, "restart-policy", {.Default = "never"});
  // The default appears here and in the spec on the next line; change both together so that the
  // help matches the behaviour.
  fs.DurationVar(&Timeout, "timeout", "", std::chrono::hours(24), "Job timeout. The service checks it asynchronously.");
  flags::SetValueSpec(fs, "timeout", jobTimeoutSpec(std::chrono::hours(24)));
}

FlagSet RunImpl::NewFlagSet() {
  FlagSet fs;
  // Common flags come first, since addStaticCreateFlags edits the usage of two of them. Endpoint
  // and job flags exclude each other, so a job command does not know --token and an endpoint
  // command does not know --timeout.
  addCommonFlagsWithOptions(fs, true, "");
  addStaticCreateFlags(fs);
  if (Endpoint) {
    addEndpointFlags(fs);
  } else {
    addJobFlags(fs);
  }
  return fs;
}

void markHardwareSelectorConflicts(Command& cmd, bool document) {
  // Two groups rather than one, because --platform and --preset may be given together. In one
  // group of four they would exclude each other.
  for (const std::vector<std::string>& group : {std::vector<std::string>{"gpu", "cpu", "platform"},
                                                std::vector<std::string>{"gpu", "cpu", "preset"}}) {
    cmd.MarkFlagsMutuallyExclusive(group);
    if (document) flags::DocumentMutuallyExclusive(cmd.Flags(), group);
  }
}

void warnRegistryPassword(Command& cmd) {
  cmd.PrintErrln(
      "Warning: --registry-password is deprecated. Use --registry-secret with a KeyHoard secret containing "
      "REGISTRY_USERNAME and REGISTRY_PASSWORD.");
}

// ------------------------------------------------------------ resolution

Error RunImpl::validatePricingModel() const {
  // Collects the pricing options given, so that the conflict message can name exactly those. With
  // none of them, a regular VM passes and no pricing model is sent, but --preemptible alone is
  // refused.
  std::vector<std::string> given;
  if (OnDemand) given.push_back("--on-demand");
  if (FollowsSpotPrice) given.push_back("--follows-spot-price");
  if (!SpotPricingPolicyID.empty()) given.push_back("--spot-pricing-policy-id");
  if (given.empty()) {
    if (Preemptible) return clierrors::InvalidArgument("--preemptible requires --follows-spot-price or --spot-pricing-policy-id");
    return Error();
  }
  if (given.size() > 1) return clierrors::InvalidArgument(fmt::format("{} are mutually exclusive", fmt::join(given, ", ")));
  if (given[0] == "--on-demand") {
    return Preemptible ? clierrors::InvalidArgument("--on-demand cannot be combined with --preemptible") : Error();
  }
  // One spot option is left at this point. `--follows-spot-price` without --preemptible fails with
  // the option's own name in the message.
  return Preemptible ? Error() : clierrors::InvalidArgument(given[0] + " requires --preemptible");
}

Error RunImpl::resolveEndpointAuth(bool generateToken) {
  // Checked before the switch, so the conflict is reported even when --auth was not given.
  if (!Token.empty() && !TokenSecret.empty()) return clierrors::InvalidArgument("token and token secret cannot be used together");
  switch (Auth->Number()) {
    // Without --auth there is nothing to generate. A token or token secret that was given still
    // reaches the request, because proto looks at those values and not at Auth.
    case 0:
      return Error();
    case 1:
      if (!Token.empty() || !TokenSecret.empty()) {
        return clierrors::InvalidArgument("token or token secret provided but auth method is 'none'");
      }
      return Error();
    case 2:
      // A token is made up when the user asked for token authentication but named no source.
      // tokenGenerated tells Create to show it; a token the user typed is not echoed.
      if (Token.empty() && TokenSecret.empty() && generateToken) {
        Token = randomToken();
        tokenGenerated = true;
        // Shown to the user once, on purpose, and hidden everywhere else.
        secrets::HeldSecrets().Add(Token);
      }
      return Error();
    default:
      return clierrors::InvalidArgument("invalid auth method: " + Auth->String());
  }
}

Error RunImpl::configureCreateSelectors(FlagSet& fs) const {
  // Runs before init, which takes an empty GPU or CPU as "not given". Without this check `--gpu=`
  // would fall through to the default platform instead of failing.
  if (fs.Changed("gpu") && GPU.empty()) return clierrors::InvalidArgument("pass a MODEL[:COUNT] selector with --gpu");
  if (fs.Changed("cpu") && CPU.empty()) return clierrors::InvalidArgument("pass a FAMILY:VCPU_COUNT selector with --cpu");
  // A comma or an @ would mean more than the one MODEL[:COUNT] accepted here: "h100:8" passes,
  // "h100:8,l40s:1" does not.
  if (GPU.find_first_of(",@") != std::string::npos) return clierrors::InvalidArgument("--gpu requires a single MODEL[:COUNT] selector");
  if (CPU.find_first_of(",@") != std::string::npos) return clierrors::InvalidArgument("--cpu requires a single FAMILY:VCPU_COUNT selector");
  return Error();
}

Result<std::string> resolveMinPreset(const Context& ctx, const std::shared_ptr<iface::SDK>& sdk,
                                     const std::string& parentID, const std::string& platform) {
  ::tarvix::common::v1::GetByNameRequest req;
  // Looks the platform up by name with the workload's own parent ID, so the presets compared are
  // those returned for that project.
  req.set_parent_id(parentID);
  req.set_name(platform);
  auto got = services::compute::v1::Services(sdk).Platform()->GetByName(ctx, req);
  if (!got.ok()) return clierrors::NewExtraCallError(got.error());
  const auto& presets = got->spec().presets();
  if (presets.empty()) {
    return clierrors::InvalidArgument(fmt::format("no presets for platform {} found, specify other platform using --platform flag",
                               platform));
  }
  // Tuples compare from left to right: fewer GPUs win first, then fewer vCPUs, then less memory.
  // So (1, 16, 200) comes before (8, 128, 1600), and also before (1, 32, 100).
  auto key = [](const ::tarvix::compute::v1::Preset& p) {
    return std::make_tuple(p.resources().gpu_count(), p.resources().vcpu_count(), p.resources().memory_gibibytes());
  };
  int best = 0;
  for (int i = 1; i < presets.size(); ++i) {
    // The strict comparison keeps the earlier preset on a tie. Starting at index 0 relies on the
    // check above that the list is not empty.
    if (key(presets[i]) < key(presets[best])) best = i;
  }
  return presets[best].name();
}

std::string randomName(const std::string& prefix) {
  // Adds ten characters from an alphabet of 36, so "job-" gives a name of 14 characters. The
  // generator is shared by all calls, hence the mutex. It is not a cryptographic one, which is
  // enough for names; secrets come from randomToken.
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mutex mu;
  static std::mt19937_64 gen{std::random_device{}()};
  std::lock_guard<std::mutex> lock(mu);
  std::uniform_int_distribution<int> pick(0, 35);
  std::string out = prefix;
  for (int i = 0; i < 10; ++i) out += alphabet[pick(gen)];
  return out;
}

std::string randomToken() {
  // Returns 20 characters drawn evenly from 62 letters and digits, using OpenSSL's random bytes.
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  // One block of 32 bytes normally fills the token. The loop covers the case where so many bytes
  // are rejected that fewer than 20 are left.
  while (out.size() < 20) {
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1) std::abort();  // no secure randomness: nothing safe to hand out
    for (unsigned char c : b) {
      // Rejection keeps the draw uniform: 248 = 4 * 62.
      if (c < 248 && out.size() < 20) out += alphabet[c % 62];
    }
  }
  return out;
}

Error RunImpl::init(const Context& ctx, bool generateToken) {
  // Clears the resolved values first, since the loops below append and a second init would
  // otherwise repeat every port and volume. The flag fields are not cleared, and defaults such as
  // Name, Platform and Preset are stored in them, so a later init on this object sees those as
  // given.
  ports.clear();
  envs.clear();
  volumes.clear();
  files.clear();
  tokenSecretRef.reset();
  registrySecretVersion.clear();
  restartAttempts = shmSizeBytes = diskSizeBytes = 0;

  // Needs nothing but the flags, so it fails before the SDK is touched.
  if (Error err = validatePricingModel()) return err;
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  std::shared_ptr<iface::SDK> sdk = (*deps)->SDK;
  // An explicit --parent-id wins over the profile's. The ID has to be settled here, because the
  // preset lookup and the secret resolver below both use it.
  if (ParentID.empty() && (*deps)->SDK) ParentID = (*deps)->SDK->ParentID();
  if (ParentID.empty()) return clierrors::InvalidArgument("default parent id is not specified in the profile, use --parent-id flag");
  // Parsing rejects a malformed ID early and also yields the routing code that the platform
  // default reads.
  auto parent = parseTvid(ParentID);
  if (!parent.ok()) {
    return clierrors::InvalidArgument(parent.error(), fmt::format("invalid parent id {}: {}", ParentID, parent.error().Message()));
  }
  if (Name.empty()) Name = randomName(Endpoint ? "endpoint-" : "job-");
  if (GPU.empty() && CPU.empty() && Platform.empty()) {
    // A Region that is set decides alone. The parent ID's routing code counts when Region is
    // empty, so Region "eu-west1" selects gpu-h200-sxm even for a parent whose code is e00.
    const bool north = Region == "eu-north1" || (Region.empty() && parent->RoutingCode == "e00");
    Platform = north ? "gpu-h100-sxm" : "gpu-h200-sxm";
  }
  // Must follow the platform default, as the preset is looked up for that platform. With --gpu or
  // --cpu both fields may stay empty, and the selector goes into the request instead.
  if (GPU.empty() && CPU.empty() && Preset.empty()) {
    auto preset = resolveMinPreset(ctx, sdk, ParentID, Platform);
    if (!preset.ok()) return preset.error();
    Preset = *preset;
  }
  if (Image.empty()) return clierrors::InvalidArgument("image must be specified using --image flag");
  if (Endpoint) {
    if (Error err = resolveEndpointAuth(generateToken)) return err;
  } else {
    // The policy becomes an attempt count: absent or never gives 0, on-failure gives -1, which
    // proto sends on as restart_attempts.
    switch (RestartPolicy->Number()) {
      case 0:
      case 1:
        restartAttempts = 0;
        break;
      case 2:
        restartAttempts = -1;
        break;
      default:
        return clierrors::InvalidArgument("invalid restart policy: " + RestartPolicy->String());
    }
  }
  // The flag defaults to 250Gi, so leaving it out does not lead here, while `--disk-size=` does.
  if (DiskSizeString.empty()) return clierrors::InvalidArgument("disk size cannot be empty");
  auto disk = ParseQuantity(DiskSizeString);
  if (!disk.ok()) return clierrors::InvalidArgument(disk.error(), fmt::format("invalid disk size {}: {}", DiskSizeString, disk.error().Message()));
  diskSizeBytes = *disk;

  // Made after ParentID is final, since secret names are looked up under that parent. The same
  // resolver serves the environment, the token, the registry and the S3 volumes.
  SecretResolver secrets{sdk, ParentID};
  auto resolved = resolveEnvVars(ctx, secrets, EnvStrings, EnvSecretStrings);
  if (!resolved.ok()) return resolved.error();
  envs = std::move(resolved).value();
  // Keeps the whole reference, because proto sends both the secret ID and the version ID.
  if (!TokenSecret.empty()) {
    auto ref = secrets.selectorOrName(ctx, TokenSecret);
    if (!ref.ok()) {
      return clierrors::InvalidArgument(ref.error(), fmt::format("failed to resolve token secret reference {:?}: {}", TokenSecret,
                                                  ref.error().Message()));
    }
    tokenSecretRef = *ref;
  }
  // Keeps just the version ID, the one part the registry field of the request takes.
  if (!RegistrySecret.empty()) {
    auto ref = secrets.selectorOrName(ctx, RegistrySecret);
    if (!ref.ok()) {
      return clierrors::InvalidArgument(ref.error(),
                         fmt::format("failed to resolve registry secret {:?}: {}", RegistrySecret, ref.error().Message()));
    }
    registrySecretVersion = ref->VersionID;
    if (!RegistryUsername.empty() || !RegistryPassword.empty()) {
      return clierrors::InvalidArgument("registry credentials cannot use both inline values and registry secret");
    }
  }
  // The first bad port, volume or file stops init and is named in the error. Entries already
  // appended remain until the next init clears them.
  for (const std::string& item : ContainerPortStrings) {
    auto p = parsePort(item);
    if (!p.ok()) return clierrors::InvalidArgument(p.error(), fmt::format("invalid container port {}: {}", item, p.error().Message()));
    ports.push_back(*p);
  }
  for (const std::string& item : VolumeStrings) {
    auto v = parseVolume(item);
    if (!v.ok()) return clierrors::InvalidArgument(v.error(), fmt::format("invalid volume {}: {}", item, v.error().Message()));
    // parseVolume sets S3 for bucket sources. resolveS3Config then completes that configuration in
    // place, so it has to run before the volume is moved into the list.
    if (v->S3) {
      if (Error err = resolveS3Config(ctx, secrets, *v->S3)) {
        return errors::WithMessage(err, fmt::format("failed to resolve S3 config for {}: {}", item, err.Message()));
      }
    }
    volumes.push_back(std::move(v).value());
  }
  // Reads and checks the files as a group, under the limit passed in, so the request carries their
  // content and not the local paths.
  auto injected = parseInjectedFiles(InjectFileStrings, kInjectedFileLimit);
  if (!injected.ok()) return injected.error();
  files = std::move(injected).value();
  // Comes after the platform default, so a run with no hardware flags counts as a GPU run and gets
  // 16Gi too. An explicit size always wins, and a CPU run without one sends 0.
  if (ShmSizeString.empty() && (!GPU.empty() || Platform.starts_with("gpu-"))) ShmSizeString = "16Gi";
  if (!ShmSizeString.empty()) {
    auto shm = ParseQuantity(ShmSizeString);
    if (!shm.ok()) return clierrors::InvalidArgument(shm.error(), fmt::format("invalid shm size {}: {}", ShmSizeString, shm.error().Message()));
    shmSizeBytes = *shm;
  }
  return Error();
}

// --------------------------------------------------------------- request

namespace {

// Copies a resolved RunImpl into either spec type, as both have the same setters for these fields.
// The aliases sit inside decltype, which does not evaluate its operand, so naming add_volumes and
// add_ports there adds no entries. On an error the spec is left half filled, and proto discards
// the request.
template <class Spec>
Error fillSpec(const RunImpl& r, Spec& spec) {
  using VolumeMount = typename std::remove_reference_t<decltype(*spec.add_volumes())>;
  using PortMsg = typename std::remove_reference_t<decltype(*spec.add_ports())>;
  for (const Env& e : r.envs) {
    auto* v = spec.add_environment_variables();
    v->set_name(e.Name);
    v->set_value(e.Value);
    // Runs for every variable, so one helper decides how a secret reference is written, whether
    // the variable came from --env or --env-secret.
    if (Error err = setVaultCrateSecretRef(*v, "vaultcrate_secret", e.VaultCrateSecret)) return err;
  }
  for (const Port& p : r.ports) {
    auto* m = spec.add_ports();
    m->set_container_port(p.ContainerPort);
    m->set_host_port(p.HostPort);
    // Case does not matter, and an empty protocol means HTTP: port "8080" is sent as HTTP,
    // "6379/tcp" as TCP.
    const std::string proto = text::ToUpper(p.Protocol);
    if (proto.empty() || proto == "HTTP") {
      m->set_protocol(PortMsg::HTTP);
    } else if (proto == "TCP") {
      m->set_protocol(PortMsg::TCP);
    } else if (proto == "UDP") {
      m->set_protocol(PortMsg::UDP);
    } else {
      return clierrors::InvalidArgument("invalid port protocol: " + p.Protocol);
    }
  }
  spec.set_container_command(r.ContainerCommand);
  spec.set_args(r.ContainerArgs);
  spec.set_working_dir(r.WorkingDir);
  for (const Volume& v : r.volumes) {
    auto* m = spec.add_volumes();
    // An empty mode means read-write. The long names read_write and read_only are accepted next to
    // rw and ro.
    const std::string mode = text::ToLower(v.Mode);
    if (mode.empty() || mode == "rw" || mode == "read_write") {
      m->set_mode(VolumeMount::READ_WRITE);
    } else if (mode == "ro" || mode == "read_only") {
      m->set_mode(VolumeMount::READ_ONLY);
    } else {
      return clierrors::InvalidArgument(fmt::format("invalid volume mode: {}, expected rw or ro", v.Mode));
    }
    m->set_container_path(v.ContainerPath);
    m->set_source_path(v.SourcePath);
    if (v.S3) {
      m->set_source("s3://" + v.S3->Bucket);
      auto* s3 = m->mutable_s3_config();
      s3->set_endpoint(v.S3->Endpoint);
      s3->set_region(v.S3->Region);
      // Either ID is enough to choose the stored secret. The local AWS keys are then left out of
      // the request, so a volume carries one form of credentials and not both.
      if (!v.S3->VaultCrateSecretID.empty() || !v.S3->VaultCrateSecretVersionID.empty()) {
        s3->mutable_vaultcrate_secret()->set_secret_id(v.S3->VaultCrateSecretID);
        s3->mutable_vaultcrate_secret()->set_version_id(v.S3->VaultCrateSecretVersionID);
      } else {
        s3->mutable_credentials()->set_access_key_id(v.S3->AccessKeyID);
        s3->mutable_credentials()->set_secret_access_key(v.S3->SecretAccessKey);
        s3->mutable_credentials()->set_session_token(v.S3->SessionToken);
      }
    } else {
      m->set_source(v.Source);
    }
  }
  // init refuses inline values together with a registry secret, so after init the version copied
  // in this branch is empty. The other branch sends the version alone.
  if (!r.RegistryUsername.empty() || !r.RegistryPassword.empty()) {
    auto* c = spec.mutable_registry_credentials();
    c->set_username(r.RegistryUsername);
    c->set_password(r.RegistryPassword);
    c->set_vaultcrate_secret_version(r.registrySecretVersion);
  } else if (!r.registrySecretVersion.empty()) {
    spec.mutable_registry_credentials()->set_vaultcrate_secret_version(r.registrySecretVersion);
  }
  for (const FileInjection& f : r.files) {
    auto* m = spec.add_injected_files();
    m->set_container_path(f.ContainerPath);
    m->set_content(f.Content);
  }
  spec.set_image(r.Image);
  spec.set_platform(r.Platform);
  spec.set_preset(r.Preset);
  spec.set_shm_size_bytes(r.shmSizeBytes);
  spec.mutable_disk()->set_type(::tarvix::compute::v1::DiskSpec_DiskType_NETWORK_SSD);
  spec.mutable_disk()->set_size_bytes(r.diskSizeBytes);
  spec.set_subnet_id(r.SubnetID);
  // An endpoint follows --public. A job has no such flag and gets a public address exactly when it
  // has SSH keys, since they would be of no use without a way in.
  spec.set_public_ip(r.Endpoint ? r.Public : !r.SSHKeyStrings.empty());
  for (const auto& k : r.SSHKeyStrings) spec.add_ssh_authorized_keys(k);
  spec.set_preemptible(r.Preemptible);
  // validatePricingModel lets at most one option through, so the order of the branches does not
  // matter. With none given, the field stays unset.
  if (r.OnDemand) {
    spec.mutable_pricing_model()->mutable_on_demand();
  } else if (r.FollowsSpotPrice) {
    spec.mutable_pricing_model()->mutable_follows_spot_price();
  } else if (!r.SpotPricingPolicyID.empty()) {
    spec.mutable_pricing_model()->mutable_spot_pricing_policy()->set_id(r.SpotPricingPolicyID);
  }
  // Sent as the user typed them, and just when given; the service receives either a selector or
  // the platform and preset set above.
  if (!r.GPU.empty()) spec.add_gpu(r.GPU);
  if (!r.CPU.empty()) spec.add_cpu(r.CPU);
  return Error();
}

// Fills the part both request types share. It sits outside fillSpec because metadata and dry_run
// belong to the request, not to its spec.
template <class Request>
void fillMetadata(const RunImpl& r, Request& req, bool dryRun) {
  auto* md = req.mutable_metadata();
  md->set_parent_id(r.ParentID);
  md->set_name(r.Name);
  for (const auto& [k, v] : r.Labels) (*md->mutable_labels())[k] = v;
  req.set_dry_run(dryRun);
}

}  // namespace

// Builds the request from resolved fields without calling any service. The concrete type depends
// on Endpoint alone, and Create relies on this when it casts the result back.
Result<std::unique_ptr<google::protobuf::Message>> RunImpl::proto(bool dryRun) const {
  if (Endpoint) {
    auto req = std::make_unique<pb::CreateEndpointRequest>();
    fillMetadata(*this, *req, dryRun);
    auto* spec = req->mutable_spec();
    if (Error err = fillSpec(*this, *spec)) return err;
    // init has refused a token together with a token secret, so this order hides no conflict. With
    // neither, the request carries no authentication fields.
    if (!Token.empty()) {
      spec->set_auth_token(Token);
    } else if (tokenSecretRef) {
      spec->mutable_auth_token_vaultcrate_secret()->set_secret_id(tokenSecretRef->SecretID);
      spec->mutable_auth_token_vaultcrate_secret()->set_version_id(tokenSecretRef->VersionID);
    }
    return std::unique_ptr<google::protobuf::Message>(std::move(req));
  }
  auto req = std::make_unique<pb::CreateJobRequest>();
  fillMetadata(*this, *req, dryRun);
  auto* spec = req->mutable_spec();
  if (Error err = fillSpec(*this, *spec)) return err;
  spec->set_restart_attempts(restartAttempts);
  // The protobuf duration wants whole seconds and the remaining nanoseconds apart: 90.5 seconds
  // becomes 90 and 500000000. The remainder is below one second, so it fits into 32 bits.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(Timeout);
  spec->mutable_timeout()->set_seconds(secs.count());
  spec->mutable_timeout()->set_nanos(static_cast<int32_t>((Timeout - secs).count()));
  return std::unique_ptr<google::protobuf::Message>(std::move(req));
}

// ------------------------------------------------------------ submission

bool formatGiven(Command& cmd) {
  // Tells a --format the user typed from a default value. The flag lives on the root command, and
  // when it is missing the answer is false.
  auto flag = cmd.Root()->PersistentFlags().Lookup("format");
  return flag && flag->changed;
}

std::string formatKind() {
  const auto& f = cli::GlobalFlags().Format;
  // Falls back to "yaml" when no format object exists, so callers also ask formatGiven before they
  // treat the output as structured.
  return f ? f->Kind() : "yaml";
}

Error printFormatted(Command& cmd, const google::protobuf::Message& message) {
  auto text = output::MarshalOutput(message, false);
  if (!text.ok()) return text.error();
  output::Printf(cmd, "{}", *text);
  return Error();
}

// The kinds a program is likely to parse. Create and CreateCmd use this to keep plain text out of
// standard output.
bool structuredKind(const std::string& kind) { return kind == "json" || kind == "yaml" || kind == "jsonpath"; }

Error printSubmissionResult(Command& cmd, const operations::Operation& op) {
  auto raw = op.Raw();
  // An operation without a raw message prints as empty text, not as an error.
  auto text = raw ? output::MarshalOutput(*raw, false) : Result<std::string>(std::string());
  if (!text.ok()) return text.error();
  if (Error err = cmd.OutOrStdout()->Write(*text)) {
    return clierrors::NewInternalError(errors::Wrap(err, "print submission result"));
  }
  return Error();
}

namespace {

Result<std::shared_ptr<google::protobuf::Message>> getResource(const Context& ctx, const std::shared_ptr<iface::SDK>& sdk,
                                                               bool endpoint, const std::string& id) {
  // Both branches return the base message type, so callers must cast by the same endpoint value
  // they passed in.
  if (endpoint) {
    pb::GetEndpointRequest req;
    req.set_id(id);
    auto got = services::ai::v1::Services(sdk).Endpoint()->Get(ctx, req);
    if (!got.ok()) return clierrors::NewExtraCallError(got.error());
    return std::shared_ptr<google::protobuf::Message>(std::make_shared<pb::Endpoint>(std::move(got).value()));
  }
  pb::GetJobRequest req;
  req.set_id(id);
  auto got = services::ai::v1::Services(sdk).Job()->Get(ctx, req);
  if (!got.ok()) return clierrors::NewExtraCallError(got.error());
  return std::shared_ptr<google::protobuf::Message>(std::make_shared<pb::Job>(std::move(got).value()));
}

}  // namespace

Result<std::shared_ptr<google::protobuf::Message>> RunImpl::Create(const Context& ctx, Command& cmd, bool dryRun) {
  // Sends the request and, unless told not to, waits for the result. A null pointer without an
  // error means there is no resource to show, which is the case for a dry run and for --async.
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  std::shared_ptr<iface::SDK> sdk = (*deps)->SDK;
  auto req = proto(dryRun);
  if (!req.ok()) return clierrors::NewExtraCallError(req.error());

  // A placeholder that one of the two branches below always overwrites.
  Result<std::shared_ptr<operations::Operation>> op = Error();
  if (Endpoint) {
    // Printed before the request is sent, so the user has the token even if the wait fails later.
    // A dry run skips this, as no endpoint will exist to use it.
    if (!dryRun && tokenGenerated) {
      // The token is shown this once, so that the user can keep it: it
      // passes standard error without the gate that hides held secrets.
      (void)output::WriterPrintln(*io::UnfilteredStderr(), "Token: " + Token);
    }
    op = services::ai::v1::Services(sdk).Endpoint()->Create(ctx, static_cast<pb::CreateEndpointRequest&>(**req));
  } else {
    op = services::ai::v1::Services(sdk).Job()->Create(ctx, static_cast<pb::CreateJobRequest&>(**req));
  }
  if (!op.ok()) return op.error();
  // Validation ends here: the service accepted the request, and there is no operation to follow.
  if (dryRun) return std::shared_ptr<google::protobuf::Message>();

  const bool given = formatGiven(cmd);
  const std::string kindName = formatKind();
  // given is needed because formatKind answers "yaml" even when no format was chosen. Without it,
  // every --async run would print the raw operation.
  const bool structuredAsync = Async && given && structuredKind(kindName);
  // A job run with json or yaml stays silent until the resource is printed. jsonpath is not
  // included, so such a run still shows its ID and progress on standard error.
  const bool quietJob = !Endpoint && !Async && given && (kindName == "json" || kindName == "yaml");
  const std::string id = (*op)->ResourceID();
  const std::string title = Endpoint ? "Endpoint" : "Job";
  if (!id.empty() && !quietJob) {
    // The ID goes to standard error whenever standard output will hold formatted data: `--async
    // --format json` and a waiting `--format jsonpath` use standard error, a plain run or a plain
    // `--async` uses standard output.
    auto w = (structuredAsync || (given && !Async)) ? cmd.ErrOrStderr() : cmd.OutOrStdout();
    if (Error err = output::WriterPrintln(*w, fmt::format("{} ID: {}", title, id))) {
      return clierrors::NewInternalError(errors::Wrap(err, "print " + kind() + " ID"));
    }
  }
  if (!Async) {
    std::shared_ptr<io::Writer> progress = quietJob ? io::Discard() : cmd.ErrOrStderr();
    auto res = finishCreate(ctx, cmd, *op, progress, given);
    // The quiet mode held the ID back, so it is given now: the job may exist although waiting for
    // it failed, and the user needs the ID to find it.
    if (!res.ok() && quietJob && !id.empty()) (void)output::WriterPrintln(*cmd.ErrOrStderr(), "Job ID: " + id);
    return res;
  }
  // With --async the ID is all the user can follow the resource by, so a missing one is an error
  // here. The waiting path takes the ID from the finished operation instead.
  if (id.empty()) {
    return clierrors::NewInternalError(errors::New(kind() + " create operation did not return resource ID"));
  }
  // An operation can be finished already when it comes back. Its failure must be reported then, as
  // nobody will wait for it later.
  if ((*op)->Done()) {
    if (Error err = operations::NewError(*op)) return err;
  }
  if (structuredAsync) {
    if (Error err = printSubmissionResult(cmd, **op)) return err;
  }
  return std::shared_ptr<google::protobuf::Message>();
}

Result<std::shared_ptr<google::protobuf::Message>> RunImpl::finishCreate(const Context& ctx, Command& cmd,
                                                                         std::shared_ptr<operations::Operation> op,
                                                                         std::shared_ptr<io::Writer> progress,
                                                                         bool given) {
  operationwait::WaitOptions options;
  options.writer = std::move(progress);
  // Blocks until the operation ends, reporting progress to the writer chosen by Create, which
  // discards it for quiet jobs.
  auto done = operationwait::WaitWithProgress(ctx, op, options);
  if (!done.ok()) return done.error();
  // The ID is taken from the finished operation, then parsed and serialized again, so the lookup
  // and the suggested commands use the same spelling.
  auto parts = parseTvid((*done)->ResourceID());
  if (!parts.ok()) return parts.error();
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  const std::string id = parts->Serialize();
  auto resource = getResource(ctx, (*deps)->SDK, Endpoint, id);
  if (!resource.ok()) return resource.error();
  // With any --format typed, standard output gets the resource and nothing else; the success line
  // and the suggested commands below are for people.
  if (given) {
    auto text = output::MarshalOutput(**resource, false);
    if (!text.ok()) return text.error();
    (void)cmd.OutOrStdout()->Write(*text);
    return resource;
  }
  const std::string title = Endpoint ? "Endpoint" : "Job";
  if (Error err = output::WriterPrintln(*cmd.OutOrStdout(), title + " created successfully.")) {
    return clierrors::NewInternalError(errors::Wrap(err, "print " + kind() + " create success"));
  }
  // One point in time for the whole printout, so that times shown relative to now agree with each
  // other.
  const auto now = Clock::now();
  if (Endpoint) {
    printEndpoint(cmd, static_cast<const pb::Endpoint&>(**resource), now);
  } else {
    printJob(cmd, static_cast<const pb::Job&>(**resource), now);
  }
  printUsefulCommands(*cmd.OutOrStdout(), kind(), id, ParentID, true);
  return resource;
}

// structured must be true only when a format object exists, because it is dereferenced below.
// CreateCmd passes true after formatGiven has confirmed the flag was typed.
Error RunImpl::printValidationResult(Command& cmd, bool structured) const {
  if (structured) {
    // An ordered object keeps the fields in this order in the output; the plain json type would
    // sort them by key.
    nlohmann::ordered_json record = {{"valid", true}, {"resource_created", false}, {"resource_kind", kind()}};
    auto text = output::MarshalOutput(record, false, *cli::GlobalFlags().Format);
    if (!text.ok()) return text.error();
    std::string body = *text;
    // Some formats may come back without a final newline; one is added so that the output always
    // ends a line.
    if (!body.ends_with("\n")) body += "\n";
    return clierrors::NewInternalError(cmd.OutOrStdout()->Write(body));
  }
  return output::WriterPrintln(*cmd.OutOrStdout(), std::string(Endpoint ? "Endpoint" : "Job") +
                                                       " validation succeeded; no resource was created.");
}

// ---------------------------------------------------------------- command

command::CommandPtr CreateCmd(bool endpoint) {
  // Shared by the two callbacks below, which keep it alive as long as the command. The flags write
  // into this object and runE reads it.
  auto impl = std::make_shared<RunImpl>(endpoint);
  auto cmd = Command::New();
  cmd->use = "create";
  cmd->shortDesc = endpoint ? "Creates an endpoint." : "Creates a job.";
  cli::MarkMadeFromFlags(*cmd);
  cmd->longDesc = impl->staticCreateLongDescription();
  cmd->args = command::NoArgs();
  // Fenced, so that the command line is shown as written.
  cmd->example = std::string("```\n# Replace IMAGE with your container image reference.\n") +
                 (endpoint ? "{{ .CLIName }} ai endpoint create --image IMAGE --container-port 8080 --gpu h100"
                           : "{{ .CLIName }} ai job create --image IMAGE --gpu h100") +
                 "\n```";
  // The flags are built when the command is first needed, not while the whole tree is put
  // together. They must be added before the conflicts are marked, since the groups refer to them
  // by name.
  cmd->SetLazyInit([impl](Command& self) {
    self.Flags().AddFlagSet(impl->NewFlagSet());
    markHardwareSelectorConflicts(self, true);
  });
  cmd->runE = [impl](Command& c, const command::Args&) -> Error {
    if (c.Flags().Changed("registry-password")) warnRegistryPassword(c);
    // The order is fixed: selectors are checked while an empty value can still be told from an
    // absent one, then init fills in defaults, then Create reads them. Errors up to init get the
    // init decoration, later ones the runtime decoration.
    if (Error err = impl->configureCreateSelectors(c.Flags())) return impl->decorateStaticCreateInitError(err);
    const Context& ctx = c.GetContext();
    if (Error err = impl->init(ctx, true)) return impl->decorateStaticCreateInitError(err);
    // Either --dry-run or the assistant's validate-only mode is enough. The full init still runs,
    // so secrets, files and presets are checked as for a real create.
    const bool validateOnly = impl->DryRun || aiassistant::IsValidateOnly();
    if (validateOnly) {
      auto res = impl->Create(ctx, c, true);
      if (!res.ok()) return impl->decorateStaticCreateRuntimeError(c, res.error());
      // Asking for both conditions means that a plain dry run prints a sentence, while `--dry-run
      // --format json` prints a record with valid set to true.
      return impl->printValidationResult(c, formatGiven(c) && structuredKind(formatKind()));
    }
    auto res = impl->Create(ctx, c, false);
    if (!res.ok()) return impl->decorateStaticCreateRuntimeError(c, res.error());
    return Error();
  };
  return cmd;
}

}  // namespace tarvix::ai
