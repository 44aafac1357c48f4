// End-to-end tests of the Docker credential helper: the real binary reached
// through a link in a bin directory of an isolated home, its script run as
// Docker runs it, config.json read back with jq, and skopeo logging in to a
// fake registry on loopback (reached through a CONNECT proxy, so that the
// registry keeps its real host name) that wants Basic iam:<token>.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"
#include "cli/custom/registry/credhelper.h"
#include "tarvix/iam/v1/profile_service.pb.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/process/process.h"
#include "testing/process/unprivileged.h"
#include "testing/tlsfake/tls_server.h"

namespace tarvix::registry {
namespace {

namespace sfs = std::filesystem;
using fs::testing::ModeOf;

const char* const kProfileGet = "/tarvix.iam.v1.ProfileService/Get";
const char* const kToken = "registry-token-123";
const char* const kHost = "cr.eu-north1.tarvix.cloud";

// Runs serve(fd) for every connection accepted on a loopback port.
class Acceptor {
 public:
  explicit Acceptor(std::function<void(int)> serve) : serve_(std::move(serve)) {
    fd_ = tlsfake::ListenLoopback(port_);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        conns_.emplace_back([this, c] { serve_(c); });
      }
    });
  }
  ~Acceptor() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
    for (auto& t : conns_) t.join();
  }
  int Port() const { return port_; }

 private:
  std::function<void(int)> serve_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::vector<std::thread> conns_;
};

// The registry: every path wants Basic iam:<token>; /v2/p/img/tags/list
// answers one tag.
class FakeRegistry {
 public:
  explicit FakeRegistry(const fakecloud::TestPKI& pki) : server_(pki, [this](SSL* ssl, int) { serve(ssl); }) {}
  int Port() const { return server_.Port(); }
  int Authorized() const { return authorized_.load(); }

 private:
  void serve(SSL* ssl) {
    const std::string head = tlsfake::ReadRequestHead(ssl);
    // Basic base64("iam:registry-token-123").
    if (head.find("\r\nAuthorization: Basic aWFtOnJlZ2lzdHJ5LXRva2VuLTEyMw==\r\n") == std::string::npos) {
      tlsfake::WriteResponse(ssl, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"fake\"\r\n",
                             R"({"errors":[{"code":"UNAUTHORIZED"}]})");
      return;
    }
    ++authorized_;
    tlsfake::WriteResponse(ssl, "200 OK",
                           "Content-Type: application/json\r\nDocker-Distribution-API-Version: registry/2.0\r\n",
                           head.rfind("GET /v2/p/img/tags/list", 0) == 0 ? R"({"name":"p/img","tags":["v1"]})" : "{}");
  }

  std::atomic<int> authorized_{0};
  tlsfake::TLSServer server_;
};

// An HTTP CONNECT proxy that takes every tunnel to one loopback port.
void connectProxy(int fd, int targetPort) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) head.push_back(c);
  const int up = head.rfind("CONNECT ", 0) == 0 ? tlsfake::DialLoopback(targetPort) : -1;
  if (up >= 0) {
    const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
    (void)!::write(fd, ok.data(), ok.size());
    pollfd p[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
    char buf[16384];
    while (::poll(p, 2, 30000) > 0) {
      const int from = (p[0].revents != 0) ? 0 : 1;
      const ssize_t n = ::read(p[from].fd, buf, sizeof buf);
      if (n <= 0 || ::write(p[1 - from].fd, buf, static_cast<size_t>(n)) != n) break;
    }
    ::close(up);
  }
  ::close(fd);
}

// The file at path before a run and its mode after one: under the case's
// umask, over a file of mode before (-1: none there).
struct ModeCase {
  const char* name;
  const char* umask;
  int before;
  int want;
};

