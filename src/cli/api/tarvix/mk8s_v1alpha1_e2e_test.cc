// End-to-end tests of the deprecated mk8s v1alpha1 commands: the real binary
// against the fake cloud, whose v1alpha1 operations are waited for through
// the older operation service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::mk8s_e2e {
namespace {

using nlohmann::json;

// The trailing slash lets a test append a bare method name: kClusterAlpha + "Create" gives
// "/tarvix.mk8s.v1alpha1.ClusterService/Create", the form in which calls are looked up and
// operation behaviors are set.
const std::string kClusterAlpha = "/tarvix.mk8s.v1alpha1.ClusterService/";
const std::string kNodeGroupAlpha = "/tarvix.mk8s.v1alpha1.NodeGroupService/";
// Already a full method path, unlike the two prefixes above. A call to it shows that a command
// polled its operation.
const std::string kAlphaOperationGet = "/tarvix.common.v1alpha1.OperationService/Get";
// Node groups only name this parent; no test here adds a cluster under that ID.
const std::string kParentCluster = "mk8scluster-e00parent";

// Matched word for word, in one test as the very first line of standard error, so a change to the
// command's wording has to be repeated here.
const std::string kClusterWarning =
    "Warning: command cluster is deprecated. Cluster v1alpha1 API is deprecated, please migrate to v1.";
const std::string kNodeGroupWarning =
    "Warning: command node-group is deprecated. NodeGroup v1alpha1 API is deprecated, please migrate to v1.";

class Mk8sV1Alpha1E2E : public GeneratedE2E {
 protected:
  // Stores a cluster directly in the fake cloud, without running a command, and returns the ID
  // that the tests pass on as an argument. The name is spliced into the JSON unescaped, so it must
  // hold no quotes or backslashes. The labels a=0 and b=2 are the starting point from which the
  // label cases compute their expected results.
  std::string addCluster(const std::string& name) {
    return add("tarvix.mk8s.v1alpha1.Cluster",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name +
                   R"(","labels":{"a":"0","b":"2"}},"spec":{"control_plane":{"version":"1.30","subnet_id":"s1"}}})");
  }
  // The node-group counterpart of addCluster, with the same starting labels and the same limit on
  // names. The count is the string "2" because protobuf JSON writes 64-bit integers as strings.
  std::string addNodeGroup(const std::string& name) {
    return add("tarvix.mk8s.v1alpha1.NodeGroup",
               R"({"metadata":{"parent_id":")" + kParentCluster + R"(","name":")" + name +
                   R"(","labels":{"a":"0","b":"2"}},"spec":{"fixed_node_count":"2",)"
                   R"("template":{"resources":{"platform":"cpu-e2","preset":"4vcpu"}}}})");
  }
};

// Every command below a deprecated service group warns first; the group
// itself only prints its help.
TEST_F(Mk8sV1Alpha1E2E, DeprecatedGroupsWarnBeforeTheirCommands) {
  // Both resources must exist before the case table is built, because their IDs are copied into
  // its arguments.
  const std::string cluster = addCluster("c1");
  const std::string nodeGroup = addNodeGroup("ng1");
  struct Case {
    std::vector<std::string> args;
    std::string warning;                // "" for none
    std::vector<std::string> outHas;    // texts of the standard output
  };
  const Case cases[] = {
      {{"mk8s", "v1alpha1"}, "", {"cluster", "node-group"}},
      {{"mk8s", "v1alpha1", "cluster"},
       "",
       {"get-by-name", "list-control-plane-versions", "operation", "edit", "edit-by-name"}},
      {{"mk8s", "v1alpha1", "node-group"}, "", {"upgrade", "operation", "edit-by-name"}},
      {{"mk8s", "v1alpha1", "cluster", "get", cluster}, kClusterWarning, {"name: c1"}},
      {{"mk8s", "v1alpha1", "node-group", "get", nodeGroup}, kNodeGroupWarning, {"name: ng1"}},
      {{"mk8s", "v1alpha1", "cluster", "operation", "list", "--resource-id", cluster}, kClusterWarning, {}},
  };
  for (const Case& c : cases) {
    const std::string name = GeneratedE2E::joined(c.args);
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    if (c.warning.empty()) {
      // An empty warning is a check of its own: the word may appear nowhere on standard error.
      EXPECT_FALSE(contains(r.err, "deprecated")) << name << ": " << r.err;
    } else {
      // The extra character takes in the line break, so the warning must open standard error and
      // fill its whole first line; further text may follow.
      EXPECT_EQ(r.err.substr(0, c.warning.size() + 1), c.warning + "\n") << name << ": " << r.err;
    }
    for (const auto& part : c.outHas) EXPECT_TRUE(contains(r.out, part)) << name << " lacks " << part << ":\n" << r.out;
  }
  // The v1 commands of the area do not warn.
  auto v1 = run({"mk8s", "cluster", "list"});
  EXPECT_FALSE(contains(v1.err, "deprecated")) << v1.err;
}

