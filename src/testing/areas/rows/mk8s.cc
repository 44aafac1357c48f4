// The managed Kubernetes area's rows: clusters, node groups and node image
// versions of v1, and the deprecated clusters and node groups of v1alpha1.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace mk8s_rows {
namespace {

// The dot at the end keeps the two versions apart. "tarvix.mk8s.v1" would also be a prefix of
// "tarvix.mk8s.v1alpha1.ClusterService", while "tarvix.mk8s.v1." is not. Both prefixes are
// initialised at run time, so Mk8sRows must not run from another source file's static initialiser.
const std::string v1 = "tarvix.mk8s.v1.";
const std::string a1 = "tarvix.mk8s.v1alpha1.";

// Appends the v1 rows to whatever the table already holds and leaves existing rows alone. Nothing
// looks for duplicates, so a second call on the same table would add every row again. Each group
// goes in at the end of its own list, so the blocks below don't depend on each other's order.
void AddV1(AreaRows& rows) {
  // Services and simple messages give only names in order, while messages whose field numbers
  // don't follow their listing order spell out each pair. In NodeTemplate, for example, resources
  // is 3 but the next entry, boot_disk, is 9, and no entry uses 8, 11 or 14. Protobuf's binary
  // form carries the number and not the name, so a number changed here stands for a different wire
  // format, even when the name stays the same.
  rows.members.insert(
      rows.members.end(),
      {
          NamesInOrder(v1 + "ClusterService", {"Get", "GetByName", "List", "ListAggregated", "Create", "Update",
                                               "Delete", "ListControlPlaneVersions", "GetUpgradeChecks"}),
          NamesInOrder(v1 + "NodeGroupService", {"Get", "GetByName", "List", "Create", "Update", "Delete", "Upgrade",
                                                 "PreflightCheck", "GetCompatibilityMatrix"}),
          NamesInOrder(v1 + "NodeImageVersionService", {"Search"}),
          {v1 + "NodeGroupSpec",
           {{"version", 1}, {"fixed_node_count", 2}, {"autoscaling", 5}, {"template", 3}, {"strategy", 4},
            {"auto_repair", 6}}},
          {v1 + "NodeTemplate",
           {{"metadata", 1},           {"taints", 2},
            {"resources", 3},          {"boot_disk", 9},
            {"gpu_settings", 13},      {"os", 16},
            {"gpu_cluster", 4},        {"network_interfaces", 5},
            {"filesystems", 7},        {"cloud_init_user_data", 6},
            {"service_account_id", 10}, {"instance_metadata", 12},
            {"preemptible", 15},       {"nvlink", 17},
            {"reservation_policy", 18}, {"local_disks", 19},
            {"max_pods", 20},          {"on_demand", 21},
            {"follows_spot_price", 22}, {"spot_pricing_policy", 23},
            {"container_runtime", 24}}},
          {v1 + "NodeGroupStatus",
           {{"state", 1}, {"version", 2}, {"target_node_count", 3}, {"node_count", 4}, {"outdated_node_count", 5},
            {"ready_node_count", 6}, {"events", 61}, {"strategy", 62}, {"reconciling", 100}}},
          {v1 + "LocalDisksSpec", {{"passthrough_group", 1}, {"config", 101}}},
          {v1 + "NodeGroupCompatibilityVersionItem", {{"os", 1}, {"drivers_preset", 3}, {"compatible_platforms", 5}}},
          // The reverse of the other list responses.
          {v1 + "SearchNodeImageVersionsResponse", {{"next_page_token", 1}, {"items", 2}}},
          {v1 + "ClusterSpec", {{"control_plane", 2}, {"kube_network", 3}}},
          {v1 + "ClusterStatus", {{"state", 1}, {"control_plane", 2}, {"events", 3}, {"reconciling", 100}}},
          {v1 + "PreflightCheckNodeGroupRequest", {{"context", 1}, {"metadata", 2}, {"spec", 3}}},
          {v1 + "PreflightCheckNodeGroupResponse",
           {{"diagnostics", 1}, {"paths_require_recreate", 2}, {"requires_user_approval", 3}}},
      });

  // These rows state only what matters for each method. Search is marked as paginated and names no
  // types, while PreflightCheck names its request and response. Members that a row leaves out keep
  // the defaults of the row type.
  rows.methods.insert(rows.methods.end(),
                      {
                          {.method = v1 + "NodeImageVersionService.Search", .paginated = true},
                          {.method = v1 + "NodeGroupService.PreflightCheck",
                           .input = v1 + "PreflightCheckNodeGroupRequest",
                           .output = v1 + "PreflightCheckNodeGroupResponse"},
                      });

  const auto kEmpty = MEANINGFUL_EMPTY_VALUE;
  // A field may have more than one row, each covering another aspect, and nothing here merges
  // them. PreflightCheckNodeGroupRequest.metadata appears once with its message type and again
  // with its ID kinds. Look for every row of a field before changing what is recorded about it.
  // Where a row gives an empty list, as for spot_pricing_policy beside three sibling fields with
  // kEmpty, the empty list is the recorded value and not an omission.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = v1 + "PreflightCheckNodeGroupRequest.context", .messageType = "tarvix.common.v1.PreflightCheckContext"},
          {.field = v1 + "PreflightCheckNodeGroupResponse.diagnostics",
           .messageType = "tarvix.common.v1.PreflightCheckDiagnostic"},
          {.field = v1 + "PreflightCheckNodeGroupRequest.metadata", .messageType = "tarvix.common.v1.ResourceMetadata"},
          {.field = v1 + "PreflightCheckNodeGroupRequest.spec", .messageType = v1 + "NodeGroupSpec"},
          // Explicit presence: a set zero differs from an absent value.
          {.field = v1 + "NodeGroupAutoscalingSpec.initial_node_count", .presence = true},
          {.field = v1 + "PrefixedClaimMapping.prefix", .presence = true},
          {.field = v1 + "ControlPlaneSpec.audit_logs", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "ControlPlaneSpec.karpenter", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "ControlPlaneEndpointsSpec.public_endpoint", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "NodeTemplate.preemptible", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "NodeTemplate.on_demand", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "NodeTemplate.follows_spot_price", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "NodeTemplate.spot_pricing_policy", .behaviors = Behaviors{}},
          {.field = v1 + "NetworkInterfaceTemplate.public_ip_address", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "UpgradeNodeGroupRequest.latest_infra_version", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "ControlPlaneSpec.subnet_id", .behaviors = Behaviors{NON_EMPTY_DEFAULT, IMMUTABLE}},
          {.field = v1 + "KubeNetworkSpec.service_cidrs", .behaviors = Behaviors{IMMUTABLE}},
          {.field = v1 + "NVLinkSpec.nvl_instance_group_id", .behaviors = Behaviors{IMMUTABLE}},
          {.field = v1 + "LocalDisksSpec.config", .behaviors = Behaviors{NON_EMPTY_DEFAULT}},
          {.field = v1 + "NodeTemplate.cloud_init_user_data", .behaviors = Behaviors{}},
          {.field = v1 + "ListClustersRequest.parent_id", .idKinds = Strings{"project"}, .parentKinds = Strings{}},
          {.field = v1 + "ListAggregatedClustersRequest.parent_id", .idKinds = Strings{"project"},
           .parentKinds = Strings{}},
          {.field = v1 + "CreateClusterRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"}},
          {.field = v1 + "GetClusterRequest.id", .idKinds = Strings{"mk8scluster"}, .parentKinds = Strings{}},
          {.field = v1 + "ListNodeGroupsRequest.parent_id", .idKinds = Strings{"mk8scluster"}, .parentKinds = Strings{}},
          {.field = v1 + "CreateNodeGroupRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{"mk8scluster"}},
          {.field = v1 + "UpdateNodeGroupRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{"mk8scluster"}},
          {.field = v1 + "PreflightCheckNodeGroupRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{}},
          {.field = v1 + "UpgradeNodeGroupRequest.id", .idKinds = Strings{"mk8snodegroup"}, .parentKinds = Strings{}},
          {.field = v1 + "NodeGroupVersionSkew.node_group_id", .idKinds = Strings{"mk8snodegroup"},
           .parentKinds = Strings{}},
          {.field = v1 + "SpotPricingPolicySpec.id", .idKinds = Strings{"pricingpolicy"}, .parentKinds = Strings{}},
      });

  // One string serves both rows below, so the cluster and node group texts can't drift apart. If
  // the schema ever words them differently, each row needs its own text.
  const std::string kIgnored = "This field is ignored. Omit it from requests.";
  rows.fieldDeprecations.insert(rows.fieldDeprecations.end(), {
                                                                  {.field = v1 + "GetClusterRequest.resource_version",
                                                                   .description = kIgnored},
                                                                  {.field = v1 + "GetNodeGroupRequest.resource_version",
                                                                   .description = kIgnored},
                                                              });

  // Protobuf scopes enum values to the message or package around the enum, not to the enum itself.
  // That is why UNKNOWN can appear both in ClusterUpgradeCheck.Result, inside a message, and in
  // ConditionStatus, at package level. ReservationPolicy.Policy is the one enum here whose zero is
  // a real choice: a policy that was never set reads as AUTO, with no separate unspecified value
  // to tell the two apart.
  rows.enums.insert(
      rows.enums.end(),
      {
          {v1 + "ClusterStatus.State", {{"STATE_UNSPECIFIED", 0}, {"PROVISIONING", 1}, {"RUNNING", 2}, {"DELETING", 3}}},
          {v1 + "ClusterUpgradeCheck.Type", {{"TYPE_UNSPECIFIED", 0}, {"REMOVED_API_USAGE", 1}, {"NODE_VERSION_SKEW", 2}}},
          {v1 + "ClusterUpgradeCheck.Result",
           {{"RESULT_UNSPECIFIED", 0}, {"ISSUE_DETECTED", 1}, {"NO_ISSUE_DETECTED", 2}, {"UNKNOWN", 3}}},
          {v1 + "DiskSpec.DiskType",
           {{"UNSPECIFIED", 0},
            {"NETWORK_SSD", 1},
            {"NETWORK_HDD", 2},
            {"NETWORK_SSD_IO_M3", 3},
            {"NETWORK_SSD_NON_REPLICATED", 4}}},
          {v1 + "DiskEncryption.DiskEncryptionType",
           {{"DISK_ENCRYPTION_UNSPECIFIED", 0}, {"DISK_ENCRYPTION_MANAGED", 1}}},
          {v1 + "ConditionStatus", {{"CONDITION_STATUS_UNSPECIFIED", 0}, {"TRUE", 1}, {"FALSE", 2}, {"UNKNOWN", 3}}},
          {v1 + "AttachedFilesystemSpec.AttachMode", {{"UNSPECIFIED", 0}, {"READ_ONLY", 1}, {"READ_WRITE", 2}}},
          {v1 + "NodeTaint.Effect",
           {{"EFFECT_UNSPECIFIED", 0}, {"NO_EXECUTE", 1}, {"NO_SCHEDULE", 2}, {"PREFER_NO_SCHEDULE", 3}}},
          {v1 + "ReservationPolicy.Policy", {{"AUTO", 0}, {"FORBID", 1}, {"STRICT", 2}}},
          {v1 + "NodeGroupStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"PROVISIONING", 1}, {"RUNNING", 2}, {"DELETING", 3}}},
          {v1 + "ContainerRuntime.SOCIPullMode", {{"SOCI_PULL_MODE_UNSPECIFIED", 0}, {"LAZY", 1}, {"PARALLEL", 2}}},
      });

  // The last value of each row says whether one member has to be set. It is false for just two: a
  // NodeTemplate may name no pricing model, and a ClusterUpgradeCheck may come without details.
  // The members are those inside the oneof, not all related fields of the message: preemptible is
  // a field of NodeTemplate but no part of pricing_model, and config belongs to LocalDisksSpec but
  // not to its request oneof.
  rows.oneofs.insert(
      rows.oneofs.end(),
      {
          {v1 + "DiskSpec.size", Strings{"size_bytes", "size_kibibytes", "size_mebibytes", "size_gibibytes"}, true},
          {v1 + "ResourcesSpec.size", Strings{"preset"}, true},
          {v1 + "NodeGroupSpec.size", Strings{"fixed_node_count", "autoscaling"}, true},
          {v1 + "NodeTemplate.pricing_model", Strings{"on_demand", "follows_spot_price", "spot_pricing_policy"}, false},
          {v1 + "NVLinkSpec.nvl_group", Strings{"nvl_instance_group_id"}, true},
          {v1 + "AttachedFilesystemSpec.type", Strings{"existing_filesystem"}, true},
          {v1 + "PercentOrCount.value", Strings{"percent", "count"}, true},
          {v1 + "NodeAutoRepairCondition.trigger", Strings{"timeout", "disabled"}, true},
          {v1 + "LocalDisksSpec.request", Strings{"passthrough_group"}, true},
          {v1 + "LocalDisksSpecConfig.type", Strings{"none", "kubelet_ephemeral"}, true},
          {v1 + "UpgradeNodeGroupRequest.upgrade_type", Strings{"latest_infra_version"}, true},
          {v1 + "ClusterUpgradeCheck.details", Strings{"removed_api_usage", "node_version_skew"}, false},
      });

  // Flag usage texts of the generated commands are these comments, word for
  // word; fields whose flag shows no usage text carry none.
  rows.comments.insert(
      rows.comments.end(),
      {
          {v1 + "ClusterService.ListControlPlaneVersions",
           "ListControlPlaneVersions returns all k8s release versions available in Tarvix API."},
          {v1 + "ClusterService.GetUpgradeChecks",
           "Returns the upgrade checks of a cluster for the next Kubernetes minor version.\n"
           "The checks show what can break after the upgrade. They do not prevent an upgrade."},
          {v1 + "NodeGroupService.Create", ""},
          {v1 + "NodeImageVersionService.Search",
           "Returns node image versions in descending release number order.\n"
           "All specified filters must match the same image.\n"
           "Each returned version contains only matching images.\n"
           "Versions without matching images are excluded.\n"
           "Without filters, returns all available versions and images.\n"
           "Set page_size to 1 for the latest matching version."},
          {v1 + "CreateClusterRequest.spec",
           "Specification of a cluster to create. If spec is not specified cluster will be created within default "
           "network of the specified parent project."},
          {v1 + "UpdateClusterRequest.metadata", "Metadata associated with the instance."},
          {v1 + "ListClustersRequest.parent_id", "ID of the IAM container we are listing the resources in."},
          {v1 + "GetClusterRequest.id", ""},
          {v1 + "ControlPlaneEndpointsSpec.public_endpoint",
           "Public endpoint specification. When set, a public endpoint is created."},
          {v1 + "AuthenticationSpec.oidc", "Configures OIDC providers for Kubernetes user authentication."},
          {v1 + "NodeGroupSpec.fixed_node_count",
           "Number of nodes in the group. Can be changed manually at any time, except for a node group with NVLink."},
          {v1 + "NodeTemplate.preemptible", "Makes the nodes preemptible.\nSet to empty value to enable preemptible nodes."},
          {v1 + "ReservationPolicy.reservation_ids", "Capacity block groups, order matters."},
          {v1 + "NodeAutoRepairCondition.disabled", "When true, disables the default auto-repair condition rules."},
          {v1 + "NetworkInterfaceTemplate.subnet_id",
           "Tarvix VPC Subnet ID that will be attached to a node cloud instance network interface.\n"
           "By default Cluster control plane subnet_id used.\n"
           "Subnet should be located in the same network with control plane."},
          {v1 + "UpgradeNodeGroupRequest.latest_infra_version",
           "Upgrades to the latest node image version for the current Kubernetes minor version.\n"
           "This includes the latest supported Kubernetes patch version."},
          {v1 + "ListNodeGroupsRequest.parent_id", "ID of the parent Cluster."},
          {v1 + "SearchNodeImageVersionsRequest.gpu_drivers_version",
           "Filter by complete GPU driver version components: \"580\", \"580.95\", or \"580.95.05\".\n"
           "\"580\" matches the entire branch. \"580.95\" matches all patch versions in that branch."},
          {v1 + "NodeGroupAutoscalingSpec.min_node_count", ""},
          {v1 + "PercentOrCount.percent", ""},
          {v1 + "DiskSpec.size_gibibytes", ""},
          {v1 + "DiskSpec.type", ""},
          {v1 + "NodeTemplate.network_interfaces", ""},
          {v1 + "ResourcesSpec.preset", ""},
          {v1 + "GpuClusterSpec.id", ""},
      });

  // The sensitivity of this field is recorded here and not among its behaviours, which the field
  // rows above give as an empty list. A change to one of the two places doesn't carry over to the
  // other.
  rows.marked.push_back({v1 + "NodeTemplate.cloud_init_user_data", MarkedFieldRow::Mark::kSensitive});

  // These paths are written out in full and don't use the v1 prefix, so a changed package name has
  // to be changed here and in the cases below that spell out their own path.
  const std::string kListClusters = "/tarvix.mk8s.v1.ClusterService/List";
  const std::string kCreateCluster = "/tarvix.mk8s.v1.ClusterService/Create";
  const std::string kListNodeGroups = "/tarvix.mk8s.v1.NodeGroupService/List";
  const std::string kCreateNodeGroup = "/tarvix.mk8s.v1.NodeGroupService/Create";
  const std::string kPreflight = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
  // Carries a context but no metadata, so any metadata found in a preflight case has to come from
  // the fill and not from the caller.
  const std::string kPreflightRequest = R"({"context":{"action":"CREATE"}})";
  // A candidate ID is judged by the kind before its first dash, and the parent ID is tried before
  // the tenant ID. With an empty parent and "project-e00tnt" as the tenant, the cluster list takes
  // the tenant's value, because its kind is project. With "tenant-e00aa" and "tenant-e00bb"
  // neither kind fits and no parent_id is sent. The two GetByName calls accept other kinds too, so
  // there "tenant-e00tnt" is used once the ill-formed "not an id" has been passed over.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"cluster list takes the project parent", "project-e00proj", "tenant-e00tnt", kListClusters, "",
           R"("parent_id":"project-e00proj")", ""},
          {"cluster list takes neither tenant ID", "tenant-e00aa", "tenant-e00bb", kListClusters, "", "", "parent_id"},
          {"cluster list falls back to a project-kind tenant ID", "", "project-e00tnt", kListClusters, "",
           R"("parent_id":"project-e00tnt")", ""},
          {"aggregated cluster list takes the project parent", "project-e00proj", "",
           "/tarvix.mk8s.v1.ClusterService/ListAggregated", "", R"("parent_id":"project-e00proj")", ""},
          {"cluster by name takes the tenant when the parent is ill-formed", "not an id", "tenant-e00tnt",
           "/tarvix.mk8s.v1.ClusterService/GetByName", R"({"name":"k8s"})", R"("parent_id":"tenant-e00tnt")", ""},
          {"node group by name takes a parent of any kind", "mk8scluster-e00clu", "",
           "/tarvix.mk8s.v1.NodeGroupService/GetByName", "", R"("parent_id":"mk8scluster-e00clu")", ""},
          {"cluster create writes only the parent into new metadata", "project-e00proj", "tenant-e00tnt",
           kCreateCluster, "", R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"cluster create ignores a tenant ID", "", "tenant-e00tnt", kCreateCluster, "", "", "metadata"},
          {"cluster create keeps the caller's parent", "project-e00proj", "", kCreateCluster,
           R"({"metadata":{"parent_id":"project-e00mine"}})", R"("parent_id":"project-e00mine")", "e00proj"},
          {"node group list takes a cluster parent", "mk8scluster-e00clu", "", kListNodeGroups, "",
           R"("parent_id":"mk8scluster-e00clu")", ""},
          {"node group list skips a project parent", "project-e00proj", "tenant-e00tnt", kListNodeGroups, "", "",
           "parent_id"},
          {"node group create takes a cluster parent", "mk8scluster-e00clu", "tenant-e00tnt", kCreateNodeGroup, "",
           R"("metadata":{"parent_id":"mk8scluster-e00clu"})", ""},
          {"node group create skips a project parent", "project-e00proj", "", kCreateNodeGroup, "", "", "metadata"},
          // The schema gives the preflight request's metadata no parent
          // type; the fill takes a cluster parent only.
          {"preflight takes a cluster parent", "mk8scluster-e00clu", "tenant-e00tnt", kPreflight, kPreflightRequest,
           R"("parent_id":"mk8scluster-e00clu")", ""},
          {"preflight skips IDs that are not clusters", "project-e00proj", "tenant-e00tnt", kPreflight,
           kPreflightRequest, "", "metadata"},
          {"node group update is not filled", "mk8scluster-e00clu", "", "/tarvix.mk8s.v1.NodeGroupService/Update",
           R"({"metadata":{"id":"mk8snodegroup-e00ng"}})", "", "parent_id"},
          {"search names no parent", "project-e00proj", "", "/tarvix.mk8s.v1.NodeImageVersionService/Search",
           R"({"region":"eu-north1"})", R"("region":"eu-north1")", "parent"},
      });

  // The node group update has declared parent kinds in the field rows above, yet its fill case
  // expects no parent_id. Declared kinds therefore don't mean that an update gets filled. The
  // updates from here on serve the reset mask cases.
  const std::string kUpdateCluster = "/tarvix.mk8s.v1.ClusterService/Update";
  // Names the cluster by metadata.id and sets a single nested value, spec.control_plane.version.
  // Everything else is left out of the request.
  const std::string kClusterUpdate = R"({"metadata":{"id":"mk8scluster-e00clu"},"spec":{"control_plane":{"version":"1.31"}}})";
  const std::string kUpdateNodeGroup = "/tarvix.mk8s.v1.NodeGroupService/Update";
  // The count is written as a string, which protobuf's JSON mapping accepts for integer fields.
  const std::string kNodeGroupUpdate = R"({"metadata":{"id":"mk8snodegroup-e00ng"},"spec":{"fixed_node_count":"2"}})";
  // Each resource has a pair of cases with the same path and body, once without a mask from the
  // caller and once with one. The caller's mask names spec.custom, which is not among the fields
  // listed above for ClusterSpec or NodeGroupSpec. Such a path can't be derived from the request,
  // so finding it shows that the caller's mask was kept. A real field name would make that proof
  // weaker.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"cluster: computed from the request", kUpdateCluster, kClusterUpdate, "", "spec"},
                             {"cluster: the caller's own", kUpdateCluster, kClusterUpdate, "spec.custom", ""},
                             {"node group: computed from the request", kUpdateNodeGroup, kNodeGroupUpdate, "", "spec"},
                             {"node group: the caller's own", kUpdateNodeGroup, kNodeGroupUpdate, "spec.custom", ""},
                         });
}

