/*
 * Parses the text of command-line options into ports, volumes, environment variables and injected
 * files, and resolves the secrets they refer to. Parsing of ports, volumes and secret references
 * is purely textual, so a volume may carry a half-filled secret reference or just a name. The
 * resolver completes it through the secret services, and S3 settings then use the completed IDs to
 * decide whether local AWS credentials are needed. The last helpers copy a finished reference into
 * a request message by field name.
 */
#include "cli/custom/ai/inputs.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <re2/re2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include "base/env/env.h"
#include "cli/command/flags.h"
#include "cli/custom/ai/aws_config.h"
#include "cli/errors/kinds.h"
#include "sdk/iface/iface.h"
#include "sdk/services/tarvix/vaultcrate/v1/secret_service.h"
#include "sdk/services/tarvix/vaultcrate/v1/secret_version_service.h"
#include "sdk/services/tarvix/vaultcrate/v1/services.h"
#include "tarvix/vaultcrate/v1/secret.pb.h"
#include "tarvix/vaultcrate/v1/secret_service.pb.h"
#include "tarvix/vaultcrate/v1/secret_version.pb.h"
#include "tarvix/vaultcrate/v1/secret_version_service.pb.h"

namespace tarvix::ai {

namespace vc = ::tarvix::vaultcrate::v1;

namespace {


// Compiled once on first use and deliberately never destroyed, so no destructor runs at exit. The
// pattern is anchored, and optional parts that are absent leave their strings empty: "8080:80/udp"
// fills all three, "8080" just the first.
const RE2& portPattern() {
  static const RE2* re = new RE2(R"(^(\d+)(?::(\d+))?(?:/(http|tcp|udp))?$)");
  return *re;
}
// Neither path may hold a colon, since a colon separates the parts: "data:/mnt:ro" splits into
// three, and an unknown word in third place fails the match.
const RE2& volumePattern() {
  static const RE2* re = new RE2(R"(^(?P<source>[^:]+):(?P<container_path>[^:]+)(?::(?P<mode>rw|ro|READ_WRITE|READ_ONLY))?$)");
  return *re;
}
const RE2& s3VolumePattern() {
  static const RE2* re = new RE2(
      R"(^s3://(?P<bucket>[^/:]+)/?:(?P<container_path>[^:]+)(?::(?P<mode>rw|ro|READ_WRITE|READ_ONLY))?(?::(?P<profile>[^:@]+)(?:@(?P<vcsecref>[^:]+))?)?$)");
  return *re;
}

// Succeeds only if the entire string is one number that fits; trailing text, an empty string and
// overflow all give false.
bool parseInt32(const std::string& s, int32_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Looks at the prefix alone. The two prefixes exclude each other, as the sixth character is "-" in
// one and "v" in the other. Text with neither prefix is taken as a secret's name by the callers.
bool isSelector(std::string_view s) {
  return (s.size() >= 6 && s.starts_with("vcsec-")) || (s.size() >= 9 && s.starts_with("vcsecver-"));
}

// Pins the secret to the version that is primary at this moment, so the reference names a fixed
// version. The label is used for the error text only.
Result<VaultCrateSecretRef> fromSecret(const vc::Secret& secret, std::string_view label) {
  if (!secret.has_spec() || !secret.spec().has_primary_version_id() || secret.spec().primary_version_id().empty()) {
    return clierrors::InvalidArgument(fmt::format("KeyHoard secret {:?} does not have a primary version", label));
  }
  return VaultCrateSecretRef{secret.metadata().id(), secret.spec().primary_version_id()};
}

}  // namespace

Result<Port> parsePort(std::string_view text) {
  std::string host, container, protocol;
  if (!RE2::FullMatch(text, portPattern(), &host, &container, &protocol)) {
    return errors::New(fmt::format("invalid port format: {}", text));
  }
  Port p;
  // The pattern admits digits only, so a failure here means the number is above 2147483647.
  if (!parseInt32(host, p.HostPort)) return errors::New(fmt::format("invalid host port: {}", host));
  // One number stands for both sides: "8080" becomes host 8080, container 8080, protocol http.
  if (container.empty()) {
    p.ContainerPort = p.HostPort;
  } else if (!parseInt32(container, p.ContainerPort)) {
    return errors::New(fmt::format("invalid container port: {}", container));
  }
  p.Protocol = protocol.empty() ? "http" : protocol;
  return p;
}

Result<Volume> parseVolume(std::string_view text) {
  if (text.size() > 4 && text.starts_with("s3://")) return parseS3Volume(text);
  Volume v;
  std::string mode;
  if (!RE2::FullMatch(text, volumePattern(), &v.Source, &v.ContainerPath, &mode)) return clierrors::InvalidArgument("invalid volume format");
  v.Mode = mode.empty() ? "rw" : mode;
  return v;
}

// Source stays empty for these volumes; the bucket and its settings are in S3.
Result<Volume> parseS3Volume(std::string_view text) {
  auto s3 = std::make_shared<S3Config>();
  Volume v;
  std::string mode;
  if (!RE2::FullMatch(text, s3VolumePattern(), &s3->Bucket, &v.ContainerPath, &mode, &s3->Profile,
                      &s3->VaultCrateSecretSelector)) {
    return clierrors::InvalidArgument("invalid S3 volume format, expected s3://BUCKET:/container_path[:mode[:profile]]");
  }
  v.Mode = mode.empty() ? "rw" : mode;
  // A secret given by ID is split up now so that a malformed one fails early. One given by name
  // stays in the selector field, because looking it up takes a request; resolveS3Config does that.
  // A lone ID fills just one of the two fields here.
  if (isSelector(s3->VaultCrateSecretSelector)) {
    auto ref = parseVaultCrateSecretSelector(s3->VaultCrateSecretSelector);
    if (!ref.ok()) {
      return clierrors::InvalidArgument(ref.error(), fmt::format("invalid secret reference {:?}: {}", s3->VaultCrateSecretSelector,
                                                  ref.error().Message()));
    }
    s3->VaultCrateSecretID = ref->SecretID;
    s3->VaultCrateSecretVersionID = ref->VersionID;
  }
  v.S3 = std::move(s3);
  return v;
}

// Fills one half of the reference and leaves the other empty; resolveRef uses the empty half to
// choose its request.
Result<VaultCrateSecretRef> parseVaultCrateSecretRef(std::string_view text) {
  if (text.size() >= 9 && text.starts_with("vcsecver-")) return VaultCrateSecretRef{"", std::string(text)};
  if (text.size() >= 6 && text.starts_with("vcsec-")) return VaultCrateSecretRef{std::string(text), ""};
  return errors::New("expected vcsec-<id> or vcsecver-<id>");
}

// Accepts a single ID or a pair in fixed order. "vcsec-a@vcsecver-b" gives both halves; the
// reverse order fails, because the left side then yields no secret ID.
Result<VaultCrateSecretRef> parseVaultCrateSecretSelector(std::string_view text) {
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return parseVaultCrateSecretRef(text);
  std::string_view left = text.substr(0, at), right = text.substr(at + 1);
  if (left.empty() || right.empty()) return errors::New("expected vcsec-<id>@vcsecver-<id>");
  auto l = parseVaultCrateSecretRef(left);
  if (!l.ok()) return l.error();
  if (l->SecretID.empty()) return errors::New("expected secret id before @");
  auto r = parseVaultCrateSecretRef(right);
  if (!r.ok()) return r.error();
  if (r->VersionID.empty()) return errors::New("expected version id after @");
  return VaultCrateSecretRef{l->SecretID, r->VersionID};
}

// Completes the reference in place. A full pair returns without a request, so a mismatch between
// its halves is not detected here.
Error SecretResolver::resolveRef(const Context& ctx, VaultCrateSecretRef& ref) const {
  if (!ref.SecretID.empty() && !ref.VersionID.empty()) return Error();
  if (ref.SecretID.empty() && !ref.VersionID.empty()) {
    vc::GetSecretVersionRequest req;
    req.set_id(ref.VersionID);
    auto version = services::vaultcrate::v1::Services(sdk).SecretVersion()->Get(ctx, req);
    if (!version.ok()) return clierrors::NewExtraCallError(version.error());
    ref.VersionID = version->metadata().id();
    // A version's parent is its secret, which supplies the missing half.
    ref.SecretID = version->metadata().parent_id();
  } else if (!ref.SecretID.empty()) {
    vc::GetSecretRequest req;
    req.set_id(ref.SecretID);
    auto secret = services::vaultcrate::v1::Services(sdk).Secret()->Get(ctx, req);
    if (!secret.ok()) return clierrors::NewExtraCallError(secret.error());
    auto resolved = fromSecret(*secret, ref.SecretID);
    if (!resolved.ok()) return resolved.error();
    ref = *resolved;
  }
  // Catches a reference that was empty from the start as well as an answer that came back without
  // one of the IDs.
  if (ref.SecretID.empty() || ref.VersionID.empty()) {
    return clierrors::InvalidArgument("KeyHoard secret reference must include both secret_id and version_id");
  }
  return Error();
}

// Names are looked up under the resolver's parentID, whereas the lookups by ID do not use it.
Result<VaultCrateSecretRef> SecretResolver::byName(const Context& ctx, std::string_view name) const {
  vc::GetSecretByNameRequest req;
  req.set_parent_id(parentID);
  req.set_name(std::string(name));
  auto secret = services::vaultcrate::v1::Services(sdk).Secret()->GetByName(ctx, req);
  if (!secret.ok()) return clierrors::NewExtraCallError(secret.error());
  return fromSecret(*secret, name);
}

// On success both IDs are set, whichever form the text had. Text with an ID prefix is never tried
// as a name, so a malformed ID is an error and not a name lookup.
Result<VaultCrateSecretRef> SecretResolver::selectorOrName(const Context& ctx, std::string_view text) const {
  if (!isSelector(text)) return byName(ctx, text);
  auto ref = parseVaultCrateSecretSelector(text);
  if (!ref.ok()) {
    return clierrors::InvalidArgument(ref.error(), fmt::format("invalid KeyHoard secret reference {:?}: {}", text, ref.error().Message()));
  }
  if (Error err = resolveRef(ctx, *ref)) return err;
  return *ref;
}

// The result holds the plain variables first, then the secret ones, each group in the order given.
// The first bad item ends the whole call with an error.
Result<std::vector<Env>> resolveEnvVars(const Context& ctx, const SecretResolver& secrets,
                                        const std::vector<std::string>& envs,
                                        const std::vector<std::string>& envSecrets) {
  std::vector<Env> out;
  std::set<std::string> plain, secretNames;
  for (const std::string& item : envs) {
    // Splits at the first "=", so "OPTS=a=b" gives the key OPTS and the value "a=b". An empty
    // value, as in "OPTS=", is allowed here, unlike an empty selector below.
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      return clierrors::InvalidArgument(fmt::format("invalid env format: {}, expected key=value", item));
    }
    out.push_back({item.substr(0, eq), item.substr(eq + 1), std::nullopt});
    plain.insert(item.substr(0, eq));
  }
  for (const std::string& item : envSecrets) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) {
      return clierrors::InvalidArgument(fmt::format("invalid KeyHoard env format: {}, expected KEY=SECRET_SELECTOR", item));
    }
    const std::string key = item.substr(0, eq), selector = item.substr(eq + 1);
    // Both conflict tests run before the secret is resolved, so a clashing key costs no request.
    // They need the full set of plain keys, which is why that loop comes first.
    if (plain.count(key)) {
      return clierrors::InvalidArgument(fmt::format("environment variable {:?} cannot use both a value and a KeyHoard secret", key));
    }
    if (!secretNames.insert(key).second) {
      return clierrors::InvalidArgument(fmt::format("environment variable {:?} cannot use multiple KeyHoard secrets", key));
    }
    auto ref = secrets.selectorOrName(ctx, selector);
    if (!ref.ok()) {
      return clierrors::InvalidArgument(ref.error(),
                         fmt::format("failed to resolve KeyHoard env reference {:?}: {}", selector, ref.error().Message()));
    }
    out.push_back({key, "", *ref});
  }
  return out;
}

