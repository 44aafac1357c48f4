// End-to-end tests of the secrets a run learns from elsewhere than a
// request: a reply's marked fields, and the IAM token from the environment
// or a profile's token file. Each is hidden on standard error and in every
// log file from the moment the run has it, before the first text that can
// quote it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix {
namespace {

// stderr and every log file of the run hold none of the secrets.
void expectNowhere(const testing::ProcessResult& r, const std::string& logs, const std::vector<std::string>& secrets,
                   const std::string& name) {
  for (const std::string& secret : secrets) {
    EXPECT_FALSE(contains(r.err, secret)) << name << ": " << secret << " on standard error:\n" << r.err;
    EXPECT_FALSE(contains(logs, secret)) << name << ": " << secret << " in the log files:\n" << logs;
  }
}

// A fault that lets the call through with a warning of the text in its
// trailers.
fakecloud::Fault warningOf(const std::string& text) {
  common::v1::Warnings warnings;
  auto* w = warnings.add_warnings();
  w->set_target(common::v1::Warning::TARGET_CLI);
  w->set_summary(text);
  fakecloud::Fault fault;
  fault.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
  return fault;
}

using ReplySecretsE2E = GeneratedE2E;

TEST_F(ReplySecretsE2E, AReplysSecretIsHeldBeforeItsWarningsAndRecords) {
  const std::string kSecret = "SECRETRESPaccess01";
  const std::string method = "/tarvix.iam.v1.AccessKeyService/GetSecretOnce";
  answer(method, R"({"secret":")" + kSecret + R"("})");
  cloud_->InjectFault(method, warningOf("secret " + kSecret + " will expire soon"));
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "--debug" : "no --debug");
    std::vector<std::string> args = {"iam", "access-key", "get-secret-once", "accesskey-e00reply", "--format", "json"};
    if (debug) args.push_back("--debug");
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.out, kSecret)) << "the output shows the secret: " << r.out;
    EXPECT_TRUE(contains(r.err, "Warning: secret **HIDDEN** will expire soon")) << r.err;
    expectNowhere(r, logFiles(), {kSecret}, "the reply's secret");
  }
}

// A page of a listing whose marked values come to more than a document
// together (the instances' cloud-init texts): each of them is still hidden
// in every form a later warning quotes it in, not only as it stands.
TEST_F(ReplySecretsE2E, APageOfManySecretsIsHiddenInEveryForm) {
  const std::string method = "/tarvix.compute.v1.InstanceService/List";
  const auto userData = [](int i) {
    return "#cloud-config\nusers:\n  - name: u" + std::to_string(i) +
           "\n    ssh_authorized_keys:\n      - ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIqZ" + std::to_string(100000 + i) +
           "x7KpW3vN9mT2bR6yH4cL0jF5 u@host";
  };
  std::string items;
  for (int i = 0; i < 40; ++i) {
    std::string escaped;
    for (const char c : userData(i)) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    items += (i ? "," : "") + std::string(R"({"metadata":{"id":"computeinstance-e00page)") + std::to_string(i) +
             R"("},"spec":{"cloudInitUserData":")" + escaped + R"("}})";
  }
  answer(method, R"({"items":[)" + items + "]}");
  // u7's text in base64, and its key's part percent-escaped.
  const std::string base64 =
      "I2Nsb3VkLWNvbmZpZwp1c2VyczoKICAtIG5hbWU6IHU3CiAgICBzc2hfYXV0aG9yaXplZF9rZXlzOgogICAgICAtIHNzaC1lZDI1NTE5IEFBQUFD"
      "M056YUMxbFpESTFOVEU1QUFBQUlxWjEwMDAwN3g3S3BXM3ZOOW1UMmJSNnlINGNMMGpGNSB1QGhvc3Q=";
  const std::string percent =
      "%23cloud-config%0Ausers:%0A%20%20-%20name:%20u9%0A%20%20%20%20ssh_authorized_keys:%0A%20%20%20%20%20%20-%20"
      "ssh-ed25519%20AAAAC3NzaC1lZDI1NTE5AAAAIqZ100009x7KpW3vN9mT2bR6yH4cL0jF5%20u@host";
  cloud_->InjectFault(method, warningOf("user data " + base64 + " and " + percent + " were not applied"));
  auto r = run({"compute", "instance", "list", "--parent-id", "project-e00page", "--format", "json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Warning: user data **HIDDEN** and **HIDDEN** were not applied")) << r.err;
  expectNowhere(r, logFiles(), {base64, percent, "AAAAIqZ100009x7KpW3vN9mT2bR6yH4cL0jF5"}, "a page's cloud-init texts");
}

