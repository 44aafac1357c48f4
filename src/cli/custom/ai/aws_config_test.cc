// The AWS settings reader, row by row against what botocore (the library
// the AWS tools are built on) makes of the same environment and files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/custom/ai/aws_config.h"
#include "testing/process/process.h"

namespace tarvix::ai {
namespace {

using nlohmann::json;

// Rows are filled by position, so a row that sets oracle to false must first spell out config,
// credentials and profile, even when they are empty.
struct Row {
  std::string name;
  std::map<std::string, std::string> env;  // besides HOME and the two file paths
  std::string config, credentials;         // file contents
  std::string profile;                     // the volume's profile
  // Rows botocore 1.29 cannot judge (it reads neither AWS_REGION nor
  // AWS_ENDPOINT_URL) carry their expectation instead.
  bool oracle = true;
  // Compared when oracle is false. An expectation left out means an empty string, so the
  // AWS_REGION row also checks that no endpoint appears.
  std::string wantRegion, wantEndpoint;
};

// Ours as the oracle prints it.
json ours(const env::Env& env, const std::string& profile) {
  // The result starts as "nothing found", in the shape the oracle prints. Both sides are compared
  // as whole JSON values, so a key added here must be added to the oracle script too.
  json out = {{"load_error", false}, {"creds", nullptr}, {"region", ""}, {"endpoint", ""}};
  auto settings = LoadAWSSettings(env, profile);
  if (!settings.ok()) {
    // A failed load leaves region, endpoint and creds at their starting values. The message is
    // dropped: the comparison asks whether loading failed, not with what words.
    out["load_error"] = true;
    return out;
  }
  out["region"] = settings->Region;
  out["endpoint"] = settings->EndpointURL;
  auto creds = settings->Retrieve();
  // The three strings become a JSON array. When Retrieve fails, creds stays null, which keeps "no
  // credentials" apart from a failed load.
  if (creds.ok()) out["creds"] = {creds->AccessKeyID, creds->SecretAccessKey, creds->SessionToken};
  return out;
}

// Each row is written to real files and given to both readers with the same variables. Our answer
// and the one the Python script prints must then be equal.
TEST(AWSSettingsTest, AgreesWithBotocore) {
  const std::string python = "/usr/bin/python3";
  ASSERT_TRUE(std::filesystem::exists(python)) << "python3-botocore is a test dependency (scripts/install-deps.sh)";
  const std::string oracle = std::string(TARVIX_SOURCE_DIR) + "/src/cli/custom/ai/testdata/botocore_oracle.py";
  const std::string dir = testing::MakeTempDir();
  const std::string process = dir + "/creds.sh";
  // The temporary stream closes at the end of the statement, so the script is complete and no
  // longer open for writing when a credential_process row runs it.
  std::ofstream(process) << "#!/bin/sh\necho '{\"Version\": 1, \"AccessKeyId\": \"PK\", \"SecretAccessKey\": \"PS\", "
                            "\"SessionToken\": \"PT\"}'\n";
  std::filesystem::permissions(process, std::filesystem::perms::owner_all);
  const std::string envKeys = "AWS_ACCESS_KEY_ID";
  // The first letter of a key shows where it came from: E the environment, F the default profile
  // of the credentials file, D a named profile there, C the config file, P the process. In "an
  // explicit profile does", EK and DK are both on offer, and naming dev must give DK.
  const std::vector<Row> rows = {
      {"environment only", {{"AWS_ACCESS_KEY_ID", "EK"}, {"AWS_SECRET_ACCESS_KEY", "ES"}}},
      {"environment with a session token",
       {{"AWS_ACCESS_KEY_ID", "EK"}, {"AWS_SECRET_ACCESS_KEY", "ES"}, {"AWS_SESSION_TOKEN", "ET"}}},
      {"the default profile of the credentials file", {}, "", "[default]\naws_access_key_id = FK\naws_secret_access_key = FS\n"},
      {"environment before the files",
       {{"AWS_ACCESS_KEY_ID", "EK"}, {"AWS_SECRET_ACCESS_KEY", "ES"}},
       "",
       "[default]\naws_access_key_id = FK\naws_secret_access_key = FS\n"},
      {"AWS_PROFILE does not displace the environment",
       {{"AWS_ACCESS_KEY_ID", "EK"}, {"AWS_SECRET_ACCESS_KEY", "ES"}, {"AWS_PROFILE", "dev"}},
       "",
       "[dev]\naws_access_key_id = DK\naws_secret_access_key = DS\n"},
      {"an explicit profile does",
       {{"AWS_ACCESS_KEY_ID", "EK"}, {"AWS_SECRET_ACCESS_KEY", "ES"}},
       "",
       "[dev]\naws_access_key_id = DK\naws_secret_access_key = DS\naws_session_token = DT\n",
       "dev"},
      {"AWS_PROFILE selects the files' profile", {{"AWS_PROFILE", "dev"}}, "",
       "[dev]\naws_access_key_id = DK\naws_secret_access_key = DS\n"},
      {"[profile x] of the config file", {}, "[profile x]\naws_access_key_id = CK\naws_secret_access_key = CS\nregion = eu-west-1\n",
       "", "x"},
      {"[x] of the config file is no profile", {}, "[x]\naws_access_key_id = CK\naws_secret_access_key = CS\n", "", "x"},
      {"a named profile in neither file", {}, "[default]\nregion = r\n", "[default]\n", "missing"},
      {"AWS_PROFILE naming a missing profile", {{"AWS_PROFILE", "missing"}}, "", ""},
      {"no default profile and no keys", {}, "", ""},
      {"the credentials file before the config file", {},
       "[profile dev]\naws_access_key_id = CK\naws_secret_access_key = CS\n",
       "[dev]\naws_access_key_id = DK\naws_secret_access_key = DS\n", "dev"},
      {"region from AWS_DEFAULT_REGION before the profile", {{"AWS_DEFAULT_REGION", "us-east-2"}},
       "[default]\nregion = eu-west-1\n", ""},
      {"region and endpoint of the profile", {}, "[profile dev]\nregion = eu-west-1\nendpoint_url = https://s3.local\n",
       "[dev]\naws_access_key_id = DK\naws_secret_access_key = DS\n", "dev"},
      {"region from the credentials file", {}, "", "[dev]\nregion = ap-south-1\n", "dev"},
      {"credential_process", {}, "[profile p]\ncredential_process = " + process + "\n", "", "p"},
      {"keys of the credentials file before credential_process", {},
       "[profile p]\ncredential_process = " + process + "\n", "[p]\naws_access_key_id = DK\naws_secret_access_key = DS\n",
       "p"},
      {"AWS_REGION", {{"AWS_REGION", "eu-north1"}, {"AWS_DEFAULT_REGION", "us-east-2"}}, "", "", "", false, "eu-north1"},
      {"AWS_ENDPOINT_URL", {{"AWS_ENDPOINT_URL", "https://e.local"}}, "[default]\nendpoint_url = https://p.local\n", "",
       "", false, "", "https://e.local"},
  };
  for (const Row& row : rows) {
    const std::string config = dir + "/config", credentials = dir + "/credentials";
    // Opening the stream truncates the file, so nothing carries over from the row before. Empty
    // content still creates the file: such a row tests an empty file, not an absent one.
    std::ofstream(config) << row.config;
    std::ofstream(credentials) << row.credentials;
    std::map<std::string, std::string> vars = row.env;
    // With HOME in the temporary directory, neither reader picks up the ~/.aws of whoever runs the
    // test.
    vars["HOME"] = dir;
    vars["AWS_CONFIG_FILE"] = config;
    vars["AWS_SHARED_CREDENTIALS_FILE"] = credentials;
    // Keeps botocore from asking the instance metadata service in rows that offer no keys.
    vars["AWS_EC2_METADATA_DISABLED"] = "true";
    env::MapEnv e;
    for (const auto& [k, v] : vars) e.Set(k, v);
    const json got = ours(e, row.profile);
    // Such a row checks region and endpoint alone and never starts the oracle, so its credentials
    // are not compared.
    if (!row.oracle) {
      EXPECT_EQ(got["region"], row.wantRegion) << row.name;
      EXPECT_EQ(got["endpoint"], row.wantEndpoint) << row.name;
      continue;
    }
    testing::ProcessOptions opts;
    opts.args = {oracle, row.profile};
    opts.env = vars;
    opts.env["PATH"] = "/usr/bin:/bin";
    auto r = testing::RunProcess(python, opts);
    ASSERT_EQ(r.exitCode, 0) << row.name << ": " << r.err;
    // With exceptions turned off, bad output gives a discarded value, and the next check can
    // report the row's name and the raw text.
    const json want = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(want.is_discarded()) << row.name << ": " << r.out;
    EXPECT_EQ(got, want) << row.name;
  }
  testing::RemoveAll(dir);
}

// For each case loading must succeed and Retrieve must fail, with a message that names the setting
// the user has to change.
TEST(AWSSettingsTest, NetworkSourcesAreNamed) {
  struct Case {
    std::string config, credentials;
    std::map<std::string, std::string> env;
    std::string errHas;
  };
  // The Version case gives the string "1" and is refused, while the script in the test above
  // prints the number 1 and is accepted. The last case has half a key pair, which must be an error
  // rather than be skipped as no credentials.
  const Case cases[] = {
      {"[default]\nrole_arn = arn:x\nsource_profile = default\n", "", {}, "role_arn"},
      {"[default]\nsso_start_url = https://sso\n", "", {}, "sso_start_url"},
      {"[default]\nsso_session = s\n", "", {}, "sso_session"},
      {"[default]\nweb_identity_token_file = /t\n", "", {}, "web_identity_token_file"},
      {"", "", {{"AWS_WEB_IDENTITY_TOKEN_FILE", "/t"}}, "AWS_WEB_IDENTITY_TOKEN_FILE"},
      {"", "", {}, "instance metadata is not queried"},
      {"[default]\ncredential_process = /bin/false\n", "", {}, "credential_process /bin/false failed with exit status 1"},
      {"[default]\ncredential_process = /bin/echo '{\"Version\":\"1\",\"AccessKeyId\":\"K\",\"SecretAccessKey\":\"S\"}'"
       "\n",
       "", {}, "credential_process output has an unsupported Version"},
      {"", "[default]\naws_access_key_id = K\n", {}, "aws_access_key_id without aws_secret_access_key"},
  };
  const std::string dir = testing::MakeTempDir();
  for (const Case& c : cases) {
    std::ofstream(dir + "/config") << c.config;
    std::ofstream(dir + "/credentials") << c.credentials;
    env::MapEnv e;
    for (const auto& [k, v] : c.env) e.Set(k, v);
    e.Set("AWS_CONFIG_FILE", dir + "/config");
    e.Set("AWS_SHARED_CREDENTIALS_FILE", dir + "/credentials");
    auto settings = LoadAWSSettings(e, "");
    ASSERT_TRUE(settings.ok()) << c.errHas;
    auto creds = settings->Retrieve();
    ASSERT_FALSE(creds.ok()) << c.errHas;
    EXPECT_NE(creds.error().Message().find(c.errHas), std::string::npos) << creds.error().Message();
  }
  testing::RemoveAll(dir);
}

// The files in ~/.aws are found by the reader itself: FIFOs there are read
// as no files, without waiting. A FIFO the environment names is read.
TEST(AWSSettingsTest, FIFOsInTheDefaultPlacesAreNotWaitedFor) {
  const std::string dir = testing::MakeTempDir();
  std::filesystem::create_directories(dir + "/.aws");
  // Two FIFOs stand where the reader looks by itself, and the third is for the environment to
  // name. Opening a FIFO for reading normally blocks until a writer comes, so a reader that waits
  // would hang here.
  for (const char* name : {"/.aws/config", "/.aws/credentials", "/named"}) {
    ASSERT_EQ(::mkfifo((dir + name).c_str(), 0600), 0) << name;
  }
  env::MapEnv e;
  e.Set("HOME", dir);
  e.Set("AWS_ACCESS_KEY_ID", "EK");
  e.Set("AWS_SECRET_ACCESS_KEY", "ES");
  auto settings = LoadAWSSettings(e, "");
  ASSERT_TRUE(settings.ok()) << settings.error().Message();
  // The config FIFO gave nothing, and the keys below still come from the environment.
  EXPECT_EQ(settings->Region, "");
  auto creds = settings->Retrieve();
  ASSERT_TRUE(creds.ok()) << creds.error().Message();
  EXPECT_EQ(creds->AccessKeyID, "EK");

  e.Set("AWS_CONFIG_FILE", dir + "/named");
  // Opening a FIFO for writing also blocks until a reader opens it, so the writer needs its own
  // thread beside the load.
  std::thread writer([&] { std::ofstream(dir + "/named") << "[default]\nregion = eu-north1\n"; });
  settings = LoadAWSSettings(e, "");
  // Joined before the assertion: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable would end the process.
  writer.join();
  ASSERT_TRUE(settings.ok()) << settings.error().Message();
  EXPECT_EQ(settings->Region, "eu-north1");
  testing::RemoveAll(dir);
}

}  // namespace
}  // namespace tarvix::ai
