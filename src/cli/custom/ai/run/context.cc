/*
 * Decides which files under a project root go into the packaged context, and records why others
 * stay out. Ignore files are parsed into an ignoreMatcher, and the secret files a user asks for
 * are checked, cleaned and sorted by validateSecretIncludes; collectContext takes both and walks
 * the tree through open descriptors without following links. For a regular file the ignore rules
 * come first, then the secret patterns, then the name and size checks. The walk stops at the first
 * error, and excludedReasonFor later looks up the recorded reasons.
 */
#include "cli/custom/ai/run/context.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/custom/ai/run/glob.h"
#include "cli/custom/ai/run/secret_patterns.h"
#include "cli/errors/kinds.h"

namespace tarvix::airun {
namespace {

// Compared with the exact base name, at each depth and for directories only: a regular file named
// env or .env is not caught by this table.
constexpr std::array<std::string_view, 11> kBuiltinDirs = {
    ".venv", ".env", "venv", "env", ".tox", "__pycache__", ".ipynb_checkpoints", ".git", ".hg", ".svn", "node_modules"};
// Matched against base names of both files and directories.
constexpr std::array<std::string_view, 6> kBuiltinGlobs = {"*.pyc", "*.pyo", "*.egg-info", ".DS_Store", "*.log",
                                                           "*.tmp"};


// As in the other reason functions here, an empty result means that nothing matched.
std::string builtinGlobReason(std::string_view base) {
  for (std::string_view g : kBuiltinGlobs) {
    if (globMatch(g, base)) return fmt::format("built-in glob {}", text::Quote(g));
  }
  return "";
}

// Built-in names are tried before the user's rules, so they supply the reason when both match. An
// ignored directory is never entered, and so gets one record for its whole subtree.
std::string ignoredDirReason(std::string_view rel, std::string_view base, const ignoreMatcher& m) {
  for (std::string_view d : kBuiltinDirs) {
    if (base == d) return fmt::format("built-in directory {}", text::Quote(d));
  }
  if (std::string r = builtinGlobReason(base); !r.empty()) return r;
  return m.matchReason(rel, base, true);
}

std::string ignoredFileReason(std::string_view rel, std::string_view base, const ignoreMatcher& m) {
  if (base == kProjectIgnoreFile) return fmt::format("control file {}", text::Quote(kProjectIgnoreFile));
  if (std::string r = builtinGlobReason(base); !r.empty()) return r;
  return m.matchReason(rel, base, false);
}

// A pattern without a slash is matched against the base name. Otherwise leading directories are
// dropped one at a time: for the pattern x/key, the path a/x/key fails as a whole and then matches
// as x/key.
bool matchesSecretPattern(std::string_view pattern, std::string_view rel, std::string_view base) {
  if (pattern.find('/') == std::string_view::npos) return globMatch(pattern, base);
  // A pattern with a directory part matches at every depth.
  while (true) {
    if (globMatch(pattern, rel)) return true;
    const size_t slash = rel.find('/');
    if (slash == std::string_view::npos) return false;
    rel.remove_prefix(slash + 1);
  }
}


// The walk of one directory, given as an open descriptor that it owns.
struct Walker {
  const ignoreMatcher& matcher;
  // Must be sorted and hold cleaned relative paths, since entries() looks them up by binary
  // search.
  const std::vector<std::string>& includes;
  collectedContext out;
  // Sum of the sizes of the files kept so far, across the whole tree and not per directory.
  int64_t total = 0;
  // A refusal that is the user's to mend (a name, the size limit): returned
  // as it is, not as a scan failure.
  Error refusal;

