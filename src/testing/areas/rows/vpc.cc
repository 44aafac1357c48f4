// The networking area's rows: the nine services of vpc v1 (allocations,
// networks, pools, routes, route tables, security groups and rules, subnets,
// target groups) and the five of v1alpha1 (allocations and the read-only
// networks, pools, scopes and subnets).
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace vpc_rows {
namespace {

// The final dot matters twice: relative names are joined on without a separator, and this prefix
// does not match names of v1alpha1, which continue with a letter after v1.
const std::string v1 = "tarvix.vpc.v1.";
// Many messages have the same short name in both packages, such as AllocationSpec and PoolSpec,
// with different fields. The prefix alone tells their rows apart, so a row copied from v1 needs
// its prefix changed and its contents checked again.
const std::string a1 = "tarvix.vpc.v1alpha1.";

// Filled by position from three strings, so a swapped input and output still compiles. An entry
// reads {"Get", "GetPoolRequest", "Pool"}: method, request, response, each without the package in
// front.
struct Method {
  std::string name, input, output;  // output: a full name, or one of the package's
};
using Services = std::vector<std::pair<std::string, std::vector<Method>>>;

// The methods of every service with their types, none paginated, and each
// service's method order.
void AddServices(AreaRows& rows, const std::string& pkg, const Services& services) {
  // One pass fills two lists that must agree: a row in rows.methods for each method, and one row
  // in rows.members with the service's method names. Adding, removing or moving a method in the
  // table therefore changes both, and neither needs an edit by hand.
  for (const auto& [service, methods] : services) {
    // Declared inside the loop so that each service starts with an empty list; outside it, the
    // names of earlier services would pile up in the later ones' members rows.
    Strings names;
    for (const Method& m : methods) {
      names.push_back(m.name);
      // Operations live in a common package, so their names arrive in full and must not get the
      // prefix. With pkg tarvix.vpc.v1., Pool becomes tarvix.vpc.v1.Pool, while
      // tarvix.common.v1.Operation stays as it is. The test is on the leading text tarvix., so a
      // full name from a package that starts otherwise would be prefixed by mistake.
      std::string output = m.output.starts_with("tarvix.") ? m.output : pkg + m.output;
      // The input gets the prefix without a test, so a request type from another package can't be
      // written in these tables. Pagination is switched off explicitly even for lists whose
      // requests have page_size and page_token, such as v1alpha1's ListSubnetsByNetworkRequest;
      // the tunnel rows leave this setting at its default.
      rows.methods.push_back(
          {.method = pkg + service + "." + m.name, .input = pkg + m.input, .output = output, .paginated = false});
    }
    // Comes after the inner loop, when names holds the whole service in table order. Moving an
    // entry in the table changes the order this row states, so new methods go where the service
    // declares them, not at the end.
    rows.members.push_back(NamesInOrder(pkg + service, names));
  }
}

// The ID kinds of a field: what it holds, and for a metadata field the
// kinds of its resource's parent.
struct IDKinds {
  // Relative to the package, as in AllocationNextHop.id; AddIDKinds puts the prefix in front.
  // Writing v1 + here as well would give the package twice.
  std::string field;
  // Filled by position, so a metadata field needs the empty braces in the middle:
  // {"Route.metadata", {}, {"vpcroutetable"}}. Without them the kind would land in kinds and be
  // taken for the field's own ID. In the tables below each entry fills exactly one of the two
  // lists.
  Strings kinds, parentKinds;
};
void AddIDKinds(AreaRows& rows, const std::string& pkg, const std::vector<IDKinds>& kinds) {
  for (const IDKinds& k : kinds) {
    // Leaves behaviours and the required mark unset. A field that has those too gets a second row
    // from AddOptions: ComputeInstance.id has one row with the kind computeinstance and another
    // marked required. Neither row alone describes the field in full.
    rows.fields.push_back({.field = pkg + k.field, .idKinds = k.kinds, .parentKinds = k.parentKinds});
  }
}

// A field's behaviours and its required mark.
struct Options {
  // Like the fields of IDKinds, written without the package, and naming the message first:
  // SubnetSpec.network_id.
  std::string field;
  Behaviors behaviors;
  // Has no default of its own, but an entry that stops after its behaviours still compiles and
  // gets false. The tables write the mark out each time, so that false reads as a statement about
  // the field and not as something forgotten.
  bool required;
};
void AddOptions(AreaRows& rows, const std::string& pkg, const std::vector<Options>& options) {
  for (const Options& o : options) {
    // The ID kinds stay empty here even for a field that has some, such as DeleteSubnetRequest.id,
    // whose kind vpcsubnet stands in a row from AddIDKinds. An empty list in one of these rows is
    // therefore no claim that the field holds no ID.
    rows.fields.push_back({.field = pkg + o.field, .behaviors = o.behaviors, .required = o.required});
  }
}

// Appends to whatever rows already holds and never assigns a list. AddServices has put the
// services' rows into rows.members before the messages' rows follow, so an assignment there would
// erase them. Tables handed to the helpers name things without the package, while rows inserted
// directly write v1 + themselves.
void AddV1(AreaRows& rows) {
  // The result of the creating, updating and deleting methods in the table below. It has to start
  // with tarvix. so that AddServices leaves it alone; shortened to Operation, it would become
  // tarvix.vpc.v1.Operation. v1alpha1 has its own Operation in another common package.
  const std::string op = "tarvix.common.v1.Operation";
  // The list methods share one response per service; the default
  // network's methods are the network service's own.
  AddServices(rows, v1, {
      {"AllocationService",
       {{"Get", "GetAllocationRequest", "Allocation"},
        {"GetByName", "GetAllocationByNameRequest", "Allocation"},
        {"List", "ListAllocationsRequest", "ListAllocationsResponse"},
        {"ListAggregated", "ListAggregatedAllocationsRequest", "ListAllocationsResponse"},
        {"ListByPool", "ListAllocationsByPoolRequest", "ListAllocationsResponse"},
        {"ListBySubnet", "ListAllocationsBySubnetRequest", "ListAllocationsResponse"},
        {"Create", "CreateAllocationRequest", op},
        {"Update", "UpdateAllocationRequest", op},
        {"Delete", "DeleteAllocationRequest", op}}},
      {"NetworkService",
       {{"Get", "GetNetworkRequest", "Network"},
        {"GetByName", "GetNetworkByNameRequest", "Network"},
        {"GetDefault", "GetDefaultNetworkRequest", "GetDefaultNetworkResponse"},
        {"List", "ListNetworksRequest", "ListNetworksResponse"},
        {"ListAggregated", "ListAggregatedNetworksRequest", "ListNetworksResponse"},
        {"Create", "CreateNetworkRequest", op},
        {"CreateDefault", "CreateDefaultNetworkRequest", op},
        {"Update", "UpdateNetworkRequest", op},
        {"Delete", "DeleteNetworkRequest", op}}},
      {"PoolService",
       {{"Get", "GetPoolRequest", "Pool"},
        {"GetByName", "GetPoolByNameRequest", "Pool"},
        {"List", "ListPoolsRequest", "ListPoolsResponse"},
        {"ListAggregated", "ListAggregatedPoolsRequest", "ListPoolsResponse"},
        {"ListBySourcePool", "ListPoolsBySourcePoolRequest", "ListPoolsResponse"},
        {"Create", "CreatePoolRequest", op},
        {"Update", "UpdatePoolRequest", op},
        {"Delete", "DeletePoolRequest", op}}},
      {"RouteService",
       {{"Get", "GetRouteRequest", "Route"},
        {"GetByName", "GetRouteByNameRequest", "Route"},
        {"List", "ListRoutesRequest", "ListRoutesResponse"},
        {"Create", "CreateRouteRequest", op},
        {"Update", "UpdateRouteRequest", op},
        {"Delete", "DeleteRouteRequest", op}}},
      {"RouteTableService",
       {{"Get", "GetRouteTableRequest", "RouteTable"},
        {"GetByName", "GetRouteTableByNameRequest", "RouteTable"},
        {"List", "ListRouteTablesRequest", "ListRouteTablesResponse"},
        {"ListAggregated", "ListAggregatedRouteTablesRequest", "ListRouteTablesResponse"},
        {"ListByNetwork", "ListRouteTablesByNetworkRequest", "ListRouteTablesResponse"},
        {"Create", "CreateRouteTableRequest", op},
        {"Update", "UpdateRouteTableRequest", op},
        {"Delete", "DeleteRouteTableRequest", op}}},
      {"SecurityGroupService",
       {{"Get", "GetSecurityGroupRequest", "SecurityGroup"},
        {"GetByName", "GetSecurityGroupByNameRequest", "SecurityGroup"},
        {"List", "ListSecurityGroupsRequest", "ListSecurityGroupsResponse"},
        {"ListAggregated", "ListAggregatedSecurityGroupsRequest", "ListSecurityGroupsResponse"},
        {"ListByNetwork", "ListSecurityGroupsByNetworkRequest", "ListSecurityGroupsResponse"},
        {"Create", "CreateSecurityGroupRequest", op},
        {"Update", "UpdateSecurityGroupRequest", op},
        {"Delete", "DeleteSecurityGroupRequest", op}}},
      {"SecurityRuleService",
       {{"Get", "GetSecurityRuleRequest", "SecurityRule"},
        {"GetByName", "GetSecurityRuleByNameRequest", "SecurityRule"},
        {"List", "ListSecurityRulesRequest", "ListSecurityRulesResponse"},
        {"Create", "CreateSecurityRuleRequest", op},
        {"Update", "UpdateSecurityRuleRequest", op},
        {"Delete", "DeleteSecurityRuleRequest", op}}},
      {"SubnetService",
       {{"Get", "GetSubnetRequest", "Subnet"},
        {"GetByName", "GetSubnetByNameRequest", "Subnet"},
        {"List", "ListSubnetsRequest", "ListSubnetsResponse"},
        {"ListAggregated", "ListAggregatedSubnetsRequest", "ListSubnetsResponse"},
        {"ListByNetwork", "ListSubnetsByNetworkRequest", "ListSubnetsResponse"},
        {"Create", "CreateSubnetRequest", op},
        {"Update", "UpdateSubnetRequest", op},
        {"Delete", "DeleteSubnetRequest", op}}},
      {"TargetGroupService",
       {{"Get", "GetTargetGroupRequest", "TargetGroup"}, {"Update", "UpdateTargetGroupRequest", op}}},
  });

  // Numbers with gaps, and the order that differs from the numbers'.
  rows.members.insert(
      rows.members.end(),
      {
          {v1 + "AllocationDetails", {{"allocated_cidr", 1}, {"pool_id", 2}, {"version", 4}, {"subnet_id", 5}}},
          {v1 + "IPv4PrivateAllocationSpec", {{"cidr", 1, ""}, {"subnet_id", 2, "pool"}, {"pool_id", 3, "pool"}}},
          {v1 + "NetworkStatus", {{"state", 1}, {"default", 4}, {"default_route_table_id", 5}}},
          {v1 + "GetDefaultNetworkRequest", {{"parent_id", 1}, {"region", 2}}},
          {v1 + "PoolSpec", {{"source_pool_id", 1}, {"version", 3}, {"visibility", 5}, {"cidrs", 4}}},
          {v1 + "SecurityRuleSpec",
           {{"access", 1, ""},
            {"priority", 2, ""},
            {"protocol", 3, ""},
            {"ingress", 4, "match"},
            {"egress", 5, "match"},
            {"type", 6, ""}}},
          {v1 + "SecurityRuleStatus",
           {{"state", 1}, {"effective_priority", 4}, {"direction", 6}, {"source", 7}, {"destination", 8}}},
          {v1 + "SubnetSpec", {{"network_id", 1}, {"ipv4_private_pools", 2}, {"ipv4_public_pools", 3}, {"route_table_id", 5}}},
          {v1 + "SubnetPool", {{"cidrs", 2}}},
          {v1 + "SubnetStatus",
           {{"state", 1},
            {"ipv4_private_cidrs", 2},
            {"ipv4_public_cidrs", 3},
            {"route_table", 5},
            {"default", 7},
            {"ipv4_private_pools", 8},
            {"ipv4_public_pools", 9}}},
          {v1 + "NextHop", {{"allocation", 1, "next_hop"}, {"default_egress_gateway", 2, "next_hop"}}},
          NamesInOrder(v1 + "DefaultEgressGatewayState", {}),
      });

  // The ID kinds of the parent-ID fill and of the resource IDs; routes and
  // security rules hang below another resource, everything else below a
  // project.
  AddIDKinds(rows, v1, {
      {"Allocation.metadata", {}, {"project"}},
      {"ListAllocationsRequest.parent_id", {"project"}, {}},
      {"ListAggregatedAllocationsRequest.parent_id", {"project"}, {}},
      {"ListAllocationsByPoolRequest.pool_id", {"vpcpool"}, {}},
      {"ListAllocationsBySubnetRequest.subnet_id", {"vpcsubnet"}, {}},
      {"CreateAllocationRequest.metadata", {}, {"project"}},
      {"IPv4PrivateAllocationSpec.subnet_id", {"vpcsubnet"}, {}},
      {"IPv4PublicAllocationSpec.pool_id", {"vpcpool"}, {}},
      {"NetworkInterfaceAssignment.instance_id", {"computeinstance"}, {}},
      {"LoadBalancerAssignment.id", {"vpcloadbalancer"}, {}},
      {"GetDefaultNetworkRequest.parent_id", {"project"}, {}},
      {"CreateDefaultNetworkRequest.metadata", {}, {"project"}},
      {"NetworkStatus.default_route_table_id", {"vpcroutetable"}, {}},
      {"PoolStatus.scope_id", {"vpcscope"}, {}},
      {"Route.metadata", {}, {"vpcroutetable"}},
      {"GetRouteByNameRequest.parent_id", {"vpcroutetable"}, {}},
      {"ListRoutesRequest.parent_id", {"vpcroutetable"}, {}},
      {"CreateRouteRequest.metadata", {}, {"vpcroutetable"}},
      {"UpdateRouteRequest.metadata", {}, {"vpcroutetable"}},
      {"AllocationNextHop.id", {"vpcallocation"}, {}},
      {"ListRouteTablesByNetworkRequest.network_id", {"vpcnetwork"}, {}},
      {"SecurityRule.metadata", {}, {"vpcsecuritygroup"}},
      {"GetSecurityRuleByNameRequest.parent_id", {"vpcsecuritygroup"}, {}},
      {"ListSecurityRulesRequest.parent_id", {"vpcsecuritygroup"}, {}},
      {"CreateSecurityRuleRequest.metadata", {}, {"vpcsecuritygroup"}},
      {"GetSecurityRuleRequest.id", {"vpcsecurityrule"}, {}},
      {"RuleIngress.source_security_group_id", {"vpcsecuritygroup"}, {}},
      {"ListSecurityGroupsRequest.parent_id", {"project"}, {}},
      {"DeleteSubnetRequest.id", {"vpcsubnet"}, {}},
      {"SubnetSpec.route_table_id", {"vpcroutetable"}, {}},
      {"GetTargetGroupRequest.id", {"vpctargetgroup"}, {}},
      {"UpdateTargetGroupRequest.metadata", {}, {"project"}},
      {"ComputeInstance.id", {"computeinstance"}, {}},
      {"TargetGroupStatus.load_balancer_ids", {"vpcloadbalancer"}, {}},
  });

  // Behaviours and required marks: immutable fields have no update flags,
  // and required ones are marked in help and the input schemas.
  const auto kImmutable = IMMUTABLE;
  // Marks fields that end up with a value when the caller gives none.
  // NetworkSpec.ipv4_private_pools is one, and its text below says that default private pools are
  // created if none are specified. It can stand beside kImmutable, as for
  // SecurityRuleSpec.priority.
  const auto kDefault = NON_EMPTY_DEFAULT;
  // Similar fields differ here on purpose, so don't even them out. GetSubnetRequest.id is required
  // but DeleteSubnetRequest.id is not; CreateAllocationRequest.spec is required but
  // CreateNetworkRequest.spec is not; network_id is immutable in RouteTableSpec and
  // SecurityGroupSpec but not in SubnetSpec. A row with no behaviours and false still states
  // something: that the field is plain and optional.
  AddOptions(rows, v1, {
      {"IPv4PrivateAllocationSpec.cidr", {kImmutable}, false},
      {"IPv4PrivateAllocationSpec.subnet_id", {}, false},
      {"IPv4PublicAllocationSpec.cidr", {kImmutable}, false},
      {"CreateAllocationRequest.spec", {}, true},
      {"UpdateAllocationRequest.metadata", {}, false},
      {"NetworkSpec.ipv4_private_pools", {kDefault}, false},
      {"NetworkPool.id", {}, true},
      {"CreateNetworkRequest.spec", {}, false},
      {"CreateDefaultNetworkRequest.metadata", {}, true},
      {"PoolSpec.source_pool_id", {kImmutable}, false},
      {"PoolSpec.version", {kImmutable}, true},
      {"PoolSpec.visibility", {kImmutable}, true},
      {"PoolCidr.cidr", {}, true},
      {"PoolCidr.state", {kDefault}, false},
      {"PoolCidr.max_mask_length", {kDefault}, false},
      {"RouteSpec.destination", {kImmutable}, true},
      {"RouteSpec.next_hop", {kImmutable}, true},
      {"RouteSpec.description", {}, false},
      {"DestinationMatch.cidr", {kImmutable}, true},
      {"RouteTableSpec.network_id", {kImmutable}, true},
      {"SecurityGroupSpec.network_id", {kImmutable}, true},
      {"SecurityRuleSpec.access", {kImmutable}, true},
      {"SecurityRuleSpec.priority", {kImmutable, kDefault}, false},
      {"SecurityRuleSpec.protocol", {kImmutable}, true},
      {"SecurityRuleSpec.ingress", {kImmutable}, false},
      {"SecurityRuleSpec.type", {kImmutable, kDefault}, false},
      {"SubnetSpec.network_id", {}, true},
      {"SubnetSpec.ipv4_public_pools", {kDefault}, false},
      {"SubnetCidr.cidr", {}, true},
      {"DeleteSubnetRequest.id", {}, false},
      {"GetSubnetRequest.id", {}, true},
      {"ComputeInstance.id", {}, true},
      {"ComputeInstance.network_interface_name", {kDefault}, false},
  });
  // Written directly because neither helper sets a field number or a message type. It ties field 2
  // of the default network's response to the package's own Subnet, and messageType, unlike the
  // names in the helpers' tables, needs the full name.
  rows.fields.push_back(
      {.field = v1 + "GetDefaultNetworkResponse.subnet", .number = 2, .messageType = v1 + "Subnet"});

  // Shared by both deprecations below, so that the two fields keep the same effective day when it
  // is changed.
  const std::string kEffective = "2027-02-01";
  // A deprecated field is still declared: both also stand in the SubnetStatus members row above,
  // with numbers 2 and 3, next to their replacements ipv4_private_pools and ipv4_public_pools with
  // 8 and 9. The description names the cidrs inside the replacement, since the new fields hold
  // pools and not bare blocks.
  rows.fieldDeprecations.insert(rows.fieldDeprecations.end(),
                                {
                                    {.field = v1 + "SubnetStatus.ipv4_private_cidrs",
                                     .effectiveAt = kEffective,
                                     .description = "Use `ipv4_private_pools.cidrs` instead."},
                                    {.field = v1 + "SubnetStatus.ipv4_public_cidrs",
                                     .effectiveAt = kEffective,
                                     .description = "Use `ipv4_public_pools.cidrs` instead."},
                                });

  // Values are listed in declared order with their numbers, and the numbers don't carry over
  // between enums. READY is 10 for route tables and routes, 2 for security groups and 1 for
  // targets; in SecurityGroupStatus.State it also comes before CREATING, which is 1. A nested enum
  // is named through its message, as in RouteStatus.Type.
  rows.enums.insert(
      rows.enums.end(),
      {
          {v1 + "AddressBlockState", {{"STATE_UNSPECIFIED", 0}, {"AVAILABLE", 1}, {"DISABLED", 2}}},
          {v1 + "IpVersion", {{"IP_VERSION_UNSPECIFIED", 0}, {"IPV4", 1}, {"IPV6", 2}}},
          {v1 + "IpVisibility", {{"IP_VISIBILITY_UNSPECIFIED", 0}, {"PRIVATE", 1}, {"PUBLIC", 2}}},
          {v1 + "NetworkInterfaceAssignment.Type", {{"TYPE_UNSPECIFIED", 0}, {"PRIMARY", 1}, {"ALIAS", 2}, {"PUBLIC", 3}}},
          // READY is 10 and declared second, before CREATING.
          {v1 + "RouteTableStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"READY", 10}, {"CREATING", 1}, {"RECONCILING", 2}, {"DELETING", 3}, {"FAILED", 4}}},
          {v1 + "RouteStatus.State", {{"STATE_UNSPECIFIED", 0}, {"READY", 10}}},
          {v1 + "RouteStatus.Type", {{"TYPE_UNSPECIFIED", 0}, {"STATIC", 1}, {"REDISTRIBUTED", 2}}},
          {v1 + "SecurityGroupStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"READY", 2}, {"CREATING", 1}, {"RECONCILING", 3}, {"DELETING", 4}, {"FAILED", 5}}},
          {v1 + "RuleDirection", {{"DIRECTION_UNSPECIFIED", 0}, {"INGRESS", 1}, {"EGRESS", 2}}},
          {v1 + "RuleProtocol", {{"PROTOCOL_UNSPECIFIED", 0}, {"ANY", 1}, {"TCP", 2}, {"UDP", 3}, {"ICMP", 4}}},
          {v1 + "RuleAccessAction", {{"ACCESS_UNSPECIFIED", 0}, {"ALLOW", 1}, {"DENY", 2}}},
          {v1 + "RuleType", {{"RULE_TYPE_UNSPECIFIED", 0}, {"STATEFUL", 1}, {"STATELESS", 2}}},
          {v1 + "TargetStatus.TargetState", {{"TARGET_STATE_UNSPECIFIED", 0}, {"READY", 1}, {"DISABLED", 2}, {"DELETED", 3}}},
      });

  // The names must agree with the members rows above, where a field's third value gives its oneof:
  // subnet_id and pool_id of IPv4PrivateAllocationSpec say pool there and are listed under
  // IPv4PrivateAllocationSpec.pool here. Rows that stop after the third value leave the last flag
  // at its default. A oneof may have a single member, as Target.target does with compute_instance.
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {v1 + "AllocationSpec.ip_spec", Strings{"ipv4_private", "ipv4_public"}, true, false},
                         {v1 + "IPv4PrivateAllocationSpec.pool", Strings{"subnet_id", "pool_id"}, true},
                         {v1 + "IPv4PublicAllocationSpec.pool", Strings{"subnet_id", "pool_id"}, true},
                         {v1 + "Assignment.type", Strings{"network_interface", "load_balancer"}, false},
                         {v1 + "NextHop.next_hop", Strings{"allocation", "default_egress_gateway"}, true},
                         {v1 + "NextHopState.next_hop", Strings{"allocation", "default_egress_gateway"}, false},
                         // The only oneof of the package with a behaviour.
                         {v1 + "SecurityRuleSpec.match", Strings{"ingress", "egress"}, true, true},
                         {v1 + "Target.target", Strings{"compute_instance"}, true, false},
                     });

  // Texts the commands show: group and command Shorts, flag usages, help
  // headings; the list-aggregated requests document nothing.
  using Match = CommentRow::Match;
  // Line breaks count: the two region texts of GetNetworkByNameRequest and
  // GetDefaultNetworkRequest differ only in a space against a newline before us-central1. Rows
  // with a third value are looser. The private pools text is compared as a prefix and stops where
  // a web address begins, and the rule priority text gives just a passage from the middle. IPV4
  // and AVAILABLE are named without their enums because protobuf puts enum values in the scope
  // around the enum.
  rows.comments.insert(
      rows.comments.end(),
      {
          {v1 + "NetworkService", "NetworkService provides operations for managing networks."},
          {v1 + "NetworkService.CreateDefault",
           "Creates a default network, subnet, pools, and route table for a specified project.\n"
           "Creates a default security group when that feature is enabled for the project."},
          {v1 + "GetNetworkByNameRequest.region",
           "Region in which to search for the resource, such as `eu-north1` or `us-central1`."},
          {v1 + "GetDefaultNetworkRequest.region",
           "Region in which to search for the resource, such as `eu-north1` or\n`us-central1`."},
          {v1 + "ListAggregatedNetworksRequest.parent_id", ""},
          {v1 + "ListAggregatedSecurityGroupsRequest.page_size", ""},
          {v1 + "IPv4PrivateNetworkPools.pools", ""},
          {v1 + "NetworkPool", ""},
          {v1 + "NetworkSpec.ipv4_private_pools",
           "Pools for private IPv4 addresses.\nDefault private pools will be created if not specified.\n"
           "Default private pools are referred here\nhttps://",
           Match::kPrefix},
          {v1 + "AllocationService.ListBySubnet",
           "Lists allocations available to a specified subnet, including unassigned allocations from compatible "
           "pools."},
          {v1 + "ListAllocationsRequest.region", "Resource region.\nSpecifies the region in which to search for the resource."},
          {v1 + "AllocationSpec.ip_spec", "IP specifications for the allocation."},
          // Help heads the members with their types' comments; the input
          // schema and the structure tree describe the fields, which have none.
          {v1 + "AllocationSpec.ipv4_private", ""},
          {v1 + "IPv4PrivateAllocationSpec", "Private IPv4 address configuration for the allocation."},
          {v1 + "IPv4PublicAllocationSpec", "Public IPv4 address configuration for the allocation."},
          {v1 + "IPv4PrivateAllocationSpec.pool",
           "May be changed only from subnet_id to pool_id, and the new pool_id\nmust be equal to status.details.pool_id."},
          {v1 + "PoolSpec.visibility",
           "Configures whether the pool is private or public.\nOnly public pools IP addresses are routable in the Internet."},
          {v1 + "PoolCidr", ""},
          {v1 + "IPV4", "IPv4 address."},
          {v1 + "AVAILABLE",
           "Default state. Provision of the IP addresses from this CIDR block is allowed."},
          {v1 + "IPv4PrivateSubnetPools.pools",
           "List of private IPv4 CIDR blocks for this subnet.\nMust not overlap with other resources in the network\n"
           "Must be empty if `use_network_pools` is true."},
          {v1 + "SubnetPool", ""},
          {v1 + "SubnetPool.cidrs", ""},
          {v1 + "DestinationMatch.cidr",
           "Destination CIDR block in IPv4 format (e.g., \"0.0.0.0/0\" for default route, \"192.168.100.0/24\" for "
           "specific subnet).\nThe CIDR notation specifies the range of IP addresses that this route will match.\n"
           "Must be unique within a route table."},
          {v1 + "NextHop.default_egress_gateway",
           "Use the default egress gateway for outbound traffic.\nNote: For VMs with public addresses (Floating "
           "IPs/FIPs), the FIP-specific route\ntakes precedence over this default egress gateway route."},
          {v1 + "RouteTableSpec.network_id", "ID of the VPC network this route table belongs to."},
          // The blank line stays, and the ranges keep their en dashes.
          {v1 + "SecurityRuleSpec.priority", "are skipped.\n\nWhen multiple rules", Match::kContains},
          {v1 + "RuleIngress.destination_ports", "Valid range: 1–65535.", Match::kContains},
          {v1 + "SecurityRuleSpec.match", "Indicating whether the rule matches incoming or outgoing traffic."},
          {v1 + "Target", "Represents the target which can receive traffic from a load balancer listener."},
          {v1 + "ComputeInstance.network_interface_name",
           "Name of the compute instance's NetworkInterface to send traffic to. If not specified the first one will "
           "be used."},
      });

  // The parent-ID fill: a project for most services, a route table for
  // routes and a security group for security rules; the default network's
  // read and the list-by methods fill nothing.
  const std::string kListNetworks = "/tarvix.vpc.v1.NetworkService/List";
  // A call path, with slashes around the service's full name. The same method is
  // tarvix.vpc.v1.NetworkService.CreateDefault in rows.methods, with a dot before the method, so
  // the two forms can't be exchanged.
  const std::string kCreateDefault = "/tarvix.vpc.v1.NetworkService/CreateDefault";
  // Used with a project parent and with a route table parent, to show that the same call fills its
  // parent only from the kind it accepts.
  const std::string kListRoutes = "/tarvix.vpc.v1.RouteService/List";
  // The counterpart for security rules, whose parent is a security group, so that a project given
  // as parent must leave the request without metadata.
  const std::string kCreateRule = "/tarvix.vpc.v1.SecurityRuleService/Create";
  // Each case sets a parent and a tenant ID against the kinds the method accepts, and the kind is
  // the part of the ID before the hyphen. Route create accepts vpcroutetable: project-e00proj
  // doesn't fit, so the tenant ID vpcroutetable-e00rt is used. Route list with project-e00proj and
  // tenant-e00tnt finds no match and sends no parent_id. Having an ID kind doesn't make a field
  // filled: GetDefaultNetworkRequest.parent_id accepts a project, yet its case expects the request
  // without one.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"network list takes the project parent, not the tenant", "project-e00proj", "project-e00tnt",
           kListNetworks, "", R"("parent_id":"project-e00proj")", "e00tnt"},
          {"subnet list skips a tenant of another kind", "", "tenant-e00tnt", "/tarvix.vpc.v1.SubnetService/List", "",
           "", "parent_id"},
          {"aggregated pool list takes the project parent", "project-e00proj", "",
           "/tarvix.vpc.v1.PoolService/ListAggregated", "", R"("parent_id":"project-e00proj")", ""},
          {"default network create fills like create", "project-e00proj", "tenant-e00tnt", kCreateDefault, "",
           R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"default network create keeps the caller's ID", "project-e00proj", "",
           kCreateDefault, R"({"metadata":{"id":"vpcnetwork-e00mine"}})",
           R"("metadata":{"id":"vpcnetwork-e00mine","parent_id":"project-e00proj"})", ""},
          {"default network read sends its parent unchanged", "project-e00proj", "project-e00tnt",
           "/tarvix.vpc.v1.NetworkService/GetDefault", R"({"region":"eu-north1"})", R"("region":"eu-north1")",
           "parent_id"},
          {"subnets by network fill nothing", "project-e00proj", "",
           "/tarvix.vpc.v1.SubnetService/ListByNetwork", R"({"network_id":"vpcnetwork-e00net"})",
           R"("network_id":"vpcnetwork-e00net")", "parent_id"},
          {"allocations by pool fill nothing", "project-e00proj", "",
           "/tarvix.vpc.v1.AllocationService/ListByPool", R"({"pool_id":"vpcpool-e00pool"})",
           R"("pool_id":"vpcpool-e00pool")", "parent_id"},
          {"route list skips a project parent", "project-e00proj", "tenant-e00tnt", kListRoutes, "", "", "parent_id"},
          {"route list takes a route table parent", "vpcroutetable-e00rt", "", kListRoutes, "",
           R"("parent_id":"vpcroutetable-e00rt")", ""},
          {"route create falls back to a route-table tenant ID", "project-e00proj", "vpcroutetable-e00rt",
           "/tarvix.vpc.v1.RouteService/Create", "", R"("metadata":{"parent_id":"vpcroutetable-e00rt"})", ""},
          {"security rule create skips a project parent", "project-e00proj", "", kCreateRule, "", "", "metadata"},
          {"security rule by name takes a security group parent", "vpcsecuritygroup-e00sg", "",
           "/tarvix.vpc.v1.SecurityRuleService/GetByName", R"({"name":"r"})",
           R"("parent_id":"vpcsecuritygroup-e00sg")", ""},
          {"route table update is not filled", "project-e00proj", "", "/tarvix.vpc.v1.RouteTableService/Update",
           R"({"metadata":{"id":"vpcroutetable-e00rt"}})", "", "parent_id"},
      });

  // Used by two cases with one request, so that the mask alone makes the difference between them.
  const std::string kUpdateNetwork = "/tarvix.vpc.v1.NetworkService/Update";
  // Carries metadata and no spec at all, which is what the computed case needs: it looks for spec,
  // a part the caller left out. Adding a spec to this request would change what the case shows.
  const std::string kNetworkUpdate = R"({"metadata":{"id":"vpcnetwork-e00net","name":"n"}})";
  const std::string kUpdateTargets = "/tarvix.vpc.v1.TargetGroupService/Update";
  // Reaches through a list into a oneof member: compute_instance is the one choice of
  // Target.target, and its required id has the kind computeinstance. The metadata has an id but no
  // labels, and labels is what the computed case looks for.
  const std::string kTargetsUpdate =
      R"({"metadata":{"id":"vpctargetgroup-e00tg"},"spec":{"targets":[{"compute_instance":{"id":"computeinstance-e00vm"}}]}})";
  // In the computed cases no mask comes from the caller, and the last text names something missing
  // from the request. In the caller's own case metadata.labels is given, although the request's
  // metadata holds only an id and a name, so the mask can name a field the request doesn't set.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"network: computed from the request", kUpdateNetwork, kNetworkUpdate, "", "spec"},
                             {"network: the caller's own", kUpdateNetwork, kNetworkUpdate, "metadata.labels", ""},
                             {"target group: computed from the request", kUpdateTargets, kTargetsUpdate, "", "labels"},
                         });
}