class CredHelperE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    bin_ = home_ + "/bin";
    sfs::create_directories(bin_);
    sfs::create_symlink(sfs::canonical(testing::TarvixBinary()), bin_ + "/tarvix");
    sfs::create_directories(home_ + "/.tarvix");
    std::ofstream(home_ + "/token") << kToken;
    std::ofstream(home_ + "/.tarvix/config.yaml") << "profiles:\n  dev:\n    token-file: " << home_ << "/token\n";
    ::chmod((home_ + "/.tarvix/config.yaml").c_str(), 0600);
    fakecloud::Options options;
    options.tls = false;
    auto started = fakecloud::FakeCloud::Start(options);
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    cloud_->SetHandler(kProfileGet, [](const google::protobuf::Message&, google::protobuf::Message& response) {
      dynamic_cast<iam::v1::GetProfileResponse&>(response).mutable_service_account_profile();
      return grpc::Status::OK;
    });
  }
  void TearDown() override {
    cloud_.reset();
    testing::RemoveAll(home_);
  }

  std::map<std::string, std::string> env() {
    auto e = testing::IsolatedEnv(home_);
    e["PATH"] = bin_ + ":" + e["PATH"];
    e["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + ";insecure";
    return e;
  }
  // program run from the bin directory under a umask of 077.
  testing::ProcessResult sh(const std::string& script, const std::string& input = "",
                            std::map<std::string, std::string> extra = {}) {
    testing::ProcessOptions o;
    o.args = {"-c", "umask 077; " + script};
    o.env = env();
    for (auto& [k, v] : extra) o.env[k] = v;
    o.stdinData = input;
    return testing::RunProcess("/bin/sh", o);
  }
  // Runs `tarvix registry <command>` as user once per case, with path
  // holding old at the case's mode before, and checks the mode after.
  // check runs after each case, given its name.
  template <size_t N>
  void expectModes(const std::string& path, const std::string& old, const std::string& command,
                   const ModeCase (&cases)[N], const testing::TestUser& user,
                   const std::function<void(const char*)>& check) {
    for (const auto& c : cases) {
      sfs::remove(path);
      if (c.before >= 0) {
        sfs::create_directories(sfs::path(path).parent_path());
        std::ofstream(path) << old;
        ::chmod(path.c_str(), static_cast<mode_t>(c.before));
      }
      if (const std::string why = testing::GiveTo(user, home_); !why.empty()) GTEST_SKIP() << why;
      testing::ProcessOptions o;
      o.args = {"-c", std::string("umask ") + c.umask + "; tarvix registry " + command};
      o.env = env();
      auto r = testing::RunProcessAs(user, "/bin/sh", o);
      ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
      EXPECT_EQ(ModeOf(path), c.want) << c.name;
      check(c.name);
    }
  }
  std::string dockerConfig() const { return home_ + "/.docker/config.json"; }
  std::string jq(const std::string& filter) {
    return sh("jq -r '" + filter + "' " + dockerConfig()).out;
  }

  std::string home_;
  std::string bin_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
};

