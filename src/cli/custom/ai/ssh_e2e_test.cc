// `ai job|endpoint|workbay ssh` against a real SSH server: an sshd of the
// test's own on a loopback port, running as the test user, whose forced
// command records what the CLI asked for, answers the container listing and
// runs the "container" shell on the session's terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text/shell_quote.h"
#include "cli/api/e2e/e2e_testing.h"
#include "testing/process/terminal_testing.h"
#include "testing/tlsfake/tls_server.h"

namespace tarvix::ssh_e2e_test {
namespace {

namespace sfs = std::filesystem;

const std::string kListing = "sudo docker container ls --format json";

std::string readFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) out.push_back(line);
  return out;
}

int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class AISSHE2E : public GeneratedE2E {
 protected:
  void SetUp() override {
    GeneratedE2E::SetUp();
    if (!sfs::exists("/usr/sbin/sshd")) GTEST_SKIP() << "openssh-server is installed by scripts/install-deps.sh";
    dir_ = home_ + "/sshd";
    sfs::create_directories(dir_);
    ::chmod(dir_.c_str(), 0700);
    ASSERT_EQ(keygen(dir_ + "/host_key"), 0);
    ASSERT_EQ(keygen(dir_ + "/user_key"), 0);
    ASSERT_EQ(keygen(dir_ + "/other_key"), 0);
    ASSERT_EQ(keygen(dir_ + "/locked_key", "secret"), 0);
    sfs::copy_file(dir_ + "/user_key.pub", dir_ + "/authorized_keys");
    // The forced command records each command line (and the last one byte
    // for byte), answers the listing and has the machine's shell run the
    // exec, as sshd runs a command, with sudo and docker of the test's own.
    std::ofstream(dir_ + "/force.sh") << "#!/bin/sh\n"
                                      << "printf '%s\\n' \"$SSH_ORIGINAL_COMMAND\" >> " << dir_ << "/commands\n"
                                      << "printf '%s' \"$SSH_ORIGINAL_COMMAND\" > " << dir_ << "/last\n"
                                      << "case \"$SSH_ORIGINAL_COMMAND\" in\n"
                                      << "\"" << kListing << "\") cat " << dir_ << "/containers; exit 0 ;;\n"
                                      << "\"sudo docker container exec -it \"*) PATH=" << dir_
                                      << "/bin:$PATH; export PATH; exec /bin/bash -c \"$SSH_ORIGINAL_COMMAND\" ;;\n"
                                      << "esac\nexit 99\n";
    ::chmod((dir_ + "/force.sh").c_str(), 0755);
    sfs::create_directories(dir_ + "/bin");
    std::ofstream(dir_ + "/bin/sudo") << "#!/bin/sh\nexec \"$@\"\n";
    // docker container exec -it NAME PROGRAM [ARG...]: the "container" is
    // inside.sh, given the program and its arguments.
    std::ofstream(dir_ + "/bin/docker")
        << "#!/bin/sh\nshift 3\n"
        << "[ $# -ge 2 ] || { echo '\"docker container exec\" requires at least 2 arguments.' >&2; exit 1; }\n"
        << "shift\n"
        << "command -v \"$1\" >/dev/null 2>&1 || "
        << "{ printf 'exec: \"%s\": executable file not found in $PATH\\n' \"$1\" >&2; exit 127; }\n"
        << "exec /bin/sh " << dir_ << "/inside.sh \"$@\"\n";
    ::chmod((dir_ + "/bin/sudo").c_str(), 0755);
    ::chmod((dir_ + "/bin/docker").c_str(), 0755);
    // The "container": an interactive shell with a prompt of its own. It
    // runs in the session sshd opens for this account, in the account's
    // home, and keeps no history there.
    std::ofstream(dir_ + "/inside.sh") << "PS1='remote$ ' HISTFILE=/dev/null exec /bin/bash --norc --noprofile -i\n";
    if (::geteuid() == 0) sfs::create_directories("/run/sshd");
    {
      const int probe = tlsfake::ListenLoopback(port_);
      ::close(probe);
    }
    std::ofstream(dir_ + "/sshd_config") << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << dir_
                                         << "/host_key\nAuthorizedKeysFile " << dir_
                                         << "/authorized_keys\nStrictModes no\nUsePAM no\n"
                                            "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                            "PermitRootLogin prohibit-password\nPidFile none\nLogLevel ERROR\n"
                                            "PermitUserRC no\n"
                                            "ForceCommand "
                                         << dir_ << "/force.sh\n";
    std::vector<std::string> args = {"/usr/sbin/sshd", "-D", "-e", "-f", dir_ + "/sshd_config"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&sshd_, argv[0], &actions, nullptr, argv.data(), nullptr), 0);
    posix_spawn_file_actions_destroy(&actions);
    bool up = false;
    for (int i = 0; i < 400 && !up; ++i) {
      const int fd = tlsfake::DialLoopback(port_);
      up = fd >= 0;
      if (up) {
        ::close(fd);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
    ASSERT_TRUE(up) << readFile(dir_ + "/sshd.log");
  }

  void TearDown() override {
    if (agent_ > 0) ::kill(agent_, SIGTERM);
    if (sshd_ > 0) {
      ::kill(sshd_, SIGTERM);
      ::waitpid(sshd_, nullptr, 0);
    }
    GeneratedE2E::TearDown();
  }

  int keygen(const std::string& path, const std::string& passphrase = "") {
    testing::ProcessOptions o;
    o.args = {"-q", "-t", "ed25519", "-N", passphrase, "-C", sfs::path(path).filename().string(), "-f", path};
    o.env = {{"PATH", "/usr/bin:/bin"}};
    return testing::RunProcess("/usr/bin/ssh-keygen", o).exitCode;
  }

  // A job (or endpoint) with the instances given as JSON; it runs its
  // container when running is set.
  std::string addTarget(const std::string& type, const std::string& keys, const std::string& instances,
                        bool running = true) {
    const std::string id = add(type, R"({"metadata":{"parent_id":"project-e00test","name":"w"},)"
                                     R"("spec":{"image":"img","ssh_authorized_keys":[)" +
                                         keys + R"(]},"status":{"instances":[)" + instances + "]}}");
    std::string kind = type.substr(type.rfind('.') + 1);
    kind[0] = static_cast<char>(std::tolower(kind[0]));
    std::ofstream(dir_ + "/containers") << R"({"ID":"0a1b","Names":")"
                                        << (running ? id + "-" + kind + "-1" : "other-container")
                                        << R"(","State":"running"})" << "\n";
    return id;
  }
  std::string addJob() { return addTarget("tarvix.ai.v1.Job", R"("ssh-ed25519 AAAA me")", kOneInstance); }

  std::map<std::string, std::string> sshEnv(std::map<std::string, std::string> extra = {}) {
    extra["TARVIX_TEST_AI_SSH_PORT"] = std::to_string(port_);
    extra["TARVIX_TEST_AI_SSH_USER"] = ::getpwuid(::geteuid())->pw_name;
    return extra;
  }
  testing::ProcessResult ssh(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    return run(args, "", sshEnv(std::move(extra)));
  }

  // The host as a known host, and a key where the CLI looks by default.
  void trustHost() {
    sfs::create_directories(home_ + "/.ssh");
    std::ofstream(home_ + "/.ssh/known_hosts") << "[127.0.0.1]:" << port_ << " " << readFile(dir_ + "/host_key.pub");
  }
  void defaultKey(const std::string& key, const std::string& name = "id_ed25519") {
    sfs::create_directories(home_ + "/.ssh");
    sfs::copy_file(dir_ + "/" + key, home_ + "/.ssh/" + name, sfs::copy_options::overwrite_existing);
    ::chmod((home_ + "/.ssh/" + name).c_str(), 0600);
  }
  // An agent of the test's own holding the key; its socket. Each agent has a
  // path of its own: one told to stop may still hold its socket, or remove
  // it later, while the next one starts.
  std::string startAgent(const std::string& key) {
    const std::string sock = dir_ + "/agent-" + std::to_string(++agents_) + ".sock";
    testing::ProcessOptions o;
    o.env = {{"PATH", "/usr/bin:/bin"}};
    o.args = {"-a", sock};
    auto r = testing::RunProcess("/usr/bin/ssh-agent", o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const size_t at = r.out.find("SSH_AGENT_PID=");
    if (at != std::string::npos) agent_ = std::stoi(r.out.substr(at + 14));
    o.env["SSH_AUTH_SOCK"] = sock;
    o.args = {dir_ + "/" + key};
    EXPECT_EQ(testing::RunProcess("/usr/bin/ssh-add", o).exitCode, 0);
    return sock;
  }
  std::vector<std::string> recorded() { return lines(readFile(dir_ + "/commands")); }
  size_t getCalls() { return cloud_->CallsTo("/tarvix.ai.v1.JobService/Get").size(); }

  static constexpr const char* kOneInstance = R"({"public_ip":"127.0.0.1","private_ip":"10.1.2.3"})";
  std::string dir_;
  int port_ = 0;
  pid_t sshd_ = -1;
  pid_t agent_ = -1;
  int agents_ = 0;
};

