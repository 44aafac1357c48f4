/*
 * Runs the batch header reader end to end on small scripts, and its word splitter and time parser
 * on their own. runHeader writes a script to a scratch folder, applies its header to a copy of the
 * given settings and hands back the error, the warnings and the changed settings, with the path
 * cut to "S" so that messages compare as plain text. The larger tests are tables of cases, where
 * an empty expected error means success.
 */
#include "cli/custom/ai/run/batch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/fs/testing_tempdir.h"

namespace tarvix::airun {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

struct HeaderRun {
  Error err;
  std::string warnings;
  RunSettings settings;
};

HeaderRun runHeader(const std::string& script, RunSettings settings = {}, bool timeoutGiven = false) {
  fs::testing::TempDir dir;
  const std::string path = dir / "train.sbatch";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before applyBatchHeader reads it.
  std::ofstream(path) << script;
  io::StringWriter warn;
  HeaderRun r;
  r.err = applyBatchHeader(path, settings, warn, timeoutGiven);
  r.warnings = warn.str();
  // Messages name the path; tests compare them without the scratch folder.
  auto strip = [&](std::string s) {
    for (size_t p; (p = s.find(path)) != std::string::npos;) s.replace(p, path.size(), "S");
    return s;
  };
  // The error is rebuilt from its stripped text, so tests that go through runHeader can check its
  // message but nothing else it carried.
  r.err = r.err ? errors::New(strip(r.err.Message())) : Error();
  r.warnings = strip(r.warnings);
  r.settings = settings;
  return r;
}

// Only the extension of the last path component counts: a folder named a.sbatch does not qualify,
// nor does a bare name without a dot.
TEST(BatchTest, IsBatchScript) {
  EXPECT_TRUE(isBatchScript("Train.SBATCH"));
  EXPECT_TRUE(isBatchScript("dir/x.slurm"));
  EXPECT_FALSE(isBatchScript("job.sh"));
  EXPECT_FALSE(isBatchScript("a.sbatch/script"));
  EXPECT_FALSE(isBatchScript("sbatch"));
}

TEST(BatchTest, HeaderSetsNameTimeAndGPU) {
  // The first command ends the header. The --partition line after python3 would be refused if it
  // were read, so a clean result shows that reading stopped there.
  HeaderRun r = runHeader(
      "#!/bin/bash\n#SBATCH --job-name=train\n#SBATCH --time=02:00:00\n#SBATCH --gpus=h100:1\n#SBATCH --nodes=1\n"
      "\npython3 train.py\n#SBATCH --partition=late\n  #SBATCH -p indented\n");
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_EQ(r.settings.Name, "train");
  EXPECT_EQ(r.settings.Timeout, hours(2));
  EXPECT_EQ(r.settings.GPU, "h100:1");
  EXPECT_EQ(r.warnings, "");
}

TEST(BatchTest, AllFailuresReportedOneLineEach) {
  HeaderRun r = runHeader("#SBATCH --partition=gpu\n#SBATCH -p gpu -N 2\n#SBATCH --job-name='a b\necho\n");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err.Message(),
            "S:1: --partition=gpu: remove this scheduler directive before submission\n"
            "S:2: -p: remove this scheduler directive before submission\n"
            "S:2: -N: use one node and one task\n"
            "S:3: unterminated quote or escape in #SBATCH directive");
}

