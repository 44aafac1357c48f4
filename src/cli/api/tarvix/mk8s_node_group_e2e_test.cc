// End-to-end tests of the generated mk8s node-group and node-image-version
// commands: the specification flags, the server-side preflight step of
// create, update and edit, and the read, upgrade and search commands, with
// the real binary against the fake cloud.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::mk8s_node_group_e2e {
namespace {

using nlohmann::json;

// Full gRPC method paths for reading the journal and scripting answers. The search method belongs
// to the node image version service, the others to the node group service.
const std::string kCreate = "/tarvix.mk8s.v1.NodeGroupService/Create";
const std::string kGet = "/tarvix.mk8s.v1.NodeGroupService/Get";
const std::string kUpdate = "/tarvix.mk8s.v1.NodeGroupService/Update";
const std::string kUpgrade = "/tarvix.mk8s.v1.NodeGroupService/Upgrade";
const std::string kPreflight = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
const std::string kMatrix = "/tarvix.mk8s.v1.NodeGroupService/GetCompatibilityMatrix";
const std::string kSearch = "/tarvix.mk8s.v1.NodeImageVersionService/Search";

// The parent of the node groups here. No test in this group adds a cluster with this ID; it is
// only sent and compared.
constexpr char kCluster[] = "mk8scluster-e00test";
// Expected word for word within the error output, so a change to the command's text has to be made
// here as well.
constexpr char kApprovalWarning[] =
    "Warning: The preflight check requires user approval, but no terminal is available. The operation will proceed "
    "without confirmation. From approximately November 2026, this will fail without --auto-approve. Add "
    "--auto-approve to your scripts to approve the operation explicitly.";

// Gives the tests a create command line, a stored node group and a scripted preflight answer. The
// counter made_ ties a command line to the name it asked for.
class Mk8sNodeGroupE2E : public GeneratedE2E {
 protected:
  // The create command line of a node group in the test cluster, named
  // "ng-<n>" with a number that is new for each command line.
  std::vector<std::string> createArgs(const std::vector<std::string>& extra) {
    // The counter goes up before it is used, so the first command line asks for ng-1. Afterwards
    // made_ still holds that number, and a test can rebuild the name from it. Platform and preset
    // are part of every command line, so each create request carries template.resources.
    return concat({"mk8s", "node-group", "create", "--parent-id", kCluster, "--name", "ng-" + std::to_string(++made_),
                   "--template-resources-platform", "cpu-d3", "--template-resources-preset", "4vcpu-16gb"},
                  extra);
  }

  // Adds a node group and returns its ID. Other tests rely on its values: the editor script looks
  // for the name ng-old, and the update test resets max_pods, which starts at 32. Repeated calls
  // use the same name, so tests tell the node groups apart by ID.
  std::string addNodeGroup() {
    return add("tarvix.mk8s.v1.NodeGroup",
               R"({"metadata":{"parent_id":")" + std::string(kCluster) +
                   R"(","name":"ng-old","labels":{"team":"a"}},"spec":{"fixed_node_count":"2","template":)"
                   R"({"resources":{"platform":"cpu-d3","preset":"4vcpu-16gb"},"max_pods":"32"}}})");
  }

  // Every preflight check answers with the JSON result; an empty text makes
  // the service lack the check.
  void answerPreflight(const std::string& result) {
    if (!result.empty()) {
      answer(kPreflight, result);
      return;
    }
    // UNIMPLEMENTED is the gRPC status for a method that the server does not have. The create
    // command has to go on without the check then, instead of failing.
    cloud_->SetHandler(kPreflight, [](const google::protobuf::Message&, google::protobuf::Message&) {
      return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no preflight here");
    });
  }

  // Google Test builds a new fixture object for each test, so the numbering starts again at ng-1
  // every time.
  int made_ = 0;
};

