// End-to-end tests: the real tarvix binary in an isolated home directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "testing/process/process.h"

namespace tarvix {
namespace {

namespace sfs = std::filesystem;
using testing::IsolatedEnv;
using testing::MakeTempDir;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TarvixBinary;

// Runs the real tarvix binary as a child process and judges it from outside, by exit status,
// standard output, standard error and the files it leaves behind. The test framework makes a new
// fixture for each test, so each one starts with an empty home directory that is removed
// afterwards. Runs within one test share that home: configuration and logs left by one are seen by
// the next, which the log tests depend on. The statuses expected here are 0 for success, 2 for bad
// input, 4 for credential files that cannot be used and 5 for internal errors such as lost output.
class TarvixE2E : public ::testing::Test {
 protected:
  void SetUp() override { home_ = MakeTempDir(); }
  void TearDown() override { testing::RemoveAll(home_); }

  // The extra variables are applied after the isolated environment, so a test can override a
  // default as well as add a setting. The exit status is not checked here; each caller has to do
  // it.
  ProcessResult run(std::vector<std::string> args, std::map<std::string, std::string> extraEnv = {}) {
    ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = IsolatedEnv(home_);
    for (auto& [k, v] : extraEnv) opts.env[k] = v;
    return RunProcess(TarvixBinary(), opts);
  }

  // A missing directory gives an empty list, where the iterator would throw. The iteration order
  // is unspecified, so the names are sorted to let two listings be compared with ==. Directories
  // are listed too, not only log files.
  std::vector<std::string> logFiles(const std::string& dir) {
    std::vector<std::string> out;
    if (!sfs::exists(dir)) return out;
    for (const auto& e : sfs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Applies to runs without --config; with that flag the logs go to a logs folder beside the given
  // configuration file.
  std::string defaultLogDir() { return home_ + "/.tarvix/logs"; }

  std::string home_;
};

// Without a newline, find returns npos and the whole string comes back.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST_F(TarvixE2E, HelpListsTheGlobalFlags) {
  auto r = run({"--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const char* expected[] = {
      "Manage Tarvix resources.",
      "Show the input schema for the command.",
      "-h, --help",
      "Show this message.",
      "Write debug logs to stderr. Commands save debug logs in the config directory under logs/, except help "
      "and shell completion.",
      "Suppress check for updates.",
      "Suppress progress indicators and spinners.",
      "Disable transport security.",
      "Do not open browser automatically on auth.",
      "-I, --impersonate-service-account-id",
      "Impersonate into the service account and use its token for a command",
      "Set the timeout for the main request, default is 1m0s.",
      "Set the timeout for the request including authentication process, default is 15m0s.",
      "Set the timeout for each retry attempt, default is 20s.",
      "Set the number of retry attempts, 1 is disable retries, default is 3.",
      "-c, --config",
      "-p, --profile",
      "-f, --file",
      "Input file. For 'update' commands automatically set --full=true.",
      "Enable colored output.",
      "Output format. Supported values: yaml|json|jsonpath|table|text.",
      "version",
  };
  for (const char* text : expected) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  EXPECT_EQ(r.out.find("__post_update_hook"), std::string::npos);
  // The placeholder areas are gone: no line of the listing names one (the
  // word itself may stand in a description: "reschedule").
  const std::string unstyled = std::regex_replace(r.out, std::regex("\x1b\\[[0-9;]*m"), "");
  EXPECT_FALSE(std::regex_search(unstyled, std::regex("(^|\n) *sched *\n"))) << "placeholder areas are gone";
  EXPECT_EQ(r.out.find("\n  completion "), std::string::npos) << "completion is hidden";
  // The command executed here is the root itself, which CommandSkipsLogFile exempts because it has
  // no parent, before it looks at the help flag.
  EXPECT_FALSE(sfs::exists(defaultLogDir())) << "help writes no log";
}

TEST_F(TarvixE2E, UnknownCommandsAndFlags) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // Errors reach status 2 by two routes: Run wraps what PreflightUnknownCommand finds as bad
  // input, and the root's flag error function does the same for flags that fail to parse.
  const Case cases[] = {
      {{"sched", "legacy"}, "Error: unknown command \"sched\" for \"tarvix\""},
      {{"monitoring"}, "Error: unknown command \"monitoring\" for \"tarvix\""},
      {{"--formt", "json"}, "Error: unknown flag --formt for \"tarvix\", did you mean --format ?"},
      {{"versoin"}, "Error: unknown command \"versoin\" for \"tarvix\", did you mean \"version\" ?"},
      {{"version", "extra"}, "Error: unknown command \"extra\" for \"tarvix version\""},
      {{"--timeout", "abc", "version"}, "Error: invalid argument \"abc\" for \"--timeout\" flag: time: invalid duration \"abc\""},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.firstLine << "\n" << r.err;
    EXPECT_EQ(firstLine(r.err), c.firstLine);
    EXPECT_EQ(r.out, "");
    // The search resumes one character after each hit, so each report is counted. There must be
    // exactly one: the root silences the framework's own error printing and leaves the report to
    // processError.
    size_t count = 0;
    for (size_t p = r.err.find("Error:"); p != std::string::npos; p = r.err.find("Error:", p + 1)) ++count;
    EXPECT_EQ(count, 1u) << r.err;
  }
}

// The framework's help and completion commands are known wherever the
// global flags stand: the run is the one without the flags.
TEST_F(TarvixE2E, HelpAndCompletionAfterGlobalFlags) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> sameAs;
  };
  // Each sameAs is args with the global flags taken out. Flags that take a value matter most: in
  // "-p x help", x is the profile and help the command, so x must not be taken for an unknown
  // command.
  const Case cases[] = {
      {{"--debug", "help", "compute"}, {"help", "compute"}},
      {{"-p", "x", "help"}, {"help"}},
      {{"--format", "table", "help", "version"}, {"help", "version"}},
      {{"--no-check-update", "completion", "bash"}, {"completion", "bash"}},
      {{"--no-progress", "--color", "completion", "zsh"}, {"completion", "zsh"}},
  };
  for (const auto& c : cases) {
    const std::string name = c.args[0] + " " + c.args[1];
    auto want = run(c.sameAs);
    ASSERT_EQ(want.exitCode, 0) << name << ": " << want.err;
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err.find("unknown command"), std::string::npos) << name << ": " << r.err;
    EXPECT_FALSE(r.out.empty()) << name;
    EXPECT_EQ(r.out, want.out) << name;
  }
  // Covers every run above, the baselines included, since they share one home.
  EXPECT_FALSE(sfs::exists(defaultLogDir())) << "help and completion write no log";
  // Below the root there is no help command.
  auto below = run({"--debug", "compute", "help"});
  EXPECT_EQ(below.exitCode, 2) << below.err;
  // Searches all of standard error, not just its first line, because --debug puts log records
  // there ahead of the report.
  EXPECT_NE(below.err.find("Error: unknown command \"help\" for \"tarvix compute\""), std::string::npos) << below.err;
}

