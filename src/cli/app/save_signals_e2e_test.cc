// End-to-end tests of what a signal leaves of a save: every command that
// writes one of the CLI's files (the profiles file and its lock, one with a
// second name rewritten in place, a kubeconfig, its lock and a folder made
// for them, the token cache, the update check's cache, a key file, the
// update's download and its staged program) is ended by SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and SIGKILL at moments spread over its save, each step of
// which the binary stretches for the test, as a user without root's rights.
// Each run must end by the signal (or have finished before it came) and
// leave the file as it was or as saved. A signal the process can handle
// leaves nothing else of the save: no temporary file, no lock, no folder
// made for them. SIGKILL, which no handler sees, may leave the save's
// temporary files and a kubeconfig's lock (kubectl's protocol, whose next
// writer names it), but never what blocks the next run: the profiles
// file's lock is the kernel's, taken at once by the next save, which also
// removes the temporary files left beside the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "cli/update/settings.h"
#include "cli/update/testing_release_server.h"
#include "cli/version/version.h"
#include "sdk/auth/exchange/service_account.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"
#include "tarvix/iam/v1/service_account.pb.h"
#include "tarvix/mk8s/v1/cluster.pb.h"
#include "tarvix/mk8s/v1/cluster_service.pb.h"
#include "testing/credfake/keys.h"
#include "testing/credfake/token_exchange.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/fakecloud/store.h"
#include "testing/process/cli_home.h"
#include "testing/process/process.h"
#include "testing/process/unprivileged.h"

