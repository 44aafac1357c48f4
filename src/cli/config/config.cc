/*
 * Loads the CLI's profiles file through the SDK reader and edits, locks and saves it. A Config
 * keeps a reader, the record of profiles it shares with that reader, and its own copy of the
 * default name; edits stay in memory until Save marshals them and hands the text to the saver. A
 * command that changes the file takes LockProfilesFile first, then loads, edits and saves while it
 * still holds the lock. The free functions below map file keys to profile members through
 * config::ProfileFields, and connect this configuration to shell completion.
 */
#include "cli/config/config.h"

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "cli/completion/completion.h"
#include "cli/config/sdk_log_handler.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/logs/logfile.h"
#include "sdk/config/errors/errors.h"
#include "sdk/config/reader/config_reader.h"
#include "sdk/constants/constants.h"

namespace tarvix::cli {
namespace {

const char* const kSavedAsPath = "\nWill be saved as path and read each time when used.";

sdklog::Logger readerLogger(const std::optional<log::Logger>& logger) {
  return logger ? SDKLogger(*logger) : sdklog::Logger();
}

}  // namespace

std::shared_ptr<Config> Config::NewConfig(std::optional<log::Logger> logger) {
  std::shared_ptr<Config> cfg(new Config());
  cfg->logger_ = std::move(logger);
  cfg->reader_ = config::NewConfigReader({config::WithLogger(readerLogger(cfg->logger_))});
  // Taken before any Load, because the profile methods work through record_ and Save and Marshal
  // read it too.
  cfg->record_ = cfg->reader_->GetConfig();
  cfg->makeSaver();
  return cfg;
}

// The lambda keeps a raw this, so a saver belongs to one Config object. PreloadedDuplicate
// therefore makes a new one instead of copying saver_, which would ask the first object for its
// path.
void Config::makeSaver() {
  saver_.GetConfigPathFunc = [this]() { return Path(); };
}

// Hands the global flags to the reader before asking, so the answer respects --config even when
// Load has not run.
Result<std::string> Config::Path() const {
  maybeSetParams();
  return reader_->GetConfigPath();
}

// A flag left empty adds no option, so the reader is not told to use an empty path or profile
// name. It can be const because it changes the reader behind the pointer, not the members here.
void Config::maybeSetParams() const {
  const GlobalFlagValues& flags = GlobalFlags();
  std::vector<config::ReaderOption> opts;
  if (!flags.ConfigPath.empty()) opts.push_back(config::WithPath(flags.ConfigPath));
  if (!flags.Profile.empty()) opts.push_back(config::WithProfileName(flags.Profile));
  if (!flags.ImpersonateServiceAccountID.empty()) {
    opts.push_back(config::WithImpersonate(flags.ImpersonateServiceAccountID));
  }
  reader_->SetOptions(opts);
}

// The options go in first, since they decide both the path and the profile. The path is recorded
// before the reader loads, so GetLoadedFrom also answers after a load that failed.
Error Config::Load(const Context& ctx) {
  maybeSetParams();
  auto path = reader_->GetConfigPath();
  if (!path.ok()) return clierrors::NewInternalError(errors::Wrap(path.error(), "get config path"));
  loadedFrom_ = *path;
  Error err = reader_->Load(ctx);
  // Record and default name are refreshed even when the load failed: LoadConfig may drop the error
  // for a missing file and hand this object out as usable.
  record_ = reader_->GetConfig();
  Default = record_->Default;
  return clierrors::NewInternalError(err);
}

// Both objects point to the same record, so a profile created or edited through one shows in the
// other. Default is copied and can then differ between them, and the loaded path is not carried
// over.
std::shared_ptr<Config> Config::PreloadedDuplicate() const {
  std::shared_ptr<Config> dup(new Config());
  dup->logger_ = logger_;
  dup->record_ = record_;
  dup->Default = Default;
  dup->reader_ = config::NewConfigReader(
      {config::WithLogger(readerLogger(logger_)), config::WithPreloadedConfig(record_)});
  dup->makeSaver();
  return dup;
}

Result<std::shared_ptr<config::Profile>> Config::GetProfile(const std::string& name) const {
  return record_->GetProfile(name);
}

Result<std::shared_ptr<config::Profile>> Config::GetDefaultProfile() const {
  // The lookup uses the name held here rather than record_->Default, so a SetDefaultProfile that
  // has not been saved yet already counts.
  config::Config view{Default, record_->Profiles, nullptr};
  return view.GetDefaultProfile();
}

bool Config::HasProfile(const std::string& name) const { return record_->HasProfile(name); }

// The name comes from the reader's selection, not from Default, so SetDefaultProfile does not
// change what this asks for.
Result<std::shared_ptr<config::Profile>> Config::GetCurrentProfile() const {
  return GetProfile(reader_->CurrentProfileName());
}

Result<std::shared_ptr<config::Profile>> Config::CreateProfile(const std::string& name) {
  if (HasProfile(name)) {
    return clierrors::NewInvalidArgumentError(errors::New("profile " + text::Quote(name) + " already exists"));
  }
  auto profile = std::make_shared<config::Profile>();
  profile->Name = name;
  // The map and the caller share this object: fields set on the returned profile are part of what
  // Save writes.
  record_->Profiles[name] = profile;
  return profile;
}

Error Config::SetDefaultProfile(const std::string& name) {
  if (!HasProfile(name)) {
    return clierrors::NewInvalidArgumentError(errors::New("unknown profile " + text::Quote(name)));
  }
  Default = name;
  return Error();
}

Error Config::DeleteProfile(const std::string& name) {
  // Compared with the Default held here, so after SetDefaultProfile("b") the former default "a"
  // can be deleted without saving in between.
  if (name == Default) {
    return clierrors::NewInvalidArgumentError(errors::New("cannot delete default profile " + text::Quote(name)));
  }
  if (!HasProfile(name)) {
    return clierrors::NewInvalidArgumentError(errors::New("unknown profile " + text::Quote(name)));
  }
  record_->Profiles.erase(name);
  return Error();
}

Result<std::string> Config::Marshal() const {
  return config::MarshalConfig(config::Config{Default, record_->Profiles, record_->Document});
}

// holdsKey becomes true as soon as one profile carries the key text itself; a profile that names a
// key file by path does not count. The text is marshalled before the saver is called, so a
// marshalling error leaves the file untouched.
Error Config::Save() const {
  bool holdsKey = false;
  for (const auto& [_, profile] : record_->Profiles) holdsKey = holdsKey || !profile->PrivateKey.empty();
  auto text = Marshal();
  if (!text.ok()) return configerror::NewError(text.error());
  return saver_.Save(*text, holdsKey);
}

std::pair<std::shared_ptr<Config>, Error> LoadConfig(const Context& ctx, bool tolerateMissing,
                                                     std::optional<log::Logger> logger) {
  auto cfg = Config::NewConfig(std::move(logger));
  Error err = cfg->Load(ctx);
  // Load wraps the reader's error in an InternalError, so the kind is looked up with errors::As
  // rather than by the outer error.
  if (err && tolerateMissing && errors::As<config::MissingConfigError>(err) != nullptr) return {cfg, Error()};
  return {cfg, err};
}

Result<std::string> ProfilesFileToChange() {
  // The path is needed but not the contents, so nothing is loaded here.
  auto path = Config::NewConfig(std::nullopt)->Path();
  if (!path.ok()) return configerror::NewError(path.error());
  // A linked profiles file stays a link (Save replaces the file it ends at):
  // the lock goes beside that file, where every writer finds it.
  auto target = fs::ResolveSymlinks(*path);
  if (!target.ok()) return configerror::NewError(target.error());
  if (Error err = fs::CheckRegularOrMissing("read", *path)) return configerror::NewError(err);
  return *target;
}

Result<FileLock> LockProfilesFile(std::chrono::milliseconds wait) {
  auto file = ProfilesFileToChange();
  // Already a configuration error, so it is passed on without another wrapper.
  if (!file.ok()) return file.error();
  // The directory holds keys and tokens: only its owner may look in. Only
  // the CLI writes the file, so the kernel holds its lock: a writer that
  // ended, however, never keeps the next one waiting.
  auto lock = FileLock::Acquire(*file, "profiles file", wait, 0700, LockProtocol::kKernelLock);
  if (lock.ok()) return lock;
  // A folder that takes no lock fails the change as a failed write does;
  // another writer's lock is the configuration's state.
  if (errors::As<io::SystemError>(lock.error()) != nullptr) return clierrors::NewInternalError(lock.error());
  return configerror::NewError(lock.error());
}

Result<std::vector<std::string>> ListProfiles(const Context& ctx, const log::Logger& logger) {
  // A missing file is an error here, which ProfilesArgsFunction turns into the error directive
  // instead of an empty list.
  auto [cfg, err] = LoadConfig(ctx, false, logger);
  if (err) return err;
  if (GlobalFlags().Debug) logger.Debug("config loaded", log::String("from", cfg->GetLoadedFrom()));
  std::vector<std::string> names;
  for (const auto& [name, _] : cfg->Profiles()) names.push_back(name);
  return names;
}

// Derived once from config::ProfileFields, so a key added there appears here by itself.
const std::vector<std::string>& GetProfileFieldsList() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const auto& field : config::ProfileFields()) {
      const std::string key = field.key;
      if (key != "-" && key != "auth-type") out.push_back(key);
    }
    return out;
  }();
  return keys;
}

