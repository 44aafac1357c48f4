// End-to-end tests of the generated mk8s cluster commands and the area's
// groups: the real binary against the fake cloud, the requests read back
// from its journal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::mk8s_e2e {
namespace {

using nlohmann::json;

// Full gRPC method paths, used to pick one method's calls out of the journal and to script its
// answers. They must match the service and method names exactly, or a check that a method was not
// called would pass without proving anything.
const std::string kCreate = "/tarvix.mk8s.v1.ClusterService/Create";
const std::string kGet = "/tarvix.mk8s.v1.ClusterService/Get";
const std::string kList = "/tarvix.mk8s.v1.ClusterService/List";
const std::string kUpdate = "/tarvix.mk8s.v1.ClusterService/Update";
const std::string kDelete = "/tarvix.mk8s.v1.ClusterService/Delete";

// Adds to the shared end-to-end fixture a way to put a cluster in place before a command runs.
class Mk8sClusterE2E : public GeneratedE2E {
 protected:
  // Adds a cluster under the test project and returns its ID, without running the create command.
  // The name is pasted into the JSON text unescaped, so it must hold no quotes or backslashes. The
  // empty audit_logs message means that audit logs are on, which gives an update something to
  // switch off.
  std::string addCluster(const std::string& name) {
    return add("tarvix.mk8s.v1.Cluster",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name +
                   R"(","labels":{"team":"a"}},"spec":{"control_plane":{"version":"1.35","audit_logs":{}}}})");
  }
};

// A group run without a child command prints its help to standard output and exits with 0, while
// an unknown word after it is an error.
TEST_F(Mk8sClusterE2E, GroupsPrintTheirHelp) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lists;  // child commands the help names
  };
  // The last case reaches the cluster group through its version, so both `mk8s cluster` and `mk8s
  // v1 cluster` have to work.
  const Case cases[] = {
      {{"mk8s"}, {"cluster", "node-group", "node-image-version"}},
      {{"mk8s", "cluster"}, {"get-by-name", "get-upgrade-checks", "list-control-plane-versions", "operation", "edit"}},
      {{"mk8s", "node-group"}, {"preflight-check", "get-compatibility-matrix", "upgrade", "edit-by-name"}},
      {{"mk8s", "node-image-version"}, {"search"}},
      {{"mk8s", "v1", "cluster"}, {"get-by-name"}},
  };
  for (const Case& c : cases) {
    const std::string name = GeneratedE2E::joined(c.args);
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    for (const auto& child : c.lists) EXPECT_TRUE(contains(r.out, child)) << name << " lacks " << child << ":\n" << r.out;
  }
  // The aggregated listing runs when named but stays out of the help.
  auto help = run({"mk8s", "cluster", "--help"});
  EXPECT_FALSE(contains(help.out, "list-aggregated")) << help.out;
  // A group takes no arguments.
  EXPECT_NE(run({"mk8s", "cluster", "foo"}).exitCode, 0);
}

// The presence switches and the JSON list become the control-plane messages
// of the create request; messages none of whose flags is given stay out.
TEST_F(Mk8sClusterE2E, CreateBuildsTheSpecFromFlags) {
  // The list uses the proto field names, such as claim_mappings, and the OIDC case expects it
  // unchanged under control_plane.authentication.oidc.
  const std::string oidc =
      R"([{"name":"corp","issuer":{"url":"https://id.example","audiences":["k8s"]},)"
      R"("claim_mappings":{"username":{"claim":"email"}}}])";
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantSpec;  // the request's spec as JSON; "null": no spec
  };
  // An empty message and a missing one mean different things here. --control-plane-audit-logs
  // sends audit_logs as {}, while the same flag given false leaves it out but still creates its
  // parent, so control_plane arrives empty. In the explicit false case the CIDR flag alone would
  // create public_endpoint; the false removes it together with its CIDRs and leaves endpoints as
  // {}.
  const std::vector<Case> cases = {
      {"metadata only", {}, "null"},
      {"version alone", {"--control-plane-version", "1.35"}, R"({"control_plane":{"version":"1.35"}})"},
      {"allowed CIDRs create the public endpoint",
       {"--control-plane-endpoints-public-endpoint-allowed-cidrs", "10.0.0.0/8"},
       R"({"control_plane":{"endpoints":{"public_endpoint":{"allowed_cidrs":["10.0.0.0/8"]}}}})"},
      {"an explicit false drops the endpoint and its CIDRs",
       {"--control-plane-endpoints-public-endpoint-allowed-cidrs", "10.0.0.0/8",
        "--control-plane-endpoints-public-endpoint=false"},
       R"({"control_plane":{"endpoints":{}}})"},
      {"switches send empty messages",
       {"--control-plane-audit-logs", "--control-plane-karpenter", "--control-plane-endpoints-public-endpoint"},
       R"({"control_plane":{"audit_logs":{},"karpenter":{},"endpoints":{"public_endpoint":{}}}})"},
      {"a switch given false sends nothing of its own", {"--control-plane-audit-logs=false"},
       R"({"control_plane":{}})"},
      {"OIDC providers from a JSON list", {"--control-plane-authentication-oidc", oidc},
       R"({"control_plane":{"authentication":{"oidc":[{"name":"corp","issuer":{"url":"https://id.example",)"
       R"("audiences":["k8s"]},"claim_mappings":{"username":{"claim":"email"}}}]}}})"},
      {"service CIDRs", {"--kube-network-service-cidrs", "/16"}, R"({"kube_network":{"service_cidrs":["/16"]}})"},
  };
  // Numbers the clusters c1, c2 and so on, so that each case creates one with a name of its own.
  int made = 0;
  for (const auto& c : cases) {
    // Clears the requests of the case before, so that the request read below comes from this run.
    cloud_->ClearJournal();
    const std::string name = "c" + std::to_string(++made);
    std::vector<std::string> args = {"mk8s", "cluster", "create", "--parent-id", kE2EProject, "--name", name};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.insert(args.end(), {"--format", "json"});
    auto r = run(args);
    // Stops the test on failure, since the checks below need a request that was sent.
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kCreate);
    // Compares the whole metadata, so a field that no flag asked for fails the case too.
    EXPECT_EQ(sent["metadata"], json::parse(R"({"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name + "\"}"))
        << c.name;
    json want = json::parse(c.wantSpec);
    // A missing spec is compared as JSON null, which is also what the text "null" parses to; that
    // is how the metadata only case shows that no spec is sent.
    EXPECT_EQ(sent.contains("spec") ? sent["spec"] : json(), want) << c.name << ": " << sent.dump();
    // The created cluster is read back and printed.
    json printed = json::parse(r.out, nullptr, false);
    EXPECT_EQ(printed["metadata"]["name"], name) << c.name << ": " << r.out;
  }
}

