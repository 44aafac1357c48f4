/*
 * Loads small YAML texts from a temporary directory and compares the decoded fields, or the exact
 * error message, with what is expected. loadText writes and loads each text, and givenSet plays
 * the part of the record of flags given on the command line. The larger tests are tables whose
 * rows do not depend on each other: each row gets a fresh directory and, where settings matter,
 * its own copy of them. One table is also read with PyYAML, where that is installed, to compare
 * the two readers.
 */
#include "cli/custom/ai/run/task.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "base/yaml/testing_documents.h"
#include "base/yaml/testing_pyyaml.h"

namespace tarvix::airun::task_test {
namespace {

// The set is captured by value, so the function stays valid after the argument is gone. The lookup
// builds a std::string because this kind of set cannot be searched with a string_view.
FlagGiven givenSet(std::set<std::string> names) {
  return [names](std::string_view n) { return names.count(std::string(n)) > 0; };
}

Result<runTask> loadText(const fs::testing::TempDir& dir, const std::string& text) {
  const std::string path = dir / "task.yaml";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // loadRunTask opens the file. A second call with the same directory replaces the earlier task.
  std::ofstream(path) << text;
  return loadRunTask(path);
}

TEST(RunTaskTest, MinimalTaskUsesItsDirectory) {
  fs::testing::TempDir dir;
  auto task = loadText(dir, "run: python3 train.py\n");
  ASSERT_TRUE(task.ok()) << task.error().Message();
  EXPECT_EQ(task->Run, "python3 train.py");
  // Without a workdir key the result has to be the directory itself, since resolveWorkdir joins an
  // empty path to the folder of the task file.
  EXPECT_EQ(task->Workdir, dir.path());
  EXPECT_EQ(task->Name, "");
  // The name alone is examined, so neither file has to exist.
  EXPECT_TRUE(isRunTaskFile("TASK.YML"));
  EXPECT_FALSE(isRunTaskFile("task.json"));
}

TEST(RunTaskTest, Errors) {
  struct Case {
    std::string text;
    std::string message;  // @: the task's path, @@: its directory
  };
  // Some rows also fix which error wins. Parent_ID is reported although the unsupported
  // file_mounts stands before it, and region under resources does not count as a run-config key
  // although a top-level region would. Rows with several decode errors expect them in one message,
  // in the order of the file.
  for (const Case& c : std::vector<Case>{
           {"", "@ contains no YAML task; specify a shell command in run"},
           {"# nothing\n", "@ contains no YAML task; specify a shell command in run"},
           {"run: '   '\n", "specify a shell command in run"},
           {"run: x\nnum_nodes: 2\n", "only num_nodes: 1 is supported"},
           {"run: x\nnum_nodes: 0x2\n", "only num_nodes: 1 is supported"},
           {"run: x\nnum_nodes: '1'\nresources: {use_spot: yEs}\n",
            "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!str `1` into int\n"
            "  line 3: cannot unmarshal !!str `yEs` into bool"},
           {"run: x\n---\nrun: y\n", "expected one YAML task in @"},
           {"run: x\nimage: python:3.12\n",
            "line 2: \"image\" is a run-config field. Use --run-config \"@\" to load this file"},
           {"run: x\nfile_mounts: {}\nParent_ID: p\nregion: r\n",
            "line 3: \"Parent_ID\" is a run-config field. Use --run-config \"@\" to load this file"},
           {"run: x\nfile_mounts: {}\nresources:\n  cloud: aws\n  region: x\n",
            "yaml: unmarshal errors:\n  line 2: file_mounts is unsupported. Remove this field to run on Tarvix.\n"
            "  line 4: resources.cloud is unsupported. Remove this field to run on Tarvix.\n"
            "  line 5: resources.region is unsupported. Remove this field to run on Tarvix."},
           {"run: [a]\nnum_nodes: two\n",
            "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string\n"
            "  line 2: cannot unmarshal !!str `two` into int"},
           {"run: x\nresources: {accelerators: H100:0}\n",
            "invalid resources.accelerators \"H100:0\": expected MODEL[:COUNT]"},
           {"run: x\nresources: {accelerators: a100 x8}\n",
            "invalid resources.accelerators \"a100 x8\": expected MODEL[:COUNT]"},
           {"run: x\nenvs: {9LIVES: y}\n", "invalid envs name \"9LIVES\""},
           {"run: x\nworkdir: missing\n", "inspect workdir: lstat @@/missing: No such file or directory"},
       }) {
    fs::testing::TempDir dir;
    auto task = loadText(dir, c.text);
    ASSERT_FALSE(task.ok()) << c.text;
    std::string want = c.message;
    // The pair has to go first, because the loop for a single @ would turn each half into the path
    // of the file. Both loops start searching from the front again, so they end only if the
    // directory's path has no @ in it.
    for (size_t p; (p = want.find("@@")) != std::string::npos;) want.replace(p, 2, dir.path());
    for (size_t p; (p = want.find('@')) != std::string::npos;) want.replace(p, 1, dir / "task.yaml");
    EXPECT_EQ(task.error().Message(), want) << c.text;
  }
}

TEST(RunTaskTest, Workdir) {
  fs::testing::TempDir dir;
  // An Error is true when something failed, so ASSERT_FALSE is the check for success.
  ASSERT_FALSE(fs::MkdirAll(dir / "real", 0700));
  // The link leads to an existing directory, so the refusal below can come from the link alone and
  // not from a missing target.
  ASSERT_EQ(::symlink("real", (dir / "data").c_str()), 0);
  std::ofstream(dir / "file") << "x";
  auto linked = loadText(dir, "run: x\nworkdir: data\n");
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().Message(),
            "workdir \"" + (dir / "data") + "\" is a symbolic link; specify the target directory");
  auto file = loadText(dir, "run: x\nworkdir: file\n");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().Message(), "workdir must name a directory: " + (dir / "file"));
  auto real = loadText(dir, "run: x\nworkdir: real\nnum_nodes: 1\n");
  ASSERT_TRUE(real.ok()) << real.error().Message();
  // The relative name has been replaced by the full path, which is what later users of the task
  // see.
  EXPECT_EQ(real->Workdir, dir / "real");
}

