/*
 * Exercises reading, applying and creating the run config against real files in temporary
 * directories, mostly by comparing exact values and error texts. YAML text goes through
 * loadRunConfig into a runConfigSpec, and applyRunConfig then merges such a spec into the
 * settings, the output value and the entry. A predicate built from a set of names plays the part
 * of the command line and decides which values the file may fill. The starter files are created
 * from a small flag set and the new config is fed back to the loader, so template and loader are
 * held to agree.
 */
#include "cli/custom/ai/run/runconfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"
#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"
#include "cli/flags/value_spec.h"

namespace tarvix::airun {
namespace {

// The temporary stream closes at the end of its statement, so the text is on disk before a loader
// opens the path. Opening truncates, so a second call in the same directory replaces the earlier
// config.
std::string writeConfig(const fs::testing::TempDir& dir, const std::string& content) {
  const std::string path = dir / "tarvix.yaml";
  std::ofstream(path) << content;
  return path;
}

// The lambda owns a copy of the names and so outlives the argument. The lookup builds a
// std::string because a std::set with the default comparator can't be searched by string_view.
FlagGiven givenSet(std::set<std::string> names) {
  return [names](std::string_view n) { return names.count(std::string(n)) > 0; };
}

// Key spelling and value shape vary together here. "Disk_Size" normalizes to "disksize", and
// "inputs" is an alias that fills Volume. A map turns into NAME=value entries, {A: "1"} giving
// "A=1", and a lone scalar such as K=s becomes a list of one.
TEST(RunConfigTest, KeysAndShapes) {
  fs::testing::TempDir dir;
  const std::string path = writeConfig(dir,
                                       "Disk_Size: 100Gi\ninputs: [storagebucket-x:/data:ro]\n"
                                       "env: {A: \"1\", B: x}\nENV-SECRETS: K=s\ntimeout: 1h\nParent_ID:\n");
  auto spec = loadRunConfig(path);
  ASSERT_TRUE(spec.ok()) << spec.error().Message();
  EXPECT_EQ(spec->Path, path);
  EXPECT_EQ(spec->DiskSize, "100Gi");
  EXPECT_EQ(spec->Volume, std::vector<std::string>{"storagebucket-x:/data:ro"});
  EXPECT_EQ(spec->Env, (std::vector<std::string>{"A=1", "B=x"}));
  EXPECT_EQ(spec->EnvSecret, std::vector<std::string>{"K=s"});
  EXPECT_EQ(spec->Timeout, "1h");
  // A key with nothing after it is accepted and leaves the field empty, which counts as not set.
  EXPECT_EQ(spec->ParentID, "");
}

// Each content breaks one rule of the loader and must yield exactly the message beside it.
// Duplicates are found after normalization and alias mapping, so env with ENV, or inputs with
// volumes, collide, yet the message names the key as the file spells it.
TEST(RunConfigTest, Errors) {
  struct Case {
    std::string content;
    std::string message;  // P stands for the path
  };
  for (const Case& c : std::vector<Case>{
           {"region: eu\n", "unknown config key \"region\" in P"},
           {"- a\n", "config P must be a YAML mapping"},
           {"~\n", "config P must be a YAML mapping"},
           {"image: [a]\n", "config key \"image\" in P must be a scalar"},
           {"env: [[a]]\n", "config key \"env\" in P must contain only scalar strings"},
           {"env: {A: [1]}\n", "config key \"env\" in P must be a string map"},
           {"x: &a [A=1]\nvolumes: *a\n", "unknown config key \"x\" in P"},
           {"volumes: &a [A=1]\nenv: *a\n", "config key \"env\" in P must be a string, list, or map"},
           // The file's aliases stand as aliases wherever they stand.
           {"image: &i x\nname: *i\n", "config key \"name\" in P must be a scalar"},
           {"env: [&a A=1, *a]\n", "config key \"env\" in P must contain only scalar strings"},
           {"env: {A: &a x, B: *a}\n", "config key \"env\" in P must be a string map"},
           {"env: [&a A=1]\n*a : x\n", "unknown config key \"*a\" in P"},
           // A key is named as written, a null's too.
           {"~: x\n", "unknown config key \"~\" in P"},
           {"Null: x\n", "unknown config key \"Null\" in P"},
           // Which of two values counts would be a guess: the later one
           // replaced the other.
           {"env: [A=1]\nimage: x\nenv: [B=2]\n",
            "parse config P: field env: given twice (first at line 1, column 1) at line 3, column 1"},
           {"env: [A=1]\nENV: [B=2]\n",
            "parse config P: field ENV: given twice (first at line 1, column 1) at line 2, column 1"},
           {"inputs: [a]\nvolumes: [b]\n",
            "parse config P: field volumes: given twice (first at line 1, column 1) at line 2, column 1"},
           {"env:\n  A: x\n  A: y\n",
            "parse config P: field env.A: given twice (first at line 2, column 3) at line 3, column 3"},
       }) {
    fs::testing::TempDir dir;
    const std::string path = writeConfig(dir, c.content);
    auto spec = loadRunConfig(path);
    ASSERT_FALSE(spec.ok()) << c.content;
    std::string want = c.message;
    // Only the first capital P is replaced, so a message must have none ahead of the placeholder;
    // the lower-case p of "parse config P" doesn't match. A message without any P would make
    // replace throw std::out_of_range.
    want.replace(want.find('P'), 1, path);
    EXPECT_EQ(spec.error().Message(), want);
    // 3 is the exit code of an invalid argument error, so bad file content ends the command the
    // same way as a bad flag.
    EXPECT_EQ(clierrors::ExitCode(spec.error()), 3);
  }
  fs::testing::TempDir dir;
  auto parse = loadRunConfig(writeConfig(dir, "a: [1\n"));
  ASSERT_FALSE(parse.ok());
  // Only the start is compared, because the rest is the position and wording for the unclosed "[".
  EXPECT_TRUE(parse.error().Message().starts_with("parse config " + (dir / "tarvix.yaml") + ": line"));
  // Only the first document counts.
  auto two = loadRunConfig(writeConfig(dir, "name: a\n---\nregion: x\n"));
  // The second document holds region, a key rejected above, so success also shows that later
  // documents aren't checked.
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->Name, "a");
  // A file without any content loads as a spec with just its path set. This differs from a written
  // "~", which is a value that isn't a mapping and is refused.
  for (const char* nothing : {"", "# a comment\n", "---\n"}) {
    auto empty = loadRunConfig(writeConfig(dir, nothing));
    ASSERT_TRUE(empty.ok()) << nothing << ": " << empty.error().Message();
    EXPECT_EQ(empty->Path, dir / "tarvix.yaml");
  }
}

// A scalar's text is kept as written: a null written "~" or "null" is that
// text; only a scalar whose written text is empty is the empty text, which
// counts as not set.
TEST(RunConfigTest, ScalarsAsWritten) {
  struct Case {
    std::string content;
    std::string name;
    std::vector<std::string> env;
  };
  // Tags and number forms leave the text alone: !!int 0x10 stays "0x10" and doesn't become 16.
  // Emptiness depends on the place: an empty env gives no entries, while an empty value inside the
  // map still gives "C=".
  const Case cases[] = {
      {"name: ~\nenv: [~, null, NULL]\n", "~", {"~", "null", "NULL"}},
      {"name: null\nenv:\n  A: ~\n  B: null\n  C:\n  D: ''\n", "null", {"A=~", "B=null", "C=", "D="}},
      {"name:\nenv: ~\n", "", {"~"}},
      {"name: ''\nenv:\n", "", {}},
      {"name: \"\"\nenv: ''\n", "", {}},
      {"name: !!null x\nenv: !!str 0x10\n", "x", {"0x10"}},
      {"name: 0o17\nenv: [!!int 0x10, !!bool yes]\n", "0o17", {"0x10", "yes"}},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    auto spec = loadRunConfig(writeConfig(dir, c.content));
    ASSERT_TRUE(spec.ok()) << c.content << ": " << spec.error().Message();
    EXPECT_EQ(spec->Name, c.name) << c.content;
    EXPECT_EQ(spec->Env, c.env) << c.content;
  }
  // A null's text reaches the settings as any text does.
  fs::testing::TempDir dir;
  const std::string path = writeConfig(dir, "timeout: ~\nenv: [~]\nimage: null\n");
  auto spec = loadRunConfig(path);
  ASSERT_TRUE(spec.ok()) << spec.error().Message();
  RunSettings s;
  std::string output;
  std::string entry;
  // With no flags given, the timeout is reported ahead of the env entry, though both are bad.
  Error timeout = applyRunConfig(givenSet({}), &*spec, s, output, entry);
  ASSERT_TRUE(timeout);
  EXPECT_TRUE(timeout.Message().starts_with("invalid timeout \"~\" in " + path + ": ")) << timeout.Message();
  // Marking timeout as given skips the file's value, which lets the call get as far as env. There
  // "~" has no "=", so it is taken as the name of a local variable.
  Error env = applyRunConfig(givenSet({"timeout"}), &*spec, s, output, entry);
  ASSERT_TRUE(env);
  EXPECT_EQ(env.Message(), "config env \"~\" in " + path + " has no value in the local environment");
  EXPECT_FALSE(applyRunConfig(givenSet({"timeout", "env"}), &*spec, s, output, entry));
  EXPECT_EQ(s.Image, "null");
}

TEST(RunConfigTest, ApplyFlagsWin) {
  runConfigSpec spec;
  spec.Path = "/p/tarvix.yaml";
  spec.Platform = "cpu-e2";
  spec.Preset = "4vcpu-16gb";
  spec.Image = "img";
  spec.Output = "s3://bucket";
  spec.Timeout = "2h";
  spec.Name = "n";
  spec.Entry = "main.py";
  {
    RunSettings s;
    std::string output = "auto";
    std::string entry;
    // An Error tests true when it holds a failure, so ASSERT_FALSE means the call succeeded. The
    // "auto" above stands for a flag default, which the file may replace because output isn't in
    // the given set.
    ASSERT_FALSE(applyRunConfig(givenSet({}), &spec, s, output, entry));
    EXPECT_EQ(s.Platform, "cpu-e2");
    EXPECT_EQ(s.Preset, "4vcpu-16gb");
    EXPECT_EQ(output, "s3://bucket");
    EXPECT_EQ(s.Timeout, std::chrono::hours(2));
    EXPECT_EQ(entry, "main.py");
  }
  {
    RunSettings s;
    // A GPU already in the settings keeps the file's platform and preset out, even though neither
    // of those flags is given.
    s.GPU = "h100:1";
    s.Name = "flag";
    std::string output = "auto";
    std::string entry = "other.py";
    ASSERT_FALSE(applyRunConfig(givenSet({"output", "name", "image"}), &spec, s, output, entry));
    EXPECT_EQ(s.Platform, "");
    EXPECT_EQ(s.Preset, "");
    // Being given is what counts, not being non-empty: image is in the set, so the empty value
    // stays and "img" isn't copied.
    EXPECT_EQ(s.Image, "");
    EXPECT_EQ(s.Name, "flag");
    EXPECT_EQ(output, "auto");
    // The entry has no flag name to look up; a script already present wins over the file's
    // main.py.
    EXPECT_EQ(entry, "other.py");
  }
  // A duration needs a unit, so "90" is refused where "2h" was accepted.
  spec.Timeout = "90";
  RunSettings s;
  std::string output;
  std::string entry;
  Error err = applyRunConfig(givenSet({}), &spec, s, output, entry);
  ASSERT_TRUE(err);
  EXPECT_TRUE(err.Message().starts_with("invalid timeout \"90\" in /p/tarvix.yaml: time: invalid duration \"90\""))
      << err.Message();
  s.Timeout = std::chrono::hours(2);
  // The same bad text does no harm once the flag is given, because the file's value is then not
  // parsed.
  EXPECT_FALSE(applyRunConfig(givenSet({"timeout"}), &spec, s, output, entry));
  EXPECT_EQ(s.Timeout, std::chrono::hours(2));
  // A null spec stands for having no config file and leaves everything as it was.
  EXPECT_FALSE(applyRunConfig(givenSet({}), nullptr, s, output, entry));
}

TEST(RunConfigTest, EnvExpansion) {
  runConfigSpec spec;
  spec.Path = "/p/tarvix.yaml";
  // An entry without "=" takes its value from the local environment, while MODE=train is passed on
  // as written.
  spec.Env = {"TARVIX_RUNCONFIG_TEST_FOO", "MODE=train"};
  ::unsetenv("TARVIX_RUNCONFIG_TEST_FOO");
  RunSettings s;
  std::string output;
  std::string entry;
  Error err = applyRunConfig(givenSet({}), &spec, s, output, entry);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(),
            "config env \"TARVIX_RUNCONFIG_TEST_FOO\" in /p/tarvix.yaml has no value in the local environment");
  ::setenv("TARVIX_RUNCONFIG_TEST_FOO", "", 1);
  ASSERT_FALSE(applyRunConfig(givenSet({}), &spec, s, output, entry));
  ::unsetenv("TARVIX_RUNCONFIG_TEST_FOO");
  // Set but empty differs from unset: the variable now exists, so it yields "NAME=" instead of an
  // error. The order of the file is kept.
  EXPECT_EQ(s.EnvStrings, (std::vector<std::string>{"TARVIX_RUNCONFIG_TEST_FOO=", "MODE=train"}));
  s.EnvStrings = {"X=1"};
  // A given env flag replaces the file's list as a whole; the two aren't merged.
  ASSERT_FALSE(applyRunConfig(givenSet({"env"}), &spec, s, output, entry));
  EXPECT_EQ(s.EnvStrings, std::vector<std::string>{"X=1"});
}

