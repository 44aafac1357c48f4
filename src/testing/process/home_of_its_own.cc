#include "testing/process/home_of_its_own.h"

#include <dirent.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fs/file.h"
#include "testing/process/process.h"

extern char** environ;

namespace tarvix::testing {
namespace {

// The CLI's own folder in the home, watched whole: every entry at any
// depth, by what it holds.
constexpr std::string_view kCLIFolder = ".tarvix";
// The folders where the CLI edits the files of the programs it works with
// (kubectl's, Docker's, SSH's, the AWS SDKs'): a file in them by what it
// holds, a folder by being there, since what it holds changes with its
// owner's use (kubectl's cache) while the suite runs. The home's own entries
// are watched by being there only: the caller's shells rewrite their
// histories there meanwhile.
constexpr std::string_view kPeersFolders[] = {".kube", ".docker", ".ssh", ".aws"};

// The caller's settings a run leaves behind: where the caller's files are
// (kubectl's, Docker's, a shell's history, the folders of the XDG layout),
// the caller's SSH agent, and the CLI's own account, profile and address.
constexpr const char* kCallersVariables[] = {
    "KUBECONFIG",       "DOCKER_CONFIG",  "HISTFILE",        "SSH_AUTH_SOCK",
    "XDG_CONFIG_HOME",  "XDG_DATA_HOME",  "XDG_STATE_HOME",  "XDG_CACHE_HOME",
    "TARVIX_IAM_TOKEN", "TARVIX_PROFILE", "TARVIX_ENDPOINT", "ZORP_OVERRIDE_RESOLVERS",
};
// And every variable of the AWS SDKs (their files, profile, region,
// endpoint and keys), which the CLI reads as those SDKs do.
constexpr std::string_view kAWSVariables = "AWS_";

void enterHome(const std::string& home) {
  ::setenv("HOME", home.c_str(), 1);
  for (const char* name : kCallersVariables) ::unsetenv(name);
  std::vector<std::string> aws;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with(kAWSVariables)) aws.emplace_back(entry.substr(0, entry.find('=')));
  }
  for (const std::string& name : aws) ::unsetenv(name.c_str());
  ::setenv("TARVIX_CLI_TEST", "1", 1);
}

// The home the code under test takes: HOME, or the account's.
std::string processHome() {
  auto home = fs::HomeDir();
  return home.ok() ? *home : "";
}

}  // namespace

HomeWatch::HomeWatch(std::string home) : home_(std::move(home)), last_(snapshot()) {}

HomeOfItsOwn::HomeOfItsOwn() : starting_(processHome()) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarvix-home-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a home for the tests in %s: %s\n", tmpl.c_str(), std::strerror(errno));
    std::exit(1);
  }
  home_ = tmpl;
  enterHome(home_);
}

HomeOfItsOwn::~HomeOfItsOwn() { RemoveAll(home_); }

HomeWatch::Entry HomeWatch::entryOf(const struct stat& st) {
  return Entry{st.st_mode,         st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
               st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

void HomeWatch::addEntries(const std::string& dir, const std::string& rel, Depth depth, Snapshot& out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    const std::string key = rel.empty() ? name : rel + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    const bool folder = S_ISDIR(st.st_mode);
    out[key] = depth == Depth::kNames || (folder && depth == Depth::kFiles) ? Entry{st.st_mode & S_IFMT} : entryOf(st);
    if (folder && depth == Depth::kWhole) addEntries(path, key, depth, out);
  }
  ::closedir(d);
}

HomeWatch::Snapshot HomeWatch::snapshot() const {
  Snapshot out;
  if (home_.empty()) return out;
  // A folder that is a link to a folder is read through the link.
  addEntries(home_, "", Depth::kNames, out);
  for (std::string_view folder : kPeersFolders) {
    addEntries(home_ + "/" + std::string(folder), std::string(folder), Depth::kFiles, out);
  }
  addEntries(home_ + "/" + std::string(kCLIFolder), std::string(kCLIFolder), Depth::kWhole, out);
  return out;
}

std::string HomeWatch::Changes() {
  Snapshot now = snapshot();
  std::string out;
  const auto line = [&out](const char* what, const std::string& path) {
    if (!out.empty()) out += '\n';
    out += what;
    out += ' ';
    out += path;
  };
  for (const auto& [path, entry] : now) {
    const auto was = last_.find(path);
    if (was == last_.end()) {
      line("added", path);
    } else if (!(was->second == entry)) {
      line("changed", path);
    }
  }
  for (const auto& [path, entry] : last_) {
    if (!now.contains(path)) line("removed", path);
  }
  last_ = std::move(now);
  return out;
}

}  // namespace tarvix::testing
