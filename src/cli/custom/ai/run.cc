/*
 * Turns a `job run` command line into a job: it reads a Slurm script, a YAML task or an entry
 * script with an optional config file, packages the directory, adds the output and archive mounts,
 * then submits and follows or detaches. RunCmd creates the RunImpl and runOptions that the flags
 * fill and runCommand works on. The input readers change a copy of the settings, which run() has
 * to write back before RunImpl's own methods see the result. run() goes as far as the package and
 * its preview; afterPackage() completes and sends the request while the package's temporary files
 * still exist.
 */
#include "cli/custom/ai/run.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <memory>
#include <optional>

#include "base/env/env.h"
#include "base/fs/path.h"
#include "base/http/curl_client.h"
#include "base/text/duration.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/aiassistant/assistant_env.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/run/batch.h"
#include "cli/custom/ai/run/output_mount.h"
#include "cli/custom/ai/run/runconfig.h"
#include "cli/custom/ai/run/secret_patterns.h"
#include "cli/custom/ai/run/staging.h"
#include "cli/custom/ai/run/task.h"
#include "cli/custom/ai/run_output.h"
#include "cli/custom/ai/run_wait.h"
#include "cli/custom/ai/shell_words.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/flags/value_spec.h"
#include "cli/globalflags/globalflags.h"
#include "cli/usage/exit_codes.h"
#include "sdk/auth/bearer_token.h"
#include "sdk/iface/iface.h"
#include "sdk/operations/operation.h"
#include "base/secrets/secret_registry.h"
#include "sdk/sdk.h"

namespace tarvix::ai {

using command::Command;

namespace {

// Both bounds are allowed values: the check refuses what is below 5 minutes or above 168 hours,
// which is seven days. The flag's default of one hour has to stay between them.
constexpr std::chrono::nanoseconds kMinTimeout = std::chrono::minutes(5);
constexpr std::chrono::nanoseconds kMaxTimeout = std::chrono::hours(168);
// The image and disk flags themselves default to an empty string. These values go in after the
// configuration has been applied, and addRunFlags names them in the help.
constexpr char kDefaultImage[] = "python:3.12-slim";
constexpr char kDefaultDisk[] = "250Gi";

// Marks errors of the batch and task readers as invalid arguments. Errors from loadRunConfig and
// applyRunConfig are returned as they come.
Error asInvalid(const Error& err) { return clierrors::NewInvalidArgumentError(err); }


// The run command's own values, beside the job settings of RunImpl.
struct runOptions {
  // Empty means that no file was named; run() then looks for the default one, unless the input is
  // a batch script or a task.
  std::string runConfig;
  bool init = false;
  bool noOutput = false;
  bool detach = false;
  // Ends the run after the listing, before the hardware checks and the SDK are reached.
  bool showContext = false;
  // Paths relative to the packaged root. A positional YAML task refuses them.
  std::vector<std::string> secretIncludes;
  // Read without regard to case or surrounding blanks, and an empty value counts as "auto" too.
  // applyRunConfig receives this field and may replace it.
  std::string output = "auto";
};

// The job settings the input readers work on share their names with those
// of RunImpl: one copy serves both ways.
template <class From, class To>
void copyRunSettings(const From& f, To& t) {
  // A setting missing from this list is lost in both directions: the readers do not see it, and
  // what they set does not come back. Fields outside it, such as DryRun, Region and volumes, stay
  // in RunImpl untouched.
  t.Name = f.Name;
  t.Timeout = f.Timeout;
  t.GPU = f.GPU;
  t.CPU = f.CPU;
  t.Platform = f.Platform;
  t.Preset = f.Preset;
  t.Image = f.Image;
  t.DiskSizeString = f.DiskSizeString;
  t.ParentID = f.ParentID;
  t.SubnetID = f.SubnetID;
  t.EnvStrings = f.EnvStrings;
  t.EnvSecretStrings = f.EnvSecretStrings;
  t.VolumeStrings = f.VolumeStrings;
  t.Preemptible = f.Preemptible;
  t.OnDemand = f.OnDemand;
  t.FollowsSpotPrice = f.FollowsSpotPrice;
  t.SpotPricingPolicyID = f.SpotPricingPolicyID;
}

// Takes a separate copy, so changes to it have no effect on the job until fromSettings writes them
// back.
airun::RunSettings toSettings(const RunImpl& r) {
  airun::RunSettings s;
  copyRunSettings(r, s);
  return s;
}

// Overwrites each listed field, empty ones included. The settings therefore have to start from
// toSettings of the same RunImpl, or values given by flags would be wiped.
void fromSettings(const airun::RunSettings& s, RunImpl& r) { copyRunSettings(s, r); }

// The exempted example names, as the help lists them.
std::string secretExemptions() {
  std::string out;
  for (std::string_view e : airun::kSecretExemptions) out += (out.empty() ? "" : ", ") + std::string(e);
  return out;
}

// target relative to base, both absolute and clean.
Result<std::string> relativePath(const std::string& base, const std::string& target) {
  // A relative path on either side is an error, since the answer would depend on a directory this
  // function does not know.
  if (!fs::IsAbs(base) || !fs::IsAbs(target)) return errors::New("Rel: can't make " + target + " relative to " + base);
  // Dropping empty parts makes "/" an empty list, so a base of "/" shares nothing with the target
  // and needs no "..".
  auto split = [](const std::string& p) {
    std::vector<std::string> parts;
    for (std::string_view part : text::Split(p, "/")) {
      if (!part.empty()) parts.emplace_back(part);
    }
    return parts;
  };
  // The comparison works on the text of the paths; symbolic links are not resolved.
  const std::vector<std::string> b = split(fs::Clean(base)), t = split(fs::Clean(target));
  size_t common = 0;
  while (common < b.size() && common < t.size() && b[common] == t[common]) ++common;
  // One ".." for each part of base beyond the shared beginning, then the rest of target. From
  // "/a/b" to "/a/c/d.py" one part is shared, which gives "../c/d.py". The subtraction cannot
  // wrap, because common never exceeds b.size().
  std::vector<std::string> out(b.size() - common, "..");
  out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(common), t.end());
  // Equal paths leave nothing to join; "." stands for the directory itself.
  if (out.empty()) return std::string(".");
  return text::Join(out, "/");
}

// Compares device and inode, so two spellings of a path, or a link and its target, count as the
// same file. If either cannot be examined the answer is false.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}


// Lives for one execution. The command and RunImpl are held by reference and must outlive it, and
// changes to RunImpl stay there; the options are a copy, so what the configuration does to output
// does not reach the shared runOptions.
class runCommand {
 public:
  runCommand(Command& c, RunImpl& impl, const runOptions& opts) : c_(c), impl_(impl), opts_(opts) {}
  Error run(const command::Args& args);