// Runs on the rows AddV1 has filled, so it too must only append. It states v1alpha1 in its own
// right: nothing is inherited from the v1 tables, and a fact that holds in both packages, such as
// IPv4PrivateAllocationSpec.cidr being immutable, is written in both.
void AddV1Alpha1(AreaRows& rows) {
  // Begins with tarvix. for the same reason as in AddV1, but names the v1alpha1 Operation. Copying
  // a service entry between the two functions is therefore correct as far as op goes, since each
  // has its own constant of that name.
  const std::string op = "tarvix.common.v1alpha1.Operation";
  // Only the allocation service has methods that change anything, so op appears nowhere else in
  // this table. There are no aggregated lists here, and ScopeService has no counterpart among the
  // v1 services.
  AddServices(rows, a1, {
      {"AllocationService",
       {{"Get", "GetAllocationRequest", "Allocation"},
        {"GetByName", "GetAllocationByNameRequest", "Allocation"},
        {"List", "ListAllocationsRequest", "ListAllocationsResponse"},
        {"Create", "CreateAllocationRequest", op},
        {"Update", "UpdateAllocationRequest", op},
        {"Delete", "DeleteAllocationRequest", op}}},
      {"NetworkService",
       {{"Get", "GetNetworkRequest", "Network"},
        {"GetByName", "GetNetworkByNameRequest", "Network"},
        {"GetDefault", "GetDefaultNetworkRequest", "GetDefaultNetworkResponse"},
        {"List", "ListNetworksRequest", "ListNetworksResponse"}}},
      {"PoolService",
       {{"Get", "GetPoolRequest", "Pool"},
        {"GetByName", "GetPoolByNameRequest", "Pool"},
        {"List", "ListPoolsRequest", "ListPoolsResponse"}}},
      {"ScopeService",
       {{"Get", "GetScopeRequest", "Scope"},
        {"GetByName", "GetScopeByNameRequest", "Scope"},
        {"List", "ListScopesRequest", "ListScopesResponse"}}},
      {"SubnetService",
       {{"Get", "GetSubnetRequest", "Subnet"},
        {"GetByName", "GetSubnetByNameRequest", "Subnet"},
        {"List", "ListSubnetsRequest", "ListSubnetsResponse"},
        {"ListByNetwork", "ListSubnetsByNetworkRequest", "ListSubnetsResponse"}}},
  });

  // Close to the v1 messages but not equal to them: AllocationDetails ends at version, without
  // subnet_id, and PoolSpec can name a source scope as well as a source pool. Numbers again have
  // gaps, and a field can sit elsewhere in a sibling message: subnet_id is 1 in
  // NetworkInterfaceSpec but 10 in NetworkInterfaceStatus. The last two rows give names alone,
  // without numbers.
  rows.members.insert(
      rows.members.end(),
      {
          {a1 + "AllocationDetails", {{"allocated_cidr", 1}, {"pool_id", 2}, {"version", 4}}},
          {a1 + "IPv4PublicAllocationSpec", {{"cidr", 1, ""}, {"pool_id", 2, ""}}},
          {a1 + "NetworkInterfaceSpec",
           {{"subnet_id", 1}, {"name", 2}, {"ip_address", 3}, {"public_ip_address", 4}, {"aliases", 6}}},
          {a1 + "PublicIPAddress", {{"allocation_id", 1, "allocation"}, {"static", 3, ""}}},
          {a1 + "NetworkInterfaceStatus",
           {{"index", 1},
            {"name", 2},
            {"ip_address", 3},
            {"public_ip_address", 4},
            {"aliases", 6},
            {"mac_address", 7},
            {"subnet_id", 10}}},
          {a1 + "IPAliasesStatus", {{"cidrs", 2}}},
          {a1 + "PoolSpec",
           {{"source_pool_id", 1, "source"}, {"source_scope_id", 2, "source"}, {"version", 3, ""}, {"cidrs", 4, ""}}},
          {a1 + "SubnetStatus", {{"state", 1}, {"ipv4_cidrs", 2}, {"default", 4}}},
          NamesInOrder(a1 + "GetAllocationByNameRequest", {"parent_id", "name"}),
          NamesInOrder(a1 + "ListSubnetsByNetworkRequest", {"network_id", "page_size", "page_token", "filter"}),
      });

  const auto kImmutable = IMMUTABLE;
  // For fields where sending an empty value differs from leaving it out. In the table below they
  // include both IP specs of an allocation and the addresses of a network interface; the v1 tables
  // don't use this behaviour.
  const auto kEmpty = MEANINGFUL_EMPTY_VALUE;
  // Several marks differ from v1 for fields of the same name. IPv4PrivateAllocationSpec.subnet_id
  // is immutable here but not in v1, and PoolCidr.state is required here while v1 makes it
  // optional with a default. Take the values from the v1alpha1 declarations, not from the table
  // above.
  AddOptions(rows, a1, {
      {"AllocationSpec.ipv4_private", {kEmpty}, false},
      {"AllocationSpec.ipv4_public", {kEmpty}, false},
      {"IPv4PrivateAllocationSpec.cidr", {kImmutable}, false},
      {"IPv4PrivateAllocationSpec.subnet_id", {kImmutable}, false},
      {"IPv4PublicAllocationSpec.pool_id", {kImmutable}, false},
      {"CreateAllocationRequest.metadata", {}, true},
      {"NetworkInterfaceSpec.name", {}, true},
      {"NetworkInterfaceSpec.ip_address", {kEmpty}, false},
      {"NetworkInterfaceSpec.public_ip_address", {kEmpty}, false},
      {"IPAlias.allocation_id", {}, true},
      {"PoolSpec.version", {kImmutable}, true},
      {"PoolCidr.state", {}, true},
      {"PoolCidr.allowed_mask", {}, true},
      {"ScopeSpec.type", {}, true},
      {"SubnetSpec.pools", {}, true},
      {"SubnetPoolSpec.version", {}, true},
  });
  // Comes after the options here and before them in AddV1; both helpers only append, so this
  // affects just the order of the rows. CreateAllocationRequest.metadata gets its second row here:
  // the options call it required, this one gives the kind of its parent. The kind names
  // themselves, such as vpcnetwork, are the same in both packages.
  AddIDKinds(rows, a1, {
      {"CreateAllocationRequest.metadata", {}, {"project"}},
      {"ListAllocationsRequest.parent_id", {"project"}, {}},
      {"GetDefaultNetworkRequest.parent_id", {"project"}, {}},
      {"ListSubnetsByNetworkRequest.network_id", {"vpcnetwork"}, {}},
      {"GetScopeRequest.id", {"vpcscope"}, {}},
      {"PoolSpec.source_scope_id", {"vpcscope"}, {}},
      {"IPAddress.allocation_id", {"vpcallocation"}, {}},
      {"NetworkInterfaceStatus.subnet_id", {"vpcsubnet"}, {}},
  });

  // ScopeSpec.Type numbers PUBLIC 1 and PRIVATE 2, the reverse of v1's IpVisibility, so a number
  // can't be carried from one to the other. PoolCidrState has the same values as v1's
  // AddressBlockState under a different name.
  rows.enums.insert(rows.enums.end(),
                    {
                        {a1 + "PoolCidrState", {{"STATE_UNSPECIFIED", 0}, {"AVAILABLE", 1}, {"DISABLED", 2}}},
                        {a1 + "IpVersion", {{"IP_VERSION_UNSPECIFIED", 0}, {"IPV4", 1}, {"IPV6", 2}}},
                        {a1 + "ScopeSpec.Type", {{"SCOPE_TYPE_UNSPECIFIED", 0}, {"PUBLIC", 1}, {"PRIVATE", 2}}},
                        {a1 + "NetworkInterfaceAssignment.Type",
                         {{"TYPE_UNSPECIFIED", 0}, {"PRIMARY", 1}, {"ALIAS", 2}, {"PUBLIC", 3}}},
                    });

  // PoolSpec.source exists only in this package; v1 lists source_pool_id as a plain field.
  // PublicIPAddress.allocation has the single member allocation_id, and static, though part of the
  // same message, stays outside it, as the members row above also says.
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {a1 + "AllocationSpec.ip_spec", Strings{"ipv4_private", "ipv4_public"}, true},
                         {a1 + "IPv4PrivateAllocationSpec.pool", Strings{"subnet_id", "pool_id"}, true},
                         {a1 + "PoolSpec.source", Strings{"source_pool_id", "source_scope_id"}, true},
                         {a1 + "SubnetPool.pool", Strings{"spec", "pool_id"}, true},
                         {a1 + "PublicIPAddress.allocation", Strings{"allocation_id"}, false},
                     });

  // The v1alpha1 commands show no texts but the default network's Short
  // and the allocation fields' usages.
  rows.comments.insert(
      rows.comments.end(),
      {
          {a1 + "AllocationService", ""},
          {a1 + "AllocationService.Create", ""},
          {a1 + "NetworkService.Get", ""},
          {a1 + "NetworkService.GetDefault", "Returns the project's default network with its default subnet."},
          {a1 + "ListNetworksRequest.filter", ""},
          {a1 + "GetSubnetRequest.id", ""},
          {a1 + "CreateAllocationRequest.metadata", ""},
          {a1 + "AllocationSpec", ""},
          {a1 + "AllocationSpec.ipv4_private", ""},
          {a1 + "IPv4PrivateAllocationSpec", ""},
          {a1 + "AllocationSpec.ip_spec",
           "Holds the IP specifications for the allocation, including the type of IP (IPv4 or IPv6) and its "
           "corresponding configuration."},
          {a1 + "IPv4PublicAllocationSpec.cidr",
           "CIDR block for IPv4 Allocation.\nMay be a single IP address (such as 10.2.3.4),\n"
           "a prefix length (such as /32) or a CIDR-formatted string (such as 10.1.2.0/32).\n"
           "Random address (/32) from pool would be allocated if field is omitted."},
          {a1 + "IPv4PrivateAllocationSpec.subnet_id",
           "Subnet ID.\nRequired same subnet to use allocation in subnet-resources (e.g. Network Interface)."},
      });

  // Shared by two cases that differ in their IDs alone: one where the parent is a project and one
  // where no ID is.
  const std::string kCreate = "/tarvix.vpc.v1alpha1.AllocationService/Create";
  // The accepted kind decides here as in v1. For allocation create, vpcnetwork-e00net and
  // tenant-e00tnt are both not projects, so no metadata is added, not even an empty one. With two
  // project IDs the parent wins. For the scope list no parent is given, and the tenant ID
  // project-e00tnt is used because its kind is project, whatever role it was passed in.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"v1alpha1 allocation create: the parent ID wins over the tenant ID", "project-e00proj", "project-e00tnt",
           kCreate, "", R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"v1alpha1 allocation create adds no metadata for other kinds", "vpcnetwork-e00net", "tenant-e00tnt",
           kCreate, "", "", "metadata"},
          {"v1alpha1 scope list takes a project-kind tenant ID", "", "project-e00tnt",
           "/tarvix.vpc.v1alpha1.ScopeService/List", "", R"("parent_id":"project-e00tnt")", ""},
          {"v1alpha1 default network sends its parent unchanged", "project-e00proj", "",
           "/tarvix.vpc.v1alpha1.NetworkService/GetDefault", "", "", "parent_id"},
          {"v1alpha1 subnets by network fill nothing", "project-e00proj", "",
           "/tarvix.vpc.v1alpha1.SubnetService/ListByNetwork", R"({"network_id":"vpcnetwork-e00net"})",
           R"("network_id":"vpcnetwork-e00net")", "parent_id"},
      });

  const std::string kUpdate = "/tarvix.vpc.v1alpha1.AllocationService/Update";
  // An ID and a name without a spec, so that the computed case can look for spec as the part the
  // caller left out.
  const std::string kAllocationUpdate = R"({"metadata":{"id":"vpcallocation-e00al","name":"a"}})";
  // The pair mirrors the network cases of v1: the same call and request, first without a mask and
  // then with the caller's spec.custom.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"v1alpha1 allocation: computed from the request", kUpdate, kAllocationUpdate, "", "spec"},
                             {"v1alpha1 allocation: the caller's own", kUpdate, kAllocationUpdate, "spec.custom", ""},
                         });
}

}  // namespace
}  // namespace vpc_rows

