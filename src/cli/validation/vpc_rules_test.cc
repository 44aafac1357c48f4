// The validator on the networking schema's own messages and rules: resource
// names, address blocks in their several forms, required oneofs, bounds of
// ports and priorities.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/validation/validator.h"
#include "sdk/proto/fieldmask/mask/parse.h"
#include "tarvix/vpc/v1/allocation_service.pb.h"
#include "tarvix/vpc/v1/network_service.pb.h"
#include "tarvix/vpc/v1/pool_service.pb.h"
#include "tarvix/vpc/v1/route_service.pb.h"
#include "tarvix/vpc/v1/security_rule_service.pb.h"
#include "tarvix/vpc/v1/subnet_service.pb.h"
#include "tarvix/vpc/v1/target_group_service.pb.h"
#include "tarvix/vpc/v1alpha1/allocation_service.pb.h"
#include "tarvix/vpc/v1alpha1/network_interface.pb.h"
#include "tarvix/vpc/v1alpha1/pool_service.pb.h"
#include "tarvix/vpc/v1alpha1/subnet_service.pb.h"

namespace tarvix::validation::vpc_rules_test {
namespace {

namespace vpc = tarvix::vpc::v1;
namespace alpha = tarvix::vpc::v1alpha1;

// The report of m, "" when it is valid.
std::string Report(const google::protobuf::Message& m) {
  // Maps nil to an empty string so that a test can compare any outcome with one expected text. The
  // text of a plain evaluation error comes through as well, so a rule that cannot be evaluated
  // does not pass for a valid message.
  Error err = Validate(m);
  return err ? err.Message() : "";
}

// The path stops at "metadata" and does not reach the name field, because this is a rule of the
// message and not of the field.
const std::string kName =
    "metadata: 'name' must start with a letter or digit, allow '-', '_', '.', '/', and have a length between 2 and "
    "255 characters. [metadata_name]";
// Holds no path; the tests put the path of the field under test in front.
const std::string kCidrMessage = "value must be a valid IP address, CIDR or mask [string.valid_cidr]";

TEST(ValidateVPC, ResourceNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The length bounds are tried on both sides: 1 character fails and 2 pass, 255 pass and 256
  // fail. "n1/a.b_c-d" uses all four permitted marks after the first character, while the same
  // marks in first place are rejected.
  const Case cases[] = {
      {"a", false},          {"ab", true},           {"-ab", false},          {"_ab", false},
      {".ab", false},        {"/ab", false},         {"a b", false},          {"n1/a.b_c-d", true},
      {std::string(255, 'x'), true}, {std::string(256, 'x'), false}, {"", false},
  };
  for (const Case& c : cases) {
    vpc::CreateNetworkRequest r;
    // Given in every case so that the name is the only thing that can break a rule.
    r.mutable_metadata()->set_parent_id("project-e00p");
    r.mutable_metadata()->set_name(c.name);
    EXPECT_EQ(Report(r), c.valid ? "" : kName) << c.name;
  }
  // A create without metadata reports the missing field alone; an update
  // without metadata has nothing to check, with an empty name it fails.
  EXPECT_EQ(Report(vpc::CreateNetworkRequest()), "metadata: value is required [required]");
  // The create request requires metadata and the update request does not, so an absent message
  // passes here.
  vpc::UpdateNetworkRequest update;
  EXPECT_EQ(Report(update), "");
  // Setting the parent brings the metadata into being, and its message rule then runs on the empty
  // name, which is shorter than 2 characters.
  update.mutable_metadata()->set_parent_id("project-e00p");
  EXPECT_EQ(Report(update), kName);
}

// The blocks of an allocation: IPv4 only, a host address, a network
// address or a bare prefix length up to /32.
TEST(ValidateVPC, AllocationBlocks) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},          {"/32", true},           {"/0", true},          {"/24", true},
      {"10.1.2.1", true},  {"10.1.2.0/24", true},   {"/33", false},        {"/08", false},
      {"10.1.2.1/24", false}, {"10.1.2.0/33", false}, {"24", false},     {"2001:db8::1", false},
      {"2001:db8::/32", false}, {"010.1.2.1", false},
  };
  for (const auto& [cidr, valid] : cases) {
    // The same table runs against both schema versions, which have to agree on each row.
    for (bool alpha1 : {false, true}) {
      std::string got;
      if (alpha1) {
        alpha::AllocationSpec s;
        // Fills the required pool oneof of a private allocation; without it each report would also
        // carry that violation.
        s.mutable_ipv4_private()->set_pool_id("vpcpool-e00p");
        s.mutable_ipv4_private()->set_cidr(cidr);
        got = Report(s);
      } else {
        vpc::AllocationSpec s;
        s.mutable_ipv4_public()->set_subnet_id("vpcsubnet-e00s");
        s.mutable_ipv4_public()->set_cidr(cidr);
        got = Report(s);
      }
      // The two branches fill different members, private for v1alpha1 and public for v1, so the
      // expected path differs while the message stays the same.
      std::string path = alpha1 ? "ipv4_private.cidr: " : "ipv4_public.cidr: ";
      EXPECT_EQ(got, valid ? "" : path + kCidrMessage) << cidr << (alpha1 ? " (v1alpha1)" : "");
    }
  }
}

