// End-to-end tests of `tunnel ssh-config`: the real binary in an isolated
// home, its block read back by the real ssh client.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"
#include "cli/custom/tunnel/sshconfig.h"
#include "testing/process/process.h"

namespace tarvix::tunnel {
namespace {

namespace sfs = std::filesystem;

class SSHConfigE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    sfs::create_directories(home_ + "/.tarvix");
    std::ofstream(home_ + "/.tarvix/config.yaml") << "profiles:\n  dev:\n    token-file: ~/token\n";
    ::chmod((home_ + "/.tarvix/config.yaml").c_str(), 0600);
  }
  void TearDown() override { testing::RemoveAll(home_); }

  testing::ProcessResult run(std::vector<std::string> args, const std::string& binary = testing::TarvixBinary()) {
    testing::ProcessOptions opts;
    opts.args = {"tunnel", "ssh-config"};
    opts.args.insert(opts.args.end(), args.begin(), args.end());
    opts.env = testing::IsolatedEnv(home_);
    opts.timeoutSeconds = 20;
    return testing::RunProcess(binary, opts);
  }
  std::string config() const { return home_ + "/.ssh/config"; }
  std::string read(const std::string& path) const { return *fs::ReadFile(path, io::kDocumentSizeLimit); }

  std::string home_;
};