// A value that is not JSON is refused while the flags are read: exit code 2, a message that names
// the flag, and no Create call.
TEST_F(Mk8sClusterE2E, CreateRefusesABadOIDCList) {
  auto r = run({"mk8s", "cluster", "create", "--name", "c1", "--control-plane-authentication-oidc", "{not json"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "read protojson from --control-plane-authentication-oidc")) << r.err;
  EXPECT_TRUE(cloud_->CallsTo(kCreate).empty());
}

// The ID is given as a positional argument in every case; the extra flags then add a deprecated
// field or a second ID.
TEST_F(Mk8sClusterE2E, GetWarnsOfTheIgnoredResourceVersion) {
  const std::string id = addCluster("c-get");
  struct Case {
    std::string name;
    std::vector<std::string> extra;
    bool warns;
    int exitCode;
  };
  // A second ID through --id is accepted when it equals the positional one. A different one ends
  // with exit code 3, not the 2 that the tests expect for flags that cannot be read.
  const Case cases[] = {
      {"plain", {}, false, 0},
      {"resource version", {"--resource-version", "7"}, true, 0},
      {"same ID twice", {"--id", id}, false, 0},
      {"different IDs", {"--id", "mk8scluster-other"}, false, 3},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    std::vector<std::string> args = {"mk8s", "cluster", "get", id};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    // Checks both ways: the warning must appear with the flag and must be absent without it.
    EXPECT_EQ(contains(r.err, "--resource-version flag is deprecated. This field is ignored. Omit it from requests."),
              c.warns)
        << c.name << ": " << r.err;
    // A refused command prints no cluster and sends no Get, so the checks after this block do not
    // apply to it.
    if (c.exitCode != 0) {
      EXPECT_TRUE(contains(r.err, "ids from positional arguments and from flag are different")) << r.err;
      EXPECT_TRUE(cloud_->CallsTo(kGet).empty()) << c.name;
      continue;
    }
    EXPECT_TRUE(contains(r.out, "c-get")) << c.name << ": " << r.out;
    if (c.warns) EXPECT_EQ(lastRequest(kGet)["resource_version"], "7") << "the value is still sent";
  }
}

