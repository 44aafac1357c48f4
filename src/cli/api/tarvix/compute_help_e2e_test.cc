// The help of the compute commands: the group listings, the texts and flag
// order of a few method commands, and the old help template, from the real
// binary in an isolated home and from the service groups built in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "cli/api/engine/builder.h"
#include "cli/api/e2e/e2e_testing.h"
#include "cli/api/engine/register.h"
#include "cli/api/tarvix/compute/v1/tables.h"
#include "cli/usage/annotations.h"
#include "testing/process/process.h"

namespace tarvix {
namespace {

using testing::ProcessResult;

// Gives each test its own temporary home directory and a way to run the real binary in it.
// GoogleTest builds a fresh fixture for each test, so no state written under one home is seen by
// another test. TearDown still runs after a failed ASSERT, which only returns from the test body,
// so the directory is removed then too.
class ComputeHelpE2E : public ::testing::Test {
 protected:
  void SetUp() override { home_ = testing::MakeTempDir(); }
  void TearDown() override { testing::RemoveAll(home_); }

  // Takes both arguments by value, so a caller can pass a const case's list and keep it intact
  // while this copy is moved into the options. It only returns the result; checking the exit code
  // is up to the caller.
  ProcessResult run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    testing::ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = testing::IsolatedEnv(home_);
    // The extras go in after the isolated environment, so an extra with the same name replaces the
    // isolated value. Filling them in first would lose them all when the environment is assigned.
    for (auto& [k, v] : extra) opts.env[k] = v;
    return testing::RunProcess(testing::TarvixBinary(), opts);
  }

  std::string home_;
};

// The long names of a command's proto flags, in the order it keeps them.
std::vector<std::string> flagOrder(command::Command& cmd) {
  std::vector<std::string> names;
  cmd.LocalFlags().VisitAll([&](const command::FlagPtr& f) {
    // Only the presence of the annotation key counts, not its value. A flag without it is left
    // out, so the expected lists need to name just the flags that come from the proto.
    if (f->annotations.count(engine::kGeneratedFromProto)) names.push_back(f->name);
  });
  return names;
}

// Searches one level of the group for an exact name and returns null when there is none, so
// callers assert on the result before using it. The pointer is borrowed from the group and is
// valid only while the group lives.
command::Command* child(command::Command& group, const std::string& name) {
  for (const auto& c : group.Commands()) {
    if (c->Name() == name) return c.get();
  }
  return nullptr;
}

TEST_F(ComputeHelpE2E, GroupsListTheirChildrenByName) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> mustList;
    std::vector<std::string> mustNotList;
  };
  // Names are compared as whole list entries, not as substrings. In the "maintenance v1" case
  // "get-by-instance" must be listed while "get" must not, and the first doesn't count as the
  // second. The two maintenance cases also pin how the API versions differ: "get-by-instance" is
  // required without a version and forbidden under v2.
  const Case cases[] = {
      {"compute",
       {"compute", "--help"},
       {"disk", "disk-snapshot", "filesystem", "gpu-cluster", "image", "instance", "maintenance", "node",
        "nvl-instance-group", "platform"},
       {}},
      {"instance",
       {"compute", "instance", "--help"},
       {"batch-get", "create", "delete", "get", "get-by-name", "list", "list-instances-by-nvl-instance-group",
        "list-operations-by-parent", "start", "stop", "update"},
       {"list-aggregated"}},
      {"v1 instance", {"compute", "v1", "instance", "--help"}, {"get", "list", "start", "stop"}, {"list-aggregated"}},
      {"maintenance v1", {"compute", "maintenance", "--help"}, {"get-by-instance", "list-active"},
       {"list-active-aggregated", "get", "list-by-resource"}},
      {"maintenance v2",
       {"compute", "v2", "maintenance", "--help"},
       {"get", "get-by-resource", "list", "list-active", "list-active-by-resource", "list-by-resource"},
       {"get-by-instance"}},
      {"platform", {"compute", "platform", "--help"}, {"get-by-name", "list"}, {"list-aggregated"}},
      {"node", {"compute", "node", "--help"}, {"set-unhealthy"}, {}},
      {"gpu-cluster",
       {"compute", "gpu-cluster", "--help"},
       {"create", "delete", "get", "get-by-name", "list", "list-operations-by-parent", "update"},
       {"list-aggregated", "start", "stop"}},
      {"nvl-instance-group",
       {"compute", "nvl-instance-group", "--help"},
       {"create", "delete", "get", "get-by-name", "list", "update"},
       {"list-aggregated"}},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    // ASSERT ends the whole test at the first command that fails, since its output would make the
    // later checks meaningless. The EXPECT checks below let the remaining names and cases go on.
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    auto names = listedCommands(r.out);
    // The order is plain byte order, where a prefix comes before its longer forms: "disk" before
    // "disk-snapshot", "get" before "get-by-name". An empty list also counts as sorted, so it is
    // the mustList check that catches a listing with no commands.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << c.name << ":\n" << r.out;
    for (const auto& n : c.mustList) {
      EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << c.name << " lacks " << n << "\n" << r.out;
    }
    for (const auto& n : c.mustNotList) {
      EXPECT_EQ(std::find(names.begin(), names.end(), n), names.end()) << c.name << " lists " << n;
    }
  }
}

