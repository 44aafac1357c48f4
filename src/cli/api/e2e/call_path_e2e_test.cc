// The SDK's call path as the real binary uses it for an API command: the
// request headers every call carries, retries, time limits, failures with
// their exit codes and reports, and warnings sent back in trailers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tarvix/common/v1/error.pb.h"
#include "tarvix/common/v1/warning.pb.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/fakecloud/store.h"
#include "cli/api/e2e/e2e_testing.h"
#include "testing/process/process.h"

namespace tarvix {
namespace {

namespace sfs = std::filesystem;
using testing::ProcessResult;

// The full gRPC method name, by which faults are injected and journal entries are found.
constexpr char kGet[] = "/tarvix.compute.v1.InstanceService/Get";

// Starts each test with one stored instance and an empty journal, so the tests can count calls
// from zero.
class CallPathE2E : public GeneratedE2E {
 protected:
  CallPathE2E() : GeneratedE2E({.profileLines = {"auth-type: federation"}}) {}

  void SetUp() override {
    // Must come first, because the lines below use cloud_.
    GeneratedE2E::SetUp();
    compute::v1::Instance instance;
    instance.mutable_metadata()->set_parent_id("project-e00test");
    instance.mutable_metadata()->set_name("vm");
    // The store hands out the id, so tests pass id_ and never a fixed text.
    id_ = cloud_->State().AddResource(instance);
    // Anything recorded during the setup would upset the call counts.
    cloud_->ClearJournal();
  }