TEST(RunConfigTest, DecorateInitError) {
  EXPECT_FALSE(decorateRunInitError(nullptr));
  Error other = errors::New("boom");
  EXPECT_EQ(decorateRunInitError(other), other);
  Error missing = clierrors::NewInvalidArgumentError(
      errors::New("default parent id is not specified in the profile, use --parent-id flag"));
  Error decorated = decorateRunInitError(missing);
  EXPECT_EQ(decorated.Message(),
            "default parent id is not specified in the profile, use --parent-id flag\n\nSet the project explicitly "
            "with --parent-id PROJECT_ID or parent-id: PROJECT_ID in tarvix.yaml");
  // The hint wraps the error instead of replacing it, so the original can still be found in the
  // chain and the exit code stays 3.
  EXPECT_TRUE(errors::Is(decorated, missing));
  EXPECT_EQ(clierrors::ExitCode(decorated), 3);
}

// The string flags can share one variable because the template is built from definitions, not from
// parsed values. The set is handed the addresses of s and d, so the caller must keep both alive
// while using it.
command::FlagSet templateFlags(std::string& s, std::chrono::nanoseconds& d) {
  command::FlagSet flags;
  flags.StringVar(&s, "platform", "", "", "");
  flags.StringVar(&s, "preset", "", "", "");
  flags.StringVar(&s, "image", "", "python:3.12-slim", "");
  flags::SetValueSpec(flags, "image", {.Default = "python:3.12-slim"});
  flags.StringVar(&s, "disk-size", "", "250Gi", "");
  flags::SetValueSpec(flags, "disk-size", {.Format = "quantity", .Default = "250Gi", .Examples = {"100Gi", "1Ti"}});
  flags.DurationVar(&d, "timeout", "", std::chrono::hours(1), "");
  // These fields become the note checked later: Minimum 5m and Maximum 168h are written as range:
  // `5m` to `168h`.
  flags::SetValueSpec(flags, "timeout", {.Format = "duration", .Minimum = "5m", .Maximum = "168h", .Default = "1h"});
  flags.StringVar(&s, "output", "", "auto", "");
  flags::SetValueSpec(flags, "output", {.Default = "auto"});
  return flags;
}

