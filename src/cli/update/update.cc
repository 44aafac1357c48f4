/*
 * Replaces the running program's file with the latest release, or hands the job to Homebrew when
 * Homebrew installed it. Update drives the steps in a fixed order: resolve the path, check for a
 * newer version, download, compare the checksum, save, stage beside the target, run the staged
 * copy, then back up and rename. Nothing touches the installed file before the last step, so a
 * failure earlier leaves it as it was. Downloads go through fetch, which applies the address
 * check, and both brew and the staged copy are started by RunProgram.
 */
#include "cli/update/update.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/http/curl_client.h"
#include "base/signals/ending.h"
#include "base/text/strings.h"
#include "cli/feedback/suggestion.h"
#include "cli/interactive/spinner/spinner.h"
#include "cli/update/check.h"
#include "cli/update/homebrew.h"
#include "cli/update/program.h"
#include "cli/update/replace.h"
#include "cli/update/settings.h"
#include "cli/useragent/useragent.h"
#include "cli/version/version.h"

namespace tarvix::update {

namespace {

constexpr int kSelfCheckSeconds = 30;

// The download folder: removed with what it holds when Update returns, and
// by a signal that ends the process (its file, then the folder itself).
struct TempDir {
  // Stays empty until mkdtemp has succeeded, so the destructor never removes a folder this object
  // did not get.
  std::string path;
  std::unique_ptr<signals::Registration> folderOnSignal, fileOnSignal;
  ~TempDir() {
    if (path.empty()) return;
    signals::Held held;
    // The error_code form keeps a failed removal from throwing out of the destructor. The
    // registrations are reset by hand because members are destroyed only after the body ends, when
    // held is already gone.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    fileOnSignal.reset();
    folderOnSignal.reset();
  }
};

// Fills dir and returns the name for the download inside it. The file itself is not created here;
// Update writes it once the data has been verified.
Result<std::string> createTemporaryFile(const log::Logger& logger, TempDir& dir) {
  logger.Info("creating temporary directory");
  // mkdtemp overwrites the six X characters in place, so after the call pattern holds the real
  // folder name.
  std::string pattern = fs::Join(std::filesystem::temp_directory_path().string(), "tarvix-cli-XXXXXX");
  std::string file;
  {
    // The folder is registered before a signal can end the process; the
    // file's name too, which only this process can make in a folder of its
    // own. The save that writes it registers its temporary file.
    signals::Held held;
    if (::mkdtemp(pattern.data()) == nullptr) {
      return errors::Wrap(io::PathError("mkdtemp", pattern, errno), "error creating temp dir");
    }
    // Set before the registrations, which can fail: on those early returns the caller's TempDir
    // still removes the folder.
    dir.path = pattern;
    file = fs::Join(dir.path, "tarvix");
    auto folder = signals::RemoveFoldersOnSignal(dir.path, 1);
    if (!folder.ok()) return errors::Wrap(folder.error(), "error creating temp dir");
    dir.folderOnSignal = std::move(folder).value();
    auto named = signals::RemoveOnSignal(file);
    if (!named.ok()) return errors::Wrap(named.error(), "error creating temp file");
    dir.fileOnSignal = std::move(named).value();
  }
  logger.Info("temporary directory created", log::String("dir", dir.path));
  logger.Info("creating temporary file", log::String("file", file));
  return file;
}

// Both the program and its checksum come through here, so the scheme is checked for each address
// before a request is made. The 300 s limit applies to each request separately.
Result<http::Response> fetch(const Context& ctx, const log::Logger& logger, const std::string& url) {
  if (Error err = CheckReleaseURL(url)) return err;
  http::Request req;
  req.url = url;
  auto [agent, agentErr] = cli::UserAgent();
  // A problem with the user agent is only logged, as it is no reason to give up the download.
  if (agentErr) logger.Debug("build user agent", log::Err(agentErr));
  req.headers.Set("User-Agent", agent);
  http::CurlClientOptions options;
  options.timeout = std::chrono::seconds(300);
  auto client = http::NewCurlClient(options);
  return client->Do(ctx, req);
}

Result<std::string> downloadFile(const Context& ctx, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                                 const std::string& url) {
  logger.Debug("making request for a stable binary", log::String("url", url));
  interactive::SpinnerOptions opts;
  opts.writer = out;
  opts.suffix = " downloading latest version";
  auto stop = interactive::StartSpinner(opts);
  auto resp = fetch(ctx, logger, url);
  // Stopped before the response is examined, so the spinner has ended by the time an error is
  // returned.
  stop();
  if (!resp.ok()) return errors::Wrap(resp.error(), "error downloading file");
  logger.Debug("response status", log::Int("status", resp->status));
  if (resp->status != 200) {
    // The body comes from the server, so it is added with Quote, apart from the message's own
    // words.
    errors::QuotedText message;
    message.Add("error downloading file: received non-200 status code " + std::to_string(resp->status) +
                ". Url: " + url + ". Response body:\n");
    message.Quote(resp->body);
    return errors::New(std::move(message));
  }
  return std::move(resp->body);
}

// A release may publish "<artifact>.sha256"; when it does, the download must
// match it. A missing file (404) means the release publishes none.
Error verifyChecksum(const Context& ctx, const log::Logger& logger, const std::string& url,
                     const std::string& data) {
  // The 404 test below is the only way past a missing digest. A failed connection or another
  // status, such as 500, ends the update, because it does not show that no checksum was published.
  auto resp = fetch(ctx, logger, url + ".sha256");
  if (!resp.ok()) return errors::Wrap(resp.error(), "download checksum");
  if (resp->status == 404) {
    logger.Info("release publishes no checksum", log::String("url", url + ".sha256"));
    return Error();
  }
  if (resp->status != 200) {
    return errors::New("download checksum: received non-200 status code " + std::to_string(resp->status));
  }
  std::string_view body = text::TrimSpace(resp->body);
  // Only the first word counts, so both a bare digest and a line such as "<digest>  tarvix" work.
  // Without any white space find_first_of gives npos and the whole body is taken.
  std::string expected(body.substr(0, body.find_first_of(" \t\r\n")));
  expected = text::ToLower(expected);
  // SHA-256 has 32 bytes, hence 64 hex digits. An empty body or an HTML page fails here with a
  // clearer message than a mismatch; upper case was already folded to match what Sha256Hex
  // produces.
  if (expected.size() != 64 || expected.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return errors::New("download checksum: not a SHA-256 digest");
  }
  std::string actual = Sha256Hex(data);
  if (actual != expected) {
    return errors::New("checksum mismatch: the release says " + expected + ", the download has " + actual);
  }
  return Error();
}

UpdateResult homebrewUpdate(const Context& ctx, const HomebrewPackage& pkg, std::shared_ptr<io::Writer> out,
                            std::shared_ptr<io::Writer> errOut) {
  // The full name with its tap is needed for the command, so without a readable receipt nothing is
  // run and the user is told which command to complete by hand.
  auto name = pkg.PackageName();
  if (!name.ok()) {
    return {"", "",
            errors::New("identify installed Homebrew package: " + name.error().Message() +
                        ". Select its tap and run: brew upgrade " + pkg.kind + " OWNER/TAP/tarvix")};
  }
  // RunProgram takes no context, so cancellation is looked at here, before brew starts; after that
  // the one-hour limit bounds the wait.
  if (Error err = ctx.Err()) return {"", "", errors::Wrap(err, "homebrew update failed")};
  ProgramRun run;
  run.argv = {pkg.brew, "upgrade", pkg.kind, *name};
  run.timeout = std::chrono::hours(1);
  // These are plain pointers; the shared_ptr parameters keep the writers alive until RunProgram
  // has returned.
  run.out = out.get();
  run.err = errOut.get();
  auto res = RunProgram(run);
  if (res.err) return {"", "", errors::Wrap(res.err, "homebrew update failed")};
  if (res.exitCode != 0) {
    return {"", "", errors::Wrap(errors::New("exit status " + std::to_string(res.exitCode)), "homebrew update failed")};
  }
  return {"", "Homebrew update completed", Error()};
}

}  // namespace

// Each byte gives two lower-case digits, high half first: 0x3f gives '3' from 0x3f >> 4 and 'f'
// from 0x3f & 15.
std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

Error SelfCheck(const std::string& path, const std::string& expectedVersion) {
  ProgramRun run;
  run.argv = {path, "version"};
  run.timeout = std::chrono::seconds(kSelfCheckSeconds);
  io::DiscardWriter discard;
  run.err = &discard;
  auto res = RunProgram(run);
  if (res.err) return res.err;
  if (res.exitCode != 0) return errors::New("the new executable failed to run: exit status " + std::to_string(res.exitCode));
  // Trimming removes the newline after the version, so "2.0.0\n" matches "2.0.0"; any other text
  // beside it makes the check fail.
  std::string_view got = text::TrimSpace(res.output);
  if (got != expectedVersion) {
    return errors::New("the new executable reports version \"" + std::string(got) + "\", expected \"" +
                       expectedVersion + "\"");
  }
  return Error();
}

UpdateResult Update(const Context& ctx, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                    std::shared_ptr<io::Writer> errOut, const std::string& executablePath, bool force) {
  std::error_code ec;
  // Symbolic links are resolved first: Homebrew links PREFIX/bin/tarvix into its Cellar, and only
  // the resolved path shows that layout. For other installations it makes the rename replace the
  // real file and not a link to it.
  std::string resolved = std::filesystem::canonical(executablePath, ec).string();
  if (ec) return {"", "", io::PathError("resolve", executablePath, ec.value())};

  // Decided before anything is downloaded, so a file that Homebrew manages never reaches the
  // replacement steps below.
  if (auto brew = HomebrewInstallation(resolved)) return homebrewUpdate(ctx, *brew, out, errOut);

  // The current version is only used in the result and its message, so failing to find it does not
  // stop the update.
  auto current = cli::Version(false);
  std::string currentText = "unknown";
  if (current.ok()) {
    currentText = *current;
  } else {
    logger.Warn("unable to detect latest version", log::Err(current.error()));
  }

  auto check = Check(WithOriginCallsite(ctx, "update-check-command"), logger, force);
  if (!check.ok()) return {"", "", errors::Wrap(check.error(), "perform latest version check")};
  if (!check->outdated) return {currentText, "You are already using the latest version", Error()};

  auto fail = [&](Error err) { return UpdateResult{currentText, "", std::move(err)}; };
  // For version 2.0.0 on an x86_64 build the path under the base is 2.0.0/, the system's name,
  // then x86_64/tarvix.
  auto url = ReleaseURL(ReleaseBaseURL(), {check->updateTo, cli::TargetOS(), ReleaseArch(), "tarvix"});
  if (!url.ok()) return fail(errors::Wrap(url.error(), "unable to create url for a new version downloading, err"));

  // Lives until Update returns, so the download folder goes away on success and on each failure
  // below.
  TempDir tmp;
  auto file = createTemporaryFile(logger, tmp);
  if (!file.ok()) return fail(errors::Wrap(file.error(), "create temporary file, err"));

  feedback::MaybePrintUntracked(ctx, &logger, errOut.get());

  auto data = downloadFile(ctx, logger, out, *url);
  if (!data.ok()) return fail(errors::Wrap(data.error(), "download latest version"));
  // The digest is taken from the bytes in memory, before they are written to disk or run.
  if (Error err = verifyChecksum(ctx, logger, *url, *data)) return fail(errors::Wrap(err, "verify latest version"));

  if (Error err = fs::WriteFileAtomic(*file, *data, 0755)) {
    return fail(errors::Wrap(errors::Wrap(err, "error saving file"), "download latest version"));
  }

  // The verified bytes go beside the target so that the final rename stays
  // on one file system; the new program must run and name its version
  // before it replaces anything.
  // The staged copy is the first file written in the target's folder, where
  // the backup takes the old program from: a folder that is not writable
  // stops the update here, as it would stop the backup.
  // Until it replaces the program, the staged copy is removed on every way
  // out, by a signal too.
  auto staged = StageBeside(*file, resolved);
  if (!staged.ok()) return fail(errors::Wrap(errors::Wrap(staged.error(), "unable to create backup"), "update version"));
  // The staged copy runs under its temporary name, while the installed program is still in place;
  // a wrong or broken download ends here.
  if (Error err = SelfCheck((*staged)->TempPath(), check->updateTo)) {
    return fail(errors::Wrap(err, "verify latest version"));
  }
  auto backupDir = BackupDir();
  if (!backupDir.ok()) return fail(errors::Wrap(backupDir.error(), "update version"));
  // The backup is made before the rename, so if the copy fails the old program stays where it is.
  if (Error err = BackupAndReplaceFile(logger, **staged, resolved, *backupDir)) {
    return fail(errors::Wrap(err, "update version"));
  }
  return {check->updateTo,
          fs::Base(resolved) + " has been updated from version " + currentText + " to " + check->updateTo, Error()};
}

}  // namespace tarvix::update
