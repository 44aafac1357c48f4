/*
 * Renders small templates against the bindings and compares the text, so the tests check what a
 * template sees and not how the map is built. FakeConfig takes the place of the CLI configuration,
 * and Render turns parse and render errors into text, so that a failure shows up in the
 * comparison. The first two tests call bindingsFor directly. The last goes through buildBindings,
 * so it has to set the process-wide provider, executable name and --config value and clean up
 * after itself.
 */
#include "cli/warnings/bindings.h"

#include <gtest/gtest.h>

#include "base/liquid/template.h"
#include "cli/core/deps.h"
#include "cli/globalflags/globalflags.h"
#include "cli/warnings/testing.h"

namespace tarvix::warnings {
namespace {

// Returns whatever its public fields hold. A default one has no loaded path, no reader path, no
// profiles and no selected profile.
class FakeConfig : public ConfigView {
 public:
  std::string loadedFrom;
  std::optional<std::string> readerPath;
  std::map<std::string, ProfileFields> profiles;
  std::optional<ProfileFields> current;

  std::string LoadedFrom() const override { return loadedFrom; }
  std::optional<std::string> ReaderConfigPath() const override { return readerPath; }
  std::map<std::string, ProfileFields> Profiles() const override { return profiles; }
  std::optional<ProfileFields> CurrentProfile() const override { return current; }
};

// Uses a fresh engine with no filters registered by the test, so the sources can use only what the
// engine itself offers.
std::string Render(const std::string& source, const liquid::Value& bindings) {
  auto t = liquid::Engine().Parse(source);
  if (!t.ok()) return "parse error: " + t.error().Message();
  auto out = t->Render(bindings);
  return out.ok() ? *out : "render error: " + out.error().Message();
}

ProfileFields Profile(std::string name, std::string parent) {
  ProfileFields p;
  p.Name = std::move(name);
  p.ParentID = std::move(parent);
  p.Endpoint = "api.example";
  // Built from p.Name because name has already been moved from: "dev" gives /keys/dev.pem.
  p.PrivateKeyFilePath = "/keys/" + p.Name + ".pem";
  return p;
}

TEST(BindingsTest, Table) {
  FakeConfig loaded;
  loaded.loadedFrom = "/home/u/.tarvix/config.yaml";
  // Must not show up in any result, since a loaded path wins over the reader's.
  loaded.readerPath = "/unused";
  loaded.profiles = {{"dev", Profile("dev", "project-dev")}, {"prod", Profile("prod", "project-prod")}};
  loaded.current = Profile("dev", "project-dev");
  FakeConfig readerOnly;
  readerOnly.readerPath = "/from/reader.yaml";
  FakeConfig failingReader;  // no loaded path, no reader path

  struct Case {
    std::string name;
    const ConfigView* config;
    std::string source, want;
  };
  // The square brackets in some sources make an empty result visible: [] shows that the template
  // rendered and printed nothing for the value.
  const std::vector<Case> cases = {
      {"loaded path", &loaded, "{{ CLI.Config.Path }}", "/home/u/.tarvix/config.yaml"},
      {"reader path when nothing was loaded", &readerOnly, "{{ CLI.Config.Path }}", "/from/reader.yaml"},
      {"empty when the reader cannot tell", &failingReader, "[{{ CLI.Config.Path }}]", "[]"},
      {"--config without a configuration", nullptr, "{{ CLI.Config.Path }}", "/flag/config.yaml"},
      {"current profile", &loaded, "{{ CLI.Profile.Name }} {{ CLI.Profile.ParentID }} {{ CLI.Profile.PrivateKeyFilePath }}",
       "dev project-dev /keys/dev.pem"},
      {"profiles by name", &loaded, "{{ CLI.Config.Profiles.prod.ParentID }}", "project-prod"},
      {"loop over profile names", &loaded,
       "{% for n in names %}{% if CLI.Config.Profiles contains n %}{{ n }};{% endif %}{% endfor %}", "dev;prod;"},
      {"no profiles without a configuration", nullptr,
       "{% if CLI.Config.Profiles %}some{% else %}none{% endif %}{% if CLI.Profile %}!{% endif %}", "none"},
      {"no current profile", &readerOnly, "{% if CLI.Profile %}some{% else %}none{% endif %}", "none"},
      {"secrets have no name", &loaded, "[{{ CLI.Profile.PrivateKey }}{{ CLI.Profile.Token }}]", "[]"},
      {"command and executable", nullptr, "{{ CLI.Executable }}: {{ CLI.Command }}", "tv: tarvix disk create"},
      {"public", nullptr, "{% if CLI.Public == true %}yes{% endif %}", "yes"},
  };
  // None of these cases parses flags, so one tree can serve them all.
  testing::Tree tree;
  for (const Case& c : cases) {
    liquid::Value bindings = bindingsFor(*tree.create, c.config, "tv", "/flag/config.yaml");
    // Loop input for the profile-name case.
    liquid::Value::Map withNames = bindings.AsMap();
    // No profile is called qa, so the loop case must skip it and print only dev and prod.
    withNames["names"] = liquid::Value::List{"dev", "prod", "qa"};
    EXPECT_EQ(Render(c.source, withNames), c.want) << c.name;
  }
}

TEST(BindingsTest, ChangedGlobalFlags) {
  struct Case {
    std::string name;
    command::Args args;
    std::string want;
  };
  // The last case gives profile, debug and config in that order and expects them sorted by name.
  // The short -c comes out as --config, and --name is dropped because it belongs to the command
  // itself.
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"local flags are not global", {"--spec-size", "10"}, ""},
      {"by name with values", {"--profile", "dev", "--debug", "-c", "/x.yaml", "--name", "n"},
       "--config=/x.yaml --debug=true --profile=dev"},
  };
  for (const Case& c : cases) {
    // Each case gets a new tree, because parsing marks flags as changed and the marks would carry
    // over to the next case.
    testing::Tree tree;
    ASSERT_FALSE(tree.create->ParseFlags(c.args)) << c.name;
    liquid::Value bindings = bindingsFor(*tree.create, nullptr, "", "");
    EXPECT_EQ(Render("{{ CLI.ChangedGlobalFlags }}", bindings), c.want) << c.name;
  }
}