TEST(RunConfigTest, InitCreatesOnceAndKeepsIgnoreFile) {
  std::string s;
  std::chrono::nanoseconds d{};
  command::FlagSet flags = templateFlags(s, d);
  fs::testing::TempDir dir;
  const std::string config = dir / "other/run.yaml";
  ASSERT_FALSE(fs::MkdirAll(dir / "other", 0700));
  auto created = initRunProjectFiles(config, flags);
  ASSERT_TRUE(created.ok()) << created.error().Message();
  // The ignore file lands beside the config, not in the working directory, and the config comes
  // first in the list.
  EXPECT_EQ(*created, (std::vector<std::string>{config, dir / "other/.tarvixignore"}));
  EXPECT_EQ(fs::testing::ModeOf(config), 0600);
  auto text = fs::ReadFile(config, io::kSmallFileSizeLimit);
  ASSERT_TRUE(text.ok());
  // The timeout line is commented out, so a fresh starter file shows the setting without applying
  // it. The output line checked next is live.
  EXPECT_NE(text->find("# timeout: 1h  # Format: `duration`; range: `5m` to `168h`; default: `1h`\n"),
            std::string::npos)
      << *text;
  EXPECT_TRUE(text->ends_with("# Results are written to /outputs and TARVIX_OUTPUT_DIR.\noutput: auto  # Default: "
                              "`auto`\n"))
      << *text;
  // The loader accepts its own starter file.
  auto spec = loadRunConfig(config);
  ASSERT_TRUE(spec.ok()) << spec.error().Message();
  EXPECT_EQ(spec->Entry, "main.py");
  EXPECT_EQ(spec->Output, "auto");

  // Running init twice on one path must fail, so a config the user has edited is never lost.
  auto again = initRunProjectFiles(config, flags);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(),
            config + " already exists; edit it or pass --run-config to choose another path");

  // An existing ignore file is left alone and not reported.
  std::ofstream(dir / "other/.tarvixignore") << "mine\n";
  auto second = initRunProjectFiles(dir / "other/second.yaml", flags);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, std::vector<std::string>{dir / "other/second.yaml"});
}

TEST(RunConfigTest, IgnoreTemplateListsSecretPatterns) {
  // The searches span several lines, which pins the order of the patterns and the blank line that
  // ends the list. The closing examples are comments too.
  const std::string t = runIgnoreInitTemplate();
  EXPECT_NE(t.find("#   .env\n#   .env.*\n#   *.env\n"), std::string::npos);
  EXPECT_NE(t.find("#   *.key\n#   *.pem\n\n# These exact example names"), std::string::npos);
  EXPECT_TRUE(t.ends_with("# data/\n# checkpoints/\n# *.ckpt\n# *.pt\n"));
}

}  // namespace
}  // namespace tarvix::airun
