// The run functions in process, against the fake cloud.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/api/engine/engine_testing.h"
#include "cli/api/engine/register.h"
#include "cli/api/runhooks/validate_only.h"
#include "cli/globalflags/globalflags.h"
#include "cli/validation/validator.h"
#include "nlohmann/json.hpp"
#include "sdk/fake_reader_test.h"
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"
#include "tarvix/enginetest/v1/gadget_service.pb.h"

namespace tarvix::engine {
namespace {

// Full gRPC method paths. The fake cloud uses them as keys for its journal of calls, its handlers
// and its injected faults.
constexpr char kCreate[] = "/tarvix.enginetest.v1.GadgetService/Create";
constexpr char kGet[] = "/tarvix.enginetest.v1.GadgetService/Get";
constexpr char kList[] = "/tarvix.enginetest.v1.GadgetService/List";
constexpr char kDelete[] = "/tarvix.enginetest.v1.GadgetService/Delete";
constexpr char kUpdate[] = "/tarvix.enginetest.v1.GadgetService/Update";
constexpr char kPreflight[] = "/tarvix.enginetest.v1.GadgetService/PreflightCheck";

// What one run left behind: both streams as text and the error the command returned.
struct Outcome {
  std::string out, err;
  Error error;
};

// One fake cloud and its SDK, shared by all the runs of a test, so a gadget created in one run can
// be read in the next. The command tree is rebuilt for each run.
class Env {
 public:
  explicit Env(std::shared_ptr<const ServiceTable> table = testing::GadgetTable()) : table_(std::move(table)) {
    auto cloud = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
    EXPECT_TRUE(cloud.ok()) << cloud.error().Message();
    cloud_ = std::move(*cloud);
  }
  // The runs parse into the process-wide global flags (--format json and
  // the like); later tests in the same process must not see them.
  ~Env() { cli::GlobalFlags() = savedFlags_; }
  // The destructor writes the saved flags back, so a copy would restore them at a second, earlier
  // or later, moment.
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  // Runs one command line in process. The arguments start at the verb, and the text of in becomes
  // standard input, which a "-" argument reads.
  Outcome Run(const std::vector<std::string>& args, const std::string& in = "") {
    auto root = command::Command::New();
    root->use = "tarvix";
    root->silenceErrors = true;
    root->silenceUsage = true;
    cli::BindFlags(*root);
    root->AddCommand(BuildServiceGroup(table_));
    auto out = std::make_shared<io::StringWriter>();
    auto err = std::make_shared<io::StringWriter>();
    root->SetOut(out);
    root->SetErr(err);
    root->SetIn(std::make_shared<io::StringReader>(in));
    // Only the SDK is set here. The run functions test Logger and SDKConfig before they use them.
    auto deps = std::make_shared<cli::Deps>();
    deps->SDK = cloud_.sdk;
    std::vector<std::string> full = {"gadget"};
    full.insert(full.end(), args.begin(), args.end());
    root->SetArgs(full);
    auto [cmd, error] = root->ExecuteContextC(cli::ContextWithDeps(Context::Background(), deps));
    return {out->str(), err->str(), error};
  }

  // A gadget made through the create command; its ID.
  std::string Create(const std::string& name) {
    auto r = Run({"create", "--parent-id", "project-e00test", "--name", name, "--format", "json"});
    EXPECT_FALSE(r.error) << r.error.Message();
    // With exceptions turned off, bad JSON gives a discarded value. The function then returns an
    // empty ID, which callers can assert on instead of crashing.
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << r.out;
    return doc.is_discarded() ? "" : doc["metadata"].value("id", "");
  }

  fakecloud::FakeCloud& Cloud() { return *cloud_.fake; }

