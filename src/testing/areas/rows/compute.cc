// The compute area's rows: VMs, disks, snapshots, images, filesystems, GPU
// clusters, NVLink instance groups, platforms, nodes and maintenance events.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace compute_rows {
namespace {

// Package prefixes for every schema name built below. Each ends in a dot, so a bare name can be
// appended directly: v1 + "Disk" gives tarvix.compute.v1.Disk. Without that dot every joined name
// would be wrong. These strings are built during static initialisation, so ComputeRows must run
// after that, not from another file's static initialiser.
const std::string v1 = "tarvix.compute.v1.";
// In this file only the maintenance service and its messages use the v2 prefix. MaintenanceService
// exists under both prefixes with different methods, so choosing the wrong constant still gives a
// plausible name but points at another service.
const std::string v2 = "tarvix.compute.v2.";
// Create, Update and Delete in the storage table below all return this type instead of the
// resource they change.
const std::string kOperation = "tarvix.common.v1.Operation";
// A single request type serves GetByName in all four storage services, so what tells those methods
// apart is their output: Disk, DiskSnapshot, Image or Filesystem.
const std::string kByName = "tarvix.common.v1.GetByNameRequest";
// This request belongs to the compute v1 package although the response paired with it,
// kOperations, belongs to the common one. Keep the two prefixes distinct when adding a
// ListOperationsByParent row.
const std::string kByParent = "tarvix.compute.v1.ListOperationsByParentRequest";
const std::string kOperations = "tarvix.common.v1.ListOperationsResponse";

// The methods of the disk, snapshot, image and filesystem services: their
// types, and the parent of any kind that listing operations by parent takes.
void AddStorageMethods(AreaRows& rows) {
  // One line of the table below. It holds only what differs between storage methods; the loop
  // supplies the values they share, such as paginated.
  struct Method {
    // The name is bare, such as Get, and gets its package and service in the loop. The input and
    // output must already be full names, because they are copied into the row unchanged.
    std::string name, input, output;
  };
  // Groups methods by service so that a single table yields both the method rows and the member
  // row, and the two cannot drift apart.
  struct Service {
    std::string name;
    // The order matters: it is passed on unchanged to NamesInOrder, so a new method goes where the
    // schema declares it, not simply at the end.
    std::vector<Method> methods;
  };
  // The table holds 34 methods: eight each for disks, snapshots and filesystems, and ten for
  // images. In each service List and ListAggregated take different requests but share one response
  // type, and ListPublic reuses the image one too. The services are not uniform:
  // DiskSnapshotService has ListByDisk but no ListOperationsByParent, so copying one service's
  // block to make another needs a check of every line.
  const std::vector<Service> services = {
      {"DiskService",
       {{"Get", v1 + "GetDiskRequest", v1 + "Disk"},
        {"GetByName", kByName, v1 + "Disk"},
        {"List", v1 + "ListDisksRequest", v1 + "ListDisksResponse"},
        {"ListAggregated", v1 + "ListAggregatedDisksRequest", v1 + "ListDisksResponse"},
        {"Create", v1 + "CreateDiskRequest", kOperation},
        {"Update", v1 + "UpdateDiskRequest", kOperation},
        {"Delete", v1 + "DeleteDiskRequest", kOperation},
        {"ListOperationsByParent", kByParent, kOperations}}},
      {"DiskSnapshotService",
       {{"Get", v1 + "GetDiskSnapshotRequest", v1 + "DiskSnapshot"},
        {"GetByName", kByName, v1 + "DiskSnapshot"},
        {"List", v1 + "ListDiskSnapshotsRequest", v1 + "ListDiskSnapshotsResponse"},
        {"ListAggregated", v1 + "ListAggregatedDiskSnapshotsRequest", v1 + "ListDiskSnapshotsResponse"},
        {"ListByDisk", v1 + "ListDiskSnapshotsByDiskRequest", v1 + "ListDiskSnapshotsByDiskResponse"},
        {"Create", v1 + "CreateDiskSnapshotRequest", kOperation},
        {"Update", v1 + "UpdateDiskSnapshotRequest", kOperation},
        {"Delete", v1 + "DeleteDiskSnapshotRequest", kOperation}}},
      {"ImageService",
       {{"Get", v1 + "GetImageRequest", v1 + "Image"},
        {"GetByName", kByName, v1 + "Image"},
        {"GetLatestByFamily", v1 + "GetImageLatestByFamilyRequest", v1 + "Image"},
        {"List", v1 + "ListImagesRequest", v1 + "ListImagesResponse"},
        {"ListAggregated", v1 + "ListAggregatedImagesRequest", v1 + "ListImagesResponse"},
        {"Create", v1 + "CreateImageRequest", kOperation},
        {"Update", v1 + "UpdateImageRequest", kOperation},
        {"Delete", v1 + "DeleteImageRequest", kOperation},
        {"ListOperationsByParent", kByParent, kOperations},
        {"ListPublic", v1 + "ListPublicRequest", v1 + "ListImagesResponse"}}},
      {"FilesystemService",
       {{"Get", v1 + "GetFilesystemRequest", v1 + "Filesystem"},
        {"GetByName", kByName, v1 + "Filesystem"},
        {"List", v1 + "ListFilesystemsRequest", v1 + "ListFilesystemsResponse"},
        {"ListAggregated", v1 + "ListAggregatedFilesystemsRequest", v1 + "ListFilesystemsResponse"},
        {"Create", v1 + "CreateFilesystemRequest", kOperation},
        {"Update", v1 + "UpdateFilesystemRequest", kOperation},
        {"Delete", v1 + "DeleteFilesystemRequest", kOperation},
        {"ListOperationsByParent", kByParent, kOperations}}},
  };
  // Each service adds one row to rows.methods per method and one row to rows.members. Both lists
  // are appended to, so rows already there stay in place, and calling the function twice on the
  // same rows would add everything twice.
  for (const Service& s : services) {
    // Declared inside the loop so that it starts empty for each service; otherwise ImageService's
    // member row would also carry the names of the disk and snapshot methods.
    Strings names;
    for (const Method& m : s.methods) {
      names.push_back(m.name);
      // Stays empty for all but one method name, and is still written into the row, so the row
      // states explicitly that the method has no request-field settings.
      RequestFields fields;
      // The choice is made on the method's name, not on its input type. A method with another name
      // that took kByParent would get no entry here. The star stands for a parent of any kind, and
      // the same setting is written by hand for the instance and GPU cluster services in
      // ComputeRows.
      if (m.name == "ListOperationsByParent") fields.push_back({"parent_id", {"*"}});
      // For DiskService and Get the joined name is tarvix.compute.v1.DiskService.Get, with
      // tarvix.compute.v1.GetDiskRequest as input and tarvix.compute.v1.Disk as output. The
      // designators have to follow the order in which the row type declares its members, or the
      // code does not compile. Every storage method is written as not paginated, including the
      // listings.
      rows.methods.push_back({.method = v1 + s.name + "." + m.name,
                              .input = m.input,
                              .output = m.output,
                              .paginated = false,
                              .requestFields = fields});
    }
    // Comes after the inner loop, once names holds the whole service. DiskSnapshotService, for
    // example, yields a single row with eight names, Get first and Delete last.
    rows.members.push_back(NamesInOrder(v1 + s.name, names));
  }
}

}  // namespace
}  // namespace compute_rows