// The specification flags become the spec of the create request: oneof
// members, presence switches, enum names in any case, held values.
TEST_F(Mk8sNodeGroupE2E, CreateBuildsTheSpecFromFlags) {
  // The part of the spec that comes from the fixed flags of createArgs, kept out of the cases and
  // added to each expected spec.
  const json resources = json::parse(R"({"platform":"cpu-d3","preset":"4vcpu-16gb"})");
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantSpec;  // "template" gets the resources added
  };
  // Presence matters in these cases. An initial count of 0 is sent, because a flag that was given
  // counts even with a default value. --template-preemptible=false adds nothing, while the
  // passthrough flag given false still sends passthrough_group: there the flag is a plain field
  // inside the message, and its false is left out of the JSON. Counts are quoted because
  // protobuf's JSON form writes 64-bit integers as strings, and a drain timeout of 10m becomes
  // "600s" since durations are written in seconds.
  const std::vector<Case> cases = {
      {"fixed size", {"--fixed-node-count", "2"}, R"({"fixed_node_count":"2","template":{}})"},
      {"autoscaling bounds", {"--autoscaling-min-node-count", "1", "--autoscaling-max-node-count", "3"},
       R"({"autoscaling":{"min_node_count":"1","max_node_count":"3"},"template":{}})"},
      {"an initial count of 0 is sent", {"--autoscaling-initial-node-count", "0"},
       R"({"autoscaling":{"initial_node_count":"0"},"template":{}})"},
      {"preemptible", {"--template-preemptible"}, R"({"template":{"preemptible":{}}})"},
      {"preemptible given false", {"--template-preemptible=false"}, R"({"template":{}})"},
      {"on demand", {"--template-on-demand"}, R"({"template":{"on_demand":{}}})"},
      {"boot disk type in any case", {"--template-boot-disk-type", " NETWORK_HDD "},
       R"({"template":{"boot_disk":{"type":"NETWORK_HDD"}}})"},
      {"boot disk size", {"--template-boot-disk-size-gibibytes", "128"},
       R"({"template":{"boot_disk":{"size_gibibytes":"128"}}})"},
      {"passthrough request given false is still sent", {"--template-local-disks-passthrough-group-requested=false"},
       R"({"template":{"local_disks":{"passthrough_group":{}}}})"},
      {"empty repair list keeps the message", {"--auto-repair-conditions", "[]"},
       R"({"auto_repair":{},"template":{}})"},
      {"strategy", {"--strategy-drain-timeout", "10m", "--strategy-max-surge-count", "2"},
       R"({"strategy":{"max_surge":{"count":"2"},"drain_timeout":"600s"},"template":{}})"},
      {"taints with JSON names and enum case",
       {"--template-taints", R"([{"key":"gpu","value":"yes","effect":"no_schedule"}])"},
       R"({"template":{"taints":[{"key":"gpu","value":"yes","effect":"NO_SCHEDULE"}]}})"},
  };
  for (const auto& c : cases) {
    cloud_->ClearJournal();
    // --no-preflight-check leaves the check out, so this test needs no scripted answer for it.
    auto r = run(createArgs(concat(c.flags, {"--no-preflight-check", "--format", "json"})));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kCreate);
    json want = json::parse(c.wantSpec);
    // Every expected spec has a template object, if only an empty one, for the resources to go
    // into.
    want["template"]["resources"] = resources;
    EXPECT_EQ(sent["spec"], want) << c.name << ": " << sent["spec"].dump();
    // createArgs ran once in this pass, so made_ is the number in the name just sent.
    const std::string name = "ng-" + std::to_string(made_);
    EXPECT_EQ(sent["metadata"], json::parse(R"({"parent_id":")" + std::string(kCluster) + R"(","name":")" + name + "\"}"))
        << c.name;
    EXPECT_EQ(json::parse(r.out, nullptr, false)["metadata"]["name"], name) << c.name << ": the node group read back";
  }
}