 private:
  std::shared_ptr<const ServiceTable> table_;
  sdk::testing::FakeCloudSDK cloud_;
  // Copied while the Env is being constructed, before any run can parse into the global flags.
  cli::GlobalFlagValues savedFlags_ = cli::GlobalFlags();
};

// The request of the latest call to the method. No call gives a JSON null, which differs from any
// expected object, so the comparison fails with a readable message.
nlohmann::json lastRequest(fakecloud::FakeCloud& cloud, const std::string& method) {
  auto calls = cloud.CallsTo(method);
  if (calls.empty()) return nullptr;
  return nlohmann::json::parse(calls.back().requestJSON, nullptr, false);
}

TEST(ReadRun, ResourceIDFromArgumentAndFlag) {
  Env env;
  std::string id = env.Create("a");
  ASSERT_FALSE(id.empty());
  // An empty error means the run must succeed and send exactly the created ID.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"positional", {"get", id}, ""},
      {"flag", {"get", "--id", id}, ""},
      {"both alike", {"get", id, "--id", id}, ""},
      {"both different", {"get", id, "--id", "other"},
       "ids from positional arguments and from flag are different: \"" + id + "\" and \"other\""},
  };
  for (const auto& c : cases) {
    // The Env is shared by the cases. Without this, the Get calls of the first three would still
    // be in the journal when the last one expects none.
    env.Cloud().ClearJournal();
    auto r = env.Run(c.args);
    if (!c.error.empty()) {
      ASSERT_TRUE(r.error) << c.name;
      EXPECT_EQ(r.error.Message(), c.error) << c.name;
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(r.error), nullptr) << c.name;
      // The conflict between the two IDs is found while the request is put together, so nothing
      // reaches the service.
      EXPECT_TRUE(env.Cloud().CallsTo(kGet).empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(r.error) << c.name << ": " << r.error.Message();
    EXPECT_EQ(lastRequest(env.Cloud(), kGet), nlohmann::json({{"id", id}})) << c.name;
    // Each run starts from the default format, whatever an earlier run set.
    EXPECT_NE(r.out.find("name: a"), std::string::npos) << c.name << ": " << r.out;
  }
}

TEST(ReadRun, DocumentAndFlagsMeet) {
  Env env;
  // Both gadgets exist, so a wrong choice between document and flag shows as the other ID in the
  // request and not as a failed read.
  std::string a = env.Create("a");
  std::string b = env.Create("b");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string in;
    std::string wantID;
  };
  // A "-" takes the document from standard input. In the last case the document is itself an
  // argument and a bare ID follows it; the ID given outside the document wins, as with the flag.
  const std::vector<Case> cases = {
      {"document only", {"get", "-"}, R"({"id":")" + a + R"("})", a},
      {"flag wins over document", {"get", "-", "--id", b}, R"({"id":")" + a + R"("})", b},
      {"positional document and ID", {"get", R"({"id":")" + a + R"("})", b}, "", b},
  };
  for (const auto& c : cases) {
    env.Cloud().ClearJournal();
    auto r = env.Run(c.args, c.in);
    ASSERT_FALSE(r.error) << c.name << ": " << r.error.Message();
    EXPECT_EQ(lastRequest(env.Cloud(), kGet), nlohmann::json({{"id", c.wantID}})) << c.name;
  }
}

TEST(OperationRun, CreateSendsTheFlagsAndPrintsTheResource) {
  Env env;
  // Covers the different flag shapes at once: an enum by name, a nested scalar, a JSON list and a
  // switch for an empty message.
  auto r = env.Run({"create", "--parent-id", "project-e00test", "--name", "n", "--mode", "SLOW",
                    "--disk-managed-size-gibibytes", "5", "--ports", R"([{"number":22}])", "--on-demand", "--format",
                    "json"});
  ASSERT_FALSE(r.error) << r.error.Message();
  // The whole request is compared, so an extra field fails too. The size is expected as the string
  // "5", because protobuf JSON writes 64-bit integers as strings, and the switch shows as an empty
  // on_demand object.
  auto sent = lastRequest(env.Cloud(), kCreate);
  EXPECT_EQ(sent, nlohmann::json::parse(R"({"metadata":{"parent_id":"project-e00test","name":"n"},
      "spec":{"mode":"SLOW","disk":{"managed":{"size_gibibytes":"5"}},"ports":[{"number":22}],"on_demand":{}}})"))
      << sent.dump();
  auto printed = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(printed.is_discarded()) << r.out;
  EXPECT_EQ(printed["metadata"]["name"], "n");
  // The waiting line goes to the error stream, which is why the output above can be parsed as
  // JSON.
  EXPECT_NE(r.err.find("waiting for operation \""), std::string::npos) << r.err;
}

TEST(OperationRun, AsyncAndDelete) {
  Env env;
  auto async = env.Run({"create", "--parent-id", "project-e00test", "--name", "x", "--async"});
  ASSERT_FALSE(async.error) << async.error.Message();
  // With --async the run doesn't wait, so there is no progress line.
  EXPECT_EQ(async.err, "");
  // The next check depends on this one. For an empty string, find gives npos and size() - 1 wraps
  // round to the same value, so the two would compare equal.
  ASSERT_FALSE(async.out.empty());
  // The first newline must be the last character: for "abc\n" both sides are 3. A second line
  // would make the left side smaller.
  EXPECT_EQ(async.out.find('\n'), async.out.size() - 1) << async.out;  // only the ID

  std::string id = env.Create("y");
  auto del = env.Run({"delete", id, "--format", "json"});
  ASSERT_FALSE(del.error) << del.error.Message();
  EXPECT_EQ(lastRequest(env.Cloud(), kDelete), nlohmann::json({{"id", id}}));
  auto printed = nlohmann::json::parse(del.out, nullptr, false);
  ASSERT_FALSE(printed.is_discarded()) << del.out;
  EXPECT_TRUE(printed.contains("id")) << "the operation, not the resource: " << del.out;
  EXPECT_FALSE(printed.contains("spec")) << del.out;
}

TEST(OperationRun, OneofConflictSendsNothing) {
  Env env;
  // Both switches set members of the same oneof. The run must refuse the pair and not let the
  // later one silently replace the earlier.
  auto r = env.Run({"create", "--parent-id", "p", "--on-demand", "--spot"});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error.Message(), "only one field from oneOf can be set");
  EXPECT_NE(errors::As<clierrors::BadInputError>(r.error), nullptr);
  EXPECT_TRUE(env.Cloud().CallsTo(kCreate).empty());
}

