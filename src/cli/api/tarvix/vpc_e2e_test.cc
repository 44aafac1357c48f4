// End-to-end tests of the networking commands: the real binary against the
// fake cloud, with what the fake received checked in its journal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::vpc_e2e {
namespace {

using nlohmann::json;

// Prefixes of gRPC method paths, to which a test appends the method name: kNetwork + "Get" gives
// the path the journal is searched for. kAlphaOperationGet is already a whole path.
const std::string kNetwork = "/tarvix.vpc.v1.NetworkService/";
const std::string kAllocation = "/tarvix.vpc.v1.AllocationService/";
const std::string kPool = "/tarvix.vpc.v1.PoolService/";
const std::string kSubnet = "/tarvix.vpc.v1.SubnetService/";
const std::string kRoute = "/tarvix.vpc.v1.RouteService/";
const std::string kRule = "/tarvix.vpc.v1.SecurityRuleService/";
const std::string kAlphaAllocation = "/tarvix.vpc.v1alpha1.AllocationService/";
const std::string kAlphaOperationGet = "/tarvix.common.v1alpha1.OperationService/Get";

// The first list is taken by value, so the caller's copy stays as it was while the second is
// appended.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Seeds the fake cloud with resources that the commands under test can then read or update. The
// JSON is glued together from strings without escaping, so names passed in must not hold quotes or
// backslashes.
class VpcE2E : public GeneratedE2E {
 protected:
  // Returns the ID that add gives the network, for use as a command argument. The network sits in
  // the project kE2EProject.
  std::string addNetwork(const std::string& name) {
    return add("tarvix.vpc.v1.Network", R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" +
                                            name + R"("},"spec":{"ipv4_public_pools":{"pools":[{"id":"vpcpool-e00pub"}]}}})");
  }
  std::string addSubnet(const std::string& name) {
    return add("tarvix.vpc.v1.Subnet",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name +
                   R"("},"spec":{"network_id":"vpcnetwork-e00net","ipv4_private_pools":{"pools":[{"cidrs":[{"cidr":"10.0.0.0/24"}]}]}}})");
  }
};

// The area group holds the nine services and the v1alpha1 group; the path
// through v1 stays an alias of the lifted commands.
TEST_F(VpcE2E, TreeAndV1Aliases) {
  auto help = run({"vpc", "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  for (const char* group : {"allocation", "network", "pool", "route", "route-table", "security-group",
                            "security-rule", "subnet", "target-group", "v1alpha1"}) {
    EXPECT_TRUE(contains(help.out, group)) << group << " missing from:\n" << help.out;
  }
  // The same network is read by both paths. Equal output shows that the two agree, and exactly two
  // journal entries under the v1 Get path show that each command made its own call to the same
  // method.
  const std::string id = addNetwork("n1");
  auto lifted = run({"vpc", "network", "get", id, "--format", "json"});
  auto throughV1 = run({"vpc", "v1", "network", "get", id, "--format", "json"});
  ASSERT_EQ(lifted.exitCode, 0) << lifted.err;
  ASSERT_EQ(throughV1.exitCode, 0) << throughV1.err;
  EXPECT_EQ(throughV1.out, lifted.out);
  EXPECT_EQ(cloud_->CallsTo(kNetwork + "Get").size(), 2u);

  // A target group is only read and updated.
  auto group = run({"vpc", "target-group"});
  // Naming the group without a command exits with 0, and its commands are looked for on standard
  // output.
  ASSERT_EQ(group.exitCode, 0) << group.err;
  for (const char* word : {"get", "update", "edit", "operation"}) EXPECT_TRUE(contains(group.out, word)) << word;
  for (const char* missing : {"list", "create", "delete", "get-by-name", "edit-by-name"}) {
    // An absent command must fail as a usage error with exit code 2, rather than fall back to the
    // group's help.
    auto r = run({"vpc", "target-group", missing});
    EXPECT_EQ(r.exitCode, 2) << missing << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "unknown command")) << missing << ": " << r.err;
  }
}

