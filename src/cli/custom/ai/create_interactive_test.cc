// The guided create over scripted answers: the preview and command line,
// the edit menus and their editors, the choices fed by the cloud, and the
// preflight checks, against the fake cloud with replaceable lookups.
#include "cli/custom/ai/create_interactive.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/io/io.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/prompt/input_value.h"
#include "cli/output/table/golden_testing.h"
#include "sdk/fake_reader_test.h"
#include "sdk/status/status.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/iam/v2/project_service.pb.h"
#include "testing/fakecloud/fakecloud.h"

namespace tarvix::ai {
namespace {

namespace compute = ::tarvix::compute::v1;
namespace vpc = ::tarvix::vpc::v1;
// Relative to the source root, so the golden comparisons depend on the directory the tests run in.
const char* const kTestdata = "src/cli/custom/ai/testdata";
// This is also the current project of a wizard that has the fake SDK: tests that leave ParentID
// unset still see it marked [current] or offered as the default. Changing it here alone would
// break them.
const std::string kProject = "project-e00parent";

// Answers in order, each for the question it names; a question asked out of
// turn fails the test. A select answer names its item (or the item's start);
// "^C" interrupts. Text answers go through the typed-answer rules of the
// terminal prompts (a typed \n is a line break).
class scriptedPrompter : public createPrompter {
 public:
  // Pairs of the expected question label and its answer, taken from the front. A test that must
  // prove that all its answers were used checks that this is empty at the end.
  std::deque<std::pair<std::string, std::string>> script;
  // Each question is recorded before its answer is looked up, as "select label [a|b]", "text label
  // [default]" or "secret label". Tests compare these strings to check menu order, the marks on
  // current values and the defaults offered.
  std::vector<std::string> asked;

  // Returns the index of the chosen item. A script that has run dry gives end of input, so a
  // wizard that would ask again gets an error to stop on instead of another answer.
  Result<int> Select(std::string_view label, const std::vector<std::string>& items) override {
    std::string joined;
    for (const auto& i : items) joined += (joined.empty() ? "" : "|") + i;
    asked.push_back("select " + std::string(label) + " [" + joined + "]");
    auto a = next(label);
    if (!a) return interactive::ErrEOF();
    if (*a == "^C") return interactive::ErrInterrupt();
    // Exact matches are tried over the whole list before prefixes, so an item that is itself the
    // start of an earlier one can still be picked. The prefix pass lets "project-e00parent" choose
    // "project-e00parent (team-a, ...)"; the first item that fits wins.
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == *a) return static_cast<int>(i);
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].starts_with(*a)) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no item " << *a << " in " << joined;
    return interactive::ErrEOF();
  }
  Result<std::string> Text(std::string_view label, std::string_view def) override {
    asked.push_back("text " + std::string(label) + " [" + interactive::escapeNewlines(def) + "]");
    auto a = next(label);
    if (!a) return interactive::ErrEOF();
    if (*a == "^C") return interactive::ErrInterrupt();
    // An empty answer stands for pressing Enter on the offered default, while "<blank>" stands for
    // a line the user has emptied. The difference matters in tests: "" keeps the current value,
    // "<blank>" clears it or triggers a "required" warning.
    if (a->empty()) return std::string(def);
    if (*a == "<blank>") return std::string();
    return interactive::inputValue(*a);
  }
  Result<std::string> Secret(std::string_view label) override {
    asked.push_back("secret " + std::string(label));
    auto a = next(label);
    if (!a) return interactive::ErrEOF();
    if (*a == "^C") return interactive::ErrInterrupt();
    // A secret has no default to fall back on and skips the typed-answer rules, so a backslash in
    // it stays as it was written in the script.
    return *a == "<blank>" ? std::string() : *a;
  }

 private:
  // The answer is used up even when the label doesn't match. The test is marked as failed but goes
  // on, so one missing or extra answer shows up as a row of mismatches; the first of them is the
  // one to look at.
  std::optional<std::string> next(std::string_view label) {
    if (script.empty()) {
      ADD_FAILURE() << "unexpected question " << label;
      return std::nullopt;
    }
    // The binding copies the pair, because pop_front destroys the element that a reference would
    // point to.
    auto [want, answer] = script.front();
    script.pop_front();
    EXPECT_EQ(want, label) << "questions out of order";
    return answer;
  }
};

// Holds all that one guided run needs. impl keeps plain pointers to cmd and prompter, so a Wizard
// has to stay at one address while it is in use; newWizard therefore returns it on the heap.
struct Wizard {
  sdk::testing::FakeCloudSDK env;
  std::unique_ptr<interactiveCreateImpl> impl = std::make_unique<interactiveCreateImpl>();
  command::CommandPtr cmd = command::Command::New();
  std::shared_ptr<io::StringWriter> out = std::make_shared<io::StringWriter>();
  std::shared_ptr<io::StringWriter> err = std::make_shared<io::StringWriter>();
  scriptedPrompter prompter;

  // The label must be the full text the wizard will ask, including hints such as "(empty clears)",
  // because next compares it as a whole.
  void answer(std::string label, std::string value) { prompter.script.emplace_back(std::move(label), std::move(value)); }
};

// A wizard on a terminal over the fake cloud, with the lookups answering
// from the given platforms and subnets.
std::unique_ptr<Wizard> newWizard(const std::string& kind, bool withSDK = true) {
  auto w = std::make_unique<Wizard>();
  auto deps = std::make_shared<cli::Deps>();
  // Without the SDK no fake server is started and deps->SDK stays unset. That is enough for
  // previews, menus and flag checks; a test that sets handlers or faults through env.fake needs
  // withSDK.
  if (withSDK) {
    auto env = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
    EXPECT_TRUE(env.ok()) << env.error().Message();
    w->env = std::move(*env);
    deps->SDK = w->env.sdk;
  }
  w->cmd->SetOut(w->out);
  w->cmd->SetErr(w->err);
  // The dependencies travel in the command's context, so this has to be set before any method of
  // impl looks for the SDK.
  w->cmd->SetContext(cli::ContextWithDeps(Context::Background(), deps));
  auto& i = *w->impl;
  i.cmd = w->cmd.get();
  i.prompter = &w->prompter;
  i.interactive = true;
  i.kind = kind;
  // The kind and the Endpoint flag have to agree, since both job and endpoint runs share runImpl.
  // An empty kind leaves the flag false; JobFromScratchThenCancel starts that way and lets the
  // wizard ask.
  i.runImpl.Endpoint = kind == "endpoint";
  return w;
}

// Uses EXPECT because the ASSERT macros can't be used in a function that returns a value. A parse
// failure prints the JSON it was given.
compute::Platform platform(const std::string& json) {
  compute::Platform p;
  EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(json, &p).ok()) << json;
  return p;
}

// The parent decides whether the wizard accepts the subnet for the chosen project. An empty name
// is left out of the menu label.
vpc::Subnet subnet(const std::string& id, const std::string& parent, const std::string& name = "") {
  vpc::Subnet s;
  s.mutable_metadata()->set_id(id);
  s.mutable_metadata()->set_parent_id(parent);
  s.mutable_metadata()->set_name(name);
  return s;
}

// Stands in for a failed lookup. Its text is part of what tests compare: the warning for gpu-gone
// ends in "desc = injected. Enter preset manually."
Error grpcError(status::Code code) { return status::NewError(code, "injected"); }