// A patch update resets what its flags switch off or empty through the
// X-ResetMask header.
TEST_F(Mk8sClusterE2E, UpdateResetsSwitchedOffMessages) {
  // wantMask is the expected value of the reset header, empty when the update resets nothing. The
  // mask is needed because a field left out of a patch could also mean "leave as it is".
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantMask;
  };
  // Three ways to reset: a switch given false, an empty list, and false on a nested message. The
  // path names the message itself, such as spec.control_plane.audit_logs, and not its parent.
  const Case cases[] = {
      {"audit logs off", {"--control-plane-audit-logs=false"}, "spec.control_plane.audit_logs"},
      {"OIDC providers cleared", {"--control-plane-authentication-oidc", "[]"},
       "spec.control_plane.authentication.oidc"},
      {"public endpoint removed", {"--control-plane-endpoints-public-endpoint=false"},
       "spec.control_plane.endpoints.public_endpoint"},
      {"a new version resets nothing", {"--control-plane-version", "1.36"}, ""},
  };
  for (const Case& c : cases) {
    // A new cluster for each case, so that what one case resets does not change where the next one
    // starts. The name repeats, but the update goes by ID.
    const std::string id = addCluster("c-upd");
    std::vector<std::string> args = {"mk8s", "cluster", "update", id};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    auto updates = cloud_->CallsTo(kUpdate);
    ASSERT_EQ(updates.size(), 1u) << c.name;
    EXPECT_EQ(updates[0].Value("x-resetmask"), c.wantMask) << c.name;
    EXPECT_EQ(json::parse(updates[0].requestJSON)["metadata"]["id"], id) << c.name;
  }
  // The immutable fields have no flag in an update.
  for (const char* flag : {"--region", "--control-plane-subnet-id", "--kube-network-service-cidrs"}) {
    // No cluster has this ID; the unknown flag is refused before the ID matters.
    auto r = run({"mk8s", "cluster", "update", "mk8scluster-x", flag, "v"});
    EXPECT_EQ(r.exitCode, 2) << flag << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "unknown flag")) << flag << ": " << r.err;
  }
  // The updates above left calls in the journal, and the check below wants none of any method.
  cloud_->ClearJournal();
  // The two label flags exclude each other, whatever their values are.
  auto both = run({"mk8s", "cluster", "update", "mk8scluster-x", "--labels", "a=b", "--labels-add", "c=d"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_TRUE(contains(both.err, "none of the others can be")) << both.err;
  EXPECT_TRUE(cloud_->Calls().empty()) << "refused before the run";
}

// With --all the command follows the page tokens itself and prints one merged list, even when
// --interactive and a page size are given as well.
TEST_F(Mk8sClusterE2E, ListAllWalksEveryPage) {
  // The first page carries the token p2 and the second carries none, which ends the walk after two
  // calls.
  answerPages(kList, {R"({"items":[{"metadata":{"id":"mk8scluster-1","name":"a"}}],"next_page_token":"p2"})",
                      R"({"items":[{"metadata":{"id":"mk8scluster-2","name":"b"}}]})"});
  json all = json::parse(run({"mk8s", "cluster", "list", "--all", "--interactive", "--page-size", "5",
                              "--format", "json"}).out, nullptr, false);
  // Output that is not JSON parses to a discarded value instead of throwing, and this check
  // catches it.
  ASSERT_TRUE(all.is_object());
  ASSERT_EQ(all["items"].size(), 2u) << all.dump();
  EXPECT_FALSE(all.contains("next_page_token")) << all.dump();
  auto calls = requests(kList);
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_FALSE(call.contains("page_size")) << "--all resets the page size: " << call.dump();
    EXPECT_EQ(call["parent_id"], kE2EProject) << "filled from the profile";
  }
  // The second request has to hand back the token of the first answer.
  EXPECT_EQ(calls[1]["page_token"], "p2");
}

// Delete has two modes: --async prints the operation's ID and returns, while the default waits and
// prints the finished operation. The ID from the first mode then feeds the operation commands.
TEST_F(Mk8sClusterE2E, DeleteAndOperations) {
  const std::string id = addCluster("c-del");
  auto async = run({"mk8s", "cluster", "delete", id, "--async"});
  ASSERT_EQ(async.exitCode, 0) << async.err;
  // Takes the first line as the ID. The comparison below adds the newline back, so a second line,
  // or a missing newline, fails the test.
  const std::string opID = async.out.substr(0, async.out.find('\n'));
  EXPECT_FALSE(opID.empty());
  EXPECT_EQ(async.out, opID + "\n") << "only the operation ID";

  // The first cluster's deletion is already requested, so the waiting mode gets a cluster of its
  // own.
  const std::string other = addCluster("c-del2");
  auto r = run({"mk8s", "cluster", "delete", other, "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json op = json::parse(r.out, nullptr, false);
  EXPECT_EQ(op["resource_id"], other) << "the finished operation, not the cluster: " << r.out;
  // The progress text goes to standard error, which keeps standard output readable as JSON.
  EXPECT_TRUE(contains(r.err, "waiting for operation")) << r.err;

  // Finds the asynchronous deletion again through the ID of the cluster it acted on.
  auto list = run({"mk8s", "cluster", "operation", "list", "--resource-id", id, "--ids-only", "--format", "text"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_TRUE(contains(list.out, opID + "\n")) << list.out;
  auto get = run({"mk8s", "cluster", "operation", "get", opID, "--format", "json"});
  ASSERT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(json::parse(get.out)["id"], opID);

  struct Refusal {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  // A missing ID or flag is a command line error with exit code 2. A JSON document in place of the
  // operation ID is read as an ID, found malformed and ends with 3.
  const Refusal refusals[] = {
      {{"mk8s", "cluster", "operation", "get"}, 2, "the operation ID is not specified"},
      {{"mk8s", "cluster", "operation", "get", R"({"id":"x"})"}, 3, "the operation ID has an invalid format"},
      {{"mk8s", "cluster", "operation", "list"}, 2, "required flag(s) \"resource-id\" not set"},
  };
  for (const auto& c : refusals) {
    auto rr = run(c.args);
    EXPECT_EQ(rr.exitCode, c.exitCode) << GeneratedE2E::joined(c.args) << ": " << rr.err;
    EXPECT_TRUE(contains(rr.err, c.err)) << rr.err;
  }
}

}  // namespace
}  // namespace tarvix::mk8s_e2e