// configure-helper on a fresh home, on a configuration with other members,
// twice, and on a broken one.
TEST_F(CredHelperE2E, ConfigureHelper) {
  auto r = sh("tarvix registry configure-helper");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(" creating new config " + dockerConfig() + "\n"), std::string::npos) << r.err;
  const std::string script = bin_ + "/docker-credential-tarvix";
  EXPECT_EQ(*fs::ReadFile(script, io::kDocumentSizeLimit), HelperScript());
  EXPECT_EQ(ModeOf(script), 0700) << "0775 less the umask";
  EXPECT_EQ(ModeOf(dockerConfig()), 0600);
  EXPECT_EQ(ModeOf(home_ + "/.docker"), 0700) << "0755 less the umask";
  EXPECT_EQ(jq(".credHelpers | length"), "15\n");
  EXPECT_EQ(jq("[.credHelpers[]] | unique | join(\",\")"), "tarvix\n");

  std::ofstream(dockerConfig(), std::ios::trunc)
      << R"({"zz": {"keep": [3, 1]}, "auths": {"ghcr.io": {"auth": "eA=="}}, "credHelpers": {"gcr.io": "gcloud", "cr.tarvix.cloud": "other"}})";
  ::chmod(dockerConfig().c_str(), 0640);
  r = sh("tarvix registry configure-helper");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(" replacing config " + dockerConfig() + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(ModeOf(dockerConfig()), 0640) << "the file keeps its bits";
  EXPECT_EQ(jq(".credHelpers | length"), "16\n");
  EXPECT_EQ(jq(".credHelpers[\"gcr.io\"] + \" \" + .credHelpers[\"cr.tarvix.cloud\"]"), "gcloud tarvix\n");
  EXPECT_EQ(jq("keys_unsorted | join(\",\")"), "auths,credHelpers,zz\n");
  EXPECT_EQ(jq(".zz.keep | map(tostring) | join(\",\")") + jq(".auths[\"ghcr.io\"].auth"), "3,1\neA==\n");
  const std::string first = *fs::ReadFile(dockerConfig(), io::kDocumentSizeLimit);
  EXPECT_EQ(first.find("{\n  \"auths\": {\n    \"ghcr.io\": {\n      \"auth\": \"eA==\"\n    }\n  },"), 0u) << first;

  ASSERT_EQ(sh("tarvix registry configure-helper").exitCode, 0);
  EXPECT_EQ(*fs::ReadFile(dockerConfig(), io::kDocumentSizeLimit), first);

  // The file is replaced whole: a link there becomes the new file, and the
  // file it named is left as it was, as another hard name of the old file
  // is.
  const std::string linked = home_ + "/linked-config.json";
  for (const bool hard : {false, true}) {
    sfs::remove(dockerConfig());
    std::ofstream(linked, std::ios::trunc) << R"({"auths": {}})";
    ::chmod(linked.c_str(), 0640);
    if (hard) {
      sfs::create_hard_link(linked, dockerConfig());
    } else {
      sfs::create_symlink(linked, dockerConfig());
    }
    ASSERT_EQ(sh("tarvix registry configure-helper").exitCode, 0) << hard;
    EXPECT_EQ(sfs::symlink_status(dockerConfig()).type(), sfs::file_type::regular) << hard;
    EXPECT_EQ(sfs::hard_link_count(dockerConfig()), 1u) << hard;
    EXPECT_EQ(jq(".credHelpers | length"), "15\n") << hard;
    EXPECT_EQ(ModeOf(dockerConfig()), hard ? 0640 : 0600) << hard << ": the file replaced keeps its bits";
    EXPECT_EQ(*fs::ReadFile(linked, io::kDocumentSizeLimit), R"({"auths": {}})") << hard;
  }

  // DOCKER_CONFIG names the directory; a broken file stays as it was.
  sfs::create_directories(home_ + "/alt");
  std::ofstream(home_ + "/alt/config.json") << "{\"a\": ";
  r = sh("tarvix registry configure-helper", "", {{"DOCKER_CONFIG", home_ + "/alt"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("couldn't load credhelper cfg: config is malformed " + home_ + "/alt/config.json - "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(*fs::ReadFile(home_ + "/alt/config.json", io::kDocumentSizeLimit), "{\"a\": ");
}

// A new script is 0775 less the umask; one already there keeps its mode.
TEST_F(CredHelperE2E, HelperScriptMode) {
  const std::string script = bin_ + "/docker-credential-tarvix";
  const ModeCase cases[] = {
      {"new under umask 022", "022", -1, 0755},
      {"new under umask 002", "002", -1, 0775},
      {"a private script stays private", "022", 0700, 0700},
      {"an open script stays open under umask 077", "077", 0755, 0755},
  };
  expectModes(script, "old", "create-helper", cases, {::geteuid(), ::getegid()}, [&](const char* name) {
    EXPECT_EQ(*fs::ReadFile(script, io::kDocumentSizeLimit), HelperScript()) << name;
  });
}

// Docker's configuration holds registry passwords: a new one is the
// owner's alone whatever the umask, and one already there keeps its mode.
// As a user without root's rights, whose files these are.
TEST_F(CredHelperE2E, ConfigurationMode) {
  const ModeCase cases[] = {
      {"new under umask 022", "022", -1, 0600},
      {"new under umask 000", "000", -1, 0600},
      {"an open configuration stays open under umask 077", "077", 0644, 0644},
      {"a private configuration stays private under umask 022", "022", 0600, 0600},
  };
  // The user runs a copy of the program in the home it is given: the build
  // folder may lie where only this process's user reaches it.
  const testing::TestUser user = testing::UnprivilegedUser();
  if (user.uid != ::geteuid()) {
    sfs::remove(bin_ + "/tarvix");
    sfs::copy_file(sfs::canonical(testing::TarvixBinary()), bin_ + "/tarvix");
  }
  expectModes(dockerConfig(), R"({"auths": {"ghcr.io": {"auth": "eA=="}}})", "configure-helper", cases, user,
              [&](const char* name) {
                EXPECT_EQ(jq("[.credHelpers[]] | unique | join(\",\")"), "tarvix\n") << name;
              });
}

// A configuration that cannot be edited safely is left as it was: a path
// that is no regular file (a FIFO is not waited on) is refused by the save,
// and what the JSON reader refuses, nesting past its bound included, is
// malformed. Members the helper does not own keep their text.
TEST_F(CredHelperE2E, ConfigurationsLeftAlone) {
  sfs::create_directories(home_ + "/.docker");
  enum class Shape { kFile, kFIFO, kFolder };
  struct Case {
    const char* name;
    Shape shape;
    std::string content;  // of the file
    std::string want;
  };
  const Case cases[] = {
      {"a FIFO", Shape::kFIFO, "", "couldn't save credhelper cfg: " + dockerConfig() + " is not file"},
      {"a folder", Shape::kFolder, "", "couldn't save credhelper cfg: " + dockerConfig() + " is not file"},
      {"a number out of range", Shape::kFile, R"({"x": 1e400})",
       "couldn't load credhelper cfg: config is malformed " + dockerConfig() +
           " - line 1, column 7: a number is out of range"},
      {"deep nesting", Shape::kFile, std::string(100000, '[') + std::string(100000, ']'),
       "couldn't load credhelper cfg: config is malformed " + dockerConfig() +
           " - line 1, column 401: the document nests too deeply"},
      // The write would keep one of the two objects; Docker reads both.
      {"credHelpers given twice", Shape::kFile,
       "{\n  \"credHelpers\": {\"a.example\": \"x\"},\n  \"credHelpers\": {\"b.example\": \"y\"}\n}",
       "couldn't load credhelper cfg: config is malformed " + dockerConfig() +
           " - field credHelpers: given twice (first at line 2, column 3) at line 3, column 3"},
      {"a host given twice", Shape::kFile, R"({"credHelpers": {"a.example": "x", "a.example": "y"}})",
       "couldn't load credhelper cfg: config is malformed " + dockerConfig() +
           " - field credHelpers[\"a.example\"]: given twice (first at line 1, column 18) at line 1, column 36"},
  };
  for (const Case& c : cases) {
    sfs::remove_all(dockerConfig());
    if (c.shape == Shape::kFIFO) {
      ASSERT_EQ(::mkfifo(dockerConfig().c_str(), 0600), 0);
    } else if (c.shape == Shape::kFolder) {
      sfs::create_directories(dockerConfig());
    } else {
      std::ofstream(dockerConfig()) << c.content;
    }
    auto r = sh("timeout 10 tarvix registry configure-helper");
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.want), std::string::npos) << c.name << ": " << r.err;
    if (c.shape == Shape::kFIFO) {
      EXPECT_TRUE(sfs::is_fifo(dockerConfig())) << c.name;
    } else if (c.shape == Shape::kFolder) {
      EXPECT_TRUE(sfs::is_empty(dockerConfig())) << c.name;
    } else {
      EXPECT_EQ(*fs::ReadFile(dockerConfig(), io::kDocumentSizeLimit), c.content) << c.name;
    }
    EXPECT_EQ(std::distance(sfs::directory_iterator(home_ + "/.docker"), sfs::directory_iterator()), 1)
        << c.name << ": nothing is written beside it";
  }

  sfs::remove_all(dockerConfig());
  std::ofstream(dockerConfig()) << R"({"big": 12345678901234567890123, "ratio": 1.50})";
  ASSERT_EQ(sh("tarvix registry configure-helper").exitCode, 0);
  const std::string written = *fs::ReadFile(dockerConfig(), io::kDocumentSizeLimit);
  EXPECT_EQ(written.find("{\n  \"big\": 12345678901234567890123,\n  \"credHelpers\": {\n"), 0u) << written;
  EXPECT_NE(written.find("\n  \"ratio\": 1.50\n}"), std::string::npos) << written;
}

// The script as Docker runs it: get answers only for the registry hosts, and
// fetches the token only then; store and erase succeed silently; anything
// else is refused.
TEST_F(CredHelperE2E, ScriptAsDockerRunsIt) {
  ASSERT_EQ(sh("tarvix registry create-helper").exitCode, 0);
  auto r = sh("printf 'https://cr.eu-north1.tarvix.cloud/v2/ extra\\n' | docker-credential-tarvix get");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "{\"ServerURL\":\"https://cr.eu-north1.tarvix.cloud/v2/\",\"Username\":\"iam\",\"Secret\":\"" +
                       std::string(kToken) + "\"}\n");
  EXPECT_EQ(cloud_->CallsTo(kProfileGet).size(), 1u);

  r = sh("printf 'registry.example.com\\n' | docker-credential-tarvix get");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "credentials not found in native keychain\n");
  EXPECT_EQ(cloud_->CallsTo(kProfileGet).size(), 1u) << "no token fetched for a foreign registry";

  // An address that is not UTF-8 is bad input, refused before the token is
  // fetched; nothing is answered.
  r = sh("printf 'cr.eu-north1.tarvix.cloud/\\377\\n' | docker-credential-tarvix get");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err, "Error: invalid UTF-8 in the registry address: \"cr.eu-north1.tarvix.cloud/\\xff\"\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(cloud_->CallsTo(kProfileGet).size(), 1u);

  // The read's own failure is the error, as it stands.
  r = sh("docker-credential-tarvix get </dev/null");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("Error: unexpected EOF\n", 0), 0u) << r.err;
  // One short address is read, not the whole input.
  r = sh("docker-credential-tarvix get </dev/zero");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("Error: exceeds the size limit of 4096 bytes\n", 0), 0u) << r.err;

  r = sh("printf '{\"ServerURL\":\"cr.tarvix.cloud\",\"Username\":\"u\",\"Secret\":\"s\"}' | "
         "docker-credential-tarvix store && printf 'cr.tarvix.cloud' | docker-credential-tarvix erase");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  r = sh("docker-credential-tarvix list");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "unsupported operation: list\n");

  // A token file that is not UTF-8 is refused as the token check refuses
  // it, without its text; nothing is answered.
  std::ofstream(home_ + "/token") << "UNSENT\xe9n";
  r = sh("printf 'cr.eu-north1.tarvix.cloud\\n' | docker-credential-tarvix get");
  EXPECT_EQ(r.exitCode, 7) << r.err;
  EXPECT_EQ(r.err.rfind("Error: get auth data on the client: the token holds characters a request header cannot "
                        "carry\n",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(r.err.find("UNSENT"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(CredHelperE2E, SkopeoLogsInWithTheHelper) {
  ASSERT_TRUE(sfs::exists("/usr/bin/skopeo")) << "skopeo is installed by scripts/install-deps.sh";
  auto pki = fakecloud::GenerateTestPKI({.dnsNames = {kHost}, .ipAddresses = {}});
  ASSERT_TRUE(pki.ok());
  std::ofstream(home_ + "/ca.pem") << pki->caCertPEM;
  FakeRegistry registry(*pki);
  const int registryPort = registry.Port();
  Acceptor proxy([registryPort](int fd) { connectProxy(fd, registryPort); });

  ASSERT_EQ(sh("tarvix registry configure-helper").exitCode, 0);
  auto r = sh(std::string("skopeo list-tags docker://") + kHost + "/p/img", "",
              {{"HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(proxy.Port())},
               {"SSL_CERT_FILE", home_ + "/ca.pem"},
               {"XDG_RUNTIME_DIR", home_ + "/run"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"v1\""), std::string::npos) << r.out;
  EXPECT_GE(registry.Authorized(), 1);
}

}  // namespace
}  // namespace tarvix::registry