 private:
  // Asks whether the flag was set on the command line, not what it holds: `--output auto` counts
  // as given although it equals the default.
  bool given(std::string_view name) { return c_.Flags().Changed(name); }
  // Lets the airun functions ask the same question without knowing Command. The function returned
  // refers to this object and must not be kept beyond it.
  airun::FlagGiven flagGiven() {
    return [this](std::string_view name) { return given(name); };
  }
  // Must be called while the caller still holds the package, as it reads the staged archive from
  // disk.
  Error afterPackage(const Context& ctx, airun::runPackage& pkg, const std::vector<std::string>& scriptArgs,
                     const std::string& root, const std::string& inputAbs, bool isTask);

  Command& c_;
  RunImpl& impl_;
  runOptions opts_;
  // Null until run() sets it; afterPackage() dereferences it without a check, so run() has to come
  // first. The pointer is also handed to the run buckets.
  std::shared_ptr<io::Writer> err_;
};

// The numbered steps depend on their order: the input is read before the configuration, which
// fills gaps, and both before the checks on the final values. An empty Error means success, which
// includes the early ends after --init and --show-context.
Error runCommand::run(const command::Args& args) {
  err_ = c_.ErrOrStderr();
  io::Writer& err = *err_;
  // 1-2: the script list before "--" and the script's arguments after it.
  const int dash = c_.Flags().ArgsLenAtDash();
  // A negative dash means there was no "--", so each argument counts as a script. For `main.py --
  // --epochs 10` dash is 1: the script is main.py and the script's arguments are "--epochs" and
  // "10".
  const size_t split = dash < 0 ? args.size() : static_cast<size_t>(dash);
  const std::vector<std::string> scripts(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(split));
  const std::vector<std::string> scriptArgs(args.begin() + static_cast<std::ptrdiff_t>(split), args.end());
  // No script at all is accepted here, because the config file can name the entry; step 9 reports
  // it if nothing did.
  if (scripts.size() > 1) {
    return clierrors::InvalidArgument(fmt::format("expected at most one script file before `--`, got {}", scripts.size()));
  }
  // 3: the starter files.
  if (opts_.init) {
    if (!scripts.empty() || !scriptArgs.empty()) {
      return clierrors::InvalidArgument("--init creates config files and does not accept a script or script arguments");
    }
    // Returns before the banner and before any configuration is loaded, so --init works in a
    // directory that has none yet.
    auto created = airun::initRunProjectFiles(opts_.runConfig, c_.Flags());
    if (!created.ok()) return created.error();
    for (const std::string& path : *created) Say(err, fmt::format("[tarvix-run] created {}\n", path));
    return Error();
  }
  // 4
  Say(err, runBanner());

  // 5: the input.
  const std::string script = scripts.empty() ? "" : scripts[0];
  // The batch test comes first and the task test is skipped when it succeeds, so at most one of
  // the two is true. With neither, the input is a plain entry script or is left to the config
  // file.
  const bool isBatch = !script.empty() && airun::isBatchScript(script);
  const bool isTask = !script.empty() && !isBatch && airun::isRunTaskFile(script);
  airun::RunSettings settings = toSettings(impl_);
  std::optional<airun::runConfigSpec> config;
  std::optional<airun::runTask> task;
  if (isBatch) {
    // No configuration is loaded for a batch script, not even one in the current directory; config
    // stays empty and step 7 passes a null pointer.
    if (!opts_.runConfig.empty()) return clierrors::InvalidArgument("a batch script cannot use --run-config");
    // Whether --timeout was given has to be passed along, because the value cannot show it: one
    // hour may be the default or the user's choice.
    if (Error e = airun::applyBatchHeader(script, settings, err, given("timeout"))) return asInvalid(e);
  } else if (isTask) {
    // Checked before the task is loaded, so a forbidden combination is reported ahead of errors in
    // the YAML itself.
    if (given("run-config") || !scriptArgs.empty() || !opts_.secretIncludes.empty()) {
      return clierrors::InvalidArgument("a positional YAML task cannot use --run-config, script arguments, or --include-secret-file");
    }
    auto loaded = airun::loadRunTask(script);
    if (!loaded.ok()) return asInvalid(loaded.error());
    task = std::move(loaded).value();
    if (Error e = task->applyPricing(settings, flagGiven())) return asInvalid(e);
    if (Error e = airun::mergeTaskEnv(*task, settings)) return asInvalid(e);
    if (Error e = airun::applyTaskAccelerators(*task, settings, flagGiven())) return asInvalid(e);
    // The task's name goes through the same applyRunConfig step as a config file's settings do. No
    // other field is filled in here.
    config = airun::runConfigSpec{};
    config->Name = task->Name;
  } else if (!opts_.runConfig.empty()) {
    auto loaded = airun::loadRunConfig(opts_.runConfig);
    if (!loaded.ok()) return loaded.error();
    config = std::move(loaded).value();
  } else {
    // Finding no file is not an error: the result is ok with found false, config stays empty, and
    // flags and defaults have to suffice.
    auto found = airun::defaultRunConfigPath();
    if (!found.ok()) return clierrors::InvalidArgument(found.error(), "find default config: " + found.error().Message());
    if (found->found) {
      auto loaded = airun::loadRunConfig(found->path, /*discovered=*/true);
      if (!loaded.ok()) return loaded.error();
      config = std::move(loaded).value();
    }
  }
  // The readers worked on the copy. Without this line the pricing and selector checks below would
  // judge the flags alone and miss what the header or the task set.
  fromSettings(settings, impl_);

  // 6
  if (Error e = impl_.validatePricingModel()) return e;
  if (Error e = impl_.configureCreateSelectors(c_.Flags())) return e;

  // 7: the configuration fills what the command line left open.
  std::string entry = script;
  // Taken afresh, so that the write-back after applyRunConfig cannot replace anything the two
  // calls above set on impl_ with older values.
  settings = toSettings(impl_);
  // entry is still empty here when no script was given. It is passed along with the settings and
  // the output, and has to be filled by step 9.
  if (Error e = airun::applyRunConfig(flagGiven(), config ? &*config : nullptr, settings, opts_.output, entry)) {
    return e;
  }
  fromSettings(settings, impl_);

  // 8
  if (impl_.Timeout < kMinTimeout || impl_.Timeout > kMaxTimeout) {
    // Judged this late because a batch header, a task or the config file can have changed the
    // timeout since the flags were parsed.
    return clierrors::InvalidArgument(fmt::format("timeout must be between {} and {}, got {}", text::FormatDuration(kMinTimeout),
                               text::FormatDuration(kMaxTimeout), text::FormatDuration(impl_.Timeout)));
  }
  // 9-12: the entry and the packaged root.
  if (entry.empty()) {
    return clierrors::InvalidArgument(fmt::format(
        "script file is required; pass <file.py>, set entry in {}, or create a template with --init",
        airun::kRunConfigFileName));
  }
  // Decides what a relative entry is relative to. With /p/tarvix.yaml naming src/train.py, the
  // root is /p and the entry src/train.py. The same file given as an argument makes /p/src the
  // root and train.py the entry.
  const bool fromConfig = scripts.empty() && config && !config->Entry.empty();
  // The batch header is read in step 5, which looks at the positional script alone. A batch entry
  // from the config file would run without its header's settings.
  if (fromConfig && airun::isBatchScript(entry)) return clierrors::InvalidArgument("pass the batch script as a positional argument");
  std::string path = entry;
  if (fromConfig && !fs::IsAbs(path)) path = fs::Join(fs::Dir(config->Path), path);
  auto abs = fs::Abs(path);
  if (!abs.ok()) return clierrors::InvalidArgument(abs.error(), fmt::format("resolve {}: {}", entry, abs.error().Message()));
  struct stat st {};
  // A missing path and a directory get the same message. A symbolic link to a file passes, as stat
  // follows it.
  if (::stat(abs->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return clierrors::InvalidArgument("not a file: " + entry);
  std::string root, entryRel;
  if (fromConfig) {
    root = fs::Dir(config->Path);
    // Needs the config file's path to be absolute, since relativePath refuses a relative base.
    auto rel = relativePath(root, *abs);
    if (!rel.ok()) {
      return clierrors::InvalidArgument(rel.error(),
                         fmt::format("resolve entry {} relative to {}: {}", *abs, root, rel.error().Message()));
    }
    entryRel = *rel;
  } else {
    root = fs::Dir(*abs);
    entryRel = fs::Base(*abs);
  }
  // For a task the root serves the listing and the messages, while abs remains the YAML file, from
  // which the job's default name is taken.
  if (task) root = task->Workdir;

  // 13
  if (isTask || isBatch) {
    // This search serves the notice alone, so a failed one is passed over. sameFile keeps `run
    // tarvix.yaml` from announcing that the very file in use is ignored.
    auto here = airun::defaultRunConfigPath();
    if (here.ok() && here->found && !sameFile(here->path, *abs)) {
      Say(err, fmt::format("[tarvix-run] Using task {}. Settings from ./{} are ignored.\n", text::Quote(script),
                           airun::kRunConfigFileName));
    }
  }

  // 14: from here on the package's temporary files go on every path.
  auto pkg = task ? airun::packageWorkdir(task->Workdir, "", &*task, {}, humanBytes)
                  : airun::packageWorkdir(root, entryRel, nullptr, opts_.secretIncludes, humanBytes);
  if (!pkg.ok()) return pkg.error();
  // Cleans up on each return from here on, including errors in afterPackage(). It refers to *pkg,
  // which is declared earlier and therefore destroyed later, so the reference holds when the
  // destructor runs.
  struct cleanupGuard {
    airun::runPackage& pkg;
    ~cleanupGuard() { pkg.Cleanup(); }
  } guard{*pkg};

  // 15-17
  for (const std::string& w : pkg->ignoreWarnings) Say(err, "[tarvix-run] warning: " + w + "\n");
  for (const std::string& f : pkg->SecretFiles) {
    Say(err, fmt::format("[tarvix-run] warning: package includes secret file {}\n", text::Quote(f)));
  }
  printContext(err, root, *pkg, opts_.showContext, isTask, isBatch);
  // These are the values as requested, printed before afterPackage() checks the hardware or fills
  // defaults, so some may be empty. A Python entry gets no such line.
  if (opts_.showContext || impl_.DryRun) {
    if (isTask) {
      Say(err, fmt::format("[tarvix-run] requested hardware gpu={} cpu={} platform={} preset={}; phases: {}\n",
                           impl_.GPU, impl_.CPU, impl_.Platform, impl_.Preset,
                           task->Setup.empty() ? "run" : "setup then run"));
    } else if (isBatch) {
      Say(err, fmt::format("[tarvix-run] gpu={} cpu={} platform={} preset={} timeout={}\n", impl_.GPU, impl_.CPU,
                           impl_.Platform, impl_.Preset, text::FormatDuration(impl_.Timeout)));
    }
  }
  // 18
  if (opts_.showContext) return Error();
  // The guard above stays alive until this call returns, which keeps the archive on disk for the
  // upload.
  return afterPackage(c_.GetContext(), *pkg, scriptArgs, root, *abs, isTask);
}

// Fills in the rest of impl_, then validates or submits it. Checks that need nothing but local
// values come before init(). An output mount that still needs parsing joins VolumeStrings before
// init(); ready-made volumes join impl_.volumes after it.
Error runCommand::afterPackage(const Context& ctx, airun::runPackage& pkg, const std::vector<std::string>& scriptArgs,
                               const std::string& root, const std::string& inputAbs, bool isTask) {
  io::Writer& err = *err_;
  // 19-20
  if (isTask && pkg.Files.empty() && !pkg.Excluded.empty()) {
    // A package emptied by exclusion rules is refused, whereas a workdir that had no files to
    // begin with goes through: a task may need nothing but its run command.
    return clierrors::InvalidArgument(fmt::format(
        "no files remain in workdir {} after exclusions; use --show-context to inspect the excluded paths",
        text::Quote(root)));
  }
  // A staged archive travels through the project bucket, which --no-output rules out. Refusing the
  // pair here avoids finding out after buckets have been resolved.
  if (opts_.noOutput && !pkg.stagedArchive.empty()) {
    return clierrors::InvalidArgument(
        "--no-output requires a compressed workdir of 64 KiB or less; trim the workdir or omit --no-output to "
        "enable bucket staging");
  }
  // 21: the container runs the package's runner with the script's arguments.
  impl_.InjectFileStrings = pkg.Injects;
  // The package decides the command and the injected files, so these assignments replace whatever
  // impl_ held.
  impl_.ContainerCommand = pkg.ContainerCommand;
  impl_.ContainerArgs = pkg.Entry;
  // ContainerArgs is one string that the service splits into words again. Quoting keeps an
  // argument such as "my run" one word; pkg.Entry is used as it is and must already be in that
  // form.
  for (const std::string& a : scriptArgs) impl_.ContainerArgs += " " + quoteForServerSplit(a);
  // 22
  if (impl_.GPU.empty() && impl_.CPU.empty()) {
    // Reached without --gpu and --cpu. Platform is tested first, so someone who chose nothing
    // reads about all the ways to select hardware, and someone with a platform alone reads about
    // the missing preset.
    if (impl_.Platform.empty()) {
      return clierrors::InvalidArgument(fmt::format("select hardware with --gpu, --cpu, or a platform and preset in flags or {}",
                                 airun::kRunConfigFileName));
    }
    if (impl_.Preset.empty()) {
      return clierrors::InvalidArgument(fmt::format("preset is required; pass --preset or set preset: in {}", airun::kRunConfigFileName));
    }
  }
  // 23
  if (impl_.Image.empty()) impl_.Image = kDefaultImage;
  // Filled this late so that an empty value could still be supplied by the configuration in step
  // 7.
  if (impl_.DiskSizeString.empty()) impl_.DiskSizeString = kDefaultDisk;
  if (impl_.Name.empty()) {
    std::string base = fs::Base(inputAbs);
    // Cuts at the last dot: train.v2.py becomes "run-train.v2", and a name without a dot is kept
    // whole. The name has to be settled here because both kinds of output destination are built
    // from it below.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    impl_.Name = "run-" + base;
  }
  // 24
  const bool validateOnly = impl_.DryRun || aiassistant::IsValidateOnly();
  // 25
  std::optional<airun::runOutputMount> mount;
  // Tells a destination the user chose, settled before init(), from the managed one, which is
  // resolved after it.
  bool explicitOutput = false;
  if (opts_.noOutput) {
    // Refuses the pair when --output was typed, even as "auto". An output value from the
    // configuration is passed over when --no-output is set.
    if (given("output")) return clierrors::InvalidArgument("use either --output or --no-output, not both");
  } else {
    const std::string value(text::TrimSpace(opts_.output));
    // " AUTO " is trimmed and lowered to "auto" and so, like an empty value, selects the managed
    // bucket.
    explicitOutput = !value.empty() && text::ToLower(value) != "auto";
    if (explicitOutput) {
      auto manual = airun::manualRunOutput(value, impl_.Name);
      if (!manual.ok()) return manual.error();
      mount = std::move(manual).value();
    }
    // Done for managed and explicit destinations alike, and before init(); with --no-output the
    // variable is not added.
    impl_.EnvStrings =
        airun::appendEnvIfMissing(impl_.EnvStrings, std::string(airun::kOutputEnv) + "=" + airun::kOutputDir);
    // The environment's values are secret to the schema; this one is the
    // CLI's own, and its messages name it.
    secrets::HeldSecrets().Exempt(airun::kOutputDir);
    // At this point mount can hold an explicit destination only. The same question is asked with
    // the opposite sense after init(), so a mount is added by one of the two ways and never by
    // both.
    if (mount && airun::runOutputNeedsVolumeParsing(&*mount)) {
      impl_.VolumeStrings.push_back(airun::runOutputVolumeString(*mount));
    }
  }
  // 26
  if (Error e = impl_.init(ctx, false)) return airun::decorateRunInitError(e);

  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  // The code below allows for a null SDK: the project and the endpoint then read as empty strings.
  std::shared_ptr<sdk::SDK> sdk = (*deps)->SDK;
  std::unique_ptr<airun::RunBuckets> buckets = storageRunBuckets(sdk, err_);
  // 27-28
  if (!opts_.noOutput && !explicitOutput) {
    // The managed destination waits until here because resolving it takes the run buckets, which
    // are built from the SDK. The last argument is false for a validation, so that
    // resolveRunOutput can tell it from a real submission.
    auto managed = airun::resolveRunOutput(ctx, *buckets, "auto", impl_.Name, impl_.ParentID,
                                           sdk ? sdk->ParentID() : std::string(), !validateOnly);
    if (!managed.ok()) return managed.error();
    mount = std::move(managed).value();
  }
  // Takes a managed mount, or an explicit one that needed no parsing. It goes straight into the
  // volumes, mounted for reading and writing at the directory the environment variable names.
  if (mount && !airun::runOutputNeedsVolumeParsing(&*mount)) {
    impl_.volumes.push_back(Volume{mount->Source, mount->SourcePath, airun::kOutputDir, "rw", nullptr});
  }
  // 29
  if (!pkg.stagedArchive.empty()) {
    http::CurlClientOptions clientOptions;
    // The client does not carry a request on to another address that a response names.
    clientOptions.follow_redirects = false;
    auto client = http::NewCurlClient(clientOptions);
    airun::StagingRequest req;
    req.projectID = impl_.ParentID;
    req.archivePath = pkg.stagedArchive;
    req.validateOnly = validateOnly;
    req.platformDomain = airun::platformDomain(sdk ? sdk->Endpoint() : std::string());
    // The request holds plain pointers: this one, captured by the token function, and the client's
    // below. deps and client stay in scope until stageRunArchive has returned, so neither may be
    // moved into a narrower block.
    const cli::Deps* d = deps->get();
    // The token is fetched when the function is called, not while the request is being built, so a
    // failure to get one surfaces through stageRunArchive.
    req.token = [d](const Context& c) -> Result<std::string> {
      auto token = d->BearerToken(c);
      if (!token.ok()) return token.error();
      return token->Token;
    };
    req.client = client.get();
    req.originForTest = stagingOriginForTest(*env::ProcessEnv());
    auto staged = airun::stageRunArchive(ctx, *buckets, req);
    if (!staged.ok()) return staged.error();
    // Has to happen before steps 30 and 31, as both send impl_ with the volumes it holds by then.
    impl_.volumes.push_back(Volume{staged->Source, staged->SourcePath, staged->ContainerPath, staged->Mode, nullptr});
  }
  // 30
  if (validateOnly) {
    // A validation takes the same completed impl_ as a submission, so it covers the mounts and
    // defaults added above. It returns here and never reaches submitJob.
    auto res = impl_.Create(ctx, c_, true);
    if (!res.ok()) return runHardwareError(impl_, res.error());
    return impl_.printValidationResult(c_, structuredKind(formatKind()));
  }
  // 31
  auto job = submitJob(ctx, c_, impl_);
  if (!job.ok()) return runHardwareError(impl_, job.error());
  // Without a mount, which here means --no-output, the text is empty and the two places that print
  // it need no test of their own.
  const std::string artifacts =
      mount ? fmt::format("[tarvix-run] artifacts: {} mounted at {} ({})\n", mount->Display, airun::kOutputDir,
                          airun::kOutputEnv)
            : std::string();
  // 32
  if (!opts_.detach) {
    // The result is kept until the artifacts line is out, so a failed job also tells the user
    // where its files are.
    Error result = waitForJob(ctx, c_, impl_, job->id);
    Say(err, artifacts);
    return result;
  }
  // 33
  Say(err, fmt::format("[tarvix-run] detached; follow: tarvix ai job logs {} --follow\n", job->id));
  Say(err, artifacts);
  // Both tests are needed: a structured format that was not asked for on the command line leaves
  // stdout empty, as the help promises for --detach.
  if (formatGiven(c_) && structuredKind(formatKind())) return printSubmissionResult(c_, *job->op);
  return Error();
}

// The pattern and exemption lists come from the constants in airun, so the help follows them when
// they change.
std::string longHelp() {
  // The patterns on lines of at most about 100 columns.
  std::string secretPatterns, line;
  for (std::string_view p : airun::kSecretPatterns) {
    // The limit leaves out the separator, indent and final comma. Text and pattern of 90 together
    // make 92 with ", ", and 97 with four blanks and a comma. An empty line is never broken, so an
    // overlong pattern stands alone.
    if (!line.empty() && line.size() + p.size() > 90) {
      secretPatterns += line + ",\n    ";
      line.clear();
    }
    line += (line.empty() ? "" : ", ") + std::string(p);
  }
  // The last line is still pending when the loop ends; without this step its patterns would be
  // missing from the help.
  secretPatterns += line;
  // The text is a fmt format string. The two {} take the patterns and the exemptions in that
  // order, and a brace meant for the reader is doubled: {{run-id}} prints as {run-id}. A single
  // brace added to the text would be read as a field.
  return fmt::format(
      R"(BETA: Run a Python script, SkyPilot YAML task, or Slurm batch script on a new Tarvix VM.
The Tarvix run command accepts a subset of SkyPilot YAML syntax. The CLI streams job logs to stdout until the job finishes.

Inputs:
  <task.yaml>      A .yaml or .yml task file; it overrides ./tarvix.yaml. run is the shell command.
                   Optional fields: name, workdir, resources.accelerators, resources.use_spot, envs,
                   setup, and num_nodes, which must be 1.
                   resources.use_preemptible is a Tarvix alias for resources.use_spot.
                   For preemptible VMs, resources.follows_spot_price is true by default; set
                   resources.spot_pricing_policy_id to cap the price.
                   Large workdirs use a read-only project bucket mount.
  <train.sbatch>   Run a single-node Bash script (.sbatch or .slurm). Pass script arguments after --.
  <file.py>        The entry script. Pass it here or set 'entry' in tarvix.yaml.
  Directory        The script directory is packaged so sibling imports work. A config entry
                   packages its config directory.
  Dependencies     A sibling requirements.txt is installed automatically for Python entries.
                   Slurm images must provide Bash and tar. Put other dependencies into --image or
                   the batch script; no local virtual environment is used.
  -- args...       Python and Slurm scripts receive each argument after '--' verbatim.
                   Example: 'run main.py -- --epochs 10'.

Packaging:
  Python script packages must fit within 64 KiB compressed.
  Caches, virtual environments, VCS metadata, and bytecode are excluded.
  The CLI also excludes these case-sensitive secret file patterns at every depth:
    {}
  These exact example names bypass only the secret defaults:
    {}
  --include-secret-file RELATIVE_PATH authorizes one exact file per use, relative to the packaged root.
  .tarvixignore adds project exclusions in a subset of .gitignore syntax and still applies to authorized
  files. Built-in cache, VCS, and control-file exclusions still apply.
  YAML cannot authorize secret files.
  --show-context previews the included files and excluded paths.

Behavior for automation:
  In foreground mode, stdout carries only the job's container logs.
  Job ID, progress, artifact hints, and the BETA banner go to stderr.
  With --detach, an explicit --format json or yaml returns the full Operation on stdout: its id
  identifies the operation and its resource_id identifies the Job.
  Use `--format 'jsonpath={{.resource_id}}'` to extract the Job ID.
  Without these formats, stdout is empty.
  By default, the command exits when the job reaches a terminal state.
  If the job fails because the container exits with a code from 1 to 255, the CLI returns that code.
  A workload exit code can also be 2, 3, 5, or 6. Check the job state and stderr for context.
  Read status.exit_code with 'tarvix ai job get --format json' (or yaml); it is a decimal string there.
  --detach exits after submission.
  Ctrl+C (SIGINT) stops following only; the job keeps running.

Cancellation and infrastructure errors take precedence over a recorded container exit code.
CLI input errors retain codes 2 and 3.

Config file:
  ./tarvix.yaml is read when it exists. --run-config points to another file; it is distinct from the
  global --config, which selects the CLI profile.
  CLI flags override values from YAML.
  --init creates a starter tarvix.yaml and .tarvixignore without submitting a job.
  Select hardware before running the generated configuration.

Artifacts:
  By default, the command creates or reuses a managed project bucket.
  Each submission mounts a unique path `runs/{{job-name}}/{{run-id}}/` at /outputs.
  The script receives this directory as TARVIX_OUTPUT_DIR.
  Reusing a name does not deduplicate a submission.
  --output BUCKET_ID_OR_S3_URI chooses a bucket; --no-output disables artifact storage.
  Explicit output destinations keep their existing paths.

Setup:
  Create a profile with 'tarvix profile create'.
  Select hardware with --gpu or --cpu, or set platform and preset by flags or in tarvix.yaml.
  List hardware with "tarvix ai hardware list --parent-id PROJECT_ID --region REGION".
  The project defaults to the active profile's project.
  Without --subnet-id, the backend uses the project's default subnet in the workload region.
  The backend provisions the runtime identity.
  Image, disk, and timeout have defaults.
  BETA: jobs only (no serving/endpoints), no SSH, Python script directory ≤64 KiB gzip.)",
      secretPatterns, secretExemptions());
}

// Each example a bold title and a fenced block, so that help and pages show
// the command lines as written: a line is never wrapped into two commands
// on a narrow terminal, and a long one is continued with a backslash.
constexpr char kExamples[] = R"(**A minimal task file, task.yaml**
```
name: hello
workdir: .
run: echo "Hello from Tarvix"
```

**Preview the files a task would package**
```
{{ .CLIName }} ai job run task.yaml --cpu amd:16 --show-context
```

**Validate a task without creating a job**
```
{{ .CLIName }} ai job run task.yaml --cpu amd:16 --subnet-id SUBNET_ID \
  --no-output --dry-run
```

**Run a batch script on one GPU**
```
{{ .CLIName }} ai job run train.sbatch --gpu h100:1 \
  --image cr.tarvix.cloud/examples/pytorch:2.5-cuda12
```

**Run a Python script on a GPU**
```
{{ .CLIName }} ai job run main.py --gpu h100 \
  --image cr.tarvix.cloud/examples/pytorch:2.5-cuda12
```

**Download the artifacts path printed by the run**
```
aws --endpoint-url https://storage.eu-north1.tarvix.cloud \
  s3 cp "s3://${ARTIFACTS_PATH}" ./outputs/ --recursive
```

**Pass arguments to the script**
```
{{ .CLIName }} ai job run main.py --cpu amd:16 -- --epochs 10
```

**Submit and exit, with platform and preset set in tarvix.yaml**
```
{{ .CLIName }} ai job run main.py --detach
```

**Print the create Operation as JSON**
```
{{ .CLIName }} ai job run main.py --detach --format json
```)";

// The flags write straight into impl and opts through the addresses taken here, so both must live
// as long as the flag set; the lambdas in RunCmd hold them for that.
void addRunFlags(command::FlagSet& fs, RunImpl& impl, runOptions& opts) {
  fs.StringVar(&opts.runConfig, "run-config", "", "",
               "Path to a YAML run config file (default: ./tarvix.yaml when it exists). CLI flags override YAML. "
               "Distinct from the global --config, which selects the CLI profile.")
      ->localPath = true;
  fs.BoolVar(&opts.init, "init", "", false,
             "Create starter tarvix.yaml and .tarvixignore files, then exit without submitting a job.");
  fs.StringVar(&impl.Platform, "platform", "", "",
               "Compute platform name for your project. Set --platform or platform: in tarvix.yaml.");
  fs.StringVar(&impl.Preset, "preset", "", "",
               "Resource preset name for the selected platform. Set --preset or preset: in tarvix.yaml.");
  fs.StringVar(&impl.Image, "image", "", "", "Container image for the script. Use a CUDA or ML image for GPU platforms.");
  fs.StringVar(&impl.DiskSizeString, "disk-size", "", "",
               "Disk size of the VM. The service checks the minimum size for the boot image.");
  // The same hour is given again to jobTimeoutSpec below; the two have to change together, or the
  // help names another default than the one in force.
  fs.DurationVar(&impl.Timeout, "timeout", "", std::chrono::hours(1),
                 "Job timeout. The service checks it asynchronously after initial provisioning.");
  fs.StringArrayVar(&impl.EnvStrings, "env", "", {}, "Set an environment variable. Repeat this flag for each variable.");
  fs.StringArrayVar(&impl.EnvSecretStrings, "env-secret", "", {},
                    "Set an environment variable from a KeyHoard secret. SECRET_SELECTOR is a secret name, a secret "
                    "ID, a version ID, or SECRET_ID@VERSION_ID. Repeat this flag for each variable.");
  fs.StringArrayVar(&impl.VolumeStrings, "volume", "", {}, "Mount a volume. Repeat this flag for each volume.");
  // "auto" is also the initial value in runOptions and the default in the value spec further down.
  fs.StringVar(&opts.output, "output", "", "auto",
               "Output bucket to mount at /outputs and expose as TARVIX_OUTPUT_DIR. Use 'auto' to create/reuse the "
               "managed project bucket, or pass a storage bucket ID/name or s3://bucket URI.");
  fs.BoolVar(&opts.noOutput, "no-output", "", false,
             "Do not mount an output bucket or set TARVIX_OUTPUT_DIR. YAML and Slurm workdirs must fit within 64 KiB "
             "compressed.");
  fs.StringVar(&impl.ParentID, "parent-id", "", "",
               "Project ID to create the job in (default: the active profile's project).");
  fs.StringVar(&impl.SubnetID, "subnet-id", "", "",
               "Subnet ID (default: the project's default subnet in the workload region).");
  fs.StringVar(&impl.Name, "name", "", "", "Job name (default: 'run-' plus the script's base name).");
  fs.BoolVar(&opts.detach, "detach", "", false,
             "Submit the job and exit immediately without streaming logs or waiting for completion.");
  fs.BoolVar(&opts.showContext, "show-context", "", false,
             "Preview included files, excluded paths, reasons, and the compressed size without an API request.");
  fs.StringArrayVar(&opts.secretIncludes, "include-secret-file", "", {},
                    "Include one exact protected `RELATIVE_PATH` from the packaged root. Repeat for each file. This "
                    "flag overrides only the secret defaults for this invocation. The exact example names " +
                        secretExemptions() +
                        " bypass the secret defaults. Project rules and other built-in exclusions still apply. YAML "
                        "cannot authorize secret files.");
  fs.BoolVar(&impl.DryRun, "dry-run", "", false, "Validate the job request without creating or running a job.");
  fs.BoolVar(&impl.Preemptible, "preemptible", "", false,
             "Use a preemptible VM (cheaper but can be stopped by the platform at any time). Requires "
             "--follows-spot-price or --spot-pricing-policy-id on Compute.");
  impl.addPricingModelFlags(fs);
  impl.addHardwareSelectorFlags(fs);

  // Describes a flag's value for the help without changing what the flag holds. That is how image
  // and disk-size can show a default while their flags stay empty until afterPackage() fills them.
  const auto spec = [&fs](std::string_view name, std::string format, std::string def,
                          std::vector<std::string> examples = {}) {
    flags::ValueSpec v;
    v.Format = std::move(format);
    v.Default = std::move(def);
    v.Examples = std::move(examples);
    flags::SetValueSpec(fs, name, v);
  };
  spec("image", "", kDefaultImage);
  spec("disk-size", "quantity", kDefaultDisk, {"100Gi", "1Ti"});
  flags::SetValueSpec(fs, "timeout", jobTimeoutSpec(std::chrono::hours(1)));
  spec("env", "KEY=VALUE", "");
  spec("env-secret", "KEY=SECRET_SELECTOR", "");
  spec("volume", "RESOURCE_ID:MOUNT_PATH[:ro|rw]", "", {"storagebucket-...:/outputs:rw"});
  spec("output", "", "auto");
  // The refusal itself, with its message, is made in step 25 of afterPackage().
  flags::DocumentMutuallyExclusive(fs, {"output", "no-output"});
}

}  // namespace

