// The CLI configuration: the profiles file as the SDK's reader loads it,
// plus what the CLI does with it: create, edit, delete and save profiles,
// read and write profile fields by their file keys, list profile names.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/log/logger.h"
#include "cli/config/loader.h"
#include "cli/fs/lockfile.h"
#include "sdk/config/config.h"
#include "sdk/config/reader/reader.h"

namespace tarvix::cli {

class Config {
 public:
  // A reader made with the logger (none: a discarding one); no profiles yet.
  static std::shared_ptr<Config> NewConfig(std::optional<log::Logger> logger);

  // Applies --config, --profile and --impersonate-service-account-id to the
  // reader, records the path and loads. Failures are InternalErrors around
  // the reader's error, whose kinds stay recognisable.
  Error Load(const Context& ctx);

  // A second configuration over the same profiles whose reader reads no
  // file: for signing in with profiles changed in memory.
  std::shared_ptr<Config> PreloadedDuplicate() const;

  const std::string& GetLoadedFrom() const { return loadedFrom_; }
  // The profiles file that Load reads and Save writes: --config, else the
  // default path.
  Result<std::string> Path() const;
  std::shared_ptr<config::ConfigInterface> GetSDKConfig() const { return reader_; }

  // The default profile's name: a copy, changing it leaves the reader alone.
  std::string Default;
  // The profiles, shared with the reader.
  config::ProfilesConfig& Profiles() const { return record_->Profiles; }

  Result<std::shared_ptr<config::Profile>> GetProfile(const std::string& name) const;
  Result<std::shared_ptr<config::Profile>> GetDefaultProfile() const;
  bool HasProfile(const std::string& name) const;
  // The profile the reader selected at Load.
  Result<std::shared_ptr<config::Profile>> GetCurrentProfile() const;

  Result<std::shared_ptr<config::Profile>> CreateProfile(const std::string& name);
  Error SetDefaultProfile(const std::string& name);
  Error DeleteProfile(const std::string& name);
  // Writes "default" and the profiles to the loaded path: the file as it
  // was read, with what this configuration changed in it (MarshalConfig).
  Error Save() const;
  // The file's text as Save writes it.
  Result<std::string> Marshal() const;

 private:
  Config() = default;
  void maybeSetParams() const;
  void makeSaver();

  Loader saver_;
  std::string loadedFrom_;
  std::shared_ptr<config::ConfigInterface> reader_;
  std::shared_ptr<config::Config> record_;
  std::optional<log::Logger> logger_;
};

// NewConfig and Load. With tolerateMissing, a missing profiles file (and no
// virtual-machine profile) is no error. The configuration comes back in
// every case, with the error beside it.
std::pair<std::shared_ptr<Config>, Error> LoadConfig(const Context& ctx, bool tolerateMissing,
                                                     std::optional<log::Logger> logger);

// The profiles file of this invocation, for a command about to change it:
// the file a link at Path() ends in. A FIFO, device or directory there is
// refused at once (a configuration error "read <path>: not a regular
// file"), before anything opens it.
Result<std::string> ProfilesFileToChange();

// Taken by a command before it reads the profiles file for a change and
// held until the change is written, so that runs at the same time lose
// none of each other's changes: "<file>.lock" beside ProfilesFileToChange().
// Fails, as a configuration error, when the file is refused or another run
// holds the lock for longer than wait.
Result<FileLock> LockProfilesFile(std::chrono::milliseconds wait = std::chrono::seconds(10));

// The profile names of the configuration file, in no particular order.
Result<std::vector<std::string>> ListProfiles(const Context& ctx, const log::Logger& logger);

// The profile keys a user may read and write (every key but the name and
// "auth-type").
const std::vector<std::string>& GetProfileFieldsList();
// (key, description) of the described fields, in a fixed order.
const std::vector<std::pair<std::string, std::string>>& GetProfileFieldsSeq();
// The field of the key ("-" is the name); an empty "endpoint" reads as the
// default API endpoint's host. InvalidArgumentError "no such config field %q".
Result<std::string> GetProfileField(const config::Profile& profile, const std::string& key);
// An empty value clears the field.
Error SetProfileField(config::Profile& profile, const std::string& key, const std::string& value);
// Whether a value given for key may be a secret: the private key, and a
// value for a key that names no field (a mistyped one may be given the
// key). Every other field holds an ID, an endpoint, a path or a setting.
bool ProfileValueIsSecret(std::string_view key);

// Offers the profiles file's names and the current profile's endpoint to
// shell completion.
void InstallCompletionConfigSource();

}  // namespace tarvix::cli
