/*
 * Turns a project directory into a gzip archive and a shell runner that unpacks it and starts the
 * workload. packageWorkdir merges the ignore rules, collects the files, checks that the requested
 * secrets and the entry are among them, and builds the archive in memory. Both temporary files are
 * written last, so the earlier refusals leave nothing on disk. An archive over kInlineLimit is
 * handed over through stagedArchive instead of Injects, except for a Python entry, which is
 * refused. The caller has to keep the returned package until the job has its files and then call
 * Cleanup.
 */
#include "cli/custom/ai/run/package.h"

#include <errno.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/fs/create_exclusive.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/signals/ending.h"
#include "base/text/quote.h"
#include "base/text/shell_quote.h"
#include "cli/custom/ai/run/archive.h"
#include "cli/custom/ai/run/batch.h"
#include "cli/custom/ai/run/task.h"
#include "cli/errors/kinds.h"

namespace tarvix::airun {
namespace {


// An empty TMPDIR counts as unset.
std::string tempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// Creates a temporary file from prefix and suffix holding content. what
// names it in messages: "tarball" or "runner".
// A temporary file, removed also when a signal ends the process before the
// package's clean-up runs.
struct tempFile {
  std::string path;
  // Shared because the clean-up closure is held in a std::function, which needs copyable captures.
  std::shared_ptr<signals::Registration> removeOnSignal;
};

// Creation and registration for removal on a signal are one call, and mode 0600 matters because
// the archive can hold secret files. After a failed write or close the file is unlinked here,
// since the caller gets no path it could remove.
Result<tempFile> writeTemp(std::string_view prefix, std::string_view suffix, std::string_view content,
                           std::string_view createWhat, std::string_view what) {
  auto registered = fs::CreateExclusiveRemovedOnSignal(tempDir(), prefix, suffix, 0600);
  if (!registered.ok()) {
    return clierrors::Internal(fmt::format("create {} temp file: {}", createWhat, registered.error().Message()));
  }
  const fs::CreatedFile* f = &registered->file;
  std::shared_ptr<signals::Registration> guard = std::move(registered->onSignal);
  io::FdWriter w(f->fd);
  if (Error err = w.Write(content)) {
    ::close(f->fd);
    ::unlink(f->path.c_str());
    return clierrors::Internal(fmt::format("write {}: {}", what, err.Message()));
  }
  if (::close(f->fd) != 0) {
    // Saved first, as unlink may overwrite errno.
    const int err = errno;
    ::unlink(f->path.c_str());
    return clierrors::Internal(fmt::format("close {}: {}", what, std::strerror(err)));
  }
  return tempFile{f->path, std::move(guard)};
}

// Compares the path exactly as text, so the caller has to pass it in the form Rel uses.
bool isPacked(const std::vector<packedFile>& files, std::string_view rel) {
  return std::any_of(files.begin(), files.end(), [&](const packedFile& f) { return f.Rel == rel; });
}

// The archive path goes in unquoted and must hold no character special to the shell. With set -e a
// failed unpack ends the job before the command starts.
std::string runnerHead(const std::string& archive) {
  return "#!/bin/sh\nset -e\nmkdir -p /app/workdir\ncd /app/workdir\ntar -xzf " + archive + "\n";
}

// "|| status=$?" keeps set -e from stopping the script at a failing command, so sync still runs. A
// command that exits with 7 sets status to 7, and the runner exits with 7. The command is inserted
// as it is, so the caller must have quoted it.
std::string runnerTail(const std::string& command) {
  return "status=0\n" + command + " || status=$?\nsync || true\nexit \"$status\"\n";
}

}  // namespace

// Clearing the function makes a second call do nothing and drops the captured paths and
// registrations.
void runPackage::Cleanup() {
  if (cleanup) {
    cleanup();
    cleanup = nullptr;
  }
}

std::string shellSingleQuote(std::string_view s) { return text::ShellSingleQuote(s); }

// Unpacks with Python's tarfile straight into /app, not /app/workdir. Python versions without the
// filter argument raise TypeError, hence the second extractall. The archive path is written out in
// the script and has to stay equal to kInlineArchivePath.
std::string pythonRunner(const std::string& entry, bool requirements) {
  std::string out =
      "#!/bin/sh\n"
      "set -e\n"
      "python3 - <<'PY'\n"
      "import tarfile\n"
      "with tarfile.open('/app/.tarvix-code.tar.gz') as t:\n"
      "    try:\n"
      "        t.extractall('/app', filter='data')\n"
      "    except TypeError:\n"
      "        t.extractall('/app')\n"
      "PY\n"
      "rm -f /app/.tarvix-code.tar.gz 2>/dev/null || true\n"
      "cd /app\n";
  // Still under set -e, so a failed install ends the run before the entry starts. The output goes
  // to stderr, leaving stdout to the user's script.
  if (requirements) {
    out +=
        "echo '[tarvix-run] pip install -r requirements.txt ...' >&2\n"
        "pip install --no-cache-dir -r requirements.txt >&2\n"
        "echo '[tarvix-run] deps installed' >&2\n";
  }
  // set +e lets the runner read the script's status, sync, and then exit with that same status.
  out += "set +e\npython3 " + shellSingleQuote(entry) + " \"$@\"\nstatus=$?\nset -e\nsync || true\nexit $status\n";
  return out;
}

// Setup and run get a bash each, so files made by setup reach run but its variables and cd do not.
// A failing setup has no "||" behind it and ends the runner with its status.
std::string taskRunner(const std::string& archive, const std::string& setup, const std::string& run) {
  std::string out = runnerHead(archive);
  if (!setup.empty()) out += "bash -e -o pipefail -c " + shellSingleQuote(setup) + "\n";
  return out + runnerTail("bash -e -o pipefail -c " + shellSingleQuote(run));
}

// A script whose first line begins with "#!" is made executable and started directly, so its own
// interpreter runs it; others go to bash. read fails on a last line without a newline, which set
// -e would take as the end, hence "|| true". The "./" stops a lookup in PATH.
std::string batchRunner(const std::string& archive, const std::string& entry) {
  return runnerHead(archive) + "entry=" + shellSingleQuote("./" + entry) +
         "\n"
         "IFS= read -r first < \"$entry\" || true\n"
         "case \"$first\" in\n"
         "  '#!'*) chmod u+x \"$entry\"; set -- \"$entry\" \"$@\" ;;\n"
         "  *) set -- bash -- \"$entry\" \"$@\" ;;\n"
         "esac\n" +
         runnerTail("\"$@\"");
}

// Sorts a copy, so the package keeps its file order. Equal sizes are ordered by path, which keeps
// the message the same from run to run.
std::string largestFilesHint(const std::vector<packedFile>& files, size_t n, const ByteText& byteText) {
  if (files.empty()) return "";
  std::vector<packedFile> sorted = files;
  std::sort(sorted.begin(), sorted.end(), [](const packedFile& a, const packedFile& b) {
    return a.Size != b.Size ? a.Size > b.Size : a.Rel < b.Rel;
  });
  if (sorted.size() > n) sorted.resize(n);
  std::string out = "\n\nLargest files:";
  for (const packedFile& f : sorted) out += fmt::format("\n  {:>8}  {}", byteText(f.Size), f.Rel);
  return out;
}

// A null task means that entry names a script which must be packed; with a task, entry is not
// read. The order of the checks decides which message is shown when several would apply.
Result<runPackage> packageWorkdir(const std::string& root, const std::string& entry, const runTask* task,
                                  const std::vector<std::string>& secretIncludes, const ByteText& byteText) {
  auto matcher = loadProjectIgnore(root, kProjectIgnoreFile);
  if (!matcher.ok()) return matcher.error();
  if (task != nullptr) {
    auto extra = loadProjectIgnore(root, ".skyignore");
    if (!extra.ok()) return extra.error();
    // Decided by present, not by the number of patterns. The extra patterns go behind those of the
    // project's own ignore file.
    if (!extra->present) {
      extra = loadProjectIgnore(root, ".gitignore");
      if (!extra.ok()) return extra.error();
    }
    matcher->patterns.insert(matcher->patterns.end(), extra->patterns.begin(), extra->patterns.end());
    matcher->warnings.insert(matcher->warnings.end(), extra->warnings.begin(), extra->warnings.end());
  }
  auto includes = validateSecretIncludes(root, secretIncludes);
  if (!includes.ok()) return includes.error();
  auto ctx = collectContext(root, *matcher, *includes);
  if (!ctx.ok()) return ctx.error();

  // Authorizing a secret file does not lift other exclusions. A file that is still left out is
  // refused with the rule that took it, rather than silently missing in the container.
  for (const std::string& include : *includes) {
    if (isPacked(ctx->files, include)) continue;
    std::string reason = excludedReasonFor(ctx->excluded, include);
    if (reason.empty()) reason = "check the file path";
    return clierrors::InvalidArgument(fmt::format("cannot include secret file {}: {}", text::Quote(include), reason));
  }
  if (task == nullptr && !isPacked(ctx->files, fs::Clean(entry))) {
    std::string reason = excludedReasonFor(ctx->excluded, fs::Clean(entry));
    if (reason.empty()) reason = "check the entry path and the exclusion rules";
    return clierrors::InvalidArgument(
        fmt::format("the packaged context does not include the entry script {}: {}", text::Quote(entry), reason));
  }

  auto archive = buildTarGz(root, ctx->files);
  if (!archive.ok()) return archive.error();
  const int64_t compressed = static_cast<int64_t>(archive->size());
  // Measured on the compressed size: 65536 bytes still go inline, 65537 do not.
  const bool over = compressed > kInlineLimit;
  const bool python = task == nullptr && !isBatchScript(entry);
  std::string runner;
  // The Python runner reads only the inline path, so a larger archive has no way into the
  // container.
  if (python) {
    if (over) {
      return clierrors::InvalidArgument(fmt::format(
          "packaged code is {} gzip, over the {} limit for beta.{}\nTrim it with a {}, move data to a --volume, or "
          "bake it into --image; see the full list with --show-context",
          byteText(compressed), byteText(kInlineLimit), largestFilesHint(ctx->files, 5, byteText),
          kProjectIgnoreFile));
    }
    // Only a requirements.txt that is packed at the root triggers the install; an excluded one
    // does not.
    runner = pythonRunner(entry, isPacked(ctx->files, "requirements.txt"));
  } else {
    // The path in the script must match the delivery chosen below through the same flag.
    const std::string from = over ? kStagedArchivePath : kInlineArchivePath;
    runner = task != nullptr ? taskRunner(from, task->Setup, task->Run) : batchRunner(from, entry);
    // Counts the whole script including its quoting, where each single quote of the user's text
    // takes four characters.
    if (runner.size() > kRunnerLimit) return clierrors::InvalidArgument("setup and run exceed the runner size limit");
  }

  auto archivePath = writeTemp("tarvix-code-", ".tar.gz", *archive, "tarball", "tarball");
  if (!archivePath.ok()) return archivePath.error();
  auto runnerPath = writeTemp("tarvix-run-", ".sh", runner, "runner", "runner");
  // No package owns the archive file yet, so it is removed here.
  if (!runnerPath.ok()) {
    ::unlink(archivePath->path.c_str());
    return runnerPath.error();
  }

  runPackage pkg;
  pkg.ContainerCommand = "/bin/sh";
  pkg.Entry = kRunnerPath;
  pkg.Files = std::move(ctx->files);
  pkg.Excluded = std::move(ctx->excluded);
  pkg.SecretFiles = std::move(ctx->secretFiles);
  pkg.CompressedBytes = compressed;
  pkg.ignoreWarnings = std::move(matcher->warnings);
  // The files are unlinked before their registrations are dropped, so a signal in between still
  // finds them covered. mutable is needed for the resets.
  pkg.cleanup = [a = *archivePath, r = *runnerPath]() mutable {
    ::unlink(a.path.c_str());
    ::unlink(r.path.c_str());
    a.removeOnSignal.reset();
    r.removeOnSignal.reset();
  };
  if (over) {
    pkg.stagedArchive = archivePath->path;
  } else {
    pkg.Injects.push_back(archivePath->path + ":" + kInlineArchivePath);
  }
  // The runner is injected in both cases, since it is what Entry names.
  pkg.Injects.push_back(runnerPath->path + ":" + kRunnerPath);
  return pkg;
}

}  // namespace tarvix::airun