// Where the keys come from. Without a terminal a successful login ends at
// the raw-mode switch (exit 5), after the container listing; a refused one
// prints the two authentication lines.
TEST_F(AISSHE2E, KeySources) {
  struct Case {
    std::string name;
    std::string agentKey, defaultKey, identity;  // key file names; "" for none
    int exitCode;
    std::string errPart;
    bool listed;
    bool called = true;
    bool defaultFIFO = false;  // a FIFO where the default key would be
  };
  const std::string authFailed = "Failed to authenticate to job {ID}\nMake sure that correct SSH key is specified\n";
  const std::string noKeys = "no SSH authentication methods available, try specifying private key using -i argument";
  const std::vector<Case> cases = {
      {"agent key alone", "user_key", "", "", 5, "raw mode", true},
      {"default key file alone", "", "user_key", "", 5, "raw mode", true},
      {"-i alone", "", "", "user_key", 5, "raw mode", true},
      {"agent refused, then the default file", "other_key", "user_key", "", 5, "raw mode", true},
      {"-i ignores the agent and the default file", "user_key", "user_key", "other_key", 3, authFailed, false},
      {"no key at all", "", "", "", 3, noKeys, false, false},
      {"encrypted default key skipped", "", "locked_key", "", 3, noKeys, false, false},
      {"encrypted default key skipped, agent used", "user_key", "locked_key", "", 5, "raw mode", true},
      {"a FIFO as the default key skipped, agent used", "user_key", "", "", 5, "raw mode", true, true, true},
      {"encrypted -i", "", "", "locked_key", 3, "parse identity file", false, false},
      {"unreadable -i", "", "", "missing_key", 3, "read identity file", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sfs::remove_all(home_ + "/.ssh");
    sfs::remove(dir_ + "/commands");
    trustHost();
    const std::string id = addJob();
    std::map<std::string, std::string> extra;
    if (!c.agentKey.empty()) extra["SSH_AUTH_SOCK"] = startAgent(c.agentKey);
    if (!c.defaultKey.empty()) defaultKey(c.defaultKey);
    if (c.defaultFIFO) ASSERT_EQ(::mkfifo((home_ + "/.ssh/id_ed25519").c_str(), 0600), 0);
    std::vector<std::string> args = {"ai", "job", "ssh", id};
    if (!c.identity.empty()) args = concat(args, {"-i", dir_ + "/" + c.identity});
    auto r = ssh(args, extra);
    if (agent_ > 0) {
      ::kill(agent_, SIGTERM);
      agent_ = -1;
    }
    std::string want = c.errPart;
    if (auto at = want.find("{ID}"); at != std::string::npos) want.replace(at, 4, id);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(contains(r.err, want)) << r.err;
    EXPECT_FALSE(contains(r.err, "assphrase:")) << "nothing asks for a passphrase: " << r.err;
    EXPECT_EQ(recorded(), c.listed ? std::vector<std::string>{kListing} : std::vector<std::string>{});
    EXPECT_EQ(getCalls(), c.called ? 1u : 0u) << "keys are collected before the job is read";
  }
}

TEST_F(AISSHE2E, TargetChecks) {
  defaultKey("user_key");
  trustHost();
  struct Case {
    std::string type, keys, instances;
    std::vector<std::string> flags;
    int exitCode;
    std::string message;  // {ID} stands for the ID
  };
  const std::string key = R"("ssh-ed25519 AAAA me")";
  const std::string job = "tarvix.ai.v1.Job", endpoint = "tarvix.ai.v1.Endpoint";
  const std::vector<Case> cases = {
      {job, "", "", {}, 3, "no SSH authorized keys set for job {ID}"},
      {job, key, "", {}, 3, "job is not running"},
      {endpoint, key, std::string(kOneInstance) + "," + kOneInstance, {}, 5,
       "multiple endpoint instances are not supported yet"},
      {job, key, R"({"private_ip":"10.1.2.3"})", {}, 3, "public IP is not available for job {ID}"},
      {job, key, R"({"public_ip":"127.0.0.1"})", {"--private"}, 3, "private IP is not available for job {ID}"},
  };
  for (const Case& c : cases) {
    const std::string id = addTarget(c.type, c.keys, c.instances);
    const std::string group = c.type == job ? "job" : "endpoint";
    auto r = ssh(concat({"ai", group, "ssh", id}, c.flags));
    std::string want = c.message;
    if (auto at = want.find("{ID}"); at != std::string::npos) want.replace(at, 4, id);
    EXPECT_EQ(r.exitCode, c.exitCode) << want << ": " << r.err;
    EXPECT_TRUE(contains(r.err, want)) << r.err;
    EXPECT_FALSE(sfs::exists(dir_ + "/commands")) << want << ": no connection";
  }
}

// Each kind reads its own resource and looks for its own container. Without
// a terminal the command gets as far as the raw-mode switch.
TEST_F(AISSHE2E, EachKindNamesItsContainer) {
  defaultKey("user_key");
  trustHost();
  for (const std::string service : {"Job", "Endpoint", "Workbay"}) {
    const std::string type = "tarvix.ai.v1." + service;
    std::string kind = service;
    kind[0] = static_cast<char>(std::tolower(kind[0]));
    sfs::remove(dir_ + "/commands");
    const std::string id = addTarget(type, R"("ssh-ed25519 AAAA me")", kOneInstance);
    EXPECT_TRUE(contains(readFile(dir_ + "/containers"), id + "-" + kind + "-1"));
    auto r = ssh({"ai", kind, "ssh", id});
    EXPECT_EQ(r.exitCode, 5) << kind << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "raw mode")) << kind << ": " << r.err;
    EXPECT_EQ(recorded(), std::vector<std::string>{kListing}) << kind;
    EXPECT_EQ(cloud_->CallsTo("/" + type + "Service/Get").size(), 1u) << kind;
  }
}