// The older spelling of a flag name with digits works where the flag is,
// and nowhere else; help never shows it.
TEST_F(VpcE2E, OlderDigitNamesAreHiddenAliases) {
  // The older spelling splits the digit off, as in ipv-4, and must fill the same field as the
  // current one: ipv4_private_pools.
  auto created = run({"vpc", "network", "create", "--name", "n2", "--ipv-4-private-pools-pools",
                      R"([{"id":"vpcpool-e00priv"}])", "--async"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  json sent = lastRequest(kNetwork + "Create");
  EXPECT_EQ(sent["spec"], json::parse(R"({"ipv4_private_pools":{"pools":[{"id":"vpcpool-e00priv"}]}})")) << sent.dump();

  const std::string subnet = addSubnet("s-alias");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // The first two cases use the older name where the flag exists. The next two use it on commands
  // without that flag, and the last shows that the alias is sensitive to case.
  const Case cases[] = {
      {{"vpc", "allocation", "create", "--name", "a1", "--ipv-4-public-cidr", "1.2.3.4", "--async"}, 0},
      {{"vpc", "subnet", "update", subnet, "--ipv-4-public-pools-use-network-pools=false", "--async"}, 0},
      {{"vpc", "network", "get", "vpcnetwork-e00n", "--ipv-4-private-pools-pools", "[]"}, 2},
      {{"vpc", "allocation", "update", "vpcallocation-e00a", "--ipv-4-public-cidr", "1.2.3.4"}, 2},
      {{"vpc", "allocation", "create", "--name", "a1", "--IPV-4-public-cidr", "1.2.3.4"}, 2},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << joined(c.args) << ": " << r.err;
    if (c.exitCode == 2) EXPECT_TRUE(contains(r.err, "unknown flag")) << r.err;
  }
  EXPECT_EQ(lastRequest(kAllocation + "Create")["spec"], json::parse(R"({"ipv4_public":{"cidr":"1.2.3.4"}})"));
  // A false value shows up in the request as an empty ipv4_public_pools: the message is there, but
  // the flag's own field is not listed.
  EXPECT_EQ(lastRequest(kSubnet + "Update")["spec"], json::parse(R"({"ipv4_public_pools":{}})"));

  auto help = run({"vpc", "network", "create", "--help"}, "", {{"TARVIX_OLD_HELP", "1"}});
  EXPECT_TRUE(contains(help.out, "--ipv4-private-pools-pools")) << help.out;
  EXPECT_FALSE(contains(help.out, "ipv-4")) << help.out;
}

// Flags of two members of one oneof are refused before anything is sent.
TEST_F(VpcE2E, AllocationOneofConflictsSendNothing) {
  // The conflicts lie at two levels. The first and third pairs mix the private and the public
  // member; the second pair stays within the private member and gives it two sources, a subnet and
  // a pool.
  const std::vector<std::vector<std::string>> conflicts = {
      {"--ipv4-private-subnet-id", "vpcsubnet-e00s", "--ipv4-public-subnet-id", "vpcsubnet-e00s"},
      {"--ipv4-private-subnet-id", "vpcsubnet-e00s", "--ipv4-private-pool-id", "vpcpool-e00p"},
      {"--ipv4-private-cidr", "10.1.2.1", "--ipv4-public-pool-id", "vpcpool-e00p"},
  };
  for (const auto& flags : conflicts) {
    auto r = run(concat({"vpc", "allocation", "create", "--name", "a1"}, flags));
    EXPECT_EQ(r.exitCode, 2) << joined(flags) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "only one field from oneOf can be set")) << r.err;
  }
  auto update = run({"vpc", "allocation", "update", "vpcallocation-e00a", "--ipv4-private-pool-id", "vpcpool-e00p",
                     "--ipv4-public-subnet-id", "vpcsubnet-e00s"});
  EXPECT_EQ(update.exitCode, 2) << update.err;
  // One check covers all four refused commands, so it has to come before the next command, which
  // does make a call.
  EXPECT_TRUE(cloud_->Calls().empty()) << "a refused command calls nothing";

  // One member with only its block: the private member without a source.
  auto cidrOnly = run({"vpc", "allocation", "create", "--name", "a1", "--ipv4-private-cidr", "10.1.2.1", "--async"});
  ASSERT_EQ(cidrOnly.exitCode, 0) << cidrOnly.err;
  EXPECT_EQ(lastRequest(kAllocation + "Create")["spec"], json::parse(R"({"ipv4_private":{"cidr":"10.1.2.1"}})"));
}

