// End-to-end tests of help and --schema: the real tarvix binary in an
// isolated home directory, its standard output a pipe or a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "base/text/strings.h"
#include "testing/process/process.h"

namespace tarvix {
namespace {

namespace sfs = std::filesystem;
using nlohmann::json;
using testing::IsolatedEnv;
using testing::MakeTempDir;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TarvixBinary;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::string unstyled(const std::string& s) { return std::regex_replace(s, std::regex("\x1b\\[[0-9;]*m"), ""); }

class HelpE2E : public ::testing::Test {
 protected:
  void SetUp() override { home_ = MakeTempDir(); }
  void TearDown() override { testing::RemoveAll(home_); }

  ProcessResult run(std::vector<std::string> args, std::map<std::string, std::string> extraEnv = {}) {
    ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = IsolatedEnv(home_);
    for (auto& [k, v] : extraEnv) opts.env[k] = v;
    return RunProcess(TarvixBinary(), opts);
  }

  // Runs tarvix with its standard output on a terminal of 100 columns;
  // returns what the terminal showed and the exit status.
  // Runs tarvix with its standard output on a terminal of 100 columns;
  // returns what the terminal showed and the exit status.
  std::pair<std::string, int> runOnTerminal(std::vector<std::string> args, std::map<std::string, std::string> env) {
    std::map<std::string, std::string> full = IsolatedEnv(home_);
    for (auto& [k, v] : env) full[k] = v;
    return testing::RunOnTerminal(TarvixBinary(), args, full);
  }