// A job with a value in every line of the preview and word of the command.
void fillJob(interactiveCreateImpl& i) {
  // Labels are entered out of order, but the map keeps them sorted by key, so a comes before b.
  // The value of B holds a quote and a dollar sign, which the printed command line has to quote
  // for a shell. Tests that reuse this job clear the fields they don't want.
  RunImpl& r = i.runImpl;
  r.ParentID = kProject;
  r.Name = "train-1";
  r.Labels = {{"b", "2"}, {"a", "1"}};
  r.Image = "registry/app:1.0";
  r.ContainerCommand = "python";
  r.ContainerArgs = "train.py --epochs 3";
  r.EnvStrings = {"A=1", "B=it's $HOME"};
  r.EnvSecretStrings = {"DB=db-secret", "API=api-secret"};
  r.VolumeStrings = {"/data:/mnt/data:ro"};
  r.InjectFileStrings = {"/tmp/a.conf:/etc/a.conf"};
  r.RegistryUsername = "robot";
  r.RegistryPassword = "hunter2";
  r.Platform = "gpu-h100-sxm";
  r.Preset = "1gpu-16vcpu-200gb";
  r.SubnetID = "vpcsubnet-e00one";
  r.Timeout = std::chrono::minutes(90);
  (void)r.RestartPolicy->Set("on-failure");
}

// Previews are built from the fields alone, so no cloud is needed here. Each kind sets values that
// the others lack, such as the public address and token of an endpoint or the route port and
// inputs of a workbay.
TEST(InteractiveCreatePreviewTest, GoldenPerKind) {
  auto job = newWizard("job", false);
  fillJob(*job->impl);
  output::testing::ExpectMatchesGolden(kTestdata, "create_preview_job.txt", job->impl->previewText());

  auto ep = newWizard("endpoint", false);
  RunImpl& e = ep->impl->runImpl;
  e.ParentID = kProject;
  e.Name = "serve";
  e.Image = "vllm:latest";
  e.ContainerPortStrings = {"8000"};
  e.Public = true;
  (void)e.Auth->Set("token");
  e.Token = "typed-secret-token";
  e.RegistryPassword = "hunter2";
  e.SpotPricingPolicyID = "policy-1";
  output::testing::ExpectMatchesGolden(kTestdata, "create_preview_endpoint.txt", ep->impl->previewText());

  auto wb = newWizard("workbay", false);
  wb->impl->runImpl.ParentID = kProject;
  wb->impl->runImpl.Image = "jupyter:lab";
  wb->impl->workbayImpl.PrimaryRoutePort = 8888;
  wb->impl->workbayImpl.WorkspacePath = "/workspace";
  wb->impl->workbayImpl.InputStrings = {"PASSWORD=secret-input"};
  wb->impl->workbayImpl.AuthTokenSecret = "wb-token-secret";
  output::testing::ExpectMatchesGolden(kTestdata, "create_preview_workbay.txt", wb->impl->previewText());
  // A separate check, because the golden comparison alone would accept a leaked secret once the
  // golden file contained it.
  for (const std::string& secret : {"secret-input", "wb-token-secret"}) {
    EXPECT_EQ(wb->impl->previewText().find(secret), std::string::npos) << secret;
  }
}

// Each row lists text that the preview must hold and text it must not. A typed secret has to show
// up as an environment variable reference plus an export line with dots, and its value must not
// appear at all.
TEST(InteractiveCreatePreviewTest, SecretsAndPlaceholders) {
  struct Case {
    std::string name;
    std::function<void(interactiveCreateImpl&)> set;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"typed token",
       [](interactiveCreateImpl& i) {
         (void)i.runImpl.Auth->Set("token");
         // Expect the export line and "${TARVIX_AI_AUTH_TOKEN}" in place of tok-123. With --auth
         // token and no value, the next row, there is neither an export nor a --token flag, since
         // the token comes into being on create.
         i.runImpl.Token = "tok-123";
       },
       {"  Token:      inline token\n", "  export TARVIX_AI_AUTH_TOKEN=...\n", "--auth token --token \"${TARVIX_AI_AUTH_TOKEN}\""},
       {"tok-123"}},
      {"token to be generated", [](interactiveCreateImpl& i) { (void)i.runImpl.Auth->Set("token"); },
       {"  Token:      will be generated on create\n", "--auth token"},
       {"export", "--token"}},
      {"registry password", [](interactiveCreateImpl& i) { i.runImpl.RegistryPassword = "pw-9"; },
       {"  Registry:   inline credentials\n", "  export TARVIX_AI_REGISTRY_PASSWORD=...\n",
        "--registry-password \"${TARVIX_AI_REGISTRY_PASSWORD}\""},
       {"pw-9"}},
      {"token secret selector", [](interactiveCreateImpl& i) { i.runImpl.TokenSecret = "sel"; },
       {"  Token:      KeyHoard selector sel\n", "--token-secret sel"}, {"export"}},
      {"nothing set", [](interactiveCreateImpl&) {}, {"  Token:      <none>\n", "  Env:        <none>\n"},
       {"export", "--auth", "Public IP:  true"}},
  };
  for (const Case& c : cases) {
    auto w = newWizard("endpoint", false);
    // Set before the row's own function runs, so a row could still change the image.
    w->impl->runImpl.Image = "img";
    c.set(*w->impl);
    const std::string text = w->impl->previewText();
    for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.name << ": " << p << "\n" << text;
    for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.name << ": " << a << "\n" << text;
  }
  auto job = newWizard("job", false);
  // A job with nothing set shows the defaults: 250Gi of disk, a timeout of 24 hours and the
  // restart policy never. Token is listed as not applicable, while the public address line is left
  // out altogether.
  const std::string text = job->impl->previewText();
  for (const std::string& p : {"  Token:      <not applicable>\n", "--disk-size 250Gi", "--timeout 24h0m0s",
                               "  Restart:    never\n"}) {
    EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
  }
  EXPECT_EQ(text.find("Public IP"), std::string::npos);
  EXPECT_EQ(text.find("--restart-policy"), std::string::npos) << "an unset policy is left to the default";
}

// The count is checked besides the golden text, so a menu entry that gets lost is still noticed if
// the golden file is renewed without care.
TEST(InteractiveCreateMenuTest, EntriesPerKind) {
  struct Case {
    std::string kind;
    bool withTemplate;
    size_t entries;
  };
  std::string all;
  for (const Case& c : std::vector<Case>{{"job", false, 27}, {"endpoint", false, 29}, {"workbay", false, 23},
                                          {"workbay", true, 20}}) {
    auto w = newWizard(c.kind, false);
    fillJob(*w->impl);
    // An unset registry password has a different entry from a set one in what it asks; clearing it
    // here covers the unset state for the kinds other than job.
    if (c.kind != "job") w->impl->runImpl.RegistryPassword.clear();
    if (c.withTemplate) {
      // A template and an image are two alternative sources of a workbay. With the template the
      // menu has 20 entries instead of 23.
      w->impl->runImpl.Image.clear();
      w->impl->workbayImpl.TemplateID = "jupyter";
    }
    const auto fields = w->impl->editableFields();
    EXPECT_EQ(fields.size(), c.entries) << c.kind << " " << c.withTemplate;
    all += "== " + c.kind + (c.withTemplate ? " with template" : "") + "\n";
    for (const auto& f : fields) all += f.label + "\n";
  }
  output::testing::ExpectMatchesGolden(kTestdata, "create_edit_menus.txt", all);
}

// Runs the menu entry whose label starts with prefix.
Error editEntry(Wizard& w, const std::string& prefix) {
  // The menu is built anew on each call, because its labels contain current values, as in "Timeout
  // (--timeout): 1h30m0s". The first label that fits is run, so pass enough of it to be unique:
  // "Auth (--auth)" rather than "Auth". With no match the test fails, and the returned Error is
  // empty.
  for (auto& f : w.impl->editableFields()) {
    if (f.label.starts_with(prefix)) return f.edit();
  }
  ADD_FAILURE() << "no entry " << prefix;
  return Error();
}