// Enum flags take the value's name in any case and with spaces around it, so " ipv6 " is sent as
// IPV6. A number, an unknown name and the unspecified value are refused, with the possible values
// listed.
TEST_F(VpcE2E, PoolEnumFlags) {
  struct Case {
    std::string version;
    int exitCode;
    std::string sent;  // spec.version sent; "" for no call
  };
  const Case cases[] = {
      {"IPv4", 0, "IPV4"},
      {" ipv6 ", 0, "IPV6"},
      {"1", 2, ""},
      {"ipv5", 2, ""},
      {"ip_version_unspecified", 2, ""},
  };
  for (const Case& c : cases) {
    // Without this, the creates of the accepted cases would still be in the journal and the check
    // for no calls would fail on the refused ones.
    cloud_->ClearJournal();
    // The position in the array makes the name unique: the third case gives "p2". This works
    // because c is a reference into cases; with a copy the subtraction would be meaningless.
    const std::string name = "p" + std::to_string(&c - cases);
    auto r = run({"vpc", "pool", "create", "--name", name, "--version", c.version, "--visibility", "private",
                  "--async"});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.version << ": " << r.err;
    if (c.sent.empty()) {
      EXPECT_TRUE(contains(r.err, "Possible values: ipv4|ipv6")) << r.err;
      EXPECT_TRUE(cloud_->Calls().empty()) << c.version;
    } else {
      EXPECT_EQ(lastRequest(kPool + "Create")["spec"]["version"], c.sent) << c.version;
    }
  }
}