  // Takes ownership of dirfd: closedir releases it, or the explicit close when fdopendir fails.
  // errno is saved before either close, which may overwrite it.
  Error walk(int dirfd, const std::string& prefix) {
    DIR* dir = ::fdopendir(dirfd);
    if (dir == nullptr) {
      const int err = errno;
      ::close(dirfd);
      return errors::New(fmt::format("open directory {}: {}", prefix.empty() ? "." : prefix, std::strerror(err)));
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, so errno is cleared first and checked
    // after the loop.
    errno = 0;
    while (struct dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) {
      const int err = errno;
      ::closedir(dir);
      return errors::New(fmt::format("read directory {}: {}", prefix.empty() ? "." : prefix, std::strerror(err)));
    }
    // The system returns names in no fixed order; sorting makes the result repeatable. It sorts
    // within one directory only, so a/x is listed before a.txt although it comes later in byte
    // order.
    std::sort(names.begin(), names.end());
    // The directory stays open while its children are walked, so one descriptor is held per
    // nesting level.
    Error result = entries(::dirfd(dir), prefix, names);
    ::closedir(dir);
    return result;
  }

  Error entries(int dirfd, const std::string& prefix, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string rel = prefix.empty() ? name : prefix + "/" + name;
      struct stat st {};
      // Links are described as themselves and not followed, so they fail both type tests below and
      // are skipped without an excluded record.
      if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        return errors::New(fmt::format("lstat {}: {}", rel, std::strerror(err)));
      }
      if (S_ISDIR(st.st_mode)) {
        if (std::string reason = ignoredDirReason(rel, name, matcher); !reason.empty()) {
          out.excluded.push_back({rel, reason, false});
          continue;
        }
        // O_NOFOLLOW makes the open fail if the name has become a link since the fstatat, which
        // keeps the walk inside the tree.
        const int sub = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
          const int err = errno;
          return errors::New(fmt::format("open {}: {}", rel, std::strerror(err)));
        }
        // walk owns sub from here on, so it is not closed in this function, even on error.
        TARVIX_RETURN_IF_ERROR(walk(sub, rel));
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;  // links, pipes, sockets, devices
      if (std::string reason = ignoredFileReason(rel, name, matcher); !reason.empty()) {
        out.excluded.push_back({rel, reason, false});
        continue;
      }
      // Runs after the ignore rules, so a requested secret file that an ignore rule matches still
      // stays out; the request lifts only the secret default. The true in the record marks that
      // kind of exclusion.
      const std::string secret = matchingSecretGlob(rel, name);
      if (!secret.empty() && !std::binary_search(includes.begin(), includes.end(), rel)) {
        out.excluded.push_back({rel, fmt::format("secret default {}", text::Quote(secret)), true});
        continue;
      }
      // The archive's names are UTF-8, which the job's unpacking relies on;
      // a name in another encoding is the user's to rename or exclude.
      if (!text::ValidUTF8(rel)) {
        refusal = clierrors::InvalidArgument(
            fmt::format("file name {} is not valid UTF-8; rename the file or exclude it with a {} rule",
                        text::Quote(rel), kProjectIgnoreFile));
        return refusal;
      }
      total += st.st_size;
      // Excluded files were skipped above and do not count. A total exactly at the limit passes.
      if (total > kUncompressedLimit) {
        refusal = clierrors::InvalidArgument(fmt::format(
            "packaged context exceeds {} bytes uncompressed; exclude large files with a {} or move them to a --volume",
            kUncompressedLimit, kProjectIgnoreFile));
        return refusal;
      }
      out.files.push_back({rel, static_cast<int64_t>(st.st_size)});
      if (!secret.empty()) out.secretFiles.push_back(rel);
    }
    return nullptr;
  }
};

}  // namespace

std::string ignoreMatcher::matchReason(std::string_view rel, std::string_view base, bool isDir) const {
  for (const ignorePattern& p : patterns) {
    if (p.dirOnly && !isDir) continue;
    std::string_view candidate = p.rooted ? rel : base;
    while (true) {
      if (globMatch(p.glob, candidate)) return fmt::format("{} rule {}", p.source, text::Quote(p.text));
      if (!p.anyDepth) break;
      const size_t slash = candidate.find('/');
      if (slash == std::string_view::npos) break;
      candidate.remove_prefix(slash + 1);
    }
  }
  return "";
}

ignoreMatcher parseIgnoreRules(std::string_view name, std::string_view content) {
  ignoreMatcher m;
  // Set even when the file holds no rules; for a missing file loadProjectIgnore returns a default
  // matcher instead.
  m.present = true;
  const bool extended = name != kProjectIgnoreFile;
  for (const std::string& raw : text::Split(content, "\n")) {
    std::string_view line = raw;
    while (line.ends_with('\r')) line.remove_suffix(1);
    line = text::TrimSpace(line);
    if (line.empty() || line.starts_with('#')) continue;
    ignorePattern p;
    p.source = std::string(name);
    p.text = std::string(line);
    std::string pattern(line);
    if (extended) {
      if (pattern == "/**" || pattern == "**" || pattern == "**/**") pattern = "*";
      if (pattern.size() >= 4 && pattern.starts_with("/**/")) pattern.erase(0, 1);
      if (pattern.size() >= 3 && pattern.starts_with("**/")) {
        p.anyDepth = true;
        pattern.erase(0, 3);
      }
      if (pattern.size() >= 3 && pattern.ends_with("/**")) {
        p.rooted = !p.anyDepth;
        pattern.resize(pattern.size() - 2);
      }
      if (line.starts_with('!') || pattern.find("**") != std::string::npos) {
        m.warnings.push_back(fmt::format("{}: skipping unsupported pattern {}; check the file list with --show-context",
                                         name, text::Quote(line)));
        continue;
      }
    }
    if (line.starts_with('!')) continue;
    // The trailing slash goes before the test for inner slashes, so "build/" matches at each depth
    // while "/build/" and "docs/build" are tied to the root.
    if (pattern.ends_with('/')) {
      p.dirOnly = true;
      pattern.pop_back();
    }
    if (pattern.starts_with('/')) {
      p.rooted = true;
      pattern.erase(0, 1);
    } else if (pattern.find('/') != std::string::npos) {
      p.rooted = true;
    }
    if (pattern.empty()) continue;
    p.glob = std::move(pattern);
    m.patterns.push_back(std::move(p));
  }
  return m;
}

