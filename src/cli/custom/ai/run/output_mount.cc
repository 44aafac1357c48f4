/*
 * Works out where a run's output goes and checks the names involved. A manual output value is
 * normalised, validated and turned into a mount, which is later rendered as a volume string; an S3
 * value names a whole bucket, whereas another source gets a directory of its own per job. The
 * remaining functions derive a bucket name from a project, add an environment entry unless its
 * name is taken, and compare a storage host with the platform's domain.
 */
#include "cli/custom/ai/run/output_mount.h"

#include <fmt/format.h>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/errors/kinds.h"

namespace tarvix::airun {
namespace {

// The longest bucket name S3 accepts.
constexpr size_t kBucketNameLimit = 63;

bool isS3(std::string_view v) { return v.starts_with("s3://"); }

std::string_view trimChars(std::string_view s, std::string_view chars) { return text::Trim(s, chars); }

}  // namespace

// The prefix is copied without lowercasing or replacing characters; only the project ID is mapped.
// With prefix "run-" and project "Ab_9" the result is "run-ab-9".
std::string managedRunBucketName(std::string_view prefix, std::string_view projectID) {
  std::string name(prefix);
  for (size_t i = 0; i < projectID.size();) {
    unsigned char c = static_cast<unsigned char>(projectID[i]);
    // One "-" per character, also for a multi-byte one.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string is taken byte by byte, so the index never passes
    // the end.
    if (i + len > projectID.size()) len = 1;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    name += (len == 1 && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) ? static_cast<char>(c) : '-';
    i += len;
  }
  name = std::string(trimChars(name, "-"));
  if (name.size() > kBucketNameLimit) {
    // The cut can land right after a "-", so the end has to be trimmed again.
    name.resize(kBucketNameLimit);
    while (name.ends_with('-')) name.pop_back();
  }
  return name;
}

std::string runOutputSourcePath(std::string_view jobName) {
  std::string seg;
  for (char c : text::ToLower(jobName)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    seg += keep ? c : '-';
  }
  // Trimming dots and dashes turns a job name such as ".." into an empty segment, which then
  // becomes "run" instead of a parent reference.
  seg = std::string(trimChars(seg, "-."));
  if (seg.empty()) seg = "run";
  return "runs/" + seg + "/";
}

Error validateManualRunOutput(std::string_view value) {
  if (!isS3(value)) return nullptr;
  std::string_view rest = value.substr(5);
  const size_t end = rest.find_first_of("/?#");
  const std::string_view host = rest.substr(0, end);
  const std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (host.empty() || !(tail.empty() || tail == "/")) {
    return clierrors::NewInvalidArgumentError(errors::New(fmt::format(
        "--output accepts an S3 bucket URI only (s3://BUCKET); object prefixes are not supported: {}",
        text::Quote(value))));
  }
  return nullptr;
}

Result<runOutputMount> manualRunOutput(std::string_view value, std::string_view jobName) {
  std::string v(value);
  if (const size_t scheme = v.find("://"); scheme != std::string::npos && text::ToLower(v.substr(0, scheme)) == "s3") {
    v = "s3://" + v.substr(scheme + 3);
  }
  TARVIX_RETURN_IF_ERROR(validateManualRunOutput(v));
  runOutputMount m;
  m.Source = v;
  if (isS3(v)) {
    m.Display = std::string(text::TrimSuffix(v, "/"));
    while (m.Display.ends_with('/')) m.Display.pop_back();
  } else {
    m.SourcePath = runOutputSourcePath(jobName);
    // For the value "vol" and the job "My Job" this shows "vol/runs/my-job/".
    m.Display = v + "/" + m.SourcePath;
  }
  return m;
}

bool runOutputNeedsVolumeParsing(const runOutputMount* mount) {
  return mount != nullptr && isS3(text::TrimSpace(mount->Source));
}

std::string runOutputVolumeString(const runOutputMount& mount) {
  std::string source(text::TrimSpace(mount.Source));
  // The mount's Source may still carry the slash that validation allows; it is dropped so that the
  // colon follows the bucket name directly.
  if (isS3(source)) {
    while (source.ends_with('/')) source.pop_back();
  }
  return source + ":" + kOutputDir + ":rw";
}

std::vector<std::string> appendEnvIfMissing(std::vector<std::string> list, const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('='));
  for (const std::string& e : list) {
    // Names are compared up to the first "=", so an existing "A=1" wins over a new "A=2". An entry
    // without "=" is all name.
    if (e.substr(0, e.find('=')) == name) return list;
  }
  list.push_back(entry);
  return list;
}

// Keeps the last two labels without port or trailing dots: "x.a.b:443" gives "a.b". A host with
// fewer labels is returned whole, in lower case.
std::string platformDomain(std::string_view apiHost) {
  std::string_view host = apiHost.substr(0, apiHost.find(':'));
  while (host.ends_with('.')) host.remove_suffix(1);
  const size_t last = host.rfind('.');
  if (last == std::string_view::npos || last == 0) return text::ToLower(host);
  const size_t second = host.rfind('.', last - 1);
  return text::ToLower(second == std::string_view::npos ? host : host.substr(second + 1));
}

namespace {

// A DNS name of letters, digits, "-" and dots, not only digits and dots
// (an address is not a name under the domain), equal to or under domain.
bool nameUnder(std::string_view name, std::string_view domain) {
  const std::string lower = text::ToLower(name);
  bool plain = !lower.empty() && !domain.empty();
  bool hasLetter = false;
  for (char c : lower) {
    const bool letter = c >= 'a' && c <= 'z';
    hasLetter = hasLetter || letter || c == '-';
    plain = plain && (letter || (c >= '0' && c <= '9') || c == '-' || c == '.');
  }
  plain = plain && hasLetter && !lower.starts_with('.') && !lower.ends_with('.') &&
          lower.find("..") == std::string::npos;
  const std::string d = text::ToLower(domain);
  // The added dot forces a label boundary: "x.a.b" is under "a.b", but "xa.b" is not.
  return plain && (lower == d || lower.ends_with("." + d));
}

// 1 to 65535 in decimal digits, without a leading zero: what every URL
// reader takes for the same port.
bool isPort(std::string_view port) {
  // Five digits at most keep value below 100000, so it cannot overflow, and refusing a leading
  // zero also rules out port 0.
  if (port.empty() || port.size() > 5 || port[0] == '0') return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

}  // namespace

Error checkStagingHost(std::string_view bucket, std::string_view host, std::string_view domain) {
  const size_t colon = host.find(':');
  if (!nameUnder(host.substr(0, colon), domain)) {
    return errors::New(fmt::format("staging bucket {} names storage endpoint {} outside {}", text::Quote(bucket),
                                   text::Quote(host), domain));
  }
  // Whatever follows the name is the port the URL names, and nothing else:
  // text after it could name another host.
  if (colon != std::string_view::npos && !isPort(host.substr(colon + 1))) {
    return errors::New(fmt::format(
        "staging bucket {} names storage endpoint {} whose port {} is not a number from 1 to 65535 without leading "
        "zeros",
        text::Quote(bucket), text::Quote(host), text::Quote(host.substr(colon + 1))));
  }
  return nullptr;
}

}  // namespace tarvix::airun