TEST(ValidateVPC, RequiredOneofs) {
  struct Case {
    std::string name;
    // The cases use different message types, so each one builds its own message and hands back the
    // finished report.
    std::function<std::string()> report;
    std::string want;
  };
  // Accessing a message member through its mutable getter selects it in the oneof even when it
  // stays empty. That is why an empty private allocation satisfies ip_spec and the violation moves
  // down to its own pool oneof.
  const std::vector<Case> cases = {
      {"allocation without a member", [] { return Report(vpc::AllocationSpec()); },
       "ip_spec: exactly one field is required in oneof [required]"},
      {"private allocation without a source",
       [] {
         vpc::AllocationSpec s;
         // The block is not a member of the pool oneof, so setting it does not count as naming a
         // source.
         s.mutable_ipv4_private()->set_cidr("10.1.2.1");
         return Report(s);
       },
       "ipv4_private.pool: exactly one field is required in oneof [required]"},
      {"v1alpha1 public allocation with no field at all",
       [] {
         alpha::AllocationSpec s;
         // Selecting the member is enough here: the empty public allocation of v1alpha1 has no
         // required oneof of its own to break.
         s.mutable_ipv4_public();
         return Report(s);
       },
       ""},
      {"v1alpha1 private allocation without a source",
       [] {
         alpha::AllocationSpec s;
         s.mutable_ipv4_private();
         return Report(s);
       },
       "ipv4_private.pool: exactly one field is required in oneof [required]"},
      {"next hop without a member", [] { return Report(vpc::NextHop()); },
       "next_hop: exactly one field is required in oneof [required]"},
      {"the egress gateway given false is a member",
       [] {
         vpc::NextHop h;
         // A scalar in a oneof tracks its presence, so an explicit false selects the member just
         // as true would. A check on the value instead of on presence would wrongly report a
         // missing next hop.
         h.set_default_egress_gateway(false);
         return Report(h);
       },
       ""},
      {"a target without a member fails the whole update",
       [] {
         vpc::UpdateTargetGroupRequest r;
         // The first target is complete, which shows that the index in the report, targets[1],
         // belongs to the element at fault and that its valid neighbour adds nothing.
         r.mutable_spec()->add_targets()->mutable_compute_instance()->set_id("computeinstance-e00vm");
         r.mutable_spec()->add_targets();
         return Report(r);
       },
       "spec.targets[1].target: exactly one field is required in oneof [required]"},
      {"a target instance without an ID",
       [] {
         vpc::Target t;
         // The member is selected, so the target oneof holds and only the ID inside the member is
         // reported.
         t.mutable_compute_instance();
         return Report(t);
       },
       "compute_instance.id: value is required [required]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.report(), c.want) << c.name;
}

// Pools take a prefix or a bare prefix length of either version; subnets
// also a bare address; an empty block is reported by required alone.
TEST(ValidateVPC, PoolAndSubnetBlocks) {
  struct Case {
    std::string cidr;
    bool poolValid, subnetValid;
  };
  const Case cases[] = {
      {"10.1.2.0/24", true, true},  {"/0", true, true},         {"/24", true, true},
      {"/100", true, true},         {"/109", true, true},       {"/128", true, true},
      {"2001:db8::/32", true, true}, {"10.1.2.3", false, true}, {"10.1.2.1/24", false, false},
      {"/129", false, false},        {"/024", false, false},    {"10.0.0.0/33", false, false},
  };
  for (const Case& c : cases) {
    vpc::PoolCidr pool;
    pool.set_cidr(c.cidr);
    EXPECT_EQ(Report(pool), c.poolValid ? "" : "cidr: " + kCidrMessage) << c.cidr << " (pool)";
    vpc::SubnetCidr subnet;
    subnet.set_cidr(c.cidr);
    EXPECT_EQ(Report(subnet), c.subnetValid ? "" : "cidr: " + kCidrMessage) << c.cidr << " (subnet)";
    alpha::SubnetCidr alphaSubnet;
    alphaSubnet.set_cidr(c.cidr);
    // The state and the mask are filled in so that the report depends on the block alone.
    alphaSubnet.set_state(alpha::AVAILABLE);
    alphaSubnet.set_allowed_mask(32);
    EXPECT_EQ(Report(alphaSubnet), c.subnetValid ? "" : "cidr: " + kCidrMessage) << c.cidr << " (v1alpha1 subnet)";
  }
  EXPECT_EQ(Report(vpc::PoolCidr()), "cidr: value is required [required]");
  EXPECT_EQ(Report(vpc::SubnetCidr()), "cidr: value is required [required]");

  const std::string kMaskBounds = "max_mask_length: value must be greater than or equal to 0 and less than or equal to "
                                  "128 [int64.gte_lte]";
  // Each inclusive bound is tried with its neighbour outside: -1 and 129 fail, 0 and 128 pass.
  for (int64_t mask : {-1, 0, 128, 129}) {
    vpc::PoolCidr pool;
    // A valid block, so that only the bounds of the mask length can be broken.
    pool.set_cidr("/24");
    pool.set_max_mask_length(mask);
    bool valid = mask == 0 || mask == 128;
    EXPECT_EQ(Report(pool), valid ? "" : kMaskBounds) << mask;
  }
  // The mask is left unset while the block and the state are given, so it is the one violation
  // expected.
  alpha::PoolCidr alphaPool;
  alphaPool.set_cidr("10.0.0.0/8");
  alphaPool.set_state(alpha::AVAILABLE);
  EXPECT_EQ(Report(alphaPool), "allowed_mask: value is required [required]");

  vpc::CreatePoolRequest create;
  create.mutable_metadata()->set_parent_id("project-e00p");
  create.mutable_metadata()->set_name("pool");
  // The version is given and the visibility is not; the report names only the latter, two levels
  // below the request.
  create.mutable_spec()->set_version(vpc::IPV4);
  EXPECT_EQ(Report(create), "spec.visibility: value is required [required]");
}

TEST(ValidateVPC, RouteDestinations) {
  // This field replaces the message but keeps the rule id string.valid_cidr, so the shared text of
  // the other blocks does not apply.
  const std::string kMessage = "cidr: destination.cidr must be a valid and specified CIDR [string.valid_cidr]";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0.0.0.0/0", true},   {"192.168.100.0/24", true}, {"2001:db8::/32", true},
      {"192.168.100.1/24", false}, {"/24", false},       {"10.0.0.1", false},
  };
  for (const auto& [cidr, valid] : cases) {
    vpc::DestinationMatch d;
    d.set_cidr(cidr);
    EXPECT_EQ(Report(d), valid ? "" : kMessage) << cidr;
  }
  EXPECT_EQ(Report(vpc::DestinationMatch()), "cidr: value is required [required]");
  // An update that changes only the description still carries the spec's
  // required parts.
  vpc::UpdateRouteRequest update;
  // Touching the spec creates it, and Validate then applies the required rules of its other
  // fields. The same description passes ValidateChanges in the next test, where the mask names
  // only what changes.
  update.mutable_spec()->set_description("d");
  EXPECT_EQ(Report(update),
            "spec.destination: value is required [required]\nspec.next_hop: value is required [required]");
}

// An update is checked on what it changes: the required immutable fields of
// a message it carries, which no update can set, keep what the service
// holds; what it does set is checked with everything below it.
TEST(ValidateVPC, RouteUpdateIsCheckedOnWhatItChanges) {
  const std::string kBoth =
      "spec.destination: value is required [required]\nspec.next_hop: value is required [required]";
  struct Case {
    std::string name;
    // Runs after the ID has been set, and adds what the row's update carries.
    std::function<void(vpc::UpdateRouteRequest&)> fill;
    // Given separately from the request because a reset field is absent from the message: only the
    // mask tells it from one left alone.
    std::string changed;
    std::string want;
  };
  // A path that ends at destination or next_hop makes that field change whole, so its required
  // rule applies and an absent one is reported. The oneof inside the next hop bears the name of
  // the field that holds it, hence "spec.next_hop.next_hop". The last row resets only the
  // description: the spec is absent, but none of its required fields is in the mask.
  const std::vector<Case> cases = {
      {"the description alone", [](auto& r) { r.mutable_spec()->set_description("new"); }, "metadata.id,spec.description",
       ""},
      {"the destination and next hop reset", [](auto& r) { r.mutable_spec()->set_description("new"); },
       "metadata.id,spec.(description,destination,next_hop)", kBoth},
      {"the description with what it keeps",
       [](auto& r) {
         r.mutable_spec()->set_description("new");
         r.mutable_spec()->mutable_destination()->set_cidr("10.0.0.0/8");
         r.mutable_spec()->mutable_next_hop()->set_default_egress_gateway(true);
       },
       "metadata.id,spec.(description,destination.cidr,next_hop.default_egress_gateway)", ""},
      {"an empty next hop carried",
       [](auto& r) {
         r.mutable_spec()->mutable_destination()->set_cidr("10.0.0.0/8");
         // Present but empty: the required rule of the field is met, and the oneof inside it is
         // what fails, since the mask names next_hop as a leaf.
         r.mutable_spec()->mutable_next_hop();
       },
       "metadata.id,spec.(destination.cidr,next_hop)", "spec.next_hop.next_hop: exactly one field is required in oneof [required]"},
      {"the spec not carried", [](auto& r) { r.mutable_metadata()->set_name("r2"); }, "metadata.(id,name)", ""},
      {"the description reset, the spec not carried", [](auto&) {}, "metadata.id,spec.description", ""},
  };
  for (const Case& c : cases) {
    vpc::UpdateRouteRequest r;
    r.mutable_metadata()->set_id("vpcroute-e00r");
    c.fill(r);
    auto changed = mask::Parse(c.changed);
    // Guards the double dereference below, which needs a parsed mask.
    ASSERT_TRUE(changed.ok()) << c.name << ": " << changed.error().Message();
    Error err = ValidateChanges(r, **changed);
    EXPECT_EQ(err ? err.Message() : "", c.want) << c.name;
  }
}

TEST(ValidateVPC, SecurityRules) {
  // Returns a fresh spec on each call, with the ingress member chosen so that the required match
  // oneof is satisfied.
  auto valid = [] {
    vpc::SecurityRuleSpec s;
    s.set_access(vpc::ALLOW);
    s.set_protocol(vpc::TCP);
    s.mutable_ingress();
    return s;
  };
  struct Case {
    std::string name;
    std::function<void(vpc::SecurityRuleSpec&)> edit;
    std::string want;
  };
  // Rows that fill the egress member replace the ingress one of the baseline, as a oneof holds one
  // member at a time, so their paths start with "egress". Both 0 and 1000 are valid priorities,
  // the first being what the untouched baseline holds.
  const std::vector<Case> cases = {
      {"valid; type and priority left to the service", [](auto&) {}, ""},
      {"no match", [](auto& s) { s.clear_match(); }, "match: exactly one field is required in oneof [required]"},
      {"access unspecified", [](auto& s) { s.set_access(vpc::ACCESS_UNSPECIFIED); },
       "access: value is required [required]"},
      {"priority 1000", [](auto& s) { s.set_priority(1000); }, ""},
      {"priority 1001", [](auto& s) { s.set_priority(1001); },
       "priority: value must be greater than or equal to 0 and less than or equal to 1000 [int32.gte_lte]"},
      {"priority -1", [](auto& s) { s.set_priority(-1); },
       "priority: value must be greater than or equal to 0 and less than or equal to 1000 [int32.gte_lte]"},
      {"ports at the bounds",
       [](auto& s) {
         // The lowest and the highest permitted port; the next row takes the values just outside,
         // 0 and 65536, and expects one violation for each index.
         s.mutable_ingress()->add_destination_ports(1);
         s.mutable_ingress()->add_destination_ports(65535);
       },
       ""},
      {"ports beyond the bounds",
       [](auto& s) {
         s.mutable_egress()->add_destination_ports(0);
         s.mutable_egress()->add_destination_ports(65536);
       },
       "egress.destination_ports[0]: value must be greater than or equal to 1 and less than or equal to 65535 "
       "[int32.gte_lte]\n"
       "egress.destination_ports[1]: value must be greater than or equal to 1 and less than or equal to 65535 "
       "[int32.gte_lte]"},
      {"eight ports", [](auto& s) { for (int i = 1; i <= 8; ++i) s.mutable_ingress()->add_destination_ports(i); }, ""},
      {"nine ports", [](auto& s) { for (int i = 1; i <= 9; ++i) s.mutable_ingress()->add_destination_ports(i); },
       "ingress.destination_ports: value must contain no more than 8 item(s) [repeated.max_items]"},
      {"prefixes, IPv6 left to the service",
       [](auto& s) {
         for (const char* c : {"10.0.0.0/8", "10.1.2.3/32", "0.0.0.0/0", "2001:db8::/32"}) {
           s.mutable_ingress()->add_source_cidrs(c);
         }
       },
       ""},
      {"host bits and bare addresses",
       [](auto& s) {
         // The first has an address bit set beyond its 8-bit prefix, the second has no length at
         // all. Each is reported under its own index.
         s.mutable_ingress()->add_source_cidrs("10.0.0.1/8");
         s.mutable_ingress()->add_source_cidrs("10.1.2.3");
       },
       "ingress.source_cidrs[0]: value must be a valid CIDR [string.valid_cidr]\n"
       "ingress.source_cidrs[1]: value must be a valid CIDR [string.valid_cidr]"},
      {"nine prefixes",
       [](auto& s) { for (int i = 0; i < 9; ++i) s.mutable_egress()->add_destination_cidrs("10.0.0.0/8"); },
       "egress.destination_cidrs: value must contain no more than 8 item(s) [repeated.max_items]"},
  };
  for (const Case& c : cases) {
    // A new baseline for each row, so the chosen member and the added ports do not carry over.
    vpc::SecurityRuleSpec s = valid();
    c.edit(s);
    EXPECT_EQ(Report(s), c.want) << c.name;
  }
}

TEST(ValidateVPC, RequiredIDs) {
  // Only the get request's ID is required; the delete's is not.
  EXPECT_EQ(Report(vpc::GetSubnetRequest()), "id: value is required [required]");
  EXPECT_EQ(Report(vpc::DeleteSubnetRequest()), "");
  vpc::NetworkSpec spec;
  // Adds one empty element, so the violation lies in the element and its path carries the index 0.
  spec.mutable_ipv4_private_pools()->add_pools();
  EXPECT_EQ(Report(spec), "ipv4_private_pools.pools[0].id: value is required [required]");
  alpha::SubnetSpec alphaSpec;
  // Given so that the list of pools is the only thing missing.
  alphaSpec.set_network_id("vpcnetwork-e00n");
  EXPECT_EQ(Report(alphaSpec), "pools: value is required [required]");
  // For a list, required means at least one element. This empty one satisfies that, and the
  // violation moves to the oneof inside it.
  alphaSpec.add_pools();
  EXPECT_EQ(Report(alphaSpec), "pools[0].pool: exactly one field is required in oneof [required]");
}

TEST(ValidateVPC, InterfaceNames) {
  const std::string kPattern = "name: value does not match regex pattern `^[0-9a-z][0-9a-z-]*$` [string.pattern]";
  // The second value is the expected text, since the failures differ by rule. The length limit is
  // tried at 60 and 61 characters. The pattern lets a hyphen stand last but not first, so "a-"
  // passes and "-a" fails. An empty name could not match the pattern either, yet required alone is
  // reported for it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"eth0", ""},
      {"a-", ""},
      {"1", ""},
      {std::string(60, 'a'), ""},
      {std::string(61, 'a'), "name: value length must be at most 60 characters [string.max_len]"},
      {"", "name: value is required [required]"},
      {"Eth0", kPattern},
      {"a_b", kPattern},
      {"a.b", kPattern},
      {"-a", kPattern},
  };
  for (const auto& [name, want] : cases) {
    alpha::NetworkInterfaceSpec s;
    s.set_name(name);
    EXPECT_EQ(Report(s), want) << name;
  }
}

}  // namespace
}  // namespace tarvix::validation::vpc_rules_test
