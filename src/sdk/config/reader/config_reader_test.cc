#include "sdk/config/reader/config_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "base/fs/file.h"
#include "sdk/config/reader/reader_testing.h"
#include "sdk/constants/constants.h"
#include "testing/logfake/loopback_server.h"

namespace tarvix::config {
namespace {

using fs::testing::TempDir;
using testing::CleanEnv;
using testing::ScopedEnv;
using testing::WriteConfig;

const Context bg = Context::Background();
const char* const kTwoProfiles =
    "default: dev\nprofiles:\n  dev:\n    endpoint: dev.example:443\n    parent-id: project-dev\n"
    "  prod:\n    endpoint: prod.example\n    tenant-id: tenant-prod\n";

std::shared_ptr<configReader> newReader(std::vector<ReaderOption> opts) {
  auto r = std::make_shared<configReader>();
  r->SetOptions(opts);
  return r;
}

TEST(ConfigReader, ProfileSelection) {
  struct Case {
    const char* name;
    std::optional<std::string> profileEnv;
    std::string profileOption;
    std::string wantProfile;
    std::string wantErr;
    bool wantConfigMarked;
  };
  const Case cases[] = {
      {"default", std::nullopt, "", "dev", "", false},
      {"environment", "prod", "", "prod", "", false},
      {"blanks count as unset", "   ", "", "dev", "", false},
      {"option wins over the environment", "missing", "prod", "prod", "", false},
      {"unknown name from the environment", "staging", "", "", "get profile: unknown profile \"staging\"", false},
  };
  for (const Case& c : cases) {
    auto env = CleanEnv();
    ScopedEnv profile({{"TARVIX_PROFILE", c.profileEnv}});
    TempDir dir;
    std::vector<ReaderOption> opts = {WithPath(WriteConfig(dir, kTwoProfiles))};
    if (!c.profileOption.empty()) opts.push_back(WithProfileName(c.profileOption));
    auto reader = newReader(opts);
    Error err = reader->Load(bg);
    if (!c.wantErr.empty()) {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err.Message(), c.wantErr) << c.name;
      EXPECT_EQ(errors::As<configerror::Error>(err) != nullptr, c.wantConfigMarked) << c.name;
      const auto* gp = errors::As<GetProfileError>(err);
      ASSERT_NE(gp, nullptr) << c.name;
      EXPECT_EQ(gp->AvailableProfiles().size(), 2u) << c.name;
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(reader->CurrentProfileName(), c.wantProfile) << c.name;
  }
}

TEST(ConfigReader, EndpointAndIDs) {
  auto env = CleanEnv();
  TempDir dir;
  const std::string path = WriteConfig(dir, kTwoProfiles);
  auto reader = newReader({WithPath(path)});
  ASSERT_FALSE(reader->Load(bg));
  EXPECT_EQ(reader->Endpoint(), "dev.example:443");
  EXPECT_EQ(reader->ParentID(), "project-dev");
  EXPECT_EQ(reader->TenantID(), "");
  ScopedEnv endpoint({{"TARVIX_ENDPOINT", " custom.example "}});
  auto overridden = newReader({WithPath(path)});
  ASSERT_FALSE(overridden->Load(bg));
  EXPECT_EQ(overridden->Endpoint(), "custom.example");
}

TEST(ConfigReader, FileProblems) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file
    std::string wantErr;
    bool missing;
  };
  // {path} stands for the file's path.
  const Case cases[] = {
      {"no file", std::nullopt, "missing configuration: open ", true},
      {"broken file", "profiles: [", "config: parse {path}: line 2, column 1: did not find expected node content", false},
      {"profiles as a list", "profiles:\n  - a\n",
       "config: parse {path}: line 2, column 3: profiles: expected a mapping", false},
      {"empty file", "", "config: get profile: no profile configured", false},
  };
  for (const Case& c : cases) {
    auto env = CleanEnv();
    TempDir dir;
    if (c.content) WriteConfig(dir, *c.content);
    const std::string path = dir / "config.yaml";
    auto reader = newReader({WithPath(path)});
    Error err = reader->Load(bg);
    ASSERT_TRUE(err) << c.name;
    std::string want = c.wantErr;
    if (size_t at = want.find("{path}"); at != std::string::npos) want.replace(at, 6, path);
    EXPECT_EQ(err.Message().rfind(want, 0), 0u) << c.name << ": " << err.Message();
    EXPECT_EQ(errors::As<MissingConfigError>(err) != nullptr, c.missing) << c.name;
    EXPECT_EQ(errors::As<configerror::Error>(err) != nullptr, !c.missing) << c.name;
  }
}