TEST(ListRun, PagesAndAll) {
  Env env;
  for (const char* n : {"a", "b", "c"}) env.Create(n);
  env.Cloud().ClearJournal();

  // Three gadgets and a page size of one leave more to fetch, so the answer must hold one item and
  // a token for the next page.
  auto one = env.Run({"list", "--parent-id", "project-e00test", "--page-size", "1", "--format", "json"});
  ASSERT_FALSE(one.error) << one.error.Message();
  auto page = nlohmann::json::parse(one.out);
  EXPECT_EQ(page["items"].size(), 1u);
  // The token is looked up under both JSON spellings, so the check doesn't depend on which one the
  // printer uses.
  EXPECT_FALSE(page.value("next_page_token", page.value("nextPageToken", "")).empty()) << one.out;

  env.Cloud().ClearJournal();
  auto all = env.Run({"list", "--parent-id", "project-e00test", "--all", "--format", "json"});
  ASSERT_FALSE(all.error) << all.error.Message();
  // All pages are joined into one document: three items, and no token left over, since there is
  // nothing more to fetch.
  auto doc = nlohmann::json::parse(all.out);
  EXPECT_EQ(doc["items"].size(), 3u) << all.out;
  EXPECT_FALSE(doc.contains("next_page_token") || doc.contains("nextPageToken")) << all.out;
  for (const auto& call : env.Cloud().CallsTo(kList)) {
    // A zero page size is the proto default and is left out of the JSON, so a missing key means
    // the service chooses the size.
    EXPECT_EQ(nlohmann::json::parse(call.requestJSON).count("page_size"), 0u) << "--all resets the page size";
  }
}