// Appends the rows of the deprecated version, with the same need to run once per table as AddV1.
// Much of it goes through small local tables whose names lack the package prefix; the loops add
// a1, so an entry that already had it would end up with the prefix twice.
void AddV1Alpha1(AreaRows& rows) {
  // This entry is a directory path with slashes, as in import paths, whereas the service entries
  // below use dotted protobuf names. The two forms are not interchangeable.
  rows.deprecatedFiles.push_back({"tarvix/mk8s/v1alpha1/", "migrate to v1"});
  rows.deprecatedServices.insert(rows.deprecatedServices.end(),
                                 {
                                     {a1 + "ClusterService", "Cluster v1alpha1 API is deprecated, please migrate to v1."},
                                     {a1 + "NodeGroupService",
                                      "NodeGroup v1alpha1 API is deprecated, please migrate to v1."},
                                 });

  // The two services' methods with their types; none carries a behaviour.
  const std::string op = "tarvix.common.v1alpha1.Operation";
  // All three members are strings filled by position, so swapped entries still compile. The input
  // is a short name that the loop completes, while the output is already a full name.
  struct Method {
    std::string name, input, output;
  };
  // Outputs carry their own prefix because they come from two packages. Reads return types of this
  // package, written with a1, while writes return op from the common package. Were the loop to
  // prefix outputs as it does inputs, Create would answer with
  // "tarvix.mk8s.v1alpha1.tarvix.common.v1alpha1.Operation".
  const std::vector<std::pair<std::string, std::vector<Method>>> services = {
      {"ClusterService",
       {{"Get", "GetClusterRequest", a1 + "Cluster"},
        {"GetByName", "GetClusterByNameRequest", a1 + "Cluster"},
        {"List", "ListClustersRequest", a1 + "ListClustersResponse"},
        {"Create", "CreateClusterRequest", op},
        {"Update", "UpdateClusterRequest", op},
        {"Delete", "DeleteClusterRequest", op},
        {"ListControlPlaneVersions", "ListClusterControlPlaneVersionsRequest",
         a1 + "ListClusterControlPlaneVersionsResponse"}}},
      {"NodeGroupService",
       {{"Get", "GetNodeGroupRequest", a1 + "NodeGroup"},
        {"GetByName", "GetNodeGroupByNameRequest", a1 + "NodeGroup"},
        {"List", "ListNodeGroupsRequest", a1 + "ListNodeGroupsResponse"},
        {"Create", "CreateNodeGroupRequest", op},
        {"Update", "UpdateNodeGroupRequest", op},
        {"Delete", "DeleteNodeGroupRequest", op},
        {"Upgrade", "UpgradeNodeGroupRequest", op}}},
  };
  // Each service yields one method row per entry and a single member row, so the table's two
  // services with seven methods each give 14 method rows and two member rows. The List entry of
  // ClusterService becomes the method "tarvix.mk8s.v1alpha1.ClusterService.List" with the input
  // "tarvix.mk8s.v1alpha1.ListClustersRequest".
  for (const auto& [service, methods] : services) {
    // Declared inside the loop so that it starts empty for each service; otherwise the second
    // service's member row would also hold the cluster methods.
    Strings names;
    for (const Method& m : methods) {
      // Names are collected in table order, which thus becomes the order in the member row.
      // Sorting or regrouping the table above would change what that row states.
      names.push_back(m.name);
      // Pagination is set to false even for the two List methods, in contrast to Search in v1,
      // which is recorded as paginated.
      rows.methods.push_back(
          {.method = a1 + service + "." + m.name, .input = a1 + m.input, .output = m.output, .paginated = false});
    }
    // Has to follow the inner loop, since the names are complete only then.
    rows.members.push_back(NamesInOrder(a1 + service, names));
  }

  // The ID kinds that parent-ID auto-fill and the commands read from fields.
  struct IDKinds {
    std::string field;
    // The first list gives the kinds for the ID that the field holds, the second those for the
    // parent named inside a metadata field. GetClusterRequest.id thus has {"mk8scluster"} and {},
    // while CreateClusterRequest.metadata has {} and {"project"}. Both lists have the same type,
    // so swapping them compiles without a complaint.
    Strings kinds, parentKinds;
  };
  // Unlike v1, this table ties GetClusterByNameRequest.parent_id to a project and the node group
  // lookup to a cluster. The fill cases of v1 that accept other kinds for GetByName therefore
  // can't be copied to this version.
  const std::vector<IDKinds> kinds = {
      {"Cluster.metadata", {}, {"project"}},
      {"CreateClusterRequest.metadata", {}, {"project"}},
      {"UpdateClusterRequest.metadata", {}, {"project"}},
      {"GetClusterRequest.id", {"mk8scluster"}, {}},
      {"DeleteClusterRequest.id", {"mk8scluster"}, {}},
      {"GetClusterByNameRequest.parent_id", {"project"}, {}},
      {"ListClustersRequest.parent_id", {"project"}, {}},
      {"ControlPlaneSpec.subnet_id", {"vpcsubnet"}, {}},
      {"NodeGroup.metadata", {}, {"mk8scluster"}},
      {"CreateNodeGroupRequest.metadata", {}, {"mk8scluster"}},
      {"UpdateNodeGroupRequest.metadata", {}, {"mk8scluster"}},
      {"GetNodeGroupByNameRequest.parent_id", {"mk8scluster"}, {}},
      {"ListNodeGroupsRequest.parent_id", {"mk8scluster"}, {}},
      {"GetNodeGroupRequest.id", {"mk8snodegroup"}, {}},
      {"DeleteNodeGroupRequest.id", {"mk8snodegroup"}, {}},
      {"UpgradeNodeGroupRequest.id", {"mk8snodegroup"}, {}},
      {"NodeTemplate.service_account_id", {"serviceaccount"}, {}},
      {"GpuClusterSpec.id", {"computegpucluster"}, {}},
      {"NetworkInterfaceTemplate.subnet_id", {"vpcsubnet"}, {}},
      {"ExistingFilesystem.id", {"computefilesystem"}, {}},
  };
  // An empty list is passed on as an explicit value, so each row states that the field has no
  // kinds of that sort, rather than leaving the question open.
  for (const IDKinds& k : kinds) {
    rows.fields.push_back({.field = a1 + k.field, .idKinds = k.kinds, .parentKinds = k.parentKinds});
  }

  // Field options and numbers that the wire and the commands depend on.
  struct Options {
    std::string field;
    // The number identifies the field in protobuf's binary form. Renaming a field keeps old binary
    // messages readable, but renumbering it does not.
    int number;
    Behaviors behaviors;
    // Every entry states this explicitly, so optional fields are recorded as optional and not
    // merely left unmentioned.
    bool required;
  };
  const auto kImmutable = IMMUTABLE;
  const auto kEmpty = MEANINGFUL_EMPTY_VALUE;
  const auto kDefault = NON_EMPTY_DEFAULT;
  // Some values differ from v1 on purpose of the schema, so rows should not be copied between
  // versions unchecked. ControlPlaneSpec.subnet_id is immutable and required here, while v1
  // records it as immutable with a non-empty default. The two reconciling fields sit at 100 in
  // this version as they do in v1.
  const std::vector<Options> options = {
      {"ClusterStatus.reconciling", 100, {}, false},
      {"ControlPlaneStatus.auth", 100, {}, false},
      {"ControlPlaneSpec.subnet_id", 2, {kImmutable}, true},
      {"ControlPlaneSpec.version", 1, {}, false},
      {"ControlPlaneEndpointsSpec.public_endpoint", 1, {kEmpty}, false},
      {"KubeNetworkSpec.service_cidrs", 1, {kImmutable}, false},
      {"ClusterSpec.control_plane", 2, {}, true},
      {"CreateClusterRequest.spec", 2, {}, true},
      {"UpdateClusterRequest.spec", 2, {}, false},
      {"NodeTemplate.cloud_init_user_data", 6, {}, false},
      {"NodeTemplate.preemptible", 15, {kEmpty}, false},
      {"NodeTemplate.boot_disk", 9, {kDefault}, false},
      {"NodeTemplate.network_interfaces", 5, {kDefault}, false},
      {"NodeTemplate.resources", 3, {}, true},
      {"NodeTemplate.os", 16, {}, false},
      {"DiskSpec.type", 6, {kDefault}, false},
      {"NetworkInterfaceTemplate.public_ip_address", 1, {kEmpty}, false},
      {"NetworkInterfaceTemplate.subnet_id", 3, {kDefault}, false},
      {"NodeTaint.effect", 3, {}, true},
      {"GpuSettings.drivers_preset", 1, {}, true},
      {"NodeGroupAutoRepairSpec.conditions", 4, {}, false},
      {"NodeGroupStatus.reconciling", 100, {}, false},
      {"NodeGroupSpec.autoscaling", 5, {}, false},
      {"UpgradeNodeGroupRequest.latest_infra_version", 2, {kEmpty}, false},
      {"UpdateNodeGroupRequest.metadata", 1, {}, true},
  };
  // These rows are added beside those from the ID kind table and don't replace them.
  // ControlPlaneSpec.subnet_id ends up with two rows: one with the kind vpcsubnet, one with number
  // 2, its behaviour and the required flag.
  for (const Options& o : options) {
    rows.fields.push_back(
        {.field = a1 + o.field, .number = o.number, .behaviors = o.behaviors, .required = o.required});
  }
  // With explicit presence, an initial count of 0 can be told from a count that was never given.
  rows.fields.push_back({.field = a1 + "NodeGroupAutoscalingSpec.initial_node_count", .presence = true});
  // The counterpart without presence: a minimum of 0 and an absent minimum look the same to a
  // receiver. Recording false guards this difference between two neighbouring fields.
  rows.fields.push_back({.field = a1 + "NodeGroupAutoscalingSpec.min_node_count", .presence = false});

  // Oneofs, all of which the rules require to be set.
  rows.oneofs.insert(
      rows.oneofs.end(),
      {
          {a1 + "DiskSpec.size", Strings{"size_bytes", "size_kibibytes", "size_mebibytes", "size_gibibytes"}, true},
          {a1 + "ResourcesSpec.size", Strings{"preset"}, true},
          {a1 + "NodeGroupSpec.size", Strings{"fixed_node_count", "autoscaling"}, true},
          {a1 + "AttachedFilesystemSpec.type", Strings{"existing_filesystem"}, true},
          {a1 + "PercentOrCount.value", Strings{"percent", "count"}, true},
          {a1 + "NodeAutoRepairCondition.trigger", Strings{"timeout", "disabled"}, true},
          {a1 + "UpgradeNodeGroupRequest.upgrade_type", Strings{"latest_infra_version"}, true},
      });

  // Commands show these comments as flag usage texts; where a flag has none,
  // the field has no comment.
  using Match = CommentRow::Match;
  // Line breaks belong to the compared texts, even in mid-sentence, as in "remain the\nsame."
  // Adjacent literals are joined with nothing in between, so the space at the end of a piece has
  // to stay, or two words would run together. Rows with kPrefix hold only the start of a comment
  // and the one with kContains a passage from its middle; rows that name no match use the default
  // of the row type.
  rows.comments.insert(
      rows.comments.end(),
      {
          {a1 + "ClusterService.ListControlPlaneVersions",
           "ListControlPlaneVersions returns all k8s release versions available in Tarvix API."},
          {a1 + "ClusterService", ""},
          {a1 + "ClusterService.Get", ""},
          {a1 + "NodeGroupService.Upgrade", ""},
          {a1 + "ListClustersRequest.parent_id", "ID of the IAM container we are listing the resources in."},
          {a1 + "ListNodeGroupsRequest.parent_id", "ID of the parent Cluster."},
          {a1 + "GetClusterRequest.id", ""},
          {a1 + "CreateClusterRequest.metadata", ""},
          {a1 + "ClusterSpec", ""},
          {a1 + "ControlPlaneSpec.endpoints", ""},
          {a1 + "UpdateClusterRequest.metadata",
           "Metadata associated with the instance.\nIncludes ID of the instance to update."},
          {a1 + "ControlPlaneSpec.version",
           "Version is desired Kubernetes version of the cluster. For now only acceptable format is\n`MAJOR.MINOR` "
           "like \"1.31\". Option for patch version update will be added later."},
          {a1 + "KubeNetworkSpec.service_cidrs", "CIDR blocks for Service ClusterIP allocation.\nFor now,",
           Match::kPrefix},
          {a1 + "NodeTemplate.os", "OS version that will be used to create the boot disk", Match::kPrefix, 985},
          {a1 + "GpuSettings.drivers_preset", "Identifier of the predefined set of drivers", Match::kPrefix, 473},
          {a1 + "NodeTemplate.taints", ""},
          {a1 + "NodeTaint", "See https://kubernetes.io/docs/concepts/scheduling-eviction/taint-and-toleration/"},
          {a1 + "NodeAutoRepairCondition.disabled", "When true, disables the default auto-repair condition rules."},
          {a1 + "UpgradeNodeGroupRequest.latest_infra_version",
           "Upgrades to the latest infra version, which includes latest supported kubernetes patch version. "
           "Kubernetes minor version remain the\nsame."},
          // The blank line inside the comment stays.
          {a1 + "NodeTemplate.service_account_id", "container registry.\n\n`resource.serviceaccount", Match::kContains},
      });

  // The marked field sits in NodeTemplate, which is where the chain of true rows below begins.
  rows.marked.push_back({a1 + "NodeTemplate.cloud_init_user_data", MarkedFieldRow::Mark::kSensitive});
  // The true rows lead from NodeTemplate, which holds the marked field, outwards through the spec
  // and the node group to the requests and the list response that carry them. The cluster
  // messages, NodeGroupStatus and ProgressData are false. A change to where the marked field
  // lives, or to which messages embed a node template, has to be followed through this whole list.
  rows.redacts.insert(rows.redacts.end(), {
                                              {a1 + "NodeTemplate", true},
                                              {a1 + "NodeGroupSpec", true},
                                              {a1 + "NodeGroup", true},
                                              {a1 + "CreateNodeGroupRequest", true},
                                              {a1 + "UpdateNodeGroupRequest", true},
                                              {a1 + "ListNodeGroupsResponse", true},
                                              {a1 + "NodeGroupStatus", false},
                                              {a1 + "ProgressData", false},
                                              {a1 + "Cluster", false},
                                              {a1 + "CreateClusterRequest", false},
                                              {a1 + "ListClustersResponse", false},
                                          });

  // The constants cover paths used by several cases; a path used only once is written out in its
  // case. Unlike the constants in AddV1, they all name the v1alpha1 package.
  const std::string kClusterList = "/tarvix.mk8s.v1alpha1.ClusterService/List";
  const std::string kClusterGetByName = "/tarvix.mk8s.v1alpha1.ClusterService/GetByName";
  const std::string kClusterCreate = "/tarvix.mk8s.v1alpha1.ClusterService/Create";
  const std::string kNodeGroupList = "/tarvix.mk8s.v1alpha1.NodeGroupService/List";
  const std::string kNodeGroupCreate = "/tarvix.mk8s.v1alpha1.NodeGroupService/Create";
  // A well-formed ID of the wrong kind is skipped, not sent. With the parent "computedisk-e00disk"
  // and the tenant "project-e00tnt", the cluster list moves on to the tenant and sends
  // "project-e00tnt". When both IDs fit, as in the create case with "project-e00proj" and
  // "project-e00tnt", the parent wins. Where the caller has set a parent, the text that must be
  // missing is "e00proj", not "project", since the caller's "project-e00mine" contains that word
  // as well.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"v1alpha1 cluster list takes the project parent", "project-e00proj", "tenant-e00tnt", kClusterList, "",
           R"("parent_id":"project-e00proj")", ""},
          {"v1alpha1 cluster list falls back to a project-kind tenant ID", "computedisk-e00disk", "project-e00tnt",
           kClusterList, "", R"("parent_id":"project-e00tnt")", ""},
          {"v1alpha1 cluster list sends no parent when neither ID is a project", "mk8scluster-e00clus",
           "tenant-e00tnt", kClusterList, "", "", "parent_id"},
          {"v1alpha1 cluster by name fills an empty parent", "project-e00proj", "", kClusterGetByName,
           R"({"name":"k8s"})", R"("parent_id":"project-e00proj")", ""},
          {"v1alpha1 cluster by name keeps the caller's parent", "project-e00proj", "project-e00tnt",
           kClusterGetByName, R"({"parent_id":"project-e00mine","name":"k8s"})", R"("parent_id":"project-e00mine")",
           "e00proj"},
          {"v1alpha1 cluster create: the parent ID wins over the tenant ID", "project-e00proj", "project-e00tnt",
           kClusterCreate, "", R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"v1alpha1 cluster create takes a project-kind tenant ID", "", "project-e00tnt", kClusterCreate, "",
           R"("metadata":{"parent_id":"project-e00tnt"})", ""},
          {"v1alpha1 cluster create adds no metadata when neither ID is accepted", "computedisk-e00disk",
           "tenant-e00tnt", kClusterCreate, "", "", "metadata"},
          {"v1alpha1 node-group list skips a project parent and a tenant", "project-e00proj", "tenant-e00tnt",
           kNodeGroupList, "", "", "parent_id"},
          {"v1alpha1 node-group list takes a cluster parent", "mk8scluster-e00clus", "tenant-e00tnt", kNodeGroupList,
           "", R"("parent_id":"mk8scluster-e00clus")", ""},
          {"v1alpha1 node-group list falls back to a cluster-kind tenant ID", "project-e00proj", "mk8scluster-e00tnt",
           kNodeGroupList, "", R"("parent_id":"mk8scluster-e00tnt")", ""},
          {"v1alpha1 node-group by name takes a cluster parent", "mk8scluster-e00clus", "",
           "/tarvix.mk8s.v1alpha1.NodeGroupService/GetByName", R"({"name":"workers"})",
           R"("parent_id":"mk8scluster-e00clus")", ""},
          {"v1alpha1 node-group create takes a cluster parent", "mk8scluster-e00clus", "tenant-e00tnt",
           kNodeGroupCreate, "", R"("metadata":{"parent_id":"mk8scluster-e00clus"})", ""},
          {"v1alpha1 node-group create adds no metadata for a project parent", "project-e00proj", "tenant-e00tnt",
           kNodeGroupCreate, "", "", "metadata"},
          {"v1alpha1 update fills nothing", "project-e00proj", "project-e00tnt",
           "/tarvix.mk8s.v1alpha1.ClusterService/Update", R"({"metadata":{"id":"mk8scluster-e00x"}})",
           R"("id":"mk8scluster-e00x")", "parent_id"},
      });

  // The same name exists in AddV1 with the v1 path. Each is local to its function, so moving cases
  // between the two functions silently changes which version they call.
  const std::string kUpdateNodeGroup = "/tarvix.mk8s.v1alpha1.NodeGroupService/Update";
  const std::string kNodeGroupUpdate = R"({"metadata":{"id":"mk8snodegroup-e00x"},"spec":{"version":"1.31"}})";
  // Only node group updates have mask cases in this version; the cluster pair exists for v1 alone.
  // As there, spec.custom stands for a path that could only have come from the caller.
  rows.resetMasks.insert(
      rows.resetMasks.end(),
      {
          {"v1alpha1 node group: computed from the request", kUpdateNodeGroup, kNodeGroupUpdate, "", "version"},
          {"v1alpha1 node group: the caller's own", kUpdateNodeGroup, kNodeGroupUpdate, "spec.custom", ""},
      });
}

}  // namespace
}  // namespace mk8s_rows