// Without a terminal an unknown host is refused; a changed key, or a key of
// another type recorded for the host, is refused without a question.
TEST_F(AISSHE2E, HostKeyVerificationWithoutATerminal) {
  defaultKey("user_key");
  const std::string id = addJob();
  ASSERT_EQ(keygen(dir_ + "/impostor_ed25519"), 0);
  testing::ProcessOptions o;
  o.env = {{"PATH", "/usr/bin:/bin"}};
  o.args = {"-q", "-t", "ecdsa", "-N", "", "-f", dir_ + "/impostor_ecdsa"};
  ASSERT_EQ(testing::RunProcess("/usr/bin/ssh-keygen", o).exitCode, 0);
  struct Case {
    std::string name;
    std::string recordedKey;  // "" for no known_hosts file
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown host", "", 6, "is not a known host"},
      {"changed key", "impostor_ed25519.pub", 3, "has changed"},
      {"only another key type recorded", "impostor_ecdsa.pub", 3, "has changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sfs::remove(home_ + "/.ssh/known_hosts");
    if (!c.recordedKey.empty()) {
      std::ofstream(home_ + "/.ssh/known_hosts")
          << "[127.0.0.1]:" << port_ << " " << readFile(dir_ + "/" + c.recordedKey);
    }
    const std::string before = readFile(home_ + "/.ssh/known_hosts");
    auto r = ssh({"ai", "job", "ssh", id});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_FALSE(contains(r.err, "Connect and remember")) << "no question: " << r.err;
    EXPECT_FALSE(contains(r.err, "Failed to connect")) << r.err;
    EXPECT_EQ(readFile(home_ + "/.ssh/known_hosts"), before) << "nothing recorded";
    EXPECT_FALSE(sfs::exists(dir_ + "/commands")) << "no login";
  }
}

// The known hosts are a file the command finds by itself: a FIFO there is
// refused before anything connects, instead of holding the host check.
TEST_F(AISSHE2E, AFIFOInPlaceOfTheKnownHostsIsRefused) {
  defaultKey("user_key");
  const std::string id = addJob();
  const std::string knownHosts = home_ + "/.ssh/known_hosts";
  ASSERT_EQ(::mkfifo(knownHosts.c_str(), 0600), 0);
  auto r = ssh({"ai", "job", "ssh", id});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "read " + knownHosts + ": not a regular file")) << r.err;
  EXPECT_FALSE(sfs::exists(dir_ + "/commands")) << "no login";
}