TEST_F(TarvixE2E, ErrorColourFollowsTheFlagAndNoColor) {
  auto plain = run({"nope"});
  EXPECT_EQ(plain.err.find("\x1b["), std::string::npos);
  auto red = run({"--color", "nope"});
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // the red escape code.
  EXPECT_EQ(red.err.rfind("\x1b[31mError: unknown command", 0), 0u) << red.err;
  EXPECT_NE(red.err.find("\x1b[0m\n"), std::string::npos);
  // NO_COLOR wins even over an explicit --color.
  auto noColor = run({"--color", "nope"}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(noColor.err.find("\x1b["), std::string::npos);
}

TEST_F(TarvixE2E, VersionCommand) {
  auto shortForm = run({"version"});
  ASSERT_EQ(shortForm.exitCode, 0) << shortForm.err;
  EXPECT_TRUE(std::regex_match(shortForm.out, std::regex(R"(\d+\.\d+\.\d+\n)"))) << shortForm.out;
  auto full = run({"version", "--full"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  // The platform is spelled out in the pattern, so this passes only for a linux/amd64 binary.
  EXPECT_TRUE(std::regex_match(full.out,
                               std::regex(R"(Tarvix CLI \d+\.\d+\.\d+ \d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ linux/amd64\n)")))
      << full.out;
  // The hook has to accept flags and arguments it does not know, and stay silent on both streams.
  auto hook = run({"__post_update_hook", "--anything", "x", "y"});
  EXPECT_EQ(hook.exitCode, 0) << hook.err;
  EXPECT_EQ(hook.out + hook.err, "");
}

TEST_F(TarvixE2E, BadEnvironmentSettingsAreBadInput) {
  sfs::create_directories(home_ + "/.tarvix");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the first run reads it.
  std::ofstream(home_ + "/.tarvix/config.yaml") << "default: test\nprofiles:\n  test:\n    endpoint: 127.0.0.1:1\n";
  struct Case {
    std::map<std::string, std::string> env;
    std::string firstLine;
  };
  // The expected texts are compared as prefixes, so the second may stop before the parser's
  // detail. In the last case 99999 does not fit a 16-bit port: cut to 16 bits it would become
  // 99999 - 65536 = 34463, a port nobody wrote.
  const Case cases[] = {
      {{{"TARVIX_CLI_USER_AGENT_PREFIX", "MyApp/1.0"}},
       "Error: TARVIX_CLI_USER_AGENT_PREFIX must contain lowercase products, optional /versions, and optional "
       "(key; key/value) comments"},
      {{{"ZORP_OVERRIDE_RESOLVERS", "=="}}, "Error: parse ZORP_OVERRIDE_RESOLVERS: "},
      {{{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:99999"}},
       "Error: parse ZORP_OVERRIDE_RESOLVERS: port \"99999\" of address \"127.0.0.1:99999\" would be read as "
       "another port than written"},
  };
  for (const auto& c : cases) {
    auto env = c.env;
    env["TARVIX_IAM_TOKEN"] = "test-token";
    auto r = run({"iam", "get-access-token"}, env);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(firstLine(r.err).rfind(c.firstLine, 0), 0u) << r.err;
  }
}

TEST_F(TarvixE2E, FailedOutputWritesAreInternalErrors) {
  ProcessOptions full;
  full.args = {"version"};
  full.env = IsolatedEnv(home_);
  // Opening /dev/full works, but each write to it fails with "No space left on device".
  full.stdoutPath = "/dev/full";
  auto r = RunProcess(TarvixBinary(), full);
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(firstLine(r.err), "Error: write: No space left on device");

  ProcessOptions closed = full;
  closed.stdoutPath.clear();
  closed.stdoutClosedPipe = true;
  r = RunProcess(TarvixBinary(), closed);
  // Main ignores SIGPIPE, so the write returns an error instead of ending the process. Run then
  // takes its broken-pipe branch: the status of an internal error, with no report.
  EXPECT_EQ(r.exitCode, 5) << "the output did not reach its reader";
  EXPECT_EQ(r.signal, 0) << "a closed pipe must not kill the process";
  EXPECT_EQ(r.err, "") << "a reader that went away is not reported";
}

TEST_F(TarvixE2E, FailedWritesOfHelpSchemaAndCompletionAreInternalErrors) {
  // These outputs take different paths. For help and completion the checked writer keeps the
  // failure until Run asks for it at the end; schemas go through writeInputSchema.
  const std::vector<std::string> runs[] = {
      {"--help"}, {"help", "version"}, {"version", "--help", "--format", "json"}, {"completion", "bash"},
      {"completion", "zsh"}, {"__complete", "ver"}, {"__completeNoDesc", "ver"},
      {"compute", "instance", "get", "--schema"}, {"compute", "instance", "get", "--schema", "--format", "json"},
      {"version", "--schema", "--format", "table"},
  };
  for (const auto& args : runs) {
    ProcessOptions full;
    full.args = args;
    full.env = IsolatedEnv(home_);
    full.stdoutPath = "/dev/full";
    auto r = RunProcess(TarvixBinary(), full);
    EXPECT_EQ(r.exitCode, 5) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("Error: write: No space left on device"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err.find("This issue may be linked to API request calls"), std::string::npos) << r.err;
  }
}

TEST_F(TarvixE2E, NoLogFolderBesideAConfigurationThatIsNoFile) {
  const std::string folder = home_ + "/configs";
  sfs::create_directories(folder);
  // A device reached through a link: the link's folder must stay clean. (A FIFO
  // would only block the run on open until the test gave up on it.)
  sfs::create_symlink("/dev/null", home_ + "/device");
  for (const std::string& config : {folder, home_ + "/device"}) {
    auto r = run({"compute", "disk", "list", "--config", config, "--parent-id", "project-e00x"});
    EXPECT_NE(r.exitCode, 0) << config;
    // Both configurations lie directly in the home directory, and parent_path works on the text
    // without following the link, so the folder checked is home_/logs both times.
    EXPECT_FALSE(sfs::exists(sfs::path(config).parent_path() / "logs")) << config << "\n" << r.err;
  }
}

TEST_F(TarvixE2E, CredentialFilesAreReadWithinALimit) {
  sfs::create_directories(home_ + "/.tarvix");
  // /dev/zero never reaches an end, so a reader without a limit would go on until memory ran out.
  // The fragments are indented four spaces to fall under the "test" profile written below.
  const std::string profiles[] = {
      "    token-file: /dev/zero\n",
      "    auth-type: service account\n    service-account-id: serviceaccount-e00a\n"
      "    public-key-id: publickey-e00b\n"
      "    private-key-file-path: /dev/zero\n",
  };
  for (const std::string& profile : profiles) {
    std::ofstream(home_ + "/.tarvix/config.yaml")
        << "default: test\nprofiles:\n  test:\n    endpoint: 127.0.0.1:1\n" << profile;
    auto r = run({"iam", "get-access-token"});
    EXPECT_EQ(r.exitCode, 4) << profile << r.err;
    EXPECT_NE(r.err.find("/dev/zero"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("exceeds the size limit of 1 MiB"), std::string::npos) << r.err;
  }
}

TEST_F(TarvixE2E, LogFilesAreWrittenRotatedAndSkippedForHelp) {
  std::string cfgDir = home_ + "/cfg";
  std::string cfg = cfgDir + "/my.yaml";
  // Twelve runs are more than the ten log files that are kept, so rotation has already begun here.
  for (int i = 0; i < 12; ++i) {
    auto r = run({"version", "--config", cfg});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // A directory with a name like a log file's: rotation must neither remove it nor count it among
  // the ten.
  sfs::create_directories(cfgDir + "/logs/cli-old.log");
  std::string logs = cfgDir + "/logs";
  struct stat st {};
  ASSERT_EQ(::stat(logs.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto files = logFiles(logs);
  auto r = run({"version", "--config", cfg});
  ASSERT_EQ(r.exitCode, 0);
  files = logFiles(logs);
  int logCount = 0;
  std::regex name(R"(cli-\d{8}T\d{6}\.\d{9}Z-\d+\.log)");
  for (const auto& f : files) {
    if (f == "cli-old.log") continue;
    EXPECT_TRUE(std::regex_match(f, name)) << f;
    ASSERT_EQ(::stat((logs + "/" + f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    ++logCount;
  }
  // Thirteen runs have each written a log, and the ten left are counted without the directory.
  EXPECT_EQ(logCount, 10);
  EXPECT_TRUE(sfs::is_directory(logs + "/cli-old.log")) << "other entries are left alone";

  // Names are compared, not counts: with ten logs present, a new one would push out an old one and
  // the count would stay at ten.
  auto before = logFiles(logs);
  for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"help"}, {"version", "--help"},
                                        {"completion", "bash"}, {"__complete", "ver"}, {"__post_update_hook"}}) {
    // Points each run at the folder being watched. For __complete the path also becomes the last
    // argument, and so the word being completed.
    args.push_back("--config");
    args.push_back(cfg);
    auto h = run(args);
    EXPECT_EQ(h.exitCode, 0) << args[0] << ": " << h.err;
    EXPECT_EQ(logFiles(logs), before) << args[0] << " wrote a log file";
  }
}

TEST_F(TarvixE2E, DebugCopiesRecordsToStandardError) {
  auto r = run({"version", "--debug"});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("level=DEBUG msg=\"CLI command completed\""), std::string::npos) << r.err;
  auto files = logFiles(defaultLogDir());
  // Counted before the second run, which may log too. One file shows that --debug copies the
  // records to standard error and does not replace the log file.
  ASSERT_EQ(files.size(), 1u);
  auto unknown = run({"--debug", "nope"});
  EXPECT_NE(unknown.err.find("msg=\"CLI command failed\""), std::string::npos) << unknown.err;
}

TEST_F(TarvixE2E, BashCompletionScriptCompletesCommands) {
  std::string script = home_ + "/completion.bash";
  auto gen = run({"completion", "bash"});
  ASSERT_EQ(gen.exitCode, 0) << gen.err;
  {
    // The inner scope closes the stream, so the script is fully written before bash sources it.
    std::ofstream(script) << gen.out;
  }
  std::string bin = sfs::path(TarvixBinary()).parent_path().string();
  // Plays the part of an interactive bash: sets the COMP_ variables for "tarvix ver" with the
  // cursor at the end, takes the registered function's name from what complete -p prints after -F,
  // and calls it with the command, the current word and the previous word. Status 3 means the
  // script registered no completion.
  std::string test =
      "source " + script +
      "\nCOMP_WORDS=(tarvix ver); COMP_CWORD=1; COMP_LINE='tarvix ver'; COMP_POINT=${#COMP_LINE}\n"
      "complete -p tarvix >/dev/null || exit 3\n"
      "fn=$(complete -p tarvix | sed -E 's/.*-F ([^ ]+).*/\\1/')\n"
      "$fn tarvix ver tarvix\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  ProcessOptions opts;
  opts.args = {"--norc", "--noprofile", "-c", test};
  opts.env = IsolatedEnv(home_);
  // The binary's folder comes first, so when the script calls tarvix it finds the one under test.
  opts.env["PATH"] = bin + ":" + opts.env["PATH"];
  auto r = RunProcess("/bin/bash", opts);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Exactly one candidate is allowed. With no candidates, printf would still print an empty line,
  // which does not match either.
  EXPECT_EQ(r.out, "version\n") << r.err;
}

}  // namespace
}  // namespace tarvix