// Each of these command lines is refused with exit code 2 before a request leaves the client.
TEST_F(Mk8sNodeGroupE2E, CreateRefusals) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string err;
    int exitCode;
  };
  // The oneof rule counts the flags that were given, not their values, so
  // --template-on-demand=false still collides with another pricing switch. In the messages about
  // preflight flags the first bracket keeps the order of the group and the second lists the given
  // flags by name: --no-preflight-check --dry-run is reported as [dry-run no-preflight-check]. For
  // an unknown disk type the message lists the accepted names.
  const Case cases[] = {
      {"fixed and autoscaling", {"--fixed-node-count", "3", "--autoscaling-max-node-count", "5"},
       "only one field from oneOf can be set", 2},
      {"two boot disk sizes", {"--template-boot-disk-size-gibibytes", "64", "--template-boot-disk-size-bytes", "1"},
       "only one field from oneOf can be set", 2},
      {"a pricing switch given false still counts", {"--template-on-demand=false", "--template-follows-spot-price"},
       "only one field from oneOf can be set", 2},
      {"unknown disk type", {"--template-boot-disk-type", "ssd"},
       "unspecified|network_ssd|network_hdd|network_ssd_io_m3|network_ssd_non_replicated", 2},
      {"bad JSON list", {"--template-filesystems", "[{"}, "read protojson from --template-filesystems", 2},
      {"two preflight options", {"--no-preflight-check", "--dry-run"},
       "Error: if any flags in the group [no-preflight-check dry-run auto-approve] are set none of the others can "
       "be; [dry-run no-preflight-check] were all set\n",
       2},
      {"dry run and auto-approve", {"--dry-run", "--auto-approve"},
       "Error: if any flags in the group [no-preflight-check dry-run auto-approve] are set none of the others can "
       "be; [auto-approve dry-run] were all set\n",
       2},
  };
  for (const Case& c : cases) {
    auto r = run(createArgs(c.flags));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.err)) << c.name << ": " << r.err;
  }
  // One check after the loop is enough: no case may send anything, so the journal must still be
  // empty.
  EXPECT_TRUE(cloud_->Calls().empty()) << "nothing is sent";
}

// The preflight step of create: the check carries the create's metadata and
// spec with the CREATE context, its findings are shown, and its outcome
// decides whether Create follows.
TEST_F(Mk8sNodeGroupE2E, CreateRunsThePreflightCheck) {
  // One diagnostic with every part filled in. It is shown as the severity, the summary and the
  // path in brackets, with the details on a line of their own.
  const std::string warning =
      R"({"diagnostics":[{"severity":"WARNING","summary":"Nodes restart","path":"spec.template","details":"one by one"}]})";
  // checked and created tell which of the two calls must reach the cloud. They are separate
  // because a dry run checks without creating, and --no-preflight-check creates without checking.
  struct Case {
    std::string name;
    std::string result;  // the check's answer; empty: the service has no check
    std::vector<std::string> flags;
    int exitCode;
    bool checked;
    bool created;
    std::vector<std::string> errHas;
    std::string outHas;  // the printed result of a dry run; empty: no output
  };
  // Only an ERROR diagnostic stops the create, with exit code 3; a WARNING is shown and the create
  // goes on. A required approval does not block either when there is no terminal: the long warning
  // is printed, and --auto-approve silences it. A service without the check counts as checked,
  // because the call is made and answered with UNIMPLEMENTED; a dry run then has no result to
  // print and leaves the output empty.
  const std::vector<Case> cases = {
      {"warning shown, then created", warning, {}, 0, true, true, {"Warning: Nodes restart (spec.template)\none by one"},
       "\"name\": \"ng-"},
      {"dry run prints the result", warning, {"--dry-run"}, 0, true, false, {"Warning: Nodes restart"},
       "Nodes restart"},
      {"error diagnostic", R"({"diagnostics":[{"severity":"ERROR","summary":"No quota"}]})", {}, 3, true, false,
       {"Error: No quota", "preflight check failed"}, ""},
      {"approval without a terminal proceeds", R"({"requires_user_approval":true})", {}, 0, true, true,
       {kApprovalWarning}, "\"name\": \"ng-"},
      {"auto approve", R"({"requires_user_approval":true})", {"--auto-approve"}, 0, true, true, {}, "\"name\""},
      {"no check wanted", warning, {"--no-preflight-check"}, 0, false, true, {}, "\"name\""},
      {"service without the check", "", {}, 0, true, true, {}, "\"name\""},
      {"dry run without the check", "", {"--dry-run"}, 0, true, false, {}, ""},
  };
  for (const auto& c : cases) {
    // The counts below are exact, so calls of the case before must be gone.
    cloud_->ClearJournal();
    // Replaces the answer of the case before, which is how the last two cases come to a service
    // without the check.
    answerPreflight(c.result);
    auto r = run(createArgs(concat(c.flags, {"--fixed-node-count", "1", "--format", "json"})));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(cloud_->CallsTo(kPreflight).size(), c.checked ? 1u : 0u) << c.name;
    EXPECT_EQ(cloud_->CallsTo(kCreate).size(), c.created ? 1u : 0u) << c.name;
    for (const auto& part : c.errHas) EXPECT_TRUE(contains(r.err, part)) << c.name << ": " << r.err;
    // The approval warning must not appear when the service gave no result or when the user
    // approved in advance.
    if (c.result.empty() || c.flags == std::vector<std::string>{"--auto-approve"}) {
      EXPECT_FALSE(contains(r.err, "Warning: The preflight")) << c.name << ": " << r.err;
    }
    // Here an empty outHas is a demand for no output at all, not a check left out.
    if (c.outHas.empty()) {
      EXPECT_EQ(r.out, "") << c.name;
    } else {
      EXPECT_TRUE(contains(r.out, c.outHas)) << c.name << ": " << r.out;
    }
    // The comparison below needs both requests, so it covers just the cases that check and create.
    if (!c.checked || !c.created) continue;
    json check = lastRequest(kPreflight);
    json create = lastRequest(kCreate);
    EXPECT_EQ(check["context"], json::parse(R"({"action":"CREATE","tool":"cli"})")) << c.name;
    // The check must judge the very node group that is created: metadata and spec have to be equal
    // in both requests.
    EXPECT_EQ(check["metadata"], create["metadata"]) << c.name;
    EXPECT_EQ(check["spec"], create["spec"]) << c.name;
  }
}

