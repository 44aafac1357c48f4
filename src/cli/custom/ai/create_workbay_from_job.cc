// Rerunbench: the Workbay that `ai workbay create --from-job` prepares from a
// failed job.
#include <fmt/format.h>

#include <set>
#include <unordered_map>

#include "base/fs/path.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create_workbay.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/quantity.h"
#include "cli/custom/ai/rerunbench_scripts.h"
#include "cli/errors/kinds.h"
#include "cli/output/marshal/marshal.h"
#include "sdk/proto/redact/log_value.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/services.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"

namespace tarvix::ai {

namespace {


// A text as %q writes it: in double quotes, with escapes where needed.

constexpr std::string_view kRerunbenchDirectoryBase = "/tarvix-rerunbench";
constexpr std::string_view kWorkspaceBase = "/tarvix-workbay-workspace";
constexpr std::string_view kRerunbenchNameSuffix = "-rerunbench-";
constexpr size_t kRandomSuffixLength = 10;
constexpr int kFirstRoutePort = 8888;

// The n-th candidate of a path search: the base, then base-1, base-2, ...
std::string candidate(std::string_view base, int n) {
  if (n == 0) return std::string(base);
  return fmt::format("{}-{}", base, n);
}



int effectiveHostPort(const Port& p) { return p.HostPort != 0 ? p.HostPort : p.ContainerPort; }

// containerPathsOverlap of two non-empty cleaned paths.
bool cleanPathsOverlap(const std::string& x, const std::string& y) {
  if (x == y || x == "/" || y == "/") return true;
  const std::string& shorter = x.size() < y.size() ? x : y;
  const std::string& longer = x.size() < y.size() ? y : x;
  return longer.size() > shorter.size() && longer.compare(0, shorter.size(), shorter) == 0 &&
         longer[shorter.size()] == '/';
}

}  // namespace

bool containerPathsOverlap(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  return cleanPathsOverlap(fs::Clean(a), fs::Clean(b));
}

std::optional<pathConflict> workspacePathConflict(std::string_view workspace, const std::vector<Volume>& volumes,
                                                  const std::vector<FileInjection>& files) {
  for (const Volume& v : volumes) {
    if (containerPathsOverlap(workspace, v.ContainerPath)) return pathConflict{v.ContainerPath, "volume path"};
  }
  for (const FileInjection& f : files) {
    if (containerPathsOverlap(workspace, f.ContainerPath)) return pathConflict{f.ContainerPath, "injected file path"};
  }
  return std::nullopt;
}

Result<std::string> availableRerunbenchDirectory(const std::vector<Volume>& volumes,
                                                 const std::vector<FileInjection>& files,
                                                 std::string_view workspace) {
  for (const Volume& v : volumes) {
    if (fs::Clean(v.ContainerPath) == "/") return clierrors::InvalidArgument("a Workbay volume cannot be mounted at the container root");
  }
  for (const FileInjection& f : files) {
    if (fs::Clean(f.ContainerPath) == "/") return clierrors::InvalidArgument("an injected file cannot target the container root");
  }
  // A workspace at the root overlaps every candidate: the search could never
  // end, so it is refused before it starts.
  if (!workspace.empty() && fs::Clean(workspace) == "/") {
    return clierrors::InvalidArgument(fmt::format("workspace path {} overlaps every Rerunbench path; choose a non-overlapping "
                               "absolute path",
                               text::Quote(workspace)));
  }
  // The paths in the way, cleaned once for the whole search.
  std::vector<std::string> taken;
  if (!workspace.empty()) taken.push_back(fs::Clean(workspace));
  for (const Volume& v : volumes) {
    if (!v.ContainerPath.empty()) taken.push_back(fs::Clean(v.ContainerPath));
  }
  for (const FileInjection& f : files) {
    if (!f.ContainerPath.empty()) taken.push_back(fs::Clean(f.ContainerPath));
  }
  for (int n = 0; n < kMaxPathCandidates; ++n) {
    const std::string dir = candidate(kRerunbenchDirectoryBase, n);
    bool free = true;
    for (std::string_view name : {kFailureFile, kRerunManifestFile, kOriginalCommandFile, kHelperFile}) {
      const std::string path = fs::Join(dir, name);
      for (const std::string& t : taken) free = free && !cleanPathsOverlap(path, t);
    }
    if (free) return dir;
  }
  return clierrors::InvalidArgument(fmt::format("no free Rerunbench directory among the first {} candidates of {}",
                             kMaxPathCandidates, text::Quote(kRerunbenchDirectoryBase)));
}

std::vector<FileInjection> mergeFileInjections(const std::vector<FileInjection>& base,
                                               const std::vector<FileInjection>& added) {
  std::vector<FileInjection> out = base;
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < out.size(); ++i) index.emplace(fs::Clean(out[i].ContainerPath), i);
  for (const FileInjection& f : added) {
    const std::string key = fs::Clean(f.ContainerPath);
    auto it = index.find(key);
    if (it != index.end()) {
      out[it->second] = f;
      continue;
    }
    index.emplace(key, out.size());
    out.push_back(f);
  }
  return out;
}

