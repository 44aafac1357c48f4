/*
 * Checks how the CLI's log file is named, created and rotated, and what its logger writes when all
 * goes well and when the file cannot be used. Tests that need a folder make one under the
 * temporary directory, with the process ID in its name so that parallel runs stay apart.
 * CreateLogFile returns a descriptor, which the caller closes, together with an error;
 * NewDefaultLogger takes both, and a StringWriter in the place of standard error shows what a user
 * would see.
 */
#include "cli/logs/logfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/secrets/secret_registry.h"

namespace tarvix::cli {
namespace {

namespace sfs = std::filesystem;

// The fraction is padded to nine digits, so 7 ns prints as 000000007 and the text order of names
// is their time order; unpadded, 7 would sort after 10.
TEST(LogFileTest, NameSortsByTime) {
  auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1797451595)) + std::chrono::nanoseconds(7);
  EXPECT_EQ(LogFilePrefix(t), "cli-20261216T200635.000000007Z-");
}

TEST(LogFileTest, CreatesDirectoryAndRotatesOnlyLogFiles) {
  sfs::path dir = sfs::temp_directory_path() / ("logfile-" + std::to_string(::getpid()));
  sfs::remove_all(dir);
  std::string config = (dir / "sub" / "my.yaml").string();
  sfs::path logs = dir / "sub" / "logs";
  // This call also makes sub and logs. The test never writes my.yaml, so it shows too that a
  // configuration that does not exist yet gets a log folder beside it.
  sfs::create_directories(logs / "cli-old.log");  // a directory with a log-like name
  std::ofstream(logs / "cli-notes.txt") << "keep";
  sfs::create_symlink("cli-notes.txt", logs / "cli-link.log");  // a link with a log-like name
  // The day digit repeats for i = 10 and 11, but the fraction keeps the names apart: T000000.0Z
  // for 0, T000000.10Z for 10. The year 2000 sorts all twelve before this run's file.
  for (int i = 0; i < 12; ++i) std::ofstream(logs / ("cli-2000010" + std::to_string(i % 10) + "T000000." + std::to_string(i) + "Z-1.log")) << "x";

  auto [file, err] = CreateLogFile(config);
  ASSERT_GE(file.fd, 0) << err.Message();
  EXPECT_FALSE(err) << err.Message();
  ::close(file.fd);
  struct stat st {};
  ASSERT_EQ(::stat(logs.c_str(), &st), 0);
  ASSERT_EQ(::stat(file.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int logCount = 0;
  for (const auto& e : sfs::directory_iterator(logs)) {
    std::string name = e.path().filename().string();
    // is_regular_file() follows links, and cli-link.log leads to a regular file, so is_symlink()
    // has to rule it out or the count would be one too high.
    if (!e.is_symlink() && e.is_regular_file() && name.rfind("cli-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".log") {
      ++logCount;
    }
  }
  // Twelve old files and the new one make 13. Ten remain, so three were removed.
  EXPECT_EQ(logCount, 10);
  EXPECT_TRUE(sfs::exists(file.path)) << "this run's file is among the newest";
  EXPECT_TRUE(sfs::exists(logs / "cli-notes.txt"));
  EXPECT_TRUE(sfs::is_directory(logs / "cli-old.log"));
  EXPECT_TRUE(sfs::is_symlink(logs / "cli-link.log"));
  sfs::remove_all(dir);
}

TEST(LogFileTest, NoLogFolderBesideAConfigurationThatIsNoFile) {
  sfs::path dir = sfs::temp_directory_path() / ("logfile-nofile-" + std::to_string(::getpid()));
  sfs::remove_all(dir);
  sfs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"folder", "fifo"}) {
    const std::string config = (dir / name).string();
    auto [file, err] = CreateLogFile(config);
    EXPECT_EQ(file.fd, -1) << name;
    ASSERT_TRUE(err) << name;
    EXPECT_EQ(err.Message(), "create CLI log directory: configuration \"" + config + "\" is not a regular file");
    // Both names lie directly in dir, so a log folder made for either one would appear here.
    EXPECT_FALSE(sfs::exists(dir / "logs")) << name;
  }
  sfs::remove_all(dir);
}

TEST(LogFileTest, UnusableDirectoryIsReportedNotFatal) {
  // The kernel refuses new folders in /proc even to root, so this fails whichever user runs the
  // test.
  auto [file, err] = CreateLogFile("/proc/nonexistent-dir/config.yaml");
  EXPECT_EQ(file.fd, -1);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message().rfind("create CLI log directory: ", 0), 0u) << err.Message();

  auto out = std::make_shared<io::StringWriter>();
  NewDefaultLogger(-1, err, out, true).Debug("x");
  EXPECT_NE(out->str().find("msg=\"failed to prepare CLI log file\""), std::string::npos) << out->str();
  auto quiet = std::make_shared<io::StringWriter>();
  NewDefaultLogger(-1, err, quiet, false).Debug("x");
  EXPECT_EQ(quiet->str(), "");
}

// Under --debug a line goes to standard error and to the file; a file that
// takes no more is told on standard error, and the records still show there.
TEST(LogFileTest, AFileThatFailsIsToldUnderDebug) {
  // A write to a descriptor opened read-only fails with EBADF, which gives a failing log file
  // without having to fill a disk.
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  auto out = std::make_shared<io::StringWriter>();
  NewDefaultLogger(fd, Error(), out, true).Debug("first");
  ::close(fd);
  const std::string text = out->str();
  EXPECT_NE(text.find(" msg=first\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" msg=\"failed to write CLI log file\" error="), std::string::npos) << text;
}

// Whatever text a record carries (its message, attributes, errors, groups,
// the logger's own attributes), the file and standard error show the held
// secrets hidden and every other word as it was written: a token the
// process never held, a display form, a version.
TEST(LogFileTest, RecordsHideTheSecretsTheyCarry) {
  const std::string held = "logfile!heldSECRETONE";
  secrets::HeldSecrets().Add(held);
  sfs::path dir = sfs::temp_directory_path() / ("logfile-secrets-" + std::to_string(::getpid()));
  sfs::remove_all(dir);
  auto [file, err] = CreateLogFile((dir / "config.yaml").string());
  ASSERT_GE(file.fd, 0) << err.Message();
  auto out = std::make_shared<io::StringWriter>();
  log::Logger logger = NewDefaultLogger(file.fd, Error(), out, true).With(log::String("profile", held));
  logger.Debug("token " + held + " rejected",
               log::Err(errors::New("header was Bearer " + held + ", then Bearer tv1other.signature, v1.2.3")),
               log::Group("call", {log::String("echo", "x" + held + "x")}), log::String("token", "tv1shown.**"));
  ::close(file.fd);
  std::ifstream in(file.path);
  std::stringstream written;
  written << in.rdbuf();
  // Begins at the level because the time before it differs on each run.
  const std::string want =
      " level=DEBUG msg=\"token **HIDDEN** rejected\" profile=**HIDDEN** "
      "error=\"header was Bearer **HIDDEN**, then Bearer tv1other.signature, v1.2.3\" call.echo=x**HIDDEN**x token=tv1shown.**\n";
  for (const auto& [where, text] : {std::pair{"file", written.str()}, std::pair{"standard error", out->str()}}) {
    // Without a space, find gives npos and substr would throw; the assertion ends the test with a
    // readable message instead.
    ASSERT_NE(text.find(' '), std::string::npos) << where;
    EXPECT_EQ(text.substr(text.find(' ')), want) << where;
  }
  sfs::remove_all(dir);
}

}  // namespace
}  // namespace tarvix::cli