TEST(RunTaskTest, Pricing) {
  struct Case {
    std::string resources;
    std::set<std::string> given;
    // The settings as the flags left them, before the task is applied.
    RunSettings flags;
    // Empty means that the pricing is accepted and the four values below are compared; otherwise
    // they play no part.
    std::string err;
    bool preemptible = false;
    bool onDemand = false;
    bool follows = false;
    std::string policy;
  };
  // Used together with {"preemptible"} in given, because applyPricing looks both at the value and
  // at whether the flag was typed.
  RunSettings preemptibleFlag;
  preemptibleFlag.Preemptible = true;
  std::vector<Case> cases = {
      {"use_spot: true", {}, {}, "", true, false, true, ""},
      {"use_spot: true\n  spot_pricing_policy_id: pol", {}, {}, "", true, false, false, "pol"},
      {"use_spot: true\n  follows_spot_price: false", {}, {}, "", true, false, false, ""},
      {"use_spot: true\n  use_preemptible: false", {}, {}, "resources.use_preemptible and resources.use_spot must agree"},
      {"use_spot: false", {}, {}, "", false, true, false, ""},
      {"use_spot: false", {"preemptible"}, preemptibleFlag, "task preemptibility conflicts with CLI flags"},
      {"spot_pricing_policy_id: pol", {"preemptible"}, preemptibleFlag, "", true, false, false, "pol"},
      {"spot_pricing_policy_id: pol", {}, {},
       "resources.spot_pricing_policy_id requires resources.use_preemptible: true or resources.use_spot: true"},
      {"use_spot: true\n  spot_pricing_policy_id: ' '", {}, {}, "resources.spot_pricing_policy_id requires a policy ID"},
      {"follows_spot_price: true", {}, {},
       "resources.follows_spot_price requires resources.use_preemptible: true or resources.use_spot: true"},
  };
  // The first three rows show the default for following the spot price: use_spot: true alone turns
  // it on, and a policy ID or an explicit false keeps it off. The row with a policy ID and no
  // preemptible key passes because the flag has already made the settings preemptible.
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    // The two blanks indent the first key only, so a row with a second key brings its own line
    // break and blanks.
    auto task = loadText(dir, "run: x\nresources:\n  " + c.resources + "\n");
    ASSERT_TRUE(task.ok()) << c.resources << ": " << task.error().Message();
    // A copy, since applyPricing changes the settings in place.
    RunSettings s = c.flags;
    Error err = task->applyPricing(s, givenSet(c.given));
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.resources;
    if (err) continue;
    EXPECT_EQ(s.Preemptible, c.preemptible) << c.resources;
    EXPECT_EQ(s.OnDemand, c.onDemand) << c.resources;
    EXPECT_EQ(s.FollowsSpotPrice, c.follows) << c.resources;
    EXPECT_EQ(s.SpotPricingPolicyID, c.policy) << c.resources;
  }
}

