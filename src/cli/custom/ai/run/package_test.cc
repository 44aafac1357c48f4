/*
 * Runs packageWorkdir on small real directories and compares the package, the runner text and the
 * refusal messages. The fixture points TMPDIR at a directory of its own, which lets a test count
 * the temporary files left after success, refusal and Cleanup. Sources go into a separate root, so
 * the files being counted are not packed. The runner tests at the end need no fixture: they pass
 * quoted text through a real shell and compare the generated script.
 */
#include "cli/custom/ai/run/package.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"
#include "cli/custom/ai/run/task.h"
#include "cli/errors/exit_code.h"

namespace tarvix::airun::package_test {
namespace {

// Stands in for the byte formatter, so that sizes in messages are exact: 70000 gives "70000 B".
std::string bytes(int64_t n) { return std::to_string(n) + " B"; }

// The path must contain a "/", as the part before the last one is created as the directory.
// MkdirAll returns an error, so false means success. The unnamed stream closes at the end of its
// statement, with the content written out.
void writeFile(const std::string& path, const std::string& content) {
  ASSERT_FALSE(fs::MkdirAll(path.substr(0, path.rfind('/')), 0700));
  std::ofstream(path) << content;
}

// Pseudo-random bytes hardly compress, so 70000 of them stay above the 65536 limit after gzip. The
// fixed seed gives the same bytes in each run.
std::string noise(size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// The runner file's text: the last injected file.
std::string runnerText(const runPackage& pkg) {
  // The local path ends at the first ":", so the temporary directory's path must not contain one.
  const std::string& inject = pkg.Injects.back();
  auto text = fs::ReadFile(inject.substr(0, inject.find(':')), io::kSmallFileSizeLimit);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : "";
}

// Packages into a temporary directory of the test's own, so that what is
// left behind can be seen.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = ::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (old != nullptr) oldTmp_ = old;
    // Tells an unset TMPDIR from an empty one, so that TearDown restores the right state.
    hadTmp_ = old != nullptr;
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
  }
  // Without this, later tests in the process would be pointed at a directory that is gone.
  void TearDown() override {
    if (hadTmp_) {
      ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // Counts links and directories too, not just regular files.
  size_t tempFiles() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp_.path())) ++n;
    return n;
  }
  fs::testing::TempDir tmp_;
  fs::testing::TempDir root_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(PackageTest, PythonScriptInline) {
  writeFile(root_ / "main.py", "print('hi')\n");
  writeFile(root_ / "requirements.txt", "numpy\n");
  writeFile(root_ / "prod.env", "K=V\n");
  // prod.env matches a secret pattern and is packed only because it is named here.
  auto pkg = packageWorkdir(root_.path(), "main.py", nullptr, {"prod.env"}, bytes);
  ASSERT_TRUE(pkg.ok()) << pkg.error().Message();
  EXPECT_EQ(pkg->ContainerCommand, "/bin/sh");
  EXPECT_EQ(pkg->Entry, "/app/.tarvix-run.sh");
  ASSERT_EQ(pkg->Injects.size(), 2u);
  EXPECT_TRUE(pkg->Injects[0].ends_with(".tar.gz:/app/.tarvix-code.tar.gz")) << pkg->Injects[0];
  EXPECT_TRUE(pkg->Injects[1].ends_with(".sh:/app/.tarvix-run.sh")) << pkg->Injects[1];
  EXPECT_TRUE(pkg->Injects[0].starts_with(tmp_ / "tarvix-code-"));
  EXPECT_TRUE(pkg->Injects[1].starts_with(tmp_ / "tarvix-run-"));
  EXPECT_EQ(pkg->SecretFiles, std::vector<std::string>{"prod.env"});
  EXPECT_EQ(pkg->stagedArchive, "");
  const std::string runner = runnerText(*pkg);
  EXPECT_EQ(runner, pythonRunner("main.py", true));
  EXPECT_NE(runner.find("pip install --no-cache-dir -r requirements.txt >&2\n"), std::string::npos);
  EXPECT_EQ(tempFiles(), 2u);
  pkg->Cleanup();
  // The second call finds the function cleared and must do nothing.
  pkg->Cleanup();
  EXPECT_EQ(tempFiles(), 0u);
}

TEST_F(PackageTest, Refusals) {
  writeFile(root_ / "main.py", "x");
  writeFile(root_ / ".venv/keys.env", "x");
  writeFile(root_ / "data/skip.py", "x");
  writeFile(root_ / ".tarvixignore", "data/\n");
  struct Case {
    std::string entry;
    std::vector<std::string> includes;
    std::string message;
  };
  // The first case is authorized and still lost to the built-in directory rule. The second is
  // taken out by the project's own rule, which the message quotes. The third is neither packed nor
  // excluded, so the general hint stands in for a reason.
  for (const Case& c : std::vector<Case>{
           {"main.py", {".venv/keys.env"}, "cannot include secret file \".venv/keys.env\": built-in directory \".venv\""},
           {"data/skip.py", {}, "the packaged context does not include the entry script \"data/skip.py\": .tarvixignore rule \"data/\""},
           {"nope.py", {}, "the packaged context does not include the entry script \"nope.py\": check the entry path and the exclusion rules"},
       }) {
    auto pkg = packageWorkdir(root_.path(), c.entry, nullptr, c.includes, bytes);
    ASSERT_FALSE(pkg.ok()) << c.entry;
    EXPECT_EQ(pkg.error().Message(), c.message);
    EXPECT_EQ(clierrors::ExitCode(pkg.error()), 3);
  }
  // A root that is a link packages nothing, so the entry is missing.
  ASSERT_EQ(::symlink(root_.path().c_str(), (tmp_ / "linked").c_str()), 0);
  auto linked = packageWorkdir(tmp_ / "linked", "main.py", nullptr, {}, bytes);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().Message(),
            "the packaged context does not include the entry script \"main.py\": check the entry path and the "
            "exclusion rules");
  ::unlink((tmp_ / "linked").c_str());
  // The link also stood in tmp_ and is removed first, so 0 means that no refusal left a file.
  EXPECT_EQ(tempFiles(), 0u);
}

