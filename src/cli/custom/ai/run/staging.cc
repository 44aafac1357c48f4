/*
 * Turns a project, a job name and a packed workdir into bucket mounts for a run. The output path
 * and the staging path share one shape: derive the bucket name from the project, look it up,
 * create it on NotFound when allowed, then add a fresh run ID to the object path. Staging goes on
 * to check the bucket, check its host, read the token and upload, in that order, so a refused
 * bucket or host ends the run before a token is read. Nothing is kept between calls; the bucket
 * service and the HTTP client are passed in.
 */
#include "cli/custom/ai/run/staging.h"

#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <re2/re2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <pugixml.hpp>

#include "base/http/status_text.h"
#include "base/random/random.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/errors/kinds.h"
#include "sdk/status/status.h"
#include "tarvix/storage/v1/bucket.pb.h"
#include "tarvix/storage/v1/bucket_service.pb.h"
#include "tarvix/storage/v1/lifecycle.pb.h"

namespace tarvix::airun {
namespace {

// The upload asks for one byte more than this, so a body of 4097 bytes shows that the document was
// too long and it is dropped, not parsed in part.
constexpr size_t kErrorBodyLimit = 4096;

// Compiled once and left undestroyed, so no destructor runs at exit. The full match keeps spaces,
// line breaks and long text from a server out of the error message.
const RE2& s3ErrorCodeRE() {
  static const RE2* re = new RE2("[A-Za-z0-9_.-]{1,128}");
  return *re;
}

// The Code of an S3 error document, or empty. Only a document without a
// DTD is read, so nothing in it is expanded or fetched.
std::string s3ErrorCode(const std::string& body) {
  if (body.size() > kErrorBodyLimit) return "";
  pugi::xml_document doc;
  // The default flags leave a DOCTYPE out of the tree; without parse_doctype the loop below could
  // not see one.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_doctype);
  if (!parsed) return "";
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) return "";
  }
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "Error") return "";
  // A missing Code gives an empty string, which the pattern refuses because it needs at least one
  // character.
  const std::string code = root.child("Code").child_value();
  if (!RE2::FullMatch(code, s3ErrorCodeRE())) return "";
  return code;
}

// An error that carries no status code matches nothing, so callers treat it as a plain failure.
bool hasCode(const Error& err, status::Code code) {
  const std::optional<status::Code> c = status::CodeFromError(err);
  return c && *c == code;
}

storage::v1::CreateBucketRequest createRequest(const std::string& project, const std::string& name) {
  storage::v1::CreateBucketRequest req;
  req.mutable_metadata()->set_parent_id(project);
  req.mutable_metadata()->set_name(name);
  // Sent even when empty: a bucket of all defaults.
  req.mutable_spec();
  return req;
}

}  // namespace