TEST_F(AISSHE2E, RefusedConnectionAndMissingContainer) {
  defaultKey("user_key");
  trustHost();
  const std::string id = addJob();
  int closedPort = 0;
  ::close(tlsfake::ListenLoopback(closedPort));
  auto r = run({"ai", "job", "ssh", id}, "",
               {{"TARVIX_TEST_AI_SSH_PORT", std::to_string(closedPort)},
                {"TARVIX_TEST_AI_SSH_USER", ::getpwuid(::geteuid())->pw_name}});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "Failed to connect to job " + id + "\nMake sure that the job is running\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "connection refused")) << r.err;

  const std::string stopped =
      addTarget("tarvix.ai.v1.Job", R"("ssh-ed25519 AAAA me")", kOneInstance, /*running=*/false);
  r = ssh({"ai", "job", "ssh", stopped});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "job " + stopped + " is not running")) << r.err;
  EXPECT_EQ(recorded(), std::vector<std::string>{kListing});

  // --shell is the remote shell's to read: one that would not split as
  // words is no reason to stop here (without a terminal the command gets as
  // far as the raw-mode switch).
  const std::string running = addJob();
  cloud_->ClearJournal();
  r = ssh({"ai", "job", "ssh", running, "--shell", "bash 'unclosed"});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_TRUE(contains(r.err, "raw mode")) << r.err;
  EXPECT_EQ(getCalls(), 1u);
}