  std::string home_;
};

TEST_F(HelpE2E, MarkdownHelp) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shows;
  };
  const Case cases[] = {
      {{"--help"}, {"NAME", "tarvix", "Manage Tarvix resources.", "COMMANDS", "version", "OPTIONS", "-h, --help"}},
      {{"version", "--help"},
       {"NAME", "tarvix version", "Display Tarvix CLI version (--full for build details).", "SYNOPSIS", "--full",
        "Display full version.", "GLOBAL OPTIONS", "--schema"}},
      {{"help", "version"}, {"SYNOPSIS", "tarvix version"}},
      {{"version", "--help", "--format", "table"}, {"SYNOPSIS"}},
      {{"version", "--help"}, {"\x1b[1mtarvix version\x1b[0m"}},
  };
  for (const Case& c : cases) {
    auto r = run(c.args, {{"TARVIX_OLD_HELP", "yes"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& s : c.shows) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    EXPECT_EQ(r.out.find("[flags]"), std::string::npos) << r.out;
  }
  // Global options in their help order.
  auto r = run({"version", "--help"});
  size_t help = r.out.find("-h, --help"), profile = r.out.find("-p, --profile"), schema = r.out.find("--schema");
  EXPECT_LT(help, profile);
  EXPECT_LT(profile, schema);
  EXPECT_FALSE(sfs::exists(home_ + "/.tarvix/logs")) << "help writes no log file";
}

// Help is laid out with no-break spaces but shows plain ones, so that an
// example copied from it runs in a shell: on a pipe and on a terminal, by
// every way of asking for help.
TEST_F(HelpE2E, HelpShowsNoNoBreakSpaces) {
  const std::vector<std::vector<std::string>> routes = {
      {"compute", "disk", "create", "--help"},
      {"compute", "disk", "create", "-h"},
      {"help", "compute", "disk", "create"},
      {"compute", "disk", "--help"},
      {"--help"},
  };
  for (const auto& args : routes) {
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_NE(r.out.find("OPTIONS"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\u00a0"), std::string::npos) << r.out;
    auto [shown, code] = runOnTerminal(args, {{"TARVIX_NO_ALTERNATE_SCREEN", "true"}});
    EXPECT_EQ(code, 0);
    EXPECT_NE(shown.find("OPTIONS"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\u00a0"), std::string::npos) << shown;
  }
  // An example line as shown, taken into a shell, is the command it shows.
  auto r = run({"compute", "disk", "create", "--help"});
  const size_t at = r.out.find("tarvix compute disk create \\\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  const size_t lineStart = r.out.rfind('\n', at) + 1;
  EXPECT_EQ(r.out.substr(lineStart, at - lineStart).find_first_not_of(' '), std::string::npos);
}

// The lines of a help's EXAMPLES section, styles removed, without the
// titles: those are bold prose, wrapped to the terminal like any other.
std::vector<std::string> exampleLines(const std::string& help) {
  static const std::regex heading("  \x1b\\[1m[A-Z ]+\x1b\\[0m");
  std::vector<std::string> lines;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (std::regex_match(line, heading)) {
      inside = line == "  \x1b[1mEXAMPLES\x1b[0m";
      continue;
    }
    if (inside && line.find("\x1b[1m") == std::string::npos) lines.push_back(unstyled(line));
  }
  return lines;
}

// Examples are command lines: a terminal of 80 columns shows each as the
// pipe does, none broken where a paste would run its first part alone. Every
// command of the tree, aliases included, is asked; no help has a line that
// holds a full stop alone (a description that ends in a line break ends its
// last line with the stop).
TEST_F(HelpE2E, ExamplesOnANarrowTerminalAreThoseOfThePipe) {
  auto list = run({"docs", "commands-list", "--format", "json"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::vector<std::vector<std::string>> paths;
  std::function<void(const json&, std::vector<std::string>)> walk = [&](const json& node,
                                                                        std::vector<std::string> path) {
    if (!path.empty() && !startsWith(path.back(), "__")) paths.push_back(path);
    if (!node.contains("subcommands") || !node["subcommands"].is_array()) return;
    for (const json& child : node["subcommands"]) {
      std::vector<std::string> sub = path;
      sub.push_back(child["name"].get<std::string>());
      walk(child, sub);
    }
  };
  walk(json::parse(list.out), {});
  ASSERT_GT(paths.size(), 1000u);

  // A pager that keeps what it is given, in the file the run names.
  const std::string pager = home_ + "/pager.sh";
  std::ofstream(pager) << "#!/bin/sh\ncat > \"$HELP_CAPTURE\"\n";
  ::chmod(pager.c_str(), 0755);
  struct Outcome {
    int pipeCode = -1, terminalCode = -1;
    std::string piped, shown;
  };
  std::vector<Outcome> outcomes(paths.size());
  std::atomic<size_t> nextPath{0};
  auto worker = [&](int id) {
    const std::string capture = home_ + "/shown-" + std::to_string(id);
    for (size_t i; (i = nextPath++) < paths.size();) {
      std::vector<std::string> args = paths[i];
      args.push_back("--help");
      ProcessOptions opts;
      opts.args = args;
      opts.env = IsolatedEnv(home_);
      auto piped = RunProcess(TarvixBinary(), opts);
      outcomes[i].pipeCode = piped.exitCode;
      outcomes[i].piped = piped.out;
      if (piped.out.find("\x1b[1mEXAMPLES\x1b[0m") == std::string::npos) continue;
      std::map<std::string, std::string> env = IsolatedEnv(home_);
      env["TARVIX_PAGER"] = pager;
      env["HELP_CAPTURE"] = capture;
      std::remove(capture.c_str());
      outcomes[i].terminalCode = testing::RunOnTerminal(TarvixBinary(), args, env, 80).second;
      outcomes[i].shown = readFile(capture);
    }
  };
  std::vector<std::thread> workers;
  for (int id = 0; id < 4; ++id) workers.emplace_back(worker, id);
  for (std::thread& t : workers) t.join();

  size_t withExamples = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string name;
    for (const std::string& word : paths[i]) name += (name.empty() ? "" : " ") + word;
    ASSERT_EQ(outcomes[i].pipeCode, 0) << name;
    for (const std::string& line : text::Split(unstyled(outcomes[i].piped), "\n")) {
      EXPECT_NE(text::TrimSpace(line), ".") << name << "\n" << outcomes[i].piped;
    }
    if (outcomes[i].terminalCode == -1) continue;
    ++withExamples;
    ASSERT_EQ(outcomes[i].terminalCode, 0) << name;
    const std::vector<std::string> piped = exampleLines(outcomes[i].piped);
    ASSERT_FALSE(piped.empty()) << name;
    EXPECT_EQ(exampleLines(outcomes[i].shown), piped) << name << "\n" << outcomes[i].shown;
  }
  EXPECT_GT(withExamples, 150u);
}

// Usage texts are plain text: what Markdown would take as markup shows as
// written, and code between backticks and the texts' own escapes as before.
TEST_F(HelpE2E, UsageTextsShowAsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string shows;
  };
  const Case cases[] = {
      {{"audit", "v2", "audit-event", "list", "--help"}, "regex(resource.metadata.name, '^.*test.*$')"},
      {{"dns", "record", "create", "--help"}, "Delete-protected records can *only* be deleted"},
      {{"tunnel", "ssh-config", "--help"}, "Host *.tunnel.*.tarvix.cloud"},
      {{"tunnel", "ssh-config", "--help"}, "<service>-<weakid>.tunnel.<region>.tarvix.cloud"},
      {{"ai", "job", "run", "--help"}, "Format: KEY=VALUE"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(unstyled(r.out).find(c.shows), std::string::npos) << c.shows << "\n" << r.out;
  }
}

// A line too long for the help's width, that the terminal rendering wraps,
// continues in the column of its text: a deprecation notice, a deprecated
// entry of a group's commands, a line of an input structure's sample.
TEST_F(HelpE2E, WrappedLinesContinueUnderTheirText) {
  struct Case {
    std::vector<std::string> args;
    std::string continuation;  // the start of a wrapped line's second part
  };
  const Case cases[] = {
      {{"iam", "access-key", "--help"}, "accessible through the new command."},
      {{"ai", "workbay", "--help"}, "case-sensitive; duplicate names can return multiple resources."},
      {{"storage", "inventory", "create", "--help"}, "[\"optional_field_unspecified\"|\"last_access\"|"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string shown = unstyled(r.out);
    const size_t at = shown.find("\n      " + c.continuation);
    ASSERT_NE(at, std::string::npos) << c.continuation << "\n" << shown;
    // The line above starts in the same column (six: margin and indentation).
    const size_t above = shown.rfind('\n', at - 1) + 1;
    EXPECT_EQ(shown.find_first_not_of(' ', above) - above, 6u) << shown.substr(above, at - above);
  }
}

// The CLI writes its own descriptions in Markdown: help renders their marks.
TEST_F(HelpE2E, TheCLIsOwnMarkdownIsRendered) {
  auto r = run({"quillo", "--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("- \x1b[1mService & feature guidance:\x1b[0m explains"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("**"), std::string::npos) << r.out;
}

TEST_F(HelpE2E, StructuredHelp) {
  auto r = run({"version", "--help", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json doc = json::parse(r.out);
  EXPECT_EQ(doc["path"], "tarvix version");
  EXPECT_EQ(doc["flags"][0]["name"], "full");
  std::vector<std::string> globals;
  for (const auto& f : doc["global_flags"]) globals.push_back(f["name"]);
  // --file too: version takes it and runs as without it.
  EXPECT_EQ(globals, (std::vector<std::string>{"help", "profile", "format", "file", "config", "debug",
                                               "impersonate-service-account-id", "color", "no-browser", "insecure",
                                               "auth-timeout", "per-retry-timeout", "retries", "timeout",
                                               "no-check-update", "no-progress", "schema"}));

  auto yaml = run({"--format", "yaml", "version", "--help"});
  ASSERT_EQ(yaml.exitCode, 0) << yaml.err;
  EXPECT_TRUE(startsWith(yaml.out, "path: tarvix version\nname: version\nshort: Display Tarvix CLI version (--full for "
                                   "build details).\nusage: tarvix version\nflags:\n  - name: full\n"))
      << yaml.out;

  auto root = run({"--help", "--format", "json"});
  ASSERT_EQ(root.exitCode, 0);
  json rootDoc = json::parse(root.out);
  EXPECT_FALSE(rootDoc.contains("usage"));
  bool listsVersion = false;
  for (const auto& sub : rootDoc["subcommands"]) listsVersion = listsVersion || sub["path"] == "tarvix version";
  EXPECT_TRUE(listsVersion) << root.out;
}

TEST_F(HelpE2E, ClassicHelp) {
  struct Case {
    const char* value;
    bool classic;
  };
  const Case cases[] = {{"1", true}, {"TRUE", true}, {"true", true}, {"yes", false}, {" 1", false}};
  for (const Case& c : cases) {
    auto r = run({"version", "--help", "--format", "json"}, {{"TARVIX_OLD_HELP", c.value}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (!c.classic) {
      EXPECT_TRUE(startsWith(r.out, "{")) << c.value << "\n" << r.out;
      continue;
    }
    EXPECT_EQ(r.out,
              "Display Tarvix CLI version (--full for build details).\n\n"
              "Usage:\n"
              "  tarvix version [flags]\n\n"
              "Flags:\n"
              "  --full  (bool) Display full version.\n\n"
              "Global Flags:\n"
              "      --auth-timeout <value> (duration: 2h30m10s)       Set the timeout for the request including "
              "authentication process, default is 15m0s.\n"
              "      --color  (bool)                                   Enable colored output.\n"
              "  -c, --config <value> (string)                         Provide path to config file.\n"
              "      --debug  (bool)                                   Write debug logs to stderr. Commands save debug "
              "logs in the config directory under logs/, except help and shell completion.\n"
              "  -f, --file <value> (string)                           Input file. For 'update' commands automatically "
              "set --full=true.\n"
              "      --format <value> (string)                         Output format. Supported values: "
              "yaml|json|jsonpath|table|text.\n"
              "  -h, --help  (bool)                                    Show this message.\n"
              "  -I, --impersonate-service-account-id <value> (string) Impersonate into the service account and use "
              "its token for a command.\n"
              "      --insecure  (bool)                                Disable transport security.\n"
              "      --no-browser  (bool)                              Do not open browser automatically on auth.\n"
              "      --no-check-update  (bool)                         Suppress check for updates.\n"
              "      --no-progress  (bool)                             Suppress progress indicators and spinners.\n"
              "      --per-retry-timeout <value> (duration: 2h30m10s)  Set the timeout for each retry attempt, default "
              "is 20s.\n"
              "  -p, --profile <value> (string)                        Set a profile for interacting with the cloud.\n"
              "      --retries <value> (uint64)                        Set the number of retry attempts, 1 is disable "
              "retries, default is 3.\n"
              "      --schema  (bool)                                  Show the input schema for the command.\n"
              "      --timeout <value> (duration: 2h30m10s)            Set the timeout for the main request, default "
              "is 1m0s.\n")
        << c.value;
  }
  auto root = run({"--help"}, {{"TARVIX_OLD_HELP", "1"}});
  EXPECT_NE(root.out.find("Usage:\n  tarvix [flags]\n  tarvix [command]\n\nAvailable Commands:\n"), std::string::npos)
      << root.out;
  // The hidden __post_update_hook sets the width of the name column.
  EXPECT_NE(root.out.find("\n  help               Help about any command\n"), std::string::npos) << root.out;
}

// `help <path>` shows what `<path> --help` shows, also when the path goes
// through an alias (a v1 group's alias of a service, or an alias of a
// command elsewhere), in every help style.
TEST_F(HelpE2E, HelpThroughAliasesIsTheHelpOfThePath) {
  struct Style {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> flags;
  };
  const Style styles[] = {
      {"classic", {{"TARVIX_OLD_HELP", "1"}}, {}},
      {"markdown", {}, {}},
      {"json", {}, {"--format", "json"}},
  };
  struct Case {
    std::vector<std::string> path;
    std::string shows;  // in every style: a text of the help of the command reached
  };
  const std::string instanceGet = "Retrieves detailed information about a specific VM instance by its ID.";
  const Case cases[] = {
      {{"compute", "v1", "instance", "get"}, instanceGet},
      {{"compute", "v1", "disk", "list"}, "Lists all disks within the specified parent."},
      {{"vpc", "v1", "network", "get"}, "Retrieves a network by its ID."},
      {{"iam", "v1", "profile", "get"}, "Returns the current user's profile."},
      {{"iam", "whoami"}, "Returns the current user's profile."},
      {{"compute", "v1", "instance"}, instanceGet},  // listed among the group's commands
      {{"compute", "instance", "get"}, instanceGet},
  };
  for (const Style& style : styles) {
    for (const Case& c : cases) {
      std::string name = std::string(style.name) + ":";
      for (const auto& w : c.path) name += " " + w;
      std::vector<std::string> viaHelp = {"help"};
      viaHelp.insert(viaHelp.end(), c.path.begin(), c.path.end());
      viaHelp.insert(viaHelp.end(), style.flags.begin(), style.flags.end());
      std::vector<std::string> viaFlag = c.path;
      viaFlag.push_back("--help");
      viaFlag.insert(viaFlag.end(), style.flags.begin(), style.flags.end());

      auto want = run(viaFlag, style.env);
      ASSERT_EQ(want.exitCode, 0) << name << "\n" << want.err;
      EXPECT_NE(unstyled(want.out).find(c.shows), std::string::npos) << name << "\n" << want.out;
      auto got = run(viaHelp, style.env);
      EXPECT_EQ(got.exitCode, 0) << name << "\n" << got.err;
      EXPECT_EQ(got.out, want.out) << name;
      EXPECT_EQ(got.err, want.err) << name;
    }
  }
  // Global flags before `help` leave the help as it is.
  auto want = run({"compute", "v1", "instance", "get", "--help"}, {{"TARVIX_OLD_HELP", "1"}});
  auto got = run({"--no-progress", "help", "compute", "v1", "instance", "get"}, {{"TARVIX_OLD_HELP", "1"}});
  EXPECT_EQ(got.exitCode, 0) << got.err;
  EXPECT_EQ(got.out, want.out);
}

TEST_F(HelpE2E, Schema) {
  auto root = run({"--schema"});
  EXPECT_EQ(root.exitCode, 2);
  EXPECT_NE(root.err.find("select an executable command under tarvix"), std::string::npos) << root.err;
  EXPECT_EQ(root.out, "");

  auto yaml = run({"version", "--schema"});
  ASSERT_EQ(yaml.exitCode, 0) << yaml.err;
  EXPECT_TRUE(startsWith(yaml.out, "$schema: https://json-schema.org/draft/2020-12/schema\nadditionalProperties: false\n"))
      << yaml.out;

  auto jsonOut = run({"version", "--schema", "--format", "json"});
  ASSERT_EQ(jsonOut.exitCode, 0) << jsonOut.err;
  json doc = json::parse(jsonOut.out);
  EXPECT_EQ(doc["x-tarvix-input"], "arguments");
  EXPECT_EQ(doc["x-tarvix-coverage"],
            json::parse(R"({"args":"unknown","passthrough":"unknown","stdin":"unknown","flags":"partial"})"));
  EXPECT_EQ(doc["properties"]["flags"]["properties"]["full"]["type"], "boolean");

  auto table = run({"version", "--schema", "--format", "table"});
  EXPECT_EQ(table.exitCode, 0);
  EXPECT_NE(table.out.find("SYNOPSIS"), std::string::npos) << "the table format prints the help";

  auto help = run({"version", "--schema", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("SYNOPSIS"), std::string::npos);

  EXPECT_FALSE(sfs::exists(home_ + "/.tarvix/logs")) << "a schema run writes no log file";

  auto bad = run({"version", "--schema", "--format", "nonsense"});
  EXPECT_EQ(bad.exitCode, 2) << bad.err;
}

// A command whose request has a field named format has a --format of its
// own, which hides the global one: with --schema it takes an output format
// as well, and without --schema it refuses one as it always has.
TEST_F(HelpE2E, SchemaThroughACommandsOwnFormatFlag) {
  const std::vector<std::string> cmd = {"billing", "v1alpha1", "one-time-export", "create"};
  const std::string refusal =
      "Error: invalid argument \"json\" for \"--format\" flag: unexpected flag value \"json\". Possible values: "
      "export_format_focus_1_2_csv|export_format_consumption_breakdown_pdf\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int wantExit;
    const char* wantOut;  // the start of the output
    std::string wantErr;  // a line of the error report
  };
  const Case cases[] = {
      {"json after --schema", {"--schema", "--format", "json"}, 0, "{\n  \"$defs\": {", ""},
      {"json before --schema", {"--format=json", "--schema"}, 0, "{\n  \"$defs\": {", ""},
      {"yaml", {"--schema", "--format", "yaml"}, 0, "$defs:\n", ""},
      {"table prints the help", {"--schema", "--format", "table"}, 0, "\n  NAME", ""},
      {"a value of its own", {"--schema", "--format", "export_format_focus_1_2_csv"}, 0, "$defs:\n", ""},
      {"the last value counts", {"--format", "json", "--format", "export_format_focus_1_2_csv", "--schema"}, 0,
       "$defs:\n", ""},
      {"neither", {"--schema", "--format", "bogus"}, 2, "",
       "Error: invalid argument \"bogus\" for \"--format\" flag: unexpected flag value \"bogus\"."},
      {"no --schema: an output format is refused", {"--format", "json", "--parent-id", "project-e00x"}, 2, "", refusal},
      {"no --schema, a later flag", {"--format", "json", "--start-period", "2025-01"}, 2, "", refusal},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = cmd;
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(args);
    EXPECT_EQ(r.exitCode, c.wantExit) << c.name << ": " << r.err;
    EXPECT_TRUE(startsWith(unstyled(r.out), c.wantOut)) << c.name << ": " << r.out.substr(0, 200);
    if (c.wantExit == 0) {
      EXPECT_EQ(r.err, "") << c.name;
    } else {
      EXPECT_NE(r.err.find(c.wantErr), std::string::npos) << c.name << ": " << r.err;
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
  auto schema = run({"billing", "v1alpha1", "one-time-export", "create", "--schema", "--format", "json"});
  json doc = json::parse(schema.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << schema.out;
  EXPECT_EQ(doc["x-tarvix-input"], "request");
  EXPECT_EQ(doc["$defs"]["tarvix.billing.v1alpha1.OneTimeExportSpec"]["properties"]["format"]["enum"],
            json::parse(R"(["EXPORT_FORMAT_FOCUS_1_2_CSV","EXPORT_FORMAT_CONSUMPTION_BREAKDOWN_PDF"])"));
}

TEST_F(HelpE2E, PagerOnATerminal) {
  std::string record = home_ + "/pager.sh";
  std::ofstream(record) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << home_ << "/pager.args\"\ncat > \"" << home_
                        << "/pager.in\"\n";
  ::chmod(record.c_str(), 0755);
  std::string failing = home_ + "/failing.sh";
  std::ofstream(failing) << "#!/bin/sh\necho 'no terminal for me' >&2\nexit 1\n";
  ::chmod(failing.c_str(), 0755);

  auto [shown, code] = runOnTerminal({"version", "--help"}, {{"TARVIX_PAGER", record + " -x  -y"}});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(home_ + "/pager.args"), "-x||-y|") << "arguments split at single blanks, without a shell";
  std::string paged = readFile(home_ + "/pager.in");
  EXPECT_NE(paged.find("SYNOPSIS"), std::string::npos) << paged;
  EXPECT_EQ(shown.find("SYNOPSIS"), std::string::npos) << "the help went to the pager, not the terminal";

  // A failing pager, then a missing fallback: the help goes straight to the
  // terminal.
  auto [direct, code2] = runOnTerminal({"version", "--help"},
                                       {{"TARVIX_PAGER", failing}, {"PATH", home_}, {"MANPAGER", record + " x"}});
  EXPECT_EQ(code2, 0);
  EXPECT_EQ(readFile(home_ + "/pager.args"), "x|");

  sfs::remove(home_ + "/pager.args");
  auto [noPager, code3] = runOnTerminal({"version", "--help"},
                                        {{"TARVIX_PAGER", record}, {"TARVIX_NO_ALTERNATE_SCREEN", "true"}});
  EXPECT_EQ(code3, 0);
  EXPECT_FALSE(sfs::exists(home_ + "/pager.args"));
  EXPECT_NE(noPager.find("SYNOPSIS"), std::string::npos) << noPager;

  auto [allFail, code4] = runOnTerminal({"version", "--help"}, {{"TARVIX_PAGER", failing}, {"PATH", home_}});
  EXPECT_EQ(code4, 0);
  EXPECT_NE(allFail.find("SYNOPSIS"), std::string::npos) << "printed directly when no pager works";
}

}  // namespace
}  // namespace tarvix