TEST(InteractiveCreateMenuTest, Editors) {
  auto w = newWizard("endpoint", false);
  // A reference into the same wizard: the steps below run in sequence on shared state, so a step
  // may rely on what an earlier one left, and moving one can change the results of those after it.
  RunImpl& r = w->impl->runImpl;
  fillJob(*w->impl);
  w->impl->runImpl.Endpoint = true;

  w->answer("Labels (--labels) (empty clears)", "a=1,b=2");
  // An Error is true when it holds a failure, so ASSERT_FALSE means that the edit went through.
  ASSERT_FALSE(editEntry(*w, "Labels"));
  EXPECT_EQ(r.Labels, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
  // A label without "=" is refused with an error that sends the user back to the preview instead
  // of ending the run. InterruptInsideAnEditEndsTheRun follows the same answer through the whole
  // loop.
  w->answer("Labels (--labels) (empty clears)", "lonely");
  Error bad = editEntry(*w, "Labels");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad.Message(), "lonely must be formatted as key=value");
  EXPECT_TRUE(shouldReturnToPreviewAfterEditError(bad));
  w->answer("Labels (--labels) (empty clears)", "<blank>");
  ASSERT_FALSE(editEntry(*w, "Labels"));
  EXPECT_TRUE(r.Labels.empty());

  // Typed \n splits the answer into three lines; the middle one holds just spaces and is dropped,
  // leaving two ports.
  w->answer("Container ports (--container-port) (use \\n between values, empty clears)", "8080\\n   \\n9090/tcp");
  ASSERT_FALSE(editEntry(*w, "Container ports"));
  EXPECT_EQ(r.ContainerPortStrings, (std::vector<std::string>{"8080", "9090/tcp"}));
  EXPECT_EQ(w->prompter.asked.back(), "text Container ports (--container-port) (use \\n between values, empty clears) []");

  // The registry password: kept, replaced, cleared; its value never shown.
  w->answer("Registry password (--registry-password)", "Keep current");
  ASSERT_FALSE(editEntry(*w, "Registry password"));
  EXPECT_EQ(r.RegistryPassword, "hunter2");
  // A password that is already set leads to a choice first, and replacing it then asks a second
  // question. When none is set, the value is asked for at once, as RegistryPasswordWarnedOnce
  // shows.
  w->answer("Registry password (--registry-password)", "Replace value");
  w->answer("Registry password (--registry-password) (empty leaves unset)", "s3cret");
  ASSERT_FALSE(editEntry(*w, "Registry password"));
  EXPECT_EQ(r.RegistryPassword, "s3cret");
  w->answer("Registry password (--registry-password)", "Clear value");
  ASSERT_FALSE(editEntry(*w, "Registry password"));
  EXPECT_EQ(r.RegistryPassword, "");
  // Looks through all questions asked so far, menu items and defaults included, since either could
  // give the old value away.
  for (const auto& q : w->prompter.asked) EXPECT_EQ(q.find("hunter2"), std::string::npos) << q;

  w->answer("Public IP (--public)", "true");
  ASSERT_FALSE(editEntry(*w, "Public IP"));
  EXPECT_TRUE(r.Public);
  EXPECT_EQ(w->prompter.asked.back(), "select Public IP (--public) [false (current)|true]");

  // Both ways of giving a token are filled in first. Choosing token again keeps them; choosing
  // none clears both, or a leftover token would remain on an endpoint without authentication.
  r.Token = "t";
  r.TokenSecret = "s";
  w->answer("Auth (--auth)", "token");
  ASSERT_FALSE(editEntry(*w, "Auth (--auth)"));
  EXPECT_EQ(r.Token, "t");
  w->answer("Auth (--auth)", "none");
  ASSERT_FALSE(editEntry(*w, "Auth (--auth)"));
  EXPECT_EQ(w->prompter.asked.back(), "select Auth (--auth) [none|token (current)]");
  EXPECT_EQ(r.Token, "");
  EXPECT_EQ(r.TokenSecret, "");

  // A project change clears what belongs to the old project.
  w->answer("Project (--parent-id) (empty clears)", "");
  // The empty answer takes the offered default, which is the current project, so this counts as no
  // change and the subnet stays.
  ASSERT_FALSE(editEntry(*w, "Project"));
  EXPECT_EQ(r.SubnetID, "vpcsubnet-e00one") << "the same project changes nothing";
  w->answer("Project (--parent-id) (empty clears)", "project-e00other");
  ASSERT_FALSE(editEntry(*w, "Project"));
  EXPECT_EQ(r.SubnetID, "");
  EXPECT_EQ(r.Platform, "");
  EXPECT_EQ(r.Preset, "");
}

// "90m" is stored as 90 minutes and printed as 1h30m0s, while "90" is refused because a duration
// needs a unit. The refusal is an invalid-argument error, the kind that leads back to the preview.
TEST(InteractiveCreateMenuTest, DurationEditor) {
  auto w = newWizard("job", false);
  w->answer("Timeout (--timeout)", "90m");
  ASSERT_FALSE(editEntry(*w, "Timeout"));
  EXPECT_EQ(w->impl->runImpl.Timeout, std::chrono::minutes(90));
  // The entries are fetched again after the edit, since a label carries the value it had when the
  // menu was built.
  bool found = false;
  for (const auto& f : w->impl->editableFields()) found = found || f.label == "Timeout (--timeout): 1h30m0s";
  EXPECT_TRUE(found);
  w->answer("Timeout (--timeout)", "90");
  Error bad = editEntry(*w, "Timeout");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad.Message(), "invalid duration \"90\": time: invalid duration \"90\"");
  EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(bad), nullptr);
}

TEST(InteractiveCreateFlowTest, ErrorRouting) {
  struct Case {
    std::string name;
    Error err;
    bool toPreviewAfterEdit, toPreviewAfterSetup;
  };
  // The two rules differ in two rows: UNAVAILABLE and UNAUTHENTICATED lead back to the preview
  // after a setup error but not after an edit. Wrapping doesn't hide a status code, and a
  // cancellation by the user ends the run even when it wraps an invalid argument, which alone
  // would go back.
  const std::vector<Case> cases = {
      {"invalid argument kind", clierrors::NewInvalidArgumentError(errors::New("x")), true, true},
      {"bad input kind", clierrors::NewBadInputError(errors::New("x")), true, true},
      {"NOT_FOUND", grpcError(status::Code::NotFound), true, true},
      {"FAILED_PRECONDITION wrapped", clierrors::NewExtraCallError(grpcError(status::Code::FailedPrecondition)), true,
       true},
      {"UNAVAILABLE", grpcError(status::Code::Unavailable), false, true},
      {"UNAUTHENTICATED", grpcError(status::Code::Unauthenticated), false, true},
      {"INTERNAL", grpcError(status::Code::Internal), false, false},
      {"DEADLINE_EXCEEDED", grpcError(status::Code::DeadlineExceeded), false, false},
      {"ALREADY_EXISTS", grpcError(status::Code::AlreadyExists), false, false},
      {"no status", errors::New("plain"), false, false},
      {"cancelled context", ContextCanceledError(), false, false},
      {"cancelled by user", clierrors::NewCancelledByUserError(clierrors::NewInvalidArgumentError(errors::New("x"))),
       false, false},
      {"interrupt", interactive::ErrInterrupt(), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shouldReturnToPreviewAfterEditError(c.err), c.toPreviewAfterEdit) << c.name;
    EXPECT_EQ(shouldReturnToPreviewAfterCreateSetupError(c.err), c.toPreviewAfterSetup) << c.name;
  }
  // An error without a gRPC status counts as code 2, UNKNOWN.
  EXPECT_EQ(grpcStatusCode(errors::New("plain")), 2);
}

