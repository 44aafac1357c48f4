// End-to-end tests of `tunnel connect`: the real binary against a test edge
// on loopback, an OpenSSL server under a throw-away CA (trusted through
// SSL_CERT_FILE) that picks its behaviour by the server name: echo, a
// banner, closing at once, a reset, or a relay to a real sshd.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/fakecloud/test_pki.h"
#include "testing/process/process.h"
#include "testing/tlsfake/tls_server.h"

namespace tarvix::tunnel {
namespace {

namespace sfs = std::filesystem;

using tlsfake::DialLoopback;
using tlsfake::ListenLoopback;

// Everything readable from fd until its end (or a generous guard runs out).
std::string readToEnd(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) break;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// The test edge. Names: echo.test echoes and, after the client's
// close-notify, writes "<end>\n" and closes; banner.test writes "banner\n"
// and closes; close.test closes at once; reset.test resets; ssh.test relays
// to the relay port.
class TestEdge {
 public:
  explicit TestEdge(const fakecloud::TestPKI& pki, int relayPort = 0)
      : relayPort_(relayPort), server_(pki, [this](SSL* ssl, int fd) { serve(ssl, fd); }) {}
  std::string Addr() const { return server_.Addr(); }
  // Server names of the handshakes seen, in order.
  std::vector<std::string> Names() {
    std::lock_guard lock(mu_);
    return names_;
  }

 private:
  void serve(SSL* ssl, int fd) {
    const char* sni = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    const std::string name = sni ? sni : "";
    {
      std::lock_guard lock(mu_);
      names_.push_back(name);
    }
    if (name == "echo.test") {
      char buf[4096];
      for (;;) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        SSL_write(ssl, buf, n);
      }
      if (SSL_get_shutdown(ssl) & SSL_RECEIVED_SHUTDOWN) SSL_write(ssl, "<end>\n", 6);
      SSL_shutdown(ssl);
    } else if (name == "banner.test") {
      SSL_write(ssl, "banner\n", 7);
      SSL_shutdown(ssl);
    } else if (name == "reset.test") {
      linger l{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else if (name == "ssh.test") {
      relay(ssl, fd);
    } else {
      SSL_shutdown(ssl);
    }
  }

  // Both ways between the TLS connection and the relay port, half-closes
  // passed on.
  void relay(SSL* ssl, int fd) {
    const int up = DialLoopback(relayPort_);
    if (up < 0) return;
    bool fromEdge = true, fromUp = true;
    char buf[16384];
    while (fromEdge || fromUp) {
      if (fromEdge && SSL_pending(ssl) == 0) {
        pollfd p[2] = {{fd, POLLIN, 0}, {up, static_cast<short>(fromUp ? POLLIN : 0), 0}};
        if (::poll(p, 2, 60000) <= 0) break;
        if (p[1].revents) {
          const ssize_t n = ::read(up, buf, sizeof buf);
          if (n <= 0) {
            fromUp = false;
            SSL_shutdown(ssl);
          } else if (SSL_write(ssl, buf, static_cast<int>(n)) <= 0) {
            break;
          }
        }
        if (!p[0].revents) continue;
      } else if (!fromEdge) {
        const ssize_t n = ::read(up, buf, sizeof buf);
        if (n <= 0 || SSL_write(ssl, buf, static_cast<int>(n)) <= 0) break;
        continue;
      }
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) {
        fromEdge = false;
        ::shutdown(up, SHUT_WR);
      } else if (::write(up, buf, static_cast<size_t>(n)) != n) {
        break;
      }
    }
    ::close(up);
  }

  int relayPort_ = 0;
  std::mutex mu_;
  std::vector<std::string> names_;
  tlsfake::TLSServer server_;
};

// tarvix running in the background with pipes on all three streams.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;

