// End-to-end tests of `iam get-access-token`: the real binary in an isolated
// home directory, every service sent to a fake cloud on loopback, and fakes
// of the metadata service, the identity federation and the browser opener.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "sdk/auth/exchange/jwt.h"
#include "sdk/auth/exchange/service_account.h"
#include "sdk/auth/filecache/token_cache.h"
#include "base/secrets/secret_registry.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"
#include "tarvix/iam/v1/profile_service.pb.h"
#include "tarvix/iam/v1/token_service.pb.h"
#include "testing/credfake/federation.h"
#include "testing/credfake/keys.h"
#include "testing/credfake/token_exchange.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/logfake/loopback_server.h"
#include "testing/process/process.h"
#include "testing/process/unprivileged.h"

namespace tarvix::get_access_token_e2e_test {
namespace {

namespace sfs = std::filesystem;
namespace pb = tarvix::iam::v1;
using testing::ProcessResult;

const char* const kProfileGet = "/tarvix.iam.v1.ProfileService/Get";
const char* const kExchange = "/tarvix.iam.v1.TokenExchangeService/Exchange";
const std::string kPrefix(tokensanitizer::kAccessTokenPrefix);

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A secret as is and as the hex of its bytes, with and without blanks, in
// either case.
std::vector<std::string> secretForms(const std::string& secret) {
  std::vector<std::string> forms = {secret};
  for (const char* digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
    std::string spaced;
    std::string joined;
    for (unsigned char c : secret) {
      const std::string pair = {digits[c >> 4], digits[c & 0xf]};
      spaced += (spaced.empty() ? "" : " ") + pair;
      joined += pair;
    }
    forms.push_back(spaced);
    forms.push_back(joined);
  }
  return forms;
}

// The line of text that holds position at.
std::string lineAt(const std::string& text, size_t at) {
  if (at >= text.size()) return "";
  const size_t begin = text.rfind('\n', at);
  const size_t start = begin == std::string::npos ? 0 : begin + 1;
  return text.substr(start, text.find('\n', at) - start);
}

int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class AccessTokenE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    sfs::create_directories(home_ + "/.tarvix");
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    tokens_.ServeOn(*cloud_);
  }
  void TearDown() override {
    cloud_.reset();
    testing::RemoveAll(home_);
  }

  void writeConfig(const std::string& yaml) {
    const std::string path = home_ + "/.tarvix/config.yaml";
    std::ofstream(path) << yaml;
    ::chmod(path.c_str(), 0600);
  }

  std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) {
    auto e = testing::IsolatedEnv(home_);
    e["ZORP_OVERRIDE_RESOLVERS"] = fakecloud::ResolverOverride(*cloud_);
    for (auto& [k, v] : extra) e[k] = v;
    return e;
  }

  ProcessResult run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    testing::ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = env(std::move(extra));
    return testing::RunProcess(testing::TarvixBinary(), opts);
  }

  ProcessResult getToken(std::map<std::string, std::string> extra = {}, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"iam", "get-access-token"};
    args.insert(args.end(), more.begin(), more.end());
    return run(args, std::move(extra));
  }

  // The authorization header of every profile check the cloud received.
  std::vector<std::string> checkedTokens() {
    std::vector<std::string> out;
    for (const auto& call : cloud_->CallsTo(kProfileGet)) out.push_back(call.Value("authorization"));
    return out;
  }

  std::string cacheFile() const { return home_ + "/.tarvix/credentials.yaml"; }

  // A service-account profile with a fresh key the token service knows.
  std::string serviceAccountProfile(const std::string& name, const std::string& account) {
    const auto key = credfake::GenerateRSAKey();
    const std::string kid = "key-" + account;
    tokens_.AddKey(kid, key.publicPEM);
    const std::string credsPath = home_ + "/" + account + ".json";
    std::ofstream(credsPath) << auth::MarshalServiceAccountCredentials(
        {"JWT", "RS256", key.privatePKCS8, kid, account, account}, false).value();
    return "  " + name + ":\n    endpoint: api.example\n    auth-type: service account\n"
           "    service-account-credentials-file-path: " + credsPath + "\n";
  }

  std::string home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  credfake::FakeTokenService tokens_{kPrefix};
};