// These checks come before the first question, even on a terminal, so a wrong type or flag is
// reported without making the user answer anything. The empty list of asked questions at the end
// proves it.
TEST(InteractiveCreateFlowTest, TypeAndFlagChecks) {
  struct Case {
    std::string type;
    std::set<std::string> given;
    bool interactive;
    std::string want;
  };
  // The order of flags in a message doesn't follow the set of given flags: a set yields on-demand
  // before timeout, yet the Workbay message names --timeout first. A new flag needs its expected
  // place checked.
  const std::vector<Case> cases = {
      {"", {}, false, "workload type is required; use --type job, --type endpoint, or --type workbay"},
      {"vm", {"type"}, true, "invalid workload type \"vm\"; expected job, endpoint, or workbay"},
      {"job", {"type", "token", "public"}, false, "endpoint-only flags cannot be used when --type=job: --public, --token"},
      {"workbay", {"type", "timeout", "on-demand"}, false, "unsupported Workbay flags: --timeout, --on-demand"},
      {"endpoint", {"type", "timeout", "template"}, false, "workbay-only flags require --type=workbay: --template"},
      {"endpoint", {"type", "restart-policy"}, false,
       "job-only flags cannot be used when --type=endpoint: --restart-policy"},
  };
  for (const Case& c : cases) {
    auto w = newWizard(c.type, false);
    w->impl->interactive = c.interactive;
    w->impl->given = c.given;
    Error err = w->impl->run();
    ASSERT_TRUE(err) << c.type;
    EXPECT_EQ(err.Message(), c.want);
    EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(err), nullptr) << c.want;
    EXPECT_TRUE(w->prompter.asked.empty()) << c.want;
  }
  // Spaces around the type are cut off and capitals lowered, so " Endpoint " is accepted as
  // endpoint.
  auto spaced = newWizard(" Endpoint ", false);
  ASSERT_FALSE(spaced->impl->resolveKind());
  EXPECT_EQ(spaced->impl->kind, "endpoint");
}

// A workbay from an image needs a route port, while one from a template needs neither an image nor
// a port. For a job an image isn't enough: the type has to be among the given flags, even though
// kind is already set here.
TEST(InteractiveCreateFlowTest, NeedsPromptWithoutATerminal) {
  auto wb = newWizard("workbay", false);
  wb->impl->runImpl.Image = "img";
  EXPECT_TRUE(wb->impl->needsPrompt()) << "an image without a route port";
  wb->impl->workbayImpl.PrimaryRoutePort = 8080;
  EXPECT_FALSE(wb->impl->needsPrompt());
  wb->impl->runImpl.Image.clear();
  wb->impl->workbayImpl.PrimaryRoutePort = 0;
  wb->impl->workbayImpl.TemplateID = "jupyter";
  EXPECT_FALSE(wb->impl->needsPrompt());
  auto job = newWizard("job", false);
  job->impl->runImpl.Image = "img";
  job->impl->given = {"image"};
  EXPECT_TRUE(job->impl->needsPrompt()) << "--type must be given too";
  job->impl->given = {"image", "type"};
  EXPECT_FALSE(job->impl->needsPrompt());
}

// The lookups of a project with the given platforms and subnets.
void serve(Wizard& w, std::vector<compute::Platform> platforms, std::vector<vpc::Subnet> subnets) {
  // The functions keep copies of the lists, so they remain usable after serve returns. None of
  // them filters by project; a subnet of another project is handed out as well, which leaves it to
  // the wizard to refuse it.
  w.impl->lookups.listPlatforms = [platforms](auto&&...) -> Result<std::vector<compute::Platform>> { return platforms; };
  w.impl->lookups.getPlatform = [platforms](const Context&, const std::shared_ptr<iface::SDK>&, const std::string&,
                                            const std::string& name, const std::string&) -> Result<compute::Platform> {
    for (const auto& p : platforms) {
      if (p.metadata().name() == name) return p;
    }
    // A name that isn't in the list gets NotFound, which is what an unknown platform or a mistyped
    // one meets.
    return grpcError(status::Code::NotFound);
  };
  w.impl->lookups.listSubnets = [subnets](auto&&...) -> Result<std::vector<vpc::Subnet>> { return subnets; };
  w.impl->lookups.getSubnet = [subnets](const Context&, const std::shared_ptr<iface::SDK>&,
                                        const std::string& id) -> Result<vpc::Subnet> {
    for (const auto& s : subnets) {
      if (s.metadata().id() == id) return s;
    }
    return grpcError(status::Code::NotFound);
  };
}

// The presets are out of order, and three of them share 16 vCPU and 200 GiB. The expected menu is
// cpu, 1gpu-a, 1gpu-b, 8gpu: fewer GPUs come first, and equal resources are ordered by name. The
// cpu preset has no GPU count, which its label leaves out.
const char* const kOnePlatform = R"({"metadata":{"name":"gpu-h100-sxm"},"spec":{"presets":[
    {"name":"8gpu","resources":{"vcpu_count":128,"memory_gibibytes":1600,"gpu_count":8}},
    {"name":"1gpu-b","resources":{"vcpu_count":16,"memory_gibibytes":200,"gpu_count":1}},
    {"name":"1gpu-a","resources":{"vcpu_count":16,"memory_gibibytes":200,"gpu_count":1}},
    {"name":"cpu","resources":{"vcpu_count":16,"memory_gibibytes":200}}]}})";

// Needs a wizard made with the SDK, since the handler is set on its fake cloud. The JSON is parsed
// anew for each request.
void answerProjects(Wizard& w, const std::string& json) {
  w.env.fake->SetHandler("/tarvix.iam.v2.ProjectService/List", [json](const auto&, auto& resp) {
    EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(json, &resp).ok());
    return grpc::Status::OK;
  });
}

// Expected from this list: the current project first, then the two named alpha ordered by ID,
// e00new before e00zeta. The parked project is dropped, but one still being created is kept.
const char* const kProjects = R"({"items":[
    {"metadata":{"id":"project-e00zeta","name":"alpha"},"status":{"project_state":"ACTIVE"}},
    {"metadata":{"id":"project-e00parked","name":"aaa"},"status":{"project_state":"PARKED"}},
    {"metadata":{"id":"project-e00parent","name":"team-a"},"spec":{"region":"eu-north1"},
     "status":{"project_state":"ACTIVE"}},
    {"metadata":{"id":"project-e00new","name":"alpha"},"status":{"project_state":"CREATING"}}]})";

TEST(InteractiveCreateFlowTest, JobFromScratchThenCancel) {
  auto w = newWizard("", true);
  answerProjects(*w, kProjects);
  serve(*w, {platform(kOnePlatform)},
        {subnet("vpcsubnet-e00a", kProject, "a"), subnet("vpcsubnet-e00b", kProject, "b")});
  // Marked as given on the command line but unknown to the lookup, so the wizard has to warn about
  // it and offer the subnet menu instead of keeping it.
  w->impl->runImpl.SubnetID = "vpcsubnet-e00unknown";
  w->impl->given = {"subnet-id"};
  w->answer("Choose workload type", "Job");
  w->answer("Choose project", "project-e00parent");
  // Accepts the generated name; its form is checked below.
  w->answer("Application name", "");
  w->answer(kImagePrompt, "<blank>");
  w->answer(kImagePrompt, "nginx:1.25");
  w->answer("Choose preset", "1gpu-a");
  w->answer("Choose subnet", "vpcsubnet-e00a");
  w->answer("Choose action", "Cancel");
  ASSERT_FALSE(w->impl->run()) << w->err->str();
  // An answer that was not asked for would otherwise go unnoticed, since the prompter complains
  // about surplus questions and not about surplus answers.
  EXPECT_TRUE(w->prompter.script.empty());
  const auto& asked = w->prompter.asked;
  // Eight questions: type, project, name, the image twice because the first answer was blank,
  // preset, subnet and action. The ASSERT also guards the indexes used below.
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(asked[1],
            "select Choose project [project-e00parent (team-a, region=eu-north1, state=active) [current]|"
            "project-e00new (alpha, state=creating)|project-e00zeta (alpha, state=active)|Enter project ID manually]");
  EXPECT_TRUE(asked[2].starts_with("text Application name [job-")) << asked[2];
  // The closing bracket is counted in the literal, so the generated name is "job-" followed by
  // exactly ten characters.
  EXPECT_EQ(asked[2].size(), std::string("text Application name [job-]").size() + 10);
  EXPECT_EQ(asked[5],
            "select Choose preset [cpu (16 vCPU, 200 GiB RAM)|1gpu-a (16 vCPU, 200 GiB RAM, 1 GPU)|"
            "1gpu-b (16 vCPU, 200 GiB RAM, 1 GPU)|8gpu (128 vCPU, 1600 GiB RAM, 8 GPU)|Enter preset name manually]");
  EXPECT_EQ(asked[6],
            "select Choose subnet [vpcsubnet-e00a (a)|vpcsubnet-e00b (b)|Enter subnet ID manually]");
  const std::string err = w->err->str();
  EXPECT_NE(err.find(kImageRequired), std::string::npos) << err;
  EXPECT_NE(err.find("subnet vpcsubnet-e00unknown could not be validated: "), std::string::npos) << err;
  const RunImpl& r = w->impl->runImpl;
  EXPECT_EQ(r.ParentID, kProject);
  EXPECT_EQ(r.Platform, "gpu-h100-sxm") << "the only platform is taken without asking";
  EXPECT_EQ(r.Preset, "1gpu-a");
  EXPECT_EQ(r.SubnetID, "vpcsubnet-e00a");
  EXPECT_EQ(w->impl->projectRegion, "eu-north1");
  const std::string out = w->out->str();
  EXPECT_NE(out.find("Serverless AI workload preview:"), std::string::npos);
  EXPECT_TRUE(out.ends_with("Creation cancelled.\n")) << out;
  // Cancelling at the preview sends no create request, not even the dry-run.
  EXPECT_TRUE(w->env.fake->CallsTo("/tarvix.ai.v1.JobService/Create").empty());
}

