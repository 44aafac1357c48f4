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
#include "base/text/quote.h"
#include "tarvix/storage/v1/bucket.pb.h"
#include "tarvix/storage/v1/lifecycle.pb.h"

namespace tarvix::airun {
namespace {

constexpr size_t kErrorBodyLimit = 4096;

const RE2& s3ErrorCodeRE() {
  static const RE2* re = new RE2("[A-Za-z0-9_.-]{1,128}");
  return *re;
}

// The Code of an S3 error document, or empty. Only a document without a
// DTD is read, so nothing in it is expanded or fetched.
std::string s3ErrorCode(const std::string& body) {
  if (body.size() > kErrorBodyLimit) return "";
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_doctype);
  if (!parsed) return "";
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) return "";
  }
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "Error") return "";
  const std::string code = root.child("Code").child_value();
  if (!RE2::FullMatch(code, s3ErrorCodeRE())) return "";
  return code;
}

}  // namespace

bool expiresStagedArchives(const storage::v1::LifecycleRule& rule) {
  if (rule.status() != storage::v1::LifecycleRule::ENABLED) return false;
  if (!rule.has_expiration() || !rule.expiration().has_days() || rule.expiration().days() < kStagingExpiryDays) {
    return false;
  }
  const storage::v1::LifecycleFilter& f = rule.filter();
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
    const int err = errno;
    ::close(fd);
    return errors::New(fmt::format("stat {}: {}", path, std::strerror(err)));
  }
  http::Request req;
  req.method = "PUT";
  req.url = url;
  req.headers.Set("Authorization", "Bearer " + token);
  req.bodyFd = fd;
  req.bodyLength = st.st_size;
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