namespace tarvix::save_signals_e2e_test {
namespace {

namespace sfs = std::filesystem;
using namespace std::chrono_literals;
using Names = std::optional<std::vector<std::string>>;
using testing::CLIHome;

const std::string kPrefix(tokensanitizer::kAccessTokenPrefix);
const char* const kAccount = "serviceaccount-e00robot";
const char* const kContext = "tarvix-mk8s-prod-e00abc123";

// The names in folder, but the log folder; none when it does not exist.
Names namesIn(const std::string& folder) {
  std::error_code ec;
  if (!sfs::is_directory(folder, ec)) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& e : sfs::directory_iterator(folder, ec)) {
    if (e.path().filename() != "logs") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// True once the process has ended (it stays a zombie until it is reaped).
bool ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t end = line.rfind(") ");
  return end == std::string::npos || line.compare(end + 2, 1, "Z") == 0;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// True for ".<file>.<number>.tmp", a temporary file of a save of file.
bool temporaryOf(const std::string& name, const std::string& file) {
  const std::string prefix = "." + file + ".";
  if (name.size() <= prefix.size() + 4 || name.rfind(prefix, 0) != 0 || !name.ends_with(".tmp")) return false;
  const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  return number.find_first_not_of("0123456789") == std::string::npos;
}

// names without those that pass left (none when names is none).
Names without(Names names, const std::function<bool(const std::string&)>& left) {
  if (names) std::erase_if(*names, left);
  return names;
}

// What SIGKILL (killed) may leave of a save of file: its temporary files,
// and its lock file too (lock).
std::function<bool(const std::string&)> killLeft(bool killed, const std::string& file, bool lock = false) {
  return [=](const std::string& n) { return killed && (temporaryOf(n, file) || (lock && n == file + ".lock")); };
}

// "beside the file: a, b" for a test's message.
std::string found(const std::string& where, const Names& names) {
  std::string out = where + ":";
  if (!names) return out + " no folder";
  for (const auto& n : *names) out += " " + n;
  return out;
}

// What a run after one that SIGKILL ended finds.
enum class AfterKill {
  // It saves, and leaves nothing of the killed save.
  kNextCleansUp,
  // It saves; the killed one's temporary files may stand.
  kNextSaves,
  // It is not run: the kubeconfig's lock file may stand, which the next
  // writer names after its wait.
  kLockMayStand,
};

// One command that saves a file.
struct Save {
  std::string program;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  // The folder whose first new entry says the save has begun.
  std::string watched;
  // Sets the files up as before the command.
  std::function<void()> prepare;
  // What is wrong with what the command left; empty when nothing. Killed:
  // after SIGKILL, which may leave the save's temporary files (and what
  // afterKill says).
  std::function<std::string(bool killed)> leftWrong;
  AfterKill afterKill = AfterKill::kNextSaves;
  // Runs for each signal. The key file's save takes a second or more, most
  // of it the making of the key while its temporary file stands: its
  // signals land there, the steps after it are those of the other saves.
  int runs = 8;
  // SIGKILL is not sent: a rewrite in place cut by it, which nothing can
  // finish or undo, may leave the file part new.
  bool killable = true;
};

class SaveSignalsE2E : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    user_ = testing::UnprivilegedUser();
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    tokens_.ServeOn(*cloud_);
    iam::v1::ServiceAccount account;
    account.mutable_metadata()->set_id(kAccount);
    account.mutable_metadata()->set_parent_id("project-e00home");
    cloud_->State().AddResource(account);
    cloud_->SetHandler("/tarvix.mk8s.v1.ClusterService/Get",
                       [](const google::protobuf::Message& req, google::protobuf::Message& res) {
                         auto& cluster = dynamic_cast<mk8s::v1::Cluster&>(res);
                         cluster.mutable_metadata()->set_id(dynamic_cast<const mk8s::v1::GetClusterRequest&>(req).id());
                         cluster.mutable_metadata()->set_name("prod");
                         auto* cp = cluster.mutable_status()->mutable_control_plane();
                         cp->mutable_endpoints()->set_public_endpoint("https://127.0.0.1:6443");
                         cp->mutable_auth()->set_cluster_ca_certificate(
                             "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
                         return grpc::Status::OK;
                       });
    // kubectl as get-credentials asks it for its version.
    const std::string bin = home_.path() + "/fakebin";
    sfs::create_directories(bin);
    CLIHome::write(bin + "/kubectl",
                   "#!/bin/sh\necho '{\"clientVersion\":{\"major\":\"1\",\"minor\":\"31\",\"gitVersion\":\"v1.31.2\"}}'\n");
    ::chmod((bin + "/kubectl").c_str(), 0755);
    home_.env["ZORP_OVERRIDE_RESOLVERS"] = fakecloud::ResolverOverride(*cloud_);
    // Long enough that a loaded machine's late watcher still finds a run
    // inside its save, short enough for the many runs of each signal.
    home_.env["TARVIX_TEST_SAVE_PAUSE_MS"] = "5";
    // SIGQUIT dumps core: none in the folders looked at.
    struct rlimit core {};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
  }

  Save save(const std::string& name) {
    const std::string home = home_.path(), dir = home + "/.tarvix";
    const std::string profiles = "profiles:\n  dev:\n    endpoint: api.example\n";
    const std::string staticToken = kPrefix + "STATIC.SIG";
    const std::string kubeconfigBefore =
        "apiVersion: v1\nkind: Config\nclusters:\n- name: other\n  cluster: {server: 'https://other:6443'}\n";
    const std::vector<std::string> getCredentials = {"mk8s", "cluster", "get-credentials", "--id",
                                                     "mk8scluster-e00abc123", "--external", "--force",
                                                     "--kubeconfig"};
    const std::map<std::string, std::string> withKubectl = {{"TARVIX_IAM_TOKEN", staticToken},
                                                            {"PATH", home + "/fakebin:/usr/bin:/bin"}};
    if (name == "config_set" || name == "config_set_over_a_file_with_two_names") {
      // The second name of the file, outside its folder.
      const std::string second = name == "config_set" ? "" : home + "/second.yaml";
      return {testing::TarvixBinary(),
              {"config", "set", "parent-id", "project-e00new"},
              {},
              dir,
              [this, dir, profiles, second] {
                sfs::remove_all(dir);
                home_.writeConfig(profiles);
                if (second.empty()) return;
                sfs::remove(second);
                sfs::create_hard_link(home_.configPath(), second);
              },
              [this, dir, profiles, second](bool killed) -> std::string {
                const Names left = without(namesIn(dir), killLeft(killed, "config.yaml", true));
                if (left != Names({{"config.yaml"}})) return found("beside the profiles file", namesIn(dir));
                const std::string now = home_.config();
                if (now != profiles && !holds(now, "parent-id: project-e00new")) return "the profiles file: " + now;
                if (!second.empty()) {
                  if (sfs::hard_link_count(home_.configPath()) != 2) return "the profiles file lost its second name";
                  if (CLIHome::read(second) != now) return "the second name: " + CLIHome::read(second);
                }
                return "";
              },
              AfterKill::kNextCleansUp,
              8,
              second.empty()};
    }
    if (name == "get_credentials_into_a_new_folder") {
      const std::string folder = home + "/new";
      std::vector<std::string> args = getCredentials;
      args.push_back(folder + "/config");
      return {testing::TarvixBinary(), args, withKubectl, home,
              [this, folder, profiles] {
                home_.writeConfig(profiles);
                sfs::remove_all(folder);
              },
              [folder](bool killed) -> std::string {
                const Names left = without(namesIn(folder), killLeft(killed, "config", true));
                if (!left) return "";
                // A folder that SIGKILL left with nothing of the file in it.
                if (killed && left == Names(std::vector<std::string>{})) return "";
                if (left != Names({{"config"}})) return found("in the folder made", namesIn(folder));
                if (!holds(CLIHome::read(folder + "/config"), kContext)) return "the kubeconfig";
                return "";
              },
              AfterKill::kLockMayStand};
    }
    if (name == "get_credentials_over_a_kubeconfig") {
      const std::string folder = home + "/kube";
      std::vector<std::string> args = getCredentials;
      args.push_back(folder + "/config");
      return {testing::TarvixBinary(), args, withKubectl, folder,
              [this, folder, profiles, kubeconfigBefore] {
                home_.writeConfig(profiles);
                sfs::remove_all(folder);
                sfs::create_directories(folder);
                CLIHome::write(folder + "/config", kubeconfigBefore);
              },
              [folder, kubeconfigBefore](bool killed) -> std::string {
                const Names left = without(namesIn(folder), killLeft(killed, "config", true));
                if (left != Names({{"config"}})) return found("beside the kubeconfig", namesIn(folder));
                const std::string now = CLIHome::read(folder + "/config");
                if (now != kubeconfigBefore && !(holds(now, kContext) && holds(now, "other:6443"))) {
                  return "the kubeconfig: " + now;
                }
                return "";
              },
              AfterKill::kLockMayStand};
    }
    if (name == "token_cache") {
      return {testing::TarvixBinary(), {"iam", "get-access-token"}, {}, dir,
              [this, dir] {
                sfs::remove_all(dir);
                home_.writeConfig(serviceAccountProfile());
              },
              [dir](bool killed) -> std::string {
                const Names left = without(namesIn(dir), killLeft(killed, "credentials.yaml"));
                if (left == Names({{"config.yaml"}})) return "";
                if (left != Names({{"config.yaml", "credentials.yaml"}})) {
                  return found("beside the token cache", namesIn(dir));
                }
                // Read before the exchange, the cache is made empty to be
                // locked.
                const std::string now = CLIHome::read(dir + "/credentials.yaml");
                if (!now.empty() && !holds(now, "token: " + kPrefix)) return "the token cache: " + now;
                return "";
              }};
    }
    if (name == "update_check_cache") {
      return {home + "/bin/tarvix", {"update"}, {{"TARVIX_RELEASE_BASE_URL", release_.BaseURL()}}, dir,
              [this, dir] {
                sfs::remove_all(dir);
                sfs::create_directories(dir);
                if (!sfs::exists(home_.path() + "/bin/tarvix")) {
                  sfs::create_directories(home_.path() + "/bin");
                  sfs::copy_file(testing::TarvixBinary(), home_.path() + "/bin/tarvix");
                }
              },
              [dir](bool killed) -> std::string {
                const Names left = without(namesIn(dir), killLeft(killed, ".last_check_update.yaml"));
                if (left == Names(std::vector<std::string>{})) return "";
                if (left != Names({{".last_check_update.yaml"}})) {
                  return found("beside the update check's cache", namesIn(dir));
                }
                if (!holds(CLIHome::read(dir + "/.last_check_update.yaml"), "last_check: ")) return "its cache";
                return "";
              }};
    }
    if (name == "key_output") {
      const std::string folder = home + "/out";
      return {testing::TarvixBinary(),
              {"iam", "auth-public-key", "generate", "--service-account-id", kAccount, "--parent-id",
               "project-e00home", "--output", folder + "/key.json"},
              {{"TARVIX_IAM_TOKEN", staticToken}},
              folder,
              [this, folder, profiles] {
                home_.writeConfig(profiles);
                sfs::remove_all(folder);
                sfs::create_directories(folder);
              },
              [folder](bool killed) -> std::string {
                const Names left = without(namesIn(folder), killLeft(killed, "key.json"));
                if (left == Names(std::vector<std::string>{})) return "";
                if (left != Names({{"key.json"}})) return found("beside the key file", namesIn(folder));
                const std::string key = CLIHome::read(folder + "/key.json");
                // SIGKILL leaves the output a run opens first as it stood:
                // made empty, as a failure after the open leaves it.
                if (killed && key.empty()) return "";
                if (!holds(key, "subject-credentials")) return "the key file";
                return "";
              },
              AfterKill::kNextSaves,
              3};
    }
    if (name == "update_staging") {
      // The update downloads into a folder of its own in the temporary
      // folder, stages the release beside the installed program, runs it
      // to check its version (for a while: the signals land there too),
      // backs the installed one up and renames the staged one over it.
      const std::string bin = home + "/bin", tmp = home + "/tmp", backup = dir + "/bin/.backup";
      return {bin + "/tarvix",
              {"update"},
              {{"TARVIX_RELEASE_BASE_URL", release_.BaseURL()}, {"TMPDIR", tmp}},
              tmp,
              [this, dir, bin, tmp] {
                sfs::remove_all(dir);
                sfs::remove_all(tmp);
                sfs::create_directories(tmp);
                sfs::create_directories(bin);
                // The installed program, again where an update replaced it.
                std::error_code ec;
                if (sfs::file_size(bin + "/tarvix", ec) != sfs::file_size(testing::TarvixBinary())) {
                  sfs::remove_all(bin);
                  sfs::create_directories(bin);
                  sfs::copy_file(testing::TarvixBinary(), bin + "/tarvix");
                }
              },
              [this, dir, bin, tmp, backup](bool killed) -> std::string {
                const Names download = without(namesIn(tmp), [killed](const std::string& n) {
                  return killed && n.rfind("tarvix-cli-", 0) == 0;
                });
                if (download != Names(std::vector<std::string>{})) {
                  return found("in the temporary folder", namesIn(tmp));
                }
                if (without(namesIn(bin), killLeft(killed, "tarvix")) != Names({{"tarvix"}})) {
                  return found("beside the program", namesIn(bin));
                }
                std::error_code ec;
                const bool replaced = CLIHome::read(bin + "/tarvix") == updateRelease();
                if (!replaced && sfs::file_size(bin + "/tarvix", ec) != sfs::file_size(testing::TarvixBinary())) {
                  return "the program, neither the old nor the new";
                }
                const Names inBackup = without(namesIn(backup), killLeft(killed, "tarvix"));
                if (inBackup && inBackup != Names(std::vector<std::string>{}) && inBackup != Names({{"tarvix"}})) {
                  return found("in the backup folder", namesIn(backup));
                }
                if (replaced && inBackup != Names({{"tarvix"}})) return "replaced without a backup";
                const Names state = namesIn(dir);
                for (const auto& n : state ? *state : std::vector<std::string>{}) {
                  if (n != "bin" && n != ".last_check_update.yaml" && !killLeft(killed, ".last_check_update.yaml")(n)) {
                    return found("in the configuration folder", state);
                  }
                }
                return "";
              },
              AfterKill::kNextSaves,
              6};
    }
    ADD_FAILURE() << "no save " << name;
    return {};
  }

  // The release the update finds: a program that names its version after a
  // while.
  static std::string updateRelease() { return "#!/bin/sh\nsleep 0.2\necho 99.0.0\n"; }

  // A service-account profile whose key the token service knows.
  std::string serviceAccountProfile() {
    if (profileWithKey_.empty()) {
      const auto key = credfake::GenerateRSAKey();
      tokens_.AddKey("key-robot", key.publicPEM);
      const std::string creds = home_.path() + "/robot.json";
      CLIHome::write(creds, auth::MarshalServiceAccountCredentials(
                                {"JWT", "RS256", key.privatePKCS8, "key-robot", kAccount, kAccount}, false)
                                .value());
      profileWithKey_ = "profiles:\n  sa:\n    endpoint: api.example\n    auth-type: service account\n"
                        "    service-account-credentials-file-path: " +
                        creds + "\n";
    }
    return profileWithKey_;
  }

  // Runs the save as the user; with a signal, sends it delay after the
  // save's first entry has appeared in its folder. took is how long that
  // took the run to end, without one.
  testing::ProcessResult run(const Save& s, int sig, std::chrono::microseconds delay, bool* began,
                             std::chrono::microseconds* took = nullptr) {
    s.prepare();
    *began = false;
    if (std::string why = testing::GiveTo(user_, home_.path()); !why.empty()) {
      skip_ = why;
      return {};
    }
    testing::ProcessOptions o = home_.options(s.args, s.env);
    const Names before = namesIn(s.watched);
    o.whileRunning = [&](int pid) {
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (namesIn(s.watched) == before) {
        if (ended(pid) || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(100us);
      }
      *began = true;
      const auto seen = std::chrono::steady_clock::now();
      if (sig != 0) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, sig);
        return;
      }
      while (!ended(pid)) std::this_thread::sleep_for(100us);
      *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - seen);
    };
    return testing::RunProcessAs(user_, s.program, o);
  }