// The preflight step of update: the UPDATE context, the node group's
// metadata as the update has it (no parent filled from the profile), the
// reset mask on the check, and the refusal of changes that need re-creation.
TEST_F(Mk8sNodeGroupE2E, UpdateRunsThePreflightCheck) {
  // Every case runs the check exactly once; updated tells whether the Update call follows it.
  struct Case {
    std::string name;
    std::string result;
    std::vector<std::string> flags;
    int exitCode;
    bool updated;
    std::string errHas;
  };
  // An empty result {} lets the update through. A path in paths_require_recreate stops it with
  // exit code 3, and the message repeats that path.
  const Case cases[] = {
      {"clean check", "{}", {}, 0, true, ""},
      {"dry run", "{}", {"--dry-run"}, 0, false, ""},
      {"re-creation needed", R"({"paths_require_recreate":"spec.template.resources"})", {}, 3, false,
       "cannot update the resource: recreation is required for spec.template.resources"},
  };
  for (const Case& c : cases) {
    const std::string id = addNodeGroup();
    answerPreflight(c.result);
    // The stored node group has max_pods 32. Zero is the field's default value, so the request
    // alone could not tell "set to 0" from "not given"; the reset mask has to name the field.
    auto r = run(concat({"mk8s", "node-group", "update", id, "--template-max-pods", "0"}, c.flags));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ": " << r.err;
    EXPECT_EQ(cloud_->CallsTo(kUpdate).size(), c.updated ? 1u : 0u) << c.name;
    auto checks = cloud_->CallsTo(kPreflight);
    ASSERT_EQ(checks.size(), 1u) << c.name;
    json check = json::parse(checks[0].requestJSON);
    EXPECT_EQ(check["context"], json::parse(R"({"action":"UPDATE","tool":"cli"})")) << c.name;
    // Compares the whole metadata: the ID is there and nothing else, neither a name nor a parent.
    EXPECT_EQ(check["metadata"], json::parse(R"({"id":")" + id + R"("})")) << c.name << ": " << check.dump();
    // The check gets the same mask as the update, or it would judge a different change from the
    // one that is made.
    EXPECT_EQ(checks[0].Value("x-resetmask"), "spec.template.max_pods") << c.name;
    if (c.updated) EXPECT_EQ(lastResetMask(kUpdate), "spec.template.max_pods") << c.name;
  }
  // The nvlink group cannot change after creation.
  auto r = run({"mk8s", "node-group", "update", "mk8snodegroup-x", "--template-nvlink-nvl-instance-group-id", "g"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
}

// Two preflight flags are refused by the command line before anything is
// sent, on update and edit as on create, as the labels pairs of update are.
TEST_F(Mk8sNodeGroupE2E, UpdateAndEditRefuseTwoPreflightFlags) {
  // The start shared by the messages; each case adds the flags that were given, listed by name.
  // --dry-run --auto-approve is reported as [auto-approve dry-run].
  const std::string conflict =
      "Error: if any flags in the group [no-preflight-check dry-run auto-approve] are set none of the others can be; ";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {"update", {"update", "mk8snodegroup-x", "--auto-approve", "--no-preflight-check"}, 2,
       conflict + "[auto-approve no-preflight-check] were all set\n"},
      {"edit", {"edit", "mk8snodegroup-x", "--dry-run", "--auto-approve"}, 2,
       conflict + "[auto-approve dry-run] were all set\n"},
      {"update with labels and labels-add", {"update", "mk8snodegroup-x", "--labels", "a=b", "--labels-add", "c=d"}, 2,
       "if any flags in the group [labels labels-add] are set none of the others can be; [labels labels-add] were "
       "all set"},
  };
  for (const Case& c : cases) {
    // The check below wants no call of any method, so the journal starts empty for each case.
    cloud_->ClearJournal();
    auto r = run(concat({"mk8s", "node-group"}, c.args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.err)) << c.name << ": " << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name << ": nothing is sent";
  }
}

// Edit runs the editor on the node group, checks the edited node group with
// the server and sends it after the diff is confirmed.
TEST_F(Mk8sNodeGroupE2E, EditWithAScriptedEditor) {
  // Stands in for a person at an editor: it renames the node group in the file given as its first
  // argument. Mode 0700 makes the script executable. The pattern relies on the edited text holding
  // the line "name: ng-old"; if it did not, sed would change nothing and the checks for ng-new
  // would fail.
  const std::string editor =
      writeFile("editor.sh", "#!/bin/sh\nsed -i 's/name: ng-old/name: ng-new/' \"$1\"\n", 0700);
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    int exitCode;
    bool updated;
    std::string errHas;
  };
  // A dry run sends no update but tells where the edited text was stored.
  const Case cases[] = {
      {"confirmed", {}, 0, true, ""},
      {"dry run keeps a copy", {"--dry-run"}, 0, false, "A copy of your changes has been stored to"},
  };
  for (const Case& c : cases) {
    // Each case starts from a node group that still has the old name, since the script finds
    // nothing to change in a renamed one.
    const std::string id = addNodeGroup();
    answerPreflight(R"({"diagnostics":[{"severity":"WARNING","summary":"Rename only"}]})");
    // The "y" on standard input confirms the diff, and TARVIX_EDITOR makes the command run the
    // script.
    auto r = run(concat({"mk8s", "node-group", "edit", id}, c.flags), "y\n", {{"TARVIX_EDITOR", editor}});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "Warning: Rename only")) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ": " << r.err;
    EXPECT_EQ(cloud_->CallsTo(kUpdate).size(), c.updated ? 1u : 0u) << c.name;
    json check = lastRequest(kPreflight);
    EXPECT_EQ(check["context"]["action"], "UPDATE") << c.name;
    // Unlike the check of update, which carries only the ID in its metadata, the check of edit
    // carries the edited node group's name and parent. The new name shows that the check runs
    // after the editor.
    EXPECT_EQ(check["metadata"]["name"], "ng-new") << c.name;
    EXPECT_EQ(check["metadata"]["parent_id"], kCluster) << c.name;
    if (c.updated) {
      EXPECT_EQ(lastRequest(kUpdate)["metadata"]["name"], "ng-new") << c.name;
      EXPECT_TRUE(contains(r.out, "ng-new")) << c.name << ": the node group read back: " << r.out;
    }
  }
}