// The interactive path on a real terminal: the unknown-host question, the
// shell in the container at the pane's size, resizes, the remote exit status
// and the terminal settings afterwards.
class AISSHTerminalE2E : public AISSHE2E {
 protected:
  // The command line that runs tarvix in the pane with the test's settings.
  std::string commandLine(const std::vector<std::string>& args) {
    std::string line = "env -i";
    std::map<std::string, std::string> env = testing::IsolatedEnv(home_);
    env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + ";insecure";
    env["TARVIX_IAM_TOKEN"] = "test-token";
    env["TERM"] = "xterm";
    for (auto& [k, v] : sshEnv()) env[k] = v;
    for (auto& [k, v] : env) line += " " + k + "='" + v + "'";
    line += " " + testing::TarvixBinary();
    for (const auto& a : args) line += " " + text::ShellQuote(a);
    return line;
  }
  std::string last() { return readFile(dir_ + "/last"); }
};

TEST_F(AISSHTerminalE2E, UnknownHostThenShell) {
  if (!testing::haveTmux()) GTEST_SKIP() << "tmux is installed by scripts/install-deps.sh";
  testing::Terminal t;
  ASSERT_TRUE(t.started());
  const std::string id = addJob();
  const std::string knownHosts = home_ + "/.ssh/known_hosts";
  const std::vector<std::string> args = {"ai", "job", "ssh", id, "-i", dir_ + "/user_key"};

  // No: nothing is recorded and the command ends as cancelled.
  t.start("no", commandLine(args));
  ASSERT_TRUE(t.waitForText("Connect and remember this host key?"));
  EXPECT_TRUE(contains(t.screen(), "SHA256:"));
  t.line("no");
  EXPECT_EQ(t.finish("no"), 6);
  EXPECT_FALSE(sfs::exists(knownHosts));
  EXPECT_FALSE(sfs::exists(dir_ + "/commands"));
  t.clear();

  // Yes, under a permissive umask: the key is appended to a new 0600 file in
  // a new 0700 folder, and the shell runs at the pane's size.
  t.line("umask 000");
  t.start("yes", commandLine(args));
  ASSERT_TRUE(t.waitForText("Connect and remember this host key?"));
  t.line("yes");
  ASSERT_TRUE(t.waitForText("remote$"));
  EXPECT_EQ(modeOf(knownHosts), 0600);
  EXPECT_EQ(modeOf(home_ + "/.ssh"), 0700);
  t.line("stty size");
  EXPECT_TRUE(t.waitForText("24 80"));
  t.resize(100, 30);
  t.line("clear; stty size");
  EXPECT_TRUE(t.waitForText("30 100"));
  t.line("exit 7");
  EXPECT_EQ(t.finish("yes"), 7);
  t.expectRestored("yes");
  EXPECT_EQ(recorded(), (std::vector<std::string>{kListing, "sudo docker container exec -it " + id + "-job-1 sh"}));

  // The recorded entry is one the standard tools find and accept.
  testing::ProcessOptions o;
  o.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home_}};
  o.args = {"-F", "[127.0.0.1]:" + std::to_string(port_), "-f", knownHosts};
  auto found = testing::RunProcess("/usr/bin/ssh-keygen", o);
  EXPECT_EQ(found.exitCode, 0) << found.out << found.err;
  o.args = {"-F",
            "/dev/null",
            "-o",
            "StrictHostKeyChecking=yes",
            "-o",
            "UserKnownHostsFile=" + knownHosts,
            "-o",
            "BatchMode=yes",
            "-i",
            dir_ + "/user_key",
            "-p",
            std::to_string(port_),
            std::string(::getpwuid(::geteuid())->pw_name) + "@127.0.0.1",
            "probe"};
  auto client = testing::RunProcess("/usr/bin/ssh", o);
  EXPECT_EQ(client.exitCode, 99) << "the forced command ran: " << client.err;
  t.clear();

  // A known host now: no question; `exit` ends the CLI with 0, and --shell
  // stays two words.
  sfs::remove(dir_ + "/commands");
  t.start("again", commandLine(concat(args, {"--shell", "bash -l"})));
  ASSERT_TRUE(t.waitForText("remote$"));
  EXPECT_FALSE(contains(t.screen(), "Connect and remember"));
  t.line("exit");
  EXPECT_EQ(t.finish("again"), 0);
  t.expectRestored("again");
  EXPECT_EQ(recorded(),
            (std::vector<std::string>{kListing, "sudo docker container exec -it " + id + "-job-1 bash -l"}));
  t.clear();

  // A shell that ends without an exit status (killed by a signal) is an
  // internal error, and the terminal is restored all the same.
  std::ofstream(dir_ + "/inside.sh") << "echo dying; kill -KILL $$\n";
  t.start("killed", commandLine(args));
  EXPECT_EQ(t.finish("killed"), 5);
  EXPECT_TRUE(contains(t.screen(), "without an exit status")) << t.screen();
  t.expectRestored("killed");
}

