/*
 * Checks what the view shows for four bundles: an empty one, one with a loaded file, one whose
 * config loaded nothing, and one without a reader. A single profiles file in a temporary home
 * feeds the loaded case, and a table pairs each bundle with the expected results. After the loop,
 * two more checks read single profile fields from the loaded case.
 */
#include "cli/app/config_view.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cli/config/config.h"
#include "cli/core/deps.h"
#include "cli/globalflags/globalflags.h"
#include "sdk/config/reader/reader_testing.h"

namespace tarvix::cli {
namespace {

TEST(ConfigViewTest, ShowsTheBundlesConfiguration) {
  fs::testing::TempDir home;
  auto env = config::testing::CleanEnv();
  // The reader's default path is expected under this directory, so HOME has to point here.
  config::testing::ScopedEnv homeEnv({{"HOME", home.path()}});
  const std::string file = home / "profiles.yaml";
  // The default names b, so the current endpoint must be api.b.test although a comes first.
  std::ofstream(file) << "default: b\nprofiles:\n"
                         "  a:\n    endpoint: api.a.test\n    parent-id: project-e00a\n"
                         "  b:\n    endpoint: api.b.test\n    private-key-file-path: /keys/b.pem\n";
  GlobalFlags().ConfigPath = file;
  auto [loaded, err] = LoadConfig(Context::Background(), false, std::nullopt);
  // The flags outlive this test, so the path is cleared before the assertion below can return
  // early.
  GlobalFlags().ConfigPath.clear();
  ASSERT_FALSE(err) << err.Message();

  struct Case {
    std::string name;
    Deps deps;
    bool wantView;
    std::string wantLoadedFrom;
    std::optional<std::string> wantReaderPath;
    std::vector<std::string> wantProfiles;
    std::optional<std::string> wantCurrentEndpoint;
  };
  std::shared_ptr<Config> unloaded = Config::NewConfig(std::nullopt);
  const Case cases[] = {
      {"no configuration", Deps{}, false, "", std::nullopt, {}, std::nullopt},
      {"a loaded file",
       Deps{loaded, loaded->GetSDKConfig(), nullptr, nullptr, nullptr},
       true,
       file,
       file,
       {"a", "b"},
       "api.b.test"},
      {"nothing loaded: the reader's default path",
       Deps{unloaded, unloaded->GetSDKConfig(), nullptr, nullptr, nullptr},
       true,
       "",
       home / ".tarvix/config.yaml",
       {},
       std::nullopt},
      {"no reader", Deps{unloaded, nullptr, nullptr, nullptr, nullptr}, true, "", std::nullopt, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto view = ConfigViewOf(c.deps);
    ASSERT_EQ(view != nullptr, c.wantView) << c.name;
    // Null was expected here, as the assertion above would otherwise have ended the test.
    if (!view) continue;
    EXPECT_EQ(view->LoadedFrom(), c.wantLoadedFrom) << c.name;
    EXPECT_EQ(view->ReaderConfigPath(), c.wantReaderPath) << c.name;
    // The profiles come from a std::map, so names arrive sorted and compare directly with {"a",
    // "b"}.
    std::vector<std::string> names;
    for (const auto& [name, profile] : view->Profiles()) {
      names.push_back(name);
      EXPECT_EQ(profile.Name, name) << c.name;
    }
    EXPECT_EQ(names, c.wantProfiles) << c.name;
    auto current = view->CurrentProfile();
    // Presence must match first, because the next check dereferences the expected endpoint
    // whenever a profile is there.
    ASSERT_EQ(current.has_value(), c.wantCurrentEndpoint.has_value()) << c.name;
    if (current) EXPECT_EQ(current->Endpoint, *c.wantCurrentEndpoint) << c.name;
  }
  // Index 1 is the loaded file's case; reordering the table would break these lookups.
  auto view = ConfigViewOf(cases[1].deps);
  EXPECT_EQ(view->Profiles().at("a").ParentID, "project-e00a");
  EXPECT_EQ(view->CurrentProfile()->PrivateKeyFilePath, "/keys/b.pem") << "key files are named by path";
}

}  // namespace
}  // namespace tarvix::cli
