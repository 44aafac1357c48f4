// The managed-service area's rows: the shared lifecycle and resource types,
// PostgreSQL clusters and backups, and MLflow clusters.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace msp_rows {
namespace {

// Builds one AreaRows value holding the expected schema facts and request cases for this area.
// MSPRows creates it, sets the area name and addresses, then passes it by reference through
// AddCommon, AddPostgreSQL and AddMLflow, which append to the same vectors and never clear them.
// Schema rows give names, numbers, field rules and comments; parentFill and resetMasks rows give
// calls with the outcome expected. The prefix strings end in a dot, so a bare type name can follow
// directly. They are namespace-scope objects, so MSPRows must run after their initialisation, not
// from another file's static initialiser.
const std::string msp = "tarvix.msp.v1alpha1.";
const std::string pg = "tarvix.msp.postgresql.v1alpha1.";
const std::string ml = "tarvix.msp.mlflow.v1alpha1.";
const std::string kAlphaOperation = "tarvix.common.v1alpha1.Operation";

// Rows land at the end of each vector, so anything already in `rows` survives. These names use the
// shared prefix: msp + "ClusterStatus" gives tarvix.msp.v1alpha1.ClusterStatus, a different
// message from the PostgreSQL one of the same short name.
void AddCommon(AreaRows& rows) {
  rows.members.insert(rows.members.end(),
                      {
                          // reconciling stands apart at 100.
                          {msp + "ClusterStatus", {{"phase", 1}, {"state", 2}, {"reconciling", 100}}},
                          {msp + "resource.TemplateSpec", {{"resources", 1}, {"hosts", 2}, {"disk", 3}, {"role", 4}}},
                      });
  // Nested enums are named through their enclosing message, as protobuf full names are:
  // ClusterStatus.Phase, not Phase alone.
  rows.enums.insert(rows.enums.end(),
                    {
                        {msp + "ClusterStatus.Phase",
                         {{"PHASE_UNSPECIFIED", 0}, {"PHASE_PROVISIONING", 1}, {"PHASE_RUNNING", 2},
                          {"PHASE_UPDATING", 3}, {"PHASE_DELETING", 4}, {"PHASE_DELETED", 5}, {"PHASE_PURGING", 6},
                          {"PHASE_STOPPING", 7}, {"PHASE_RESUMING", 8}}},
                        {msp + "ClusterStatus.State",
                         {{"STATE_UNSPECIFIED", 0}, {"STATE_IN_PROGRESS", 1}, {"STATE_FINISHED", 2},
                          {"STATE_ERROR", 3}, {"STATE_DEGRADED", 4}, {"STATE_SCHEDULED", 5}}},
                    });
  // The designators here and in the later field rows must follow the declaration order of the row
  // type, or the initialiser does not compile. A designator left out takes that member's default.
  rows.fields.insert(rows.fields.end(),
                     {
                         {.field = msp + "resource.HostSpec.count", .required = true},
                         {.field = msp + "resource.DiskSpec.size_gibibytes", .required = true},
                         {.field = msp + "resource.Template.status", .behaviors = Behaviors{OUTPUT_ONLY}},
                         {.field = msp + "ListRequest.parent_id", .idKinds = Strings{}, .required = true},
                     });
}

void AddPostgreSQL(AreaRows& rows) {
  // NamesInOrder rows carry method names alone, so their sequence is what they state. The message
  // rows pair each name with its protobuf number, and the number need not follow the position:
  // ClusterStatus goes from 2 to 4. The number identifies a field on the wire, so gaps must not be
  // closed by renumbering. The third item on max_pool_size, _max_pool_size, is the one-member
  // oneof protobuf generates for a proto3 optional field; it agrees with the presence row for that
  // field below.
  rows.members.insert(
      rows.members.end(),
      {
          NamesInOrder(pg + "ClusterService", {"Get", "GetByName", "GetForBackup", "List", "ListAggregated", "Create",
                                               "Delete", "Update", "Restore", "Stop", "Start"}),
          NamesInOrder(pg + "BackupService", {"Get", "List", "ListAggregated", "ListByCluster", "Create", "Delete"}),
          // network_id (6) is declared second; no field has the number 2.
          {pg + "ClusterSpec", {{"description", 1}, {"network_id", 6}, {"config", 3}, {"bootstrap", 4}, {"backup", 5}}},
          {pg + "ConfigSpec",
           {{"version", 1, ""}, {"pooler_config", 2, ""}, {"postgresql_config_16", 4, "config"},
            {"public_access", 5, ""}, {"template", 7, ""}}},
          {pg + "ConnectionPoolerConfig", {{"pooling_mode", 1, ""}, {"max_pool_size", 2, "_max_pool_size"}}},
          {pg + "ClusterStatus",
           {{"phase", 1}, {"state", 2}, {"preset_details", 4}, {"connection_endpoints", 5}, {"backup_replication", 6}}},
      });
  // Input and output are full names. GetByNameRequest is spelled out because it lies outside the
  // pg prefix, in tarvix.common.v1, while the Operation returned by Restore comes from the
  // v1alpha1 common package. ListByCluster has its own request type but shares
  // ListBackupsResponse.
  rows.methods.insert(rows.methods.end(),
                      {
                          {.method = pg + "BackupService.ListByCluster",
                           .input = pg + "ListBackupsByClusterRequest",
                           .output = pg + "ListBackupsResponse",
                           .paginated = true,
                           .updater = false},
                          {.method = pg + "ClusterService.GetByName",
                           .input = "tarvix.common.v1.GetByNameRequest",
                           .output = pg + "Cluster"},
                          {.method = pg + "ClusterService.Restore",
                           .input = pg + "RestoreClusterRequest",
                           .output = kAlphaOperation},
                      });
  // Two lists carry the accepted kinds. For a plain ID field such as ListClustersRequest.parent_id
  // the kinds sit in idKinds; for a metadata field, which is a message holding the parent, they
  // sit in parentKinds. Both say "project" for list, create and restore, and the parentFill rows
  // below exercise that limit, so a change to one calls for a change to the other.
  rows.fields.insert(
      rows.fields.end(),
      {
          // Every server parameter keeps its presence: a set 0 is sent.
          {.field = pg + "config.PostgresqlConfig16.statement_timeout", .presence = true},
          {.field = pg + "config.PostgresqlConfig16.search_path", .presence = true},
          {.field = pg + "config.PostgresqlConfig16.default_transaction_read_only", .presence = true},
          {.field = pg + "ConnectionPoolerConfig.max_pool_size", .presence = true},
          {.field = pg + "ConnectionPoolerConfig.pooling_mode", .presence = false},
          {.field = pg + "ClusterSpec.network_id", .behaviors = Behaviors{IMMUTABLE, NON_EMPTY_DEFAULT}},
          {.field = pg + "BootstrapSpec.user_password", .behaviors = Behaviors{INPUT_ONLY}},
          {.field = pg + "ListClustersRequest.parent_id", .idKinds = Strings{"project"}, .parentKinds = Strings{}},
          {.field = pg + "CreateClusterRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"}},
          {.field = pg + "RestoreClusterRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"}},
          {.field = pg + "UpdateClusterRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{},
           .required = true},
          // Deleting names its cluster without requiring it; stopping requires it.
          {.field = pg + "DeleteClusterRequest.id", .idKinds = Strings{"postgresql"}, .required = false},
          {.field = pg + "StopClusterRequest.id", .idKinds = Strings{"postgresql"}, .required = true},
          {.field = pg + "GetBackupRequest.backup_id", .idKinds = Strings{}, .required = true},
          {.field = pg + "ListBackupsByClusterRequest.cluster_id", .idKinds = Strings{"postgresql"}},
      });
  rows.enums.push_back(
      {pg + "ConnectionPoolerConfig.PoolingMode", {{"POOLING_MODE_UNSPECIFIED", 0}, {"SESSION", 1}, {"TRANSACTION", 2}}});
  // Must agree with the ConfigSpec member row above, where postgresql_config_16 names "config" as
  // its oneof.
  rows.oneofs.push_back({.oneof = pg + "ConfigSpec.config", .members = Strings{"postgresql_config_16"}});
  // Adjacent literals are joined by the compiler without a separator, so the space before a
  // closing quote is part of the expected text, as is each \n between comment lines.
  rows.comments.insert(
      rows.comments.end(),
      {
          {pg + "ClusterService", "A set of methods for managing PostgreSQL Cluster resources."},
          {pg + "ClusterService.GetForBackup",
           "Returns the specified PostgreSQL Cluster resource for backup.\nIt should be used as a hint of cluster "
           "configuration in case of backup restoration."},
          {pg + "ClusterSpec.network_id",
           "Network ID in which the cluster is created.\nIf omitted through the public API, the project's default "
           "network is used or created."},
          {pg + "BackupSpec.backup_window_start", "Backup window start in \"HH:MM:SS\" format (UTC Time)."},
          {pg + "config.PostgresqlConfig16.autovacuum_vacuum_cost_limit", ""},
          {pg + "Cluster.metadata", ""},
      });
  // The one marked field on the PostgreSQL side, and the source of the true rows that follow.
  rows.marked.push_back({pg + "BootstrapSpec.user_password"});
  // True follows containment: user_password is in BootstrapSpec, ClusterSpec holds that as
  // bootstrap, and the cluster, its list response and the create, restore and update requests
  // carry it further out. The false rows guard the other direction, so that a message without the
  // password is not reported as holding one.
  rows.redacts.insert(rows.redacts.end(), {
                                              {pg + "BootstrapSpec", true},
                                              {pg + "ClusterSpec", true},
                                              {pg + "Cluster", true},
                                              {pg + "ListClustersResponse", true},
                                              {pg + "CreateClusterRequest", true},
                                              {pg + "RestoreClusterRequest", true},
                                              {pg + "UpdateClusterRequest", true},
                                              {pg + "ClusterStatus", false},
                                              {pg + "Backup", false},
                                              {pg + "ListBackupsResponse", false},
                                          });

  // gRPC paths take the form /package.Service/Method, with a slash before the method, unlike the
  // dotted names in the method rows.
  const std::string kList = "/tarvix.msp.postgresql.v1alpha1.ClusterService/List";
  const std::string kCreate = "/tarvix.msp.postgresql.v1alpha1.ClusterService/Create";
  // Each row reads: case name, profile parent ID, tenant ID, call path, request body, a fragment
  // expected in the sent request, and a fragment that must be absent. The parent ID is tried
  // first, then the tenant ID, each against the kinds the field accepts. With tenant-e00prnt and
  // tenant-e00tnt, List accepts neither and parent_id must not appear; GetByName takes
  // tenant-e00tnt because its request is not limited to projects. A parent already in the body
  // wins over both, even one of another kind.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"postgresql cluster list takes a project parent", "project-e00proj", "tenant-e00tnt", kList, "",
           R"("parent_id":"project-e00proj")", ""},
          {"postgresql cluster list sends no parent when neither ID is a project", "tenant-e00prnt", "tenant-e00tnt",
           kList, "", "", "parent_id"},
          {"postgresql cluster list keeps the caller's parent of any kind", "project-e00proj", "",
           kList, R"({"parent_id":"tenant-e00mine"})", R"("parent_id":"tenant-e00mine")", "e00proj"},
          {"postgresql cluster by name takes any tenant ID", "", "tenant-e00tnt",
           "/tarvix.msp.postgresql.v1alpha1.ClusterService/GetByName", R"({"name":"db"})",
           R"("parent_id":"tenant-e00tnt")", ""},
          {"postgresql cluster create: the parent ID wins", "project-e00proj", "project-e00tnt", kCreate, "",
           R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"postgresql cluster create adds no metadata when neither ID is accepted", "tenant-e00prnt",
           "tenant-e00tnt", kCreate, "", "", "metadata"},
          {"postgresql restore takes a project parent", "project-e00proj", "",
           "/tarvix.msp.postgresql.v1alpha1.ClusterService/Restore", "",
           R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"postgresql backups by cluster fill nothing", "project-e00proj", "project-e00tnt",
           "/tarvix.msp.postgresql.v1alpha1.BackupService/ListByCluster", R"({"cluster_id":"postgresql-e00c"})", "",
           "parent_id"},
      });
  const std::string kUpdate = "/tarvix.msp.postgresql.v1alpha1.ClusterService/Update";
  // Sets a single leaf, spec.config.pooler_config.max_pool_size, so a mask worked out from this
  // body has to pass through "config". The number is quoted because protobuf JSON accepts integers
  // as strings and writes 64-bit ones that way.
  const std::string kUpdateBody =
      R"({"metadata":{"id":"postgresql-e00x"},"spec":{"config":{"pooler_config":{"max_pool_size":"10"}}}})";
  // The same call and body run twice, and only the caller's mask differs. The first row expects
  // "config" in the computed mask; the second supplies spec.custom, a path the body does not
  // contain, so a mask recomputed from the body could not pass for the caller's.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"postgresql cluster: computed from the request", kUpdate, kUpdateBody, "", "config"},
                             {"postgresql cluster: the caller's own", kUpdate, kUpdateBody, "spec.custom", ""},
                         });
}