TEST(InteractiveCreateFlowTest, ManualProjectWhenNothingSurvivesTheFilter) {
  auto w = newWizard("job", true);
  answerProjects(*w, R"({"items":[{"metadata":{"id":"project-e00parked"},"status":{"project_state":"PARKED"}}]})");
  // The filter removes the only project, so the ID is asked for as text with the current project
  // as default. "<blank>" empties that default and is refused with a warning; an empty answer
  // would have accepted project-e00parent.
  w->answer("Parent project ID", "<blank>");
  w->answer("Parent project ID", "project-e00typed");
  ASSERT_FALSE(w->impl->promptParentProject());
  EXPECT_EQ(w->prompter.asked[0], "text Parent project ID [project-e00parent]");
  EXPECT_EQ(w->impl->runImpl.ParentID, "project-e00typed");
  EXPECT_NE(w->err->str().find("parent project ID is required"), std::string::npos);
}

TEST(InteractiveCreateFlowTest, InterruptInsideAnEditEndsTheRun) {
  auto w = newWizard("job", false);
  fillJob(*w->impl);
  w->impl->runImpl.RegistryPassword.clear();
  w->impl->runImpl.VolumeStrings.clear();
  w->impl->runImpl.InjectFileStrings.clear();
  w->impl->runImpl.EnvSecretStrings.clear();
  // With these flags given, no setup question comes before the preview, so the script can start at
  // the action menu.
  w->impl->given = {"type", "image", "name", "parent-id", "platform", "preset"};
  w->answer("Choose action", "Edit values");
  w->answer("Choose value to edit", "Labels");
  // The refused edit prints its error and goes back to the preview. The interrupt further down is
  // different: it leaves the loop and becomes the result of the run.
  w->answer("Labels (--labels) (empty clears)", "lonely");
  w->answer("Choose action", "Edit values");
  w->answer("Choose value to edit", "Back to preview");
  w->answer("Choose action", "Edit values");
  w->answer("Choose value to edit", "Name");
  w->answer("Name (--name) (empty clears)", "^C");
  Error err = w->impl->run();
  ASSERT_TRUE(err);
  EXPECT_TRUE(errors::Is(err, interactive::ErrInterrupt()));
  EXPECT_NE(w->err->str().find("lonely must be formatted as key=value"), std::string::npos) << w->err->str();
  // Three previews: at the start, after the refused labels and after "Back to preview". The
  // interrupted edit must not draw a fourth.
  size_t previews = 0;
  for (size_t at = 0; (at = w->out->str().find("workload preview", at)) != std::string::npos; ++at) ++previews;
  EXPECT_EQ(previews, 3u);
}

// The preview is drawn three times here, twice with the password set, yet the warning may be
// printed once. The password is cleared beforehand so that the entry asks for a value directly.
TEST(InteractiveCreateFlowTest, RegistryPasswordWarnedOnce) {
  auto w = newWizard("job", false);
  fillJob(*w->impl);
  w->impl->runImpl.RegistryPassword.clear();
  w->impl->runImpl.RegistryUsername.clear();
  w->impl->runImpl.VolumeStrings.clear();
  w->impl->runImpl.InjectFileStrings.clear();
  w->impl->runImpl.EnvSecretStrings.clear();
  w->impl->given = {"type", "image", "name", "parent-id", "platform", "preset"};
  w->answer("Choose action", "Edit values");
  w->answer("Choose value to edit", "Registry password");
  w->answer("Registry password (--registry-password) (empty leaves unset)", "pw");
  w->answer("Choose action", "Edit values");
  w->answer("Choose value to edit", "Back to preview");
  w->answer("Choose action", "Cancel");
  ASSERT_FALSE(w->impl->run()) << w->err->str();
  const std::string err = w->err->str();
  EXPECT_NE(err.find("--registry-password is deprecated"), std::string::npos);
  // Equal positions from the front and the back leave room for a single match; the check before it
  // rules out none.
  EXPECT_EQ(err.find("--registry-password is deprecated"), err.rfind("--registry-password is deprecated"));
}

TEST(InteractiveCreateFlowTest, SubnetCheckEnds) {
  // The project's only subnet keeps failing its lookup: after taking it
  // without asking once, the ID is asked for by hand.
  auto w = newWizard("job", true);
  w->impl->runImpl.ParentID = kProject;
  w->impl->runImpl.SubnetID = "vpcsubnet-e00gone";
  serve(*w, {}, {});
  // Replacing a lookup has to come after serve, which sets all four of them and would overwrite
  // it.
  w->impl->lookups.listSubnets = [](auto&&...) -> Result<std::vector<vpc::Subnet>> {
    return std::vector<vpc::Subnet>{subnet("vpcsubnet-e00only", kProject)};
  };
  int lookups = 0;
  w->impl->lookups.getSubnet = [&](const Context&, const std::shared_ptr<iface::SDK>&,
                                   const std::string& id) -> Result<vpc::Subnet> {
    ++lookups;
    if (id == "vpcsubnet-e00typed") return subnet(id, kProject);
    return grpcError(status::Code::InvalidArgument);
  };
  w->answer("Subnet ID", "vpcsubnet-e00typed");
  ASSERT_FALSE(w->impl->promptOrValidateSubnet());
  // The three lookups are vpcsubnet-e00gone, which is refused, vpcsubnet-e00only, taken without
  // asking and refused too, and vpcsubnet-e00typed, which is accepted. Taking the only subnet
  // again after its failure would loop without end.
  EXPECT_EQ(lookups, 3);
  EXPECT_EQ(w->impl->runImpl.SubnetID, "vpcsubnet-e00typed");

  struct Case {
    std::string name;
    status::Code code;
    bool keeps;
  };
  // Neither code says that the subnet is wrong, only that it couldn't be read. The value is kept,
  // and the user is told that the create will check it. No answers are scripted, so any question
  // would fail the test.
  for (const Case& c : std::vector<Case>{{"denied keeps the value", status::Code::PermissionDenied, true},
                                         {"unavailable keeps the value", status::Code::Unavailable, true}}) {
    auto v = newWizard("job", true);
    v->impl->runImpl.ParentID = kProject;
    v->impl->runImpl.SubnetID = "vpcsubnet-e00x";
    serve(*v, {}, {});
    v->impl->lookups.getSubnet = [code = c.code](auto&&...) -> Result<vpc::Subnet> { return grpcError(code); };
    ASSERT_FALSE(v->impl->promptOrValidateSubnet()) << c.name;
    EXPECT_EQ(v->impl->runImpl.SubnetID, "vpcsubnet-e00x") << c.name;
    EXPECT_NE(v->err->str().find("Backend create will validate subnet access and compatibility."), std::string::npos)
        << c.name;
  }
  auto other = newWizard("job", true);
  other->impl->runImpl.ParentID = kProject;
  other->impl->runImpl.SubnetID = "vpcsubnet-e00foreign";
  // The given subnet can be read, but its parent is another project. That is reason enough to
  // refuse it and let the user choose.
  serve(*other, {}, {subnet("vpcsubnet-e00foreign", "project-e00else"), subnet("vpcsubnet-e00mine", kProject, "m")});
  other->answer("Choose subnet", "vpcsubnet-e00mine");
  ASSERT_FALSE(other->impl->promptOrValidateSubnet());
  EXPECT_EQ(other->impl->runImpl.SubnetID, "vpcsubnet-e00mine");
  EXPECT_NE(other->err->str().find("subnet vpcsubnet-e00foreign belongs to project-e00else, not " + kProject),
            std::string::npos);
}