// Sets what belongs to the area as a whole, then lets one function per API version append its rows
// to the same object. A further version would need its own prefix constant and function and a call
// here, and has to append like the others.
AreaRows VPCRows() {
  using namespace vpc_rows;
  AreaRows rows;
  rows.area = "vpc";
  // Both package names, tarvix.vpc.v1 and tarvix.vpc.v1alpha1, begin with this text, so a single
  // entry covers them. It stops before the version for that reason.
  rows.addresses = {{"tarvix.vpc.", "vpc"}};
  // v1 files that declare nothing; like every file of the package they name
  // the bindings of other languages.
  rows.placeholders = {"tarvix/vpc/v1/load_balancer.proto",
                       "tarvix/vpc/v1/load_balancer_service.proto",
                       "tarvix/vpc/v1/network_interface.proto",
                       "tarvix/vpc/v1/pod_network.proto",
                       "tarvix/vpc/v1/pod_network_service.proto",
                       "tarvix/vpc/v1/security_rule_evaluation_messages.proto"};
  rows.placeholderBindings = true;
  // The two calls share nothing but rows, and neither reads what the other wrote. Their order
  // decides just the order of the rows, v1 before v1alpha1.
  AddV1(rows);
  AddV1Alpha1(rows);
  return rows;
}

}  // namespace tarvix::areas