// The rule is 77 copies of U+2501, three bytes each in UTF-8: 231 bytes, but 77 columns. The count
// in the loop is therefore the width on screen.
std::string runBanner() {
  std::string rule;
  for (int i = 0; i < 77; ++i) rule += "\u2501";
  return rule +
         "\n"
         "  \u26a0  BETA \u2014 tarvix ai job run\n"
         "\n"
         "  Runs a Python script, SkyPilot YAML task, or Slurm batch script on one VM.\n"
         "  Streams job logs and returns the workload's exit code when it fails with one.\n"
         "\n"
         "  Limits (beta):\n"
         "    \u2022 Python script archives have a 64 KiB limit. Larger YAML and Slurm workdirs\n"
         "      use a read-only bucket mount.\n"
         "    \u2022 each run provisions a fresh VM; startup/teardown are part of the cost\n"
         "\n"
         "  Details, flags & exit codes:  tarvix ai job run --help\n" +
         rule + "\n";
}

std::string displayContextPath(std::string_view path) {
  const std::string quoted = text::Quote(path);
  // Two bytes more and the same text inside mean that quoting added nothing but the quotes. So
  // src/a.py is shown bare, while a path that had to be escaped keeps its quoted form, and so does
  // one with a blank, such as "my file.py".
  if (quoted.size() == path.size() + 2 && quoted.compare(1, path.size(), path) == 0 &&
      path.find(' ') == std::string_view::npos) {
    return std::string(path);
  }
  return quoted;
}