  testing::TestUser user_{};
  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  credfake::FakeTokenService tokens_{kPrefix};
  update::testing::ReleaseServer release_;
  std::string profileWithKey_;
  std::string skip_;
};

TEST_P(SaveSignalsE2E, EndedAtEachStepLeavesNothingOfTheSave) {
  const Save s = save(GetParam());
  if (s.args.empty()) return;
  if (std::string(GetParam()) == "update_check_cache") {
    // The release the check finds is the one running: nothing to replace.
    testing::ProcessOptions o = home_.options({"version"});
    const std::string version = testing::RunProcess(testing::TarvixBinary(), o).out;
    release_.Put("stable", version.substr(0, version.find('\n')));
  }
  if (std::string(GetParam()) == "update_staging") {
#if defined(__x86_64__)
    const std::string arch = "x86_64";
#else
    const std::string arch = update::ReleaseArch();
#endif
    release_.Put("stable", "99.0.0");
    release_.Put(std::string("99.0.0/") + cli::TargetOS() + "/" + arch + "/tarvix", updateRelease());
  }
  // A run left alone saves, and shows how long a save takes from its first
  // file on: the signals are sent at moments spread over that time.
  bool began = false;
  std::chrono::microseconds took{0};
  auto alone = run(s, 0, {}, &began, &took);
  if (!skip_.empty()) GTEST_SKIP() << skip_;
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  ASSERT_TRUE(began) << "nothing of the save was seen";
  ASSERT_EQ(s.leftWrong(false), "");
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    if (sig == SIGKILL && !s.killable) continue;
    // On a loaded machine the signal may reach runs that were quicker than
    // the one measured alone, after their save: each further round spreads
    // the signals over half the time, until most of a round's runs are ended
    // inside the save. Every run of every round is checked alike.
    int endedBySignal = 0;
    for (int round = 0; round < 4 && endedBySignal < s.runs / 2; ++round) {
      endedBySignal = 0;
      for (int i = 0; i < s.runs; ++i) {
        const auto delay = took * i / (s.runs << round);
        const std::string at = std::string(strsignal(sig)) + " " + std::to_string(delay.count()) + " us in";
        auto r = run(s, sig, delay, &began);
        EXPECT_TRUE(began) << at << ": nothing of the save was seen: " << r.err;
        if (r.signal == sig) {
          ++endedBySignal;
        } else {
          EXPECT_EQ(r.exitCode, 0) << at << ": neither ended by the signal nor finished: " << r.err;
        }
        EXPECT_EQ(s.leftWrong(sig == SIGKILL), "") << at;
        if (sig != SIGKILL || s.afterKill == AfterKill::kLockMayStand) continue;
        // The next run, on what the killed one left, is not kept waiting.
        auto next = testing::RunProcessAs(user_, s.program, home_.options(s.args, s.env));
        EXPECT_EQ(next.exitCode, 0) << at << ", the next run: " << next.err;
        EXPECT_EQ(s.leftWrong(s.afterKill != AfterKill::kNextCleansUp), "") << at << ", after the next run";
      }
    }
    EXPECT_GE(endedBySignal, s.runs / 2) << strsignal(sig) << ": the signals came too late to test the save";
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveSignalsE2E,
                         ::testing::Values("config_set", "config_set_over_a_file_with_two_names",
                                           "get_credentials_into_a_new_folder", "get_credentials_over_a_kubeconfig",
                                           "token_cache", "update_check_cache", "key_output", "update_staging"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarvix::save_signals_e2e_test