  static Child Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    int i[2], o[2], e[2];
    EXPECT_EQ(::pipe2(i, O_CLOEXEC) | ::pipe2(o, O_CLOEXEC) | ::pipe2(e, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, i[0], 0);
    posix_spawn_file_actions_adddup2(&actions, o[1], 1);
    posix_spawn_file_actions_adddup2(&actions, e[1], 2);
    std::vector<std::string> argStore = {testing::TarvixBinary()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);
    Child c;
    EXPECT_EQ(posix_spawn(&c.pid, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(i[0]);
    ::close(o[1]);
    ::close(e[1]);
    c.in = i[1];
    c.out = o[0];
    c.err = e[0];
    return c;
  }
  std::string ReadLine() {
    std::string line;
    char c;
    while (line.empty() || line.back() != '\n') {
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0 || ::read(out, &c, 1) != 1) break;
      line.push_back(c);
    }
    return line;
  }
  void CloseIn() {
    if (in >= 0) ::close(in);
    in = -1;
  }
  // The exit status after the streams are drained.
  testing::ProcessResult Finish() {
    testing::ProcessResult r;
    std::thread errReader([&] { r.err = readToEnd(err); });
    r.out = readToEnd(out);
    errReader.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    CloseIn();
    ::close(out);
    ::close(err);
    return r;
  }
};

class TunnelConnectE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    auto pki = fakecloud::GenerateTestPKI(
        {.dnsNames = {"echo.test", "banner.test", "close.test", "reset.test", "ssh.test"}, .ipAddresses = {}});
    ASSERT_TRUE(pki.ok()) << pki.error().Message();
    pki_ = *pki;
    caFile_ = home_ + "/ca.pem";
    std::ofstream(caFile_) << pki_.caCertPEM;
  }
  void TearDown() override { testing::RemoveAll(home_); }

  // No profiles file: the command needs none.
  std::map<std::string, std::string> env() {
    auto e = testing::IsolatedEnv(home_);
    e["SSL_CERT_FILE"] = caFile_;
    return e;
  }
  testing::ProcessResult run(std::vector<std::string> args, const std::string& input = "") {
    testing::ProcessOptions opts;
    opts.args = {"tunnel", "connect"};
    opts.args.insert(opts.args.end(), args.begin(), args.end());
    opts.env = env();
    opts.stdinData = input;
    return testing::RunProcess(testing::TarvixBinary(), opts);
  }

  std::string home_;
  std::string caFile_;
  fakecloud::TestPKI pki_;
};

// Pipe mode: the edge's bytes keep flowing after standard input ends (the
// close-notify reaches the edge, which answers "<end>" only then), and the
// command ends cleanly when the edge ends, with nothing else on stdout.
TEST_F(TunnelConnectE2E, StdioEchoAndHalfClose) {
  TestEdge edge(pki_);
  auto r = run({"--stdio", "--sni", "echo.test", edge.Addr()}, "hello through the tunnel\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "hello through the tunnel\n<end>\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(edge.Names(), std::vector<std::string>{"echo.test"});
}

// The edge ends first while standard input stays open: reading it is
// interrupted and the command succeeds.
TEST_F(TunnelConnectE2E, StdioEdgeEndsFirst) {
  TestEdge edge(pki_);
  Child c = Child::Start({"tunnel", "connect", "--stdio", "--sni", "banner.test", edge.Addr()}, env());
  auto r = c.Finish();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "banner\n");
}