// --shell reaches the machine as typed, after the container's name: the
// machine's shell reads it as it reads any command ssh runs, and the
// container is given what that shell made of it. A remote status that is not
// 0 (an empty --shell that docker refuses, a program it cannot find, a line
// the shell cannot read) is the command's own.
TEST_F(AISSHTerminalE2E, ShellIsSentAsTyped) {
  if (!testing::haveTmux()) GTEST_SKIP() << "tmux is installed by scripts/install-deps.sh";
  testing::Terminal t;
  ASSERT_TRUE(t.started());
  defaultKey("user_key");
  trustHost();
  const std::string id = addJob();
  // The "container" shows the words it was given, one pair of brackets each.
  std::ofstream(dir_ + "/inside.sh") << "printf '[%s]' \"$@\"; echo\n";
  const std::string home = ::getpwuid(::geteuid())->pw_dir;
  struct Case {
    std::string name, shell;
    std::string shown;  // on the screen
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"redirection", "bash -l 2>/dev/null", "[bash][-l]", 0},
      {"double quotes", "sh -c \"echo $HOME\"", "[sh][-c][echo " + home + "]", 0},
      {"single quotes", "sh -c 'echo $HOME; id'", "[sh][-c][echo $HOME; id]", 0},
      {"empty", "", "\"docker container exec\" requires at least 2 arguments.", 1},
      {"no such program", "no-such-shell -i", "exec: \"no-such-shell\": executable file not found", 127},
      {"unclosed quote", "bash 'unclosed", "unexpected EOF while looking for matching", 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = "shell" + std::to_string(++n);
    sfs::remove(dir_ + "/last");
    t.clear();
    t.start(tag, commandLine({"ai", "job", "ssh", id, "--shell", c.shell}));
    EXPECT_EQ(t.finish(tag), c.exitCode) << t.screen();
    EXPECT_EQ(last(), "sudo docker container exec -it " + id + "-job-1 " + c.shell);
    EXPECT_TRUE(contains(t.screen(), c.shown)) << t.screen();
    t.expectRestored(tag);
  }
}

}  // namespace
}  // namespace tarvix::ssh_e2e_test