// Without --async, a create sends the request, waits for the operation and then reads the cluster
// back to print it. Each case checks all three stages: the request sent, the notice on standard
// error, and the single Get whose result is printed.
TEST_F(Mk8sV1Alpha1E2E, ClusterCreateWaitsForTheOperation) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantSpec;  // "null": no spec sent
    bool notice;           // the waiting line on standard error
  };
  // A switch for an empty message sets that message when true. With "=false" the message is left
  // out but its parent is still sent, hence "endpoints":{} rather than no spec at all. With
  // --debug the waiting line is expected to be absent.
  const Case cases[] = {
      {"subnet only", {"--control-plane-subnet-id", "s1"}, R"({"control_plane":{"subnet_id":"s1"}})", true},
      {"public endpoint switch", {"--control-plane-endpoints-public-endpoint"},
       R"({"control_plane":{"endpoints":{"public_endpoint":{}}}})", true},
      {"public endpoint switched off", {"--control-plane-endpoints-public-endpoint=false"},
       R"({"control_plane":{"endpoints":{}}})", true},
      {"no spec flags, debug", {"--debug"}, "null", false},
  };
  // Numbers the clusters c1, c2 and so on, so the name in the request and in the output can only
  // belong to the current case.
  int made = 0;
  for (const Case& c : cases) {
    // The exact count of Get calls below holds only if calls from earlier cases are gone.
    cloud_->ClearJournal();
    const std::string name = "c" + std::to_string(++made);
    auto r = run(concat({"mk8s", "v1alpha1", "cluster", "create", "--name", name, "--format", "json"}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kClusterAlpha + "Create");
    EXPECT_EQ(sent["metadata"], json::parse(R"({"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name + "\"}"))
        << c.name << ": " << sent.dump();
    // A missing spec is turned into a JSON null, which equals the parsed "null" of the table. An
    // empty spec, {}, would not match it.
    EXPECT_EQ(sent.contains("spec") ? sent["spec"] : json(), json::parse(c.wantSpec)) << c.name << ": " << sent.dump();
    EXPECT_EQ(contains(r.err, "waiting for operation"), c.notice) << c.name << ": " << r.err;
    json printed = json::parse(r.out, nullptr, false);
    EXPECT_EQ(printed["metadata"]["name"], name) << c.name << ": the cluster read back: " << r.out;
    EXPECT_EQ(cloud_->CallsTo(kClusterAlpha + "Get").size(), 1u) << c.name;
  }
}

