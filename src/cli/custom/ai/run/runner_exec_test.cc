// The archive and the runners against the real tools that meet them in a
// container: Python's tarfile with the "data" filter, tar and sh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"
#include "cli/custom/ai/run/archive.h"
#include "cli/custom/ai/run/package.h"

namespace tarvix::airun::runner_exec_test {
namespace {

// The path needs a slash, since the part before the last one is created as the parent directory.
// The explicit chmod makes the mode exact whatever the umask is.
void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
  ASSERT_FALSE(fs::MkdirAll(path.substr(0, path.rfind('/')), 0700));
  std::ofstream(path) << content;
  ::chmod(path.c_str(), mode);
}

// The exit status of a shell command line.
int run(const std::string& command) {
  // std::system returns a wait status, not an exit code, so it has to be decoded. A shell ended by
  // a signal gives -1, which matches no expected status.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be read yields a marker text, so a comparison fails and shows why.
std::string readFile(const std::string& path) {
  auto text = fs::ReadFile(path, io::kSmallFileSizeLimit);
  return text.ok() ? *text : "<missing>";
}

// The files with the sizes they have now.
std::vector<packedFile> packed(const std::string& root, const std::vector<std::string>& rels) {
  // Sizes are read at the time of the call, so the files must be fully written first.
  std::vector<packedFile> out;
  for (const std::string& rel : rels) {
    struct stat st {};
    EXPECT_EQ(::stat((root + "/" + rel).c_str(), &st), 0) << rel;
    out.push_back({rel, st.st_size});
  }
  return out;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text. That matters here: the replacement for
  // /app/workdir ends in /app/workdir itself, and searching it again would never finish.
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

// Each test gets its own sources and a fresh archive of them. Sources and scratch output live in
// separate directories, so unpacked files can't be mistaken for the originals.
class RunnerExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(src_ / "main.py", "print('hi')\n");
    writeFile(src_ / "pkg/deep/util.py", "X = 1\n");
    writeFile(src_ / "tools/run.sh", "#!/bin/sh\nexit 0\n", 0755);
    auto data = buildTarGz(src_.path(), packed(src_.path(), {"main.py", "pkg/deep/util.py", "tools/run.sh"}));
    ASSERT_TRUE(data.ok()) << data.error().Message();
    archive_ = work_ / "code.tar.gz";
    std::ofstream(archive_, std::ios::binary) << *data;
  }

  // Runs a task or batch runner with the container's unpack directory moved
  // into the scratch folder.
  int runRunner(const std::string& runner, const std::string& args = "") {
    const std::string script = work_ / "runner.sh";
    std::ofstream(script) << replaceAll(runner, "/app/workdir", work_ / "app/workdir");
    // The arguments are pasted in unquoted and split by the shell, so "x 6" arrives as two. Output
    // is dropped; the exit status is the only result.
    return run("sh " + script + " " + args + " >/dev/null 2>&1");
  }

  fs::testing::TempDir src_;
  fs::testing::TempDir work_;
  std::string archive_;
};

TEST_F(RunnerExecTest, ArchiveUnpacksWithPythonDataFilterAndTar) {
  const std::string py = work_ / "py";
  ASSERT_EQ(run("python3 -c \"import tarfile; t = tarfile.open('" + archive_ + "'); t.extractall('" + py +
                "', filter='data')\""),
            0);
  const std::string gnu = work_ / "gnu";
  // tar -C needs an existing directory, whereas Python's extractall creates its own.
  ASSERT_FALSE(fs::MkdirAll(gnu, 0700));
  ASSERT_EQ(run("tar -xzf " + archive_ + " -C " + gnu), 0);
  for (const std::string& dir : {py, gnu}) {
    EXPECT_EQ(readFile(dir + "/main.py"), "print('hi')\n") << dir;
    EXPECT_EQ(readFile(dir + "/pkg/deep/util.py"), "X = 1\n") << dir;
    // The script was packed with mode 0755, and its execute bit must survive both tools.
    EXPECT_EQ(::access((dir + "/tools/run.sh").c_str(), X_OK), 0) << dir;
  }
}

TEST_F(RunnerExecTest, TaskRunnerStatus) {
  // The relative path resolves only if the command starts inside the unpacked tree; otherwise test
  // fails and the status is 1, not 3.
  EXPECT_EQ(runRunner(taskRunner(archive_, "", "test -f pkg/deep/util.py && exit 3")), 3);
  EXPECT_EQ(runRunner(taskRunner(archive_, "true", "exit 0")), 0);
  // A failing setup ends the runner before the command.
  EXPECT_NE(runRunner(taskRunner(archive_, "false", "touch ran")), 0);
  EXPECT_NE(::access((work_ / "app/workdir/ran").c_str(), F_OK), 0);
  // Quotes in the texts reach bash intact.
  EXPECT_EQ(runRunner(taskRunner(archive_, "", "test \"it's\" = 'it'\\''s' && exit 4")), 4);
}

TEST_F(RunnerExecTest, BatchRunnerStatusAndArguments) {
  writeFile(src_ / "train.sbatch", "#!/bin/sh\n#SBATCH -N 1\nexit \"$1\"\n");
  writeFile(src_ / "plain.sbatch", "#SBATCH -N 1\nexit $(( $2 + 1 ))\n");
  auto data = buildTarGz(src_.path(), packed(src_.path(), {"train.sbatch", "plain.sbatch"}));
  ASSERT_TRUE(data.ok()) << data.error().Message();
  // This overwrites the archive from SetUp, so the runners see just the two batch scripts.
  std::ofstream(archive_, std::ios::binary) << *data;
  EXPECT_EQ(runRunner(batchRunner(archive_, "train.sbatch"), "42"), 42);
  // The script has no "#!" line and must still run. Its second argument is 6, and 6 + 1 gives 7.
  EXPECT_EQ(runRunner(batchRunner(archive_, "plain.sbatch"), "x 6"), 7);
}

}  // namespace
}  // namespace tarvix::airun::runner_exec_test