// The token the run sends is held when it is read, from the environment
// or from the profile's token file: the request's record, written before
// the call attaches the token, hides it where a flag's value holds it.
class TokenE2E : public GeneratedE2E, public ::testing::WithParamInterface<bool> {
 protected:
  TokenE2E() : GeneratedE2E(E2ESetup{.token = kToken, .tokenFile = GetParam()}) {}
  static constexpr const char* kToken = "TOKENheldWHENread5";
};

TEST_P(TokenE2E, TheTokenIsHeldWhenItIsRead) {
  const std::string token = kToken;
  auto r = run({"--debug", "compute", "disk", "create", "--parent-id", kE2EProject, "--name", "a" + token + "b",
                "--size-gibibytes", "1", "--type", "network_ssd", "--block-size-bytes", "4096"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "grpc request")) << r.err;
  EXPECT_TRUE(contains(r.err, "a**HIDDEN**b")) << r.err;
  expectNowhere(r, logFiles(), {token}, "the IAM token");
}

INSTANTIATE_TEST_SUITE_P(FromEnvOrFile, TokenE2E, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TokenFile" : "Environment"; });

// A payload entry's key names its value and is no secret, and a held value
// that is also an ordinary word leaves the CLI's own wording and the IDs
// the platform issues whole: the waiting notice reads as written, and a
// service's text keeps the words it shares with a key. A value the service
// quotes stays hidden.
TEST_F(ReplySecretsE2E, WordsThatAreNoSecretStandWhole) {
  const std::string secret = add("tarvix.keyhoard.v1.Secret", R"({"metadata":{"parentId":"project-e00test","name":"s"}})");
  const std::string kValue = "PAYLOADsecret9";
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  const std::vector<std::string> create = {
      "keyhoard", "secret-version", "create", "--parent-id", secret, "--payload",
      R"([{"key":"password","stringValue":")" + kValue +
          R"("},{"key":"operation","stringValue":"complete"},{"key":"secretversion","binaryValue":"dmNzZWN2ZXI="}])"};

  cloud_->InjectFault(method, fakecloud::Fault{.code = grpc::StatusCode::INVALID_ARGUMENT,
                                               .message = "value " + kValue +
                                                          " is refused: see the password policy; payload key "
                                                          "\"operation\" is given twice",
                                               .times = 1});
  auto refused = run(create);
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_TRUE(contains(refused.err, "value **HIDDEN** is refused: see the password policy; payload key \"operation\""))
      << refused.err;
  expectNowhere(refused, logFiles(), {kValue}, "a refusal");

  // The binary value "vcsecver" is held too: the resource's ID, of that
  // kind, stays whole.
  auto r = run(create);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string logs = logFiles();
  const std::string opening = "waiting for operation \"";
  const size_t at = r.err.find(opening + "keyhoardoperation-e00");
  ASSERT_NE(at, std::string::npos) << r.err;
  const std::string notice = r.err.substr(at, r.err.find('\n', at) - at);
  EXPECT_TRUE(contains(notice, "\" over resource \"vcsecver-e00")) << notice;
  EXPECT_TRUE(notice.ends_with("\" to complete")) << notice;
  EXPECT_FALSE(contains(notice, "**HIDDEN**")) << notice;
  const std::string opID = notice.substr(opening.size(), notice.find('"', opening.size()) - opening.size());
  EXPECT_TRUE(contains(logs, "id=" + opID)) << opID << " in the log files:\n" << logs;
  expectNowhere(r, logs, {kValue, "dmNzZWN2ZXI"}, "the waiting run");

  // A held value that is a word, given by a flag: the CLI's wording stands,
  // and so does the type of an ID that the schema names. The type word of
  // the fake's operations is its own, no kind of the schema: the server's
  // text, where a held value is hidden.
  struct Held {
    std::string value;
    std::string notice;  // what the waiting notice begins with
  };
  for (const Held& h : {Held{"operation", "waiting for operation \"compute**HIDDEN**-e00"},
                        Held{"computeoperation", "waiting for operation \"**HIDDEN**-e00"},
                        Held{"instance", "waiting for operation \"computeoperation-e00"}}) {
    auto cloudInit = run({"compute", "instance", "create", "--parent-id", kE2EProject, "--name", "vm-" + h.value,
                          "--boot-disk-attach-mode", "read_write", "--boot-disk-existing-disk-id", "computedisk-e00a",
                          "--network-interfaces", R"([{"name":"eth0","subnetId":"vpcsubnet-e00a"}])",
                          "--resources-platform", "p", "--resources-preset", "r", "--cloud-init-user-data", h.value});
    EXPECT_TRUE(contains(cloudInit.err, h.notice)) << h.value << ": " << cloudInit.err;
    EXPECT_TRUE(contains(cloudInit.err, "\" over resource \"computeinstance-e00")) << h.value << ": " << cloudInit.err;
  }
}