TEST_F(ComputeHelpE2E, ServiceGroupShorts) {
  const std::string v2 =
      "Manages maintenance events for NVL instance groups through API v2.\n"
      "Use tarvix.compute.v1.MaintenanceService for individual instance maintenance.\n"
      "Both APIs use the computemaintenance resource type, but each returns only its own events.\n"
      "API v2 does not create or return individual instance maintenance events.";
  // Checks the expected text itself before it is compared with the binary's output. The four lines
  // are 66, 77, 89 and 72 bytes, and the three newlines between them bring the sum to 307.
  ASSERT_EQ(v2.size(), 307u);
  auto r = run({"compute", "v2", "maintenance", "--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Title, description, blank line and COMMANDS heading are searched as one string, so extra text
  // or a missing line between them fails the test.
  EXPECT_NE(plain(r.out).find("tarvix compute v2 maintenance\n" + v2 + "\n\nCOMMANDS"), std::string::npos) << r.out;

  auto nvl = run({"compute", "nvl-instance-group", "--help"});
  EXPECT_NE(plain(nvl.out).find("tarvix compute nvl-instance-group\nService for managing NVLink InstanceGroups.\n\n"),
            std::string::npos)
      << nvl.out;
  // These groups carry no description: the title must be followed directly by the blank line and
  // the COMMANDS heading. A description added to one of them would break the match.
  for (const char* group : {"gpu-cluster", "instance", "maintenance", "node", "platform"}) {
    auto g = run({"compute", group, "--help"});
    EXPECT_NE(plain(g.out).find("tarvix compute " + std::string(group) + "\n\nCOMMANDS"), std::string::npos)
        << group << " has no Short:\n" << g.out;
  }
}

TEST_F(ComputeHelpE2E, MethodCommands) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> pieces;  // texts the help holds, lines trimmed
  };
  // Each piece is looked up on its own, so the order of pieces isn't checked, but the lines inside
  // one piece must be adjacent. For example "tarvix compute instance get [id]\n--id\n" needs the
  // usage line to be followed at once by a line that holds only the flag name.
  const Case cases[] = {
      {"instance get",
       {"compute", "instance", "get", "--help"},
       {"tarvix compute instance get\nRetrieves detailed information about a specific VM instance by its ID.\n\n",
        "tarvix compute instance get [id]\n--id\n", "Get a VM\n\ntarvix compute instance get --id computeinstance-***\n",
        "Get a VM state\n", "Save the public IP allocation ID\n"}},
      {"instance create",
       {"compute", "instance", "create", "--help"},
       {"tarvix compute instance create\nCreates a new VM instance based on the provided specification.\n"
        "For details, see https://docs.tarvix.cloud/compute/virtual-machines/manage.\n\n",
        "Create a VM without an additional disk\n", "Create a VM from a file via stdin\n",
        "Create a VM in a GPU cluster\n", "--network-interfaces (json array) [required]\nList of network interfaces attached to the instance.\n"}},
      {"gpu-cluster create",
       {"compute", "gpu-cluster", "create", "--help"},
       {"tarvix compute gpu-cluster create\nCreates a new GPU Cluster.\n"
        "For details, see https://docs.tarvix.cloud/compute/clusters/gpu#create-cluster.\n\n",
        "Create a GPU cluster\n\ntarvix compute gpu-cluster create \\\n--name <GPU_cluster_name> \\\n"
        "--infiniband-fabric <fabric>\n",
        "Create a GPU cluster and save its ID\n\nexport GPU_CLUSTER_ID=$(tarvix compute gpu-cluster create \\\n"
        "--name gpu-cluster-name \\\n--infiniband-fabric fabric-3 \\\n--format json | jq -r \".metadata.id\")\n",
        "The identifier of the physical InfiniBand fabric to connect GPU instances to.\n"
        "For details, see https://docs.tarvix.cloud/compute/clusters/gpu#fabrics.\n"}},
      {"platform list",
       {"compute", "platform", "list", "--help"},
       {"tarvix compute platform list\nLists all compute platforms within the specified parent.\n\n",
        "List platforms\n\ntarvix compute platform list --parent-id <project_ID>\n"}},
      {"v2 maintenance get",
       {"compute", "v2", "maintenance", "get", "--help"},
       {"Returns an NVL instance group maintenance event by its v2 event ID.\n"
        "Returns NOT_FOUND for v1 event IDs. Use tarvix.compute.v1.MaintenanceService.Get for those events.\n",
        "tarvix compute v2 maintenance get [id]\n"}},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    const std::string text = plain(r.out);
    for (const auto& p : c.pieces) EXPECT_NE(text.find(p), std::string::npos) << c.name << " lacks\n" << p << "\nin\n" << text;
  }
  // The counterpart to the pieces above that hold examples: the help for this command must not
  // contain an EXAMPLES heading at all.
  auto byName = run({"compute", "platform", "get-by-name", "--help"});
  EXPECT_EQ(plain(byName.out).find("EXAMPLES"), std::string::npos) << byName.out;
}