// Returns the contents of every file or the first error. The limit applies to each file
// separately, not to their sum.
Result<std::vector<FileInjection>> parseInjectedFiles(const std::vector<std::string>& items, int64_t limit) {
  std::vector<FileInjection> out;
  for (const std::string& item : items) {
    // Splits at the first colon: the local path cannot contain one, while the container path can.
    const size_t colon = item.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == item.size()) {
      return clierrors::InvalidArgument(fmt::format("invalid file {:?}: expected LOCAL_PATH:CONTAINER_PATH", item));
    }
    const std::string path = item.substr(0, colon);
    auto readError = [&](int err) {
      return clierrors::InvalidArgument(fmt::format("failed to read file {}: {}", path, std::strerror(err)));
    };
    // One descriptor for the test and the read, so the file cannot be
    // swapped between them; non-blocking, so a FIFO cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return readError(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      // Saved first because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return readError(err);
    }
    // Opening a directory or a device for reading can succeed, so the type has to be checked on
    // the open descriptor.
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return clierrors::InvalidArgument(fmt::format("file {} is not a regular file", path));
    }
    // Rejects a file already too large before the buffer is allocated; a file of exactly the limit
    // passes.
    if (st.st_size > limit) {
      ::close(fd);
      return clierrors::InvalidArgument(fmt::format("file {} is {} bytes, exceeds the {} byte limit", path, st.st_size, limit));
    }
    std::string content;
    // The extra byte reveals a file that has grown: with a limit of 10, reading 11 bytes proves it
    // is too large without reading the rest.
    content.resize(static_cast<size_t>(limit) + 1);
    size_t got = 0;
    while (got < content.size()) {
      const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
      // A read interrupted by a signal is repeated. Short reads are normal too, so the loop runs
      // until the buffer is full or the file ends.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        ::close(fd);
        return readError(err);
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    // The file grew after its status was read.
    if (static_cast<int64_t>(got) > limit) {
      return clierrors::InvalidArgument(fmt::format("file {} is {} bytes, exceeds the {} byte limit", path, got, limit));
    }
    content.resize(got);
    out.push_back({item.substr(colon + 1), std::move(content)});
  }
  return out;
}

