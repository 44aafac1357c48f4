// `ai workbay create`: flags, resolution into a CreateWorkbayRequest,
// submission and output; and the grafting of the Workbay commands.
#include "cli/custom/ai/create_workbay.h"

#include <fmt/format.h>
#include <google/protobuf/struct.pb.h>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/aiassistant/assistant_env.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/cmd.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/quantity.h"
#include "cli/custom/ai/ssh.h"
#include "cli/custom/ai/workbay_view.h"
#include "cli/errors/kinds.h"
#include "cli/flags/string_to_string_flag.h"
#include "cli/api/engine/handles.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/operationwait/wait.h"
#include "cli/msp/common/logs.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/operations/operation.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "sdk/services/tarvix/ai/v1/workbay_service.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/workbay.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"

namespace tarvix::ai {

namespace {

using command::Command;

// An invalid-argument error with the given text that still wraps cause.



}  // namespace

// ---------------------------------------------------------------- flags

command::FlagSet workbayRunImpl::NewFlagSet() {
  // Flags are bound to the run object's own members, so parsing the command line writes straight
  // into the fields that Init later checks and completes. Sorting is off so that help can keep
  // this declaration order, which groups related flags.
  command::FlagSet fs("create");
  fs.sortFlags = false;
  fs.StringVar(&FromJobID, "from-job", "", "", "Create a debugging Workbay using the configuration of a failed Job.");
  fs.StringVar(&ParentID, "parent-id", "", "", "Parent ID (if not specified, it will be taken from the CLI profile)");
  fs.StringVar(&Name, "name", "", "", "Workbay name");
  fs.Var(std::make_shared<flags::StringToStringFlag>(&Labels), "labels", "",
         "Resource labels in KEY=VALUE format. Separate labels with commas, or repeat this flag.");
  fs.StringVar(&Image, "image", "", "",
               "Container image reference in registry/path:tag or registry/path@digest format. Mutually exclusive with "
               "--template. With --from-job, this flag disables registry credential inheritance. Use "
               "--registry-secret when the new image requires authentication.");
  fs.StringVar(&ContainerCommand, "container-command", "", "",
               "Override container entrypoint command. Not allowed with --template.");
  fs.StringVar(&ContainerArgs, "args", "", "", "Override container arguments. Not allowed with --template.");
  fs.StringVar(&WorkingDir, "working-dir", "", "", "Working directory (absolute path). Not allowed with --template.");
  // The repeatable flags are kept as raw strings here and parsed during Init, where a bad item can
  // be reported together with its text or its position.
  fs.StringArrayVar(&ContainerPortStrings, "container-port", "", {}, "Container port to expose (repeatable)");
  fs.StringArrayVar(&EnvStrings, "env", "", {}, "Environment variable in KEY=VALUE format (repeatable)");
  fs.StringArrayVar(&EnvSecretStrings, "env-secret", "", {},
                    "Set an environment variable from KeyHoard in KEY=SECRET_SELECTOR format. Repeat this flag for "
                    "each variable. SECRET_SELECTOR can be a secret name, secret ID, version ID, or "
                    "SECRET_ID@VERSION_ID");
  fs.StringArrayVar(&VolumeStrings, "volume", "", {},
                    "Extra volume mount in SOURCE:CONTAINER_PATH[:MODE] or "
                    "s3://BUCKET:/container_path[:MODE:PROFILE@SECRET_SELECTOR] format (repeatable). MODE is rw or "
                    "ro. The default is rw. S3 volumes require a KeyHoard secret selector. Use a mount path that does "
                    "not overlap the workspace path.");
  fs.StringArrayVar(&InjectFileStrings, "inject-file", "", {},
                    "Inject a local config file into the container at LOCAL_PATH:CONTAINER_PATH (repeatable). "
                    "CONTAINER_PATH must be an absolute path; the file is read-only inside the container and limited "
                    "to 64 KiB");
  fs.StringVar(&ShmSizeString, "shm-size", "", "",
               "Size of /dev/shm (e.g., 64Mi, 1Gi), default - 16Gi for GPU platforms, 0 for CPU");
  fs.StringArrayVar(&SSHKeyStrings, "ssh-key", "", {},
                    "Public key authorized for SSH access to the Workbay (repeatable)");
  fs.StringVar(&RegistrySecret, "registry-secret", "", "",
               "KeyHoard secret selector with REGISTRY_USERNAME and REGISTRY_PASSWORD payload keys. Selector can be "
               "a secret name, secret ID, version ID, or SECRET_ID@VERSION_ID");
  fs.StringVar(&Platform, "platform", "", "",
               "Platform of compute resources (e.g. gpu-h100-sxm), default is gpu-h100-sxm in eu-north1 and "
               "gpu-h200-sxm elsewhere. Will be deprecated soon; use --gpu or --cpu.");
  fs.StringVar(&Preset, "preset", "", "",
               "Preset for selected platform, default is the minimum available preset for the platform. Will be "
               "deprecated soon; use --gpu or --cpu.");
  fs.StringVar(&GPU, "gpu", "", "",
               "GPU model and optional count, such as h100:8. Use instead of --platform and --preset.");
  fs.StringVar(&CPU, "cpu", "", "", "CPU family and vCPU count, such as amd:16. Use instead of --platform and --preset.");
  fs.StringVar(&DiskSizeString, "disk-size", "", "",
               "Workbay disk size shared by the container and persistent workspace (e.g., 250Gi, 1Ti), default is "
               "the source Job disk size with --from-job, otherwise 250Gi.");
  fs.StringVar(&SubnetID, "subnet-id", "", "",
               "Subnet ID. With --from-job, reuse the source Job subnet only in its region. Otherwise use the default "
               "regional subnet.");
  fs.BoolVar(&Public, "public", "", false,
             "Whether to assign a public IP to the Workbay runtime VM (required for the default public SSH path), "
             "default is false.");
  fs.BoolVar(&Async, "async", "", false, "Return immediately after starting the create operation.");
  fs.BoolVar(&DryRun, "dry-run", "", false, "Validate the request without creating a Workbay.");
  // Flags that exist only for Workbays live in their own set and are merged last, so with sorting
  // off they follow the shared ones.
  fs.AddFlagSet(specificFlagSet());
  return fs;
}

command::FlagSet workbayRunImpl::specificFlagSet() {
  command::FlagSet fs("workbay");
  fs.sortFlags = false;
  fs.StringVar(&TemplateID, "template", "", "",
               "Workbay template name (e.g. jupyter) or ID (vmapptemplate-...). Mutually exclusive with --image.");
  // Only the value half of KEY=VALUE is marked sensitive, so a key may still be shown in messages,
  // as the duplicate-key error in resolveInputs does.
  fs.StringArrayVar(&InputStrings, "input", "", {},
                    "Template input field value in KEY=VALUE format (repeatable). Requires --template.")
      ->sensitive = command::Sensitive::kPairValue;
  fs.StringVar(&WorkspacePath, "workspace-path", "", "",
               "Absolute path of the persistent workspace inside the container. Defaults to /workspace without a "
               "template, or the template default when --template is set.");
  // A port: the request's field is 32 bits wide, and a larger number would
  // reach the service cut to another port.
  PrimaryRoutePort = 0;
  // Zero stands for "not given": the template check, the port resolution and the request builder
  // test for it instead of asking the flag set.
  fs.Var(command::NewPortValue(&PrimaryRoutePort), "primary-route-port", "",
         "Container port that serves the primary web UI behind the managed HTTPS route. Required without "
         "--template.");
  fs.StringVar(&AuthTokenSecret, "auth-token-secret", "", "",
               "KeyHoard secret selector with an AUTH_TOKEN payload key for the bearer token. Selector can be a "
               "secret name, secret ID, version ID, or SECRET_ID@VERSION_ID.");
  return fs;
}

// ---------------------------------------------------------------- resolution

Error workbayRunImpl::Init(const Context& ctx) {
  // Derived state is cleared first because several later steps append to these containers; without
  // this, a second Init on the same object would add the ports, variables and volumes again.
  // Members bound to flags are not reset, so defaults that Init fills in, such as Name or Preset,
  // stay in place.
  ports.clear();
  envs.clear();
  volumes.clear();
  files.clear();
  registrySecretVersion.clear();
  shmSizeBytes = diskSizeBytes = 0;
  inputFieldValues.clear();
  authTokenSecretRef.reset();
  diskType = 0;
  sourceJob.reset();
  rerunbenchDirectory.clear();
  const bool workspacePathGiven = !WorkspacePath.empty();

  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  // The source Job is applied before any default is chosen, because the steps below fill only what
  // is still empty and so give way to values taken from the Job. sourceJob is set only after
  // applyFromJob succeeds, and from then on a non-null pointer is what switches the Job-specific
  // steps on.
  if (!FromJobID.empty()) {
    auto job = resolveFromJob(ctx, **deps);
    if (!job.ok()) return job.error();
    if (Error err = applyFromJob(**job)) return err;
    sourceJob = *job;
  }
  // The --parent-id value wins over the parent held by the SDK. The result must be settled here,
  // since the preset lookup and the secret resolvers below are scoped by it.
  if (ParentID.empty() && (*deps)->SDK) ParentID = (*deps)->SDK->ParentID();
  if (ParentID.empty()) return clierrors::InvalidArgument("default parent id is not specified in the profile, use --parent-id flag");
  auto parent = parseTvid(ParentID);
  if (!parent.ok()) {
    return clierrors::InvalidArgument(parent.error(), fmt::format("invalid parent id {}: {}", ParentID, parent.error().Message()));
  }
  // This has to follow the Job step, as a generated name takes its prefix from sourceJob.
  resolveName();
  // A default platform is needed only when no hardware selector was given. An explicit Region
  // decides alone; the routing code of the parent ID counts only when Region is empty. For
  // example, an empty Region with routing code e00 gives gpu-h100-sxm, while Region "eu-west1"
  // with the same code gives gpu-h200-sxm.
  if (GPU.empty() && CPU.empty() && Platform.empty()) {
    const bool north = Region == "eu-north1" || (Region.empty() && parent->RoutingCode == "e00");
    Platform = north ? "gpu-h100-sxm" : "gpu-h200-sxm";
  }
  // The minimum preset depends on the platform, so this runs after the platform default. With
  // --gpu or --cpu both defaults are skipped, and the request carries the selector with whatever
  // platform and preset were set explicitly.
  if (GPU.empty() && CPU.empty() && Preset.empty()) {
    auto preset = resolveMinPreset(ctx, (*deps)->SDK, ParentID, Platform);
    if (!preset.ok()) return preset.error();
    Preset = *preset;
  }
  // With a source Job the ports are resolved early, so that resolveRerunbenchRoute sees the
  // finished list and runs before resolveTemplateAndContainer, which refuses an image without a
  // primary route. The matching call further down is guarded by !sourceJob: resolvePortsAndRoute
  // appends to ports, so running it twice in one Init would list the container ports twice.
  if (sourceJob) {
    if (Error err = resolvePortsAndRoute()) return err;
    resolveRerunbenchRoute();
  }
  if (Error err = resolveTemplateAndContainer()) return err;
  if (Error err = resolveSizes()) return err;
  SecretResolver secrets{(*deps)->SDK, ParentID};
  auto resolved = resolveEnvVars(ctx, secrets, EnvStrings, EnvSecretStrings);
  if (!resolved.ok()) return resolved.error();
  // Appending, not assigning, keeps variables that an earlier step of this Init has already put
  // into envs.
  envs.insert(envs.end(), resolved->begin(), resolved->end());
  if (Error err = resolveRegistry(ctx, **deps)) return err;
  if (Error err = resolveAuthTokenSecret(ctx, **deps)) return err;
  if (!sourceJob) {
    if (Error err = resolvePortsAndRoute()) return err;
  }
  if (Error err = resolveVolumes(ctx, **deps)) return err;
  auto injected = parseInjectedFiles(InjectFileStrings, kInjectedFileLimit);
  if (!injected.ok()) return injected.error();
  // The files already collected and the ones from --inject-file are merged into one list, which is
  // why this step assigns the result back instead of appending.
  files = mergeFileInjections(files, *injected);
  if (sourceJob) {
    // The flag captured at the top is passed on because WorkspacePath itself no longer tells: by
    // now resolveTemplateAndContainer may have filled in "/workspace", which would look the same
    // as a path the user typed.
    if (Error err = resolveRerunbenchWorkspacePath(workspacePathGiven)) return err;
    if (Error err = addRerunbenchFiles()) return err;
  }
  return resolveInputs();
}

void workbayRunImpl::resolveName() {
  // A name from the user is kept unchanged. Otherwise a random one is made, prefixed from the
  // source Job if there is one and with "workbay-" if not.
  if (!Name.empty()) return;
  Name = sourceJob ? randomName(rerunbenchNamePrefix(*sourceJob)) : randomName("workbay-");
}

Error workbayRunImpl::resolveTemplateAndContainer() {
  // A Workbay is described either by a template or by an image with a primary route, and this step
  // enforces the split. The template branch returns before the "/workspace" default is reached, so
  // an unset path goes out empty and the template's own default can apply.
  if (!TemplateID.empty()) {
    if (!Image.empty()) return clierrors::InvalidArgument("the image is declared by the template; do not set --image with --template");
    if (!ContainerCommand.empty() || !ContainerArgs.empty() || !WorkingDir.empty()) {
      return clierrors::InvalidArgument("--container-command, --args and --working-dir are declared by the template and must not be "
                     "set with --template");
    }
    if (PrimaryRoutePort != 0) {
      return clierrors::InvalidArgument("the primary route is declared by the template; do not set --primary-route-port with --template");
    }
    // The flag accepts a name or an ID. The resolved ID overwrites the member, since the request
    // builder sends TemplateID as the template's id.
    auto id = resolveWorkbayTemplateID(TemplateID);
    if (!id.ok()) return id.error();
    TemplateID = *id;
    return Error();
  }
  // Inputs have meaning only for a template, so they are refused here instead of being dropped
  // silently: the request builder copies them only when TemplateID is set.
  if (!InputStrings.empty()) return clierrors::InvalidArgument("--input requires --template");
  if (Image.empty()) return clierrors::InvalidArgument("--image is required unless --template is set");
  if (PrimaryRoutePort == 0) return clierrors::InvalidArgument("--primary-route-port is required unless --template is set");
  if (WorkspacePath.empty()) WorkspacePath = "/workspace";
  return Error();
}

Error workbayRunImpl::resolveSizes() {
  // The default is written back as text and then parsed like user input, so both take the same
  // path. 250Gi comes to 250 * 2^30 = 268435456000 bytes.
  if (DiskSizeString.empty()) DiskSizeString = "250Gi";
  auto disk = ParseQuantity(DiskSizeString);
  if (!disk.ok()) {
    return clierrors::InvalidArgument(disk.error(), fmt::format("invalid disk size {}: {}", DiskSizeString, disk.error().Message()));
  }
  diskSizeBytes = *disk;
  // The shared memory default applies only to GPU hardware without a template: --gpu h100:8 or
  // platform gpu-h200-sxm gives 16Gi, or 17179869184 bytes. With --cpu amd:16 and no platform, or
  // with a template, the string stays empty and shmSizeBytes stays 0 in the request.
  if (ShmSizeString.empty() && TemplateID.empty() && (!GPU.empty() || Platform.starts_with("gpu-"))) {
    ShmSizeString = "16Gi";
  }
  if (!ShmSizeString.empty()) {
    auto shm = ParseQuantity(ShmSizeString);
    if (!shm.ok()) {
      return clierrors::InvalidArgument(shm.error(), fmt::format("invalid shm size {}: {}", ShmSizeString, shm.error().Message()));
    }
    shmSizeBytes = *shm;
  }
  // Zero means that no earlier step chose a disk type, so a type that is already set survives and
  // network SSD is only the fallback.
  if (diskType == 0) diskType = compute::v1::DiskSpec::NETWORK_SSD;
  return Error();
}

Error workbayRunImpl::resolveRegistry(const Context& ctx, const cli::Deps& deps) {
  if (RegistrySecret.empty()) return Error();
  auto ref = SecretResolver{deps.SDK, ParentID}.selectorOrName(ctx, RegistrySecret);
  if (!ref.ok()) {
    return clierrors::InvalidArgument(ref.error(),
                       fmt::format("failed to resolve registry secret {}: {}", text::Quote(RegistrySecret), ref.error().Message()));
  }
  // Only the version ID is kept, because the request's registry credentials take a version and no
  // separate secret ID.
  registrySecretVersion = ref->VersionID;
  return Error();
}

Error workbayRunImpl::resolveAuthTokenSecret(const Context& ctx, const cli::Deps& deps) {
  if (AuthTokenSecret.empty()) return Error();
  auto ref = SecretResolver{deps.SDK, ParentID}.selectorOrName(ctx, AuthTokenSecret);
  if (!ref.ok()) {
    return clierrors::InvalidArgument(ref.error(), fmt::format("failed to resolve auth token secret {}: {}", text::Quote(AuthTokenSecret),
                                                ref.error().Message()));
  }
  // Unlike the registry secret, the whole reference is stored, as the request carries both the
  // secret ID and the version ID. Left unset, it tells the request builder to omit the field.
  authTokenSecretRef = *ref;
  return Error();
}

Error workbayRunImpl::resolvePortsAndRoute() {
  // Ports are parsed before the route is looked at, so a bad --container-port is reported even
  // when there is no primary route.
  for (const std::string& item : ContainerPortStrings) {
    auto p = parsePort(item);
    if (!p.ok()) return clierrors::InvalidArgument(p.error(), fmt::format("invalid container port {}: {}", item, p.error().Message()));
    ports.push_back(*p);
  }
  if (PrimaryRoutePort == 0) return Error();
  bool declared = false;
  for (const Port& p : ports) {
    // The loop does not stop at the first match. If port 8080 is declared once as HTTP and once as
    // UDP, the UDP entry must still be found and refused, whichever comes first.
    if (p.ContainerPort != PrimaryRoutePort) continue;
    declared = true;
    if (!IsHTTP(p.Protocol)) {
      return clierrors::InvalidArgument(fmt::format("--primary-route-port {} is also declared as a non-HTTP --container-port; the "
                                 "primary route must be HTTP",
                                 PrimaryRoutePort));
    }
  }
  // A route port that is already declared as HTTP needs no entry of its own; adding one would
  // publish the same container port twice.
  if (declared) return Error();
  for (const Port& p : ports) {
    // A host port of 0 means the container port is used on the host too. The route about to be
    // added takes its own number on the host, so that number must be free: with container port
    // 3000 published on host port 8888, a primary route of 8888 is refused.
    const int host = p.HostPort != 0 ? p.HostPort : p.ContainerPort;
    if (host == PrimaryRoutePort) {
      return clierrors::InvalidArgument(fmt::format("--primary-route-port {} conflicts with the effective host port of container port {}",
                                 PrimaryRoutePort, p.ContainerPort));
    }
  }
  const auto route = static_cast<int32_t>(PrimaryRoutePort);
  // The undeclared route port is added under the same number inside the container and on the host.
  // With --primary-route-port 8888 and no --container-port, ports ends up holding just 8888:8888
  // over HTTP.
  ports.push_back(Port{route, route, "http"});
  return Error();
}

Error workbayRunImpl::resolveVolumes(const Context& ctx, const cli::Deps& deps) {
  const SecretResolver secrets{deps.SDK, ParentID};
  for (const std::string& item : VolumeStrings) {
    auto v = parseVolume(item);
    if (!v.ok()) return clierrors::InvalidArgument(v.error(), fmt::format("invalid volume {}: {}", item, v.error().Message()));
    // Bucket mounts must name a secret in some form, and this is checked before any lookup is
    // attempted. The reference points into v, so the resolution has to finish before v is moved
    // into volumes.
    if (v->S3) {
      S3Config& s3 = *v->S3;
      if (s3.VaultCrateSecretSelector.empty() && s3.VaultCrateSecretID.empty() &&
          s3.VaultCrateSecretVersionID.empty()) {
        return clierrors::InvalidArgument("workbay S3 volumes require KeyHoard authentication in PROFILE@SECRET_SELECTOR format");
      }
      if (Error err = resolveS3Config(ctx, secrets, s3)) {
        return errors::WithMessage(err, fmt::format("failed to resolve S3 config for {}: {}", item, err.Message()));
      }
    }
    volumes.push_back(std::move(*v));
  }
  return Error();
}

Error workbayRunImpl::resolveInputs() {
  if (InputStrings.empty()) return Error();
  inputFieldValues.clear();
  for (size_t i = 0; i < InputStrings.size(); ++i) {
    const std::string& item = InputStrings[i];
    // The split is at the first '=', so "url=a=b" gives key "url" and value "a=b", and "key="
    // gives an empty value. An item with no '=' or with nothing before it is refused.
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      // Hidden, the item would not say which one it is: its place does.
      return clierrors::InvalidArgument(
          fmt::format("invalid input: {}, expected KEY=VALUE", command::ValuePlace("--input", i, InputStrings.size())));
    }
    const std::string key = item.substr(0, eq);
    // A repeated key is an error, so neither value silently wins. The message quotes the key alone
    // and leaves out the value, which may be sensitive.
    if (inputFieldValues.contains(key)) return clierrors::InvalidArgument(fmt::format("duplicate template input {}", text::Quote(key)));
    auto value = std::make_shared<google::protobuf::Value>();
    // Values are sent as strings whatever they look like: "port=8080" becomes the text "8080", not
    // a number.
    value->set_string_value(item.substr(eq + 1));
    inputFieldValues.emplace(key, std::move(value));
  }
  return Error();
}