// The messages and keys of the records are the CLI's own words: held
// values that are also such words leave them whole, on standard error and
// in the log, and are hidden where a record quotes a text from elsewhere.
TEST_F(ReplySecretsE2E, TheRecordsOwnWordsStandWhole) {
  const std::string secret = add("tarvix.keyhoard.v1.Secret", R"({"metadata":{"parentId":"project-e00test","name":"s"}})");
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  const std::vector<std::string> create = {
      "keyhoard", "secret-version", "create", "--parent-id", secret, "--debug", "--payload",
      R"([{"key":"a","stringValue":"complete"},{"key":"b","stringValue":"resource_id"},)"
      R"({"key":"c","stringValue":"Operation created"},{"key":"d","stringValue":"grpc request"}])"};
  cloud_->InjectFault(method, fakecloud::Fault{.code = grpc::StatusCode::INVALID_ARGUMENT,
                                               .message = "payload value complete is refused",
                                               .times = 1});
  auto refused = run(create);
  EXPECT_NE(refused.exitCode, 0);
  std::string logs = logFiles();
  for (const std::string& where : {refused.err, logs}) {
    EXPECT_TRUE(contains(where, "msg=\"CLI command completed\" error=")) << where;
    EXPECT_TRUE(contains(where, "payload value **HIDDEN** is refused")) << where;
    EXPECT_FALSE(contains(where, "value complete")) << where;
  }

  auto r = run(create);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  logs = logFiles();
  for (const std::string& where : {r.err, logs}) {
    for (const char* words : {"msg=\"grpc request\" data=", "msg=\"Operation created\" id=", " resource_id=",
                              "msg=\"CLI command completed\"\n"}) {
      EXPECT_TRUE(contains(where, words)) << words << " in:\n" << where;
    }
    EXPECT_FALSE(contains(where, "**HIDDEN**d")) << where;
  }
}

// In a server's text a held value is hidden whatever word it stands in:
// an ID-like prefix or suffix around it is the server's text too. The
// bearer token the run sends is held the same way.
class IDLikeWordsE2E : public GeneratedE2E {
 protected:
  IDLikeWordsE2E() : GeneratedE2E(E2ESetup{.token = kToken}) {}
  static constexpr const char* kToken = "v1.ZqBEARER81x7KpAbCdEfGhIj";
};

TEST_F(IDLikeWordsE2E, AHeldValueInsideAnIDLikeWordIsHidden) {
  const std::string secret = add("tarvix.keyhoard.v1.Secret", R"({"metadata":{"parentId":"project-e00test","name":"s"}})");
  const std::vector<std::string> values = {"correcthorsebatterystaple", "9f3b2c4d5e6f708192a3b4c5",
                                           "123e4567-e89b-12d3-a456-426614174000"};
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  std::string payload = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    payload += (i ? "," : "") + std::string(R"({"key":"k)") + std::to_string(i) + R"(","stringValue":")" + values[i] + "\"}";
  }
  payload += "]";
  // "%" is where the value stands in the server's message.
  const std::vector<std::string> around = {"bad value key-% here", "computeinstance-%", "user-%-old99", "token-%",
                                           "project-e00%", "%-e00abc"};
  std::vector<std::string> secrets = values;
  secrets.push_back(kToken);
  std::string message;
  std::vector<std::string> wanted;
  for (const std::string& value : secrets) {
    for (const std::string& words : around) {
      const size_t at = words.find('%');
      message += words.substr(0, at) + value + words.substr(at + 1) + "; ";
      wanted.push_back(words.substr(0, at) + "**HIDDEN**" + words.substr(at + 1) + "; ");
    }
  }
  message += std::string("key-") + kToken + "-rotation";
  wanted.push_back("key-**HIDDEN**-rotation");
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "--debug" : "no --debug");
    cloud_->InjectFault(method, fakecloud::Fault{.code = grpc::StatusCode::INVALID_ARGUMENT, .message = message,
                                                 .times = 1});
    std::vector<std::string> args = {"keyhoard", "secret-version", "create", "--parent-id", secret, "--payload", payload};
    if (debug) args.push_back("--debug");
    auto r = run(args);
    EXPECT_NE(r.exitCode, 0);
    const std::string logs = logFiles();
    for (const std::string& want : wanted) {
      EXPECT_TRUE(contains(r.err, want)) << want << " on standard error:\n" << r.err;
      EXPECT_TRUE(contains(logs, want)) << want << " in the log files:\n" << logs;
    }
    expectNowhere(r, logs, secrets, "a refusal that quotes them");
  }
}

}  // namespace
}  // namespace tarvix
