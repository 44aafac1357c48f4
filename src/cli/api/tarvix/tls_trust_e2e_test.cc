// End-to-end tests of how the binary decides to trust the API's server:
// the roots file gRPC's setting names (read by the CLI, and by gRPC too when
// it is not in the plain form), or the system trust store; a server under an
// unknown CA or with a certificate for another name is refused before any
// request leaves, and gRPC's own report of it stays off the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix {
namespace {

constexpr char kGet[] = "/tarvix.compute.v1.InstanceService/Get";
constexpr char kSystemBundle[] = "/etc/ssl/certs/ca-certificates.crt";

class TLSTrustE2E : public GeneratedE2E {
 protected:
  TLSTrustE2E() : GeneratedE2E({.tls = true}) {}

  enum class Roots {
    File,           // GRPC_DEFAULT_SSL_ROOTS_FILE_PATH names a file of the CA
    FileForGRPC,    // the same, with a line that leaves its reading to gRPC
    System,         // the system store as it is
    SystemWithCA,   // the system store with the CA added to its bundle
  };

  // Where server is dialled: at its address, or as localhost.
  static std::string dialled(const fakecloud::FakeCloud& server, bool byName) {
    return byName ? "localhost:" + std::to_string(server.Port()) : server.Address();
  }

  // `compute instance get` of a missing instance against server, dialled as
  // byName says, trusting ca as roots says.
  testing::ProcessResult get(const fakecloud::FakeCloud& server, const std::string& ca, Roots roots,
                             const std::vector<std::string>& more = {}, bool byName = false,
                             const std::map<std::string, std::string>& env = {}) {
    testing::ProcessOptions opts;
    opts.env = testing::IsolatedEnv(home_);
    opts.env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + dialled(server, byName);
    opts.env["TARVIX_IAM_TOKEN"] = "test-token";
    for (const auto& [name, value] : env) opts.env[name] = value;
    opts.workDir = home_;
    const std::vector<std::string> command =
        concat({"compute", "instance", "get", "--id", "computeinstance-e00missing"}, more);
    if (roots == Roots::File) {
      opts.env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = writeFile("roots.pem", ca, 0644);
    }
    if (roots == Roots::FileForGRPC) {
      opts.env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = writeFile("roots.pem", "# ----- test roots -----\n" + ca, 0644);
    }
    if (roots != Roots::SystemWithCA) {
      opts.args = command;
      return testing::RunProcess(testing::TarvixBinary(), opts);
    }
    // The machine's bundle is never touched: a copy with the CA is mounted
    // over it for this run only.
    std::ifstream in(kSystemBundle);
    std::stringstream bundle;
    bundle << in.rdbuf();
    const std::string copy = writeFile("bundle.crt", bundle.str() + ca, 0644);
    opts.args = concat({"-m", "sh", "-c", "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"", copy, kSystemBundle,
                        testing::TarvixBinary()},
                       command);
    return testing::RunProcess("/usr/bin/unshare", opts);
  }