// Operations that are still running are polled through the v1alpha1
// operation service; a failed one ends the run with an extra-call error.
TEST_F(Mk8sV1Alpha1E2E, ClusterOperationEndings) {
  struct Case {
    std::string name;
    // "@id" stands for the ID of the cluster that the loop adds, which is not known yet when the
    // table is built.
    std::vector<std::string> args;
    fakecloud::OperationBehavior behavior;
    // -1 means any non-zero code; other values must match exactly.
    int exitCode;
    std::string outHas;
    std::string errHas;
    // Whether at least one Get to the v1alpha1 operation service is expected. The failed case
    // expects none: its error has to reach the user without a poll.
    bool polled;
  };
  const Case cases[] = {
      {"async", {"create", "--name", "ca", "--async"}, {}, 0, "", "", false},
      {"running", {"create", "--name", "cr"}, {.pollsBeforeDone = 1}, 0, "name: cr", "waiting for operation", true},
      {"failed",
       {"create", "--name", "cf"},
       {.code = grpc::StatusCode::FAILED_PRECONDITION, .message = "no quota"},
       -1,
       "",
       "no quota",
       false},
      {"delete prints the operation", {"delete", "@id"}, {}, 0, "resource_id: @id", "", false},
  };
  for (const Case& c : cases) {
    const std::string id = addCluster("c-ops");
    // Set anew for each case, so the failure of one does not carry over to the next. It concerns
    // Create alone and has no bearing on the delete case.
    cloud_->SetOperationBehavior(kClusterAlpha + "Create", c.behavior);
    std::vector<std::string> args = {"mk8s", "v1alpha1", "cluster"};
    // Only an argument that is exactly "@id" is replaced. In the expected output the marker sits
    // inside a longer text, so it is searched for and its three characters are swapped for the ID.
    for (const auto& a : c.args) args.push_back(a == "@id" ? id : a);
    auto r = run(args);
    if (c.exitCode < 0) {
      EXPECT_NE(r.exitCode, 0) << c.name;
    } else {
      EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    }
    std::string outHas = c.outHas;
    if (auto at = outHas.find("@id"); at != std::string::npos) outHas.replace(at, 3, id);
    EXPECT_TRUE(contains(r.out, outHas)) << c.name << ": " << r.out;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ": " << r.err;
    EXPECT_EQ(!cloud_->CallsTo(kAlphaOperationGet).empty(), c.polled) << c.name;
    // An asynchronous create prints one line and must not read the cluster, since it does not wait
    // for the operation to finish.
    if (c.name == "async") {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "only the operation ID: " << r.out;
      EXPECT_TRUE(cloud_->CallsTo(kClusterAlpha + "Get").empty()) << c.name;
    }
  }
}