TEST(InteractiveCreateChoiceTest, ComputeResourcesByGivenFlags) {
  // Offers just p1, so the preset "kept" isn't one of its own. A second platform also makes the
  // wizard ask, as a single one would be taken silently.
  const std::string two = R"({"metadata":{"name":"gpu-b"},"spec":{"presets":[{"name":"p1"}]}})";
  struct Case {
    std::string name;
    std::set<std::string> given;
    std::string platform, preset;
    std::vector<std::pair<std::string, std::string>> answers;
    std::string wantPlatform, wantPreset, warning;
  };
  // A given preset is not asked for again and isn't checked against the chosen platform. A
  // platform that can't be read leads to a typed preset, or to a warning alone when the preset was
  // given.
  const std::vector<Case> cases = {
      {"platform given: its presets", {"platform"}, "gpu-h100-sxm", "", {{"Choose preset", "8gpu"}}, "gpu-h100-sxm",
       "8gpu", ""},
      {"platform given but unreadable", {"platform"}, "gpu-gone", "", {{"Preset", "typed"}}, "gpu-gone", "typed",
       "Could not load presets for platform gpu-gone: rpc error: code = NotFound desc = injected. Enter preset "
       "manually."},
      {"preset given survives the platform choice", {"preset"}, "", "kept", {{"Choose platform", "gpu-b"}}, "gpu-b",
       "kept", ""},
      {"typed platform not found, preset given",
       {"preset"},
       "",
       "kept",
       {{"Choose platform", "Enter platform name manually"}, {"Platform", "gpu-typo"}},
       "gpu-typo",
       "kept",
       "Using provided preset; backend create will validate it."},
      {"both given: nothing asked", {"platform", "preset"}, "x", "y", {}, "x", "y", ""},
  };
  for (const Case& c : cases) {
    auto w = newWizard("job", true);
    serve(*w, {platform(kOnePlatform), platform(two)}, {});
    w->impl->runImpl.ParentID = kProject;
    w->impl->runImpl.Platform = c.platform;
    w->impl->runImpl.Preset = c.preset;
    w->impl->given = c.given;
    for (const auto& [label, answer] : c.answers) w->answer(label, answer);
    ASSERT_FALSE(w->impl->promptComputeResources()) << c.name;
    EXPECT_TRUE(w->prompter.script.empty()) << c.name;
    EXPECT_EQ(w->impl->runImpl.Platform, c.wantPlatform) << c.name;
    EXPECT_EQ(w->impl->runImpl.Preset, c.wantPreset) << c.name;
    // For rows without a warning this holds for any output, because find with an empty string
    // returns 0.
    EXPECT_NE(w->err->str().find(c.warning), std::string::npos) << c.name << ": " << w->err->str();
  }
}

TEST(InteractiveCreateChoiceTest, ProjectChoiceKeepsGivenValues) {
  auto w = newWizard("job", false);
  RunImpl& r = w->impl->runImpl;
  r.ParentID = kProject;
  r.Region = "eu-north1";
  r.SubnetID = "vpcsubnet-e00given";
  r.Platform = "p";
  r.Preset = "s";
  w->impl->given = {"subnet-id"};
  // Choosing the same project again is no change, so Region and the rest stay as they were.
  w->impl->setParentProjectFromPrompt(kProject, "");
  EXPECT_EQ(r.Region, "eu-north1") << "the same project clears nothing";
  // A new project clears the region, platform and preset, but the subnet stays because its flag
  // was given. The region read with the project is stored without its spaces, together with the
  // project it belongs to, so that preflight can tell whether it still applies.
  w->impl->setParentProjectFromPrompt("project-e00two", " eu-west1 ");
  EXPECT_EQ(r.Region, "");
  EXPECT_EQ(r.SubnetID, "vpcsubnet-e00given");
  EXPECT_EQ(r.Platform, "");
  EXPECT_EQ(r.Preset, "");
  EXPECT_EQ(w->impl->projectRegion, "eu-west1");
  EXPECT_EQ(w->impl->projectRegionParentID, "project-e00two");
}

TEST(InteractiveCreateChoiceTest, LabelsAndOrders) {
  const auto fast = [](const std::string& name, const std::string& desc) {
    return platform(R"({"metadata":{"name":")" + name + R"("},"spec":{"human_readable_name":")" + desc + R"("}})");
  };
  // A description shared by two platforms gets the name added in brackets, so that the two can be
  // told apart. A unique description stands alone, and a platform without one is shown by its
  // name.
  EXPECT_EQ(platformChoiceLabels({fast("gpu-a", "Fast GPU"), fast("gpu-b", "Fast GPU"), fast("cpu", "Plain CPU"),
                                  fast("bare", "")},
                                 "gpu-b"),
            (std::vector<std::string>{"Fast GPU (gpu-a)", "Fast GPU (gpu-b) [current]", "Plain CPU", "bare"}));
  compute::Preset small;
  small.set_name("small");
  small.mutable_resources()->set_vcpu_count(2);
  small.mutable_resources()->set_memory_gibibytes(8);
  // The current value is compared without its outer spaces, so " small " marks the preset small. A
  // GPU count of zero is left out of the label.
  EXPECT_EQ(presetChoiceLabel(small, " small "), "small (2 vCPU, 8 GiB RAM) [current]");
  auto s = subnet("S1", kProject, "default");
  s.mutable_spec()->set_network_id("N1");
  EXPECT_EQ(subnetChoiceLabel(s, ""), "S1 (default, network=N1)");
  iam::v2::Project bare;
  bare.mutable_metadata()->set_id("P1");
  EXPECT_EQ(projectChoiceLabel(bare, "P1"), "P1 [current]");
  // A current project that isn't in the list is put in front as an entry with its ID; one that is
  // already there isn't added twice.
  auto fallback = withCurrentProjectFallback({bare}, "P0");
  ASSERT_EQ(fallback.size(), 2u);
  EXPECT_EQ(fallback[0].metadata().id(), "P0");
  EXPECT_EQ(withCurrentProjectFallback({bare}, "P1").size(), 1u);
}

// A job ready for the preflight checks: every value set, the lookups
// answering from one platform and two subnets.
std::unique_ptr<Wizard> preflightJob() {
  auto w = newWizard("job", true);
  RunImpl& r = w->impl->runImpl;
  r.ParentID = kProject;
  r.Name = "j";
  r.Image = "img";
  r.Platform = "gpu-h100-sxm";
  r.Preset = "1gpu-a";
  r.SubnetID = "vpcsubnet-e00a";
  // With the region stored for this very project, the checks don't need to read it. Tests that
  // want the region lookup to happen clear projectRegionParentID. The second subnet belongs to
  // another project and serves the mismatch case.
  w->impl->projectRegion = "eu-north1";
  w->impl->projectRegionParentID = kProject;
  serve(*w, {platform(kOnePlatform)}, {subnet("vpcsubnet-e00a", kProject), subnet("vpcsubnet-e00x", "project-e00else")});
  return w;
}