TEST(ListRun, AllStopsOnARepeatedPageToken) {
  Env env;
  // This handler ignores the request and always promises another page with the same token. A loop
  // that only waited for an empty token would never end.
  env.Cloud().SetHandler(kList, [](const google::protobuf::Message&, google::protobuf::Message& response) {
    auto& resp = static_cast<enginetest::v1::ListGadgetsResponse&>(response);
    resp.add_items()->mutable_metadata()->set_id("x");
    resp.set_next_page_token("same");
    return grpc::Status::OK;
  });
  auto r = env.Run({"list", "--parent-id", "project-e00test", "--all"});
  ASSERT_TRUE(r.error);
  // Items had arrived before the repeat was noticed, yet a failed listing prints none of them.
  EXPECT_EQ(r.out, "");
  // The second answer already repeats the token of the first, so two calls are enough to notice.
  // The bound leaves room for one more.
  EXPECT_LE(env.Cloud().CallsTo(kList).size(), 3u);
}

TEST(Runs, ValidateOnlyMakesNoCall) {
  Env env;
  // The validator is process-wide. This one ignores the mask and checks the whole message.
  runhooks::SetRequestValidator(
      [](const google::protobuf::Message& m, const mask::Mask*) { return validation::Validate(m); });
  ::setenv("TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})", 1);
  auto create = env.Run({"create", "--parent-id", "project-e00test", "--name", "v"});
  auto list = env.Run({"list", "--all"});
  // No gadget has this ID. The run can succeed only because nothing is looked up.
  auto get = env.Run({"get", "some-id"});
  ::unsetenv("TARVIX_AI_ASSISTANT_EXTERNAL_DATA");
  // The variable and the validator are both cleared before the first check, so a failure below
  // can't leave later tests in validate-only mode.
  runhooks::SetRequestValidator(nullptr);
  for (const auto* r : {&create, &list, &get}) {
    EXPECT_FALSE(r->error) << r->error.Message();
    EXPECT_EQ(r->out, "");
  }
  // Looks at calls to every method, so a preflight check or a helper read would fail the test too.
  EXPECT_TRUE(env.Cloud().Calls().empty());
}

// The fake's answer to every preflight check.
void answerPreflight(fakecloud::FakeCloud& cloud, const std::string& json) {
  // The handler runs after this function has returned, so it holds its own copy of the text.
  // Setting it again replaces the earlier answer.
  cloud.SetHandler(kPreflight, [json](const google::protobuf::Message&, google::protobuf::Message& response) {
    auto& resp = static_cast<enginetest::v1::PreflightCheckGadgetResponse&>(response);
    // Missing keys fall back to defaults, so "{}" means a clean result: no diagnostics, no
    // recreation and no approval needed.
    auto parsed = nlohmann::json::parse(json);
    for (const auto& d : parsed.value("diagnostics", nlohmann::json::array())) {
      auto* diag = resp.add_diagnostics();
      diag->set_severity(static_cast<common::v1::PreflightCheckDiagnostic::Severity>(d.value("severity", 0)));
      diag->set_summary(d.value("summary", ""));
      diag->set_path(d.value("path", ""));
      diag->set_details(d.value("details", ""));
    }
    resp.set_paths_require_recreate(parsed.value("recreate", ""));
    resp.set_requires_user_approval(parsed.value("approval", false));
    return grpc::Status::OK;
  });
}