// Updates s3 in place. The selector text takes precedence over the ID fields; without it, the
// selector is rebuilt from whichever IDs are set. With none of them, the secret step is skipped
// and local credentials are used.
Error resolveS3Config(const Context& ctx, const SecretResolver& secrets, S3Config& s3) {
  std::string selector = s3.VaultCrateSecretSelector;
  if (selector.empty()) {
    if (!s3.VaultCrateSecretID.empty() && !s3.VaultCrateSecretVersionID.empty()) {
      selector = s3.VaultCrateSecretID + "@" + s3.VaultCrateSecretVersionID;
    } else {
      selector = !s3.VaultCrateSecretID.empty() ? s3.VaultCrateSecretID : s3.VaultCrateSecretVersionID;
    }
  }
  if (!selector.empty()) {
    auto ref = secrets.selectorOrName(ctx, selector);
    if (!ref.ok()) return ref.error();
    // The IDs must be stored before the call below, which reads them to decide whether credentials
    // are needed.
    s3.VaultCrateSecretSelector = selector;
    s3.VaultCrateSecretID = ref->SecretID;
    s3.VaultCrateSecretVersionID = ref->VersionID;
  }
  return resolveS3Credentials(s3);
}

Error resolveS3Credentials(S3Config& s3) {
  const bool withSecret = !s3.VaultCrateSecretID.empty() || !s3.VaultCrateSecretVersionID.empty();
  auto settings = LoadAWSSettings(*env::ProcessEnv(), s3.Profile);
  if (!settings.ok()) {
    return clierrors::InvalidArgument(settings.error(), "failed to load AWS config: " + settings.error().Message());
  }
  // An endpoint already in s3 survives if the AWS settings name none; the region is overwritten
  // either way.
  if (!settings->EndpointURL.empty()) s3.Endpoint = settings->EndpointURL;
  s3.Region = settings->Region;
  // With a secret, the local credentials are not even retrieved, so a machine without any can
  // still use this path, and the key fields stay as they were.
  if (withSecret) return Error();
  auto creds = settings->Retrieve();
  if (!creds.ok()) return clierrors::InvalidArgument(creds.error(), "failed to retrieve AWS credentials: " + creds.error().Message());
  s3.AccessKeyID = creds->AccessKeyID;
  s3.SecretAccessKey = creds->SecretAccessKey;
  s3.SessionToken = creds->SessionToken;
  return Error();
}