// Builds the compute area's expectations in a local AreaRows and returns it by value, so each call
// gives a fresh, independent set. Each section is set by plain assignment, which replaces whatever
// was there; only AddStorageMethods appends. Several tables describe the same element from
// different sides: DiskSpec.type, for instance, has a member number, a field rule and an enum, so
// a schema change usually touches more than one of them.
AreaRows ComputeRows() {
  using namespace compute_rows;
  AreaRows rows;
  rows.area = "compute";
  // The key stops before the version, so names under tarvix.compute.v1 and tarvix.compute.v2 both
  // begin with it and one row covers the two packages.
  rows.addresses = {{"tarvix.compute.", "compute"}};

  // A row lists the methods of a service or the fields of a message. NamesInOrder suits plain
  // lists, while the long form gives each field's name, number and oneof. DiskSpec needs the long
  // form: its numbers skip 7 and 9, and source_snapshot_id, 13, stands before disk_encryption, 11.
  // Do not assume that similar requests share a layout: ListPlatformsRequest has parent_id third,
  // ListDiskSnapshotsRequest has it first. The four storage services are absent here because
  // AddStorageMethods adds their rows.
  rows.members = {
      NamesInOrder(v1 + "InstanceService",
                   {"Get", "GetByName", "BatchGet", "List", "ListAggregated", "ListInstancesByNVLInstanceGroup",
                    "Create", "Update", "Delete", "Start", "Stop", "ListOperationsByParent"}),
      NamesInOrder(v1 + "NVLInstanceGroupService",
                   {"Create", "Get", "GetByName", "List", "ListAggregated", "Update", "Delete"}),
      NamesInOrder(v1 + "GpuClusterService", {"Get", "GetByName", "List", "ListAggregated", "Create", "Update",
                                              "Delete", "ListOperationsByParent"}),
      NamesInOrder(v1 + "PlatformService", {"GetByName", "List", "ListAggregated"}),
      NamesInOrder(v1 + "MaintenanceService", {"GetByInstance", "ListActive", "ListActiveAggregated"}),
      NamesInOrder(v1 + "NodeService", {"SetUnhealthy"}),
      NamesInOrder(v2 + "MaintenanceService",
                   {"Get", "GetByResource", "List", "ListActive", "ListByResource", "ListActiveByResource"}),
      NamesInOrder(v1 + "InstanceSpec",
                   {"service_account_id", "resources", "gpu_cluster", "network_interfaces", "boot_disk",
                    "secondary_disks", "filesystems", "cloud_init_user_data", "stopped", "recovery_policy",
                    "preemptible", "hostname", "nvl_instance_group_id", "reservation_policy", "local_disks",
                    "on_demand", "follows_spot_price", "spot_pricing_policy"}),
      NamesInOrder(v1 + "AttachedDiskSpec", {"attach_mode", "existing_disk", "managed_disk", "device_id"}),
      NamesInOrder(v1 + "ListPlatformsRequest", {"page_size", "page_token", "parent_id", "region"}),
      // Numbering that does not follow the declaration order, and oneofs.
      {v1 + "DiskSpec",
       {{"size_bytes", 1, "size"},
        {"size_kibibytes", 2, "size"},
        {"size_mebibytes", 3, "size"},
        {"size_gibibytes", 4, "size"},
        {"block_size_bytes", 5, ""},
        {"type", 6, ""},
        {"source_image_id", 8, "source"},
        {"source_image_family", 10, "source"},
        {"source_snapshot_id", 13, "source"},
        {"disk_encryption", 11, ""},
        {"forbid_deletion", 12, ""}}},
      {v1 + "DiskStatus",
       {{"state", 1, ""},
        {"state_description", 2, ""},
        {"read_write_attachment", 3, ""},
        {"read_only_attachments", 4, ""},
        {"source_image_id", 5, ""},
        {"size_bytes", 6, ""},
        {"reconciling", 7, ""},
        {"block_size_bytes", 8, ""},
        {"source_image_cpu_architecture", 9, ""},
        {"lock_state", 11, ""},
        {"managed_by", 12, ""}}},
      {v1 + "ImageSpec",
       {{"description", 1, ""},
        {"image_family", 2, ""},
        {"version", 3, ""},
        {"source_disk_id", 4, "source"},
        {"source_storage", 11, "source"},
        {"source_disk_snapshot_id", 12, "source"},
        {"cpu_architecture", 6, ""},
        {"image_family_human_readable", 7, ""},
        {"recommended_platforms", 8, ""},
        {"unsupported_platforms", 9, ""},
        {"unsupported_presets", 13, ""}}},
      {v1 + "FilesystemSpec",
       {{"size_bytes", 1, "size"},
        {"size_kibibytes", 2, "size"},
        {"size_mebibytes", 3, "size"},
        {"size_gibibytes", 4, "size"},
        {"block_size_bytes", 5, ""},
        {"type", 6, ""},
        {"forbid_deletion", 7, ""}}},
      {v1 + "ListDiskSnapshotsRequest",
       {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}, {"region", 4, ""}}},
  };

  // Rows may be partial: a member that is left out keeps the row type's default, so most rows here
  // state only the pagination mark. The two ListOperationsByParent rows cover the instance and GPU
  // cluster services, which the storage table does not include. InstanceService.Get writes out an
  // empty RequestFields to state that a method has no settings, which is not the same as leaving
  // the member out.
  rows.methods = {
      // Only the three paged v2 listings are marked paginated; the v1
      // maintenance listings page too but carry no mark.
      {.method = v2 + "MaintenanceService.List", .paginated = true},
      {.method = v2 + "MaintenanceService.ListActive", .paginated = true},
      {.method = v2 + "MaintenanceService.ListByResource", .paginated = true},
      {.method = v2 + "MaintenanceService.ListActiveByResource", .paginated = false},
      {.method = v2 + "MaintenanceService.Get", .paginated = false},
      {.method = v1 + "MaintenanceService.ListActive", .paginated = false},
      {.method = v1 + "InstanceService.List", .paginated = false},
      // Every ListOperationsByParent accepts a parent of any kind; methods
      // without the option have no request-field settings.
      {.method = v1 + "InstanceService.ListOperationsByParent",
       .input = kByParent,
       .output = kOperations,
       .requestFields = RequestFields{{"parent_id", {"*"}}}},
      {.method = v1 + "GpuClusterService.ListOperationsByParent",
       .input = kByParent,
       .output = kOperations,
       .requestFields = RequestFields{{"parent_id", {"*"}}}},
      {.method = v1 + "InstanceService.Get", .requestFields = RequestFields{}},
  };
  // Must stay below the assignments to rows.members and rows.methods. Those replace the whole
  // list, so an earlier call would lose the four service rows and 34 method rows appended here.
  AddStorageMethods(rows);

  // Fields that hold an ID list the accepted kinds in idKinds, while metadata fields list the
  // kinds of their parent in parentKinds and, for a resource, its own kind in ownIDKind. Snapshots
  // differ from instances: both their list request and their create request accept a tenant as
  // well as a project, and the auto-fill cases further down rely on that. As with the method rows,
  // members left out keep their defaults, so a written Behaviors{} or Strings{} is a deliberate
  // statement that the list is empty.
  rows.fields = {
      {.field = v1 + "NetworkInterfaceSpec.ip_address", .behaviors = Behaviors{MEANINGFUL_EMPTY_VALUE, IMMUTABLE}},
      {.field = v1 + "InstanceSpec.on_demand", .behaviors = Behaviors{MEANINGFUL_EMPTY_VALUE}},
      {.field = v1 + "InstanceSpec.spot_pricing_policy", .behaviors = Behaviors{}},
      {.field = v1 + "InstanceSpec.gpu_cluster", .behaviors = Behaviors{IMMUTABLE}},
      {.field = v1 + "Platform.status", .behaviors = Behaviors{OUTPUT_ONLY}},
      {.field = v1 + "PresetResources.vcpu_count", .behaviors = Behaviors{OUTPUT_ONLY}},
      {.field = v2 + "MaintenanceEventSpec.resource_id", .behaviors = Behaviors{IMMUTABLE}},
      // The ID kinds that parent-ID auto-fill and the commands read.
      {.field = v1 + "Instance.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"},
       .ownIDKind = "computeinstance"},
      {.field = v1 + "GpuCluster.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"},
       .ownIDKind = "computegpucluster"},
      {.field = v1 + "NVLInstanceGroup.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"},
       .ownIDKind = "computenvlinstancegroup"},
      {.field = v1 + "Platform.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"},
       .ownIDKind = "computeplatform"},
      {.field = v2 + "MaintenanceEvent.metadata", .idKinds = Strings{}, .parentKinds = Strings{},
       .ownIDKind = "computemaintenance"},
      {.field = v1 + "CreateInstanceRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"},
       .ownIDKind = ""},
      {.field = v1 + "InstanceStatus.reservation_id", .idKinds = Strings{"capacityblock", "capacityblockgroup"},
       .parentKinds = Strings{}, .ownIDKind = ""},
      {.field = v1 + "ListOperationsByParentRequest.parent_id", .idKinds = Strings{"*"}, .parentKinds = Strings{},
       .ownIDKind = ""},
      {.field = v1 + "NetworkInterfaceSpec.subnet_id", .idKinds = Strings{"vpcsubnet"}, .parentKinds = Strings{},
       .ownIDKind = ""},
      {.field = v1 + "Disk.metadata", .ownIDKind = "computedisk"},
      {.field = v1 + "DiskSnapshot.metadata", .ownIDKind = "computedisksnapshot"},
      {.field = v1 + "Image.metadata", .ownIDKind = "computeimage"},
      {.field = v1 + "Filesystem.metadata", .ownIDKind = "computefilesystem"},
      // Behaviours, ID kinds and rules together.
      {.field = v1 + "DiskSpec.type", .behaviors = Behaviors{IMMUTABLE}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = true},
      {.field = v1 + "DiskSpec.size_gibibytes", .behaviors = Behaviors{}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = false},
      {.field = v1 + "DiskSpec.source_snapshot_id", .behaviors = Behaviors{IMMUTABLE},
       .idKinds = Strings{"computedisksnapshot"}, .parentKinds = Strings{}, .required = false},
      {.field = v1 + "DiskSpec.forbid_deletion", .behaviors = Behaviors{}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = false},
      {.field = v1 + "SourceImageFamily.image_family", .behaviors = Behaviors{}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = true},
      {.field = v1 + "DiskStatus.read_only_attachments", .behaviors = Behaviors{},
       .idKinds = Strings{"computeinstance"}, .parentKinds = Strings{}, .required = false},
      {.field = v1 + "DiskSnapshotSpec.source_disk_id", .behaviors = Behaviors{IMMUTABLE},
       .idKinds = Strings{"computedisk"}, .parentKinds = Strings{}, .required = true},
      {.field = v1 + "ListDiskSnapshotsRequest.parent_id", .behaviors = Behaviors{},
       .idKinds = Strings{"tenant", "project"}, .parentKinds = Strings{}, .required = false},
      {.field = v1 + "CreateDiskSnapshotRequest.metadata", .behaviors = Behaviors{}, .idKinds = Strings{},
       .parentKinds = Strings{"tenant", "project"}, .required = false},
      {.field = v1 + "UpdateDiskRequest.metadata", .behaviors = Behaviors{}, .idKinds = Strings{},
       .parentKinds = Strings{"project"}, .required = false},
      {.field = v1 + "ImageSpec.source_storage", .behaviors = Behaviors{IMMUTABLE}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = false},
      {.field = v1 + "ImageSpec.description", .behaviors = Behaviors{}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = false},
      {.field = v1 + "ListPublicRequest.region", .behaviors = Behaviors{}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = true},
      {.field = v1 + "GetImageLatestByFamilyRequest.parent_id", .behaviors = Behaviors{},
       .idKinds = Strings{"project"}, .parentKinds = Strings{}, .required = false},
      {.field = v1 + "FilesystemSpec.block_size_bytes", .behaviors = Behaviors{IMMUTABLE}, .idKinds = Strings{},
       .parentKinds = Strings{}, .required = false},
      {.field = v1 + "FilesystemStatus.read_write_attachments", .behaviors = Behaviors{},
       .idKinds = Strings{"computeinstance"}, .parentKinds = Strings{}, .required = false},
      {.field = v1 + "DeleteFilesystemRequest.id", .behaviors = Behaviors{}, .idKinds = Strings{"computefilesystem"},
       .parentKinds = Strings{}, .required = false},
      // The deprecated filters keep their number.
      {.field = v1 + "ListDisksRequest.filter", .number = 4},
      {.field = v1 + "ListImagesRequest.filter", .number = 4},
      {.field = v1 + "ListFilesystemsRequest.filter", .number = 4},
  };

  // Shared by the four filter rows below, so a change to this wording changes what is expected of
  // all four requests at once.
  const std::string kNoFilter = "it is not implemented, filtering could be done on client side";
  // The filter fields of disks, images and filesystems appear both here and in the field table,
  // where their number is held at 4. ListDiskSnapshotsRequest uses number 4 for region instead, so
  // the storage list requests cannot be treated as alike.
  rows.fieldDeprecations = {
      {v1 + "PreemptibleSpec.priority", "2026-05-11",
       "it is deprecated and doesn't affect preemption behavior anymore.", ""},
      {v1 + "ListGpuClustersRequest.filter", "2025-06-16", kNoFilter, ""},
      {v1 + "ListDisksRequest.filter", "2025-06-16", kNoFilter, ""},
      {v1 + "ListImagesRequest.filter", "2025-06-16", kNoFilter, ""},
      {v1 + "ListFilesystemsRequest.filter", "2025-06-16", kNoFilter, ""},
  };

  // Numbers are written out because equal names do not mean equal numbers. DELETING is 7 for an
  // instance, 4 for a disk and 3 for a snapshot, which has no UPDATING state. Zero needs care too:
  // InstanceRecoveryPolicy and ReservationPolicy.Policy give it to a real choice, RECOVER and
  // AUTO, whereas the other enums use it for an unspecified or undefined value. The three CPU
  // architecture enums agree on AMD64 and ARM64 but each names its zero differently.
  rows.enums = {
      {v1 + "InstanceRecoveryPolicy", {{"RECOVER", 0}, {"FAIL", 1}, {"ALWAYS", 2}}},
      {v1 + "ReservationPolicy.Policy", {{"AUTO", 0}, {"FORBID", 1}, {"STRICT", 2}}},
      {v1 + "InstanceStatus.InstanceState",
       {{"UNSPECIFIED", 0},
        {"CREATING", 1},
        {"UPDATING", 2},
        {"STARTING", 3},
        {"RUNNING", 4},
        {"STOPPING", 5},
        {"STOPPED", 6},
        {"DELETING", 7},
        {"ERROR", 8}}},
      {v1 + "NVLInstanceGroupSpec.NVLInstanceGroupType", {{"UNSPECIFIED", 0}, {"GB200", 1}, {"GB300", 2}}},
      {v1 + "DiskSpec.DiskType",
       {{"UNSPECIFIED", 0},
        {"NETWORK_SSD", 1},
        {"NETWORK_HDD", 2},
        {"NETWORK_SSD_NON_REPLICATED", 3},
        {"NETWORK_SSD_IO_M3", 4}}},
      {v1 + "DiskStatus.State",
       {{"UNSPECIFIED", 0},
        {"CREATING", 1},
        {"READY", 2},
        {"UPDATING", 3},
        {"DELETING", 4},
        {"ERROR", 5},
        {"BROKEN", 6}}},
      {v1 + "DiskStatus.SourceImageCPUArchitecture", {{"SOURCE_IMAGE_CPU_UNSPECIFIED", 0}, {"AMD64", 1}, {"ARM64", 2}}},
      {v1 + "DiskEncryption.DiskEncryptionType", {{"DISK_ENCRYPTION_UNSPECIFIED", 0}, {"DISK_ENCRYPTION_MANAGED", 1}}},
      {v1 + "DiskSnapshotStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"DELETING", 3}, {"ERROR", 4}}},
      {v1 + "DiskSnapshotStatus.CPUArchitecture", {{"UNDEFINED", 0}, {"AMD64", 1}, {"ARM64", 2}}},
      {v1 + "ImageSpec.CPUArchitecture", {{"UNSPECIFIED", 0}, {"AMD64", 1}, {"ARM64", 2}}},
      {v1 + "ImageStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"UPDATING", 3}, {"DELETING", 4}, {"ERROR", 5}}},
      {v1 + "FilesystemSpec.FilesystemType",
       {{"UNSPECIFIED", 0}, {"NETWORK_SSD", 1}, {"NETWORK_HDD", 2}, {"WEKA", 3}, {"VAST", 4}}},
      {v1 + "FilesystemStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"UPDATING", 3}, {"DELETING", 4}, {"ERROR", 5}}},
  };

  // Required oneofs: exactly one member must be set.
  rows.oneofs = {
      {.oneof = v1 + "ResourcesSpec.size", .required = true},
      {.oneof = v1 + "AttachedDiskSpec.type", .required = true},
      {.oneof = v1 + "AttachedFilesystemSpec.type", .required = true},
      {.oneof = v1 + "LocalDisksSpec.request", .required = true},
      {.oneof = v1 + "InstanceSpec.pricing_model", .required = false},
      {.oneof = v1 + "PublicIPAddress.allocation", .required = false},
      {.oneof = v1 + "DiskSpec.size", .required = true, .behaviors = false},
      {.oneof = v1 + "DiskSpec.source", .required = false, .behaviors = false},
      {.oneof = v1 + "ImageSpec.source", .required = true, .behaviors = false},
      {.oneof = v1 + "FilesystemSpec.size", .required = true, .behaviors = false},
  };

  // Used for the region field of both the platform and the disk list requests. The newline is part
  // of the text and splits it into two comment lines.
  const std::string kRegion =
      "Region in which to list resources, such as `eu-north1` or `us-central1`.\n"
      "If omitted, the default resource region is used.";
  // Each row pairs a full schema name with comment text. Enum values are named under the message
  // that encloses the enum, following protobuf scoping: DiskSpec.NETWORK_SSD, not
  // DiskSpec.DiskType.NETWORK_SSD. Adjacent literals join with nothing between them, so each needs
  // its own trailing space or newline. In the SetUnhealthy text the blank lines and the
  // three-space indents are part of the string, so reflowing it changes the value.
  rows.comments = {
      {v1 + "NVLInstanceGroupService", "Service for managing NVLink InstanceGroups."},
      {v1 + "InstanceService", ""},
      {v2 + "MaintenanceService",
       "Manages maintenance events for NVL instance groups through API v2.\n"
       "Use tarvix.compute.v1.MaintenanceService for individual instance maintenance.\n"
       "Both APIs use the computemaintenance resource type, but each returns only its own events.\n"
       "API v2 does not create or return individual instance maintenance events."},
      {v1 + "NodeService.SetUnhealthy",
       "SetUnhealthy marks the node underlying the Compute VM as unhealthy, which has the following effect:\n"
       "\n"
       "1. Scheduler makes the best effort not to assign new VMs to the unhealthy node,\n"
       "   but in case of no capacity, the VM can be assigned to an unhealthy node.\n"
       "2. The existing VMs continue to work on the node, but after stop/start via\n"
       "   Compute API they most probably will be assigned to a different node.\n"
       "\n"
       "The permission to use this RPC is granted to the technical service account inside the VM."},
      {v1 + "InstanceService.BatchGet",
       "Retrieves detailed information about specific VMs by their IDs.\n"
       "If instance cannot be retrieved (e.g. not found) error is returned in place of instance instead."},
      {v1 + "GetInstanceRequest.id", ""},
      {v1 + "CreateInstanceRequest.spec", ""},
      {v1 + "InstanceSpec", ""},
      {v1 + "PreemptibleSpec.priority", ""},
      {v1 + "NodeSetUnhealthyRequest.health_check_info", ""},
      {v1 + "NodeSetUnhealthyRequest.HealthCheckInfo", ""},
      {v1 + "NodeSetUnhealthyRequest.dry_run",
       "If set to true, the call performs the authorization and limit checks, but does not mark node unhealthy.\n"
       "False by default."},
      {v1 + "ListOperationsByParentRequest.page_size",
       "Page size. [1...1000]. Optional, if not specified, a reasonable default will be chosen by the service."},
      {v1 + "NVLInstanceGroupSpec.type", "Type of the NVLink InstanceGroup (corresponds to the Compute platform)."},
      {v1 + "ListGpuClustersRequest.filter", ""},
      {v1 + "ListPlatformsRequest.region", kRegion},
      {v1 + "DiskService", ""},
      {v1 + "FilesystemService", ""},
      {v1 + "ImageService", ""},
      {v1 + "DiskSnapshotService", "Disk snapshot service specification."},
      {v1 + "DiskService.Get", "Retrieves information about a disk by its ID."},
      {v1 + "DiskSnapshotService.Delete", "Deletes snapshot."},
      {v1 + "ImageService.GetLatestByFamily",
       "Retrieves the most recent image from a specified family.\nImage families are used to organize related "
       "images and ensure easy access to the latest version."},
      {v1 + "FilesystemService.ListOperationsByParent",
       "Lists all operations that were performed within a specific parent resource."},
      {v1 + "GetDiskRequest.id", ""},
      {v1 + "DeleteImageRequest.id", ""},
      {v1 + "ListDisksRequest.parent_id", ""},
      {v1 + "ListDisksRequest.filter", ""},
      {v1 + "ListDisksRequest.region", kRegion},
      {v1 + "ListDiskSnapshotsRequest.parent_id", "Identifier of the parent resource."},
      {v1 + "ListDiskSnapshotsByDiskRequest.disk_id", "ID of computedisk resource."},
      {v1 + "CreateDiskRequest.metadata", ""},
      {v1 + "CreateDiskRequest.spec", ""},
      {v1 + "GetImageLatestByFamilyRequest.image_family", ""},
      {v1 + "GetImageLatestByFamilyRequest.parent_id", "The default is `project-{region}public-images`."},
      {v1 + "DiskSpec.size_bytes", ""},
      {v1 + "DiskSpec.source_image_id", ""},
      {v1 + "DiskSpec.forbid_deletion", "Prevents deletion whilst set."},
      {v1 + "DiskSpec.disk_encryption",
       "Defines how data on the disk is encrypted. By default, no encryption is applied."},
      {v1 + "DiskSpec.NETWORK_SSD", ""},
      {v1 + "DiskEncryption.type", ""},
      {v1 + "DiskEncryption.DISK_ENCRYPTION_MANAGED",
       "Enables encryption using the platform's default root key from KMS.\n"
       "Available for disks with NETWORK_SSD_NON_REPLICATED and NETWORK_SSD_IO_M3 types only."},
      {v1 + "SourceImageFamily.image_family", ""},
      {v1 + "DiskSnapshotSpec.source_disk_id",
       "Identifier of the source disk. May become stale if the disk is deleted."},
      {v1 + "ImageSpec.description", ""},
      {v1 + "ImageSpec.source", ""},
      {v1 + "ImageSpec.source_storage", ""},
      {v1 + "ImageSpec.SourceStorage.bucket_name", ""},
      {v1 + "ImageSpec.version", "Part of identifier into the image family."},
      {v1 + "FilesystemSpec.NETWORK_SSD",
       "The list of available types will be clarified later, it is not final version."},
  };

  // Cloud-init user data is free text that can carry passwords or keys. This is the only compute
  // field marked here, and a second one has to go in the same list, since another assignment would
  // replace this row.
  rows.marked = {{v1 + "InstanceSpec.cloud_init_user_data", MarkedFieldRow::Mark::kSensitive}};

  // Call paths take the gRPC form, a leading slash and then a slash before the method. The method
  // rows above use a dot there, so the two spellings are not interchangeable.
  const std::string kListInstances = "/tarvix.compute.v1.InstanceService/List";
  // GetByName accepts a parent of any kind, so computedisk-e00disk is filled in here although List
  // skips it. Only an ill-formed value such as "not an id" is passed over in favour of the tenant
  // ID.
  const std::string kInstanceByName = "/tarvix.compute.v1.InstanceService/GetByName";
  // For create calls the parent goes inside metadata, not at the top level of the request. When
  // neither ID is usable, metadata must not appear at all, not even as an empty object.
  const std::string kCreateInstance = "/tarvix.compute.v1.InstanceService/Create";
  // Snapshot creation accepts both projects and tenants, so it covers the order of preference:
  // with both IDs given the parent wins, and the tenant is used only when there is no parent.
  const std::string kCreateSnapshot = "/tarvix.compute.v1.DiskSnapshotService/Create";
  // Each case gives a title, the configured parent ID, the tenant ID, the call path, the caller's
  // request body, text the filled request must contain and text it must not. The kind is the part
  // of an ID before the dash, and the value counts, not the slot it came from: with no parent, a
  // tenant ID of project-e00tnt still fills an instance list, while tenant-e00tnt would not. A
  // wildcard parent is no promise of filling, as ListOperationsByParent is left alone, and so is
  // ListActive in both versions.
  rows.parentFill = {
      {"list takes the project parent", "project-e00proj", "tenant-e00tnt", kListInstances, "",
       R"("parent_id":"project-e00proj")", ""},
      {"list skips IDs that are not projects", "computedisk-e00disk", "tenant-e00tnt", kListInstances, "", "",
       "parent_id"},
      {"list falls back to a project-kind tenant ID", "", "project-e00tnt", kListInstances, "",
       R"("parent_id":"project-e00tnt")", ""},
      {"list keeps the caller's parent", "project-e00proj", "", kListInstances, R"({"parent_id":"project-e00mine"})",
       R"("parent_id":"project-e00mine")", "project-e00p\""},
      {"list aggregated takes the project parent", "project-e00proj", "",
       "/tarvix.compute.v1.DiskService/ListAggregated", "", R"("parent_id":"project-e00proj")", ""},
      {"get by name takes a parent of any kind", "computedisk-e00disk", "tenant-e00tnt", kInstanceByName,
       R"({"name":"vm"})", R"("parent_id":"computedisk-e00disk")", ""},
      {"get by name skips an ill-formed parent", "not an id", "tenant-e00tnt", kInstanceByName, R"({"name":"vm"})",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"create without usable IDs sends no metadata", "", "", kCreateInstance, "", "", "metadata"},
      {"create writes only the parent into new metadata", "project-e00proj", "tenant-e00tnt", kCreateInstance, "",
       R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"create of a disk ignores a tenant ID", "", "tenant-e00tnt", "/tarvix.compute.v1.DiskService/Create", "", "",
       "metadata"},
      {"snapshot create prefers the parent over the tenant", "project-e00proj", "tenant-e00tnt", kCreateSnapshot, "",
       R"("parent_id":"project-e00proj")", "tenant"},
      {"snapshot create takes a tenant ID", "", "tenant-e00tnt", kCreateSnapshot, "",
       R"("metadata":{"parent_id":"tenant-e00tnt"})", ""},
      {"snapshot list takes a tenant ID", "", "tenant-e00tnt", "/tarvix.compute.v1.DiskSnapshotService/List", "",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"platform list is filled", "project-e00proj", "", "/tarvix.compute.v1.PlatformService/List", "",
       R"("parent_id":"project-e00proj")", ""},
      {"operations by parent are not filled", "project-e00proj", "tenant-e00tnt",
       "/tarvix.compute.v1.InstanceService/ListOperationsByParent", "", "", "parent_id"},
      {"latest image of a family is not filled", "project-e00proj", "",
       "/tarvix.compute.v1.ImageService/GetLatestByFamily", R"({"image_family":"ubuntu"})", "", "parent_id"},
      {"v1 active maintenance is not filled", "project-e00proj", "", "/tarvix.compute.v1.MaintenanceService/ListActive",
       "", "", "parent_id"},
      {"v2 active maintenance is not filled", "project-e00proj", "", "/tarvix.compute.v2.MaintenanceService/ListActive",
       "", "", "parent_id"},
      {"v2 maintenance list is filled", "project-e00proj", "", "/tarvix.compute.v2.MaintenanceService/List", "",
       R"("parent_id":"project-e00proj")", ""},
  };

  // Update is the call under test in both reset mask cases, so they differ only in whether the
  // caller supplies a mask.
  const std::string kUpdateInstance = "/tarvix.compute.v1.InstanceService/Update";
  // The body sets nothing but metadata.id, so it gives no spec value that a computed mask could be
  // drawn from.
  const std::string kInstanceUpdate = R"({"metadata":{"id":"computeinstance-e00x"}})";
  // The fourth string is the mask supplied by the caller. The value spec.custom matches no field
  // in the InstanceSpec member row above, which tells a mask kept from the caller apart from one
  // worked out from the message.
  rows.resetMasks = {
      {"instance: computed from the request", kUpdateInstance, kInstanceUpdate, "", ""},
      {"instance: the caller's own", kUpdateInstance, kInstanceUpdate, "spec.custom", ""},
  };
  return rows;
}

}  // namespace tarvix::areas