  std::string id_;
};

TEST_F(CallPathE2E, EveryCallCarriesTheHeaders) {
  auto r = run({"compute", "instance", "get", id_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto calls = cloud_->CallsTo(kGet);
  ASSERT_EQ(calls.size(), 1u);
  const auto& call = calls[0];
  EXPECT_EQ(call.Value("authorization"), "Bearer test-token");
  // rfind with position 0 can match only at the start, which makes this a prefix test whatever the
  // version after the slash.
  EXPECT_TRUE(call.Value("user-agent").rfind("tarvix-cli/", 0) == 0) << call.Value("user-agent");
  // The shape of a random UUID: the third group starts with version 4 and the fourth with one of
  // the variant digits 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(call.Value("x-idempotency-key"),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << call.Value("x-idempotency-key");
  // The W3C trace context form: version 00, a 32-digit trace id, a 16-digit parent id, and flags
  // that may or may not mark the trace as sampled.
  EXPECT_TRUE(std::regex_match(call.Value("traceparent"), std::regex("00-[0-9a-f]{32}-[0-9a-f]{16}-0[01]")))
      << call.Value("traceparent");
  // The command's path joined with dots, without the program name or the instance id.
  EXPECT_EQ(call.Value("x-tarvix-cli-command"), "compute.instance.get");
  EXPECT_EQ(call.Value("x-region-routing-failover"), "allow");
}

TEST_F(CallPathE2E, RetriesKeepTheIdempotencyKey) {
  fakecloud::Fault unavailable;
  unavailable.code = grpc::StatusCode::UNAVAILABLE;
  unavailable.message = "try again";
  // Two failures and then a normal answer make three calls in all.
  unavailable.times = 2;
  cloud_->InjectFault(kGet, unavailable);
  auto r = run({"compute", "instance", "get", id_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto calls = cloud_->CallsTo(kGet);
  ASSERT_EQ(calls.size(), 3u);
  // A server can recognise repeats of one request only if the key is the same on each attempt.
  for (const auto& call : calls) EXPECT_EQ(call.Value("x-idempotency-key"), calls[0].Value("x-idempotency-key"));
  // The first attempt must not carry the header at all; counting the values tells absent from
  // empty.
  EXPECT_EQ(calls[0].Values("x-retry-attempt").size(), 0u);
  EXPECT_EQ(calls[1].Value("x-retry-attempt"), "1");
  EXPECT_EQ(calls[2].Value("x-retry-attempt"), "2");
}

// --retries is an unsigned value of 64 bits: one past 32 bits is many
// attempts, not the one its low bits would leave.
TEST_F(CallPathE2E, RetriesPast32BitsAreNotCut) {
  // 4294967297 is 2^32 + 1, whose low 32 bits are 1, so a cut value would stop after the first
  // attempt. 18446744073709551615 is 2^64 - 1, the largest value the flag can hold.
  for (const char* retries : {"4294967297", "18446744073709551615"}) {
    SCOPED_TRACE(retries);
    fakecloud::Fault unavailable;
    unavailable.code = grpc::StatusCode::UNAVAILABLE;
    unavailable.message = "try again";
    // Two failures are what makes a cut visible: a single attempt would end in an error.
    unavailable.times = 2;
    // The method is called in both rounds, so leftover faults or journal entries would spoil the
    // second count.
    cloud_->ClearFaults();
    cloud_->ClearJournal();
    cloud_->InjectFault(kGet, unavailable);
    auto r = run({"compute", "instance", "get", id_, "--retries", retries});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cloud_->CallsTo(kGet).size(), 3u);
  }
}

// An override address goes to gRPC as written, whatever gRPC makes of it,
// unless gRPC would read its port as another number than written: it keeps
// a number's low 16 bits and the digits a text begins with, so such a call
// would reach a port nobody named.
TEST_F(CallPathE2E, OverrideAddressesGoAsWrittenUnlessTheyWouldReachAnotherPort) {
  const std::string address = cloud_->Address();
  // The last colon separates the port, even if the host itself contains colons.
  const size_t colon = address.rfind(':');
  const std::string host = address.substr(0, colon);
  const int port = std::stoi(address.substr(colon + 1));
  const std::string insecure = ";insecure";
  struct Case {
    std::string name;
    std::string overrides;
    bool reached;  // the fake cloud answers the get
  };
  // The refused numbers are computed from the fake's port so that a wrapped value would really
  // reach it. With port 50000, 50000+65536 = 115536 has low 16 bits of 50000, and -(65536-50000) =
  // -15536 wraps to 50000 as well. If the check were lost, the journal would show the call.
  const std::vector<Case> cases = {
      {"a sign before the port", "*=" + host + ":+" + std::to_string(port) + insecure, true},
      {"a blank before the port", "*=" + host + ": " + std::to_string(port) + insecure, true},
      {"zeros before the port", "*=" + host + ":000" + std::to_string(port) + insecure, true},
      {"no address for the service", "tarvix.compute.*=" + insecure + ",*=" + address + insecure, false},
      {"the port past 65535 that gRPC cuts to the fake's", "*=" + host + ":" + std::to_string(port + 65536) + insecure,
       false},
      {"the negative port that gRPC wraps to the fake's", "*=" + host + ":-" + std::to_string(65536 - port) + insecure,
       false},
      {"the fake's port before other text", "*=" + host + ":" + std::to_string(port) + "x" + insecure, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->ClearJournal();
    // The time limit keeps a case that reaches nobody from hanging the test.
    auto r = run({"compute", "instance", "get", id_, "--timeout", "10s"}, "", {{"ZORP_OVERRIDE_RESOLVERS", c.overrides}});
    if (c.reached) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(cloud_->CallsTo(kGet).size(), 1u);
      continue;
    }
    // The exit code alone would not show that the request stayed away from the fake.
    EXPECT_TRUE(cloud_->CallsTo(kGet).empty());
    EXPECT_NE(r.exitCode, 0) << r.err;
    // Looks for the CLI's own message, to tell its refusal from a connection failure.
    const bool refused = r.err.find("Error: parse ZORP_OVERRIDE_RESOLVERS: port ") != std::string::npos;
    if (c.name == "no address for the service") {
      // gRPC's own failure: the CLI did not refuse what the parser takes.
      EXPECT_FALSE(refused) << r.err;
      // Exit code 2 belongs to refused input, so a failed connection must end with another code.
      EXPECT_NE(r.exitCode, 2) << r.err;
    } else {
      EXPECT_TRUE(refused) << r.err;
      EXPECT_EQ(r.exitCode, 2) << r.err;
    }
  }
}

// Each row pairs an injected failure with the exit code and the texts that stderr must contain. A
// call count is checked only where the row fixes one.
TEST_F(CallPathE2E, FailuresExitWithTheirCodes) {
  struct Case {
    std::string name;
    fakecloud::Fault fault;
    std::vector<std::string> extraArgs;
    int wantExit;
    std::vector<std::string> wantErr;
    size_t wantCalls;  // 0: not checked
  };
  fakecloud::Fault notFound;
  notFound.code = grpc::StatusCode::NOT_FOUND;
  notFound.message = "no such instance";
  // The ids arrive as response headers, not in the message, and the report has to show them.
  notFound.initialMetadata = {{"x-request-id", "req-123"}, {"x-trace-id", "trace-456"}};

  fakecloud::Fault quota;
  quota.code = grpc::StatusCode::RESOURCE_EXHAUSTED;
  quota.message = "quota";
  // The status message says only "quota", so finding the quota's name in stderr proves that the
  // attached detail was decoded.
  auto detail = std::make_shared<common::v1::ServiceError>();
  detail->set_service("compute");
  auto* violation = detail->mutable_quota_failure()->add_violations();
  violation->set_quota("compute.instance.count");
  violation->set_message("too many instances");
  violation->set_limit("10");
  violation->set_requested("11");
  quota.details = {detail};

  fakecloud::Fault unavailable;
  unavailable.code = grpc::StatusCode::UNAVAILABLE;
  unavailable.message = "down";

  // The last two rows share a fault: the default run must try more than once, and --retries 1 must
  // make a single attempt, so the flag counts attempts in total rather than repeats after the
  // first.
  const std::vector<Case> cases = {
      {"not found", notFound, {}, 13, {"req-123", "trace-456"}, 1},
      {"quota failure", quota, {}, 24, {"compute.instance.count"}, 0},
      {"unavailable exhausts the retries", unavailable, {}, 20, {"down"}, 0},
      {"--retries 1 makes one attempt", unavailable, {"--retries", "1"}, 20, {"down"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old fault has to go first, or it could answer in place of this row's.
    cloud_->ClearFaults();
    cloud_->InjectFault(kGet, c.fault);
    cloud_->ClearJournal();
    std::vector<std::string> args = {"compute", "instance", "get", id_};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    auto r = run(args);
    EXPECT_EQ(r.exitCode, c.wantExit) << r.err;
    for (const auto& part : c.wantErr) EXPECT_TRUE(contains(r.err, part)) << r.err;
    if (c.wantCalls > 0) EXPECT_EQ(cloud_->CallsTo(kGet).size(), c.wantCalls);
    // Requires only that a retry happened, so the default number of attempts can change without
    // breaking the test.
    if (c.name == "unavailable exhausts the retries") EXPECT_GT(cloud_->CallsTo(kGet).size(), 1u);
    // A failed command leaves stdout empty, so a script reading it gets no partial result.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// A duration that does not parse is refused in one form whatever is wrong
// with it, the text quoted: a global flag, a request flag, a hand-written
// command's flag alike.
TEST_F(CallPathE2E, DurationsThatDoNotParse) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Covers a number without a unit, an unknown unit, a trailing number without a unit, a stray
  // dot, and "1d", since days are not a unit here.
  const Case cases[] = {
      {{"compute", "instance", "get", id_, "--timeout", "5"},
       "Error: invalid argument \"5\" for \"--timeout\" flag: time: invalid duration \"5\"\n"},
      {{"compute", "instance", "get", id_, "--timeout", "5x"},
       "Error: invalid argument \"5x\" for \"--timeout\" flag: time: invalid duration \"5x\"\n"},
      {{"compute", "instance", "get", id_, "--per-retry-timeout", "1h30"},
       "Error: invalid argument \"1h30\" for \"--per-retry-timeout\" flag: time: invalid duration \"1h30\"\n"},
      {{"compute", "instance", "get", id_, "--timeout", "1.5.s"},
       "Error: invalid argument \"1.5.s\" for \"--timeout\" flag: time: invalid duration \"1.5.s\"\n"},
      {{"mk8s", "node-group", "create", "--parent-id", "mk8scluster-e00a", "--strategy-drain-timeout", "1d"},
       "Error: invalid argument \"1d\" for \"--strategy-drain-timeout\" flag: time: invalid duration \"1d\"\n"},
      {{"ai", "job", "create", "--image", "i", "--timeout", "90"},
       "Error: invalid argument \"90\" for \"--timeout\" flag: time: invalid duration \"90\"\n"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << joined(c.args) << ": " << r.err;
    // The whole of stderr is compared, so an extra usage text or a second message would fail the
    // test.
    EXPECT_EQ(r.err, c.err) << joined(c.args);
    // Checks the whole journal rather than one method, because the rows call different services.
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(c.args);
  }
}

TEST_F(CallPathE2E, ZeroTimeoutIsRefused) {
  // "0s" is a well-formed duration, so this refusal is separate from the parsing errors. Zero is
  // not read as "no limit".
  auto r = run({"compute", "instance", "get", id_, "--timeout", "0s"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(contains(r.err, "zero timeout provided")) << r.err;
  // The refusal comes before any request is sent.
  EXPECT_TRUE(cloud_->CallsTo(kGet).empty());
}

TEST_F(CallPathE2E, WarningsFromTrailersFollowTheOutput) {
  common::v1::Warnings warnings;
  auto* w = warnings.add_warnings();
  w->set_target(common::v1::Warning::TARGET_CLI);
  // The template and its fallback both end in "is old", so the check below holds whichever of them
  // is shown.
  w->set_summary("instance {{ resource }} is old");
  w->set_summary_fallback("instance is old");
  fakecloud::Fault trailer;  // code OK: served as usual, with the trailer
  // The message travels in its binary protobuf form.
  trailer.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
  cloud_->InjectFault(kGet, trailer);
  auto r = run({"compute", "instance", "get", id_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The result goes to stdout and the warning to stderr, so the output stays usable in a pipe.
  EXPECT_TRUE(contains(r.out, "name: vm")) << r.out;
  EXPECT_TRUE(contains(r.err, "Warning: ")) << r.err;
  EXPECT_TRUE(contains(r.err, "is old")) << r.err;
}

// Warning templates read the configuration the run loaded: its path, its
// profiles and the profile in use.
TEST_F(CallPathE2E, WarningTemplatesNameTheConfigurationInUse) {
  // A second file with two profiles, neither of them named dev, so each value shown can be traced
  // to one file and one profile.
  const std::string other = writeFile("other.yaml",
                                      "default: one\nprofiles:\n"
                                      "  one:\n    endpoint: api.one.test\n    parent-id: project-e00one\n"
                                      "  two:\n    endpoint: api.two.test\n    parent-id: project-e00two\n");
  common::v1::Warnings warnings;
  auto* w = warnings.add_warnings();
  w->set_target(common::v1::Warning::TARGET_CLI);
  // The angle brackets make an empty value visible: a profile without an endpoint prints "ep=<>".
  w->set_summary("cfg=<{{ CLI.Config.Path }}> ep=<{{ CLI.Profile.Endpoint }}> name=<{{ CLI.Profile.Name }}>");
  // If the template could not be rendered, this text would appear and the comparison would fail.
  w->set_summary_fallback("no bindings");
  // Each configuration has only one of these two profiles, so every run also checks that a missing
  // one renders as empty.
  w->set_details("two=<{{ CLI.Config.Profiles.two.Endpoint }}> dev=<{{ CLI.Config.Profiles.dev.ParentID }}>");
  fakecloud::Fault trailer;
  trailer.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
  // Injected once and not cleared between rows, so each of the three runs gets the trailer.
  cloud_->InjectFault(kGet, trailer);

  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantWarning;
  };
  // Expected texts differ only in what the flags select: --config swaps the file and takes its
  // default profile, and --profile then changes the profile while the path stays the same.
  const std::vector<Case> cases = {
      {"the default file and profile",
       {},
       "Warning: cfg=<" + home_ + "/.tarvix/config.yaml> ep=<> name=<dev>\n  two=<> dev=<project-e00test>\n"},
      {"--config",
       {"--config", other},
       "Warning: cfg=<" + other + "> ep=<api.one.test> name=<one>\n  two=<api.two.test> dev=<>\n"},
      {"--config and --profile",
       {"--config", other, "--profile", "two"},
       "Warning: cfg=<" + other + "> ep=<api.two.test> name=<two>\n  two=<api.two.test> dev=<>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(concat({"compute", "instance", "get", id_}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, c.wantWarning);
  }
}

// A sensitive field reaches the debug records and the log file only as
// "**HIDDEN**"; the request itself carries it.
TEST_F(CallPathE2E, SensitiveFieldsAreHiddenInLogs) {
  // The checks search for the distinctive part "s3cr3t-value", so a partly masked value would be
  // caught too.
  const std::string secret = "#cloud-config password=s3cr3t-value";
  auto r = run({"compute", "instance", "create", "--parent-id", "project-e00test", "--name", "vm2",
                "--resources-platform", "cpu-e2", "--resources-preset", "2vcpu", "--boot-disk-attach-mode",
                "read_write", "--boot-disk-existing-disk-id", "computedisk-e00disk", "--network-interfaces",
                R"([{"name":"eth0","subnet_id":"vpcsubnet-e00net"}])", "--cloud-init-user-data", secret, "--debug"});
  // The create has to succeed; otherwise missing secrets in the logs would prove little.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "grpc request")) << r.err;
  // Finding the marker shows that the field was logged and masked, not simply left out.
  EXPECT_TRUE(contains(r.err, "**HIDDEN**")) << r.err;
  EXPECT_FALSE(contains(r.err, "s3cr3t-value")) << r.err;
  // Counted because the loop would pass without checking anything if the directory were empty.
  int logs = 0;
  for (const auto& entry : sfs::directory_iterator(home_ + "/.tarvix/logs")) {
    std::ifstream in(entry.path());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++logs;
    EXPECT_TRUE(contains(text, "**HIDDEN**")) << entry.path();
    EXPECT_FALSE(contains(text, "s3cr3t-value")) << entry.path();
  }
  // Exactly one log file is expected from the single run.
  EXPECT_EQ(logs, 1);
  auto creates = cloud_->CallsTo("/tarvix.compute.v1.InstanceService/Create");
  ASSERT_EQ(creates.size(), 1u);
  // Masking applies to the records only: the server must receive the real value.
  EXPECT_TRUE(contains(creates[0].requestJSON, "s3cr3t-value"));
}

}  // namespace
}  // namespace tarvix
