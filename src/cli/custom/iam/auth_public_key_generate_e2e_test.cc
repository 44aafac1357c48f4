// End-to-end tests of `iam auth-public-key generate`: the real binary against
// the fake cloud, the key checked with the openssl command, and a round trip
// through a profile that signs in with the written credentials.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "sdk/proto/tokensanitizer/tokensanitizer.h"
#include "tarvix/iam/v1/auth_public_key.pb.h"
#include "tarvix/iam/v1/service_account.pb.h"
#include "testing/credfake/token_exchange.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/fakecloud/store.h"
#include "testing/process/cli_home.h"
#include "testing/process/process.h"
#include "testing/process/unprivileged.h"

namespace tarvix {
namespace {

namespace pb = ::tarvix::iam::v1;
using json = nlohmann::json;
using testing::CLIHome;

const char* const kGetAccount = "/tarvix.iam.v1.ServiceAccountService/Get";
const char* const kCreateKey = "/tarvix.iam.v1.AuthPublicKeyService/Create";
const char* const kAccount = "serviceaccount-e00robot";
const std::string kPrefix(tokensanitizer::kAccessTokenPrefix);

// Runs a shell command line; its standard output and exit status.
testing::ProcessResult shell(const std::string& line, const std::string& input = "") {
  testing::ProcessOptions opts;
  opts.args = {"-c", line};
  opts.stdinData = input;
  return testing::RunProcess("/bin/sh", opts);
}

std::vector<std::string> concatArgs(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class GenerateE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    tokens_.ServeOn(*cloud_);
    pb::ServiceAccount account;
    account.mutable_metadata()->set_id(kAccount);
    account.mutable_metadata()->set_parent_id("project-e00home");
    cloud_->State().AddResource(account);
    home_.writeConfig("profiles:\n  dev:\n    endpoint: api.example\n");
    home_.env["ZORP_OVERRIDE_RESOLVERS"] = fakecloud::ResolverOverride(*cloud_);
    home_.env["TARVIX_IAM_TOKEN"] = kPrefix + "STATIC.SIG";
    out_ = home_.path() + "/creds.json";
  }