// "[]" clears a list with the reset mask; the same list written otherwise
// is an empty list that clears nothing.
TEST_F(VpcE2E, SubnetListFlagsAndTheResetMask) {
  struct Case {
    std::vector<std::string> flags;
    bool privatePoolsInMask;
  };
  // An empty value after "=" counts as a clear just like "[]". The space in "[ ]" is enough to
  // make it an ordinary empty list, and the last case sends a real pool, so neither puts the path
  // in the mask.
  const Case cases[] = {
      {{"--ipv4-private-pools-pools", "[]"}, true},
      {{"--ipv4-private-pools-pools="}, true},
      {{"--ipv4-private-pools-pools", "[ ]"}, false},
      {{"--ipv4-private-pools-pools", R"([{"cidrs":[{"cidr":"/28","state":"available"}]}])"}, false},
  };
  for (const Case& c : cases) {
    // Each case updates its own subnet, so no case sees pools that an earlier one has cleared.
    const std::string id = addSubnet("s-" + std::to_string(&c - cases));
    auto r = run(concat({"vpc", "subnet", "update", id, "--async"}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << joined(c.flags) << ": " << r.err;
    std::string mask = lastResetMask(kSubnet + "Update");
    EXPECT_EQ(contains(mask, "ipv4_private_pools.pools"), c.privatePoolsInMask) << joined(c.flags) << ": " << mask;
  }
  // This reads the request of the last loop pass, so the case with a state must stay last in the
  // array. It shows that an enum inside a JSON flag is also matched without regard to case:
  // "available" goes out as "AVAILABLE".
  EXPECT_EQ(lastRequest(kSubnet + "Update")["spec"]["ipv4_private_pools"]["pools"][0]["cidrs"][0]["state"],
            "AVAILABLE");

  // A removed custom route table: the empty value is sent and reset.
  const std::string id = addSubnet("s-rt");
  auto r = run({"vpc", "subnet", "update", id, "--route-table-id", "", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(lastResetMask(kSubnet + "Update"), "route_table_id")) << lastResetMask(kSubnet + "Update");

  // The create example's "=False" parses, and only the public pools go out.
  auto created = run({"vpc", "subnet", "create", "--name", "private", "--network-id", "vpcnetwork-e00net",
                      "--ipv4-public-pools-use-network-pools=False", "--async"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  json spec = lastRequest(kSubnet + "Create")["spec"];
  EXPECT_EQ(spec, json::parse(R"({"network_id":"vpcnetwork-e00net","ipv4_public_pools":{}})")) << spec.dump();
}

// The ID given as a plain argument ends up in the request's metadata, and the parent project is
// filled in although no flag names it.
TEST_F(VpcE2E, DefaultNetworkTakesItsIDAsMetadata) {
  auto r = run({"vpc", "network", "create-default", "vpcnetwork-e00dflt", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json sent = lastRequest(kNetwork + "CreateDefault");
  EXPECT_EQ(sent["metadata"]["id"], "vpcnetwork-e00dflt") << sent.dump();
  EXPECT_EQ(sent["metadata"]["parent_id"], kE2EProject) << "filled like a create: " << sent.dump();
  // With --async the command does not wait, and standard output must hold a single line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "only the operation ID: " << r.out;
}

TEST_F(VpcE2E, SecurityRulePortsAndRouteNextHops) {
  // A list flag can be repeated and can hold several values split by commas. Here "22" and then
  // "443,8443" add up to [22, 443, 8443], in the order given. The protocol is written in lower
  // case and sent as TCP.
  auto rule = run({"vpc", "security-rule", "create", "--parent-id", "vpcsecuritygroup-e00sg", "--name", "ssh",
                   "--access", "ALLOW", "--protocol", "tcp", "--ingress-destination-ports", "22",
                   "--ingress-destination-ports", "443,8443", "--async"});
  ASSERT_EQ(rule.exitCode, 0) << rule.err;
  json spec = lastRequest(kRule + "Create")["spec"];
  EXPECT_EQ(spec, json::parse(R"({"access":"ALLOW","protocol":"TCP","ingress":{"destination_ports":[22,443,8443]}})"))
      << spec.dump();
  // The first value is not a number. In the second, 65536 is one above the highest port and
  // 2147483648 one above the largest signed 32-bit value; the test does not tell which of them
  // causes the refusal.
  for (const char* bad : {"http", "65536,2147483648"}) {
    cloud_->ClearJournal();
    auto r = run({"vpc", "security-rule", "create", "--name", "x", "--egress-destination-ports", bad});
    EXPECT_EQ(r.exitCode, 2) << bad << ": " << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << bad;
  }
  // Ingress and egress exclude each other even when the flags set different things, here source
  // blocks on one side and ports on the other.
  auto mixed = run({"vpc", "security-rule", "create", "--name", "x", "--ingress-source-cidrs", "10.0.0.0/8",
                    "--egress-destination-ports", "22"});
  EXPECT_EQ(mixed.exitCode, 2) << mixed.err;
  EXPECT_TRUE(contains(mixed.err, "only one field from oneOf can be set")) << mixed.err;

  auto route = run({"vpc", "route", "create", "--parent-id", "vpcroutetable-e00rt", "--name", "dflt",
                    "--destination-cidr", "0.0.0.0/0", "--next-hop-default-egress-gateway=false", "--async"});
  ASSERT_EQ(route.exitCode, 0) << route.err;
  // The false value is kept here, unlike the subnet's use-network-pools flag, because
  // default_egress_gateway is a member of a oneof and its presence alone says which next hop was
  // chosen.
  EXPECT_EQ(lastRequest(kRoute + "Create")["spec"]["next_hop"], json::parse(R"({"default_egress_gateway":false})"));
  // Neither creates a region flag: their parents are not projects.
  for (const char* service : {"route", "security-rule"}) {
    // This matches the region entry in suppressedFlags of both Create methods; dropping it from
    // either table would make the flag acceptable again.
    auto r = run({"vpc", service, "create", "--name", "x", "--region", "eu-north1"});
    EXPECT_EQ(r.exitCode, 2) << service << ": " << r.err;
  }
}

// The assistant's validate-only mode checks the request and sends nothing.
TEST_F(VpcE2E, ValidateOnlyChecksBlocks) {
  struct Case {
    std::string cidr;
    int exitCode;
    std::string errHas;
  };
  const Case cases[] = {
      {"10.1.2.1/24", 2, "value must be a valid IP address, CIDR or mask"},
      {"10.1.2.0/24", 0, ""},
  };
  for (const Case& c : cases) {
    auto r = run({"vpc", "allocation", "create", "--parent-id", kE2EProject, "--name", "al", "--ipv4-private-cidr",
                  c.cidr, "--ipv4-private-subnet-id", "vpcsubnet-e00s"},
                 "", {{"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.cidr << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.cidr << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.cidr << ": " << r.out;
  }
  // The journal is not cleared between the cases, so this covers the accepted request as well as
  // the refused one.
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The switch of a v1alpha1 member sends the member empty; the operation is
// waited for through the older operation service, with no progress view.
TEST_F(VpcE2E, AlphaAllocationSwitches) {
  // Set before the command starts, so that the operation is still running when first returned and
  // the client has to poll. An operation that was done at once would leave the polling checks
  // below with nothing to see.
  cloud_->SetOperationBehavior(kAlphaAllocation + "Create", {.pollsBeforeDone = 1});
  auto r = run({"vpc", "v1alpha1", "allocation", "create", "--name", "pub", "--ipv4-public", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kAlphaAllocation + "Create")["spec"], json::parse(R"({"ipv4_public":{}})"));
  EXPECT_FALSE(cloud_->CallsTo(kAlphaOperationGet).empty()) << "the running operation is polled";
  EXPECT_TRUE(contains(r.err, "waiting for operation")) << r.err;
  // With these arguments a parse failure gives a discarded value instead of an exception, so the
  // next line can report the text that was printed.
  json printed = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(printed.is_discarded()) << "only the allocation on standard output: " << r.out;
  EXPECT_EQ(printed["metadata"]["name"], "pub");

  struct Case {
    std::vector<std::string> flags;
    std::string sentSpec;  // "" for no call
  };
  // In the first case the pool ID is dropped with its switched-off member, which leaves an empty
  // spec. The last case is refused: switching one member off and the other on still touches both
  // members of the oneof.
  const Case cases[] = {
      // Given false, the member is dropped whatever else of it was given.
      {{"--ipv-4-private=false", "--ipv4-private-pool-id", "vpcpool-e00p"}, "{}"},
      {{"--ipv4-private", "--ipv4-private-pool-id", "vpcpool-e00p"}, R"({"ipv4_private":{"pool_id":"vpcpool-e00p"}})"},
      {{"--ipv4-private=false", "--ipv4-public"}, ""},
  };
  for (const Case& c : cases) {
    // Needed for the refused case, which expects an empty journal after the creates of the two
    // cases before it.
    cloud_->ClearJournal();
    const std::string name = "a" + std::to_string(&c - cases);
    auto run1 = run(concat({"vpc", "v1alpha1", "allocation", "create", "--name", name, "--async"}, c.flags));
    if (c.sentSpec.empty()) {
      EXPECT_EQ(run1.exitCode, 2) << joined(c.flags) << ": " << run1.err;
      EXPECT_TRUE(cloud_->Calls().empty()) << joined(c.flags);
      // A refused case has sent no request, so there is none to compare below.
      continue;
    }
    ASSERT_EQ(run1.exitCode, 0) << joined(c.flags) << ": " << run1.err;
    EXPECT_EQ(lastRequest(kAlphaAllocation + "Create")["spec"], json::parse(c.sentSpec)) << joined(c.flags);
  }
  // An update's switch given false resets the member.
  const std::string id = add("tarvix.vpc.v1alpha1.Allocation",
                             R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                                 R"(","name":"a"},"spec":{"ipv4_public":{"pool_id":"vpcpool-e00p"}}})");
  // The allocation was seeded with a public member, and the false switch must put that member's
  // path in the reset mask.
  auto update = run({"vpc", "v1alpha1", "allocation", "update", id, "--ipv4-public=false", "--async"});
  ASSERT_EQ(update.exitCode, 0) << update.err;
  EXPECT_TRUE(contains(lastResetMask(kAlphaAllocation + "Update"), "ipv4_public"))
      << lastResetMask(kAlphaAllocation + "Update");
}

}  // namespace
}  // namespace tarvix::vpc_e2e