TEST_F(AccessTokenE2E, StaticTokenFromTheEnvironment) {
  writeConfig("profiles:\n  dev:\n    auth-type: federation\n");
  const std::string token = kPrefix + "ENVTOKEN.SIG";
  auto r = getToken({{"TARVIX_IAM_TOKEN", token}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, token + "\n");
  EXPECT_EQ(r.err.find("token from TARVIX_IAM_TOKEN env is used"), std::string::npos) << "silenced in test mode";
  EXPECT_EQ(checkedTokens(), std::vector<std::string>{"Bearer " + token});

  auto loud = getToken({{"TARVIX_IAM_TOKEN", token}, {"TARVIX_CLI_TEST", "0"}});
  ASSERT_EQ(loud.exitCode, 0) << loud.err;
  EXPECT_NE(loud.err.find("token from TARVIX_IAM_TOKEN env is used"), std::string::npos) << loud.err;
}

TEST_F(AccessTokenE2E, Impersonation) {
  std::ofstream(home_ + "/token") << "own";
  writeConfig("profiles:\n  dev:\n    token-file: " + home_ + "/token\n"
              "    impersonate-service-account-id: serviceaccount-e00profile\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {"profile", {}, kPrefix + "IMP-serviceaccount-e00profile-for-own.SIG"},
      {"flag overrides the profile", {"-I", "serviceaccount-e00flag"}, kPrefix + "IMP-serviceaccount-e00flag-for-own.SIG"},
  };
  for (const Case& c : cases) {
    auto r = getToken({}, c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.want + "\n") << c.name;
    EXPECT_EQ(checkedTokens().back(), "Bearer " + c.want) << c.name;
  }
  EXPECT_FALSE(sfs::exists(cacheFile())) << "impersonated tokens stay in memory";
}

TEST_F(AccessTokenE2E, ProfileCompletion) {
  writeConfig("default: b\nprofiles:\n  a: {}\n  b: {}\n");
  auto r = run({"__complete", "iam", "get-access-token", "--profile", ""});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "a\nb\n:4\n");
}

TEST_F(AccessTokenE2E, TokenFileAndMetadataService) {
  std::ofstream(home_ + "/token") << kPrefix + "FILETOKEN.SIG\n";
  logfake::LoopbackServer metadata;
  metadata.server().Get("/v1/iam/sa/token", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Metadata") != "true") {
      res.status = 400;
      return;
    }
    res.set_content(R"({"access_token":")" + kPrefix + R"(VMTOKEN.SIG","expires_at":"2099-01-01T00:00:00Z"})",
                    "application/json");
  });
  ASSERT_FALSE(metadata.Start());
  writeConfig("default: file\nprofiles:\n  file:\n    token-file: ~/token\n  imds:\n    token-endpoint: " +
              metadata.URL() + "/v1/iam/sa/token\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string want;
  };
  const Case cases[] = {
      {"token file", {}, {}, kPrefix + "FILETOKEN.SIG"},
      {"metadata service", {"--profile", "imds"}, {}, kPrefix + "VMTOKEN.SIG"},
  };
  for (const Case& c : cases) {
    auto r = getToken(c.env, c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.want + "\n") << c.name;
  }
}

TEST_F(AccessTokenE2E, VirtualMachineWithoutAProfilesFile) {
  logfake::LoopbackServer metadata;
  metadata.server().Get("/v1/iam/sa/token", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"access_token":")" + kPrefix + R"(VM.SIG"})", "application/json");
  });
  ASSERT_FALSE(metadata.Start());
  auto r = getToken({{"TARVIX_TEST_METADATA_TOKEN_ENDPOINT", metadata.URL() + "/v1/iam/sa/token"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kPrefix + "VM.SIG\n");
  EXPECT_FALSE(sfs::exists(home_ + "/.tarvix/config.yaml"));

  auto missing = getToken();
  EXPECT_EQ(missing.exitCode, 4) << missing.err;
  EXPECT_NE(missing.err.find("missing configuration: "), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("To configure tarvix, run:\n\t$ tarvix profile create\n"), std::string::npos)
      << missing.err;
  EXPECT_EQ(missing.err.find("by hand"), std::string::npos) << missing.err;
  EXPECT_TRUE(missing.out.empty());
}

TEST_F(AccessTokenE2E, ProfileAndEndpointPrecedence) {
  std::string yaml = "default: b\nprofiles:\n";
  for (const char* name : {"a", "b", "c"}) {
    std::ofstream(home_ + "/" + name) << "token-" + std::string(name);
    yaml += std::string("  ") + name + ":\n    endpoint: " + name + ".example\n    token-file: " + home_ + "/" + name +
            "\n";
  }
  writeConfig(yaml);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string wantToken;
    std::string wantEndpoint;
  };
  const Case cases[] = {
      {"the file's default", {}, {}, "token-b", "b.example"},
      {"the environment", {}, {{"TARVIX_PROFILE", "c"}}, "token-c", "c.example"},
      {"the flag wins", {"-p", "a"}, {{"TARVIX_PROFILE", "c"}}, "token-a", "a.example"},
      {"endpoint from the environment", {}, {{"TARVIX_ENDPOINT", "env.example"}}, "token-b", "env.example"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--debug");
    auto r = getToken(c.env, args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.wantToken + "\n") << c.name;
    EXPECT_NE(r.err.find("endpoint=" + c.wantEndpoint), std::string::npos) << c.name << ": " << r.err;
  }
  struct Bad {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  };
  const Bad unknown[] = {
      {"flag", {"--profile", "zzz"}, {}},
      {"environment", {}, {{"TARVIX_PROFILE", "zzz"}}},
  };
  for (const Bad& c : unknown) {
    auto r = getToken(c.env, c.args);
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("get profile: unknown profile \"zzz\""), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("You can create a new profile:\n\t$ tarvix profile create" +
                         std::string(c.args.empty() ? "" : " zzz") +
                         "\nor activate an existing one:\n\t$ tarvix profile activate a\n"
                         "\t$ tarvix profile activate b\n\t$ tarvix profile activate c\n"),
              std::string::npos)
        << c.name << ": " << r.err;
  }
}