TEST_F(TunnelConnectE2E, Failures) {
  TestEdge edge(pki_);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int wantCode;
    std::string wantErr;
  };
  // The edge's port plus 2^32: a resolver that keeps the low 16 bits would
  // reach the edge with it.
  const std::string host = edge.Addr().substr(0, edge.Addr().rfind(':'));
  const std::string wrapped =
      host + ":" + std::to_string(std::stoull(edge.Addr().substr(edge.Addr().rfind(':') + 1)) + (1ull << 32));
  const Case cases[] = {
      {"a port that would wrap to the edge's", {"--stdio", "--sni", "echo.test", wrapped}, 8,
       "Error: TCP connection failed: dial tcp " + wrapped + ": invalid port\n"},
      {"a port above 65535", {"--stdio", "127.0.0.1:99999"}, 8,
       "Error: TCP connection failed: dial tcp 127.0.0.1:99999: invalid port\n"},
      {"the first port past the range", {"--stdio", "x:65536"}, 8,
       "Error: TCP connection failed: dial tcp x:65536: invalid port\n"},
      {"a port with a sign", {"--stdio", "x:+443"}, 8, "Error: TCP connection failed: dial tcp x:+443: invalid port\n"},
      {"a listening port above 65535", {"--listen", "127.0.0.1:99999", "127.0.0.1:1"}, 8,
       "Error: failed to listen on 127.0.0.1:99999: listen tcp 127.0.0.1:99999: invalid port\n"},
      // Octal it would be 28672, the resolver's low 16 bits of 70000 4464:
      // nothing is bound (nothing printed).
      {"a listening port that is decimal, with a leading 0", {"--listen", "127.0.0.1:070000", "x:1"}, 8,
       "Error: failed to listen on 127.0.0.1:070000: listen tcp 127.0.0.1:070000: invalid port\n"},
      {"closed at once", {"--stdio", "--sni", "close.test", edge.Addr()}, 8,
       "edge closed the connection immediately; is a tunnel agent connected and serving this service?"},
      {"reset at once", {"--stdio", "--sni", "reset.test", edge.Addr()}, 8,
       "edge closed the connection immediately; is a tunnel agent connected and serving this service?"},
      {"wrong server name", {"--stdio", "--sni", "other.test", edge.Addr()}, 8,
       "TLS certificate verification failed for " + edge.Addr() + ": x509:"},
      {"unresolvable host", {"--stdio", "route.invalid:443"}, 8, "DNS resolution failed: lookup route.invalid"},
      {"no listener", {"--stdio", "--sni", "echo.test", "127.0.0.1:1"}, 8, "TCP connection failed: dial tcp"},
      {"timeout not positive", {"--connect-timeout", "-1s", "x:1"}, 2, "--connect-timeout must be positive, got -1s"},
      {"both modes", {"--stdio", "--listen", "127.0.0.1:0", "x:1"}, 2, "[listen stdio] were all set"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.wantCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.wantErr), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
  // --insecure skips the check and says so on stderr, stdout stays clean.
  auto r = run({"--stdio", "--insecure", "--sni", "echo.test", edge.Addr()}, "x");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "x<end>\n");
  EXPECT_EQ(r.err, "WARNING: --insecure: TLS certificate verification is disabled for this connection\n");

  // A leading 0 leaves the port decimal, as the resolver reads it: the edge
  // is reached.
  const std::string zeroed = host + ":0" + edge.Addr().substr(edge.Addr().rfind(':') + 1);
  r = run({"--stdio", "--sni", "echo.test", zeroed}, "y");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "y<end>\n");
}

// Listener mode: the bound address alone on stdout; every accepted
// connection gets its own TLS connection; a half-close from the local side
// reaches the edge while its answer still arrives; a connection that fails
// is reported and the listener keeps serving; SIGINT and SIGTERM end it
// with "interrupted".
TEST_F(TunnelConnectE2E, ListenerForwardsUntilInterrupted) {
  TestEdge edge(pki_);
  for (int sig : {SIGINT, SIGTERM}) {
    Child c = Child::Start({"tunnel", "connect", "--sni", "echo.test", edge.Addr()}, env());
    const std::string line = c.ReadLine();
    ASSERT_EQ(line.rfind("127.0.0.1:", 0), 0u) << line;
    const int port = std::stoi(line.substr(10));
    for (int i = 0; i < 2; ++i) {
      const int fd = DialLoopback(port);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "ping", 4), 4);
      ::shutdown(fd, SHUT_WR);
      EXPECT_EQ(readToEnd(fd), "ping<end>\n");
      ::close(fd);
    }
    // A connection held open while the signal arrives is closed by it.
    const int held = DialLoopback(port);
    ASSERT_EQ(::write(held, "x", 1), 1);
    char b;
    ASSERT_EQ(::read(held, &b, 1), 1);
    ::kill(c.pid, sig);
    EXPECT_EQ(readToEnd(held), "");
    ::close(held);
    auto r = c.Finish();
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("connection from"), std::string::npos) << r.err;
  }
  EXPECT_EQ(edge.Names().size(), 6u);

  // Addresses that cannot be dialled: the listener still binds, and each
  // connection's failure is reported on its own line.
  const std::pair<std::string, std::string> undialled[] = {
      {"route.invalid:443", ": DNS resolution failed: lookup route.invalid"},
      {"127.0.0.1:99999", ": TCP connection failed: dial tcp 127.0.0.1:99999: invalid port\n"},
  };
  for (const auto& [addr, reported] : undialled) {
    Child c = Child::Start({"tunnel", "connect", "--listen", "127.0.0.1:0", addr}, env());
    const int port = std::stoi(c.ReadLine().substr(10));
    for (int i = 0; i < 2; ++i) {
      const int fd = DialLoopback(port);
      EXPECT_EQ(readToEnd(fd), "") << "the local connection is closed";
      ::close(fd);
    }
    ::kill(c.pid, SIGINT);
    auto r = c.Finish();
    EXPECT_EQ(r.exitCode, 6) << addr;
    size_t lines = 0;
    for (size_t at = r.err.find("connection from 127.0.0.1:"); at != std::string::npos;
         at = r.err.find("connection from 127.0.0.1:", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 2u) << r.err;
    EXPECT_NE(r.err.find(reported), std::string::npos) << r.err;
  }
}

