// A test program runs in a home of its own: the home it was started with is
// the caller's, where the CLI would load the caller's profiles, write its
// logs and edit the caller's kubeconfig. The program moves into a fresh
// folder before any test starts and watches the caller's home all the same,
// for a test that still reaches it (a program that takes the account's home
// from the password database, a path kept from before).
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>

namespace tarvix::testing {

// What a home holds where the CLI and the programs whose files it edits keep
// theirs: every entry of .tarvix at any depth, the files of .kube, .docker,
// .ssh and .aws and the names in them, and the names in the home itself.
// What else a home holds changes with its owners' use while the suite runs
// (a shell's history, kubectl's cache, a temporary folder).
class HomeWatch {
 public:
  explicit HomeWatch(std::string home);

  const std::string& home() const { return home_; }

  // Empty when the home holds what it held when last asked (or when the
  // watch began); else what changed there since, one line each ("added
  // .tarvix/logs/cli-….log", "changed .bash_history", "removed
  // .kube/config"). The next call reports only what changes after this one.
  std::string Changes();

 private:
  struct Entry {
    mode_t mode = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const Entry&) const = default;
  };
  using Snapshot = std::map<std::string, Entry>;
  Snapshot snapshot() const;
  enum class Depth {
    kNames,  // each entry of a folder by its name and type
    kFiles,  // a file by what it holds too (its size, times, mode and inode)
    kWhole,  // every entry by what it holds, at any depth
  };
  // The entries of dir (rel below the home) into out.
  static void addEntries(const std::string& dir, const std::string& rel, Depth depth, Snapshot& out);
  static Entry entryOf(const struct stat& st);

  std::string home_;
  Snapshot last_;
};

class HomeOfItsOwn {
 public:
  // Watches the home this process was started with (HOME, or the account's
  // home where HOME is unset or empty, as the CLI takes it), then makes a
  // fresh folder in the temporary folder the process's HOME. The caller's
  // settings leave the environment with the caller's home: the variables
  // that point at the caller's files (a kubeconfig, Docker's and the AWS
  // SDKs' settings, an SSH agent, a shell's history) and those that choose
  // the CLI's account, profile and address. The CLI runs in its test mode,
  // in which it reaches no metadata service and checks for no update. Ends
  // the process when no folder can be made: no run goes on in the caller's
  // home.
  HomeOfItsOwn();
  // Removes the folder.
  ~HomeOfItsOwn();
  HomeOfItsOwn(const HomeOfItsOwn&) = delete;
  HomeOfItsOwn& operator=(const HomeOfItsOwn&) = delete;

  const std::string& startingHome() const { return starting_.home(); }
  // What changed in the home the process was started with (HomeWatch::Changes).
  std::string Changes() { return starting_.Changes(); }

 private:
  HomeWatch starting_;
  std::string home_;
};

}  // namespace tarvix::testing