std::string rerunbenchNamePrefix(const v1::Job& job) {
  std::string base(text::TrimSpace(job.metadata().name()));
  if (base.empty()) base = job.metadata().id();
  const size_t room = kResourceNameLimit - kRerunbenchNameSuffix.size() - kRandomSuffixLength;
  return text::TruncateUTF8Bytes(base, room) + std::string(kRerunbenchNameSuffix);
}

Result<std::string> jobPortProtocol(int protocol) {
  switch (protocol) {
    case v1::JobSpec::Port::PROTOCOL_UNSPECIFIED:
    case v1::JobSpec::Port::HTTP:
      return std::string("http");
    case v1::JobSpec::Port::TCP:
      return std::string("tcp");
    case v1::JobSpec::Port::UDP:
      return std::string("udp");
  }
  const auto* value = v1::JobSpec::Port::Protocol_descriptor()->FindValueByNumber(protocol);
  return clierrors::InvalidArgument(fmt::format("source job uses unsupported port protocol {}",
                             value != nullptr ? value->name() : std::to_string(protocol)));
}

Result<Volume> volumeFromJob(const v1::JobSpec::VolumeMount& mount) {
  Volume v;
  v.Source = mount.source();
  v.SourcePath = mount.source_path();
  v.ContainerPath = mount.container_path();
  v.Mode = mount.mode() == v1::JobSpec::VolumeMount::READ_ONLY ? "ro" : "rw";
  if (!mount.has_s3_config()) return v;
  const auto& s3 = mount.s3_config();
  if (s3.has_credentials()) {
    return clierrors::InvalidArgument(fmt::format("source job S3 volume {} uses inline credentials that cannot be copied safely to a "
                               "Workbay. Migrate the credentials to a KeyHoard secret",
                               text::Quote(mount.container_path())));
  }
  auto config = std::make_shared<S3Config>();
  config->Bucket = mount.source();
  if (config->Bucket.size() > 4 && config->Bucket.starts_with("s3://")) config->Bucket.erase(0, 5);
  config->Endpoint = s3.endpoint();
  config->Region = s3.region();
  config->VaultCrateSecretID = s3.vaultcrate_secret().secret_id();
  config->VaultCrateSecretVersionID = s3.vaultcrate_secret().version_id();
  v.S3 = std::move(config);
  return v;
}

Result<std::shared_ptr<v1::Job>> workbayRunImpl::resolveFromJob(const Context& ctx, const cli::Deps& deps) {
  if (FromJobID.empty()) return clierrors::InvalidArgument("--from-job value is required");
  auto client = services::ai::v1::Services(deps.SDK).Job();
  v1::GetJobRequest request;
  request.set_id(FromJobID);
  auto job = client->Get(ctx, request);
  if (!job.ok()) {
    return clierrors::NewExtraCallError(errors::Wrap(job.error(), fmt::format("get source job {}", text::Quote(FromJobID))));
  }
  if (!job->has_status() || job->status().state() != v1::JobStatus::FAILED) {
    return clierrors::InvalidArgument(fmt::format("job {} is not failed", text::Quote(FromJobID)));
  }
  // The default view leaves out file contents and masks plain values: read
  // again with the view that carries them when the copy needs them.
  bool needsSecrets = job->spec().injected_files_size() > 0;
  for (const auto& e : job->spec().environment_variables()) needsSecrets = needsSecrets || !e.has_vaultcrate_secret();
  if (!needsSecrets) return std::make_shared<v1::Job>(std::move(*job));
  request.set_view(v1::GetJobRequest::SECRET);
  auto secret = client->Get(ctx, request);
  if (!secret.ok()) {
    return clierrors::NewExtraCallError(errors::Wrap(
        secret.error(), fmt::format("get sensitive configuration from source job {} using SECRET view (requires "
                                    "resource.aijob.getSensitiveData)",
                                    text::Quote(FromJobID))));
  }
  return std::make_shared<v1::Job>(std::move(*secret));
}