// Leaves out the messages, so that one string comparison covers which checks ran, their severity
// and their order. Messages are compared separately, by their start.
std::string summary(const std::vector<interactivePreflightCheck>& checks) {
  std::string out;
  for (const auto& c : checks) out += preflightSeverityText(c.severity) + " " + c.name + "\n";
  return out;
}

TEST(InteractiveCreatePreflightTest, FaultTable) {
  const std::string jobCreate = "/tarvix.ai.v1.JobService/Create";
  struct Case {
    std::string name;
    std::function<void(Wizard&)> set;
    std::string want;  // severity and name per line
    int creates;       // create requests sent (the dry-run); -1: some, the client retries
    std::string message;
  };
  // These two lines appear in every row except the one without a project, where the checks stop at
  // once.
  const std::string rest =
      "Backend-authoritative Quota and capacity\nBackend-authoritative Service permissions\n";
  // The pattern behind the rows: a Fatal check before the dry-run doesn't stop the other checks,
  // but it does keep the dry-run from being sent. A warning or a backend-authoritative check lets
  // it go ahead, except that a missing subnet rules it out, as creating the default subnet needs
  // the real request.
  const std::vector<Case> cases = {
      {"all well", [](Wizard&) {},
       "OK Project\nOK Project region\nOK Subnet\nOK Compute resources\n" + rest + "OK Backend dry-run\n", 1,
       "backend accepted the request in dry-run mode."},
      {"region denied is a warning",
       [](Wizard& w) {
         // Clearing the owner of the stored region makes the check call ProjectService/Get, where
         // the fault waits; otherwise the fault would not be reached.
         w.impl->projectRegionParentID.clear();
         w.env.fake->InjectFault("/tarvix.iam.v2.ProjectService/Get",
                                 {.code = grpc::StatusCode::PERMISSION_DENIED, .message = "no"});
       },
       "OK Project\nWarning Project region\nOK Subnet\nOK Compute resources\n" + rest + "OK Backend dry-run\n", 1,
       "could not read project region: "},
      {"region of a missing project",
       [](Wizard& w) {
         w.impl->projectRegionParentID.clear();
         w.env.fake->InjectFault("/tarvix.iam.v2.ProjectService/Get", {.code = grpc::StatusCode::NOT_FOUND});
       },
       "OK Project\nFatal Project region\nOK Subnet\nOK Compute resources\n" + rest, 0,
       "project project-e00parent was not found"},
      {"subnet of another project",
       [](Wizard& w) { w.impl->runImpl.SubnetID = "vpcsubnet-e00x"; },
       "OK Project\nOK Project region\nFatal Subnet\nOK Compute resources\n" + rest, 0,
       "subnet vpcsubnet-e00x belongs to project-e00else, not project-e00parent"},
      {"platform not found skips only the dry-run",
       [](Wizard& w) {
         w.impl->runImpl.Platform = "gpu-none";
         w.impl->runImpl.VolumeStrings = {"/d:/m"};
         w.impl->runImpl.RegistrySecret = "reg";
       },
       "OK Project\nOK Project region\nOK Subnet\nFatal Compute resources\nOK Secret selectors\n"
       "Backend-authoritative Volumes and buckets\nBackend-authoritative Registry auth\n" + rest,
       0, "platform gpu-none was not found in project-e00parent"},
      {"preset in another letter case",
       [](Wizard& w) { w.impl->runImpl.Preset = "1GPU-A"; },
       "OK Project\nOK Project region\nOK Subnet\nFatal Compute resources\n" + rest, 0,
       "preset 1GPU-A is not available on platform gpu-h100-sxm"},
      {"dry-run unimplemented",
       [&](Wizard& w) { w.env.fake->InjectFault(jobCreate, {.code = grpc::StatusCode::UNIMPLEMENTED}); },
       "OK Project\nOK Project region\nOK Subnet\nOK Compute resources\n" + rest +
           "Backend-authoritative Backend dry-run\n",
       1, "backend dry-run is not available for this workload; real create remains authoritative."},
      {"dry-run unavailable",
       [&](Wizard& w) { w.env.fake->InjectFault(jobCreate, {.code = grpc::StatusCode::UNAVAILABLE, .message = "busy"}); },
       "OK Project\nOK Project region\nOK Subnet\nOK Compute resources\n" + rest + "Warning Backend dry-run\n", -1,
       "backend dry-run could not complete: "},
      {"dry-run rejected",
       [&](Wizard& w) {
         w.env.fake->InjectFault(jobCreate, {.code = grpc::StatusCode::INVALID_ARGUMENT, .message = "bad image"});
       },
       "OK Project\nOK Project region\nOK Subnet\nOK Compute resources\n" + rest + "Fatal Backend dry-run\n", 1,
       "backend rejected the request: "},
      {"no subnet, no dry-run", [](Wizard& w) { w.impl->runImpl.SubnetID.clear(); },
       "OK Project\nOK Project region\nBackend-authoritative Subnet\nOK Compute resources\n" + rest +
           "Backend-authoritative Backend dry-run\n",
       0, "Default subnet creation requires the real create request."},
      {"no project", [](Wizard& w) { w.impl->runImpl.ParentID = " "; }, "Fatal Project\n", 0,
       "parent project is not configured"},
  };
  for (const Case& c : cases) {
    auto w = preflightJob();
    // The workload is set up from the good values before the row changes them, so a wrong value or
    // an injected fault meets the checks and not the setup.
    ASSERT_FALSE(w->impl->initWorkload(false)) << c.name;
    c.set(*w);
    const auto checks = w->impl->runPreflight();
    EXPECT_EQ(summary(checks), c.want) << c.name;
    const size_t creates = w->env.fake->CallsTo(jobCreate).size();
    // Retries make the number of requests vary here, so the test asks for at least one.
    if (c.creates < 0) {
      EXPECT_GE(creates, 1u) << c.name;
    } else {
      EXPECT_EQ(creates, static_cast<size_t>(c.creates)) << c.name;
    }
    bool found = false;
    // The expected text may belong to any of the checks, so all are searched; when none fits, the
    // whole report is printed.
    for (const auto& check : checks) found = found || check.message.starts_with(c.message);
    EXPECT_TRUE(found) << c.name << "\n" << interactivePreflightReport(checks);
  }
}

TEST(InteractiveCreatePreflightTest, ReportAndSuggestions) {
  const std::vector<interactivePreflightCheck> checks = {
      {preflightSeverity::fatal, "Backend dry-run", "backend rejected the request: no",
       interactiveCreateFailureSuggestion("job")},
      {preflightSeverity::ok, "Project", "using parent project p", ""}};
  // Checks keep the order they were given in, whatever their severity. The suggestion line is
  // printed for the fatal check and left out for the one whose suggestion is empty.
  EXPECT_EQ(interactivePreflightReport(checks),
            "\nPreflight checks:\n"
            "  Fatal Backend dry-run: backend rejected the request: no\n"
            "    Suggestion: Fix the reported input or setup issue, then retry. If a resource was created, inspect "
            "`tarvix ai job get <id>` and `tarvix ai job logs <id> --follow`.\n"
            "  OK Project: using parent project p\n\n");
  EXPECT_EQ(interactivePreflightReport({}), "");
}

