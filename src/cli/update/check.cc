/*
 * Decides whether to offer another release and builds the warning that says so. Check reads the
 * cache first and stops there if the last check is recent; otherwise it records the new time, then
 * asks either Homebrew or the stable release channel, depending on where the running executable
 * lies. The caller's name travels in the Context and comes out in the User-Agent of the
 * stable-version request.
 */
#include "cli/update/check.h"

#include <chrono>
#include <filesystem>
#include <sstream>

#include "base/http/curl_client.h"
#include "base/semver/semver.h"
#include "base/text/strings.h"
#include "cli/update/cache.h"
#include "cli/update/homebrew.h"
#include "cli/update/settings.h"
#include "cli/useragent/useragent.h"
#include "cli/version/version.h"
#include "tarvix/common/v1/warning.pb.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace tarvix::update {

namespace {

// Private to this file, so other code sets and reads the value through the functions below.
const ContextKey<std::string> kOriginCallsiteKey;

// The running executable's path with symbolic links resolved.
Result<std::string> runningExecutable() {
  std::error_code ec;
#if defined(__APPLE__)
  char buf[4096];
  uint32_t size = sizeof buf;
  // A nonzero result means that the path does not fit into buf.
  if (_NSGetExecutablePath(buf, &size) != 0) return errors::Wrap(errors::New("path too long"), "locate CLI executable");
  std::string located = buf;
#else
  std::string located = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return errors::Wrap(errors::New(ec.message()), "locate CLI executable");
#endif
  // HomebrewInstallation looks at directory names, so it needs the real location and not a link in
  // some bin directory. This fails if the executable was removed after it started.
  std::string resolved = std::filesystem::canonical(located, ec).string();
  if (ec) return errors::Wrap(errors::New(ec.message()), "resolve CLI executable");
  return resolved;
}

}  // namespace

Context WithOriginCallsite(const Context& ctx, std::string callsite) {
  return ctx.WithValue(kOriginCallsiteKey, std::move(callsite));
}

Context WithBackgroundOriginCallsite(const Context& ctx, const std::string& commandPath) {
  std::string joined;
  std::istringstream words(commandPath);
  // Reading word by word swallows repeated blanks: "tarvix compute  instance get" becomes
  // "tarvix-compute-instance-get".
  for (std::string word; words >> word;) {
    if (!joined.empty()) joined += '-';
    joined += word;
  }
  if (joined.empty()) return WithOriginCallsite(ctx, "update-check-background");
  return WithOriginCallsite(ctx, "update-check-background cmd/" + joined);
}

std::string OriginCallsiteFromContext(const Context& ctx) {
  const auto* value = ctx.Value(kOriginCallsiteKey);
  // An empty callsite counts as none, so the User-Agent never ends in empty brackets.
  return value == nullptr || value->empty() ? std::string("update-check") : *value;
}

Result<std::string> GetStableVersion(const Context& ctx, const log::Logger& logger) {
  auto url = ReleaseURL(ReleaseBaseURL(), {"stable"});
  if (!url.ok()) return errors::Wrap(url.error(), "create reuqest for stable version");
  if (Error err = CheckReleaseURL(*url)) return errors::Wrap(err, "create reuqest for stable version");
  logger.Debug("request for the stable version", log::String("uri", *url));

  http::Request req;
  req.url = *url;
  auto [agent, agentErr] = cli::UserAgent();
  // Not fatal: the request goes out with whatever agent text came back.
  if (agentErr) logger.Debug("failed to build user agent", log::Err(agentErr));
  req.headers.Set("User-Agent", agent + " (" + OriginCallsiteFromContext(ctx) + ")");

  http::CurlClientOptions options;
  options.timeout = std::chrono::seconds(5);
  auto client = http::NewCurlClient(options);
  auto resp = client->Do(ctx, req);
  if (!resp.ok()) return errors::Wrap(resp.error(), "making request fail");
  // Looked at before the body, so that the text of an error page is not taken for a version.
  if (resp->status != 200) return errors::New("request failed with status " + std::to_string(resp->status));
  std::string version(text::TrimSpace(resp->body));
  if (auto parsed = semver::Parse(version); !parsed.ok()) {
    return errors::Wrap(parsed.error(), "stable version");
  }
  return version;
}

Result<CheckResult> Check(const Context& ctx, const log::Logger& logger, bool force) {
  auto current = cli::Version(false);
  std::string currentText = "unknown";
  if (current.ok()) {
    currentText = *current;
  } else {
    logger.Warn("failed to get current version", log::Err(current.error()));
  }

  Cache cache = ReadCache(logger);
  const auto now = std::chrono::system_clock::now();
  // Skipping takes all three: a recent check, no force and a known current version. While the
  // current version is unknown, each call goes on to check.
  if (!cache.ShouldCheckVersion(now) && !force && current.ok()) {
    logger.Debug("skip the latest version check", log::Time("previous_check", cache.LastCheck));
    return CheckResult{};
  }
  // Saved before anything is asked, so a check that fails also counts and the next one waits a
  // day. If the time cannot be saved the check ends here, as otherwise every command would ask
  // again.
  cache.LastCheck = now;
  if (Error err = cache.Save()) {
    logger.Warn("failed to save update cache", log::Err(err));
    return err;
  }

  auto exe = runningExecutable();
  if (!exe.ok()) return exe.error();
  // A Homebrew installation is compared with what Homebrew offers, and the stable channel is not
  // asked.
  if (auto brew = HomebrewInstallation(*exe)) return CheckHomebrew(ctx, *brew);

  auto stable = GetStableVersion(ctx, logger);
  if (!stable.ok()) {
    logger.Warn("failed to get a stable version", log::Err(stable.error()));
    return stable.error();
  }
  logger.Debug("stable version", log::String("version", *stable));
  // Compares text, not order: with 1.2.0 running, a stable 1.1.0 is offered too. The word
  // "unknown" is no semantic version and so never equals the stable one, which makes an unknown
  // current version count as outdated.
  if (*stable == currentText) return CheckResult{};
  return CheckResult{true, *stable};
}

std::shared_ptr<common::v1::Warning> NewVersionAvailableWarning(const std::string& current,
                                                                const std::string& newVersion) {
  auto w = std::make_shared<common::v1::Warning>();
  w->set_target(common::v1::Warning::TARGET_CLI);
  w->set_code(common::v1::Warning::CODE_DEPRECATED_TOOL_VERSION);
  w->set_summary("There is a new tarvix version '" + newVersion + "' available. Current version is '" + current +
                 "'.");
  w->set_details("You can install it by running the following command in your shell:\n$ tarvix update\n");
  w->set_path("tarvix.cli.new_version_available");
  return w;
}

}  // namespace tarvix::update