TEST(ConfigReader, LoadIfNeededAndPreloaded) {
  auto env = CleanEnv();
  TempDir dir;
  const std::string path = WriteConfig(dir, kTwoProfiles);
  auto metrics = std::make_shared<testing::RecordingReaderMetrics>();
  auto reader = newReader({WithPath(path), config::WithMetrics(metrics)});
  ASSERT_FALSE(reader->LoadIfNeeded(bg));
  ::unlink(path.c_str());
  EXPECT_FALSE(reader->LoadIfNeeded(bg)) << "a loaded reader reads nothing";
  EXPECT_TRUE(reader->Load(bg)) << "Load reads again";
  EXPECT_EQ(metrics->ReaderLines(), (std::vector<std::string>{"ConfigLoad file success", "ConfigLoad file error"}));

  auto cfg = std::make_shared<Config>();
  ASSERT_FALSE(UnmarshalConfig(kTwoProfiles, *cfg));
  auto preloaded = newReader({WithPath(dir / "none.yaml"), WithPreloadedConfig(cfg), WithProfileName("prod")});
  ASSERT_FALSE(preloaded->Load(bg));
  EXPECT_EQ(preloaded->GetConfig(), cfg);
  EXPECT_EQ(preloaded->CurrentProfileName(), "prod");

  class Foreign : public Option {};
  preloaded->SetOptions({std::make_shared<Foreign>()});

  ScopedEnv home({{"HOME", dir.path()}});
  auto byDefault = newReader({});
  EXPECT_EQ(*byDefault->GetConfigPath(), dir / ".tarvix/config.yaml");
}

// A metadata service answering from a script.
class FakeMetadata {
 public:
  explicit FakeMetadata(std::vector<int> statuses) : statuses_(std::move(statuses)) {
    server_.server().Get("/v1/iam/sa/token", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu_);
      ++requests;
      res.status = statuses_.front();
      if (statuses_.size() > 1) statuses_.erase(statuses_.begin());
      res.set_content(R"({"access_token":"vm-token"})", "application/json");
    });
    (void)server_.Start();
  }
  std::string endpoint() const { return server_.URL() + "/v1/iam/sa/token"; }
  int requests = 0;

 private:
  std::mutex mu_;
  std::vector<int> statuses_;
  logfake::LoopbackServer server_;
};

TEST(ConfigReader, VirtualMachineProfile) {
  struct Case {
    const char* name;
    std::vector<int> statuses;  // empty: nothing listens
    bool tokenFile;
    bool tokenFileIsDir;
    std::string want;  // "endpoint", "file" or "missing"
    int wantRequests;
  };
  const Case cases[] = {
      {"metadata service answers", {200}, false, false, "endpoint", 1},
      {"no service, token file", {}, true, false, "file", 0},
      {"503, 503, 200", {503, 503, 200}, false, false, "endpoint", 3},
      {"404 leaves it to the file", {404}, true, false, "file", 1},
      {"token file is a directory", {}, true, true, "missing", 0},
      {"nothing at all", {}, false, false, "missing", 0},
  };
  for (const Case& c : cases) {
    auto env = CleanEnv();
    TempDir dir;
    std::unique_ptr<FakeMetadata> fake;
    metadataProbe probe;
    probe.baseBackoff = std::chrono::milliseconds(1);
    if (!c.statuses.empty()) {
      fake = std::make_unique<FakeMetadata>(c.statuses);
      probe.tokenEndpoint = fake->endpoint();
    } else {
      probe.tokenEndpoint = "http://127.0.0.1:1/v1/iam/sa/token";
    }
    probe.tokenFilePath = dir / "token";
    if (c.tokenFileIsDir) {
      ::mkdir(probe.tokenFilePath.c_str(), 0700);
    } else if (c.tokenFile) {
      std::ofstream(probe.tokenFilePath) << "file-token";
    }
    auto reader = newReader({WithPath(dir / "config.yaml")});
    reader->setMetadataProbe(probe);
    Error err = reader->Load(bg);
    if (fake) EXPECT_EQ(fake->requests, c.wantRequests) << c.name;
    if (c.want == "missing") {
      ASSERT_TRUE(err) << c.name;
      EXPECT_NE(errors::As<MissingConfigError>(err), nullptr) << c.name;
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(reader->CurrentProfileName(), "virtual") << c.name;
    EXPECT_EQ(reader->GetConfig()->Default, "virtual") << c.name;
    EXPECT_EQ(reader->Endpoint(), std::string(constants::DefaultAPIEndpoint())) << c.name;
    auto profile = reader->GetConfig()->Profiles.at("virtual");
    EXPECT_EQ(profile->TokenEndpoint, c.want == "endpoint" ? probe.tokenEndpoint : "") << c.name;
    EXPECT_EQ(profile->TokenFile, c.want == "file" ? probe.tokenFilePath : "") << c.name;
    EXPECT_FALSE(fs::FileExists(dir / "config.yaml")) << c.name;
  }
}

TEST(ConfigReader, VirtualMachineWithOtherProfileOrEndpoint) {
  auto env = CleanEnv();
  TempDir dir;
  std::ofstream(dir / "token") << "t";
  metadataProbe probe;
  probe.tokenEndpoint = "http://127.0.0.1:1/v1/iam/sa/token";
  probe.tokenFilePath = dir / "token";
  {
    ScopedEnv profile({{"TARVIX_PROFILE", "dev"}});
    auto reader = newReader({WithPath(dir / "config.yaml")});
    reader->setMetadataProbe(probe);
    Error err = reader->Load(bg);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), "get profile: unknown profile \"dev\"");
    EXPECT_EQ(errors::As<GetProfileError>(err)->AvailableProfiles(), std::vector<std::string>{"virtual"});
  }
  ScopedEnv endpoint({{"TARVIX_ENDPOINT", "elsewhere.example"}});
  auto reader = newReader({WithPath(dir / "config.yaml")});
  reader->setMetadataProbe(probe);
  ASSERT_FALSE(reader->Load(bg));
  EXPECT_EQ(reader->Endpoint(), "elsewhere.example");
}

}  // namespace
}  // namespace tarvix::config