TEST(BatchTest, Directives) {
  struct Case {
    std::string header;
    RunSettings settings;
    bool timeoutGiven = false;
    std::string err;  // empty: passes
    std::string warning;
  };
  RunSettings gpuH100;
  gpuH100.GPU = "h100";
  RunSettings cpuAmd16;
  cpuAmd16.CPU = "amd:16";
  RunSettings cpuAmd;
  cpuAmd.CPU = "amd";
  // The preset name itself carries 8 GPUs, 128 vCPUs and 1600 GB, which the cases compare with the
  // directives: --gpus=4 conflicts and --mem=2000g asks for too much.
  RunSettings sxm;
  sxm.Platform = "gpu-h100-sxm";
  sxm.Preset = "8gpu-128vcpu-1600gb";
  // A preset name without counts cannot be compared, so its GPU case expects a warning and no
  // error.
  RunSettings oddPreset;
  oddPreset.Platform = "gpu-h100-sxm";
  oddPreset.Preset = "large";
  // With a name already set, a 1025-byte --job-name passes, yet an empty one still fails.
  RunSettings named;
  named.Name = "given";
  RunSettings gpuOnly;
  gpuOnly.GPU = "h100:1";
  // The err texts leave out the "S:1: " prefix, which the loop adds because each header is a
  // single line; the warnings are given in full. --time=0 passes only where a timeout was already
  // given, and --gpus and -G count as the same directive.
  const std::vector<Case> cases = {
      {"-N1 -n 1 --ntasks-per-node=1", {}, false, "", ""},
      {"-N=1", {}, false, "", ""},
      {"--exclusive", {}, false, "--exclusive: remove this scheduler directive before submission", ""},
      {"--array=1-3", {}, false, "--array=1-3: submit each array element separately", ""},
      {"-d afterok:1", {}, false, "-d: orchestrate dependent jobs outside the script", ""},
      {"-o out.txt", {}, false, "-o: remove this directive and use tarvix ai job logs", ""},
      {"--time=0", {}, true, "", ""},
      {"--time=0", {}, false, "--time=0: use a finite timeout between 5m0s and 168h0m0s", ""},
      {"--time=90 # ninety minutes", {}, false, "", ""},
      {"--gres=gpu", gpuH100, false, "", ""},
      {"--gres=gpu:2", gpuH100, false, "--gres=gpu:2: GPU model or count conflicts with --gpu", ""},
      {"--gres=mps:1", {}, false, "--gres=mps:1: use --gres=gpu:[MODEL:]COUNT", ""},
      {"--gpus=2", {}, false, "--gpus=2: select a GPU model with --gpu MODEL:COUNT", ""},
      {"--gpus=2", cpuAmd16, false, "--gpus=2: GPU request conflicts with --cpu", ""},
      {"--gpus=0", {}, false, "--gpus=0: expected [MODEL:]COUNT", ""},
      {"--gpus=8", sxm, false, "", ""},
      {"--gpus=a100:8", sxm, false, "--gpus=a100:8: GPU request does not match the explicit platform and preset", ""},
      {"--gpus=4", sxm, false, "--gpus=4: GPU request does not match the explicit platform and preset", ""},
      {"--gpus=h100:8", oddPreset, false, "", "[tarvix-run] warning: S:1: cannot verify the GPU count for this preset\n"},
      {"--gpus=1 -G 1", gpuOnly, false, "-G: keep a single GPU directive", ""},
      {"--mem=64G", sxm, false, "", ""},
      {"--mem=2000g", sxm, false, "--mem=2000g: selected preset has insufficient memory", ""},
      {"--mem=64G", gpuOnly, false, "",
       "[tarvix-run] warning: S:1: --mem 64G: cannot verify this minimum before hardware selection. Confirm the "
       "selected hardware meets this requirement.\n"},
      {"--mem=0", {}, false, "", ""},
      {"--mem=lots", {}, false, "--mem=lots: invalid memory minimum", ""},
      {"--cpus-per-task=32", cpuAmd16, false, "--cpus-per-task=32: selected hardware has insufficient vCPUs", ""},
      {"-c 16", cpuAmd16, false, "", ""},
      {"-c0", cpuAmd16, false, "-c0: CPU minimum must be a positive integer", ""},
      {"--cpus-per-task=32", cpuAmd, false, "",
       "[tarvix-run] warning: S:1: --cpus-per-task 32: cannot verify this minimum before hardware selection. "
       "Confirm the selected hardware meets this requirement.\n"},
      {"--job-name=", named, false, "--job-name=: supply a job name", ""},
      {"--job-name=" + std::string(1025, 'x'), named, false, "", ""},
      {"--job-name=" + std::string(1025, 'x'), {}, false,
       "--job-name=" + std::string(1025, 'x') + ": use a job name with at most 1024 bytes", ""},
  };
  for (const Case& c : cases) {
    HeaderRun r = runHeader("#SBATCH " + c.header + "\n", c.settings, c.timeoutGiven);
    EXPECT_EQ(r.err ? r.err.Message() : "", c.err.empty() ? "" : "S:1: " + c.err) << c.header;
    EXPECT_EQ(r.warnings, c.warning) << c.header;
  }
}

