// The small syntaxes of the AI workload flags (ports, volumes, variables,
// KeyHoard secret selectors, injected files), the lookups that turn a secret
// selector into a secret version, and the local AWS settings of S3 volumes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::iface {
class SDK;
}  // namespace tarvix::iface

namespace tarvix::ai {

struct VaultCrateSecretRef {
  std::string SecretID;   // vcsec-...
  std::string VersionID;  // vcsecver-...
};

struct Port {
  int32_t ContainerPort = 0;
  int32_t HostPort = 0;
  std::string Protocol;  // "http", "tcp" or "udp"
};

struct Env {
  std::string Name;
  std::string Value;
  std::optional<VaultCrateSecretRef> VaultCrateSecret;  // set: a secret-backed variable
};

struct S3Config {
  std::string Bucket, Profile, VaultCrateSecretSelector, VaultCrateSecretID, VaultCrateSecretVersionID;
  std::string Endpoint, Region, AccessKeyID, SecretAccessKey, SessionToken;
};

struct Volume {
  std::string Source, SourcePath, ContainerPath;
  std::string Mode;  // "rw", "ro", "READ_WRITE" or "READ_ONLY"
  std::shared_ptr<S3Config> S3;
};

struct FileInjection {
  std::string ContainerPath;
  std::string Content;
};

// HOST[:CONTAINER][/http|tcp|udp]; plain errors.
Result<Port> parsePort(std::string_view text);
// SOURCE:CONTAINER_PATH[:MODE], or an S3 volume for "s3://...".
Result<Volume> parseVolume(std::string_view text);
// s3://BUCKET[/]:/path[:MODE][:PROFILE[@SECRET_SELECTOR]].
Result<Volume> parseS3Volume(std::string_view text);

// vcsecver-... (a version) or vcsec-... (a secret); plain errors.
Result<VaultCrateSecretRef> parseVaultCrateSecretRef(std::string_view text);
// A reference, or SECRET_ID@VERSION_ID; plain errors.
Result<VaultCrateSecretRef> parseVaultCrateSecretSelector(std::string_view text);

// The secret store's calls, made one after another.
struct SecretResolver {
  std::shared_ptr<iface::SDK> sdk;
  std::string parentID;

  // Completes a reference that names only a secret or only a version.
  Error resolveRef(const Context& ctx, VaultCrateSecretRef& ref) const;
  // A secret name: the secret's primary version.
  Result<VaultCrateSecretRef> byName(const Context& ctx, std::string_view name) const;
  // A selector (vcsec-/vcsecver-...) or else a secret name.
  Result<VaultCrateSecretRef> selectorOrName(const Context& ctx, std::string_view text) const;
};

// The --env items in order, then the --env-secret items resolved.
Result<std::vector<Env>> resolveEnvVars(const Context& ctx, const SecretResolver& secrets,
                                        const std::vector<std::string>& envs,
                                        const std::vector<std::string>& envSecrets);

// LOCAL_PATH:CONTAINER_PATH items, each file read whole (at most limit
// bytes). All errors are invalid-argument errors.
Result<std::vector<FileInjection>> parseInjectedFiles(const std::vector<std::string>& items, int64_t limit);
inline constexpr int64_t kInjectedFileLimit = 65536;

// The S3 settings of a volume: its secret resolved, then the local AWS
// settings (endpoint, region and, without a secret, credentials).
Error resolveS3Config(const Context& ctx, const SecretResolver& secrets, S3Config& s3);
Error resolveS3Credentials(S3Config& s3);

// Writes "secret_id" and "version_id" of the named message field; nothing
// without a reference.
Error setVaultCrateSecretRef(google::protobuf::Message& m, std::string_view field,
                             const std::optional<VaultCrateSecretRef>& ref);
// Sets a text field; an empty text writes nothing.
Error setProtoStringField(google::protobuf::Message& m, std::string_view field, std::string_view value);

}  // namespace tarvix::ai
