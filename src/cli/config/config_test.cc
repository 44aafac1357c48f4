#include "cli/config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "sdk/config/reader/reader_testing.h"
#include "sdk/constants/constants.h"

namespace tarvix::cli {
namespace {

using fs::testing::ModeOf;
using fs::testing::TempDir;

const Context bg = Context::Background();

// --config pointing at a file of the scratch directory for one test.
class ConfigFlag {
 public:
  explicit ConfigFlag(std::string path) { GlobalFlags().ConfigPath = std::move(path); }
  ~ConfigFlag() { GlobalFlags().ConfigPath.clear(); }
};

std::shared_ptr<Config> loaded(const std::string& path) {
  ConfigFlag flag(path);
  auto [cfg, err] = LoadConfig(bg, false, std::nullopt);
  EXPECT_FALSE(err) << err.Message();
  return cfg;
}

TEST(CLIConfig, ProfileFields) {
  config::Profile p;
  p.Name = "dev";
  p.AuthType = "federation";
  std::string defaultHost(constants::DefaultAPIEndpoint());
  defaultHost = defaultHost.substr(0, defaultHost.find(':'));
  struct Case {
    std::string key;
    std::string want;
    bool wantErr;
  };
  const Case cases[] = {
      {"endpoint", defaultHost, false}, {"-", "dev", false},        {"auth-type", "federation", false},
      {"tenant-id", "", false},         {"colour", "", true},
  };
  for (const Case& c : cases) {
    auto got = GetProfileField(p, c.key);
    ASSERT_EQ(got.ok(), !c.wantErr) << c.key;
    if (got.ok()) EXPECT_EQ(*got, c.want) << c.key;
  }
  EXPECT_EQ(GetProfileField(p, "colour").error().Message(), "no such config field \"colour\"");
  ASSERT_FALSE(SetProfileField(p, "endpoint", "api.example:8443"));
  EXPECT_EQ(*GetProfileField(p, "endpoint"), "api.example:8443");
  EXPECT_EQ(GetProfileFieldsList().size(), 14u);
  EXPECT_EQ(GetProfileFieldsSeq().size(), 13u);
}

TEST(CLIConfig, EditAndSave) {
  auto env = config::testing::CleanEnv();
  TempDir dir;
  const std::string path = dir / "new/dir/config.yaml";
  {
    std::ofstream(dir / "seed.yaml") << "default: a\nprofiles:\n  a:\n    tenant-id: t1\n  b: {}\n";
  }
  auto cfg = loaded(dir / "seed.yaml");
  EXPECT_EQ(cfg->GetLoadedFrom(), dir / "seed.yaml");
  EXPECT_EQ(cfg->DeleteProfile("a").Message(), "cannot delete default profile \"a\"");
  EXPECT_EQ(cfg->SetDefaultProfile("zzz").Message(), "unknown profile \"zzz\"");
  ASSERT_FALSE(cfg->SetDefaultProfile("b"));
  ASSERT_FALSE(cfg->DeleteProfile("a"));
  EXPECT_EQ(cfg->CreateProfile("b").error().Message(), "profile \"b\" already exists");
  auto created = cfg->CreateProfile("c");
  ASSERT_TRUE(created.ok());
  ASSERT_FALSE(SetProfileField(**created, "tenant-id", "t2"));
  ASSERT_FALSE(SetProfileField(**created, "tenant-id", ""));
  ASSERT_FALSE(SetProfileField(**created, "parent-id", "p2"));
  {
    ConfigFlag flag(path);
    ASSERT_FALSE(cfg->Save());
  }
  EXPECT_EQ(ModeOf(path), 0600);
  auto data = fs::ReadFile(path, io::kDocumentSizeLimit);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data->find("tenant-id"), std::string::npos) << "a cleared field is left out";
  EXPECT_NE(data->find("\n    c:\n        parent-id: p2\n"), std::string::npos) << *data;
  config::Config back;
  ASSERT_FALSE(config::UnmarshalConfig(*data, back));
  EXPECT_EQ(back.Default, "b");
  EXPECT_EQ(back.ProfileNames(), (std::vector<std::string>{"b", "c"}));

  EXPECT_EQ(ModeOf(dir / "new/dir"), 0700) << "the new directory is its owner's alone";

