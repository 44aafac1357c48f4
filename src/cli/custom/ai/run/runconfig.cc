/*
 * Reads a run's YAML config, fills in the settings that flags left open, and writes starter files
 * for a new project. loadRunConfig only checks the shape and keeps values as text in a
 * runConfigSpec; applyRunConfig then parses the timeout and looks up local variables, and only for
 * values no flag replaces. Keys are compared in a normalized form, so the spellings of one setting
 * count as the same key. An empty text or list means "not given" throughout. initRunProjectFiles
 * builds its template from the command's flags and does not overwrite an existing file.
 */
#include "cli/custom/ai/run/runconfig.h"

#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "base/env/env.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/duration.h"
#include "base/text/key_path.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/yaml/document.h"
#include "cli/command/command.h"
#include "cli/custom/ai/run/secret_patterns.h"
#include "cli/errors/kinds.h"
#include "cli/flags/value_spec.h"

namespace tarvix::airun {
namespace {

using yamldoc::Node;

// The file's aliases stand as aliases: an alias is no scalar, list or map.
// A null is a scalar too, its text as written ("~"); nothing after the
// colon is the empty text.
bool isScalar(const Node& n) { return !n.IsAlias() && (n.IsScalar() || n.IsNull()); }

// The value is taken by its text without conversion, so a disk size of 100 arrives as "100". The
// message quotes the key as the user spelled it, not in its normalized form.
Result<std::string> scalarString(const std::string& path, const std::string& key, const Node& node) {
  if (!isScalar(node)) return clierrors::InvalidArgument(fmt::format("config key {} in {} must be a scalar", text::Quote(key), path));
  return node.Text();
}

// Brings three shapes to one list: a scalar gives one entry, a list its items in order, a map one
// NAME=VALUE for each member. "MODE: train" in a map and "- MODE=train" in a list thus give the
// same entry. Nested values are refused.
Result<std::vector<std::string>> parseRunConfigStringList(const std::string& path, const std::string& key,
                                                           const Node& node) {
  std::vector<std::string> out;
  if (isScalar(node)) {
    // An empty scalar gives an empty list, which applyRunConfig treats as not given. Empty items
    // inside a list are kept.
    if (!node.Text().empty()) out.push_back(node.Text());
    return out;
  }
  if (node.IsSequence() && !node.IsAlias()) {
    for (const Node& item : node.Items()) {
      if (!isScalar(item)) {
        return clierrors::InvalidArgument(
            fmt::format("config key {} in {} must contain only scalar strings", text::Quote(key), path));
      }
      out.push_back(item.Text());
    }
    return out;
  }
  if (node.IsMapping() && !node.IsAlias()) {
    for (const auto& [name, value] : node.Members()) {
      if (!isScalar(name) || !isScalar(value)) {
        return clierrors::InvalidArgument(fmt::format("config key {} in {} must be a string map", text::Quote(key), path));
      }
      // A name with nothing after its colon becomes "NAME=", which sets an empty value and is not
      // looked up in the local environment.
      out.push_back(name.Text() + "=" + value.Text());
    }
    return out;
  }
  return clierrors::InvalidArgument(fmt::format("config key {} in {} must be a string, list, or map", text::Quote(key), path));
}

// A key as written: an alias by its name ("*base").
std::string keyText(const Node& key) { return key.IsAlias() ? "*" + key.Anchor() : key.Text(); }

// Entries with "=" pass unchanged; a bare name gets its value from the local environment. With
// MODE set to train, "MODE" becomes "MODE=train".
Result<std::vector<std::string>> expandRunConfigEnv(const std::string& path, const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& entry : list) {
    if (entry.find('=') != std::string::npos) {
      out.push_back(entry);
      continue;
    }
    const char* value = ::getenv(entry.c_str());
    // Only an unset variable is refused. One that is set but empty gives "NAME=".
    if (value == nullptr) {
      return clierrors::InvalidArgument(
          fmt::format("config env {} in {} has no value in the local environment", text::Quote(entry), path));
    }
    out.push_back(entry + "=" + value);
  }
  return out;
}

// A path that does not fit into 4096 bytes with its terminator makes getcwd fail, and that comes
// back as an error.
Result<std::string> workingDirectory() {
  std::string buf(4096, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return errors::New(std::strerror(errno));
  // Cuts the buffer at the terminator; otherwise the zero bytes behind it would stay part of the
  // path.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Creates path exclusively with mode 0600 and writes content; what names
// the file in messages is the caller's ("config", "ignore file"). exists
// is set when the file was already there.
Error createNew(const std::string& path, std::string_view content, std::string_view what, bool& exists) {
  exists = false;
  // With O_EXCL the check and the creation are one step, so a file that appears in the meantime is
  // not overwritten. A symbolic link at path, even a dangling one, counts as existing.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST) {
      // Reported as success, because the callers differ: an existing config is refused, an
      // existing ignore file is kept. They have to look at exists as well as at the error.
      exists = true;
      return nullptr;
    }
    return clierrors::InvalidArgument(errors::New(std::strerror(err)), fmt::format("create {} {}: {}", what, path, std::strerror(err)));
  }
  io::FdWriter w(fd);
  if (Error err = w.Write(content)) {
    ::close(fd);
    return clierrors::InvalidArgument(err, fmt::format("write {} {}: {}", what, path, err.Message()));
  }
  // A write error can surface as late as close, so its result counts.
  if (::close(fd) != 0) {
    const int err = errno;
    return clierrors::InvalidArgument(errors::New(std::strerror(err)), fmt::format("close {} {}: {}", what, path, std::strerror(err)));
  }
  return nullptr;
}

}  // namespace