TEST_F(TunnelConnectE2E, ListenOnAnyAddressWarns) {
  TestEdge edge(pki_);
  Child c = Child::Start({"tunnel", "connect", "--listen", "0.0.0.0:0", "--sni", "echo.test", edge.Addr()}, env());
  EXPECT_EQ(c.ReadLine().rfind("0.0.0.0:", 0), 0u);
  ::kill(c.pid, SIGTERM);
  auto r = c.Finish();
  EXPECT_EQ(r.exitCode, 6);
  EXPECT_NE(r.err.find("WARNING: --listen 0.0.0.0:0 is not a loopback address"), std::string::npos) << r.err;
}

// A real SSH session through the ProxyCommand: ssh runs `tunnel connect
// --stdio`, the edge relays to an sshd running as the test user.
TEST_F(TunnelConnectE2E, RealSSHThroughProxyCommand) {
  ASSERT_TRUE(sfs::exists("/usr/sbin/sshd")) << "openssh-server is installed by scripts/install-deps.sh";
  const std::string dir = home_ + "/ssh";
  sfs::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  auto keygen = [&](const std::string& path) {
    testing::ProcessOptions o;
    o.args = {"-q", "-t", "ed25519", "-N", "", "-f", path};
    o.env = env();
    return testing::RunProcess("/usr/bin/ssh-keygen", o).exitCode;
  };
  ASSERT_EQ(keygen(dir + "/host_key"), 0);
  ASSERT_EQ(keygen(dir + "/user_key"), 0);
  sfs::copy_file(dir + "/user_key.pub", dir + "/authorized_keys");
  // As root, sshd wants its privilege separation directory.
  if (::geteuid() == 0) sfs::create_directories("/run/sshd");

  int sshdPort = 0;
  {
    const int probe = ListenLoopback(sshdPort);
    ::close(probe);
  }
  std::ofstream(dir + "/sshd_config") << "Port " << sshdPort << "\nListenAddress 127.0.0.1\nHostKey " << dir
                                      << "/host_key\nAuthorizedKeysFile " << dir
                                      << "/authorized_keys\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                                         "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                                         "PidFile none\nLogLevel ERROR\nPermitUserRC no\n";
  pid_t sshd = -1;
  std::vector<std::string> sshdArgs = {"/usr/sbin/sshd", "-D", "-e", "-f", dir + "/sshd_config"};
  std::vector<char*> argv;
  for (auto& a : sshdArgs) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (dir + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_EQ(posix_spawn(&sshd, argv[0], &actions, nullptr, argv.data(), nullptr), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Wait for it to listen.
  for (int i = 0; i < 200; ++i) {
    const int fd = DialLoopback(sshdPort);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }

  TestEdge edge(pki_, sshdPort);
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  testing::ProcessOptions o;
  o.env = env();
  o.args = {"-F", "/dev/null", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
            "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "-i", dir + "/user_key", "-o",
            "ProxyCommand=" + testing::TarvixBinary() + " tunnel connect --stdio --sni ssh.test " + edge.Addr(),
            "-p", "443", std::string(pw->pw_name) + "@ssh.test", "echo", "through-the-edge"};
  auto r = testing::RunProcess("/usr/bin/ssh", o);
  ::kill(sshd, SIGTERM);
  ::waitpid(sshd, nullptr, 0);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "through-the-edge\n");
  EXPECT_EQ(edge.Names(), std::vector<std::string>{"ssh.test"});
}

}  // namespace
}  // namespace tarvix::tunnel