// Written by hand, unlike GetProfileFieldsList: a new key needs its own row here to get a
// description.
const std::vector<std::pair<std::string, std::string>>& GetProfileFieldsSeq() {
  static const std::vector<std::pair<std::string, std::string>> fields = {
      {"endpoint", "API endpoint"},
      {"federation-endpoint", "Federation endpoint"},
      {"federation-id", "Federation ID"},
      {"service-account-id", "Service account ID"},
      {"public-key-id", "Service account public key ID"},
      {"private-key", "PEM encoded PKCS1 or PKCS8 private key"},
      {"private-key-file-path", std::string("File path to a private key for the service account.") + kSavedAsPath},
      {"service-account-credentials-file-path",
       std::string("File path to the service account credentials JSON file.") + kSavedAsPath},
      {"federated-subject-credentials-file-path",
       std::string("File path to a federated subject credentials.") + kSavedAsPath},
      {"parent-id", "Parent ID to operate on by default"},
      {"tenant-id", "Tenant ID to operate on by default"},
      {"token-file", std::string("File with a IAM token for authentication.") + kSavedAsPath},
      {"token-endpoint", "IMDS HTTP endpoint"},
  };
  return fields;
}

// The table pairs each key with a pointer to a Profile member, so one loop serves all the fields.
// An empty field is returned as empty, except the endpoint, where a default of the form "host:443"
// would read as "host". The profile itself is not changed.
Result<std::string> GetProfileField(const config::Profile& profile, const std::string& key) {
  for (const auto& field : config::ProfileFields()) {
    if (key != field.key) continue;
    std::string value = profile.*field.member;
    if (key == "endpoint" && value.empty()) {
      value = std::string(constants::DefaultAPIEndpoint());
      if (const size_t colon = value.find(':'); colon != std::string::npos) value.resize(colon);
    }
    return value;
  }
  return clierrors::NewInvalidArgumentError(errors::New("no such config field " + text::Quote(key)));
}