TEST_F(AccessTokenE2E, ServiceAccountTokenIsCached) {
  writeConfig("profiles:\n" + serviceAccountProfile("sa", "serviceaccount-e00one"));
  auto first = getToken();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out.rfind(kPrefix + "SA-serviceaccount-e00one-1.SIGNATURE", 0), 0u) << first.out;
  EXPECT_TRUE(tokens_.Problems().empty()) << tokens_.Problems().front();
  auto second = getToken();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(tokens_.Calls(), 1) << "the second run takes the token from the cache";
  EXPECT_EQ(modeOf(cacheFile()), 0600);
  auto entries = auth::UnmarshalCacheContents(readFile(cacheFile()));
  ASSERT_TRUE(entries.ok());
  EXPECT_TRUE(entries->count("service-account/serviceaccount-e00one/key-serviceaccount-e00one"));
  for (const auto& call : cloud_->CallsTo(kExchange)) {
    EXPECT_TRUE(call.Value("authorization").empty()) << "the exchange carries no token of its own";
  }
}

// A token cache with a second name (a hard link) keeps it: each new token
// is written in place, under the lock the cache holds, so both names show
// every profile's token and the next run takes it from the file.
TEST_F(AccessTokenE2E, ACacheWithASecondNameKeepsIt) {
  writeConfig("profiles:\n" + serviceAccountProfile("a", "serviceaccount-e00a") +
              serviceAccountProfile("b", "serviceaccount-e00b"));
  std::ofstream(cacheFile()) << "tokens: {}\n";
  const std::string second = home_ + "/second.yaml";
  sfs::create_hard_link(cacheFile(), second);
  for (const char* profile : {"a", "b"}) {
    auto r = getToken({}, {"--profile", profile});
    ASSERT_EQ(r.exitCode, 0) << profile << ": " << r.err;
    EXPECT_EQ(r.err, "") << profile;
  }
  EXPECT_EQ(sfs::hard_link_count(cacheFile()), 2u);
  EXPECT_EQ(readFile(second), readFile(cacheFile()));
  auto entries = auth::UnmarshalCacheContents(readFile(second));
  ASSERT_TRUE(entries.ok()) << readFile(second);
  for (const char* account : {"serviceaccount-e00a", "serviceaccount-e00b"}) {
    const auto it = entries->find(std::string("service-account/") + account + "/key-" + account);
    ASSERT_NE(it, entries->end()) << account << " in\n" << readFile(second);
    EXPECT_EQ(it->second.Token.rfind(kPrefix + "SA-" + account + "-", 0), 0u) << it->second.Token;
  }
  for (const char* profile : {"a", "b"}) EXPECT_EQ(getToken({}, {"--profile", profile}).exitCode, 0);
  EXPECT_EQ(tokens_.Calls(), 2) << "the later runs take the tokens from the file";
  EXPECT_EQ(modeOf(second), 0600);
  std::vector<std::string> names;
  for (const auto& e : sfs::directory_iterator(home_ + "/.tarvix")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.yaml", "credentials.yaml", "logs"}))
      << "nothing of the saves left";
}

// A token cache that its user may read but not write still serves: its
// token while it is valid, else a new one, which is used though it cannot
// be kept (the log says so at error level, and the file stays as it was).
// One that cannot be read stops the run before a token is asked for. As a
// user without root, who may not write every file.
TEST_F(AccessTokenE2E, ACacheItsUserMayNotWrite) {
  const testing::TestUser user = testing::UnprivilegedUser();
  const std::string account = "serviceaccount-e00ro";
  const std::string entry = "service-account/" + account + "/key-" + account;
  writeConfig("profiles:\n" + serviceAccountProfile("sa", account));
  const std::string valid = "tokens:\n  " + entry + ":\n    token: " + kPrefix + "CACHED.SIG\n    expires_at: " +
                            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count() +
                                           3600) +
                            "\n";
  const std::string expired = "tokens:\n  " + entry + ":\n    token: " + kPrefix + "OLD.SIG\n    expires_at: 1000\n";
  struct Case {
    const char* name;
    int mode;
    std::string cache;
    int exitCode;
    std::string out;  // the start of standard output, or of the error
    int exchanges;    // the token service's calls
  };
  const Case cases[] = {
      {"read only, a valid token", 0400, valid, 0, kPrefix + "CACHED.SIG\n", 0},
      {"read only, an expired token", 0400, expired, 0, kPrefix + "SA-" + account + "-", 1},
      {"no rights", 0000, valid, 4, "Error: ", 0},
      {"write only", 0200, valid, 4, "Error: ", 0},
  };
  int calls = 0;
  for (const Case& c : cases) {
    sfs::remove_all(home_ + "/.tarvix/logs");
    std::ofstream(cacheFile()) << c.cache;
    if (const std::string why = testing::GiveTo(user, home_); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(cacheFile().c_str(), static_cast<mode_t>(c.mode)), 0);
    testing::ProcessOptions opts;
    opts.args = {"iam", "get-access-token"};
    opts.env = env();
    auto r = testing::RunProcessAs(user, testing::TarvixBinary(), opts);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    const std::string& shown = c.exitCode == 0 ? r.out : r.err;
    EXPECT_EQ(shown.substr(0, c.out.size()), c.out) << c.name << ": " << shown;
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("get from cache: lock cache file: open " + cacheFile() + ": Permission denied"),
                std::string::npos)
          << c.name << ": " << r.err;
    }
    calls += c.exchanges;
    EXPECT_EQ(tokens_.Calls(), calls) << c.name;
    ::chmod(cacheFile().c_str(), 0600);
    EXPECT_EQ(readFile(cacheFile()), c.cache) << c.name << ": the file stays as it was";
    std::string log;
    if (sfs::exists(home_ + "/.tarvix/logs")) {
      for (const auto& e : sfs::directory_iterator(home_ + "/.tarvix/logs")) log += readFile(e.path());
    }
    const size_t failed = log.find("failed to save token to cache");
    EXPECT_EQ(failed != std::string::npos, c.exchanges == 1) << c.name << ":\n" << log;
    if (failed != std::string::npos) {
      EXPECT_NE(lineAt(log, failed).find("ERROR"), std::string::npos) << lineAt(log, failed);
      EXPECT_NE(lineAt(log, failed).find("Permission denied"), std::string::npos) << lineAt(log, failed);
    }
  }
}