Result<std::string> newRunID() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  auto raw = random::SecureRandomBytes(17);
  if (!raw.ok()) return raw.error();
  // 26 groups of 5 bits from 136 random bits.
  std::string id;
  // At most 4 bits are left over before a byte adds 8, so the bits still needed sit in the low 12
  // and older ones may shift out at the top. Bytes FF 00 give indexes 31, 28 and 0, that is "74a",
  // with one bit left.
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char b : *raw) {
    acc = (acc << 8) | b;
    bits += 8;
    // 17 bytes hold 136 bits and 26 characters use 130; without the size test the last 6 bits
    // would yield a 27th character.
    while (bits >= 5 && id.size() < 26) {
      id += kAlphabet[(acc >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  return id;
}

Result<ManagedBucket> ensureRunOutputBucket(const Context& ctx, RunBuckets& buckets, std::string projectID,
                                            const std::string& profileProject, bool createAllowed) {
  if (projectID.empty()) projectID = profileProject;
  if (projectID.empty()) {
    return clierrors::NewInvalidArgumentError(
        errors::New("default parent id is not specified in the profile, use --parent-id flag"));
  }
  // The name depends on the project alone, so later runs in the project find the same bucket.
  ManagedBucket out{"", managedRunBucketName(kRunBucketPrefix, projectID)};
  auto found = buckets.GetByName(ctx, projectID, out.name);
  if (found.ok()) {
    out.id = found->metadata().id();
    return out;
  }
  // Only NotFound may lead to creation. A denied or failed lookup says nothing about whether the
  // bucket exists, so it is returned unchanged.
  if (!hasCode(found.error(), status::Code::NotFound)) return found.error();
  if (!createAllowed) {
    return clierrors::NewInvalidArgumentError(errors::WithMessage(
        found.error(), fmt::format("managed output bucket {} does not exist. This mode cannot create it. Use "
                                   "--no-output or --output with an existing bucket ID: {}",
                                   text::Quote(out.name), found.error().Message())));
  }
  auto created = buckets.Create(ctx, createRequest(projectID, out.name));
  if (!created.ok()) return created.error();
  out.id = *created;
  // The operation may name no ID, and the mount needs one as its source, so the bucket is read
  // back by name.
  if (out.id.empty()) {
    auto again = buckets.GetByName(ctx, projectID, out.name);
    if (!again.ok()) return again.error();
    out.id = again->metadata().id();
  }
  return out;
}

Result<runOutputMount> resolveRunOutput(const Context& ctx, RunBuckets& buckets, const std::string& output,
                                        const std::string& jobName, const std::string& projectID,
                                        const std::string& profileProject, bool createAllowed) {
  const std::string value(text::TrimSpace(output));
  // A manual value returns before any bucket call, so it works without rights to look up or create
  // the managed bucket.
  if (!value.empty() && text::ToLower(value) != "auto") return manualRunOutput(value, jobName);
  auto bucket = ensureRunOutputBucket(ctx, buckets, projectID, profileProject, createAllowed);
  if (!bucket.ok()) return bucket.error();
  auto runID = newRunID();
  if (!runID.ok()) return runID.error();
  runOutputMount m;
  m.Source = bucket->id;
  // The run ID gives each run its own directory, such as "runs/train/" plus 26 characters and a
  // slash.
  m.SourcePath = runOutputSourcePath(jobName) + *runID + "/";
  m.Display = bucket->name + "/" + m.SourcePath;
  m.Managed = true;
  return m;
}

// The project ID is used as given, with no fallback to a profile. The token function and the
// client are needed only when validateOnly is false.
Result<runVolume> stageRunArchive(const Context& ctx, RunBuckets& buckets, const StagingRequest& request) {
  const std::string name = managedRunBucketName(kStageBucketPrefix, request.projectID);
  const std::string q = text::Quote(name);
  auto bucket = buckets.GetByName(ctx, request.projectID, name);
  if (!bucket.ok() && hasCode(bucket.error(), status::Code::NotFound)) {
    if (request.validateOnly) {
      return errors::WithMessage(
          bucket.error(), fmt::format("staging bucket {} is absent; dry-run cannot create it. Reduce the compressed "
                                      "workdir to 64 KiB to validate without staging: {}",
                                      q, bucket.error().Message()));
    }
    storage::v1::CreateBucketRequest req = createRequest(request.projectID, name);
    storage::v1::BucketSpec* spec = req.mutable_spec();
    // These settings must satisfy stagingBucketSuitable, because a newly created bucket goes
    // through the same check below.
    spec->set_versioning_policy(storage::v1::VersioningPolicy::DISABLED);
    storage::v1::LifecycleRule* rule = spec->mutable_lifecycle_configuration()->add_rules();
    rule->set_id(kStagingRuleID);
    rule->set_status(storage::v1::LifecycleRule::ENABLED);
    rule->mutable_filter()->set_prefix(kStagingPrefix);
    rule->mutable_expiration()->set_days(kStagingExpiryDays);
    auto created = buckets.Create(ctx, req);
    // Another run may have created it meanwhile.
    if (!created.ok() && !hasCode(created.error(), status::Code::AlreadyExists)) {
      return errors::WithMessage(created.error(),
                                 fmt::format("create staging bucket {}: {}", q, created.error().Message()));
    }
    // Read again whether this run or another created it: the full bucket is needed for its
    // settings and its storage host, which Create does not return.
    bucket = buckets.GetByName(ctx, request.projectID, name);
  }
  if (!bucket.ok()) {
    return errors::WithMessage(bucket.error(), fmt::format("look up staging bucket {}: {}", q, bucket.error().Message()));
  }
  // Comes before the validateOnly branch, so a dry run reports an unsuitable bucket too.
  if (!stagingBucketSuitable(*bucket)) return unsuitableStagingBucket(name);
  auto runID = newRunID();
  if (!runID.ok()) return runID.error();
  const std::string prefix = std::string(kStagingPrefix) + *runID + "/";
  if (!request.validateOnly) {
    const std::string host(text::TrimSpace(bucket->status().domain_name()));
    if (host.empty()) {
      return errors::New(fmt::format("staging bucket {} has no storage endpoint yet; retry the run in a moment", q));
    }
    // The token goes only to the platform's own storage.
    TARVIX_RETURN_IF_ERROR(checkStagingHost(name, host, request.platformDomain));
    auto token = request.token(ctx);
    if (!token.ok()) return token.error();
    std::string url = stagingUploadURL(host, name, prefix);
    // Swaps scheme and host for the test origin and keeps the path. For "storage.tarvix.cloud" it
    // cuts 8 + 20 characters, leaving "/BUCKET/...".
    if (!request.originForTest.empty()) url = request.originForTest + url.substr(std::string("https://").size() + host.size());
    TARVIX_RETURN_IF_ERROR(uploadRunArchive(ctx, *request.client, url, request.archivePath, *token));
  }
  return runVolume{bucket->metadata().id(), prefix, kStagingMount, "ro"};
}

bool expiresStagedArchives(const storage::v1::LifecycleRule& rule) {
  if (rule.status() != storage::v1::LifecycleRule::ENABLED) return false;
  // A rule that expires by date has no day count and fails here, as does one of 7 days.
  if (!rule.has_expiration() || !rule.expiration().has_days() || rule.expiration().days() < kStagingExpiryDays) {
    return false;
  }
  const storage::v1::LifecycleFilter& f = rule.filter();
  // The rule's prefix must itself begin "workdirs/": an empty one or "w" covers all staged
  // archives, while "workdirs/sub/" covers just some.
  if (!std::string_view(kStagingPrefix).starts_with(f.prefix())) return false;
  return f.tags_size() == 0 && f.object_size_greater_than_bytes() == 0 && f.object_size_less_than_bytes() == 0;
}

bool stagingBucketSuitable(const storage::v1::Bucket& bucket) {
  if (bucket.spec().versioning_policy() != storage::v1::VersioningPolicy::DISABLED) return false;
  for (const auto& rule : bucket.spec().lifecycle_configuration().rules()) {
    if (expiresStagedArchives(rule)) return true;
  }
  return false;
}

Error unsuitableStagingBucket(const std::string& name) {
  return errors::New(fmt::format(
      "staging bucket {} cannot stage this workdir: ask the bucket owner to verify that versioning is disabled and "
      "configure an enabled expiration rule of at least {} days for all objects under {}, or reduce the compressed "
      "workdir to 64 KiB or less to skip staging",
      text::Quote(name), kStagingExpiryDays, kStagingPrefix));
}

std::string stagingUploadURL(const std::string& host, const std::string& bucket, const std::string& prefix) {
  return "https://" + host + "/" + bucket + "/" + prefix + "code.tar.gz";
}

Error uploadRunArchive(const Context& ctx, http::Client& client, const std::string& url, const std::string& path,
                       const std::string& token) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errors::New(fmt::format("open {}: {}", path, std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return errors::New(fmt::format("stat {}: {}", path, std::strerror(err)));
  }
  http::Request req;
  req.method = "PUT";
  req.url = url;
  req.headers.Set("Authorization", "Bearer " + token);
  req.bodyFd = fd;
  // Taken from the open descriptor, so the length belongs to the file being sent even if the path
  // is replaced meanwhile.
  req.bodyLength = st.st_size;
  // Following a redirect could carry the archive to another host; a 307 is reported as a failure
  // instead.
  req.noRedirects = true;
  req.bodyLimit = kErrorBodyLimit + 1;
  Result<http::Response> resp = client.Do(ctx, req);
  ::close(fd);
  if (!resp.ok()) return errors::Wrap(resp.error(), "stage workdir");
  if (resp->status >= 200 && resp->status < 300) return nullptr;
  const std::string status = http::StatusLine(resp->status);
  if (const std::string code = s3ErrorCode(resp->body); !code.empty()) {
    return errors::New(fmt::format("stage workdir: {} ({})", status, code));
  }
  return errors::New(fmt::format("stage workdir: {}", status));
}

}  // namespace tarvix::airun