bool ProfileValueIsSecret(std::string_view key) {
  // "-" is the name's place in the file, which no user names.
  if (key == "-") return true;
  for (const auto& field : config::ProfileFields()) {
    // Compares the member, not the spelling of the key: "private-key" gives true, while
    // "private-key-file-path" gives false because it is stored in another member.
    if (key == field.key) return field.member == &config::Profile::PrivateKey;
  }
  return true;
}

// Stores the value as given, without checking its form; an unknown key leaves the profile
// unchanged.
Error SetProfileField(config::Profile& profile, const std::string& key, const std::string& value) {
  for (const auto& field : config::ProfileFields()) {
    if (key != field.key) continue;
    profile.*field.member = value;
    return Error();
  }
  return clierrors::NewInvalidArgumentError(errors::New("no such config field " + text::Quote(key)));
}

// Installs the callbacks without reading anything. The file is loaded when a completion calls one
// of them, with the context and global flags of that moment.
void InstallCompletionConfigSource() {
  CompletionConfigSource source;
  source.listProfiles = [](command::Command& cmd) { return ListProfiles(cmd.GetContext(), CreateDefaultLogger()); };
  source.currentEndpoint = [](command::Command& cmd) -> Result<std::string> {
    auto [cfg, err] = LoadConfig(cmd.GetContext(), false, CreateDefaultLogger());
    if (err) return err;
    auto profile = cfg->GetCurrentProfile();
    if (!profile.ok()) return profile.error();
    // The field is returned as stored, without the default that GetProfileField fills in. For an
    // empty one RegionsForEndpoint gets "" and offers the public regions.
    return (*profile)->Endpoint;
  };
  SetCompletionConfigSource(std::move(source));
}

}  // namespace tarvix::cli