// Labels travel as a whole map, so the command has to read the current ones, apply the edits and
// send the full result. From a=0, b=2, adding a=1 sends a=1, b=2 with an empty mask; also removing
// b sends just a=1 and names metadata.labels in the mask.
TEST_F(Mk8sV1Alpha1E2E, ClusterUpdateEditsLabelsOverTheCurrentOnes) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    json wantLabels;
    std::string wantMask;
  };
  // A braced list of pairs that start with a string becomes a JSON object, so these are maps and
  // not arrays. The last case shows that the mask follows from the use of --labels-remove, even
  // when the labels stay as they were.
  const Case cases[] = {
      {"add", {"--labels-add", "a=1"}, {{"a", "1"}, {"b", "2"}}, ""},
      {"add and remove", {"--labels-add", "a=1", "--labels-remove", "b"}, {{"a", "1"}}, "metadata.labels"},
      {"remove a missing key", {"--labels-remove", "zz"}, {{"a", "0"}, {"b", "2"}}, "metadata.labels"},
  };
  for (const Case& c : cases) {
    const std::string id = addCluster("c-lab");
    auto r = run(concat({"mk8s", "v1alpha1", "cluster", "update", id}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    auto updates = cloud_->CallsTo(kClusterAlpha + "Update");
    // Stops the test here on a wrong count, because updates[0] is read next. It also requires that
    // only this case's calls are in the journal.
    ASSERT_EQ(updates.size(), 1u) << c.name;
    EXPECT_EQ(json::parse(updates[0].requestJSON)["metadata"]["labels"], c.wantLabels) << c.name;
    EXPECT_EQ(updates[0].Value("x-resetmask"), c.wantMask) << c.name;
    // One read of the current labels, one of the updated cluster.
    EXPECT_EQ(cloud_->CallsTo(kClusterAlpha + "Get").size(), 2u) << c.name;
  }
  // The immutable fields have no flag in an update.
  for (const char* flag : {"--control-plane-subnet-id", "--kube-network-service-cidrs"}) {
    // The cluster ID was never added: the command line is expected to be refused with code 2
    // because of the flag.
    auto r = run({"mk8s", "v1alpha1", "cluster", "update", "mk8scluster-x", flag, "v"});
    EXPECT_EQ(r.exitCode, 2) << flag << ": " << r.err;
  }
}

TEST_F(Mk8sV1Alpha1E2E, ClusterEditSendsTheEditedDocument) {
  // Plays the user's editor: it gets the path of the document as its first argument and rewrites
  // that file in place. Mode 0700 makes the script executable, without which it could not be
  // started.
  const std::string editor = writeFile("editor.sh", "#!/bin/sh\nsed -i 's/name: c-old/name: c-new/' \"$1\"\n", 0700);
  const std::string id = addCluster("c-old");
  // The "y" line answers the command on its input, and the environment variable makes it start the
  // script above.
  auto r = run({"mk8s", "v1alpha1", "cluster", "edit", id}, "y\n", {{"TARVIX_EDITOR", editor}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kClusterAlpha + "Update")["metadata"]["name"], "c-new");
  EXPECT_TRUE(contains(r.out, "name: c-new")) << "the cluster read back: " << r.out;
  EXPECT_TRUE(contains(r.err, kClusterWarning)) << r.err;
}

// The operation group reads the v1alpha1 operations of the service.
TEST_F(Mk8sV1Alpha1E2E, OperationGroup) {
  const std::string id = addNodeGroup("ng-op");
  // Keeps the upgrade running for several polls, so that the group's commands have an unfinished
  // operation to work on and wait has something to wait for.
  cloud_->SetOperationBehavior(kNodeGroupAlpha + "Upgrade", {.pollsBeforeDone = 3});
  auto started = run({"mk8s", "v1alpha1", "node-group", "upgrade", id, "--latest-infra-version", "--async"});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  // With --async the ID is the first line of the output. If there were no line break, find would
  // return npos and substr would take the whole text.
  const std::string opID = started.out.substr(0, started.out.find('\n'));
  ASSERT_FALSE(opID.empty());
  // The flag carries no value and selects an empty message, so {} has to be sent for it and not
  // dropped.
  EXPECT_EQ(lastRequest(kNodeGroupAlpha + "Upgrade"), json::parse(R"({"id":")" + id + R"(","latest_infra_version":{}})"));

  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string outHas;
    std::string errHas;
  };
  // Built only after the upgrade has started, because the entries contain its operation ID. A
  // missing ID or required flag gives code 2, while an ID of the wrong form gives 3. The wait case
  // prints the node group, not the operation.
  const std::vector<Case> cases = {
      {"get", {"get", opID, "--format", "json"}, 0, "\"id\": \"" + opID + "\"", ""},
      {"list ids", {"list", "--resource-id", id, "--ids-only", "--format", "json"}, 0, "\"ids\"", ""},
      {"list text", {"list", "--resource-id", id, "--ids-only", "--format", "text"}, 0, opID + "\n", ""},
      {"wait reads the node group", {"wait", opID}, 0, "name: ng-op", ""},
      {"get without ID", {"get"}, 2, "", "the operation ID is not specified"},
      {"get with a document", {"get", "-"}, 3, "", "the operation ID has an invalid format"},
      {"list without resource", {"list"}, 2, "", "required flag(s) \"resource-id\" not set"},
  };
  for (const Case& c : cases) {
    auto r = run(concat({"mk8s", "v1alpha1", "node-group", "operation"}, c.args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.out, c.outHas)) << c.name << ": " << r.out;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ": " << r.err;
    // Applies to the wait command too: unlike a create, it is expected to print no waiting line.
    EXPECT_FALSE(contains(r.err, "waiting for operation")) << c.name << ": " << r.err;
  }
}

// Each case pins how flags turn into the JSON of the spec, with fields that were not given left
// out.
TEST_F(Mk8sV1Alpha1E2E, NodeGroupCreateBuildsTheSpecFromFlags) {
  const std::string taint = R"([{"key":"k","value":"v","effect":"no_schedule"}])";
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantSpec;  // "null": no spec sent
  };
  // An explicit zero counts as set, so "0" is sent. Input is normalized on the way: spaces around
  // the disk type are trimmed, no_schedule becomes NO_SCHEDULE, subnetId becomes subnet_id, and 1m
  // is sent as "60s".
  const Case cases[] = {
      {"nothing", {}, "null"},
      {"fixed size", {"--fixed-node-count", "3"}, R"({"fixed_node_count":"3"})"},
      {"initial count zero", {"--autoscaling-initial-node-count", "0"}, R"({"autoscaling":{"initial_node_count":"0"}})"},
      {"preemptible", {"--template-preemptible"}, R"({"template":{"preemptible":{}}})"},
      {"preemptible false", {"--template-preemptible=false"}, R"({"template":{}})"},
      {"disk type", {"--template-boot-disk-type", " NETWORK_HDD "}, R"({"template":{"boot_disk":{"type":"NETWORK_HDD"}}})"},
      {"taints with a lower-case effect", {"--template-taints", taint},
       R"({"template":{"taints":[{"key":"k","value":"v","effect":"NO_SCHEDULE"}]}})"},
      {"interfaces by JSON name", {"--template-network-interfaces", R"([{"subnetId":"s1"}])"},
       R"({"template":{"network_interfaces":[{"subnet_id":"s1"}]}})"},
      {"surge count", {"--strategy-max-surge-count", "2", "--strategy-drain-timeout", "1m"},
       R"({"strategy":{"max_surge":{"count":"2"},"drain_timeout":"60s"}})"},
  };
  int made = 0;
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    const std::string name = "ng" + std::to_string(++made);
    auto r = run(concat({"mk8s", "v1alpha1", "node-group", "create", "--parent-id", kParentCluster, "--name", name,
                         "--format", "json"},
                        c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kNodeGroupAlpha + "Create");
    EXPECT_EQ(sent.contains("spec") ? sent["spec"] : json(), json::parse(c.wantSpec)) << c.name << ": " << sent.dump();
    EXPECT_EQ(json::parse(r.out, nullptr, false)["metadata"]["name"], name) << c.name << ": " << r.out;
  }
}