TEST(PreflightRun, CreateFlagsComeAfterTheRequestFlags) {
  // Flags are added when the commands are built, so this test needs neither a cloud nor a run.
  auto group = BuildServiceGroup(testing::GadgetTable());
  command::CommandPtr create;
  for (const auto& c : group->Commands()) {
    if (c->Name() == "create") create = c;
  }
  ASSERT_TRUE(create);
  create->EnsureInit();
  std::vector<std::string> names;
  create->LocalFlags().VisitAll([&](const command::FlagPtr& f) { names.push_back(f->name); });
  // Five names keep the two leading and three trailing ones apart, and keep names.end() - 3 within
  // the vector.
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "async");
  EXPECT_EQ(names[1], "interactive");
  // These three aren't in alphabetical order, so the check also shows that flags are visited in
  // the order they were added.
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"no-preflight-check", "dry-run", "auto-approve"}));
}

TEST(PreflightRun, CreateOutcomes) {
  // One create against one preflight answer. created and printsResult are separate because a dry
  // run prints the check's result without creating anything.
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string answer;       // the fake's result; empty: the service has no check
    bool created;             // Create was called
    std::string error;        // the run's error, empty for success
    std::vector<std::string> errHas;
    bool printsResult;        // the dry run's rendered result on the output stream
  };
  // Severity 1 stops the create, 2 only warns, and 0 is reported as invalid. A dry run never
  // creates, but its exit still follows the diagnostics: a warning succeeds and an error fails.
  const std::vector<Case> cases = {
      {"clean", {}, R"({})", true, "", {}, false},
      {"warning only", {}, R"({"diagnostics":[{"severity":2,"summary":"small","path":"spec.mode","details":"d"}]})",
       true, "", {"Warning: small (spec.mode)\nd"}, false},
      {"error diagnostic", {}, R"({"diagnostics":[{"severity":1,"summary":"bad"},{"severity":0,"summary":"odd"}]})",
       false, "preflight check failed", {"Error: bad", "Invalid preflight diagnostic: odd"}, false},
      {"dry run clean", {"--dry-run"}, R"({"diagnostics":[{"severity":2,"summary":"w"}]})", false, "",
       {"Warning: w"}, true},
      {"dry run with error", {"--dry-run"}, R"({"diagnostics":[{"severity":1,"summary":"bad"}]})", false,
       "preflight check failed", {"Error: bad"}, true},
      // Recreation refuses updates only.
      {"recreation on create", {}, R"({"recreate":"spec.mode"})", true, "", {}, false},
      {"approval without a terminal", {}, R"({"approval":true})", true, "",
       {"no terminal is available. The operation will proceed"}, false},
      {"approval given", {"--auto-approve"}, R"({"approval":true})", true, "", {}, false},
      {"no check service, plain", {}, "", true, "", {}, false},
      {"no check service, dry run", {"--dry-run"}, "", false, "", {}, false},
      {"no check wanted", {"--no-preflight-check"}, R"({"diagnostics":[{"severity":1,"summary":"bad"}]})", true, "",
       {}, false},
  };
  for (const auto& c : cases) {
    // A new cloud for each case, because handlers and faults stay in place and the call counts
    // below start from an empty journal.
    Env env;
    if (c.answer.empty()) {
      // An unimplemented check isn't a failure. A plain create goes ahead without it, and a dry
      // run ends successfully with nothing created and nothing printed.
      env.Cloud().InjectFault(kPreflight, {.code = grpc::StatusCode::UNIMPLEMENTED, .message = "no check"});
    } else {
      answerPreflight(env.Cloud(), c.answer);
    }
    std::vector<std::string> args = {"create", "--name", "n", "--mode", "SLOW", "--format", "json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = env.Run(args);
    if (c.error.empty()) {
      EXPECT_FALSE(r.error) << c.name << ": " << r.error.Message();
    } else {
      ASSERT_TRUE(r.error) << c.name;
      EXPECT_EQ(r.error.Message(), c.error) << c.name;
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(r.error), nullptr) << c.name;
    }
    EXPECT_EQ(env.Cloud().CallsTo(kCreate).size(), c.created ? 1u : 0u) << c.name;
    // Only the first flag is looked at, so a case that turns the check off has to list that flag
    // first. The test for an empty list comes before the index.
    const bool checked = c.flags.empty() || c.flags[0] != "--no-preflight-check";
    EXPECT_EQ(env.Cloud().CallsTo(kPreflight).size(), checked ? 1u : 0u) << c.name;
    for (const auto& want : c.errHas) {
      EXPECT_NE(r.err.find(want), std::string::npos) << c.name << ": " << r.err;
    }
    if (c.printsResult) {
      auto printed = nlohmann::json::parse(r.out, nullptr, false);
      ASSERT_FALSE(printed.is_discarded()) << c.name << ": " << r.out;
      EXPECT_TRUE(printed.contains("diagnostics")) << c.name << ": " << r.out;
    } else if (!c.created) {
      // A run that neither creates nor renders a result must leave the output empty. Runs that do
      // create print the resource, so they aren't checked here.
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

TEST(PreflightRun, CheckRequestCarriesTheCreateAsSent) {
  Env env;
  answerPreflight(env.Cloud(), "{}");
  // The profile's parent ID reaches the check and, through it, the create.
  auto r = env.Run({"create", "--name", "n", "--mode", "SLOW"});
  ASSERT_FALSE(r.error) << r.error.Message();
  auto check = lastRequest(env.Cloud(), kPreflight);
  auto create = lastRequest(env.Cloud(), kCreate);
  EXPECT_EQ(check["context"], nlohmann::json({{"action", "CREATE"}, {"tool", "cli"}})) << check.dump();
  // Comparing the two requests with each other shows that the user's approval and the check were
  // for the same content that was then created.
  EXPECT_EQ(check["metadata"], create["metadata"]) << check.dump() << create.dump();
  EXPECT_EQ(check["spec"], create["spec"]);
  EXPECT_EQ(create["metadata"].value("parent_id", ""), "project-e00parent") << create.dump();
}

TEST(PreflightRun, UpdateChecksWithoutParentFillAndRefusesRecreation) {
  // The hook is registered before the Env builds its SDK, here and in the other update tests.
  grpcheader::RegisterSDKResetMaskHook();
  Env env;
  std::string id = env.Create("u");
  ASSERT_FALSE(id.empty());
  // Set after the gadget is made. The journal is cleared next, so the single check counted below
  // belongs to the update.
  answerPreflight(env.Cloud(), R"({"recreate":"spec.mode"})");
  env.Cloud().ClearJournal();
  auto refused = env.Run({"update", "--id", id, "--mode", "FAST"});
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error.Message(), "cannot update the resource: recreation is required for spec.mode");
  // Recreation ends the run between the check and the update. The same answer lets a create
  // through, as the table of create outcomes shows.
  EXPECT_TRUE(env.Cloud().CallsTo(kUpdate).empty());
  auto calls = env.Cloud().CallsTo(kPreflight);
  ASSERT_EQ(calls.size(), 1u);
  auto check = nlohmann::json::parse(calls[0].requestJSON);
  EXPECT_EQ(check["context"]["action"], "UPDATE");
  EXPECT_EQ(check["metadata"], nlohmann::json({{"id", id}})) << "no parent filled into an update's check";
  EXPECT_FALSE(calls[0].Values("x-resetmask").empty()) << "an update's check carries its reset mask";

  // The same command line now meets a clean answer, so the earlier refusal came from the
  // recreation path alone.
  answerPreflight(env.Cloud(), "{}");
  env.Cloud().ClearJournal();
  auto done = env.Run({"update", "--id", id, "--mode", "FAST"});
  ASSERT_FALSE(done.error) << done.error.Message();
  EXPECT_EQ(env.Cloud().CallsTo(kUpdate).size(), 1u);
  EXPECT_EQ(env.Cloud().CallsTo(kPreflight).size(), 1u);
}

TEST(UpdateRun, OneofMembersResetOnlyAtTheirDefault) {
  grpcheader::RegisterSDKResetMaskHook();
  Env env;
  std::string id = env.Create("m");
  ASSERT_FALSE(id.empty());
  answerPreflight(env.Cloud(), "{}");
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    // The exact value of the x-resetmask header. Empty means that the header is sent with no paths
    // in it.
    std::string wantMask;
  };
  // Each kind of field appears twice. A field set to its default looks unset in the message, so
  // only the mask can say it was meant: size 20 needs no path, while size 0 must name
  // spec.disk.managed.size_gibibytes.
  const std::vector<Case> cases = {
      {"scalar, set", {"--disk-managed-size-gibibytes", "20"}, ""},
      {"scalar, default", {"--disk-managed-size-gibibytes", "0"}, "spec.disk.managed.size_gibibytes"},
      {"bool, set", {"--halt"}, ""},
      {"bool, default", {"--halt=false"}, "spec.halt"},
      {"string, set", {"--shutdown-script", "s"}, ""},
      {"string, default", {"--shutdown-script="}, "spec.shutdown_script"},
      {"message, set", {"--policy-id", "p"}, ""},
      {"message, default", {"--policy-id="}, "spec.policy.id"},
      {"empty message, set", {"--on-demand"}, ""},
      {"empty message, default", {"--on-demand=false"}, "spec.on_demand"},
      {"presence switch, set", {"--audit"}, ""},
      {"presence switch, default", {"--audit=false"}, "spec.audit"},
  };
  for (const auto& c : cases) {
    env.Cloud().ClearJournal();
    std::vector<std::string> args = {"update", id};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = env.Run(args);
    ASSERT_FALSE(r.error) << c.name << ": " << r.error.Message();
    // The check and the update share one call context, so both must carry the same mask.
    for (const char* method : {kPreflight, kUpdate}) {
      auto calls = env.Cloud().CallsTo(method);
      ASSERT_EQ(calls.size(), 1u) << c.name << " " << method;
      // Expects exactly one header value. For an empty wantMask that is a list holding one empty
      // string, so a missing header would fail.
      EXPECT_EQ(calls[0].Values("x-resetmask"), std::vector<std::string>{c.wantMask}) << c.name << " " << method;
    }
  }
}