TEST_F(PackageTest, LargeArchives) {
  writeFile(root_ / "main.py", "x");
  writeFile(root_ / "weights.bin", noise(70000));
  // Written in the order b, a with equal sizes, so the list proves that ties go by name and not by
  // creation.
  writeFile(root_ / "b.bin", noise(100));
  writeFile(root_ / "a.bin", noise(100));
  auto python = packageWorkdir(root_.path(), "main.py", nullptr, {}, bytes);
  ASSERT_FALSE(python.ok());
  const std::string msg = python.error().Message();
  // The compressed size is not pinned, as it depends on the compressor; the message is checked
  // before and after it.
  EXPECT_TRUE(msg.starts_with("packaged code is ")) << msg;
  EXPECT_NE(msg.find(" B gzip, over the 65536 B limit for beta.\n\nLargest files:\n   70000 B  weights.bin\n"
                     "     100 B  a.bin\n     100 B  b.bin\n       1 B  main.py\nTrim it with a .tarvixignore, "
                     "move data to a --volume, or bake it into --image; see the full list with --show-context"),
            std::string::npos)
      << msg;
  EXPECT_EQ(tempFiles(), 0u);

  writeFile(root_ / "train.sbatch", "#!/bin/bash\necho hi\n");
  // The root that was too large for Python is accepted for a batch script, with the archive
  // staged.
  auto batch = packageWorkdir(root_.path(), "train.sbatch", nullptr, {}, bytes);
  ASSERT_TRUE(batch.ok()) << batch.error().Message();
  EXPECT_GT(batch->CompressedBytes, kInlineLimit);
  // The archive must not be injected as well, so the runner is the single entry.
  ASSERT_EQ(batch->Injects.size(), 1u);
  EXPECT_TRUE(batch->Injects[0].ends_with(":/app/.tarvix-run.sh"));
  EXPECT_TRUE(batch->stagedArchive.starts_with(tmp_ / "tarvix-code-"));
  EXPECT_EQ(runnerText(*batch), batchRunner("/mnt/tarvix-workdir/code.tar.gz", "train.sbatch"));
  batch->Cleanup();
  EXPECT_EQ(tempFiles(), 0u);
}