// Collects the whole listing in one string and writes it with one call. The preview names each
// excluded path with its reason; an ordinary run gives just the number held back by the secret
// defaults.
void printContext(io::Writer& w, const std::string& root, const airun::runPackage& pkg, bool showContext, bool isTask,
                  bool isBatch) {
  std::string out = fmt::format("[tarvix-run] {} from {}:\n", showContext ? "would package" : "packed",
                                displayContextPath(root));
  for (const airun::packedFile& f : pkg.Files) {
    out += fmt::format("  {:>10}  {}\n", humanBytes(f.Size), displayContextPath(f.Rel));
  }
  if (showContext) {
    out += "[tarvix-run] excluded paths:\n";
    for (const airun::excludedPath& e : pkg.Excluded) {
      out += fmt::format("  {}: {}\n", displayContextPath(e.Rel), e.Reason);
    }
  } else {
    int secrets = 0;
    // Paths excluded for other reasons are left out of this count, since --include-secret-file
    // would not bring them back.
    for (const airun::excludedPath& e : pkg.Excluded) secrets += e.SecretDefault ? 1 : 0;
    if (secrets > 0) {
      // The hint is dropped for a task because run() refuses --include-secret-file together with
      // one.
      out += fmt::format("[tarvix-run] Files excluded by credential rules: {}. Use --show-context to see the paths.{}\n",
                         secrets, isTask ? "" : " To include one file, pass --include-secret-file PATH.");
    }
  }
  // A staged archive is named first, whatever the input. After that a batch script is told when
  // the bucket would be used and a Python entry its hard limit; a task sent inline gets no suffix.
  std::string suffix;
  if (!pkg.stagedArchive.empty()) {
    suffix = " (project bucket)";
  } else if (isBatch) {
    suffix = fmt::format(" (inline; archives over {} use the project bucket)", humanBytes(airun::kInlineLimit));
  } else if (!isTask) {
    suffix = fmt::format(" (limit {})", humanBytes(airun::kInlineLimit));
  }
  out += fmt::format("[tarvix-run] {} files, {} gzip{}\n", pkg.Files.size(), humanBytes(pkg.CompressedBytes), suffix);
  Say(w, out);
}