// createWithPreflight has three outcomes: an error ends the run, false returns to the preview, and
// true means that the workload was created. Each block gets its own wizard, so faults and recorded
// calls don't carry over.
TEST(InteractiveCreatePreflightTest, CreateOutcomes) {
  const std::string platformGet = "/tarvix.compute.v1.PlatformService/GetByName";
  {
    // A setup error that may be retried returns to the preview.
    auto w = preflightJob();
    // Without a preset the setup has to read the platform from the fake cloud, which is where the
    // fault is injected. UNAVAILABLE is one of the codes that lead back to the preview, so the
    // result is false and not an error.
    w->impl->runImpl.Preset.clear();
    w->env.fake->InjectFault(platformGet, {.code = grpc::StatusCode::UNAVAILABLE, .message = "later"});
    auto got = w->impl->createWithPreflight();
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_FALSE(*got);
    EXPECT_TRUE(w->out->str().starts_with("\nPreflight checks:\n  Fatal Input and setup: ")) << w->out->str();
  }
  {
    auto w = preflightJob();
    // The same path with INTERNAL, which doesn't lead back: the error comes out with its code, 13.
    w->impl->runImpl.Preset.clear();
    w->env.fake->InjectFault(platformGet, {.code = grpc::StatusCode::INTERNAL, .message = "boom"});
    auto got = w->impl->createWithPreflight();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(grpcStatusCode(got.error()), 13);
  }
  {
    // A failed create keeps its status under the added advice.
    auto w = preflightJob();
    // Without a subnet no dry-run is sent, so the fault on Create hits the real request. With one,
    // the dry-run would meet it first. Code 8 is RESOURCE_EXHAUSTED.
    w->impl->runImpl.SubnetID.clear();
    w->env.fake->InjectFault("/tarvix.ai.v1.JobService/Create",
                             {.code = grpc::StatusCode::RESOURCE_EXHAUSTED, .message = "quota"});
    auto got = w->impl->createWithPreflight();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(grpcStatusCode(got.error()), 8);
    EXPECT_NE(got.error().Message().find("quota\n\nCreate failed after preflight. Fix the reported input"),
              std::string::npos)
        << got.error().Message();
    EXPECT_NE(w->out->str().find("Preflight passed. Submitting create request"), std::string::npos);
  }
  {
    // A dry-run answered UNAVAILABLE is a warning; the create goes ahead
    // (and here fails the same way).
    auto w = preflightJob();
    w->env.fake->InjectFault("/tarvix.ai.v1.JobService/Create", {.code = grpc::StatusCode::UNAVAILABLE, .message = "busy"});
    auto got = w->impl->createWithPreflight();
    ASSERT_FALSE(got.ok());
    // Code 14 is UNAVAILABLE, the answer to the create itself; the dry-run before it got the same
    // answer and counted as a warning.
    EXPECT_EQ(grpcStatusCode(got.error()), 14);
    EXPECT_NE(w->out->str().find("Preflight finished with warnings and no fatal blockers."), std::string::npos)
        << w->out->str();
  }
  {
    auto w = preflightJob();
    auto got = w->impl->createWithPreflight();
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_TRUE(*got);
    const std::string out = w->out->str();
    EXPECT_NE(out.find("Preflight passed. Submitting create request"), std::string::npos) << out;
    EXPECT_NE(out.find("Job created successfully."), std::string::npos) << out;
    EXPECT_NE(out.find("\nStartup and deploy visibility:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Stream logs: tarvix ai job logs aijob-"), std::string::npos) << out;
    auto creates = w->env.fake->CallsTo("/tarvix.ai.v1.JobService/Create");
    // Both requests go to the same method, and the dry_run field tells them apart: true in the
    // first, absent in the second. Sending the field in the second would mean that nothing gets
    // created.
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_NE(creates[0].requestJSON.find("\"dry_run\":true"), std::string::npos) << creates[0].requestJSON;
    EXPECT_EQ(creates[1].requestJSON.find("dry_run"), std::string::npos) << creates[1].requestJSON;
  }
}

TEST(InteractiveCreateWorkbayTest, SourceAndRoutePort) {
  auto w = newWizard("workbay", false);
  w->answer("Choose Workbay source", "Container image");
  w->answer(kImagePrompt, "jupyter:lab");
  // 0 and 70000 lie outside 1 to 65535 and abc isn't a number, so the question comes back three
  // times before 8888 is taken.
  w->answer("Primary route port (1-65535)", "0");
  w->answer("Primary route port (1-65535)", "70000");
  w->answer("Primary route port (1-65535)", "abc");
  w->answer("Primary route port (1-65535)", "8888");
  ASSERT_FALSE(w->impl->promptWorkbayContainer());
  EXPECT_EQ(w->impl->workbayImpl.PrimaryRoutePort, 8888);
  const std::string err = w->err->str();
  size_t refusals = 0;
  for (size_t at = 0; (at = err.find("Enter a port from 1 to 65535.", at)) != std::string::npos; ++at) ++refusals;
  EXPECT_EQ(refusals, 3u);

  // Switching to a template drops the container values and the inferred
  // workspace; without an SDK the template is typed.
  w->impl->runImpl.ContainerCommand = "jupyter";
  w->impl->workbayImpl.WorkspacePath = "/workspace";
  // Marks the workspace path as filled in by the wizard and not by the user, which is what allows
  // the switch to a template to drop it.
  w->impl->workbayWorkspacePathInferred = true;
  w->answer("Choose Workbay source", "Template");
  // A malformed name makes the edit return an error instead of asking again, so the second try
  // starts over from the source question.
  w->answer("Workbay template name or ID", "Bad--Name");
  Error bad = editEntry(*w, "Workbay source");
  ASSERT_TRUE(bad);
  EXPECT_TRUE(bad.Message().starts_with("invalid Workbay template name")) << bad.Message();
  w->answer("Choose Workbay source", "Template");
  w->answer("Workbay template name or ID", "jupyter");
  ASSERT_FALSE(editEntry(*w, "Workbay source"));
  EXPECT_EQ(w->impl->workbayImpl.TemplateID, "jupyter");
  EXPECT_EQ(w->impl->runImpl.Image, "");
  EXPECT_EQ(w->impl->runImpl.ContainerCommand, "");
  // Zero means that no route port is set, which is why the way back to an image has to ask for
  // one.
  EXPECT_EQ(w->impl->workbayImpl.PrimaryRoutePort, 0);
  EXPECT_EQ(w->impl->workbayImpl.WorkspacePath, "");

  // And back: the inputs go, the route port is asked for.
  w->impl->workbayImpl.InputStrings = {"A=1"};
  w->answer("Choose Workbay source", "Container image");
  w->answer(kImagePrompt, "img");
  w->answer("Primary route port (1-65535)", "8080");
  ASSERT_FALSE(editEntry(*w, "Workbay source"));
  EXPECT_TRUE(w->impl->workbayImpl.InputStrings.empty());
  EXPECT_EQ(w->impl->workbayImpl.TemplateID, "");
  EXPECT_EQ(w->impl->workbayImpl.PrimaryRoutePort, 8080);
}

TEST(InteractiveCreateWorkbayTest, TemplateChooserWithDescriptions) {
  auto w = newWizard("workbay", true);
  w->env.fake->SetHandler("/tarvix.applications.v1alpha1.VmAppTemplateService/List", [](const auto&, auto& resp) {
    EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(
                    R"({"items":[{"metadata":{"id":"vmapptemplate-g00workbay-jupyter"},"status":{"description":"Notebooks"}},
                                 {"metadata":{"id":"vmapptemplate-g00workbay-vscode"},"status":{"description":"Editor"}}]})",
                    &resp)
                    .ok());
    return grpc::Status::OK;
  });
  w->answer("Choose Workbay source", "Template");
  // The menu shows the IDs without their common prefix, and the chosen short name is what gets
  // stored: "vscode", not the full template ID. The answer matches the item "vscode: Editor" by
  // its start.
  w->answer("Choose Workbay template", "vscode");
  ASSERT_FALSE(w->impl->promptWorkbayContainer());
  EXPECT_EQ(w->prompter.asked[1],
            "select Choose Workbay template [jupyter: Notebooks|vscode: Editor|Enter a template name or ID]");
  EXPECT_EQ(w->impl->workbayImpl.TemplateID, "vscode");
}

}  // namespace
}  // namespace tarvix::ai
