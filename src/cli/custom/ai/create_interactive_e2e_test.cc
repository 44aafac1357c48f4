// `ai create` through the real binary without a terminal, and the point of
// its preview: the printed command, run by a shell with the exported
// variables set, sends the request the guided create itself sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/core/deps.h"
#include "cli/custom/ai/create_interactive.h"
#include "cli/api/e2e/e2e_testing.h"
#include "cli/output/table/golden_testing.h"
#include "sdk/fake_reader_test.h"
#include "sdk/sdk.h"

namespace tarvix::ai {
namespace {

using nlohmann::json;

// These are full gRPC method paths. The fake cloud records calls under them, so the tests count
// and read creates by path.
const std::string kJobCreate = "/tarvix.ai.v1.JobService/Create";
const std::string kEndpointCreate = "/tarvix.ai.v1.EndpointService/Create";

// There are two ways to a create here. run() starts the real binary as a process, while wizard()
// builds the guided create inside the test. Both talk to the same fake cloud, so expectSameRequest
// can compare a request made in the test process with one sent by a command in a shell.
class AIInteractiveCreateE2E : public GeneratedE2E {
 public:
  void SetUp() override {
    GeneratedE2E::SetUp();
    // One platform with one preset leaves a run that names neither with a single possible result,
    // which is why the expected commands can spell out gpu-h100-sxm and 1gpu-16vcpu-200gb.
    answer("/tarvix.compute.v1.PlatformService/GetByName", R"({"metadata":{"name":"gpu-h100-sxm"},"spec":{"presets":[
      {"name":"1gpu-16vcpu-200gb","resources":{"gpu_count":1,"vcpu_count":16,"memory_gibibytes":200}}]}})");
  }

  // The command line from the error that ends a run without a terminal.
  static std::string printedCommand(const std::string& err) {
    const std::string start = "use `", end = "` for non-interactive runs";
    const size_t a = err.find(start), b = err.rfind(end);
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos) << err;
    // EXPECT does not leave the function, and ASSERT cannot be used where a value is returned, so
    // this second test keeps npos out of the arithmetic below.
    if (a == std::string::npos || b == std::string::npos) return "";
    // The start mark is 5 characters long: with a = 10 and b = 40 the copy begins at 15 and takes
    // 25 characters, leaving out both backquotes.
    return err.substr(a + start.size(), b - a - start.size());
  }

  // Runs a shell command line with the binary first on the search path and
  // the environment of run().
  testing::ProcessResult shell(const std::string& line, std::map<std::string, std::string> extra) {
    testing::ProcessOptions opts;
    // The whole line is one argument to -c, so the only quoting at work is the quoting printed in
    // the command itself.
    opts.args = {"-c", line};
    opts.env = testing::IsolatedEnv(home_);
    opts.env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + ";insecure";
    opts.env["TARVIX_IAM_TOKEN"] = setup_.token;
    // The printed command starts with a bare program name, so the directory of the binary under
    // test has to come before the system ones.
    opts.env["PATH"] = std::filesystem::path(testing::TarvixBinary()).parent_path().string() + ":/usr/bin:/bin";
    // The caller's variables go in last and replace any of the same name set above.
    for (auto& [k, v] : extra) opts.env[k] = v;
    opts.workDir = home_;
    return testing::RunProcess("/bin/sh", opts);
  }

  // A guided create in this process, on the same fake cloud, with scripted
  // (here: no) questions.
  std::unique_ptr<interactiveCreateImpl> wizard(const std::string& kind) {
    auto overrides = conn::ParseResolverAndDialOptions("*=" + cloud_->Address() + ";insecure");
    EXPECT_TRUE(overrides.ok());
    auto reader = std::make_shared<sdk::testing::FakeReader>();
    // The project comes from the reader, as it would from a profile, so tests need not set
    // ParentID on the impl.
    reader->parentID = kE2EProject;
    auto built = sdk::SDK::New(Context::Background(),
                               {sdk::WithConfigReader(reader), sdk::WithResolvers({overrides->resolver}),
                                sdk::WithDialOptions(overrides->dialOptions)});
    EXPECT_TRUE(built.ok()) << built.error().Message();
    auto deps = std::make_shared<cli::Deps>();
    deps->SDK = *built;
    // The fixture keeps a reference to each SDK until the test ends, because one test may build
    // several guided creates.
    sdks_.push_back(*built);
    cmd_ = command::Command::New();
    cmd_->SetOut(std::make_shared<io::StringWriter>());
    cmd_->SetErr(std::make_shared<io::StringWriter>());
    cmd_->SetContext(cli::ContextWithDeps(Context::Background(), deps));
    auto impl = std::make_unique<interactiveCreateImpl>();
    // The impl gets a bare pointer, and the next wizard() call replaces cmd_. Finish with one
    // guided create before building another, as the job and endpoint halves of
    // PrintedCommandSendsTheSameRequest do.
    impl->cmd = cmd_.get();
    impl->kind = kind;
    // Only an endpoint sets this flag. A workbay leaves it false and is told apart by kind.
    impl->runImpl.Endpoint = kind == "endpoint";
    impl->interactive = true;
    return impl;
  }

  // Gives the free function expectSameRequest a public way to the recorded requests.
  std::vector<json> requestsTo(const std::string& method) { return requests(method); }

  command::CommandPtr cmd_;
  std::vector<std::shared_ptr<sdk::SDK>> sdks_;
};