TEST_F(PackageTest, TaskUsesGitignoreAndRunnerLimit) {
  writeFile(root_ / "task.yaml", "run: echo hi\n");
  // One line of this file draws the warning counted below, while the checkpoints rule takes
  // x/checkpoints/c.pt out of the package.
  writeFile(root_ / ".gitignore", "!keep.txt\n**/checkpoints/\n");
  writeFile(root_ / "x/checkpoints/c.pt", "x");
  writeFile(root_ / "train.py", "x");
  runTask task;
  task.Run = "echo hi";
  task.Setup = "pip install x";
  auto pkg = packageWorkdir(root_.path(), "", &task, {}, bytes);
  ASSERT_TRUE(pkg.ok()) << pkg.error().Message();
  std::vector<std::string> files;
  for (const packedFile& f : pkg->Files) files.push_back(f.Rel);
  EXPECT_EQ(files, (std::vector<std::string>{".gitignore", "task.yaml", "train.py"}));
  EXPECT_EQ(pkg->ignoreWarnings.size(), 1u);
  pkg->Cleanup();

  // A .skyignore takes the place of .gitignore.
  writeFile(root_ / ".skyignore", "train.py\n");
  pkg = packageWorkdir(root_.path(), "", &task, {}, bytes);
  ASSERT_TRUE(pkg.ok());
  files.clear();
  for (const packedFile& f : pkg->Files) files.push_back(f.Rel);
  // The checkpoint is back and train.py is gone, so the .gitignore rules no longer apply, though
  // that file itself is still packed.
  EXPECT_EQ(files, (std::vector<std::string>{".gitignore", ".skyignore", "task.yaml", "x/checkpoints/c.pt"}));
  pkg->Cleanup();

  // The size of the script without its two one-letter commands. A setup of limit - fixed - 1
  // characters plus a run of one gives exactly 65536, which passes; "rr" makes it 65537 and is
  // refused.
  const size_t fixed = taskRunner(kInlineArchivePath, "s", "r").size() - 2;
  task.Setup = std::string(kRunnerLimit - fixed - 1, 'a');
  task.Run = "r";
  pkg = packageWorkdir(root_.path(), "", &task, {}, bytes);
  ASSERT_TRUE(pkg.ok()) << pkg.error().Message();
  pkg->Cleanup();
  task.Run = "rr";
  pkg = packageWorkdir(root_.path(), "", &task, {}, bytes);
  ASSERT_FALSE(pkg.ok());
  EXPECT_EQ(pkg.error().Message(), "setup and run exceed the runner size limit");
  EXPECT_EQ(tempFiles(), 0u);
}

TEST(RunnerTest, QuotingSurvivesTheShell) {
  // Covers a quote inside the text, characters the shell would expand between double quotes, and
  // the empty text, which must still arrive as an argument.
  for (const std::string s : {"plain", "it's", "a 'b' \"c\" $HOME `id` \\n", ""}) {
    const std::string cmd = "printf %s " + shellSingleQuote(s);
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    EXPECT_EQ(out, s);
  }
  // An empty setup leaves no line of its own in the script.
  EXPECT_EQ(taskRunner("/app/.tarvix-code.tar.gz", "", "python3 train.py"),
            "#!/bin/sh\nset -e\nmkdir -p /app/workdir\ncd /app/workdir\ntar -xzf /app/.tarvix-code.tar.gz\n"
            "status=0\nbash -e -o pipefail -c 'python3 train.py' || status=$?\nsync || true\nexit \"$status\"\n");
}

}  // namespace
}  // namespace tarvix::airun::package_test