// A task file is read as YAML reads it, as a request document is.
TEST(RunTaskTest, ReadAsYAMLReadsIt) {
  struct Case {
    std::string text;
    std::string run;                // the command read; empty: refused with message
    std::optional<bool> spot = {};  // resources.use_spot read
    std::string message = {};       // @: the task's path
  };
  // In the first row folding turns the single line break into a blank, and the + keeps the line
  // breaks at the end: "python3 train.py\n\n". The second row separates its lines with a bare
  // carriage return. A !!null tag makes the field unset even though the text is yes, and !!bool
  // Off is read as false.
  const Case cases[] = {
      {"run: >+\n  python3\n  train.py\n\n", "python3 train.py\n\n"},
      {"run: x\rresources:\r  use_spot: on\r", "x", true},
      {"run: !!str 5\nresources: {use_spot: !!bool Off}\n", "5", false},
      {"run: x\nresources: {use_spot: !!null yes}\n", "x", std::nullopt},
      {"run: x\nresources: {use_spot: Y}\n", "x", true},
      {"run: x\nname: !t'n'\n", "", {}, "line 2, column 7: a tag without a value"},
      {"run: x\nresources:\n  use_spot: true\n  follows_spot_price", "", {},
       "line 5, column 1: could not find expected ':' (while scanning a simple key at line 4, column 3)"},
      {"run: x\nresources:\n\tuse_spot: true\n", "", {}, "line 3, column 1: found character that cannot start any token"},
      {"run: x\nenvs: {A: 'b}\n", "", {},
       "line 3, column 1: found unexpected end of stream (while scanning a quoted scalar at line 2, column 11)"},
      {"run: x\nenvs: [ , A=b]\n", "", {}, "line 2, column 9: did not find expected node content"},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    auto task = loadText(dir, c.text);
    // An empty run marks a row that has to be refused; the message is searched for as a part,
    // because the full text has more around it.
    if (c.run.empty()) {
      ASSERT_FALSE(task.ok()) << c.text;
      EXPECT_NE(task.error().Message().find(c.message), std::string::npos) << c.text << ": " << task.error().Message();
      continue;
    }
    ASSERT_TRUE(task.ok()) << c.text << ": " << task.error().Message();
    EXPECT_EQ(task->Run, c.run) << c.text;
    EXPECT_EQ(task->Resources.UseSpot, c.spot) << c.text;
  }
}