  // Whether this machine lets the test mount a bundle of its own.
  static bool canMount() {
    testing::ProcessOptions opts;
    opts.args = {"-m", "sh", "-c", std::string("test -f ") + kSystemBundle + " && mount --bind /dev/null /dev/null"};
    return testing::RunProcess("/usr/bin/unshare", opts).exitCode == 0;
  }
};

TEST_F(TLSTrustE2E, UnknownCAsAndOtherNamesAreRefused) {
  // A certificate for another name only, under another CA.
  auto started = fakecloud::FakeCloud::Start({.pki = {.dnsNames = {"elsewhere.invalid"}, .ipAddresses = {}}});
  ASSERT_TRUE(started.ok()) << started.error().Message();
  std::unique_ptr<fakecloud::FakeCloud> misnamed = std::move(started).value();
  // The address it is dialled at, but written as a DNS name.
  started = fakecloud::FakeCloud::Start({.pki = {.dnsNames = {"127.0.0.1"}, .ipAddresses = {}}});
  ASSERT_TRUE(started.ok()) << started.error().Message();
  std::unique_ptr<fakecloud::FakeCloud> addressAsName = std::move(started).value();
  // Only the address as a name, and the common name localhost, which stands
  // in for the DNS names the certificate lacks when it is dialled as
  // localhost.
  started = fakecloud::FakeCloud::Start(
      {.pki = {.dnsNames = {}, .ipAddresses = {"127.0.0.1"}, .commonName = "localhost"}});
  ASSERT_TRUE(started.ok()) << started.error().Message();
  std::unique_ptr<fakecloud::FakeCloud> commonNameBesideAddress = std::move(started).value();
  const bool mounts = canMount();

  struct Case {
    std::string name;
    fakecloud::FakeCloud* server;
    std::string ca;
    Roots roots;
    int exitCode;
    std::string says;
    bool byName = false;  // dialled as localhost
  };
  const std::vector<Case> cases = {
      {"roots file, trusted", cloud_.get(), cloud_->CACertPEM(), Roots::File, 13, "resource"},
      {"roots file, unknown CA", cloud_.get(), misnamed->CACertPEM(), Roots::File, 20, "certificate verify failed"},
      {"roots file, another name", misnamed.get(), misnamed->CACertPEM(), Roots::File, 20,
       "Peer name 127.0.0.1 is not in peer certificate"},
      {"roots file, the address as a DNS name", addressAsName.get(), addressAsName->CACertPEM(), Roots::File, 20,
       "Peer name 127.0.0.1 is not in peer certificate"},
      {"roots file gRPC reads, trusted", cloud_.get(), cloud_->CACertPEM(), Roots::FileForGRPC, 13, "resource"},
      {"roots file gRPC reads, unknown CA", cloud_.get(), misnamed->CACertPEM(), Roots::FileForGRPC, 20,
       "certificate verify failed"},
      {"roots file gRPC reads, another name", misnamed.get(), misnamed->CACertPEM(), Roots::FileForGRPC, 20,
       "Peer name 127.0.0.1 is not in peer certificate"},
      {"roots file gRPC reads, the address as a DNS name", addressAsName.get(), addressAsName->CACertPEM(),
       Roots::FileForGRPC, 20, "Peer name 127.0.0.1 is not in peer certificate"},
      {"system store, unknown CA", cloud_.get(), "", Roots::System, 20, "certificate verify failed"},
      {"system store, trusted", cloud_.get(), cloud_->CACertPEM(), Roots::SystemWithCA, 13, "resource"},
      {"system store, another name", misnamed.get(), misnamed->CACertPEM(), Roots::SystemWithCA, 20,
       "Peer name 127.0.0.1 is not in peer certificate"},
      {"system store, the address as a DNS name", addressAsName.get(), addressAsName->CACertPEM(), Roots::SystemWithCA,
       20, "Peer name 127.0.0.1 is not in peer certificate"},
      // The name is decided once, by one rule, on every path: no check of
      // each call's host takes it back.
      {"roots file, a common name beside an address, as localhost", commonNameBesideAddress.get(),
       commonNameBesideAddress->CACertPEM(), Roots::File, 13, "resource", true},
      {"roots file gRPC reads, a common name beside an address, as localhost", commonNameBesideAddress.get(),
       commonNameBesideAddress->CACertPEM(), Roots::FileForGRPC, 13, "resource", true},
      {"system store, a common name beside an address, as localhost", commonNameBesideAddress.get(),
       commonNameBesideAddress->CACertPEM(), Roots::SystemWithCA, 13, "resource", true},
  };
  for (const Case& c : cases) {
    if (c.roots == Roots::SystemWithCA && !mounts) {
      std::cout << "skipped (no mount namespace here): " << c.name << "\n";
      continue;
    }
    c.server->ClearJournal();
    testing::ProcessResult r = get(*c.server, c.ca, c.roots, {}, c.byName);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.says)) << c.name << ": " << r.err;
    EXPECT_EQ(c.server->CallsTo(kGet).size(), c.exitCode == 0 || c.exitCode == 13 ? 1u : 0u) << c.name;
    // A call goes to the host whose name the handshake checked, its only
    // check.
    for (const fakecloud::Call& call : c.server->CallsTo(kGet)) {
      EXPECT_EQ(call.authority, dialled(*c.server, c.byName)) << c.name;
    }
  }
}