TEST_F(AccessTokenE2E, BrowserSignInThenCache) {
  credfake::FakeFederation federation;
  federation.SetToken(kPrefix + "FEDTOKEN.SIG", 3600);
  writeConfig("profiles:\n  me:\n    auth-type: federation\n    federation-endpoint: " + federation.URL() +
              "\n    federation-id: fed-e00one\n");
  const std::string bin = home_ + "/bin";
  sfs::create_directories(bin);
  sfs::create_symlink(std::string(TARVIX_BINARY_DIR) + "/tarvix_fake_browser", bin + "/xdg-open");
  sfs::create_symlink(std::string(TARVIX_BINARY_DIR) + "/tarvix_fake_browser", bin + "/open");
  const std::map<std::string, std::string> withBrowser = {{"PATH", bin + ":/usr/bin:/bin"}};

  auto first = getToken(withBrowser);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, kPrefix + "FEDTOKEN.SIG\n");
  EXPECT_NE(first.err.find("Switch to your browser to complete the authentication process."), std::string::npos)
      << first.err;
  EXPECT_TRUE(federation.Problems().empty()) << federation.Problems().front();
  EXPECT_EQ(federation.authorizeCalls(), 1);
  EXPECT_EQ(federation.tokenCalls(), 1);
  EXPECT_EQ(federation.LastAuthorizeParams()["client_id"], "tarvix-cli");

  auto second = getToken(withBrowser);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(federation.authorizeCalls(), 1) << "no second sign-in";
  auto entries = auth::UnmarshalCacheContents(readFile(cacheFile()));
  ASSERT_TRUE(entries.ok());
  EXPECT_TRUE(entries->count("federation/" + federation.URL() + "/fed-e00one/me"));
}

TEST_F(AccessTokenE2E, ParallelRunsKeepEveryProfilesToken) {
  constexpr int kProfiles = 4;
  constexpr int kRuns = 20;
  std::string yaml = "profiles:\n";
  std::vector<std::string> accounts;
  for (int i = 0; i < kProfiles; ++i) {
    accounts.push_back("serviceaccount-e00p" + std::to_string(i));
    yaml += serviceAccountProfile("p" + std::to_string(i), accounts.back());
  }
  writeConfig(yaml);
  // Every profile's cached token is about to expire: the runs renew them all
  // at once.
  std::string cache = "tokens:\n";
  for (const auto& a : accounts) {
    cache += "  service-account/" + a + "/key-" + a + ":\n    token: old\n    expires_at: 1000\n";
  }
  std::ofstream(cacheFile()) << cache;
  std::vector<ProcessResult> results(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] { results[i] = getToken({}, {"--profile", "p" + std::to_string(i % kProfiles)}); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kRuns; ++i) {
    ASSERT_EQ(results[i].exitCode, 0) << i << ": " << results[i].err;
    EXPECT_EQ(results[i].out.rfind(kPrefix + "SA-" + accounts[i % kProfiles] + "-", 0), 0u) << results[i].out;
  }
  auto entries = auth::UnmarshalCacheContents(readFile(cacheFile()));
  ASSERT_TRUE(entries.ok()) << readFile(cacheFile());
  ASSERT_EQ(entries->size(), static_cast<size_t>(kProfiles)) << readFile(cacheFile());
  for (const auto& a : accounts) {
    const auto& token = entries->at("service-account/" + a + "/key-" + a);
    EXPECT_EQ(token.Token.rfind(kPrefix + "SA-" + a + "-", 0), 0u) << a;
    EXPECT_FALSE(token.IsExpired()) << a;
  }
  EXPECT_EQ(modeOf(cacheFile()), 0600);
}