// Adds a hint on listing hardware to errors about the --gpu or --cpu choice. No error, or hardware
// chosen by platform and preset, passes through unchanged.
Error runHardwareError(const RunImpl& impl, const Error& err) {
  if (!err || (impl.GPU.empty() && impl.CPU.empty())) return err;
  // Compared with a lowered copy of the message, so a marker added here must be in lower case or
  // it will never match.
  static constexpr std::array<std::string_view, 8> kMarkers = {
      "invalid_gpu:",          "invalid_cpu:",          "unknown_gpu_model:",
      "unknown_cpu_family:",   "unsupported_gpu_count:", "unsupported_cpu_count:",
      "no compatible hardware offer for ", "capacity unavailable"};
  const std::string lower = text::ToLower(err.Message());
  for (std::string_view marker : kMarkers) {
    if (lower.find(marker) == std::string::npos) continue;
    // Returns at the first match, so the hint appears once even if several markers occur. With no
    // region known, the word REGION is printed for the user to replace.
    return errors::WithMessage(
        err, fmt::format("{}\nTo check available hardware, run: tarvix ai hardware list --parent-id {} --region {}",
                         err.Message(), impl.ParentID, impl.Region.empty() ? "REGION" : impl.Region));
  }
  return err;
}

// Both lambdas share ownership of impl and opts: the first binds the flags to them and the second
// reads them after parsing. Each call makes a fresh pair, so two commands do not share flag
// values.
command::CommandPtr RunCmd() {
  auto impl = std::make_shared<RunImpl>(false);
  auto opts = std::make_shared<runOptions>();
  auto cmd = Command::New();
  cmd->use = "run [file.py|task.yaml|train.sbatch|train.slurm] [-- args...]";
  cmd->shortDesc = "Run a Python script, SkyPilot YAML task, or Slurm batch script on one VM (BETA).";
  cli::MarkMadeFromFlags(*cmd);
  cmd->longDesc = longHelp();
  // Assigned as written, without passing through fmt, so the doubled braces around .CLIName are
  // still there for the help to expand.
  cmd->example = kExamples;
  // Any number is let through here because the limit of one script applies to the arguments before
  // "--", which run() has to separate first.
  cmd->args = command::ArbitraryArgs();
  cmd->SetLazyInit([impl, opts](Command& self) {
    addRunFlags(self.Flags(), *impl, *opts);
    markHardwareSelectorConflicts(self, true);
    // A container's own code can coincide with one of these, which is why the long help sends
    // readers to the job state and stderr as well.
    usage::SetExitCodes(
        self, {{0, "The job completed or the API accepted the detached submission."},
               {1, "Job failure without a usable exit code, workload exit code 1, or an unknown CLI error."},
               {5, "The job had an infrastructure failure or the CLI had an internal error."},
               {6, "The service cancelled the job or you stopped following it with Ctrl+C."}});
  });
  cmd->runE = [impl, opts](Command& c, const command::Args& args) -> Error {
    // Built at execution time, so the copy of the options it takes already holds the parsed flags.
    return runCommand(c, *impl, *opts).run(args);
  };
  return cmd;
}

}  // namespace tarvix::ai