  // An existing file keeps its mode; only a key inline in a profile takes
  // the group's and others' bits away.
  struct Case {
    int before;
    bool key;
    int after;
  };
  for (const Case& c : {Case{0644, false, 0644}, Case{0640, false, 0640}, Case{0660, false, 0660},
                        Case{0700, false, 0700}, Case{0644, true, 0600},
                        Case{0660, true, 0600}, Case{0750, true, 0700}}) {
    (*cfg->GetProfile("c"))->PrivateKey = c.key ? "-----BEGIN PRIVATE KEY-----" : "";
    ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.before)), 0);
    {
      ConfigFlag flag(path);
      ASSERT_FALSE(cfg->Save()) << std::oct << c.before;
    }
    EXPECT_EQ(ModeOf(path), c.after) << std::oct << c.before << (c.key ? " with a key" : "");
    EXPECT_EQ(fs::ReadFile(path, io::kDocumentSizeLimit)->find("BEGIN") != std::string::npos, c.key);
  }
}

TEST(CLIConfig, SaveThroughALink) {
  auto env = config::testing::CleanEnv();
  TempDir dir;
  std::filesystem::create_directories(dir / "dotfiles");
  std::ofstream(dir / "dotfiles/tarvix.yaml") << "default: dev\nprofiles:\n  dev: {}\n";
  std::filesystem::create_symlink("dotfiles/tarvix.yaml", dir / "config.yaml");
  // A link to a link, and one to a file not written yet.
  std::filesystem::create_symlink(dir / "config.yaml", dir / "again.yaml");
  std::filesystem::create_symlink("later/new.yaml", dir / "dangling.yaml");
  struct Case {
    std::string link;
    std::string target;
  };
  ::chmod((dir / "dotfiles/tarvix.yaml").c_str(), 0640);
  for (const Case& c : {Case{dir / "config.yaml", dir / "dotfiles/tarvix.yaml"},
                        Case{dir / "again.yaml", dir / "dotfiles/tarvix.yaml"},
                        Case{dir / "dangling.yaml", dir / "later/new.yaml"}}) {
    const int before = ModeOf(c.target);
    auto cfg = loaded(dir / "config.yaml");
    ASSERT_TRUE(cfg->CreateProfile("prod").ok() || cfg->HasProfile("prod"));
    {
      ConfigFlag flag(c.link);
      ASSERT_FALSE(cfg->Save()) << c.link;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.link;
    auto data = fs::ReadFile(c.target, io::kDocumentSizeLimit);
    ASSERT_TRUE(data.ok()) << c.target;
    EXPECT_EQ(*data, "default: dev\nprofiles:\n    dev: {}\n    prod: {}\n") << c.link;
    EXPECT_EQ(ModeOf(c.target), before < 0 ? 0600 : before) << c.target << ": a new file is its owner's alone";
  }
}

TEST(CLIConfig, MissingFile) {
  auto env = config::testing::CleanEnv();
  TempDir dir;
  ConfigFlag flag(dir / "none.yaml");
  auto [tolerant, none] = LoadConfig(bg, true, std::nullopt);
  EXPECT_FALSE(none);
  EXPECT_TRUE(tolerant->Profiles().empty());
  auto [strict, err] = LoadConfig(bg, false, std::nullopt);
  ASSERT_TRUE(err);
  EXPECT_NE(errors::As<config::MissingConfigError>(err), nullptr);
  EXPECT_NE(errors::As<clierrors::InternalError>(err), nullptr);
  auto names = ListProfiles(bg, log::Logger::Discard());
  EXPECT_FALSE(names.ok());
}

TEST(CLIConfig, DuplicateSharesProfiles) {
  auto env = config::testing::CleanEnv();
  TempDir dir;
  std::ofstream(dir / "c.yaml") << "profiles:\n  only: {}\n";
  auto cfg = loaded(dir / "c.yaml");
  auto dup = cfg->PreloadedDuplicate();
  ASSERT_TRUE(cfg->CreateProfile("later").ok());
  EXPECT_TRUE(dup->HasProfile("later"));
  GlobalFlags().Profile = "later";
  Error err = dup->Load(bg);
  GlobalFlags().Profile.clear();
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(dup->GetSDKConfig()->CurrentProfileName(), "later");
  EXPECT_EQ((*dup->GetCurrentProfile())->Name, "later");

  std::ofstream(dir / "empty.yaml") << "profiles: {}\n";
  ConfigFlag flag(dir / "empty.yaml");
  auto [emptyCfg, emptyErr] = LoadConfig(bg, false, std::nullopt);
  EXPECT_TRUE(emptyCfg->Profiles().empty());
}

}  // namespace
}  // namespace tarvix::cli