// A task file is decoded as YAML reads it: an alias stands for the node it
// names, a mapping holds the keys its merge keys bring under keys it does
// not give itself; PyYAML, where it is installed, reads each task alike.
TEST(RunTaskTest, AliasesAndMergeKeysAsYAMLReadsThem) {
  struct Case {
    std::string name;
    std::string text;
    std::map<std::string, std::string> envs;
    std::string run;
    std::string setup = {};
    std::string taskName = {};
    std::optional<bool> spot = {};
  };
  // The rows fix who wins when a key comes from several places. A mapping's own key beats a merged
  // one, so K1 is 7 and K2 is 2. In a list of merged mappings the earlier one wins, so A is 1. Of
  // two separate merge keys the later one wins, so A is 2 while B stays 1. A merged mapping
  // resolves its own merge first by the same rules.
  const Case cases[] = {
      {"a scalar used again", "envs: {A: &v \"1\", B: *v}\nrun: x\n", {{"A", "1"}, {"B", "1"}}, "x"},
      {"the run script used as setup", "run: &r echo hi\nsetup: *r\n", {}, "echo hi", "echo hi"},
      {"a merge key under an own key", "envs: {<<: {K1: \"1\", K2: \"2\"}, K1: \"7\"}\nrun: x\n",
       {{"K1", "7"}, {"K2", "2"}}, "x"},
      {"a list of merged mappings, earlier ones first", "envs: {<<: [{A: \"1\"}, {A: \"2\", B: \"2\"}]}\nrun: x\n",
       {{"A", "1"}, {"B", "2"}}, "x"},
      {"a merged mapping's own merge", "envs: {<<: {<<: {A: \"1\", B: \"0\"}, B: \"2\"}, C: \"3\"}\nrun: x\n",
       {{"A", "1"}, {"B", "2"}, {"C", "3"}}, "x"},
      {"two merge keys, the later one wins", "envs: {<<: {A: \"1\", B: \"1\"}, <<: {A: \"2\"}}\nrun: x\n",
       {{"A", "2"}, {"B", "1"}}, "x"},
      {"a merge key tagged !!merge", "envs: {!!merge <<: {A: \"1\"}, B: \"2\"}\nrun: x\n", {{"A", "1"}, {"B", "2"}},
       "x"},
      {"the task's own keys through a merge key", "<<: &t {run: from-merge, name: n}\nrun: own\n", {}, "own", "",
       "n"},
      {"an accelerator used as an env value and as the name",
       "resources: {accelerators: &a H100:1}\nenvs: {GPU: *a}\nname: *a\nrun: x\n", {{"GPU", "H100:1"}}, "x", "",
       "H100:1"},
      {"a boolean used again", "resources: {use_spot: &t true, follows_spot_price: *t}\nrun: x\n", {}, "x", "", "",
       true},
      {"a key used as a value", "envs: {&k A: \"1\"}\nname: *k\nrun: x\n", {{"A", "1"}}, "x", "", "A"},
      {"an anchored tagged scalar", "name: &n !!str 5\nrun: *n\n", {}, "5", "", "5"},
  };
  // Gathered first so that one call hands PyYAML the whole table; reads[i] then belongs to
  // cases[i].
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  const bool judge = yamldoc::testing::HavePyYAML();
  // Without PyYAML this is empty, and the loop has to leave each row before it reaches reads[i].
  const auto reads = judge ? yamldoc::testing::ReadWithPyYAML(texts) : std::vector<yamldoc::testing::PyYAMLRead>();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    fs::testing::TempDir dir;
    auto task = loadText(dir, c.text);
    ASSERT_TRUE(task.ok()) << c.name << ": " << task.error().Message();
    EXPECT_EQ(task->Envs, c.envs) << c.name;
    EXPECT_EQ(task->Run, c.run) << c.name;
    EXPECT_EQ(task->Setup, c.setup) << c.name;
    EXPECT_EQ(task->Name, c.taskName) << c.name;
    EXPECT_EQ(task->Resources.UseSpot, c.spot) << c.name;
    if (!judge) continue;
    ASSERT_TRUE(reads[i].ok) << c.name << ": PyYAML: " << reads[i].error;
    const nlohmann::json& read = reads[i].value;
    EXPECT_EQ(read.value("run", ""), c.run) << c.name << ": PyYAML";
    EXPECT_EQ(read.value("setup", ""), c.setup) << c.name << ": PyYAML";
    EXPECT_EQ(read.value("name", ""), c.taskName) << c.name << ": PyYAML";
    // A task without envs is compared as an empty object, which is also what an empty map turns
    // into.
    EXPECT_EQ(read.value("envs", nlohmann::json::object()), nlohmann::json(c.envs)) << c.name << ": PyYAML";
  }
  // Skipped at the very end, so this decoder has been checked against the table even where Python
  // is absent.
  if (!judge) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// What aliases and merge keys cannot make of a task: a merge of no