// Sets the values that both versions share, then lets the two helpers append their rows to the
// same table, and returns it by value. The helpers have to keep appending: if one assigned a list
// instead, as MaintenanceRows does with its own table, rows from the earlier call would be lost.
AreaRows Mk8sRows() {
  using namespace mk8s_rows;
  AreaRows rows;
  rows.area = "mk8s";
  // One prefix serves both versions, because "tarvix.mk8s.v1.ClusterService" and
  // "tarvix.mk8s.v1alpha1.ClusterService" both begin with it. It stops before the version, so a
  // service of this package needs no further entry.
  rows.addresses = {{"tarvix.mk8s.", "mk8s"}};
  // Files that declare nothing, beside the declaring ones of the package.
  rows.placeholders = {
      "tarvix/mk8s/v1/addon.proto",
      "tarvix/mk8s/v1/addon_service.proto",
      "tarvix/mk8s/v1/annotations.proto",
      "tarvix/mk8s/v1/cluster_inner.proto",
      "tarvix/mk8s/v1/condition.proto",
      "tarvix/mk8s/v1/node.proto",
      "tarvix/mk8s/v1/node_group_inner.proto",
      "tarvix/mk8s/v1/node_infra_version.proto",
      "tarvix/mk8s/v1/node_infra_version_service.proto",
      "tarvix/mk8s/v1/node_service.proto",
      "tarvix/mk8s/v1/status_message.proto",
  };
  rows.placeholderBindings = true;
  // Runs on a table whose row lists are still empty, so the v1 rows come first in every list that
  // both helpers fill. Swapping the two calls would change that order but not the rows themselves,
  // since neither helper reads what the other has added.
  AddV1(rows);
  AddV1Alpha1(rows);
  return rows;
}

}  // namespace tarvix::areas