// A table entry makes a method end as a deletion does: the finished
// operation is printed and nothing is read again.
TEST(UpdateRun, TableEntryPrintsTheOperation) {
  // A copy, because the table from GadgetTable may be shared with other tests and an added entry
  // would change their commands.
  auto table = std::make_shared<ServiceTable>(*testing::GadgetTable());
  MethodEntry entry;
  entry.method = "Update";
  entry.printsOperation = true;
  table->methods.push_back(entry);
  grpcheader::RegisterSDKResetMaskHook();
  Env env(table);
  // The entry names only Update, so create still prints the resource and its ID can be read from
  // the output.
  std::string id = env.Create("a");
  answerPreflight(env.Cloud(), "{}");
  env.Cloud().ClearJournal();
  auto r = env.Run({"update", id, "--name", "b", "--format", "json"});
  ASSERT_FALSE(r.error) << r.error.Message();
  EXPECT_EQ(lastRequest(env.Cloud(), kUpdate)["metadata"]["name"], "b");
  // Without the entry, the ending would read the updated gadget again through Get.
  EXPECT_TRUE(env.Cloud().CallsTo(kGet).empty());
  auto printed = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(printed.is_discarded()) << r.out;
  // The operation refers to the gadget through resource_id and, unlike the gadget, has no spec.
  EXPECT_EQ(printed["resource_id"], id) << r.out;
  EXPECT_FALSE(printed.contains("spec")) << r.out;

  auto group = BuildServiceGroup(table);
  for (const auto& c : group->Commands()) {
    if (c->Name() != "update") continue;
    // The usage text has to follow the table as well: it promises the end of the operation and
    // mentions no resource.
    EXPECT_EQ(c->Flags().Lookup("async")->usage,
              "If set, returns operation id. Otherwise, waits for the operation to complete");
  }
}

}  // namespace
}  // namespace tarvix::engine