// Each case must fail with its own message on stderr and leave stdout empty, which shows that the
// run ended before a preview was printed.
TEST_F(AIInteractiveCreateE2E, WithoutATerminal) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"ai", "create", "--public", "--timeout", "1h"},
       "workload type is required; use --type job, --type endpoint, or --type workbay"},
      {{"ai", "create", "--type", "vm"}, "invalid workload type \"vm\"; expected job, endpoint, or workbay"},
      {{"ai", "create", "--type", "job", "--token", "x", "--public"},
       "endpoint-only flags cannot be used when --type=job: --public, --token"},
      {{"ai", "create", "--type", "workbay", "--timeout", "1h", "--on-demand"},
       "unsupported Workbay flags: --timeout, --on-demand"},
      {{"ai", "create", "--type", "endpoint", "--template", "jupyter", "--timeout", "1h"},
       "workbay-only flags require --type=workbay: --template"},
      {{"ai", "create", "--type", "workbay", "--image", "img"},
       "interactive input is required. Provide --type and --image, or --template for a Workbay."},
      {{"ai", "create", "--type", "job"}, "interactive input is required."},
      {{"ai", "create", "--type", "job", "--image", "img", "--gpu", "h100"}, "unknown flag --gpu for \"tarvix ai create\""},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(contains(r.err, c.err)) << c.args[2] << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  EXPECT_TRUE(cloud_->CallsTo(kJobCreate).empty());
}