Error workbayRunImpl::applyFromJob(const v1::Job& job) {
  if (!job.has_spec()) return clierrors::InvalidArgument(fmt::format("source job {} has no specification", text::Quote(job.metadata().id())));
  const v1::JobSpec& spec = job.spec();
  const bool imageGiven = !Image.empty();
  const bool noSelector = GPU.empty() && CPU.empty();

  if (ParentID.empty()) ParentID = job.metadata().parent_id();
  if (Image.empty()) Image = spec.image();
  if (WorkingDir.empty()) WorkingDir = spec.working_dir();
  if (noSelector && Platform.empty()) Platform = spec.platform();
  if (noSelector && Preset.empty()) Preset = spec.preset();
  if (ShmSizeString.empty() && spec.shm_size_bytes() > 0) ShmSizeString = FormatBinaryQuantity(spec.shm_size_bytes());
  if (spec.has_disk()) {
    if (DiskSizeString.empty() && spec.disk().size_bytes() > 0) {
      DiskSizeString = FormatBinaryQuantity(spec.disk().size_bytes());
    }
    diskType = spec.disk().type();
  }
  if (SubnetID.empty() && Region.empty()) SubnetID = spec.subnet_id();
  if (!publicGiven) Public = spec.public_ip();
  if (SSHKeyStrings.empty()) SSHKeyStrings.assign(spec.ssh_authorized_keys().begin(), spec.ssh_authorized_keys().end());

  if (EnvStrings.empty() && EnvSecretStrings.empty()) {
    for (const auto& e : spec.environment_variables()) {
      Env env{e.name(), e.value(), std::nullopt};
      if (e.has_vaultcrate_secret()) {
        env.VaultCrateSecret = VaultCrateSecretRef{e.vaultcrate_secret().secret_id(), e.vaultcrate_secret().version_id()};
      }
      envs.push_back(std::move(env));
    }
  }
  if (ContainerPortStrings.empty()) {
    for (const auto& p : spec.ports()) {
      auto protocol = jobPortProtocol(p.protocol());
      if (!protocol.ok()) return protocol.error();
      ports.push_back(Port{p.container_port(), p.host_port(), *protocol});
    }
  }
  if (VolumeStrings.empty()) {
    for (const auto& m : spec.volumes()) {
      if (!Region.empty() && m.source().starts_with("computefilesystem-")) {
        return clierrors::InvalidArgument(fmt::format("cannot inherit filesystem {} in region {}. Use --volume to select "
                                   "compatible volumes",
                                   text::Quote(m.source()), text::Quote(Region)));
      }
      auto v = volumeFromJob(m);
      if (!v.ok()) return v.error();
      volumes.push_back(std::move(*v));
    }
  }
  for (const auto& f : spec.injected_files()) {
    if (f.content().empty()) {
      return clierrors::InvalidArgument(fmt::format("source Job injected file {} has no retrievable content; ensure "
                                 "resource.aijob.getSensitiveData is granted",
                                 text::Quote(f.container_path())));
    }
    files.push_back(FileInjection{f.container_path(), f.content()});
  }
  if (RegistrySecret.empty() && !imageGiven && spec.has_registry_credentials()) {
    const auto& creds = spec.registry_credentials();
    if (!creds.vaultcrate_secret_version().empty()) {
      registrySecretVersion = creds.vaultcrate_secret_version();
    } else if (!creds.username().empty() || !creds.password().empty()) {
      return clierrors::InvalidArgument(fmt::format("source job {} uses inline registry credentials, which cannot be copied safely "
                                 "to a Workbay; use --registry-secret",
                                 text::Quote(job.metadata().id())));
    }
  }
  return Error();
}

void workbayRunImpl::resolveRerunbenchRoute() {
  if (PrimaryRoutePort != 0) return;
  for (const Port& p : ports) {
    if (IsHTTP(p.Protocol)) {
      PrimaryRoutePort = p.ContainerPort;
      return;
    }
  }
  std::set<int> used;
  for (const Port& p : ports) {
    used.insert(p.ContainerPort);
    used.insert(effectiveHostPort(p));
  }
  int route = kFirstRoutePort;
  for (int port = kFirstRoutePort; port <= 65535; ++port) {
    if (!used.contains(port)) {
      route = port;
      break;
    }
  }
  PrimaryRoutePort = route;
  ports.push_back(Port{route, route, "http"});
}

