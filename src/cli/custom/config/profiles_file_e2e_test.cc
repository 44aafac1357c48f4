// End-to-end tests of how the commands that change the profiles file save
// it: what they keep of it (its mode, the keys they do not know), and how a
// save that cannot be made fails, as a user without root's rights, who may
// not write every file.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/fs/testing_mount.h"
#include "base/yaml/testing_pyyaml.h"
#include "sdk/config/config.h"
#include "testing/process/cli_home.h"
#include "testing/process/unprivileged.h"

namespace tarvix {
namespace {

namespace sfs = std::filesystem;
using testing::CLIHome;

const char* const kKey = "-----BEGIN PRIVATE KEY-----\\nMIIE\\n-----END PRIVATE KEY-----\\n";

// The files of dir, but the log folder.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : sfs::directory_iterator(dir)) {
    if (e.path().filename() != "logs") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The keys the model does not know, at the top level and in a profile, are
// written back as they were read by every command that saves the file,
// whatever they hold; reads still ignore them.
TEST(ProfilesFileE2E, KeysTheFileHoldsBesideTheProfilesAreKept) {
  struct Case {
    const char* name;
    std::string others;        // top-level members after "profiles"
    std::string profileOther;  // members of the profile dev after its fields
  };
  const Case cases[] = {
      {"a plain text at each level", "custom-top: keep me\n", "    custom-note: a note\n"},
      {"texts that read as other types", "custom-top: {flag: yes, quoted: \"yes\", n: 017, t: 12:30, none: ~}\n",
       "    custom-note: [1, \"2\", true, null]\n"},
      {"a block text", "custom-top: |\n  line one\n  line two\n", "    custom-note: >-\n      folded\n      text\n"},
      {"keys quoted, typed and explicit", "\"quoted key\": 1\n? explicit\n: 2\n", "    17: int key\n"},
      {"a name key inside a profile, which names nothing", "", "    name: not-the-name\n"},
      {"nested lists and maps", "extensions:\n  - name: e\n    extension: {deep: [{x: 1}]}\n", ""},
  };
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  for (const Case& c : cases) {
    CLIHome home;
    const std::string before = "default: dev\nprofiles:\n  dev:\n    endpoint: api.example:443\n" + c.profileOther +
                               "  prod: {}\n" + c.others;
    const std::vector<std::vector<std::string>> saves = {
        {"config", "set", "parent-id", "project-e00new"},
        {"config", "unset", "parent-id"},
        {"profile", "create", "new", "--endpoint", "e.example", "--token-file", "~/tok"},
        {"profile", "activate", "prod"},
        {"profile", "delete", "dev"},
    };
    home.writeConfig(before);
    CLIHome::write(home.path() + "/tok", "token");
    auto list = home.run({"config", "list", "--profile", "dev"});
    ASSERT_EQ(list.exitCode, 0) << c.name << ": " << list.err;
    EXPECT_EQ(list.out, "endpoint: api.example:443\n\n") << c.name << ": the other keys are not read";
    // What the file holds after each save.
    nlohmann::json want = yamldoc::testing::ReadWithPyYAML({before})[0].value;
    for (const auto& args : saves) {
      auto r = home.run(args);
      ASSERT_EQ(r.exitCode, 0) << c.name << ": " << args[0] << " " << args[1] << ": " << r.err;
      const auto now = yamldoc::testing::ReadWithPyYAML({home.config()})[0];
      ASSERT_TRUE(now.ok) << c.name << ": " << now.error << "\n" << home.config();
      if (args[1] == "set") want["profiles"]["dev"]["parent-id"] = "project-e00new";
      if (args[1] == "unset") want["profiles"]["dev"].erase("parent-id");
      if (args[1] == "create") {
        want["profiles"]["new"] = {{"endpoint", "e.example"}, {"token-file", home.path() + "/tok"}};
        want["default"] = "new";
      }
      if (args[1] == "activate") want["default"] = "prod";
      if (args[1] == "delete") want["profiles"].erase("dev");
      EXPECT_EQ(now.value, want) << c.name << ": " << args[1] << "\n" << home.config();
    }
  }
}

// A FIFO at the lock's path is refused at once by every change, as a folder
// that takes no lock file is: the open of a FIFO would wait for a writer,
// and a signal could not end the change meanwhile.
TEST(ProfilesFileE2E, AFIFOAtTheLocksPathIsRefused) {
  CLIHome home;
  const std::string text = "default: dev\nprofiles:\n  dev: {}\n  other: {}\n";
  home.writeConfig(text);
  const std::string lock = home.configPath() + ".lock";
  ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"config", "set", "parent-id", "project-e00new"}, {"profile", "activate", "other"}}) {
    auto r = home.run(args);
    EXPECT_EQ(r.exitCode, 5) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "Error: cannot lock the profiles file '" + home.configPath() + "': the folder '" +
                         home.path() + "/.tarvix' takes no lock file (lock " + lock + ": not a regular file)\n");
    EXPECT_EQ(home.config(), text);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(lock)) << "left as it was";
}

class ProfilesFileAsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = testing::UnprivilegedUser();
    CLIHome::write(home_.path() + "/tok", "token");
  }
  // Gives the home to the user; the reason it cannot run as the user, if any.
  std::string give() { return testing::GiveTo(user_, home_.path()); }
  testing::ProcessResult run(std::vector<std::string> args) {
    return testing::RunProcessAs(user_, testing::TarvixBinary(), home_.options(std::move(args)));
  }

  testing::TestUser user_{};
  CLIHome home_;
};

// An existing file keeps its mode, less the group's and others' bits where
// a profile holds its key inline; one its user may not write is not
// replaced.
TEST_F(ProfilesFileAsUser, AnExistingFileKeepsItsMode) {
  struct Case {
    const char* name;
    int mode;
    bool key;
    int exitCode;
    int wantMode;
  };
  const Case cases[] = {
      {"0600", 0600, false, 0, 0600},
      {"0700", 0700, false, 0, 0700},
      {"0640", 0640, false, 0, 0640},
      {"0660", 0660, false, 0, 0660},
      {"0644 with an inline key", 0644, true, 0, 0600},
      {"0750 with an inline key", 0750, true, 0, 0700},
      {"0400, which its user may not write", 0400, false, 5, 0400},
      {"0440 with an inline key", 0440, true, 5, 0440},
  };
  for (const Case& c : cases) {
    std::string text = "default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n";
    if (c.key) text += std::string("    private-key: \"") + kKey + "\"\n";
    home_.writeConfig(text);
    if (const std::string why = give(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(home_.configPath().c_str(), static_cast<mode_t>(c.mode)), 0);
    auto r = run({"config", "set", "parent-id", "project-e00new"});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(CLIHome::modeOf(home_.configPath()), c.wantMode) << c.name;
    const bool saved = home_.config().find("project-e00new") != std::string::npos;
    EXPECT_EQ(saved, c.exitCode == 0) << c.name;
    if (c.exitCode != 0) {
      EXPECT_EQ(r.err, "Error: open " + home_.configPath() + ": Permission denied\n") << c.name;
      EXPECT_EQ(home_.config(), text) << c.name;
    }
    EXPECT_EQ(namesIn(home_.path() + "/.tarvix"), std::vector<std::string>{"config.yaml"})
        << c.name << ": no lock or temporary file left";
  }
}

// A folder that takes no lock or temporary file (its user may not write
// it): a file its user may write is changed in place by every command, under
// the lock of the file itself, with its mode, and nothing is left beside it;
// a file its user may not write, or none, fails every change with exit 5,
// naming the folder; a file that cannot be found stays a configuration
// error.
TEST_F(ProfilesFileAsUser, AFolderThatTakesNoLock) {
  const std::string text = "default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n  other: {}\n";
  const std::string dir = home_.path() + "/.tarvix";
  const std::string noLock = "Error: cannot lock the profiles file '" + home_.configPath() + "': the folder '" + dir +
                             "' takes no lock file (lock " + home_.configPath() + ".lock: Permission denied)\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int mode;  // of the file before; 0 for none
    int exitCode;
    std::string err;                        // the start of standard error
    std::vector<std::string> holds, lacks;  // in the file afterwards
  };
  const Case cases[] = {
      {"config set", {"config", "set", "parent-id", "project-e00new"}, 0600, 0, "", {"parent-id: project-e00new"}, {}},
      {"config unset", {"config", "unset", "endpoint"}, 0600, 0, "", {"parent-id: project-e00new"}, {"endpoint"}},
      {"profile create",
       {"profile", "create", "new", "--endpoint", "e.example", "--token-file", "~/tok"},
       0640,
       0,
       "",
       {"default: new", "endpoint: e.example"},
       {}},
      {"profile activate", {"profile", "activate", "other"}, 0600, 0, "", {"default: other"}, {"default: new"}},
      {"profile delete", {"profile", "delete", "new"}, 0600, 0, "", {"default: other"}, {"e.example"}},
      {"a file its user may not write", {"config", "set", "parent-id", "project-e00ro"}, 0400, 5, noLock, {},
       {"project-e00ro"}},
      {"a file in a folder that does not exist",
       {"config", "set", "parent-id", "p", "--config", home_.path() + "/missing/config.yaml"},
       0600,
       4,
       "Error: missing configuration: ",
       {},
       {}},
      {"no file", {"profile", "create", "new", "--endpoint", "e.example", "--token-file", "~/tok"}, 0, 5, noLock, {},
       {}},
  };
  home_.writeConfig(text);
  struct stat before {};
  ASSERT_EQ(::stat(home_.configPath().c_str(), &before), 0);
  if (const std::string why = give(); !why.empty()) GTEST_SKIP() << why;
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    if (c.mode == 0) {
      std::filesystem::remove(home_.configPath());
    } else {
      ASSERT_EQ(::chmod(home_.configPath().c_str(), static_cast<mode_t>(c.mode)), 0) << c.name;
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
    const std::string was = c.mode == 0 ? "" : home_.config();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
    if (c.mode == 0) {
      EXPECT_FALSE(std::filesystem::exists(home_.configPath())) << c.name;
      continue;
    }
    const std::string now = home_.config();
    if (c.exitCode != 0) EXPECT_EQ(now, was) << c.name << ": the file stays as it was";
    for (const auto& part : c.holds) EXPECT_NE(now.find(part), std::string::npos) << c.name << ":\n" << now;
    for (const auto& part : c.lacks) EXPECT_EQ(now.find(part), std::string::npos) << c.name << ":\n" << now;
    struct stat after {};
    ASSERT_EQ(::stat(home_.configPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name << ": rewritten in place";
    EXPECT_EQ(static_cast<int>(after.st_mode & 07777), c.mode) << c.name << ": the mode stays";
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"config.yaml"}) << c.name << ": nothing left beside it";
    auto read = run({"config", "get", "endpoint", "--profile", "other"});
    EXPECT_EQ(read.exitCode, 0) << c.name << ": the file is read after the change: " << read.err;
  }
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  // Once the folder takes files again, the change is saved as before.
  home_.writeConfig(text);
  ASSERT_EQ(give(), "");
  auto r = run({"profile", "activate", "other"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(home_.config().substr(0, 15), "default: other\n");
}

// A save whose file the reader would refuse (past its size limit) is not
// made: the command fails as a failed write does, the file stays as it was
// and every later command reads it. A file of the limit itself is saved. A
// file of half a megabyte that grows past the limit as it is written (a
// deep nest, indented at every level in block style: 600 MiB written out
// whole before the save refused it) is refused alike.
TEST_F(ProfilesFileAsUser, ASaveTheReaderWouldRefuseIsNotMade) {
  // The file's own key that the model does not know, written back as read.
  const std::string text = "default: dev\nprofiles:\n    dev:\n        endpoint: api.example\nnote: " +
                           std::string(1'040'000, 'n') + "\n";
  home_.writeConfig(text);
  if (const std::string why = give(); !why.empty()) GTEST_SKIP() << why;
  // What a save of a parent ID of one letter adds: the value's length tells
  // the size of any other.
  auto probe = run({"config", "set", "parent-id", "p"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const size_t rest = home_.config().size() - 1;
  ASSERT_LT(rest, config::kProfilesFileSizeLimit);
  const size_t fits = config::kProfilesFileSizeLimit - rest;
  std::string zeros = "0";
  for (int i = 1; i < 240'000; ++i) zeros += ",0";
  const std::string nest = "default: dev\nprofiles:\n    dev:\n        endpoint: api.example\nbig: " +
                           std::string(397, '[') + zeros + std::string(397, ']') + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    // The file before (text when empty).
    std::string file;
  };
  const Case cases[] = {
      {"config set to the limit", {"config", "set", "parent-id", std::string(fits, 'p')}, 0},
      {"config set one byte past it", {"config", "set", "parent-id", std::string(fits + 1, 'p')}, 5},
      {"profile create past it",
       {"profile", "create", "big", "--endpoint", "e.example", "--parent-id", std::string(fits, 'p'), "--token-file",
        "~/tok"},
       5},
      {"config set in a file that grows past the limit", {"config", "set", "parent-id", "p"}, 5, nest},
  };
  const std::string tooLarge =
      "Error: write " + home_.configPath() + ": would exceed the size limit of 1 MiB\n";
  for (const Case& c : cases) {
    const std::string& before = c.file.empty() ? text : c.file;
    home_.writeConfig(before);
    if (const std::string why = give(); !why.empty()) GTEST_SKIP() << why;
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(namesIn(home_.path() + "/.tarvix"), std::vector<std::string>{"config.yaml"})
        << c.name << ": no lock or temporary file left";
    if (c.exitCode == 0) {
      EXPECT_EQ(home_.config().size(), config::kProfilesFileSizeLimit) << c.name;
    } else {
      EXPECT_EQ(r.err, tooLarge) << c.name;
      EXPECT_TRUE(home_.config() == before) << c.name;
    }
    auto read = run({"config", "get", "endpoint"});
    EXPECT_EQ(read.exitCode, 0) << c.name << ": the file is read after the save: " << read.err;
  }
}

// A profiles file with other names (hard links) keeps them: every change is
// written in place, so each name shows it, with the file's mode (less the
// group's and others' bits once it holds a key, on every name); a file of
// one name is replaced by a new one. Nothing of the save is left beside it.
TEST_F(ProfilesFileAsUser, AFileWithOtherNamesKeepsThem) {
  struct Case {
    const char* name;
    bool secondName;
    int mode;
    std::vector<std::string> args;
    int wantMode;
    std::string want;  // in the file afterwards
  };
  const std::string text = "default: dev\nprofiles:\n    dev:\n        endpoint: api.example\n    other: {}\n";
  const Case cases[] = {
      {"config set", true, 0640, {"config", "set", "parent-id", "project-e00new"}, 0640,
       "parent-id: project-e00new"},
      {"profile activate", true, 0600, {"profile", "activate", "other"}, 0600, "default: other"},
      {"a key set inline", true, 0644, {"config", "set", "private-key", "--", "-----BEGIN PRIVATE KEY-----"}, 0600,
       "private-key: '-----BEGIN PRIVATE KEY-----'"},
      {"one name", false, 0640, {"config", "set", "parent-id", "project-e00new"}, 0640, "parent-id: project-e00new"},
  };
  for (const Case& c : cases) {
    home_.writeConfig(text);
    const std::string second = home_.path() + "/elsewhere/second.yaml";
    std::filesystem::remove_all(home_.path() + "/elsewhere");
    std::filesystem::create_directories(home_.path() + "/elsewhere");
    if (c.secondName) std::filesystem::create_hard_link(home_.configPath(), second);
    ASSERT_EQ(::chmod(home_.configPath().c_str(), static_cast<mode_t>(c.mode)), 0);
    struct stat before {};
    ASSERT_EQ(::stat(home_.configPath().c_str(), &before), 0);
    if (const std::string why = give(); !why.empty()) GTEST_SKIP() << why;
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_NE(home_.config().find(c.want), std::string::npos) << c.name << ":\n" << home_.config();
    EXPECT_EQ(CLIHome::modeOf(home_.configPath()), c.wantMode) << c.name;
    struct stat after {};
    ASSERT_EQ(::stat(home_.configPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.secondName) << c.name << ": rewritten in place only with other names";
    if (c.secondName) {
      EXPECT_EQ(after.st_nlink, 2u) << c.name;
      EXPECT_EQ(CLIHome::read(second), home_.config()) << c.name << ": the other name shows the change";
    }
    EXPECT_EQ(namesIn(home_.path() + "/.tarvix"), std::vector<std::string>{"config.yaml"})
        << c.name << ": no lock or temporary file left";
  }
}

// A profiles file mounted on its own (as into a container) cannot be
// renamed over: it is saved in place, with its mode. Needs the right to
// mount in a namespace of its own; skipped without it.
TEST(ProfilesFileE2E, AFileMountedOnItsOwnIsSavedInPlace) {
  CLIHome home;
  home.writeConfig("");
  const std::string source = home.path() + "/mounted.yaml";
  CLIHome::write(source, "default: dev\nprofiles:\n  dev: {}\n  other: {}\ncustom: kept\n");
  ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
  testing::ProcessOptions probe;
  probe.args = {"-m", "sh", "-c", "mount --bind \"$0\" \"$1\"", source, home.configPath()};
  if (testing::RunProcess("/usr/bin/unshare", probe).exitCode != 0) {
    GTEST_SKIP() << "mounting a file in a namespace of its own is not permitted here";
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"config", "set", "parent-id", "project-e00new"}, {"profile", "activate", "other"}}) {
    testing::ProcessOptions o = home.options({});
    o.args = {"-m", "sh", "-c", "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"", source, home.configPath(),
              testing::TarvixBinary()};
    o.args.insert(o.args.end(), args.begin(), args.end());
    auto r = testing::RunProcess("/usr/bin/unshare", o);
    EXPECT_EQ(r.exitCode, 0) << args[1] << ": " << r.err;
  }
  EXPECT_EQ(CLIHome::read(source),
            "default: other\nprofiles:\n    dev:\n        parent-id: project-e00new\n    other: {}\ncustom: kept\n");
  EXPECT_EQ(CLIHome::modeOf(source), 0640);
  EXPECT_EQ(home.config(), "") << "the file under the mount is untouched";
  EXPECT_EQ(namesIn(home.path() + "/.tarvix"), std::vector<std::string>{"config.yaml"});
}

// A profiles file with a second name on btrfs, under a quota far below
// the disk's room: a save that the quota leaves room for the copy of is
// made, whole, on both names, though an overwrite would take that room
// again; one it leaves no room for is refused with the file as it was and
// nothing beside it, so that the next save, the limit lifted, is made too.
// Needs root and btrfs; skipped without them.
TEST(ProfilesFileE2E, ASaveUnderABtrfsQuota) {
  const fs::testing::LoopMount image({"/usr/sbin/mkfs.btrfs", "/sbin/mkfs.btrfs"}, {"-q", "-f"}, off_t{114} << 20);
  if (!image.Why().empty()) GTEST_SKIP() << image.Why();
  const std::string btrfs = fs::testing::FirstProgram({"/usr/bin/btrfs", "/bin/btrfs"});
  if (btrfs.empty()) GTEST_SKIP() << "btrfs is not installed (btrfs-progs)";
  if (const std::string why = fs::testing::RunTool(btrfs, {"quota", "enable", image.Path()}); !why.empty()) {
    GTEST_SKIP() << "no quotas here: " << why;
  }
  const std::string sub = image.Path() + "/sub", home = sub + "/home", config = home + "/.tarvix/config.yaml";
  ASSERT_EQ(fs::testing::RunTool(btrfs, {"subvolume", "create", sub}), "");
  std::string text = "default: p0\nprofiles:\n";
  for (int i = 0; i < 1800; ++i) {
    text += fmt::format("    p{0}:\n        parent-id: project-e00{0:012}\n        tenant-id: tenant-e00{0:010}\n", i);
  }
  const std::string id = "project-e00" + std::string(6000, 'x');
  const auto run = [&](std::vector<std::string> args) {
    testing::ProcessOptions o;
    o.args = std::move(args);
    o.env = testing::IsolatedEnv(home);
    o.workDir = home;
    return testing::RunProcess(testing::TarvixBinary(), o);
  };
  for (const size_t beside : {0, 50000, 250000}) {
    ASSERT_EQ(fs::testing::RunTool(btrfs, {"qgroup", "limit", "600K", sub}), "");
    sfs::remove_all(home);
    sfs::remove_all(sub + "/beside");
    sfs::create_directories(home + "/.tarvix");
    CLIHome::write(config, text);
    ASSERT_EQ(::chmod(config.c_str(), 0600), 0);
    sfs::create_hard_link(config, home + "/second.yaml");
    CLIHome::write(sub + "/beside", std::string(beside, 'b'));
    fs::testing::SyncFileSystem(sub);
    auto set = run({"config", "set", "parent-id", id});
    const std::string now = CLIHome::read(config);
    EXPECT_TRUE(CLIHome::read(home + "/second.yaml") == now) << beside << ": both names show one file";
    if (set.exitCode == 0) {
      EXPECT_NE(now.find(id), std::string::npos) << beside;
    } else {
      EXPECT_EQ(set.exitCode, 5) << beside;
      EXPECT_EQ(set.err, "Error: write " + config + ": Disk quota exceeded\n") << beside;
      EXPECT_TRUE(now == text) << beside << ": the file as it was";
    }
    EXPECT_EQ(beside < 250000, set.exitCode == 0) << beside << ": " << set.err;
    EXPECT_EQ(namesIn(home + "/.tarvix"), std::vector<std::string>{"config.yaml"}) << beside << ": nothing beside";
    ASSERT_EQ(fs::testing::RunTool(btrfs, {"qgroup", "limit", "none", sub}), "");
    auto next = run({"config", "set", "tenant-id", "tenant-e00next"});
    EXPECT_EQ(next.exitCode, 0) << beside << ": " << next.err;
    auto read = run({"config", "get", "parent-id"});
    EXPECT_EQ(read.out, (set.exitCode == 0 ? id : "project-e00000000000000") + "\n") << beside << ": " << read.err;
  }
}

}  // namespace
}  // namespace tarvix