TEST_F(AccessTokenE2E, DamagedCacheIsReplaced) {
  writeConfig("profiles:\n" + serviceAccountProfile("sa", "serviceaccount-e00dmg"));
  const std::string damaged[] = {std::string("\x00\x01garbage: [", 11), "tokens:\n    service-account/x:\n        tok"};
  for (const auto& content : damaged) {
    std::ofstream(cacheFile()) << content;
    auto r = getToken();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind(kPrefix + "SA-serviceaccount-e00dmg-", 0), 0u);
    auto entries = auth::UnmarshalCacheContents(readFile(cacheFile()));
    ASSERT_TRUE(entries.ok()) << readFile(cacheFile());
    EXPECT_EQ(entries->size(), 1u);
  }
}

TEST_F(AccessTokenE2E, TokensNeverReachLogsWhole) {
  writeConfig("profiles:\n" + serviceAccountProfile("sa", "serviceaccount-e00log"));
  auto r = getToken({}, {"--debug"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string token = r.out.substr(0, r.out.size() - 1);
  ASSERT_EQ(token.rfind(kPrefix, 0), 0u);
  const std::string signature = token.substr(token.find('.'));
  EXPECT_EQ(r.err.find(token), std::string::npos) << "--debug output holds the token";
  const std::string sanitized = token.substr(0, token.find('.')) + ".**";
  EXPECT_NE(r.err.find(sanitized), std::string::npos) << "tokens are logged in their sanitised form\n" << r.err;
  auto second = getToken({}, {"--debug"});
  EXPECT_EQ(second.err.find(token), std::string::npos) << "a token read from the cache is not shown either";
  int logs = 0;
  for (const auto& entry : sfs::directory_iterator(home_ + "/.tarvix/logs")) {
    const std::string text = readFile(entry.path().string());
    EXPECT_EQ(text.find(token), std::string::npos) << entry.path();
    EXPECT_EQ(text.find(signature), std::string::npos) << entry.path();
    ++logs;
  }
  EXPECT_EQ(logs, 2);
}

// Whatever gRPC traces (metadata and wire bytes as hex dumps among them),
// neither the log file nor standard error shows a token the run sent or
// received, or the assertion it signed: not as text, not as hex with or
// without blanks in either case, not joined to the bytes around it; in
// plaintext and over TLS, whose decrypted bytes gRPC traces too.
TEST_F(AccessTokenE2E, GRPCTracesShowNoSecret) {
  auto startedTLS = fakecloud::FakeCloud::Start();
  ASSERT_TRUE(startedTLS.ok()) << startedTLS.error().Message();
  std::unique_ptr<fakecloud::FakeCloud> tls = std::move(startedTLS).value();
  tls->SetHandler(kProfileGet, [](const google::protobuf::Message&, google::protobuf::Message& response) {
    dynamic_cast<pb::GetProfileResponse&>(response).mutable_service_account_profile();
    return grpc::Status::OK;
  });
  tokens_.ServeOn(*tls);
  const std::string caFile = home_ + "/ca.pem";
  std::ofstream(caFile) << tls->CACertPEM();

  writeConfig("profiles:\n" + serviceAccountProfile("sa", "serviceaccount-e00trace") +
              "  static:\n    auth-type: federation\n");
  const std::string staticToken = kPrefix + "STATICTRACE.STATICSIGNATURE";
  const std::string logDir = home_ + "/.tarvix/logs";
  const std::map<std::string, std::string> plaintext = {{"GRPC_TRACE", "all"}, {"GRPC_VERBOSITY", "DEBUG"}};
  std::map<std::string, std::string> overTLS = plaintext;
  overTLS["ZORP_OVERRIDE_RESOLVERS"] = "*=" + tls->Address();
  overTLS["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = caFile;
  struct Transport {
    const char* name;
    std::map<std::string, std::string> env;
  };
  const Transport transports[] = {{"plaintext", plaintext}, {"TLS", overTLS}};
  struct Credentials {
    const char* name;
    const char* profile;
    std::map<std::string, std::string> env;
  };
  const Credentials credentials[] = {{"static token", "static", {{"TARVIX_IAM_TOKEN", staticToken}}},
                                     {"service account", "sa", {}}};
  for (const Transport& transport : transports) {
    for (const Credentials& creds : credentials) {
      for (const bool debug : {false, true}) {
        SCOPED_TRACE(std::string(creds.name) + ", " + transport.name + (debug ? ", --debug" : ""));
        std::map<std::string, std::string> env = transport.env;
        env.insert(creds.env.begin(), creds.env.end());
        std::vector<std::string> args = {"-p", creds.profile};
        if (debug) args.push_back("--debug");
        sfs::remove_all(logDir);
        // Without a cached token every service-account run exchanges one.
        sfs::remove(cacheFile());
        cloud_->ClearJournal();
        tls->ClearJournal();
        auto r = getToken(env, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The token the run sent, which it prints.
        const std::string used = r.out.substr(0, r.out.size() - 1);
        std::vector<std::string> secrets = {staticToken, used};
        for (const fakecloud::FakeCloud* cloud : {cloud_.get(), tls.get()}) {
          for (const auto& call : cloud->CallsTo(kExchange)) {
            pb::ExchangeTokenRequest request;
            ASSERT_TRUE(request.ParseFromString(call.requestBytes));
            secrets.push_back(request.subject_token());
          }
        }
        std::string log;
        for (const auto& entry : sfs::directory_iterator(logDir)) log += readFile(entry.path().string());
        EXPECT_NE(log.find(" bytes not logged]"), std::string::npos) << "no dump was left out";
        // The rest of gRPC's lines still say what went out; the token the
        // run holds is hidden whole.
        EXPECT_NE(log.find("HDR:CLI:authorization: Bearer **HIDDEN**"), std::string::npos);
        for (const std::string& secret : secrets) {
          for (const std::string& form : secretForms(secret)) {
            for (const auto& [where, text] : {std::pair{"log file", &log}, std::pair{"standard error", &r.err}}) {
              const size_t at = text->find(form);
              EXPECT_EQ(at, std::string::npos) << "the " << where << " shows " << form << " in\n" << lineAt(*text, at);
            }
          }
        }
      }
    }
  }
}

TEST_F(AccessTokenE2E, ExitCodes) {
  std::ofstream(home_ + "/token") << "tok";
  writeConfig("profiles:\n" + serviceAccountProfile("sa", "serviceaccount-e00exit") +
              "  missingfile:\n    token-file: " + home_ + "/none\n"
              "  insecure:\n    auth-type: federation\n    federation-endpoint: http://auth.example.com\n"
              "  static:\n    token-file: " + home_ + "/token\n");
  {
    SCOPED_TRACE("the profile check is refused");
    cloud_->InjectFault(kProfileGet, fakecloud::Fault{grpc::StatusCode::UNAUTHENTICATED, "expired"});
    auto r = getToken({{"TARVIX_IAM_TOKEN", "expired-token"}}, {"-p", "static"});
    EXPECT_EQ(r.exitCode, 7) << r.err;
    EXPECT_NE(r.err.find("The TARVIX_IAM_TOKEN environment variable likely contains an expired token."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
    cloud_->ClearFaults();
  }
  {
    SCOPED_TRACE("the exchange is refused");
    cloud_->InjectFault(kExchange, fakecloud::Fault{grpc::StatusCode::PERMISSION_DENIED, "no"});
    auto r = getToken({}, {"-p", "sa"});
    EXPECT_EQ(r.exitCode, 7) << r.err;
    EXPECT_NE(r.err.find("exchange token: "), std::string::npos) << r.err;
    cloud_->ClearFaults();
  }
  {
    SCOPED_TRACE("a missing token file is a configuration failure");
    auto r = getToken({}, {"-p", "missingfile"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("read file: "), std::string::npos) << r.err;
  }
  {
    SCOPED_TRACE("a plain-http federation off loopback is refused");
    auto r = getToken({}, {"-p", "insecure", "--no-browser"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("only https is allowed"), std::string::npos) << r.err;
  }
}

// The profiles file and the token cache are files the CLI finds by itself:
// a FIFO in place of either fails the run at once instead of holding it.
// A profiles file the user names with --config is read as it is, a pipe
// included.
TEST_F(AccessTokenE2E, FIFOsInPlaceOfTheCLIsOwnFilesAreRefused) {
  const std::string profiles = "profiles:\n" + serviceAccountProfile("sa", "serviceaccount-e00fifo");
  const std::string config = home_ + "/.tarvix/config.yaml";
  struct Case {
    std::string name;
    std::string fifo;
    int exitCode;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"the token cache", cacheFile(), 4, "lock cache file: open " + cacheFile() + ": not a regular file"},
      {"the profiles file", config, 4, "read " + config + ": not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sfs::remove(cacheFile());
    writeConfig(profiles);
    sfs::remove(c.fifo);
    ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
    auto r = getToken();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    sfs::remove(c.fifo);
  }

  const std::string named = home_ + "/named-fifo";
  ASSERT_EQ(::mkfifo(named.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(named) << profiles; });
  auto r = getToken({}, {"--config", named, "-p", "sa"});
  writer.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind(kPrefix + "SA-serviceaccount-e00fifo-", 0), 0u) << r.out;
}

// Every piece of secret of at least this many bytes: an excerpt of the text
// shows part of a token or a key, not always the whole.
std::vector<std::string> piecesOf(const std::string& secret, size_t size = 6) {
  std::vector<std::string> out;
  for (size_t i = 0; i + size <= secret.size(); ++i) out.push_back(secret.substr(i, size));
  return out;
}

// Which pieces stand in standard error or a log file of the run.
std::vector<std::string> shownPieces(const std::string& home, const std::string& err,
                                     const std::vector<std::string>& pieces) {
  std::vector<std::string> texts = {err};
  if (sfs::exists(home + "/.tarvix/logs")) {
    for (const auto& entry : sfs::directory_iterator(home + "/.tarvix/logs")) texts.push_back(readFile(entry.path()));
  }
  std::vector<std::string> shown;
  for (const std::string& piece : pieces) {
    for (const std::string& text : texts) {
      if (text.find(piece) != std::string::npos) {
        shown.push_back(piece);
        break;
      }
    }
  }
  return shown;
}

// A JSON text from outside that does not parse is refused by its place,
// whoever reads it: the reader's excerpt, which starts at the last token
// it read, would show the private key or the token being read.
TEST_F(AccessTokenE2E, TextsThatAreNotJSONAreRefusedWithoutTheirSecret) {
  const std::string secret = "SECRETq7Zx9Wv2Lm4Np8Rt3Ks";
  const std::string bin = home_ + "/bin";
  sfs::create_directories(bin);
  sfs::create_symlink(std::string(TARVIX_BINARY_DIR) + "/tarvix_fake_browser", bin + "/xdg-open");
  credfake::FakeFederation federation;
  std::mutex mu;
  std::string metadataBody;
  logfake::LoopbackServer metadata;
  metadata.server().Get("/token", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mu);
    res.set_content(metadataBody, "application/json");
  });
  ASSERT_FALSE(metadata.Start());
  const std::string credsPath = home_ + "/creds.json";
  writeConfig("default: vm\nprofiles:\n"
              "  sa:\n    endpoint: api.example\n    auth-type: service account\n"
              "    service-account-credentials-file-path: " + credsPath + "\n"
              "  vm:\n    token-endpoint: " + metadata.URL() + "/token\n"
              "  me:\n    auth-type: federation\n    federation-endpoint: " + federation.URL() + "\n");

  struct Reader {
    const char* name;
    std::string before;  // the text before the quoted secret
    std::string after;   // and after it
    std::function<void(const std::string&)> serve;
    std::vector<std::string> args;
    std::string wantErr;
  };
  const Reader readers[] = {
      {"service-account credentials file",
       R"({"subject-credentials": {"type": "JWT", "alg": "RS256", "private-key": )",
       R"(, "kid": "k", "iss": "serviceaccount-e00x", "sub": "serviceaccount-e00x"}})",
       [&](const std::string& text) { std::ofstream(credsPath, std::ios::trunc) << text; },
       {"iam", "get-access-token", "--profile", "sa"}, "parse service account creds: line 1, column "},
      {"metadata-service token response", R"({"access_token": )", R"(, "expires_at": "2099-01-01T00:00:00Z"})",
       [&](const std::string& text) {
         std::lock_guard lock(mu);
         metadataBody = text;
       },
       {"iam", "get-access-token", "--profile", "vm"}, "decode IMDS token response: line 1, column "},
      {"federation token response", R"({"access_token": )", R"(, "expires_in": 3600})",
       [&](const std::string& text) { federation.SetTokenFailure(200, text); },
       {"iam", "get-access-token", "--profile", "me"}, "decode token endpoint response: line 1, column "},
      {"Docker configuration", R"({"auths": {"cr.other.example": {"auth": )", R"(}}, "credHelpers": {}})",
       [&](const std::string& text) {
         sfs::create_directories(home_ + "/.docker");
         std::ofstream(home_ + "/.docker/config.json", std::ios::trunc) << text;
       },
       {"registry", "configure-helper"}, "config is malformed " + home_ + "/.docker/config.json - line 1, column "},
  };
  struct Fault {
    const char* name;
    std::function<std::string(const Reader&)> text;
  };
  const std::string head = secret.substr(0, 12);
  const std::string tail = secret.substr(12);
  const Fault faults[] = {
      {"cut inside the string", [&](const Reader& r) { return r.before + "\"" + head; }},
      {"cut after a key", [&](const Reader& r) { return r.before + "\"" + secret + "\", \"next\""; }},
      {"a control character", [&](const Reader& r) { return r.before + "\"" + head + "\x01" + tail + "\"" + r.after; }},
      {"a raw line break", [&](const Reader& r) { return r.before + "\"" + head + "\n" + tail + "\"" + r.after; }},
  };
  for (const Reader& reader : readers) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(reader.name) + ", " + fault.name);
      sfs::remove_all(home_ + "/.tarvix/logs");
      reader.serve(fault.text(reader));
      auto r = run(reader.args, {{"PATH", bin + ":/usr/bin:/bin"}});
      EXPECT_NE(r.exitCode, 0) << r.err;
      EXPECT_NE(r.err.find(reader.wantErr), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
      const auto shown = shownPieces(home_, r.err, piecesOf(secret));
      EXPECT_TRUE(shown.empty()) << "\"" << shown.front() << "\" is shown:\n" << r.err;
    }
  }
}

// A token endpoint that quotes the posted form in its refusal shows neither
// the authorization code nor the PKCE verifier: together they redeem the
// sign-in.
TEST_F(AccessTokenE2E, SignInSecretsInARefusalAreHidden) {
  credfake::FakeFederation federation;
  federation.SetTokenFailureEchoingForm(400);
  writeConfig("profiles:\n  me:\n    auth-type: federation\n    federation-endpoint: " + federation.URL() + "\n");
  const std::string bin = home_ + "/bin";
  sfs::create_directories(bin);
  sfs::create_symlink(std::string(TARVIX_BINARY_DIR) + "/tarvix_fake_browser", bin + "/xdg-open");
  auto r = getToken({{"PATH", bin + ":/usr/bin:/bin"}});
  EXPECT_NE(r.exitCode, 0);
  const std::string hidden(secrets::kHiddenSecret);
  EXPECT_NE(r.err.find("token endpoint answered HTTP 400: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("&code=" + hidden + "&code_verifier=" + hidden + "&"), std::string::npos) << r.err;
  auto form = federation.LastTokenForm();
  ASSERT_FALSE(form["code"].empty());
  ASSERT_GE(form["code_verifier"].size(), 32u);
  const auto shown = shownPieces(home_, r.err, {form["code"], form["code_verifier"]});
  EXPECT_TRUE(shown.empty()) << "\"" << shown.front() << "\" is shown:\n" << r.err;
  EXPECT_NE(r.err.find("grant_type=authorization_code"), std::string::npos) << "the rest of the echo stays\n" << r.err;
}

// The impersonation exchange is a call of the invocation like any other: it
// names the invocation's trace and command, has an idempotency key of its
// own, and its failure's report names the trace the exchange was given.
TEST_F(AccessTokenE2E, ImpersonationExchangeCarriesTheInvocationsContext) {
  std::ofstream(home_ + "/token") << "own-token-text";
  writeConfig("profiles:\n  dev:\n    token-file: " + home_ + "/token\n"
              "    impersonate-service-account-id: serviceaccount-e00ctx\n");
  auto r = getToken();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto exchanges = cloud_->CallsTo(kExchange);
  const auto checks = cloud_->CallsTo(kProfileGet);
  ASSERT_EQ(exchanges.size(), 1u);
  ASSERT_EQ(checks.size(), 1u);
  for (const char* key : {"traceparent", "x-tarvix-cli-command"}) {
    EXPECT_FALSE(exchanges[0].Value(key).empty()) << key;
    EXPECT_EQ(exchanges[0].Value(key), checks[0].Value(key)) << key;
  }
  EXPECT_FALSE(exchanges[0].Value("x-idempotency-key").empty());
  EXPECT_NE(exchanges[0].Value("x-idempotency-key"), checks[0].Value("x-idempotency-key"));
  EXPECT_TRUE(exchanges[0].Value("authorization").empty()) << "the exchange carries no token of its own";

  fakecloud::Fault refused;
  refused.code = grpc::StatusCode::PERMISSION_DENIED;
  refused.message = "not allowed to act for this account";
  refused.initialMetadata = {{"x-request-id", "req-of-the-exchange"}, {"x-trace-id", "trace-of-the-exchange"}};
  cloud_->InjectFault(kExchange, refused);
  auto failed = getToken();
  EXPECT_NE(failed.exitCode, 0);
  EXPECT_NE(failed.err.find("not allowed to act for this account"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("trace-of-the-exchange"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("req-of-the-exchange"), std::string::npos) << failed.err;
}

// An actor token refused by the impersonation exchange is dropped from the
// cache file and the exchange is tried once more with a new one.
TEST_F(AccessTokenE2E, ImpersonationRetriesWithANewActorToken) {
  writeConfig("profiles:\n" + serviceAccountProfile("sa", "serviceaccount-e00actor") +
              "    impersonate-service-account-id: serviceaccount-e00imp\n");
  fakecloud::Fault served;  // the service account's own exchange
  served.times = 1;
  fakecloud::Fault refused;
  refused.code = grpc::StatusCode::UNAUTHENTICATED;
  refused.message = "actor token refused";
  refused.times = 1;
  cloud_->InjectFault(kExchange, served);
  cloud_->InjectFault(kExchange, refused);
  auto r = getToken();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> actors;
  for (const auto& call : cloud_->CallsTo(kExchange)) {
    const auto request = nlohmann::json::parse(call.requestJSON, nullptr, false);
    if (request.is_object() && request.contains("actor_token")) actors.push_back(request["actor_token"]);
  }
  ASSERT_EQ(actors.size(), 2u) << "one retry";
  EXPECT_NE(actors[0], actors[1]) << "the retry sends a new actor token";
  EXPECT_EQ(r.out, kPrefix + "IMP-serviceaccount-e00imp-for-" + actors[1] + ".SIG\n");
  const std::string cache = readFile(cacheFile());
  EXPECT_EQ(cache.find(actors[0]), std::string::npos) << "the refused token is dropped\n" << cache;
  EXPECT_NE(cache.find(actors[1]), std::string::npos) << cache;
}

}  // namespace
}  // namespace tarvix::get_access_token_e2e_test