// Builds the groups in process, because the order is read from the flag set and not from rendered
// help.
TEST_F(ComputeHelpE2E, LocalFlagOrder) {
  // Both groups stay in locals until the test ends, since the cases below keep raw pointers into
  // them.
  auto instance = engine::BuildServiceGroup(
      std::make_shared<const engine::ServiceTable>(api::compute::v1::InstanceService()));
  auto platform = engine::BuildServiceGroup(
      std::make_shared<const engine::ServiceTable>(api::compute::v1::PlatformService()));
  struct Case {
    const char* name;
    command::Command* group;
    std::string command;
    std::vector<std::string> want;
  };
  // The order belongs to each command and is neither alphabetical nor shared: "instance list"
  // starts with parent-id, while "platform list" has page-size and page-token before it.
  const Case cases[] = {
      {"instance create",
       instance.get(),
       "create",
       {"parent-id",
        "name",
        "resource-version",
        "labels",
        "region",
        "service-account-id",
        "cloud-init-user-data",
        "stopped",
        "recovery-policy",
        "hostname",
        "nvl-instance-group-id",
        "boot-disk-attach-mode",
        "boot-disk-device-id",
        "boot-disk-existing-disk-id",
        "boot-disk-managed-disk-name",
        "boot-disk-managed-disk-labels",
        "boot-disk-managed-disk-block-size-bytes",
        "boot-disk-managed-disk-type",
        "boot-disk-managed-disk-forbid-deletion",
        "boot-disk-managed-disk-disk-encryption-type",
        "boot-disk-managed-disk-size-bytes",
        "boot-disk-managed-disk-size-kibibytes",
        "boot-disk-managed-disk-size-mebibytes",
        "boot-disk-managed-disk-size-gibibytes",
        "boot-disk-managed-disk-source-image-id",
        "boot-disk-managed-disk-source-image-family-image-family",
        "boot-disk-managed-disk-source-image-family-parent-id",
        "boot-disk-managed-disk-source-snapshot-id",
        "filesystems",
        "gpu-cluster-id",
        "local-disks-passthrough-group-requested",
        "network-interfaces",
        "preemptible-on-preemption",
        "preemptible-priority",
        "reservation-policy-policy",
        "reservation-policy-reservation-ids",
        "resources-platform",
        "resources-preset",
        "secondary-disks",
        "on-demand",
        "follows-spot-price",
        "spot-pricing-policy-id"}},
      {"instance get", instance.get(), "get", {"id"}},
      {"instance list", instance.get(), "list", {"parent-id", "page-size", "page-token", "region"}},
      {"instance start", instance.get(), "start", {"id"}},
      {"platform list", platform.get(), "list", {"page-size", "page-token", "parent-id", "region"}},
  };
  for (const Case& c : cases) {
    command::Command* cmd = child(*c.group, c.command);
    ASSERT_NE(cmd, nullptr) << c.name;
    // Comparing whole vectors makes a missing, an added or a moved flag fail alike, so a change to
    // the generated flags has to be repeated in the list above.
    EXPECT_EQ(flagOrder(*cmd), c.want) << c.name;
  }
}

// Checks the old template twice: first its unrendered text in process, then whether the binary
// uses it, depending on the environment.
TEST_F(ComputeHelpE2E, OldHelpTemplate) {
  auto group = engine::BuildServiceGroup(std::make_shared<const engine::ServiceTable>(
      api::compute::v1::InstanceService()));
  command::Command* get = child(*group, "get");
  ASSERT_NE(get, nullptr);
  // The command is initialised first, then the annotation is resolved, and only then is its text
  // read.
  get->EnsureInit();
  usage::ResolveAnnotation(*get, engine::kHelpOldTemplateAnnotation);
  const std::string tpl = get->annotations[engine::kHelpOldTemplateAnnotation];
  EXPECT_EQ(tpl.size(), 1719u) << tpl;
  // The text is still a template here, with its actions unexpanded. The flag line must sit
  // directly before the exit code section.
  EXPECT_NE(tpl.find("{{end}}  --id <value> (string)\n{{with (. | exitCodesText)}}"), std::string::npos) << tpl;

  struct Case {
    const char* name;
    std::string value;
    bool old;
  };
  // Covers the default and two accepted spellings of the switch, "TRUE" and "1".
  const Case cases[] = {{"unset", "", false}, {"TRUE", "TRUE", true}, {"1", "1", true}};
  for (const Case& c : cases) {
    std::map<std::string, std::string> env;
    // An empty value means the variable isn't added at all, which differs from setting it to an
    // empty string.
    if (!c.value.empty()) env["TARVIX_OLD_HELP"] = c.value;
    auto r = run({"compute", "instance", "get", "--help"}, env);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    // Searches the raw output, because the two leading spaces are part of what marks the old
    // layout and trimmed lines would lose them. Comparing with c.old checks both ways: the line
    // must appear when the switch is on and be absent when it is unset.
    EXPECT_EQ(r.out.find("\n  --id <value> (string)\n") != std::string::npos, c.old) << c.name << ":\n" << r.out;
  }
}

}  // namespace
}  // namespace tarvix