TEST_F(SSHConfigE2E, InstallIsReadBySSH) {
  auto r = run({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fs::testing::ModeOf(home_ + "/.ssh"), 0700);
  EXPECT_EQ(fs::testing::ModeOf(config()), 0600);
  const std::string bin = sfs::canonical(testing::TarvixBinary()).string();
  auto printed = run({"--print"});
  EXPECT_EQ(printed.out, read(config()));

  testing::ProcessOptions o;
  o.args = {"-G", "-F", config(), "ubuntu@ssh-e00abc.tunnel.eu-north1.tarvix.cloud"};
  o.env = testing::IsolatedEnv(home_);
  auto g = testing::RunProcess("/usr/bin/ssh", o);
  ASSERT_EQ(g.exitCode, 0) << g.err;
  EXPECT_NE(g.out.find("\nport 443\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find("\nserveraliveinterval 30\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find("\nproxycommand \"" + bin + "\" tunnel connect --stdio %h:%p\n"), std::string::npos) << g.out;
  // Other hosts are not touched.
  o.args = {"-G", "-F", config(), "example.org"};
  EXPECT_NE(testing::RunProcess("/usr/bin/ssh", o).out.find("\nport 22\n"), std::string::npos);
}

// A re-run writes nothing; --remove gives back the other bytes exactly;
// marker errors leave the file alone.
TEST_F(SSHConfigE2E, RerunRemoveAndMarkerErrors) {
  sfs::create_directories(home_ + "/.ssh");
  const std::string mine = "Host work\n  User me\n\n# keep this\nHost *\n  ForwardAgent no";
  std::ofstream(config()) << mine;

  ASSERT_EQ(run({}).exitCode, 0);
  const std::string installed = read(config());
  EXPECT_EQ(installed.substr(installed.size() - mine.size()), mine);

  utimbuf old{1000000000, 1000000000};
  ::utime(config().c_str(), &old);
  ASSERT_EQ(run({}).exitCode, 0);
  struct stat st {};
  ::stat(config().c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1000000000) << "a re-run rewrote the file";

  ASSERT_EQ(run({"--remove"}).exitCode, 0);
  EXPECT_EQ(read(config()), mine);
  ASSERT_EQ(run({"--remove"}).exitCode, 0) << "nothing to remove";

  const std::string broken = mine + "\n# BEGIN tarvix-tunnel managed block\n";
  std::ofstream(config()) << broken;
  auto r = run({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tarvix end marker not found, please edit file manually"), std::string::npos) << r.err;
  EXPECT_EQ(read(config()), broken);

  auto both = run({"--print", "--remove"});
  EXPECT_NE(both.exitCode, 0);
}

// The new config is renamed over the old one: a link there is replaced by
// a file of its own, 0600, and the file the link named keeps the old text,
// as another hard name of the old file does; the same for --remove.
TEST_F(SSHConfigE2E, ALinkOrASecondNameKeepsTheOldText) {
  sfs::create_directories(home_ + "/.ssh");
  const std::string mine = "Host work\n  User me\n";
  const std::string other = home_ + "/dotfiles-ssh-config";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> args;
    std::string before;  // what the config holds before the run
    std::string after;
  };
  const std::string block = run({"--print"}).out;
  const Case cases[] = {
      {"a link", [&] { sfs::create_symlink(other, config()); }, {}, mine, block + mine},
      {"a second name", [&] { sfs::create_hard_link(other, config()); }, {}, mine, block + mine},
      {"a link, --remove", [&] { sfs::create_symlink(other, config()); }, {"--remove"}, block + mine, mine},
      {"a second name, --remove", [&] { sfs::create_hard_link(other, config()); }, {"--remove"}, block + mine,
       mine},
  };
  for (const Case& c : cases) {
    sfs::remove(config());
    std::ofstream(other, std::ios::trunc) << c.before;
    ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
    c.make();
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(sfs::symlink_status(config()).type(), sfs::file_type::regular) << c.name;
    EXPECT_EQ(sfs::hard_link_count(config()), 1u) << c.name;
    EXPECT_EQ(read(config()), c.after) << c.name;
    EXPECT_EQ(fs::testing::ModeOf(config()), 0600) << c.name;
    EXPECT_EQ(read(other), c.before) << c.name << ": the old file keeps its text";
    EXPECT_EQ(fs::testing::ModeOf(other), 0644) << c.name << ": and its mode";
  }
}

// A config that the block would take past the size the command reads is
// not written: it stays as it was, and --remove still reads it.
TEST_F(SSHConfigE2E, ASaveTheReaderWouldRefuseIsNotMade) {
  sfs::create_directories(home_ + "/.ssh");
  const std::string text = "# " + std::string(kConfigSizeLimit - 100, 'n') + "\nHost a\n";
  std::ofstream(config()) << text;
  auto r = run({});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(r.err, "Error: cannot write " + config() + ": write " + config() +
                       ": would exceed the size limit of 32 MiB\n");
  EXPECT_TRUE(read(config()) == text);
  EXPECT_EQ(run({"--remove"}).exitCode, 0);
}

// Only a regular file is edited: a FIFO is not waited on and not replaced,
// also behind a link; a directory is not replaced either.
TEST_F(SSHConfigE2E, ConfigThatIsNoRegularFile) {
  sfs::create_directories(home_ + "/.ssh");
  ASSERT_EQ(::mkfifo((home_ + "/fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ::mkfifo(config().c_str(), 0600); }, {}},
      {"a FIFO, --remove", [&] { ::mkfifo(config().c_str(), 0600); }, {"--remove"}},
      {"a link to a FIFO", [&] { sfs::create_symlink(home_ + "/fifo", config()); }, {}},
      {"a directory", [&] { sfs::create_directory(config()); }, {}},
  };
  for (const Case& c : cases) {
    sfs::remove_all(config());
    c.make();
    const auto before = sfs::symlink_status(config()).type();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 5) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("cannot read " + config() + ": read " + config() + ": not a regular file"),
              std::string::npos)
        << c.name << ": " << r.err;
    EXPECT_EQ(sfs::symlink_status(config()).type(), before) << c.name;
  }
  EXPECT_TRUE(sfs::is_fifo(home_ + "/fifo"));
}

// The executable's path goes into the ProxyCommand: "%" doubled, and a path
// the shell would expand refused before anything is written.
TEST_F(SSHConfigE2E, ExecutablePathInTheProxyCommand) {
  sfs::create_directories(home_ + "/100%/bin");
  sfs::create_directories(home_ + "/$x/bin");
  sfs::create_symlink(sfs::canonical(testing::TarvixBinary()), home_ + "/100%/bin/tarvix");
  sfs::create_symlink(sfs::canonical(testing::TarvixBinary()), home_ + "/$x/bin/tarvix");

  auto ok = run({"--print"}, home_ + "/100%/bin/tarvix");
  EXPECT_NE(ok.out.find("ProxyCommand \"" + home_ + "/100%%/bin/tarvix\" tunnel connect"), std::string::npos)
      << ok.out << ok.err;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--print"}, std::vector<std::string>{}}) {
    auto r = run(args, home_ + "/$x/bin/tarvix");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\"" + home_ + "/$x/bin/tarvix\" cannot be written into a ProxyCommand"),
              std::string::npos)
        << r.err;
  }
  EXPECT_FALSE(sfs::exists(home_ + "/.ssh"));
}

}  // namespace
}  // namespace tarvix::tunnel
