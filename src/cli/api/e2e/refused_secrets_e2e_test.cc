// End-to-end tests of refused secrets: a value that a flag or a document
// gives for a secret and that is refused is hidden in the refusal, on
// standard error and in the run's log file, while the flag or field, the
// reason and the offset stay. Nothing is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix {
namespace {

class RefusedSecretsE2E : public GeneratedE2E {};

TEST_F(RefusedSecretsE2E, RefusalsHideTheSecretTheyQuote) {
  // The serverless commands look up the platform before they read the
  // environment variables.
  const std::string kPlatform = "/tarvix.compute.v1.PlatformService/GetByName";
  answer(kPlatform,
         R"({"metadata":{"name":"gpu-h100-sxm"},"spec":{"presets":[{"name":"1gpu-16vcpu-200gb",)"
         R"("resources":{"gpu_count":1,"vcpu_count":16,"memory_gibibytes":200}}]}})");
  writeFile("encrypt.json", R"({"keyId": "k", "plaintext": "hunter2 my PIN!"})");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdinData;
    int wantCode;
    std::string wantErr;
  };
  const std::vector<std::string> encrypt = {"kms", "symmetric-crypto", "encrypt"};
  const std::vector<std::string> job = {"ai", "job", "create", "--image", "i"};
  const Case cases[] = {
      {"a bytes flag that is not base64", concat(encrypt, {"--key-id", "k", "--plaintext", "hunter2 my bank PIN 1234"}),
       "", 2, "Error: invalid argument \"**HIDDEN**\" for \"--plaintext\" flag: illegal base64 data at input byte 7\n"},
      {"a text flag with one stray byte",
       {"compute", "instance", "create", "--cloud-init-user-data", "#cloud-config\npassword: hunter2\xff"}, "", 2,
       "Error: invalid value for \"--cloud-init-user-data\" flag: invalid UTF-8 at byte offset 31\n"},
      {"a token that is not UTF-8", {"iam", "static-key", "revoke", "--token", "hunter2.static\xff"}, "", 2,
       "Error: invalid value for \"--token\" flag: invalid UTF-8 at byte offset 14\n"},
      {"a map item without a value", {"applications", "v1alpha1", "k8s-release", "create", "--set", "hunter2"}, "", 2,
       "Error: invalid argument \"**HIDDEN**\" for \"--set\" flag: **HIDDEN** must be formatted as key=value\n"},
      {"a document whose bytes field is not base64", concat(encrypt, {"--file", "encrypt.json"}), "", 2,
       "Error: read protojson from file specified by --file: field plaintext: \"**HIDDEN**\" is not base64 at line 1, "
       "column 29\n"},
      {"the document as the argument", concat(encrypt, {"keyId: k\nplaintext: hunter2 my PIN!"}), "", 2,
       "Error: read protoyaml from positional arguments: field plaintext: \"**HIDDEN**\" is not base64 at line 2, "
       "column 12\n"},
      {"the document on standard input", concat(encrypt, {"-"}), "{\"keyId\": \"k\", \"plaintext\": 1234567}", 2,
       "Error: read protojson from stdin: field plaintext: expected a string of base64, found a number at line 1, "
       "column 29\n"},
      {"a JSON list whose element's secret is no JSON text",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "K", "stringValue": hunter2}])"},
       "", 2,
       "Error: read protojson from --payload: line 1, column 30: expected a value, found a word without quotes\n"},
      {"a JSON list whose element's secret is of the wrong type",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "K", "stringValue": 1234567}])"},
       "", 2,
       "Error: read protojson from --payload: field payload[0].stringValue: expected a string, found a number at line "
       "1, column 30\n"},
      // Hand-written flags that take a secret: a template input's name
      // stays, its value is hidden.
      {"a template input that is not UTF-8",
       {"ai", "workbay", "create", "--template", "jupyter", "--input", "user=me", "--input", "pw=hunter2\xe9("}, "", 2,
       "Error: invalid value for \"--input\" flag: invalid UTF-8 at byte offset 10 of pair 2 (\"pw\")\n"},
      {"a registry password that is not UTF-8",
       concat(job, {"--registry-username", "u", "--registry-password", "hunter2\xff"}), "", 2,
       "Error: invalid value for \"--registry-password\" flag: invalid UTF-8 at byte offset 7\n"},
      {"an endpoint token that is not UTF-8", {"ai", "endpoint", "create", "--image", "i", "--token", "hunter2\xff"},
       "", 2, "Error: invalid value for \"--token\" flag: invalid UTF-8 at byte offset 7\n"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run(c.args, c.stdinData);
    EXPECT_EQ(r.exitCode, c.wantCode) << c.name << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with(c.wantErr)) << c.name << ": " << r.err;
    const std::string logs = logFiles();
    // A refusal that quotes a value hides it; one that names where the
    // value is (its place, its byte offset) shows no part of it.
    if (contains(c.wantErr, "**HIDDEN**")) EXPECT_TRUE(contains(logs, "**HIDDEN**")) << c.name << ": " << logs;
    for (const std::string secret : {"hunter2", "1234567"}) {
      EXPECT_FALSE(contains(r.err, secret)) << c.name << ": " << r.err;
      EXPECT_FALSE(contains(logs, secret)) << c.name << ": " << logs;
    }
    for (const auto& call : cloud_->Calls()) EXPECT_EQ(call.method, kPlatform) << c.name;
  }

  // A value that is no secret is quoted as it was given: a hostname, and an
  // environment variable's value, which --env-secret would take from a
  // stored secret.
  auto plain = run({"compute", "instance", "create", "--hostname", "host\xff"});
  EXPECT_EQ(plain.exitCode, 2) << plain.err;
  EXPECT_TRUE(contains(plain.err, "invalid argument \"host\\xff\" for \"--hostname\" flag: invalid UTF-8"))
      << plain.err;
  EXPECT_TRUE(contains(logFiles(), "invalid argument \\\"host\\\\xff\\\" for \\\"--hostname\\\" flag")) << logFiles();
  struct Shown {
    std::string name;
    std::vector<std::string> args;
    int wantCode;
    std::string wantErr;
  };
  const Shown shown[] = {
      {"an environment variable's value that is not UTF-8", concat(job, {"--env", "MODE=prod\xff"}), 2,
       "Error: invalid argument \"MODE=prod\\xff\" for \"--env\" flag: invalid UTF-8\n"},
      {"an environment variable without its name", concat(job, {"--env", "production"}), 3,
       "Error: invalid env format: production, expected key=value\n"},
      {"one of several environment variables without its name",
       concat(job, {"--env", "A=1", "--env", "B=2", "--env", "production"}), 3,
       "Error: invalid env format: production, expected key=value\n"},
  };
  for (const Shown& c : shown) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.wantCode) << c.name << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with(c.wantErr)) << c.name << ": " << r.err;
    EXPECT_FALSE(contains(r.err, "**HIDDEN**")) << c.name << ": " << r.err;
    for (const auto& call : cloud_->Calls()) EXPECT_EQ(call.method, kPlatform) << c.name;
  }
}

}  // namespace
}  // namespace tarvix