// A handshake that fails on the server's certificate: the terminal shows the
// CLI's error alone, and gRPC's own line is a record of the log file, and of
// standard error only under --debug.
TEST_F(TLSTrustE2E, GRPCsLinesGoToTheDebugLog) {
  auto started = fakecloud::FakeCloud::Start({});
  ASSERT_TRUE(started.ok()) << started.error().Message();
  std::unique_ptr<fakecloud::FakeCloud> untrusted = std::move(started).value();
  const std::string grpcLine = "msg=\"Handshake failed with fatal error SSL_ERROR_SSL";

  testing::ProcessResult plainRun = get(*untrusted, cloud_->CACertPEM(), Roots::FileForGRPC);
  EXPECT_EQ(plainRun.exitCode, 20) << plainRun.err;
  const std::string log = logFiles();
  EXPECT_TRUE(contains(log, grpcLine)) << log;
  EXPECT_TRUE(contains(log, "grpc.source=ssl_transport_security.cc:")) << log;
  std::istringstream lines(plainRun.err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(contains(line, "Handshake failed") || contains(line, ".cc:")) << "not the CLI's: " << line;
  }
  EXPECT_TRUE(contains(plainRun.err, "certificate verify failed")) << plainRun.err;

  testing::ProcessResult debugRun = get(*untrusted, cloud_->CACertPEM(), Roots::FileForGRPC, {"--debug"});
  EXPECT_EQ(debugRun.exitCode, 20) << debugRun.err;
  EXPECT_TRUE(contains(debugRun.err, "level=ERROR " + grpcLine)) << debugRun.err;
  EXPECT_EQ(untrusted->CallsTo(kGet).size(), 0u);
}

// A roots setting that names no file of certificates the CLI can read is
// refused before anything is dialled, naming the setting and why, also
// where the server's certificate is not verified (gRPC's handshake wants a
// root all the same): a folder would crash gRPC's reader, a FIFO hold it
// for ever, a huge file take the memory, a file of no certificate fail
// every handshake, and one that does not read turn to other roots than
// those the user chose.
TEST_F(TLSTrustE2E, ARootsFileOfNoCertificateIsRefused) {
  ::mkdir((home_ + "/a-folder").c_str(), 0755);
  ASSERT_EQ(::mkfifo((home_ + "/a-fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((home_ + "/gone.pem").c_str(), (home_ + "/dangling.pem").c_str()), 0);
  // A sparse file far over the limit, which no read must go through.
  const std::string huge = writeFile("huge.pem", cloud_->CACertPEM());
  ASSERT_EQ(::truncate(huge.c_str(), off_t{3} << 30), 0);
  const std::string unreadable = writeFile("unreadable.pem", cloud_->CACertPEM(), 0);
  struct Case {
    std::string name;
    std::string path;
    std::string says;
  };
  std::vector<Case> cases = {
      {"a folder", home_ + "/a-folder", "read " + home_ + "/a-folder: not a regular file"},
      {"a FIFO", home_ + "/a-fifo", "read " + home_ + "/a-fifo: not a regular file"},
      {"an empty file", writeFile("empty.pem", ""), "the roots file " + home_ + "/empty.pem holds no certificate"},
      {"garbage", writeFile("garbage.pem", "garbage"), "the roots file " + home_ + "/garbage.pem holds no certificate"},
      {"/dev/null", "/dev/null", "the roots file /dev/null holds no certificate"},
      {"a missing file", home_ + "/typo.pem", "open " + home_ + "/typo.pem: No such file or directory"},
      {"a dangling link", home_ + "/dangling.pem", "open " + home_ + "/dangling.pem: No such file or directory"},
      {"a file that fails to read", "/proc/self/mem", "read /proc/self/mem: Input/output error"},
      {"a huge file", huge, "read " + huge + ": exceeds the size limit of 32 MiB"},
  };
  // Permission bits do not stop the superuser.
  if (::geteuid() != 0) {
    cases.push_back({"an unreadable file", unreadable, "open " + unreadable + ": Permission denied"});
  }
  for (const std::string transport : {"", ";no-tls-verify"}) {
    for (const Case& c : cases) {
      const std::string name = c.name + (transport.empty() ? "" : ", unverified");
      cloud_->ClearJournal();
      auto r = run({"compute", "instance", "get", "--id", "computeinstance-e00missing"}, "",
                   {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", c.path},
                    {"ZORP_OVERRIDE_RESOLVERS", "*=" + cloud_->Address() + transport}});
      EXPECT_EQ(r.exitCode, 4) << name << ": " << r.err;
      EXPECT_TRUE(contains(r.err, "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH: " + c.says)) << name << ": " << r.err;
      EXPECT_EQ(r.out, "") << name;
      EXPECT_TRUE(cloud_->Calls().empty()) << name;
    }
  }

  // A mistyped name does not turn to the system store, even where that
  // trusts the server.
  if (!canMount()) {
    std::cout << "skipped (no mount namespace here): a missing file beside a trusting system store\n";
    return;
  }
  auto r = get(*cloud_, cloud_->CACertPEM(), Roots::SystemWithCA, {}, false,
               {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", home_ + "/typo.pem"}});
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_TRUE(
      contains(r.err, "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH: open " + home_ + "/typo.pem: No such file or directory"))
      << r.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

}  // namespace
}  // namespace tarvix