TEST_F(AIInteractiveCreateE2E, PreviewAndCommandInsteadOfACreate) {
  auto r = run({"ai", "create", "--type", "job", "--image", "nginx:1.25", "--name", "j1"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(r.out.starts_with("\nServerless AI workload preview:\n\n  Type:       job\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "  Project:    " + std::string(kE2EProject) + "\n")) << "the profile's project";
  EXPECT_TRUE(contains(r.out, "  Preset:     1gpu-16vcpu-200gb\n")) << r.out;
  // Only type, image and name were typed. The command also spells out the project from the
  // profile, the platform and preset from the fake answer, and the sizes and timeout that the
  // create filled in.
  EXPECT_TRUE(contains(r.err,
                       "final confirmation requires an interactive terminal; use `tarvix ai job create --parent-id "
                       "project-e00test --name j1 --image nginx:1.25 --shm-size 16Gi --platform gpu-h100-sxm "
                       "--preset 1gpu-16vcpu-200gb --disk-size 250Gi --timeout 24h0m0s` for non-interactive runs"))
      << r.err;
  EXPECT_TRUE(cloud_->CallsTo(kJobCreate).empty());

  // A failed initialisation ends the run before any preview.
  auto bad = run({"ai", "create", "--type", "job", "--image", "img", "--disk-size", "lots"});
  EXPECT_EQ(bad.exitCode, 3);
  EXPECT_TRUE(bad.out.empty()) << bad.out;
  EXPECT_TRUE(contains(bad.err, "invalid disk size lots")) << bad.err;

  // Under another program name the command names that program.
  const std::string link = home_ + "/mycli";
  std::filesystem::create_symlink(testing::TarvixBinary(), link);
  // From here on run() starts the link, so this step stays last in the test.
  setup_.binary = link;
  auto linked = run({"ai", "create", "--type", "endpoint", "--image", "img"});
  EXPECT_TRUE(contains(linked.err, "use `mycli ai endpoint create --parent-id")) << linked.err;
}

// The printed command quotes each word as a shell needs it, no more: bare,
// in double quotes when only a single quote needs them, else in single
// quotes. Its words are those typed: an --env value is no secret, and a
// name that shares its word is no secret either.
TEST_F(AIInteractiveCreateE2E, PrintedCommandQuotesEachWordAsTyped) {
  struct Case {
    std::string env;
    std::string word;  // as the command line writes it
  };
  // B has a single quote but nothing else special, so double quotes are enough. D adds a space and
  // a $, and F a line break, so they take single quotes. A single quote cannot stand inside those,
  // so it is written by closing them, adding one in double quotes, and opening them again.
  const Case cases[] = {
      {"MODE=production", "--env MODE=production"},
      {"B=it's", "--env \"B=it's\""},
      {"C=a+b%c", "--env 'C=a+b%c'"},
      {"D=it's $HOME", "--env 'D=it'\"'\"'s $HOME'"},
      {"E=a b", "--env 'E=a b'"},
      {"F=don't\nstop", "--env 'F=don'\"'\"'t\nstop'"},
  };
  // The name equals the value in the first --env, so masking by value would show up in either
  // place.
  std::vector<std::string> args = {"ai", "create", "--type", "job", "--image", "nginx:1.25", "--name", "production"};
  std::string words;
  for (const Case& c : cases) {
    args.insert(args.end(), {"--env", c.env});
    words += " " + c.word;
  }
  auto r = run(args);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const std::string want = "tarvix ai job create --parent-id project-e00test --name production --image nginx:1.25" +
                           words +
                           " --shm-size 16Gi --platform gpu-h100-sxm --preset 1gpu-16vcpu-200gb --disk-size 250Gi "
                           "--timeout 24h0m0s";
  EXPECT_EQ(printedCommand(r.err), want) << r.err;
  // The preview on stdout and the error on stderr must carry the same command, character for
  // character.
  EXPECT_TRUE(contains(r.out, "\nResolved command:\n\n  " + want + "\n")) << r.out;
  EXPECT_FALSE(contains(r.err, "**HIDDEN**")) << r.err;
  EXPECT_TRUE(cloud_->CallsTo(kJobCreate).empty());

  // A shell reads the words back as they were typed.
  auto sh = shell("printf '%s\\n' " + want.substr(want.find(" --env ")), {});
  ASSERT_EQ(sh.exitCode, 0) << sh.err;
  std::string typed;
  // printf repeats its format for each argument, so every word comes back on a line of its own: B
  // gives --env and then B=it's. Flags after the last --env are printed too, hence a search and
  // not an equality.
  for (const Case& c : cases) typed += "--env\n" + c.env + "\n";
  EXPECT_TRUE(contains(sh.out, typed)) << sh.out;
}

TEST_F(AIInteractiveCreateE2E, SecretsStayOutOfOutputAndLogs) {
  auto r = run({"ai", "create", "--type", "endpoint", "--image", "img", "--registry-username", "u",
                "--registry-password", "REG_CANARY_9a4b", "--auth", "token", "--token", "TOKEN_CANARY_3b8e", "--debug"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.out, "  export TARVIX_AI_REGISTRY_PASSWORD=...\n  export TARVIX_AI_AUTH_TOKEN=...\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "  Token:      inline token\n")) << r.out;
  EXPECT_TRUE(contains(r.err, "Warning: --registry-password is deprecated.")) << r.err;
  const std::string logs = logFiles();
  // Without a log, the searches below would pass while proving nothing.
  EXPECT_FALSE(logs.empty()) << "--debug writes a log";
  for (const std::string canary : {"REG_CANARY_9a4b", "TOKEN_CANARY_3b8e"}) {
    EXPECT_FALSE(contains(r.out, canary)) << canary;
    EXPECT_FALSE(contains(r.err, canary)) << canary;
    EXPECT_FALSE(contains(logs, canary)) << canary;
  }
}

// The request of the printed command, run by a shell, is the guided
// create's own (its dry-run carries the same request). Returns that request.
json expectSameRequest(AIInteractiveCreateE2E& t, interactiveCreateImpl& w, const std::string& method,
                       const std::string& line, std::map<std::string, std::string> env) {
  std::vector<interactivePreflightCheck> checks;
  // This sends the dry-run request. It does so only when SubnetID is set, so each caller sets one
  // first.
  w.addBackendDryRunPreflight(checks);
  EXPECT_EQ(checks.size(), 1u);
  if (!checks.empty()) EXPECT_EQ(checks[0].message, "backend accepted the request in dry-run mode.");
  auto dry = t.requestsTo(method);
  // The count covers the whole test, so a method path can go through this function only once per
  // test.
  EXPECT_EQ(dry.size(), 1u);
  if (dry.empty()) return json();
  EXPECT_EQ(dry[0]["dry_run"], true);
  // The real create does not carry this field, and the comparison below is of whole requests.
  dry[0].erase("dry_run");
  auto sh = t.shell(line, std::move(env));
  EXPECT_EQ(sh.exitCode, 0) << line << "\n" << sh.err;
  auto sent = t.requestsTo(method);
  EXPECT_EQ(sent.size(), 2u);
  // Index 0 is the dry run and index 1 the shell's create. On any other count a null json goes
  // back, and the caller's own comparison fails instead of an index running past the end.
  if (sent.size() != 2) return json();
  EXPECT_EQ(sent[1], dry[0]);
  return sent[1];
}

TEST_F(AIInteractiveCreateE2E, PrintedCommandSendsTheSameRequest) {
  const std::string file = writeFile("app.conf", "key=it's $HOME\n");
  auto job = wizard("job");
  RunImpl& r = job->runImpl;
  r.Name = "round-trip";
  // A comma and an equals sign inside label values test that the command's flags are split where
  // they should be.
  r.Labels = {{"team", "ml, research"}, {"tier", "a=b"}};
  r.Image = "registry/app:1.0";
  r.ContainerArgs = "train.py --note \"it's\"";
  // The $USER and the line break must arrive unchanged; an unquoted word would let the shell
  // expand or split it.
  r.EnvStrings = {"A=1", "MSG=hello $USER\nbye"};
  r.VolumeStrings = {"/data:/mnt/data:ro"};
  r.InjectFileStrings = {file + ":/etc/app.conf"};
  r.RegistryUsername = "robot";
  r.RegistryPassword = "pw with 'quotes' and $dollar";
  r.SubnetID = "vpcsubnet-e00one";
  r.Timeout = std::chrono::minutes(90);
  (void)r.RestartPolicy->Set("on-failure");
  // Initialisation comes before both the dry run and resolvedCommand(), which work from the values
  // it settles. An Error tests true on failure, hence ASSERT_FALSE.
  ASSERT_FALSE(job->initWorkload(false));
  json sent = expectSameRequest(*this, *job, kJobCreate, job->resolvedCommand(),
                                {{"TARVIX_AI_REGISTRY_PASSWORD", r.RegistryPassword}});
  // Two requests that both lacked the password would still be equal, so its value is checked
  // separately.
  EXPECT_EQ(sent["spec"]["registry_credentials"]["password"], r.RegistryPassword);

  auto ep = wizard("endpoint");
  RunImpl& e = ep->runImpl;
  e.Name = "ep";
  e.Image = "vllm";
  e.SubnetID = "vpcsubnet-e00one";
  e.ContainerPortStrings = {"8000"};
  (void)e.Auth->Set("token");
  e.Token = "typed token 'x' $y";
  ASSERT_FALSE(ep->initWorkload(false));
  sent = expectSameRequest(*this, *ep, kEndpointCreate, ep->resolvedCommand(), {{"TARVIX_AI_AUTH_TOKEN", e.Token}});
  EXPECT_EQ(sent["spec"]["auth_token"], e.Token);
}

// A Workbay's command differs from its request only by the placeholders
// that stand for the template inputs and the auth-token secret.
TEST_F(AIInteractiveCreateE2E, WorkbayCommandDiffersOnlyByPlaceholders) {
  auto w = wizard("workbay");
  RunImpl& r = w->runImpl;
  r.Name = "bench";
  r.Image = "jupyter:lab";
  r.SubnetID = "vpcsubnet-e00one";
  r.EnvStrings = {"GREETING=it's here"};
  r.Public = true;
  w->workbayImpl.PrimaryRoutePort = 8888;
  ASSERT_FALSE(w->initWorkload(false));
  std::string line = w->resolvedCommand();
  // The leading space goes with each placeholder, so the words left stay one space apart. ASSERT
  // stops the test before erase could get npos.
  for (const std::string placeholder : {" --input '***'", " --auth-token-secret '***'"}) {
    const size_t at = line.find(placeholder);
    ASSERT_NE(at, std::string::npos) << line;
    line.erase(at, placeholder.size());
  }
  expectSameRequest(*this, *w, "/tarvix.ai.v1.WorkbayService/Create", line, {});
}

TEST_F(AIInteractiveCreateE2E, HelpGolden) {
  auto r = run({"ai", "create", "--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  output::testing::ExpectMatchesGolden("src/cli/custom/ai/testdata", "create_help.txt", plain(r.out));
}

}  // namespace
}  // namespace tarvix::ai