// mapping, a value of the wrong kind where the alias stands, a document
// that expands past the reader's budget.
TEST(RunTaskTest, AliasesAndMergeKeysRefused) {
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  };
  // An error belongs to the place where the alias is used, not just to the anchor: the list
  // written on the first YAML line is refused there for name and again on the second for run. A
  // key brought in by a merge is treated like a written one, so the merged image still points to
  // --run-config.
  const Case cases[] = {
      {"an anchored mapping under a key of no task", "base: &b {A: \"1\"}\nenvs: *b\nrun: x\n",
       "yaml: unmarshal errors:\n  line 1: base is unsupported. Remove this field to run on Tarvix."},
      {"a merge of a scalar", "name: &s n\nenvs: {<<: *s}\nrun: x\n",
       "yaml: line 2, column 12: a merge key merges a mapping or a list of mappings"},
      {"a list where a string stands, at the alias", "name: &l [a]\nrun: *l\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string\n"
       "  line 2: cannot unmarshal !!seq into string"},
      {"a run-config key a merge key brings", "<<: {image: x}\nrun: y\n",
       "line 1: \"image\" is a run-config field. Use --run-config \"@\" to load this file"},
      {"a key given twice beside a merge key", "envs: {<<: {A: \"1\"}, B: \"2\", B: \"3\"}\nrun: x\n",
       "yaml: field envs.B: given twice (first at line 1, column 22) at line 1, column 30"},
      {"ten-fold aliases six levels deep", yamldoc::testing::AliasBomb(6) + "run: x\n",
       "yaml: line 5, column 45: the document expands too much through aliases"},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    auto task = loadText(dir, c.text);
    ASSERT_FALSE(task.ok()) << c.name;
    std::string want = c.message;
    // One replacement is enough here, as no message in this table has more than one @.
    if (size_t p = want.find('@'); p != std::string::npos) want.replace(p, 1, dir / "task.yaml");
    EXPECT_EQ(task.error().Message(), want) << c.name;
  }
}

TEST(RunTaskTest, EnvAndAccelerators) {
  fs::testing::TempDir dir;
  auto task = loadText(dir, "run: x\nenvs: {B: \"2\", HF_TOKEN: t, A: one}\nresources: {accelerators: H100:8}\n");
  ASSERT_TRUE(task.ok()) << task.error().Message();
  RunSettings s;
  s.EnvStrings = {"Z=1"};
  ASSERT_FALSE(mergeTaskEnv(*task, s));
  // The value from the flags stays in front, and the task's own entries follow in sorted order,
  // not in the order B, HF_TOKEN, A of the file.
  EXPECT_EQ(s.EnvStrings, (std::vector<std::string>{"Z=1", "A=one", "B=2", "HF_TOKEN=t"}));
  RunSettings clash;
  clash.EnvStrings = {"HF_TOKEN=y"};
  Error err = mergeTaskEnv(*task, clash);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "task envs and CLI flags both set \"HF_TOKEN\"");
  RunSettings secretClash;
  // An entry without '=' is compared by its whole text, so the secret A clashes with the task's A.
  secretClash.EnvSecretStrings = {"A"};
  EXPECT_TRUE(mergeTaskEnv(*task, secretClash));

  ASSERT_FALSE(applyTaskAccelerators(*task, s, givenSet({})));
  // The accelerator name is lowered on its way into the settings.
  EXPECT_EQ(s.GPU, "h100:8");
  // Both flags clash, and the message names gpu because applyTaskAccelerators looks at it before
  // preset.
  Error conflict = applyTaskAccelerators(*task, s, givenSet({"preset", "gpu"}));
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict.Message(), "resources.accelerators conflicts with --gpu");
}

}  // namespace
}  // namespace tarvix::airun::task_test