// Run as a command of its own, the check reports and does not decide: the ERROR diagnostic that
// makes a create end with 3 leaves the exit code at 0 here.
TEST_F(Mk8sNodeGroupE2E, PreflightCheckCommand) {
  answer(kPreflight, R"({"diagnostics":[{"severity":"ERROR","summary":"Too big"}],"requires_user_approval":true})");
  auto r = run({"mk8s", "node-group", "preflight-check", "mk8snodegroup-e00a", "--context-action", "update",
                "--template-max-pods", "64", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << "the findings are only printed: " << r.err;
  EXPECT_TRUE(contains(r.out, "Too big")) << r.out;
  json sent = lastRequest(kPreflight);
  // The action is accepted in lower case and sent as the enum name. The context has no tool entry,
  // which the checks made by create and update do carry.
  EXPECT_EQ(sent["context"], json::parse(R"({"action":"UPDATE"})")) << sent.dump();
  EXPECT_EQ(sent["metadata"]["id"], "mk8snodegroup-e00a") << sent.dump();
  EXPECT_EQ(sent["spec"], json::parse(R"({"template":{"max_pods":"64"}})")) << sent.dump();

  // The first half left a call in the journal; the refusal below must leave none.
  cloud_->ClearJournal();
  auto mismatch = run({"mk8s", "node-group", "preflight-check", "mk8snodegroup-e00a", "--id", "mk8snodegroup-e00b"});
  EXPECT_EQ(mismatch.exitCode, 3) << mismatch.err;
  EXPECT_TRUE(contains(mismatch.err, "ids from positional arguments and from flag are different")) << mismatch.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The check of a node group fills an empty metadata.parent_id only with a
// cluster ID, as its client does: a profile whose parent is a project sends
// the request as the command line gave it.
TEST_F(Mk8sNodeGroupE2E, PreflightCheckFillsOnlyAClusterParent) {
  // want is the whole expected request, so a parent filled in by mistake shows up as an extra
  // member.
  struct Case {
    std::string name;
    std::string profileParent;
    json want;
  };
  // The first case expects an empty request: the project ID from the profile must not end up as a
  // node group's parent. The second profile holds a cluster ID, which is filled in.
  const Case cases[] = {
      {"a project parent", "project-e00test", json::object()},
      {"a cluster parent", "mk8scluster-e00prof", json::parse(R"({"metadata":{"parent_id":"mk8scluster-e00prof"}})")},
  };
  answer(kPreflight, "{}");
  for (const Case& c : cases) {
    // Writes the profile anew before each run, so the two cases differ in the parent alone.
    writeFile(".tarvix/config.yaml",
              "profiles:\n  dev:\n    auth-type: federation\n    parent-id: " + c.profileParent + "\n");
    cloud_->ClearJournal();
    auto r = run({"mk8s", "node-group", "preflight-check", "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(lastRequest(kPreflight), c.want) << c.name;
  }
}

// The infra version is chosen by the presence of an empty message, so the switch decides whether
// the member is there, not what it holds.
TEST_F(Mk8sNodeGroupE2E, UpgradeSelectsTheLatestInfraVersion) {
  struct Case {
    std::string name;
    std::vector<std::string> extra;
    bool member;
  };
  // In the second case a JSON document given as an argument sets the member and the flag given
  // false takes it out again, so a flag wins over the document.
  const Case cases[] = {
      {"switch", {"--latest-infra-version"}, true},
      {"switch false over a document", {R"({"latest_infra_version":{}})", "--latest-infra-version=false"}, false},
  };
  for (const Case& c : cases) {
    const std::string id = addNodeGroup();
    auto r = run(concat({"mk8s", "node-group", "upgrade", id, "--format", "json"}, c.extra));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kUpgrade);
    EXPECT_EQ(sent["id"], id) << c.name;
    // Asks for the member's presence, because its value is an empty object either way.
    EXPECT_EQ(sent.contains("latest_infra_version"), c.member) << c.name << ": " << sent.dump();
    EXPECT_EQ(json::parse(r.out, nullptr, false)["metadata"]["id"], id) << c.name << ": the node group read back";
  }
}

// A node group's parent is a cluster, so get-by-name takes no region: the
// input structure that help shows follows the flags, while the JSON Schema
// of the body still describes the field.
TEST_F(Mk8sNodeGroupE2E, GetByNameWithoutRegion) {
  auto help = run({"mk8s", "node-group", "get-by-name", "--help", "--format", "json"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  auto doc = json::parse(help.out);
  std::vector<std::string> children;
  // The parsed help is kept in doc because items() refers into it during the loop. JSON objects
  // are walked in key order, so the names come out sorted and can be compared with a fixed list.
  for (const auto& [name, node] : doc["input_schema"]["children"].items()) children.push_back(name);
  EXPECT_EQ(children, (std::vector<std::string>{"name", "parent_id"})) << help.out;
  auto flags = run({"mk8s", "node-group", "get-by-name", "--region", "eu-north1"});
  EXPECT_NE(flags.exitCode, 0);

  auto schema = run({"mk8s", "node-group", "get-by-name", "--schema", "--format", "json"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  // The suppressed flag does not touch the schema: the region stays a property of the request
  // body.
  EXPECT_TRUE(json::parse(schema.out)["properties"].contains("region")) << schema.out;
}

// The check's body description adds what a check's inputs need; a create's
// does not.
TEST_F(Mk8sNodeGroupE2E, PreflightCheckSchemaDescription) {
  // The two sentences are compared word for word, so a change to the wording in the command has to
  // be repeated here.
  const std::string identifiers = "Supply required identifiers in the body or on the command line, where supported.";
  const std::string inputs = "The required preflight inputs depend on the action.";
  auto check = run({"mk8s", "node-group", "preflight-check", "--schema", "--format", "json"});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  const std::string text = json::parse(check.out)["description"];
  // Pins the order as well: the sentence on identifiers comes first and the one on inputs ends the
  // text, with a single space between them.
  EXPECT_TRUE(text.ends_with(" " + identifiers + " " + inputs)) << text;
  auto create = run({"mk8s", "node-group", "create", "--schema", "--format", "json"});
  ASSERT_EQ(create.exitCode, 0) << create.err;
  const std::string createText = json::parse(create.out)["description"];
  // Only the second sentence is ruled out for create; the test says nothing about the first.
  EXPECT_EQ(createText.find(inputs), std::string::npos) << createText;
}

// The two flags become the whole request, and the nested answer is printed with its field names
// unchanged.
TEST_F(Mk8sNodeGroupE2E, CompatibilityMatrix) {
  answer(kMatrix, R"({"versions":[{"kubernetes_version":"1.35","items":[{"os":"ubuntu24.04",)"
                  R"("drivers_preset":"cuda13.0","compatible_platforms":["gpu-h200-sxm"]}]}]})");
  auto r = run({"mk8s", "node-group", "get-compatibility-matrix", "--cluster-kubernetes-version", "1.35",
                "--platform", "gpu-h200-sxm", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kMatrix), json::parse(R"({"cluster_kubernetes_version":"1.35","platform":"gpu-h200-sxm"})"));
  EXPECT_EQ(json::parse(r.out)["versions"][0]["items"][0]["drivers_preset"], "cuda13.0") << r.out;
}

TEST_F(Mk8sNodeGroupE2E, NodeImageVersionSearchPages) {
  // Two pages with one item each, scripted once for both cases. The second case asks without a
  // token and so starts at the first page again.
  answerPages(kSearch, {R"({"items":[{"name":"80"}],"next_page_token":"p2"})", R"({"items":[{"name":"79"}]})"});
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    size_t calls;
    size_t items;
    bool nextToken;
    std::string pageSize;  // as sent on every call; empty: not sent
  };
  // With --all the command makes two calls, joins two items, drops the token and does not send the
  // given page size. Without it there is one call with the page size of 1, and the token stays in
  // the output so that the user can go on from there.
  const Case cases[] = {
      {"all pages", {"--all", "--page-size", "1"}, 2, 2, false, ""},
      {"one page", {"--page-size", "1"}, 1, 1, true, "1"},
  };
  for (const Case& c : cases) {
    // The number of calls is compared exactly, so those of the case before have to go.
    cloud_->ClearJournal();
    auto r = run(concat({"mk8s", "node-image-version", "search", "--region", "eu-north1", "--os", "ubuntu24.04",
                         "--format", "json"},
                        c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json out = json::parse(r.out, nullptr, false);
    EXPECT_EQ(out["items"].size(), c.items) << c.name << ": " << r.out;
    EXPECT_EQ(out.contains("next_page_token"), c.nextToken) << c.name;
    auto sent = requests(kSearch);
    ASSERT_EQ(sent.size(), c.calls) << c.name;
    // The filters must be on every call: a second page asked for without the region or the OS
    // would come from a different search.
    for (const auto& s : sent) {
      EXPECT_EQ(s["region"], "eu-north1") << c.name;
      EXPECT_EQ(s["os"], "ubuntu24.04") << c.name;
      // A page size that was not sent is read as an empty text, so one comparison serves both
      // cases.
      EXPECT_EQ(s.contains("page_size") ? s["page_size"].get<std::string>() : "", c.pageSize) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvix::mk8s_node_group_e2e