  // The request of the one call to method, as JSON.
  json request(const char* method) const {
    auto calls = cloud_->CallsTo(method);
    EXPECT_EQ(calls.size(), 1u) << method;
    return calls.empty() ? json() : json::parse(calls[0].requestJSON);
  }

  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  credfake::FakeTokenService tokens_{kPrefix};
  std::string out_;
};

TEST_F(GenerateE2E, CredentialsDocument) {
  auto r = home_.run({"iam", "auth-public-key", "generate", "--service-account-id", kAccount, "--output", out_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(CLIHome::modeOf(out_), 0600);

  std::vector<std::string> methods;
  for (const auto& call : cloud_->Calls()) {
    if (call.method.find("OperationService") == std::string::npos) methods.push_back(call.method);
  }
  EXPECT_EQ(methods, (std::vector<std::string>{kGetAccount, kCreateKey})) << "the parent is looked up first";
  EXPECT_EQ(request(kGetAccount), json({{"id", kAccount}}));
  const json create = request(kCreateKey);
  EXPECT_EQ(create["metadata"], json({{"parent_id", "project-e00home"}})) << create;
  EXPECT_EQ(create["spec"]["account"], json({{"service_account", {{"id", kAccount}}}})) << create;
  EXPECT_FALSE(create["spec"].contains("expires_at")) << "no expiry without the flag";

  const std::string text = CLIHome::read(out_);
  ASSERT_NE(text.back(), '\n') << "no line break after the document";
  const auto doc = nlohmann::ordered_json::parse(text);
  const auto& creds = doc["subject-credentials"];
  std::vector<std::string> keys;
  for (const auto& [k, _] : creds.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "alg", "private-key", "kid", "iss", "sub"}));
  EXPECT_EQ(creds["type"], "JWT");
  EXPECT_EQ(creds["alg"], "RS256");
  EXPECT_EQ(creds["iss"], kAccount);
  EXPECT_EQ(creds["sub"], kAccount);
  const auto stored = cloud_->State().ResourceIDs("tarvix.iam.v1.AuthPublicKey");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(creds["kid"], stored[0]) << "the ID of the finished operation's resource";

  // The key: sound, 4096 bits, and its public half is what was registered.
  const std::string key = creds["private-key"];
  CLIHome::write(home_.path() + "/key.pem", key);
  auto check = shell("openssl pkey -in '" + home_.path() + "/key.pem' -check -noout -text");
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("Private-Key: (4096 bit"), std::string::npos) << check.out.substr(0, 200);
  auto pub = shell("openssl pkey -in '" + home_.path() + "/key.pem' -pubout");
  ASSERT_EQ(pub.exitCode, 0) << pub.err;
  EXPECT_EQ(create["spec"]["data"], pub.out);
  EXPECT_EQ(key.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << "PKCS #8";
}

TEST_F(GenerateE2E, ParentFlagExpiryAndPEM) {
  CLIHome::write(out_, "an older, longer document that the new key replaces");
  ::chmod(out_.c_str(), 0644);
  auto r = home_.run({"iam", "auth-public-key", "generate", "--service-account-id", kAccount, "--output", out_,
                      "--parent-id", "project-e00other", "--output-format", "pem", "--expires-at",
                      "2030-01-02T03:04:05+01:00"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(cloud_->CallsTo(kGetAccount).empty()) << "no lookup with --parent-id";
  const json create = request(kCreateKey);
  EXPECT_EQ(create["metadata"]["parent_id"], "project-e00other");
  EXPECT_EQ(create["spec"]["expires_at"], "2030-01-02T02:04:05Z");
  const std::string pem = CLIHome::read(out_);
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << pem;
  EXPECT_EQ(pem.find("PUBLIC KEY"), std::string::npos);
  EXPECT_EQ(pem.substr(pem.size() - 26), "-----END PRIVATE KEY-----\n");
  EXPECT_EQ(CLIHome::modeOf(out_), 0600) << "the replaced file is the owner's alone";
}

// As a user without root's rights, for whom a file's mode counts.
class GenerateAsUser : public GenerateE2E {
 protected:
  void SetUp() override {
    GenerateE2E::SetUp();
    user_ = testing::UnprivilegedUser();
  }
  testing::TestUser user_{};
};

// The output is opened first: a path where nothing stood is left empty
// (0600) by a later failure; an existing file is replaced only once the key
// is registered, so a refusal leaves it whole; a folder fails with the open
// error, a link or a pipe is refused before anything is made.
TEST_F(GenerateAsUser, AFailureLeavesANewOutputEmptyAndAnOldOneWhole) {
  const std::string dir = home_.path() + "/dir", link = home_.path() + "/link", fifo = home_.path() + "/fifo";
  const std::string elsewhere = home_.path() + "/elsewhere";
  fakecloud::Fault refused;
  refused.code = grpc::StatusCode::PERMISSION_DENIED;
  refused.message = "not yours";
  refused.times = 1;
  enum Before { kNothing, kOldFile, kReadOnlyFile, kFolder, kLink, kFIFO };
  struct Case {
    const char* name;
    Before before;
    std::vector<std::string> flags;
    int exitCode;
    std::string message;
    bool fault = false;
  };
  const std::string notRegular = "\" is not a regular file\n";
  const Case cases[] = {
      {"format in upper case", kNothing, {"--output", out_, "--output-format", "PEM"}, 1,
       "Error: unknown output format: PEM\n"},
      {"registration refused", kNothing, {"--output", out_}, 15, "Error: public key upload failed: ", true},
      {"registration refused, over a credential", kOldFile, {"--output", out_}, 15,
       "Error: public key upload failed: ", true},
      {"format in upper case, over a credential", kOldFile, {"--output", out_, "--output-format", "PEM"}, 1,
       "Error: unknown output format: PEM\n"},
      {"a file its user may not write", kReadOnlyFile, {"--output", out_}, 1,
       "Error: open " + out_ + ": Permission denied\n"},
      {"no --output", kNothing, {}, 2, "required flag(s) \"output\" not set"},
      {"a folder that does not exist", kNothing, {"--output", home_.path() + "/missing/creds.json"}, 1,
       "Error: open " + home_.path() + "/missing/creds.json: No such file or directory\n"},
      {"a folder", kFolder, {"--output", dir}, 1, "Error: open " + dir + ": Is a directory\n"},
      {"a link", kLink, {"--output", link}, 1, "Error: output \"" + link + notRegular},
      {"a pipe", kFIFO, {"--output", fifo}, 1, "Error: output \"" + fifo + notRegular},
  };
  const std::string old = "{\"subject-credentials\":{\"kid\":\"an earlier key\"}}";
  for (const Case& c : cases) {
    for (const auto& p : {out_, dir, link, fifo, elsewhere}) std::filesystem::remove_all(p);
    CLIHome::write(elsewhere, "kept");
    if (c.before == kOldFile || c.before == kReadOnlyFile) {
      CLIHome::write(out_, old);
      ::chmod(out_.c_str(), c.before == kOldFile ? 0640 : 0400);
    }
    if (c.before == kFolder) std::filesystem::create_directory(dir);
    if (c.before == kLink) std::filesystem::create_symlink(elsewhere, link);
    if (c.before == kFIFO) ::mkfifo(fifo.c_str(), 0600);
    if (const std::string why = testing::GiveTo(user_, home_.path()); !why.empty()) GTEST_SKIP() << why;
    cloud_->ClearJournal();
    if (c.fault) cloud_->InjectFault(kCreateKey, refused);
    const std::vector<std::string> args =
        concatArgs({"iam", "auth-public-key", "generate", "--service-account-id", kAccount}, c.flags);
    auto r = testing::RunProcessAs(user_, testing::TarvixBinary(), home_.options(args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    if (!c.fault) EXPECT_TRUE(cloud_->CallsTo(kCreateKey).empty()) << c.name;

    const bool opened = c.flags.size() >= 2 && c.flags[1] == out_ && c.before == kNothing;
    if (c.before == kOldFile || c.before == kReadOnlyFile) {
      EXPECT_EQ(CLIHome::read(out_), old) << c.name;
      EXPECT_EQ(CLIHome::modeOf(out_), c.before == kOldFile ? 0640 : 0400) << c.name;
    } else if (opened) {
      EXPECT_TRUE(std::filesystem::is_regular_file(out_)) << c.name << ": the file the run opened stands";
      EXPECT_EQ(CLIHome::read(out_), "") << c.name;
      EXPECT_EQ(CLIHome::modeOf(out_), 0600) << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(out_)) << c.name;
    }
    EXPECT_EQ(CLIHome::read(elsewhere), "kept") << c.name;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(home_.path())) {
      if (e.path().filename().string().find(".tmp") != std::string::npos) left.push_back(e.path());
    }
    EXPECT_TRUE(left.empty()) << c.name << ": " << left.front();
  }
  // The file a failure left empty is replaced by the next run's key.
  const std::vector<std::string> generate = {"iam", "auth-public-key", "generate", "--service-account-id", kAccount,
                                             "--output", out_};
  auto r = testing::RunProcessAs(user_, testing::TarvixBinary(),
                                 home_.options(concatArgs(generate, {"--output-format", "PEM"})));
  ASSERT_EQ(r.exitCode, 1) << r.err;
  ASSERT_EQ(CLIHome::read(out_), "");
  r = testing::RunProcessAs(user_, testing::TarvixBinary(), home_.options(generate));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(CLIHome::read(out_).find("subject-credentials"), std::string::npos);
  EXPECT_EQ(CLIHome::modeOf(out_), 0600);
}

TEST_F(GenerateE2E, RoundTripThroughAProfile) {
  auto made = home_.run({"iam", "auth-public-key", "generate", "--service-account-id", kAccount, "--output", out_});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The token service knows exactly the keys registered at the fake cloud.
  for (const auto& id : cloud_->State().ResourceIDs("tarvix.iam.v1.AuthPublicKey")) {
    auto stored = cloud_->State().Resource(id);
    ASSERT_NE(stored, nullptr);
    tokens_.AddKey(id, dynamic_cast<const pb::AuthPublicKey&>(*stored).spec().data());
  }

  std::map<std::string, std::string> signedIn = {{"TARVIX_IAM_TOKEN", ""}};
  auto created =
      home_.run({"profile", "create", "sa", "--endpoint", "api.example", "--service-account-file", out_}, signedIn);
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_TRUE(tokens_.Problems().empty()) << tokens_.Problems().front();
  auto token = home_.run({"iam", "get-access-token"}, signedIn);
  ASSERT_EQ(token.exitCode, 0) << token.err;
  EXPECT_EQ(token.out.rfind(kPrefix + "SA-" + kAccount + "-", 0), 0u) << token.out;
  EXPECT_EQ(tokens_.Calls(), 1) << "signed in once, then the cached token served";
}

}  // namespace
}  // namespace tarvix