// Flags that cannot go together, or do not parse, stop the command before
// anything is read or sent.
TEST_F(Mk8sV1Alpha1E2E, NodeGroupCreateRefusals) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string errHas;
  };
  // The first three pairs each set two members of one oneof. The other two fail on the value
  // itself, and their messages must name the allowed values or the offending flag.
  const Case cases[] = {
      {"node count oneof", {"--fixed-node-count", "3", "--autoscaling-max-node-count", "5"},
       "only one field from oneOf can be set"},
      {"surge oneof", {"--strategy-max-surge-percent", "10", "--strategy-max-surge-count", "1"},
       "only one field from oneOf can be set"},
      {"disk size oneof", {"--template-boot-disk-size-gibibytes", "64", "--template-boot-disk-size-bytes", "1"},
       "only one field from oneOf can be set"},
      {"unknown disk type", {"--template-boot-disk-type", "ssd"},
       "unexpected flag value \"ssd\". Possible values: "
       "unspecified|network_ssd|network_hdd|network_ssd_io_m3|network_ssd_non_replicated"},
      {"bad taints", {"--template-taints", "{x"}, "read protojson from --template-taints"},
  };
  for (const Case& c : cases) {
    auto r = run(concat({"mk8s", "v1alpha1", "node-group", "create", "--name", "ng"}, c.flags));
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ": " << r.err;
    // Looks at the calls to all services, not just Create, so even a read before the refusal would
    // fail the case.
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name;
  }
}

// Label edits need the current labels first, which makes two reads with the final one. Taints are
// replaced whole from the flag, so only the final read remains.
TEST_F(Mk8sV1Alpha1E2E, NodeGroupUpdate) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantMetadata;  // the metadata sent, without its ID
    std::string wantMask;
    size_t gets;  // reads of the node group, the final one included
  };
  // An empty list leaves no trace in a protobuf message, so clearing the taints depends on the
  // mask naming spec.template.taints. The metadata then holds nothing but the ID.
  const Case cases[] = {
      {"add a label", {"--labels-add", "a=1"}, R"({"labels":{"a":"1","b":"2"}})", "", 2},
      {"add and remove", {"--labels-add", "a=1", "--labels-remove", "b"}, R"({"labels":{"a":"1"}})",
       "metadata.labels", 2},
      {"clear the taints", {"--template-taints", "[]"}, "{}", "spec.template.taints", 1},
  };
  for (const Case& c : cases) {
    const std::string id = addNodeGroup("ng-upd");
    auto r = run(concat({"mk8s", "v1alpha1", "node-group", "update", id}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    auto updates = cloud_->CallsTo(kNodeGroupAlpha + "Update");
    ASSERT_EQ(updates.size(), 1u) << c.name;
    json metadata = json::parse(updates[0].requestJSON)["metadata"];
    EXPECT_EQ(metadata["id"], id) << c.name;
    // The ID is known only at run time, so it is checked on its own and removed before the rest is
    // compared with the fixed JSON.
    metadata.erase("id");
    EXPECT_EQ(metadata, json::parse(c.wantMetadata)) << c.name;
    EXPECT_EQ(updates[0].Value("x-resetmask"), c.wantMask) << c.name;
    EXPECT_EQ(cloud_->CallsTo(kNodeGroupAlpha + "Get").size(), c.gets) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::mk8s_e2e