// No config is a normal outcome: path is then filled in and found stays false.
Result<DefaultRunConfig> defaultRunConfigPath() {
  auto wd = workingDirectory();
  if (!wd.ok()) return wd.error();
  DefaultRunConfig out;
  out.path = fs::Join(*wd, kRunConfigFileName);
  struct stat st {};
  if (::stat(out.path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return out;
    // Failures such as a denied permission are reported, since treating them as "no config" would
    // drop the user's settings without a word.
    return errors::New(fmt::format("stat {}: {}", out.path, std::strerror(err)));
  }
  // A directory of that name counts as no config. Other kinds of file count as found and are left
  // to the read in loadRunConfig.
  out.found = !S_ISDIR(st.st_mode);
  return out;
}

// Drops case, outer spaces, "-" and "_", then maps the alternative names. " Disk-Size " becomes
// "disksize" and then "disk"; "parent_id" and "parentId" both become "parentid". The names
// compared here must themselves be written without "-" and "_".
std::string normalizeRunConfigKey(std::string_view key) {
  std::string out;
  for (char c : text::ToLower(text::TrimSpace(key))) {
    if (c != '-' && c != '_') out += c;
  }
  if (out == "inputs" || out == "volumes") return "volume";
  if (out == "disksize") return "disk";
  if (out == "envsecrets") return "envsecret";
  return out;
}

// The first problem ends the load, so a spec that is returned comes from a fully accepted
// document. An empty document gives a spec with just its Path.
Result<runConfigSpec> loadRunConfig(const std::string& path, bool discovered) {
  auto abs = fs::Abs(path);
  if (!abs.ok()) return clierrors::InvalidArgument(abs.error(), fmt::format("resolve config {}: {}", path, abs.error().Message()));
  runConfigSpec spec;
  // The absolute path is kept because later messages, also those of applyRunConfig, name the file
  // by it.
  spec.Path = *abs;
  // discovered tells a config found by the default lookup from one the user named; both reads have
  // the same size limit.
  auto content = discovered ? fs::ReadRegularFile(spec.Path, io::kDocumentSizeLimit)
                            : fs::ReadFile(spec.Path, io::kDocumentSizeLimit);
  if (!content.ok()) {
    return clierrors::InvalidArgument(content.error(), fmt::format("read config {}: {}", spec.Path, content.error().Message()));
  }
  auto doc = yamldoc::LoadFirstDocument(*content, yamldoc::kRunFileLimits);
  if (!doc.ok()) {
    return clierrors::InvalidArgument(doc.error(), fmt::format("parse config {}: {}", spec.Path, doc.error().Message()));
  }
  // An empty document holds nothing; "~" is a text like any other.
  if (!doc->root || (doc->root->IsNull() && doc->root->Text().empty())) return spec;
  const Node& root = *doc->root;
  if (!root.IsMapping()) return clierrors::InvalidArgument(fmt::format("config {} must be a YAML mapping", spec.Path));
  // A setting given twice, also by two of its spellings (env and ENV,
  // volumes and inputs), or a name given twice in the map of env, is
  // refused: the later one would replace the other without a word.
  if (Error twice = yamldoc::CheckUniqueKeys(root)) {
    return clierrors::InvalidArgument(twice, fmt::format("parse config {}: {}", spec.Path, twice.Message()));
  }
  std::map<std::string, const Node*> given;
  for (const auto& [keyNode, value] : root.Members()) {
    const std::string key = keyText(keyNode);
    const std::string norm = normalizeRunConfigKey(key);
    // Catches different spellings of one setting. With "volumes" followed by "inputs", both
    // normalize to "volume", the second emplace finds the first key, and the error gives both
    // positions.
    if (auto [first, fresh] = given.emplace(norm, &keyNode); !fresh) {
      std::string path;
      text::AppendKeyStep(path, key);
      const Error twice = text::GivenTwice(path, first->second->Mark(), keyNode.Mark());
      return clierrors::InvalidArgument(twice, fmt::format("parse config {}: {}", spec.Path, twice.Message()));
    }
    // norm equals at most one of the names below, so at most one of the pointers is set. A new
    // setting must be listed in its normalized form: a comparison with "parent-id" would not match
    // anything.
    std::string* scalar = nullptr;
    std::vector<std::string>* list = nullptr;
    if (norm == "entry") scalar = &spec.Entry;
    if (norm == "platform") scalar = &spec.Platform;
    if (norm == "preset") scalar = &spec.Preset;
    if (norm == "image") scalar = &spec.Image;
    if (norm == "disk") scalar = &spec.DiskSize;
    if (norm == "timeout") scalar = &spec.Timeout;
    if (norm == "output") scalar = &spec.Output;
    if (norm == "parentid") scalar = &spec.ParentID;
    if (norm == "subnetid") scalar = &spec.SubnetID;
    if (norm == "name") scalar = &spec.Name;
    if (norm == "env") list = &spec.Env;
    if (norm == "envsecret") list = &spec.EnvSecret;
    if (norm == "volume") list = &spec.Volume;
    if (scalar != nullptr) {
      auto s = scalarString(spec.Path, key, value);
      if (!s.ok()) return s.error();
      *scalar = *s;
    } else if (list != nullptr) {
      auto l = parseRunConfigStringList(spec.Path, key, value);
      if (!l.ok()) return l.error();
      *list = *l;
    } else {
      // Refused rather than skipped, so that a misspelled key does not leave its setting at the
      // default unnoticed.
      return clierrors::InvalidArgument(fmt::format("unknown config key {} in {}", text::Quote(key), spec.Path));
    }
  }
  return spec;
}

// A flag wins over the config, and the config over what settings already hold. given is asked by
// flag name, which can differ from the config key: "disk" in the file answers to --disk-size.
// After an error some fields may already be changed, so the settings must not be used.
Error applyRunConfig(const FlagGiven& given, const runConfigSpec* spec, RunSettings& settings, std::string& output,
                     std::string& entry) {
  if (spec == nullptr) return nullptr;
  // An empty text leaves the field alone, so a config cannot blank out a default.
  const auto take = [&](const std::string& value, std::string_view flag, std::string& field) {
    if (!value.empty() && !given(flag)) field = value;
  };
  // The entry has no flag to ask about; one that is already set wins.
  if (!spec->Entry.empty() && entry.empty()) entry = spec->Entry;
  // Platform and preset are taken only when neither GPU nor CPU is set, so a pair from the file
  // does not mix with hardware chosen that way.
  if (settings.GPU.empty() && settings.CPU.empty()) {
    take(spec->Platform, "platform", settings.Platform);
    take(spec->Preset, "preset", settings.Preset);
  }
  take(spec->Image, "image", settings.Image);
  take(spec->DiskSize, "disk-size", settings.DiskSizeString);
  // Parsed here and not while loading, so a malformed timeout does no harm when --timeout replaces
  // it.
  if (!spec->Timeout.empty() && !given("timeout")) {
    auto d = text::ParseDuration(spec->Timeout);
    if (!d.ok()) {
      return clierrors::InvalidArgument(d.error(), fmt::format("invalid timeout {} in {}: {}", text::Quote(spec->Timeout),
                                                spec->Path, d.error().Message()));
    }
    settings.Timeout = *d;
  }
  // The local environment is consulted only if the list is used, so a missing variable is no error
  // when --env is given. The list replaces the earlier one as a whole; the two are not merged.
  if (!spec->Env.empty() && !given("env")) {
    auto env = expandRunConfigEnv(spec->Path, spec->Env);
    if (!env.ok()) return env.error();
    settings.EnvStrings = *env;
  }
  if (!spec->EnvSecret.empty() && !given("env-secret")) settings.EnvSecretStrings = spec->EnvSecret;
  if (!spec->Volume.empty() && !given("volume")) settings.VolumeStrings = spec->Volume;
  take(spec->Output, "output", output);
  take(spec->ParentID, "parent-id", settings.ParentID);
  take(spec->SubnetID, "subnet-id", settings.SubnetID);
  take(spec->Name, "name", settings.Name);
  return nullptr;
}

// The error is recognized by its wording, in any case, so the hint disappears if that wording
// changes. Other errors, and no error, pass through unchanged.
Error decorateRunInitError(const Error& err) {
  if (!err) return err;
  if (text::ToLower(err.Message()).find("default parent id") == std::string::npos) return err;
  return errors::WithMessage(
      err, fmt::format("{}\n\nSet the project explicitly with --parent-id PROJECT_ID or parent-id: PROJECT_ID in {}",
                       err.Message(), kRunConfigFileName));
}

// Builds one line of the template from the flag itself, so the default and the notes follow the
// flag's definition. A required flag with placeholder P and summary S gives "name: P  # required,
// S". An empty placeholder shows the default instead, and an unknown flag gives a line without
// notes.
std::string runConfigField(const command::FlagSet& flags, std::string_view name, std::string_view placeholder) {
  const command::FlagPtr flag = flags.Lookup(name);
  flags::ValueSpec spec;
  bool required = false;
  if (flag) {
    spec = flags::ValueSpecOf(*flag);
    auto it = flag->annotations.find(command::kRequiredFlagAnnotation);
    // A missing or empty annotation, or a first value other than "true", means the flag is
    // optional.
    required = it != flag->annotations.end() && !it->second.empty() && it->second.front() == "true";
  }
  std::string line = fmt::format("{}: {}", name, placeholder.empty() ? spec.Default : std::string(placeholder));
  std::vector<std::string> notes;
  if (required) notes.push_back("required");
  if (std::string summary = spec.Summary(); !summary.empty()) notes.push_back(summary);
  if (!notes.empty()) line += "  # " + text::Join(notes, ", ");
  return line;
}

// Only the entry and output lines are live; the rest is commented out. Keys shown here must be
// ones loadRunConfig accepts, as users uncomment them in place.
std::string runConfigInitTemplate(const command::FlagSet& flags) {
  std::string out;
  // Puts "# " in front, so removing those two characters leaves valid YAML with its indentation
  // intact.
  const auto comment = [&](std::string_view line) { out += fmt::format("# {}\n", line); };
  const auto blank = [&] { out += "\n"; };
  comment("Tarvix AI Job run config.");
  comment("Select hardware below, then run:");
  comment("  tarvix ai job run");
  blank();
  out += "entry: main.py\n";
  blank();
  comment("The project defaults from the active CLI profile.");
  comment("If subnet-id is omitted, the backend uses the project's default subnet in the workload region.");
  comment("parent-id: project-...");
  comment("subnet-id: vpcsubnet-...");
  blank();
  comment("Hardware availability depends on your project and region.");
  comment("List Compute platforms and their presets. Replace PROJECT_ID with your project ID:");
  comment("  tarvix compute platform list --parent-id PROJECT_ID --all --format yaml");
  comment("Choose a CPU platform supported by Serverless and one of its presets.");
  comment("Replace and uncomment the fields below, or pass --platform and --preset.");
  // Commented out because the placeholders name no real platform or preset and would otherwise be
  // sent as values.
  comment(runConfigField(flags, "platform", "PLATFORM_NAME"));
  comment(runConfigField(flags, "preset", "PRESET_NAME"));
  comment(runConfigField(flags, "image", ""));
  comment(runConfigField(flags, "disk-size", ""));
  comment("The service checks the timeout asynchronously after initial provisioning.");
  comment(runConfigField(flags, "timeout", ""));
  blank();
  comment("Environment variables. A bare name is read from your local environment.");
  comment("env:");
  // The bare form relies on expandRunConfigEnv, which refuses the run if the variable is not set
  // locally.
  comment("  - WANDB_API_KEY");
  comment("  - MODE=train");
  blank();
  comment("Secrets from KeyHoard.");
  comment("SECRET_SELECTOR is a secret name, a secret ID, a version ID, or SECRET_ID@VERSION_ID.");
  comment("env-secret:");
  // The map form is loaded as "API_KEY=SECRET_SELECTOR".
  comment("  API_KEY: SECRET_SELECTOR");
  blank();
  comment("Input volumes, mounted read-only or read-write.");
  // Loaded as the volume setting, so adding a "volumes" key next to it is refused as given twice.
  comment("inputs:");
  comment("  - storagebucket-datasets:/data:ro");
  blank();
  comment("Results are written to /outputs and TARVIX_OUTPUT_DIR.");
  // If the flag has no default, the line loads as an empty text and counts as not given.
  out += runConfigField(flags, "output", "") + "\n";
  return out;
}

// Writes only comments and blank lines, so a fresh ignore file excludes nothing beyond the
// built-in rules.
std::string runIgnoreInitTemplate() {
  std::string out;
  const auto comment = [&](std::string_view line) { out += fmt::format("# {}\n", line); };
  comment("Extra files to exclude from tarvix ai job run packages.");
  comment("The CLI excludes common caches, VCS metadata, virtual environments, and bytecode.");
  out += "\n";
  comment("The CLI excludes these secret file patterns at every depth.");
  comment("Patterns match file names and use case-sensitive matching.");
  // Taken from the pattern table itself, so the listing cannot drift from it; the exemptions below
  // work the same way.
  for (std::string_view p : kSecretPatterns) out += fmt::format("#   {}\n", p);
  out += "\n";
  comment("These exact example names bypass only the secret defaults:");
  for (std::string_view p : kSecretExemptions) out += fmt::format("#   {}\n", p);
  out += "\n";
  comment("Use --include-secret-file RELATIVE_PATH to authorize one exact file for this invocation.");
  comment("Repeat the flag for each file.");
  comment("Resolve each path relative to the packaged root.");
  comment("Project rules and other built-in exclusions still apply.");
  comment("YAML cannot authorize secret files.");
  comment("Keep the secret patterns as comments to permit explicit authorization.");
  out += "\n";
  comment("Add project exclusions below:");
  comment("data/");
  comment("checkpoints/");
  comment("*.ckpt");
  comment("*.pt");
  return out;
}

// Returns the absolute paths of the files it created, the config first. The config is created
// before the ignore file, so an existing config stops the call with nothing written.
Result<std::vector<std::string>> initRunProjectFiles(const std::string& runConfig, const command::FlagSet& flags) {
  std::string target = runConfig;
  if (target.empty()) {
    auto wd = workingDirectory();
    if (!wd.ok()) return clierrors::InvalidArgument(wd.error(), fmt::format("resolve working directory: {}", wd.error().Message()));
    target = fs::Join(*wd, kRunConfigFileName);
  }
  auto abs = fs::Abs(target);
  if (!abs.ok()) return clierrors::InvalidArgument(abs.error(), fmt::format("resolve config {}: {}", target, abs.error().Message()));
  bool exists = false;
  TARVIX_RETURN_IF_ERROR(createNew(*abs, runConfigInitTemplate(flags), "config", exists));
  if (exists) {
    return clierrors::InvalidArgument(fmt::format("{} already exists; edit it or pass --run-config to choose another path", *abs));
  }
  std::vector<std::string> created = {*abs};
  // Placed beside the config, not in the working directory: a config at sub/run.yaml puts the
  // ignore file into sub.
  const std::string ignore = fs::Join(fs::Dir(*abs), kProjectIgnoreFile);
  TARVIX_RETURN_IF_ERROR(createNew(ignore, runIgnoreInitTemplate(), "ignore file", exists));
  // An ignore file that was already there is kept as it is and left out of the result. createNew
  // resets exists at its start, so the value belongs to this file.
  if (!exists) created.push_back(ignore);
  return created;
}

}  // namespace tarvix::airun