// ---------------------------------------------------------------- request

Result<std::unique_ptr<v1::CreateWorkbayRequest>> workbayRunImpl::proto(bool validateOnly) const {
  // This only translates state that Init has resolved: it looks nothing up and changes no member,
  // so Init must have run first. Errors come from values that have no counterpart in the request,
  // such as an unknown protocol or volume mode.
  auto req = std::make_unique<v1::CreateWorkbayRequest>();
  v1::WorkbaySpec& spec = *req->mutable_spec();
  for (const Env& e : envs) {
    auto* v = spec.add_environment_variables();
    v->set_name(e.Name);
    // A variable carries either a secret reference or a literal value, never both.
    if (e.VaultCrateSecret) {
      if (Error err = setVaultCrateSecretRef(*v, "vaultcrate_secret", e.VaultCrateSecret)) return err;
    } else {
      v->set_value(e.Value);
    }
  }
  for (const Port& p : ports) {
    auto* m = spec.add_ports();
    m->set_container_port(p.ContainerPort);
    m->set_host_port(p.HostPort);
    // Matching ignores case, and an empty protocol counts as HTTP, so "tcp" and "TCP" give the
    // same result and a port without a protocol is still accepted.
    const std::string protocol = text::ToUpper(p.Protocol);
    if (protocol.empty() || protocol == "HTTP") {
      m->set_protocol(v1::WorkbaySpec::Port::HTTP);
    } else if (protocol == "TCP") {
      m->set_protocol(v1::WorkbaySpec::Port::TCP);
    } else if (protocol == "UDP") {
      m->set_protocol(v1::WorkbaySpec::Port::UDP);
    } else {
      return errors::New(fmt::format("invalid port protocol: {}", p.Protocol));
    }
  }
  for (const Volume& v : volumes) {
    auto* m = spec.add_volumes();
    // Volume modes also match in any case, in a short and a long spelling. An empty mode means
    // read-write, in line with the default stated in the flag's help.
    const std::string mode = text::ToLower(v.Mode);
    if (mode.empty() || mode == "rw" || mode == "read_write") {
      m->set_mode(v1::WorkbaySpec::VolumeMount::READ_WRITE);
    } else if (mode == "ro" || mode == "read_only") {
      m->set_mode(v1::WorkbaySpec::VolumeMount::READ_ONLY);
    } else {
      return errors::New(fmt::format("invalid volume mode: {}, expected rw or ro", v.Mode));
    }
    m->set_container_path(v.ContainerPath);
    m->set_source_path(v.SourcePath);
    if (v.S3) {
      m->set_source("s3://" + v.S3->Bucket);
      auto* s3 = m->mutable_s3_config();
      s3->set_endpoint(v.S3->Endpoint);
      s3->set_region(v.S3->Region);
      // Here the selector no longer counts: resolution must have produced a secret ID or a version
      // ID. One of the two is enough, and the other is then sent empty.
      if (v.S3->VaultCrateSecretID.empty() && v.S3->VaultCrateSecretVersionID.empty()) {
        return errors::New("workbay S3 volumes require KeyHoard authentication");
      }
      s3->mutable_vaultcrate_secret()->set_secret_id(v.S3->VaultCrateSecretID);
      s3->mutable_vaultcrate_secret()->set_version_id(v.S3->VaultCrateSecretVersionID);
    } else {
      m->set_source(v.Source);
    }
  }
  // The check matters because calling a mutable accessor in protobuf marks the submessage as
  // present. Without it, a request with no registry secret would still carry an empty credentials
  // message.
  if (!registrySecretVersion.empty()) {
    spec.mutable_registry_credentials()->set_vaultcrate_secret_version(registrySecretVersion);
  }
  for (const FileInjection& f : files) {
    auto* m = spec.add_injected_files();
    m->set_container_path(f.ContainerPath);
    m->set_content(f.Content);
  }
  // With a template the image, command, arguments and working directory are empty here, because
  // resolveTemplateAndContainer rejects them in that mode. They can therefore be set without a
  // condition.
  spec.set_image(Image);
  spec.set_container_command(ContainerCommand);
  spec.set_args(ContainerArgs);
  spec.set_working_dir(WorkingDir);
  spec.set_platform(Platform);
  spec.set_preset(Preset);
  spec.set_shm_size_bytes(shmSizeBytes);
  spec.mutable_disk()->set_type(static_cast<compute::v1::DiskSpec::DiskType>(diskType));
  spec.mutable_disk()->set_size_bytes(diskSizeBytes);
  spec.set_subnet_id(SubnetID);
  spec.set_public_ip(Public);
  for (const std::string& key : SSHKeyStrings) spec.add_ssh_authorized_keys(key);
  spec.mutable_workspace()->set_container_path(WorkspacePath);
  // The selector text, such as "h100:8", is passed on as given and is not split into model and
  // count here.
  if (!GPU.empty()) spec.add_gpu(GPU);
  if (!CPU.empty()) spec.add_cpu(CPU);
  // As with the registry credentials, the message is touched only when a secret was resolved, so
  // its presence tells the service that a token secret was chosen.
  if (authTokenSecretRef) {
    spec.mutable_auth_token_vaultcrate_secret()->set_secret_id(authTokenSecretRef->SecretID);
    spec.mutable_auth_token_vaultcrate_secret()->set_version_id(authTokenSecretRef->VersionID);
  }
  // Zero is the "not given" value, which is normal with a template, since the template declares
  // the route itself.
  if (PrimaryRoutePort != 0) spec.mutable_primary_route()->set_container_port(static_cast<int32_t>(PrimaryRoutePort));
  if (!TemplateID.empty()) {
    auto* t = spec.mutable_template_();
    t->set_id(TemplateID);
    // The map holds shared pointers, so the pointed-to value is copied into the message and the
    // members stay usable for another call.
    for (const auto& [key, value] : inputFieldValues) (*t->mutable_input_field_values())[key] = *value;
  }
  auto* md = req->mutable_metadata();
  md->set_parent_id(ParentID);
  md->set_name(Name);
  md->mutable_labels()->insert(Labels.begin(), Labels.end());
  req->set_dry_run(validateOnly);
  return req;
}