// The MLflow service has no Update, Restore or GetForBackup here, so this function adds no
// resetMasks rows. Its parent fields accept more kinds than the PostgreSQL ones, which changes the
// fill results below.
void AddMLflow(AreaRows& rows) {
  rows.members.insert(
      rows.members.end(),
      {
          NamesInOrder(ml + "ClusterService",
                       {"Get", "GetByName", "List", "ListAggregated", "Create", "Delete", "Stop", "Start"}),
          {ml + "ClusterSpec",
           {{"description", 1}, {"public_access", 2}, {"admin_username", 4}, {"admin_password", 5},
            {"service_account_id", 6}, {"storage_bucket_name", 7}, {"network_id", 8}, {"size", 9}}},
      });
  // admin_password is both INPUT_ONLY and required: a caller has to send it, yet it is not
  // returned. Unlike the PostgreSQL row, network_id also names the ID kind it takes, vpcnetwork.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = ml + "ClusterSpec.admin_password", .behaviors = Behaviors{INPUT_ONLY}, .required = true},
          {.field = ml + "ClusterSpec.service_account_id", .idKinds = Strings{"serviceaccount"}, .required = true},
          {.field = ml + "ClusterSpec.network_id", .behaviors = Behaviors{IMMUTABLE, NON_EMPTY_DEFAULT},
           .idKinds = Strings{"vpcnetwork"}},
          // No resource-ID option: the profile's IDs of any kind are filled in.
          {.field = ml + "ListClustersRequest.parent_id", .idKinds = Strings{}, .parentKinds = Strings{}},
          {.field = ml + "CreateClusterRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{}},
          {.field = ml + "StopClusterRequest.id", .idKinds = Strings{"mlflow"}, .required = true},
      });
  rows.comments.insert(rows.comments.end(),
                       {
                           {ml + "ClusterService.Delete", "Delete a cluster."},
                           {ml + "StopClusterRequest.id", ""},
                           {ml + "ClusterSpec.size",
                            "Size defines how much resources will be allocated to mlflow\nSee supported sizes in the "
                            "documentation. Default size is the smallest available in the region."},
                       });
  rows.marked.push_back({ml + "ClusterSpec.admin_password"});
  // Containment again, starting from admin_password directly in ClusterSpec, with no bootstrap
  // message between. MlflowClusterStatus is the false case.
  rows.redacts.insert(rows.redacts.end(), {
                                              {ml + "ClusterSpec", true},
                                              {ml + "Cluster", true},
                                              {ml + "CreateClusterRequest", true},
                                              {ml + "ListClustersResponse", true},
                                              {ml + "MlflowClusterStatus", false},
                                          });
  const std::string kList = "/tarvix.msp.mlflow.v1alpha1.ClusterService/List";
  // Same columns as the PostgreSQL rows, with opposite results where kinds matter: tenant-e00prnt
  // is taken as the parent although project-e00tnt is also set, since any kind fits and the parent
  // ID comes first. Only an ID that cannot be parsed, "not an id", lets the tenant ID through. In
  // the last row the fragment e00prnt must be absent, which shows that the profile's parent did
  // not join or replace the caller's.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"mlflow cluster list takes a parent of any kind", "tenant-e00prnt", "project-e00tnt", kList, "",
           R"("parent_id":"tenant-e00prnt")", ""},
          {"mlflow cluster list falls back to the tenant ID past an unparsable parent", "not an id", "tenant-e00tnt",
           kList, "", R"("parent_id":"tenant-e00tnt")", ""},
          {"mlflow cluster create makes metadata for the parent ID", "tenant-e00prnt", "project-e00tnt",
           "/tarvix.msp.mlflow.v1alpha1.ClusterService/Create", "", R"("metadata":{"parent_id":"tenant-e00prnt"})",
           ""},
          {"mlflow cluster create keeps the caller's parent", "tenant-e00prnt", "project-e00tnt",
           "/tarvix.msp.mlflow.v1alpha1.ClusterService/Create", R"({"metadata":{"parent_id":"project-e00mine"}})",
           R"("parent_id":"project-e00mine")", "e00prnt"},
      });
}

}  // namespace
}  // namespace msp_rows

// Each call builds a fresh value and returns it, so callers share no state and may alter their
// copy.
AreaRows MSPRows() {
  using namespace msp_rows;
  AreaRows rows;
  rows.area = "msp";
  // Keys are the two package prefixes, dot included, so they match the start of the full service
  // names. The shared prefix gets no entry, as AddCommon lists messages and enums but no service.
  rows.addresses = {{pg, "postgresql.msp"}, {ml, "mlflow.msp"}};
  // The three calls depend on nothing from one another; their order only decides the order of rows
  // within each vector.
  AddCommon(rows);
  AddPostgreSQL(rows);
  AddMLflow(rows);
  return rows;
}

}  // namespace tarvix::areas