// Works by field name at run time, so this code compiles whether or not the message has the field.
// No reference means no change to the message.
Error setVaultCrateSecretRef(google::protobuf::Message& m, std::string_view field,
                             const std::optional<VaultCrateSecretRef>& ref) {
  if (!ref) return Error();
  const auto* f = m.GetDescriptor()->FindFieldByName(std::string(field));
  // message_type is null for fields that are not messages, so a scalar of the same name is
  // rejected as well.
  if (f == nullptr || f->message_type() == nullptr) {
    return clierrors::InvalidArgument(fmt::format("this CLI build does not support KeyHoard secret references in {:?}", field));
  }
  // This call already marks the sub-message as present, before either ID is set.
  google::protobuf::Message* sub = m.GetReflection()->MutableMessage(&m, f);
  if (Error err = setProtoStringField(*sub, "secret_id", ref->SecretID)) return err;
  return setProtoStringField(*sub, "version_id", ref->VersionID);
}

Error setProtoStringField(google::protobuf::Message& m, std::string_view field, std::string_view value) {
  // Comes before the lookup: an empty value leaves the field as it was and is not an error even if
  // the field does not exist.
  if (value.empty()) return Error();
  const auto* f = m.GetDescriptor()->FindFieldByName(std::string(field));
  if (f == nullptr) {
    return clierrors::NewInternalError(
        errors::New(fmt::format("field {:?} not found in {}", field, m.GetDescriptor()->full_name())));
  }
  // The field must be a singular string, as SetString requires.
  m.GetReflection()->SetString(&m, f, std::string(value));
  return Error();
}

}  // namespace tarvix::ai