// ---------------------------------------------------------------- submission

Error workbayRunImpl::Create(const Context& ctx, Command& cmd, bool validateOnly) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  auto req = proto(validateOnly);
  // A request that cannot be built fails here, before anything is sent.
  if (!req.ok()) return clierrors::NewExtraCallError(req.error());
  auto client = services::ai::v1::Services((*deps)->SDK).Workbay();
  auto op = client->Create(ctx, **req);
  if (!op.ok()) return op.error();
  // A dry run sends the same request with dry_run set and stops here: no ID is printed and nothing
  // is waited for. The caller prints the success line.
  if (validateOnly) return Error();

  const bool given = formatGiven(cmd);
  const std::string id = (*op)->ResourceID();
  // The ID is printed before the wait starts, so the user still has it if the wait fails or is
  // interrupted.
  if (!id.empty()) {
    // With a format and a wait, standard output carries only the Workbay.
    auto w = given && !Async ? cmd.ErrOrStderr() : cmd.OutOrStdout();
    if (Error err = output::WriterPrintln(*w, "Workbay ID: " + id)) {
      return clierrors::NewInternalError(errors::Wrap(err, "print workbay ID"));
    }
    if (sourceJob) {
      std::string summary = rerunbenchSummary(*sourceJob, WorkspacePath, rerunbenchDirectory);
      // WriterPrintln ends the line itself, so the last character of the summary, its closing
      // newline, is dropped to avoid a blank line. This relies on the summary never being empty.
      summary.pop_back();
      if (Error err = output::WriterPrintln(*w, summary)) {
        return clierrors::NewInternalError(errors::Wrap(err, "print Rerunbench details"));
      }
    }
  }
  if (Async) {
    // Without a wait the ID is the only thing the user can follow up with, so a missing one is an
    // error here. An operation that has already finished may have failed, so its outcome is
    // returned instead of plain success.
    if (id.empty()) return clierrors::NewInternalError(errors::New("workbay create operation did not return resource ID"));
    if ((*op)->Done()) return operations::NewError(*op);
    return Error();
  }
  operationwait::WaitOptions options;
  // Progress goes to standard error, which leaves standard output clean for the formatted Workbay.
  options.writer = cmd.ErrOrStderr();
  auto done = operationwait::WaitWithProgress(ctx, *op, options);
  if (!done.ok()) return done.error();
  // The Workbay is fetched again after the wait, so the output shows its state once creation has
  // finished.
  v1::GetWorkbayRequest get;
  get.set_id(id);
  auto wb = client->Get(ctx, get);
  if (!wb.ok()) return clierrors::NewExtraCallError(wb.error());
  // When the user asked for a format, the marshalled Workbay is the last thing written. The
  // success line, report and command hints below would make that output unparsable.
  if (given) {
    auto text = output::MarshalOutput(*wb, false);
    if (!text.ok()) return text.error();
    output::Printf(cmd, "{}", *text);
    return Error();
  }
  if (Error err = output::WriterPrintln(*cmd.OutOrStdout(), "Workbay created successfully.")) {
    return clierrors::NewInternalError(errors::Wrap(err, "print workbay create success"));
  }
  printWorkbay(cmd, *wb, std::chrono::system_clock::now());
  printUsefulCommands(*cmd.OutOrStdout(), "workbay", id, ParentID, true);
  return Error();
}