Error workbayRunImpl::resolveRerunbenchWorkspacePath(bool workspacePathGiven) {
  auto conflict = workspacePathConflict(WorkspacePath, volumes, files);
  if (!conflict) return Error();
  if (workspacePathGiven) {
    return clierrors::InvalidArgument(fmt::format("--workspace-path {} overlaps {} {}; choose a non-overlapping absolute path",
                               text::Quote(WorkspacePath), conflict->kind, text::Quote(conflict->path)));
  }
  for (int n = 0; n < kMaxPathCandidates; ++n) {
    const std::string path = candidate(kWorkspaceBase, n);
    if (!workspacePathConflict(path, volumes, files)) {
      WorkspacePath = path;
      return Error();
    }
    for (const Volume& v : volumes) {
      if (fs::Clean(v.ContainerPath) == "/") {
        return clierrors::InvalidArgument(fmt::format("source Job volume {} leaves no valid path for the Workbay workspace",
                                   text::Quote(v.ContainerPath)));
      }
    }
    for (const FileInjection& f : files) {
      if (fs::Clean(f.ContainerPath) == "/") {
        return clierrors::InvalidArgument(fmt::format("injected file path {} leaves no valid path for the Workbay workspace",
                                   text::Quote(f.ContainerPath)));
      }
    }
  }
  return clierrors::InvalidArgument(fmt::format("no free Workbay workspace path among the first {} candidates of {}",
                             kMaxPathCandidates, text::Quote(kWorkspaceBase)));
}

Result<std::vector<FileInjection>> rerunbenchFiles(const v1::Job& job, std::string_view directory,
                                                   std::string_view workspace) {
  v1::Job failure = job;
  failure.clear_spec();
  auto failureJSON = marshal::marshalJSON(failure, false);
  if (!failureJSON.ok()) {
    return clierrors::NewInternalError(errors::Wrap(failureJSON.error(), "serialize source job failure details"));
  }

  // The manifest carries the spec as the log would show it: no variable
  // value, S3 key, registry password or file content leaves the job.
  v1::CreateJobRequest manifest;
  manifest.mutable_metadata()->set_parent_id(job.metadata().parent_id());
  manifest.mutable_metadata()->set_name(job.metadata().name() + "-rerun");
  if (job.has_spec()) {
    auto redacted = redact::RedactedMessage::Of(job.spec());
    manifest.mutable_spec()->CopyFrom(*redacted->message());
  }
  auto manifestJSON = marshal::marshalJSON(manifest, false);
  if (!manifestJSON.ok()) {
    return clierrors::NewInternalError(errors::Wrap(manifestJSON.error(), "serialize sanitized rerun manifest"));
  }

  auto command = rerunbenchCommandFile(job.has_spec() ? &job.spec() : nullptr);
  if (!command.ok()) return command.error();

  std::vector<FileInjection> out = {
      {fs::Join(directory, kFailureFile), std::move(*failureJSON)},
      {fs::Join(directory, kRerunManifestFile), std::move(*manifestJSON)},
      {fs::Join(directory, kOriginalCommandFile), std::move(*command)},
      {fs::Join(directory, kHelperFile), rerunbenchHelper(workspace, directory)},
  };
  for (const FileInjection& f : out) {
    if (static_cast<int64_t>(f.Content.size()) > kInjectedFileLimit) {
      return clierrors::InvalidArgument(fmt::format("generated Rerunbench file {} is {} bytes, exceeds the {} byte injected-file "
                                 "limit",
                                 text::Quote(f.ContainerPath), f.Content.size(), kInjectedFileLimit));
    }
  }
  return out;
}

Error workbayRunImpl::addRerunbenchFiles() {
  auto dir = availableRerunbenchDirectory(volumes, files, WorkspacePath);
  if (!dir.ok()) return dir.error();
  rerunbenchDirectory = *dir;
  auto generated = rerunbenchFiles(*sourceJob, rerunbenchDirectory, WorkspacePath);
  if (!generated.ok()) return generated.error();
  const size_t total = files.size() + generated->size();
  if (total > kMaxWorkbayInjectedFiles) {
    return clierrors::InvalidArgument(fmt::format("source Job and Rerunbench require {} injected files, but a Workbay supports at most {}",
                               total, kMaxWorkbayInjectedFiles));
  }
  files.insert(files.end(), generated->begin(), generated->end());
  if (ContainerCommand.empty() && ContainerArgs.empty()) {
    ContainerCommand = "sh";
    ContainerArgs = rerunbenchBootstrapArgs(WorkspacePath, rerunbenchDirectory);
  }
  return Error();
}

std::string rerunbenchSummary(const v1::Job& job, std::string_view workspace, std::string_view directory) {
  const std::string editable = rerunbenchEditableDirectory(workspace);
  return fmt::format(
      "Rerunbench source Job: {}\nPersistent workspace: {}\nOriginal command: {}\nEditable command: {}\nFailure "
      "details: {}\nSanitized rerun baseline: {}\nEditable rerun manifest: {}\nRun editable command after SSH: sh {} "
      "run\n",
      job.metadata().id(), workspace, fs::Join(directory, kOriginalCommandFile),
      fs::Join(editable, kEditableCommandFile), fs::Join(directory, kFailureFile),
      fs::Join(directory, kRerunManifestFile), fs::Join(editable, kRerunManifestFile), fs::Join(directory, kHelperFile));
}

}  // namespace tarvix::ai