Result<ignoreMatcher> loadProjectIgnore(const std::string& root, const std::string& name) {
  const std::string path = fs::Join(root, name);
  struct stat st {};
  // Only a missing file counts as having no rules. Other stat failures fall through to the read,
  // whose error is reported.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return ignoreMatcher{};
  // Found in the folder, not named: a FIFO there would hold the run.
  auto content = fs::ReadRegularFile(path, io::kDocumentSizeLimit);
  if (!content.ok()) {
    return clierrors::NewInvalidArgumentError(
        errors::WithMessage(content.error(), fmt::format("read {}: {}", name, content.error().Message())));
  }
  return parseIgnoreRules(name, *content);
}

// Exempt base names are checked first and win over the patterns. The matching pattern is returned
// so that the reason can quote it.
std::string matchingSecretGlob(std::string_view rel, std::string_view base) {
  for (std::string_view e : kSecretExemptions) {
    if (base == e) return "";
  }
  for (std::string_view p : kSecretPatterns) {
    if (matchesSecretPattern(p, rel, base)) return std::string(p);
  }
  return "";
}

// Checks that each path names a regular file inside root, but not that it matches a secret
// pattern. The first bad value ends the call.
Result<std::vector<std::string>> validateSecretIncludes(const std::string& root,
                                                        const std::vector<std::string>& includes) {
  std::vector<std::string> kept;
  for (const std::string& value : includes) {
    const std::string q = text::Quote(value);
    if (value.find_first_of("*?[]") != std::string::npos) {
      return clierrors::InvalidArgument(fmt::format("include secret file {}: use an exact path without wildcards", q));
    }
    const std::string cleaned = fs::Clean(value);
    if (value.empty() || fs::IsAbs(value) || cleaned == ".." || cleaned.starts_with("../")) {
      return clierrors::InvalidArgument(fmt::format("include secret file {}: use a path relative to the packaged root", q));
    }
    std::string path = root;
    struct stat st {};
    // Each component is checked because the walk never passes through a link, so a file behind one
    // could not be collected. After the loop st describes the last component, which the regular
    // file test relies on.
    for (const std::string& part : text::Split(cleaned, "/")) {
      path = fs::Join(path, part);
      if (::lstat(path.c_str(), &st) != 0) {
        const int err = errno;
        return clierrors::NewInvalidArgumentError(errors::WithMessage(
            errors::New(std::strerror(err)), fmt::format("inspect requested secret file {}: lstat {}: {}", q, path, std::strerror(err))));
      }
      if (S_ISLNK(st.st_mode)) {
        return clierrors::InvalidArgument(fmt::format("include secret file {}: choose a path without symlink components", q));
      }
    }
    if (!S_ISREG(st.st_mode)) return clierrors::InvalidArgument(fmt::format("include secret file {}: choose an existing regular file", q));
    // The cleaned form is kept because the walk compares it with its own relative paths.
    kept.push_back(cleaned);
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

Result<collectedContext> collectContext(const std::string& root, const ignoreMatcher& matcher,
                                        const std::vector<std::string>& includes) {
  // Filled by position, so the order of Walker's fields matters here.
  Walker w{matcher, includes, {}, 0, nullptr};
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A root that is itself a link is not followed: it has no entries.
    if (err == ELOOP || err == ENOTDIR) {
      struct stat st {};
      // A root that is a plain file also fails with ENOTDIR; lstat tells the two apart, and only a
      // link gives an empty result.
      if (::lstat(root.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return collectedContext{};
    }
    return clierrors::NewInternalError(
        errors::WithMessage(errors::New(std::strerror(err)), fmt::format("scan {}: open {}: {}", root, root, std::strerror(err))));
  }
  if (Error err = w.walk(fd, "")) {
    // Refusals keep their invalid argument kind; other walk errors are reported as internal.
    if (err == w.refusal) return err;
    return clierrors::NewInternalError(errors::WithMessage(err, fmt::format("scan {}: {}", root, err.Message())));
  }
  return std::move(w.out);
}

// Also finds paths below an excluded directory. The slash test keeps similar names apart: with
// data excluded, data/a.csv matches because position 4 is a slash, but database does not. An empty
// result means no record, which is also the case for skipped links.
std::string excludedReasonFor(const std::vector<excludedPath>& excluded, std::string_view rel) {
  for (const excludedPath& e : excluded) {
    if (rel == e.Rel || (rel.starts_with(e.Rel) && rel.size() > e.Rel.size() && rel[e.Rel.size()] == '/')) {
      return e.Reason;
    }
  }
  return "";
}

}  // namespace tarvix::airun