Error workbayRunImpl::decorateStaticCreateRuntimeError(const Error& err) const {
  const std::string hint = createGPUHint(err, GPU, ParentID, Region);
  // An empty hint means there is nothing to add, and the error goes back unchanged. Otherwise the
  // hint follows the original message on a new line.
  if (hint.empty()) return err;
  return errors::WithMessage(err, err.Message() + "\n" + hint);
}

// ---------------------------------------------------------------- commands

command::CommandPtr WorkbayCreateCmd() {
  // The run object is shared by both lambdas below. The flags hold pointers into its members, so
  // it must live as long as the command does, and runE must read the same object that parsing
  // filled.
  auto impl = std::make_shared<workbayRunImpl>();
  auto cmd = Command::New();
  cmd->use = "create";
  cmd->shortDesc = "Creates a Workbay.";
  cli::MarkMadeFromFlags(*cmd);
  cmd->longDesc =
      "Creates a Workbay, an interactive development environment.\n"
      "\n"
      "Provide either --template (the template declares the container, primary route, and\n"
      "default workspace path) or --image together with --primary-route-port.\n"
      "\n"
      "Use ai workbay template list to check disk minimums, supported platforms, presets, and required inputs.";
  cmd->args = command::NoArgs();
  // The flag set is built when the command is first initialised, not when the command tree is put
  // together.
  cmd->SetLazyInit([impl](Command& self) {
    self.Flags().AddFlagSet(impl->NewFlagSet());
    // The command line refuses the pairs; the help lists no exclusions, as
    // this command annotates none of its flags.
    markHardwareSelectorConflicts(self, false);
  });
  cmd->runE = [impl](Command& c, const command::Args&) -> Error {
    // The value alone cannot tell --public=false from a missing flag, as both leave Public false.
    // It is recorded before Init so that the resolution steps can tell them apart.
    impl->publicGiven = c.Flags().Changed("public");
    const Context& ctx = c.GetContext();
    if (Error err = impl->Init(ctx)) return err;
    // Validation can be requested by the flag or by the assistant environment. The result is
    // computed once, so the request and the closing message agree on which mode ran.
    const bool validateOnly = impl->DryRun || aiassistant::IsValidateOnly();
    // Only failures from submission and waiting get the GPU hint; errors from Init are returned
    // above as they are.
    if (Error err = impl->Create(ctx, c, validateOnly)) return impl->decorateStaticCreateRuntimeError(err);
    if (validateOnly) {
      return output::WriterPrintln(*c.OutOrStdout(), "Workbay validation succeeded; no resource was created.");
    }
    return Error();
  };
  return cmd;
}

void addWorkbayCommands(engine::TreeHooks& hooks) {
  // The commands are attached through a hook on the generated service group, so they sit beside
  // its other generated commands instead of replacing the group.
  hooks.OnServiceGroup("tarvix.ai.v1.WorkbayService", [](engine::ServiceGroup& workbay) {
    // The hand-written get prints a readable report in place of the generated one.
    workbay.Remove("Get");
    workbay.Add(WorkbayGetCmd());
    workbay.Add(WorkbayCreateCmd());
    workbay.Add(WorkbayListCmd());
    workbay.Add(msp::common::Logs("default", "vmapp_id", {{"workbay", workbayParent()}}));
    workbay.Add(WorkbaySSHCmd());
  });
}

}  // namespace tarvix::ai