TEST(BindingsTest, FromTheBundleThroughTheProvider) {
  testing::Tree tree;
  // The global flags outlive this test, so the old path is kept here and put back at the end.
  const std::string savedConfig = cli::GlobalFlags().ConfigPath;
  cli::GlobalFlags().ConfigPath = "/flag/path.yaml";
  SetExecutable("tarvix-test");

  // No bundle in the context: the --config value.
  SetConfigViewProvider(nullptr);
  EXPECT_EQ(Render("{{ CLI.Config.Path }} {{ CLI.Executable }}", buildBindings(*tree.create)),
            "/flag/path.yaml tarvix-test");

  // A bundle, and a provider that finds a configuration in it.
  auto view = std::make_shared<FakeConfig>();
  view->loadedFrom = "/loaded.yaml";
  // buildBindings looks for the bundle in the command's context, so the provider is called only
  // from here on.
  tree.create->SetContext(cli::ContextWithDeps(Context::Background(), std::make_shared<const cli::Deps>()));
  SetConfigViewProvider([view](const cli::Deps&) { return view; });
  EXPECT_EQ(Render("{{ CLI.Config.Path }}", buildBindings(*tree.create)), "/loaded.yaml");

  // A bundle without a configuration.
  SetConfigViewProvider([](const cli::Deps&) { return std::shared_ptr<const ConfigView>(); });
  // A null view has the same effect as a missing bundle: the path falls back to the --config value
  // set above.
  EXPECT_EQ(Render("{{ CLI.Config.Path }}", buildBindings(*tree.create)), "/flag/path.yaml");

  // The checks above are EXPECTs, which do not end the test, so this clean-up runs even when one
  // of them fails.
  SetConfigViewProvider(nullptr);
  SetExecutable("");
  cli::GlobalFlags().ConfigPath = savedConfig;
}

}  // namespace
}  // namespace tarvix::warnings