TEST(BatchTest, GPUAndNameResults) {
  // A model without a count means one GPU, so gpu:h100 gives h100:1. The first -J wins over a
  // later one, and a name already in the settings wins over the script.
  HeaderRun r = runHeader("#SBATCH --gres=gpu:h100\n#SBATCH -J 'my job'\n#SBATCH -J later\n");
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_EQ(r.settings.GPU, "h100:1");
  EXPECT_EQ(r.settings.Name, "my job");
  RunSettings given;
  given.Name = "given";
  EXPECT_EQ(runHeader("#SBATCH -J x\n", given).settings.Name, "given");
}

TEST(BatchTest, SlurmVariablesWarnedOnce) {
  HeaderRun r = runHeader("#SBATCH -N 1\n# echo $SLURM_JOB_ID\necho start\n# echo $SLURM_NODEID\necho $SLURM_JOB_ID\n"
                          "echo ${SLURM_NTASKS}\n");
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.warnings,
            "[tarvix-run] warning: S:5: Tarvix does not set Slurm environment variables. Check the script before "
            "submission.\n");
}

TEST(BatchTest, MissingScript) {
  // Calls applyBatchHeader directly, because runHeader would create the script and replace the
  // path this test looks for.
  RunSettings s;
  io::StringWriter warn;
  Error err = applyBatchHeader("/nonexistent/x.sbatch", s, warn, false);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("/nonexistent/x.sbatch"), std::string::npos);
}

TEST(BatchTest, Words) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // A # opens a comment only at the start of a word, so "#d e" is dropped while a#b stays whole.
  // Empty quotes still produce a word. A backslash is literal inside single quotes but escapes a
  // quote inside double quotes.
  for (const Case& c : std::vector<Case>{
           {"--job-name='a b'", {"--job-name=a b"}},
           {"-J \"x\\\"y\" z", {"-J", "x\"y", "z"}},
           {"a\\ b  c\t#d e", {"a b", "c"}},
           {"a#b c", {"a#b", "c"}},
           {"'' x", {"", "x"}},
           {"'a\\b'", {"a\\b"}},
       }) {
    auto w = batchWords(c.text);
    ASSERT_TRUE(w.ok()) << c.text;
    EXPECT_EQ(*w, c.words) << c.text;
  }
  EXPECT_FALSE(batchWords("a\\").ok());
  EXPECT_FALSE(batchWords("\"a").ok());
}

TEST(BatchTest, Durations) {
  struct Case {
    std::string text;
    std::chrono::nanoseconds want;
    std::string err;
  };
  // Without a day part two fields are minutes and seconds, so 90:30 is 90 minutes and 30 seconds;
  // after a day part they are hours and minutes, so 1-0:30 is 24 hours and 30 minutes. Both limits
  // are inclusive: 7-0 is exactly 168 hours and passes, one second more fails. "-5" has an empty
  // day part, hence its day count error.
  for (const Case& c : std::vector<Case>{
           {"90", minutes(90), ""},
           {"90:30", minutes(90) + seconds(30), ""},
           {"1-12", hours(36), ""},
           {"1-0:30", hours(24) + minutes(30), ""},
           {"0-00:05:00", minutes(5), ""},
           {"7-0", hours(168), ""},
           {"7-0:0:1", {}, "use a finite timeout between 5m0s and 168h0m0s"},
           {"4", {}, "use a finite timeout between 5m0s and 168h0m0s"},
           {"8-00:00:00", {}, "invalid day count"},
           {"-5", {}, "invalid day count"},
           {"200:00:00", {}, "invalid time"},
           {"1:2:3:4", {}, "invalid time"},
           {"1:", {}, "invalid time"},
           {"+10", {}, "invalid time"},
           {"99999999999", {}, "invalid time"},
       }) {
    auto d = batchDuration(c.text);
    if (c.err.empty()) {
      ASSERT_TRUE(d.ok()) << c.text << ": " << d.error().Message();
      EXPECT_EQ(*d, c.want) << c.text;
    } else {
      ASSERT_FALSE(d.ok()) << c.text;
      EXPECT_EQ(d.error().Message(), c.err) << c.text;
    }
  }
}

}  // namespace
}  // namespace tarvix::airun
