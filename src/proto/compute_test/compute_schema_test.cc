/*
 * Checks the tarvix.compute protobuf schema through its descriptors, with no message built and no
 * service called. Most tests share one shape: a table of expected values, a lookup by path or full
 * name through schemadocs, a null check, then comparisons of counts, names, options or comment
 * text. The tests keep no state between them and can run in any order; what they have in common is
 * the set of descriptors that schemadocs hands out. Custom options are read as protobuf
 * extensions, where an unset one reads as a default or as size zero, so several tests check size
 * or presence before the value. A deliberate schema change has to be matched in the tables that
 * cover it.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buf/validate/validate.pb.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/schemadocs.h"
#include "tarvix/annotations.pb.h"

namespace tarvix {
namespace {

namespace pb = google::protobuf;

// Gives null both when the message is unknown and when it has no such field. The caller cannot
// tell the two apart, so tests report message and field together when the result is null.
const pb::FieldDescriptor* Field(const std::string& message, const std::string& field) {
  const pb::Descriptor* d = schemadocs::FindMessageType(message);
  if (d == nullptr) return nullptr;
  return d->FindFieldByName(field);
}

// Takes one dotted name that includes the service, such as tarvix.compute.v1.InstanceService.Get,
// unlike Field, which wants the message and the field apart.
const pb::MethodDescriptor* Method(const std::string& fullName) {
  return schemadocs::FindMethod(fullName);
}

// One row of the file table. The rows are filled by position, and four integers stand side by
// side, so swapping two of them still compiles and shows up just as a wrong count.
struct FileCase {
  std::string path;
  std::string package;
  int topMessages;  // declared at file level
  int allMessages;  // nested ones and map entries included
  int enums;        // nested ones included
  int services;
  // Compared as a whole list, so the order of the import statements counts as well as their
  // presence.
  std::vector<std::string> imports;
};

// Starts at 1 to count the message itself, then adds the whole tree below it. For
// node_service.proto, NodeSetUnhealthyRequest gives 1 + 1 for its nested HealthCheckInfo and
// NodeSetUnhealthyResponse gives 1, which makes the 3 in the table against 2 at file level. Map
// fields add to the count too, because protobuf represents the entry of a map as a generated
// nested message.
int CountMessages(const pb::Descriptor* d) {
  int n = 1;
  for (int i = 0; i < d->nested_type_count(); ++i) n += CountMessages(d->nested_type(i));
  return n;
}

// Starts from the enums declared directly in this message, so a message without enums adds 0.
// Enums at file level belong to no message and are left to the caller. For instance.proto the
// caller starts with 1, InstanceRecoveryPolicy, and the five nested enums bring it to 6.
int CountEnums(const pb::Descriptor* d) {
  int n = d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) n += CountEnums(d->nested_type(i));
  return n;
}

TEST(ComputeSchema, FilesAreRegisteredWithTheirContentsAndImports) {
  const std::vector<std::string> none;
  // The numbers in a row are, in order, file-level messages, messages in total, enums and
  // services. A nested message added to a file changes the second number alone, while one added at
  // file level changes the first two.
  const std::vector<FileCase> cases = {
      {"tarvix/compute/v1/operation_service.proto", "tarvix.compute.v1", 1, 1, 0, 0,
       {"buf/validate/validate.proto", "tarvix/annotations.proto"}},
      {"tarvix/compute/v1/network_interface.proto", "tarvix.compute.v1", 10, 10, 0, 0,
       {"buf/validate/validate.proto", "tarvix/annotations.proto"}},
      {"tarvix/compute/v1/instance.proto", "tarvix.compute.v1", 19, 20, 6, 0,
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto",
        "tarvix/compute/v1/disk.proto", "tarvix/compute/v1/network_interface.proto"}},
      {"tarvix/compute/v1/instance_service.proto", "tarvix.compute.v1", 12, 14, 0, 1,
       {"buf/validate/validate.proto", "google/rpc/status.proto", "tarvix/annotations.proto",
        "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
        "tarvix/common/v1/operation_service.proto", "tarvix/compute/v1/instance.proto",
        "tarvix/compute/v1/operation_service.proto"}},
      {"tarvix/compute/v1/gpu_cluster.proto", "tarvix.compute.v1", 5, 5, 0, 0,
       {"tarvix/annotations.proto", "tarvix/common/v1/metadata.proto"}},
      {"tarvix/compute/v1/gpu_cluster_service.proto", "tarvix.compute.v1", 7, 7, 0, 1,
       {"tarvix/annotations.proto", "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
        "tarvix/common/v1/operation_service.proto", "tarvix/compute/v1/gpu_cluster.proto",
        "tarvix/compute/v1/operation_service.proto"}},
      {"tarvix/compute/v1/nvlinstancegroup.proto", "tarvix.compute.v1", 3, 5, 1, 0,
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto",
        "tarvix/compute/v1/instance.proto"}},
      {"tarvix/compute/v1/nvlinstancegroup_service.proto", "tarvix.compute.v1", 7, 7, 0, 1,
       {"tarvix/annotations.proto", "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
        "tarvix/compute/v1/nvlinstancegroup.proto"}},
      {"tarvix/compute/v1/platform.proto", "tarvix.compute.v1", 5, 5, 0, 0,
       {"tarvix/annotations.proto", "tarvix/common/v1/metadata.proto"}},
      {"tarvix/compute/v1/platform_service.proto", "tarvix.compute.v1", 3, 3, 0, 1,
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto",
        "tarvix/compute/v1/platform.proto"}},
      {"tarvix/compute/v1/maintenance_event.proto", "tarvix.compute.v1", 3, 3, 0, 0,
       {"google/protobuf/timestamp.proto", "tarvix/annotations.proto"}},
      {"tarvix/compute/v1/maintenance_service.proto", "tarvix.compute.v1", 4, 4, 0, 1,
       {"tarvix/annotations.proto", "tarvix/compute/v1/maintenance_event.proto"}},
      {"tarvix/compute/v1/node_service.proto", "tarvix.compute.v1", 2, 3, 0, 1,
       {"buf/validate/validate.proto", "google/protobuf/timestamp.proto", "tarvix/annotations.proto"}},
      {"tarvix/compute/v2/maintenance_event.proto", "tarvix.compute.v2", 3, 3, 0, 0,
       {"buf/validate/validate.proto", "google/protobuf/timestamp.proto", "tarvix/annotations.proto",
        "tarvix/common/v1/metadata.proto"}},
      {"tarvix/compute/v2/maintenance_service.proto", "tarvix.compute.v2", 7, 7, 0, 1,
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/compute/v2/maintenance_event.proto"}},
      // Placeholders: registered by path, declaring nothing.
      {"tarvix/compute/v1/filesystem_quota.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/filesystem_quota_service.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/gpu_cluster_fabric.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/gpu_cluster_fabric_service.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/ib_fabric.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/ib_fabric_service.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/ib_partition.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/ib_partition_service.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/reservation.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
      {"tarvix/compute/v1/reservation_service.proto", "tarvix.compute.v1", 0, 0, 0, 0, none},
  };
  for (const FileCase& c : cases) {
    // Adds the path to any failure reported in this pass of the loop, which is why the checks
    // below do not print it themselves.
    SCOPED_TRACE(c.path);
    const pb::FileDescriptor* f = schemadocs::FindFile(c.path);
    // A fatal check, because f is dereferenced right after it. It ends the whole test, so the rows
    // after a file that is not found are not looked at in that run.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->package(), c.package);
    EXPECT_EQ(f->syntax(), pb::FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(f->message_type_count(), c.topMessages);
    // The two totals start differently: CountMessages counts the message it is given, so this one
    // starts at 0, while CountEnums sees just what lies inside messages, so the enums of the file
    // itself have to be put in first.
    int all = 0;
    int enums = f->enum_type_count();
    for (int i = 0; i < f->message_type_count(); ++i) {
      all += CountMessages(f->message_type(i));
      enums += CountEnums(f->message_type(i));
    }
    EXPECT_EQ(all, c.allMessages);
    EXPECT_EQ(enums, c.enums);
    EXPECT_EQ(f->service_count(), c.services);
    // Counts extensions declared at file level; one declared inside a message would belong to that
    // message's descriptor instead.
    EXPECT_EQ(f->extension_count(), 0);
    std::vector<std::string> imports;
    // dependency(i) follows the order of the import statements, so the collected list can be
    // compared directly with the row.
    for (int i = 0; i < f->dependency_count(); ++i) imports.push_back(f->dependency(i)->name());
    EXPECT_EQ(imports, c.imports);
  }
}

// Every message, enum and service resolves by its full name, and lives in the
// file it belongs to.
TEST(ComputeSchema, EveryTypeResolvesByFullName) {
  // Names that must resolve to types of one file. A nested type is written with its parents, as in
  // InstanceStatus.InstanceState, since that is its full name in protobuf.
  struct NameCase {
    std::string file;
    std::vector<std::string> messages;
    std::vector<std::string> enums;
    std::vector<std::string> services;
  };
  // The two packages reuse short names such as MaintenanceEvent and MaintenanceService, so the
  // prefix decides which version is meant. These are std::string and not literals so that + can
  // join them with the names below.
  const std::string v1 = "tarvix.compute.v1.";
  const std::string v2 = "tarvix.compute.v2.";
  // The lookup goes from the table to the schema, so a new type that is not listed here does not
  // fail this test; the totals in the file table are what react to it. The placeholder files have
  // no rows because they declare nothing to look up.
  const std::vector<NameCase> cases = {
      {"tarvix/compute/v1/operation_service.proto", {v1 + "ListOperationsByParentRequest"}, {}, {}},
      {"tarvix/compute/v1/network_interface.proto",
       {v1 + "NetworkInterfaceSpec", v1 + "IPAddress", v1 + "PublicIPAddress", v1 + "IPAlias",
        v1 + "NetworkInterfaceStatus", v1 + "IPAddressStatus", v1 + "PublicIPAddressStatus",
        v1 + "IPAliasesStatus", v1 + "SecurityGroup", v1 + "SecurityGroupStatus"},
       {},
       {}},
      {"tarvix/compute/v1/instance.proto",
       {v1 + "Instance", v1 + "InstanceSpec", v1 + "PreemptibleSpec", v1 + "ResourcesSpec",
        v1 + "InstanceGpuClusterSpec", v1 + "AttachedDiskSpec", v1 + "ExistingDisk", v1 + "ManagedDisk",
        v1 + "ExistingFilesystem", v1 + "AttachedFilesystemSpec", v1 + "InstanceStatus",
        v1 + "DiskAttachmentStatus", v1 + "InstanceStatusInfinibandTopologyPath", v1 + "ReservationPolicy",
        v1 + "LocalDisksSpec", v1 + "PassthroughGroupRequest", v1 + "OnDemandSpec",
        v1 + "FollowsSpotPriceSpec", v1 + "SpotPricingPolicySpec"},
       {v1 + "InstanceRecoveryPolicy", v1 + "PreemptibleSpec.PreemptionPolicy",
        v1 + "AttachedDiskSpec.AttachMode", v1 + "AttachedFilesystemSpec.AttachMode",
        v1 + "InstanceStatus.InstanceState", v1 + "ReservationPolicy.Policy"},
       {}},
      {"tarvix/compute/v1/instance_service.proto",
       {v1 + "GetInstanceRequest", v1 + "ListInstancesRequest", v1 + "ListAggregatedInstancesRequest",
        v1 + "CreateInstanceRequest", v1 + "UpdateInstanceRequest", v1 + "DeleteInstanceRequest",
        v1 + "ListInstancesResponse", v1 + "StartInstanceRequest", v1 + "StopInstanceRequest",
        v1 + "ListInstancesByNVLInstanceGroupRequest", v1 + "BatchGetRequest", v1 + "BatchGetResponse",
        v1 + "BatchGetResponse.BatchGetResult"},
       {},
       {v1 + "InstanceService"}},
      {"tarvix/compute/v1/gpu_cluster.proto",
       {v1 + "GpuCluster", v1 + "GpuClusterSpec", v1 + "GpuClusterStatus",
        v1 + "GpuClusterStatusInfinibandTopologyPath", v1 + "GpuClusterStatusInfinibandTopologyPathInstance"},
       {},
       {}},
      {"tarvix/compute/v1/gpu_cluster_service.proto",
       {v1 + "GetGpuClusterRequest", v1 + "ListGpuClustersRequest", v1 + "ListAggregatedGpuClustersRequest",
        v1 + "CreateGpuClusterRequest", v1 + "UpdateGpuClusterRequest", v1 + "DeleteGpuClusterRequest",
        v1 + "ListGpuClustersResponse"},
       {},
       {v1 + "GpuClusterService"}},
      {"tarvix/compute/v1/nvlinstancegroup.proto",
       {v1 + "NVLInstanceGroup", v1 + "NVLInstanceGroupSpec", v1 + "NVLInstanceGroupStatus",
        v1 + "NVLInstanceGroupStatus.InstanceInfo"},
       {v1 + "NVLInstanceGroupSpec.NVLInstanceGroupType"},
       {}},
      {"tarvix/compute/v1/nvlinstancegroup_service.proto",
       {v1 + "CreateNVLInstanceGroupRequest", v1 + "UpdateNVLInstanceGroupRequest",
        v1 + "GetNVLInstanceGroupRequest", v1 + "ListNVLInstanceGroupsRequest",
        v1 + "ListAggregatedNVLInstanceGroupsRequest", v1 + "ListNVLInstanceGroupsResponse",
        v1 + "DeleteNVLInstanceGroupRequest"},
       {},
       {v1 + "NVLInstanceGroupService"}},
      {"tarvix/compute/v1/platform.proto",
       {v1 + "Platform", v1 + "PlatformSpec", v1 + "Preset", v1 + "PresetResources", v1 + "PlatformStatus"},
       {},
       {}},
      {"tarvix/compute/v1/platform_service.proto",
       {v1 + "ListPlatformsRequest", v1 + "ListAggregatedPlatformsRequest", v1 + "ListPlatformsResponse"},
       {},
       {v1 + "PlatformService"}},
      {"tarvix/compute/v1/maintenance_event.proto",
       {v1 + "MaintenanceEvent", v1 + "MaintenanceEventSpec", v1 + "MaintenanceEventStatus"},
       {},
       {}},
      {"tarvix/compute/v1/maintenance_service.proto",
       {v1 + "GetMaintenanceEventByInstanceRequest", v1 + "ListMaintenanceEventsRequest",
        v1 + "ListActiveAggregatedMaintenanceEventsRequest", v1 + "ListMaintenanceEventsResponse"},
       {},
       {v1 + "MaintenanceService"}},
      {"tarvix/compute/v1/node_service.proto",
       {v1 + "NodeSetUnhealthyRequest", v1 + "NodeSetUnhealthyRequest.HealthCheckInfo",
        v1 + "NodeSetUnhealthyResponse"},
       {},
       {v1 + "NodeService"}},
      {"tarvix/compute/v2/maintenance_event.proto",
       {v2 + "MaintenanceEvent", v2 + "MaintenanceEventSpec", v2 + "MaintenanceEventStatus"},
       {},
       {}},
      {"tarvix/compute/v2/maintenance_service.proto",
       {v2 + "GetMaintenanceEventRequest", v2 + "GetMaintenanceEventByResourceRequest",
        v2 + "ListMaintenanceEventsRequest", v2 + "ListMaintenanceEventsResponse", v2 + "ListMaintenancesResponse",
        v2 + "ListActiveByResourceRequest", v2 + "ListMaintenanceEventsByResourceRequest"},
       {},
       {v2 + "MaintenanceService"}},
  };
  for (const NameCase& c : cases) {
    for (const std::string& name : c.messages) {
      const pb::Descriptor* d = schemadocs::FindMessageType(name);
      ASSERT_NE(d, nullptr) << name;
      // The full name holds the package but not the file. This comparison is what notices a type
      // moved to another file of the same package, since the lookup by name would still succeed.
      EXPECT_EQ(d->file()->name(), c.file) << name;
    }
    for (const std::string& name : c.enums) {
      const pb::EnumDescriptor* d = schemadocs::FindEnumType(name);
      // Fatal, as in the loop above, because the next line reads the descriptor. The name is
      // streamed into the message here since no trace is set for the row.
      ASSERT_NE(d, nullptr) << name;
      EXPECT_EQ(d->file()->name(), c.file) << name;
    }
    for (const std::string& name : c.services) {
      const pb::ServiceDescriptor* d = schemadocs::FindService(name);
      ASSERT_NE(d, nullptr) << name;
      EXPECT_EQ(d->file()->name(), c.file) << name;
    }
  }
}

// The order of declarations is the message index of the legacy accessors and
// the order of the generated commands, so it is part of the schema.
TEST(ComputeSchema, DeclarationOrderIsKept) {
  // The members are methods for a service and fields for a message; the loop finds out which by
  // looking the container up.
  struct OrderCase {
    std::string container;  // a message's or a service's full name
    std::vector<std::string> members;
  };
  // Each list has to be complete, since whole vectors are compared: a member added at the end
  // fails the test just as a reordered one does. Members of a oneof stand among the ordinary
  // fields and the oneof's own name does not appear, so InstanceSpec lists no pricing_model.
  const std::vector<OrderCase> cases = {
      {"tarvix.compute.v1.InstanceService",
       {"Get", "GetByName", "BatchGet", "List", "ListAggregated", "ListInstancesByNVLInstanceGroup", "Create",
        "Update", "Delete", "Start", "Stop", "ListOperationsByParent"}},
      {"tarvix.compute.v1.NVLInstanceGroupService",
       {"Create", "Get", "GetByName", "List", "ListAggregated", "Update", "Delete"}},
      {"tarvix.compute.v1.GpuClusterService",
       {"Get", "GetByName", "List", "ListAggregated", "Create", "Update", "Delete", "ListOperationsByParent"}},
      {"tarvix.compute.v1.PlatformService", {"GetByName", "List", "ListAggregated"}},
      {"tarvix.compute.v1.MaintenanceService", {"GetByInstance", "ListActive", "ListActiveAggregated"}},
      {"tarvix.compute.v1.NodeService", {"SetUnhealthy"}},
      {"tarvix.compute.v2.MaintenanceService",
       {"Get", "GetByResource", "List", "ListActive", "ListByResource", "ListActiveByResource"}},
      {"tarvix.compute.v1.InstanceSpec",
       {"service_account_id", "resources", "gpu_cluster", "network_interfaces", "boot_disk", "secondary_disks",
        "filesystems", "cloud_init_user_data", "stopped", "recovery_policy", "preemptible", "hostname",
        "nvl_instance_group_id", "reservation_policy", "local_disks", "on_demand", "follows_spot_price",
        "spot_pricing_policy"}},
      {"tarvix.compute.v1.AttachedDiskSpec", {"attach_mode", "existing_disk", "managed_disk", "device_id"}},
      {"tarvix.compute.v1.ListPlatformsRequest", {"page_size", "page_token", "parent_id", "region"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.container);
    std::vector<std::string> got;
    // The service lookup comes first and the message lookup is the fallback. The order has no
    // effect on the result, because a full name can denote just one kind of element within a
    // descriptor pool.
    if (const pb::ServiceDescriptor* s = schemadocs::FindService(c.container)) {
      for (int i = 0; i < s->method_count(); ++i) got.push_back(s->method(i)->name());
    } else if (const pb::Descriptor* m = schemadocs::FindMessageType(c.container)) {
      // field(i) runs in declaration order, not by field number. Renumbering fields in place would
      // leave this list unchanged, while moving a declaration would alter it.
      for (int i = 0; i < m->field_count(); ++i) got.push_back(m->field(i)->name());
    } else {
      // Fatal, so a mistyped container ends the test here instead of going on to compare an empty
      // list.
      FAIL() << "not found";
    }
    EXPECT_EQ(got, c.members);
  }
}

TEST(ComputeSchema, EveryServiceIsReachedUnderTheComputeAddressName) {
  // Kept by hand: a new service is covered once its name is added. The v1 and v2
  // MaintenanceService are separate entries because the option is set on each service and not on
  // the package.
  const char* const services[] = {
      "tarvix.compute.v1.InstanceService",    "tarvix.compute.v1.GpuClusterService",
      "tarvix.compute.v1.NVLInstanceGroupService", "tarvix.compute.v1.PlatformService",
      "tarvix.compute.v1.MaintenanceService", "tarvix.compute.v1.NodeService",
      "tarvix.compute.v2.MaintenanceService",
  };
  for (const char* name : services) {
    const pb::ServiceDescriptor* s = schemadocs::FindService(name);
    ASSERT_NE(s, nullptr) << name;
    // GetExtension does not fail when the option is unset but returns its default, so a service
    // without the option shows up here as a wrong value.
    EXPECT_EQ(s->options().GetExtension(tarvix::api_service_name), "compute") << name;
  }
}

// Only the three paged v2 listings are marked paginated; the v1 maintenance
// listings page too but carry no mark, and no other compute method has one.
TEST(ComputeSchema, PaginatedMethodsAreMarked) {
  struct Case {
    std::string method;
    bool paginated;
  };
  // Methods are checked by name one at a time, so a method outside this table is not looked at. A
  // new listing needs a row of its own, whichever way it is marked.
  const std::vector<Case> cases = {
      {"tarvix.compute.v2.MaintenanceService.List", true},
      {"tarvix.compute.v2.MaintenanceService.ListActive", true},
      {"tarvix.compute.v2.MaintenanceService.ListByResource", true},
      {"tarvix.compute.v2.MaintenanceService.ListActiveByResource", false},
      {"tarvix.compute.v2.MaintenanceService.Get", false},
      {"tarvix.compute.v1.MaintenanceService.ListActive", false},
      {"tarvix.compute.v1.InstanceService.List", false},
  };
  for (const Case& c : cases) {
    const pb::MethodDescriptor* m = Method(c.method);
    ASSERT_NE(m, nullptr) << c.method;
    const auto& opts = m->options();
    // method_behavior is a repeated option, so its absence is a size of 0 and not a separate
    // state.
    const int n = opts.ExtensionSize(tarvix::method_behavior);
    if (c.paginated) {
      // Has to be fatal, because reading index 0 of an empty repeated option is not allowed. It
      // also rules out a second behavior next to METHOD_PAGINATED.
      ASSERT_EQ(n, 1) << c.method;
      EXPECT_EQ(opts.GetExtension(tarvix::method_behavior, 0), tarvix::METHOD_PAGINATED) << c.method;
    } else {
      // Stricter than the absence of METHOD_PAGINATED: a method in an unpaginated row may carry no
      // behavior whatsoever. Giving such a method some other behavior means changing this check
      // too.
      EXPECT_EQ(n, 0) << c.method;
    }
  }
}

// Every ListOperationsByParent accepts a parent of any kind; methods without
// the option have no request-field settings.
TEST(ComputeSchema, ListOperationsByParentTakesAParentOfAnyKind) {
  const char* const methods[] = {
      "tarvix.compute.v1.InstanceService.ListOperationsByParent",
      "tarvix.compute.v1.GpuClusterService.ListOperationsByParent",
  };
  for (const char* name : methods) {
    const pb::MethodDescriptor* m = Method(name);
    ASSERT_NE(m, nullptr) << name;
    // The request type belongs to the compute package while the response comes from
    // tarvix.common.v1, so the two services share both types and a change to either type reaches
    // both methods.
    EXPECT_EQ(m->input_type()->full_name(), "tarvix.compute.v1.ListOperationsByParentRequest") << name;
    EXPECT_EQ(m->output_type()->full_name(), "tarvix.common.v1.ListOperationsResponse") << name;
    // Guards the read of index 0 below and also requires that parent_id is the one field with
    // settings.
    ASSERT_EQ(m->options().ExtensionSize(tarvix::request_fields), 1) << name;
    const tarvix::SubfieldSettings& s = m->options().GetExtension(tarvix::request_fields, 0);
    EXPECT_EQ(s.field_path(), "parent_id") << name;
    // resource is repeated. Copying it into a vector lets the whole list be compared, so "*" must
    // be its sole entry; a list of "*" plus a named kind would fail.
    EXPECT_EQ(std::vector<std::string>(s.tvid().resource().begin(), s.tvid().resource().end()),
              std::vector<std::string>{"*"})
        << name;
    // Tests presence and not value: is_required must be left out altogether, and setting it to
    // false explicitly would fail here.
    EXPECT_FALSE(s.has_is_required()) << name;
  }
  // InstanceService.Get stands for the methods without the option, and shows that the size is 0
  // for them.
  EXPECT_EQ(Method("tarvix.compute.v1.InstanceService.Get")->options().ExtensionSize(tarvix::request_fields), 0);
}

// Only the cloud-init data is secret: nothing else of the compute schema is
// marked sensitive or as a credential.
TEST(ComputeSchema, OnlyCloudInitUserDataIsSensitive) {
  // A file takes part in the walk when its path is listed here, so a new file with messages has to
  // be added for its fields to be examined.
  const char* const files[] = {
      "tarvix/compute/v1/instance.proto",         "tarvix/compute/v1/instance_service.proto",
      "tarvix/compute/v1/network_interface.proto", "tarvix/compute/v1/gpu_cluster.proto",
      "tarvix/compute/v1/nvlinstancegroup.proto",  "tarvix/compute/v1/platform.proto",
      "tarvix/compute/v1/node_service.proto",      "tarvix/compute/v2/maintenance_event.proto",
  };
  std::vector<std::string> sensitive;
  std::vector<std::string> credentials;
  for (const char* path : files) {
    const pb::FileDescriptor* f = schemadocs::FindFile(path);
    ASSERT_NE(f, nullptr) << path;
    // A work list in place of recursion: it starts with the file-level messages, and nested ones
    // join it as their parents are taken off. Taking from the back visits later messages first,
    // which would decide the order of the collected names if more than one field were marked.
    std::vector<const pb::Descriptor*> todo;
    for (int i = 0; i < f->message_type_count(); ++i) todo.push_back(f->message_type(i));
    while (!todo.empty()) {
      const pb::Descriptor* d = todo.back();
      // Must come before the nested types are pushed; done afterwards, it would remove one of them
      // and leave d on the list, and the loop would not end. The pointer d stays valid because it
      // was copied out of the vector.
      todo.pop_back();
      for (int i = 0; i < d->nested_type_count(); ++i) todo.push_back(d->nested_type(i));
      for (int i = 0; i < d->field_count(); ++i) {
        const pb::FieldDescriptor* fd = d->field(i);
        // An unset option reads as its default, so fields without the option need no special case.
        // The full name is stored, message included, so that a failure shows directly which field
        // was marked.
        if (fd->options().GetExtension(tarvix::sensitive)) sensitive.push_back(fd->full_name());
        if (fd->options().GetExtension(tarvix::credentials)) credentials.push_back(fd->full_name());
      }
    }
  }
  // Comparing the whole list checks two things at once: that cloud_init_user_data has the mark,
  // and that no other field in the files walked has it.
  EXPECT_EQ(sensitive, std::vector<std::string>{"tarvix.compute.v1.InstanceSpec.cloud_init_user_data"});
  EXPECT_TRUE(credentials.empty());
}

// Copies the repeated option into a vector in the order it was written in the schema. A field
// without the option gives an empty vector, which the table below expects for spot_pricing_policy.
std::vector<tarvix::FieldBehavior> Behaviors(const pb::FieldDescriptor* f) {
  std::vector<tarvix::FieldBehavior> out;
  for (int i = 0; i < f->options().ExtensionSize(tarvix::field_behavior); ++i) {
    out.push_back(f->options().GetExtension(tarvix::field_behavior, i));
  }
  return out;
}

TEST(ComputeSchema, FieldBehaviorsKeepTheirOrder) {
  struct Case {
    std::string message;
    std::string field;
    std::vector<tarvix::FieldBehavior> want;
  };
  // Order within a list matters. For ip_address, IMMUTABLE followed by MEANINGFUL_EMPTY_VALUE
  // would fail, although the set of behaviors is the same.
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.NetworkInterfaceSpec", "ip_address", {tarvix::MEANINGFUL_EMPTY_VALUE, tarvix::IMMUTABLE}},
      {"tarvix.compute.v1.InstanceSpec", "on_demand", {tarvix::MEANINGFUL_EMPTY_VALUE}},
      {"tarvix.compute.v1.InstanceSpec", "spot_pricing_policy", {}},
      {"tarvix.compute.v1.InstanceSpec", "gpu_cluster", {tarvix::IMMUTABLE}},
      {"tarvix.compute.v1.Platform", "status", {tarvix::OUTPUT_ONLY}},
      {"tarvix.compute.v1.PresetResources", "vcpu_count", {tarvix::OUTPUT_ONLY}},
      {"tarvix.compute.v2.MaintenanceEventSpec", "resource_id", {tarvix::IMMUTABLE}},
  };
  for (const Case& c : cases) {
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr) << c.message << "." << c.field;
    EXPECT_EQ(Behaviors(f), c.want) << c.message << "." << c.field;
  }
}

TEST(ComputeSchema, ResourceIdKindsAreReadable) {
  // Two options of one field are checked together: resource and parentResource come from tvid,
  // while ownIdKind comes from subfield_settings and concerns the id inside the field.
  struct Case {
    std::string message;
    std::string field;
    std::vector<std::string> resource;
    std::vector<std::string> parentResource;
    std::string ownIdKind;  // from subfield_settings "id"; empty when none
  };
  // Instance.metadata shows both options at work: its parent is of kind "project" and its own id
  // of kind "computeinstance". CreateInstanceRequest.metadata has the same parent kind but no
  // settings for an id.
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.Instance", "metadata", {}, {"project"}, "computeinstance"},
      {"tarvix.compute.v1.GpuCluster", "metadata", {}, {"project"}, "computegpucluster"},
      {"tarvix.compute.v1.NVLInstanceGroup", "metadata", {}, {"project"}, "computenvlinstancegroup"},
      {"tarvix.compute.v1.Platform", "metadata", {}, {"project"}, "computeplatform"},
      {"tarvix.compute.v2.MaintenanceEvent", "metadata", {}, {}, "computemaintenance"},
      {"tarvix.compute.v1.CreateInstanceRequest", "metadata", {}, {"project"}, ""},
      {"tarvix.compute.v1.InstanceStatus", "reservation_id", {"capacityblock", "capacityblockgroup"}, {}, ""},
      {"tarvix.compute.v1.ListOperationsByParentRequest", "parent_id", {"*"}, {}, ""},
      {"tarvix.compute.v1.NetworkInterfaceSpec", "subnet_id", {"vpcsubnet"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + "." + c.field);
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr);
    // When tvid is unset this refers to a default instance with empty lists. A row with two empty
    // lists, such as the one for v2 MaintenanceEvent, therefore passes whether the option is
    // absent or merely empty.
    const tarvix::TVIDFieldSettings& t = f->options().GetExtension(tarvix::tvid);
    EXPECT_EQ(std::vector<std::string>(t.resource().begin(), t.resource().end()), c.resource);
    EXPECT_EQ(std::vector<std::string>(t.parent_resource().begin(), t.parent_resource().end()), c.parentResource);
    const int n = f->options().ExtensionSize(tarvix::subfield_settings);
    // An empty ownIdKind means that the field must have no subfield settings of any sort, not that
    // their kind is blank. Otherwise there must be exactly one entry, and its path must be "id".
    if (c.ownIdKind.empty()) {
      EXPECT_EQ(n, 0);
    } else {
      ASSERT_EQ(n, 1);
      const tarvix::SubfieldSettings& s = f->options().GetExtension(tarvix::subfield_settings, 0);
      EXPECT_EQ(s.field_path(), "id");
      EXPECT_EQ(std::vector<std::string>(s.tvid().resource().begin(), s.tvid().resource().end()),
                std::vector<std::string>{c.ownIdKind});
    }
  }
}

TEST(ComputeSchema, ValidationRulesAreReadable) {
  // Uses EXPECT_NE because the fatal ASSERT macros return without a value and cannot be used in a
  // function that returns one. A field that is not found records a failure and yields empty rules,
  // so the test goes on and the checks on those rules may fail as well. The rules are returned by
  // value, so the results below are copies.
  const auto rules = [](const std::string& message, const std::string& field) {
    const pb::FieldDescriptor* f = Field(message, field);
    EXPECT_NE(f, nullptr) << message << "." << field;
    return f == nullptr ? buf::validate::FieldRules() : f->options().GetExtension(buf::validate::field);
  };

  const buf::validate::FieldRules hostname = rules("tarvix.compute.v1.InstanceSpec", "hostname");
  // Fatal because cel(0) is read next. One rule is expected, so adding a second would stop the
  // test here.
  ASSERT_EQ(hostname.cel_size(), 1);
  EXPECT_EQ(hostname.cel(0).id(), "hostname.valid");
  EXPECT_EQ(hostname.cel(0).message(), "value must be a valid hostname");
  // The pattern takes one character, then up to 61, then one more, so a nonempty hostname has 2 to
  // 63 characters and neither starts nor ends with a hyphen: "a-1" matches, "a" and "a-" do not.
  // The empty string is let through by the first half of the expression.
  EXPECT_EQ(hostname.cel(0).expression(), "this == '' || this.matches('^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$')");
  // Checks that required is not set at all, which goes with an expression that accepts the empty
  // string.
  EXPECT_FALSE(hostname.has_required());

  const buf::validate::FieldRules ids = rules("tarvix.compute.v1.BatchGetRequest", "instance_ids");
  // For a repeated field, required means at least one element. An empty list is thus refused
  // although min_items is unset, as checked below; with the maximum, 1 to 1000 ids are accepted.
  EXPECT_TRUE(ids.required());
  EXPECT_EQ(ids.repeated().max_items(), 1000u);
  EXPECT_FALSE(ids.repeated().has_min_items());

  const buf::validate::FieldRules nics = rules("tarvix.compute.v1.InstanceSpec", "network_interfaces");
  EXPECT_TRUE(nics.required());
  // Together with required, this gives a range of 1 to 8 interfaces.
  EXPECT_EQ(nics.repeated().max_items(), 8u);

  const buf::validate::FieldRules name = rules("tarvix.compute.v1.NetworkInterfaceSpec", "name");
  EXPECT_TRUE(name.required());
  EXPECT_EQ(name.string().min_len(), 1u);
  EXPECT_EQ(name.string().max_len(), 60u);
  // Only the first character is barred from being a hyphen, so "eth-" matches here while the
  // hostname expression would refuse it. The length is not part of the pattern and comes from the
  // limits of 1 and 60 above.
  EXPECT_EQ(name.string().pattern(), "^[0-9a-z][0-9a-z-]*$");

  const buf::validate::FieldRules size = rules("tarvix.compute.v1.NVLInstanceGroupSpec", "size");
  EXPECT_TRUE(size.required());
  // The bound is exclusive, so 1 is the smallest size accepted.
  EXPECT_EQ(size.int64().gt(), 0);
  // Needed beside the line above, because gt() also returns 0 when no bound is set. Without this
  // check, dropping the rule from the schema would go unnoticed.
  EXPECT_TRUE(size.int64().has_gt());

  const buf::validate::FieldRules cloudInit = rules("tarvix.compute.v1.InstanceSpec", "cloud_init_user_data");
  // max_len counts characters and not bytes, so text outside ASCII may take more than 32768 bytes
  // and still pass.
  EXPECT_EQ(cloudInit.string().max_len(), 32768u);

  // Required oneofs: exactly one member must be set; pricing_model has no rule.
  struct OneofCase {
    std::string message;
    std::string oneof;
    bool required;
  };
  // In protobuf a oneof already allows at most one member to be set; required adds that it may not
  // be left empty. The two rows with false cover oneofs where setting no member is valid.
  const std::vector<OneofCase> oneofs = {
      {"tarvix.compute.v1.ResourcesSpec", "size", true},
      {"tarvix.compute.v1.AttachedDiskSpec", "type", true},
      {"tarvix.compute.v1.AttachedFilesystemSpec", "type", true},
      {"tarvix.compute.v1.LocalDisksSpec", "request", true},
      {"tarvix.compute.v1.InstanceSpec", "pricing_model", false},
      {"tarvix.compute.v1.PublicIPAddress", "allocation", false},
  };
  for (const OneofCase& c : oneofs) {
    const pb::OneofDescriptor* o = schemadocs::FindMessageType(c.message)->FindOneofByName(c.oneof);
    ASSERT_NE(o, nullptr) << c.message << "." << c.oneof;
    // An unset option gives default rules with required false, so a false row passes with no rule
    // and with an explicit false alike.
    EXPECT_EQ(o->options().GetExtension(buf::validate::oneof).required(), c.required) << c.message << "." << c.oneof;
  }
}

TEST(ComputeSchema, DeprecationsCarryTheirDetails) {
  // The texts are compared exactly, down to the final full stop that one description has and the
  // other lacks.
  struct Case {
    std::string message;
    std::string field;
    std::string effectiveAt;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.PreemptibleSpec", "priority", "2026-05-11",
       "it is deprecated and doesn't affect preemption behavior anymore."},
      {"tarvix.compute.v1.ListGpuClustersRequest", "filter", "2025-06-16",
       "it is not implemented, filtering could be done on client side"},
  };
  for (const Case& c : cases) {
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr) << c.message << "." << c.field;
    // deprecated is a standard protobuf option and the details are an extension of this schema.
    // Neither implies the other, so both are checked.
    EXPECT_TRUE(f->options().deprecated()) << c.field;
    // If the details were unset, this would be a default instance with empty strings, and the
    // comparison of effective_at below would report it.
    const tarvix::DeprecationDetails& d = f->options().GetExtension(tarvix::field_deprecation_details);
    EXPECT_EQ(d.effective_at(), c.effectiveAt) << c.field;
    EXPECT_EQ(d.description(), c.description) << c.field;
    // Expects no separate text for the command line in either row; both fields carry just the
    // general description.
    EXPECT_EQ(d.description_cli(), "") << c.field;
  }
}

TEST(ComputeSchema, UnnamedResourceAndEnumValues) {
  const pb::Descriptor* event = schemadocs::FindMessageType("tarvix.compute.v2.MaintenanceEvent");
  ASSERT_NE(event, nullptr);
  // Fatal, since entry 0 is read next; it also means that UNNAMED must be the sole behavior on the
  // resource.
  ASSERT_EQ(event->options().ExtensionSize(tarvix::resource_behavior), 1);
  EXPECT_EQ(event->options().GetExtension(tarvix::resource_behavior, 0), tarvix::UNNAMED);

  struct EnumCase {
    std::string name;
    std::vector<std::pair<std::string, int>> values;  // in declaration order
  };
  // Names and numbers are both fixed. The enum number is what the binary format carries, while
  // JSON normally uses the name, so changing either one affects messages exchanged with existing
  // clients.
  const std::vector<EnumCase> cases = {
      {"tarvix.compute.v1.InstanceRecoveryPolicy", {{"RECOVER", 0}, {"FAIL", 1}, {"ALWAYS", 2}}},
      {"tarvix.compute.v1.ReservationPolicy.Policy", {{"AUTO", 0}, {"FORBID", 1}, {"STRICT", 2}}},
      {"tarvix.compute.v1.InstanceStatus.InstanceState",
       {{"UNSPECIFIED", 0},
        {"CREATING", 1},
        {"UPDATING", 2},
        {"STARTING", 3},
        {"RUNNING", 4},
        {"STOPPING", 5},
        {"STOPPED", 6},
        {"DELETING", 7},
        {"ERROR", 8}}},
      {"tarvix.compute.v1.NVLInstanceGroupSpec.NVLInstanceGroupType", {{"UNSPECIFIED", 0}, {"GB200", 1}, {"GB300", 2}}},
  };
  for (const EnumCase& c : cases) {
    const pb::EnumDescriptor* e = schemadocs::FindEnumType(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    std::vector<std::pair<std::string, int>> got;
    // name() is the short name. UNSPECIFIED can occur in two of these enums because protobuf
    // places values in the scope around their enum, and these two are nested in different
    // messages. The values of InstanceRecoveryPolicy, a file-level enum, take up names in the
    // package itself.
    for (int i = 0; i < e->value_count(); ++i) got.emplace_back(e->value(i)->name(), e->value(i)->number());
    EXPECT_EQ(got, c.values) << c.name;
  }
}

// The comments of methods and request fields are command help texts; these
// are the ones whose wording or absence the commands depend on.
TEST(ComputeSchema, CommentsThatBecomeHelpTexts) {
  // element is a full name and may denote a service, method, message or field, all through the
  // same lookup. An empty comment states that the element has none.
  struct Case {
    std::string element;
    std::string comment;
  };
  // Expected texts hold neither comment marks nor a final line break, but inner line breaks, blank
  // lines and the indentation of list items are kept, so rewrapping a comment in the schema fails
  // here. Two of the fields expected to be empty, priority and filter, are deprecated, and their
  // explanation is in the deprecation details checked above.
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.NVLInstanceGroupService", "Service for managing NVLink InstanceGroups."},
      {"tarvix.compute.v1.InstanceService", ""},
      {"tarvix.compute.v2.MaintenanceService",
       "Manages maintenance events for NVL instance groups through API v2.\n"
       "Use tarvix.compute.v1.MaintenanceService for individual instance maintenance.\n"
       "Both APIs use the computemaintenance resource type, but each returns only its own events.\n"
       "API v2 does not create or return individual instance maintenance events."},
      {"tarvix.compute.v1.NodeService.SetUnhealthy",
       "SetUnhealthy marks the node underlying the Compute VM as unhealthy, which has the following effect:\n"
       "\n"
       "1. Scheduler makes the best effort not to assign new VMs to the unhealthy node,\n"
       "   but in case of no capacity, the VM can be assigned to an unhealthy node.\n"
       "2. The existing VMs continue to work on the node, but after stop/start via\n"
       "   Compute API they most probably will be assigned to a different node.\n"
       "\n"
       "The permission to use this RPC is granted to the technical service account inside the VM."},
      {"tarvix.compute.v1.InstanceService.BatchGet",
       "Retrieves detailed information about specific VMs by their IDs.\n"
       "If instance cannot be retrieved (e.g. not found) error is returned in place of instance instead."},
      {"tarvix.compute.v1.GetInstanceRequest.id", ""},
      {"tarvix.compute.v1.CreateInstanceRequest.spec", ""},
      {"tarvix.compute.v1.InstanceSpec", ""},
      {"tarvix.compute.v1.PreemptibleSpec.priority", ""},
      {"tarvix.compute.v1.NodeSetUnhealthyRequest.health_check_info", ""},
      {"tarvix.compute.v1.NodeSetUnhealthyRequest.HealthCheckInfo", ""},
      {"tarvix.compute.v1.NodeSetUnhealthyRequest.dry_run",
       "If set to true, the call performs the authorization and limit checks, but does not mark node unhealthy.\n"
       "False by default."},
      {"tarvix.compute.v1.ListOperationsByParentRequest.page_size",
       "Page size. [1...1000]. Optional, if not specified, a reasonable default will be chosen by the service."},
      {"tarvix.compute.v1.NVLInstanceGroupSpec.type",
       "Type of the NVLink InstanceGroup (corresponds to the Compute platform)."},
      {"tarvix.compute.v1.ListGpuClustersRequest.filter", ""},
      {"tarvix.compute.v1.ListPlatformsRequest.region",
       "Region in which to list resources, such as `eu-north1` or `us-central1`.\n"
       "If omitted, the default resource region is used."},
  };
  for (const Case& c : cases) {
    Result<std::string> got = schemadocs::LeadingComment(c.element);
    // An element without a comment must still give an ok result holding an empty string. An error
    // ends the test here, before the result is dereferenced below, so a lookup that fails is not
    // mistaken for an empty comment.
    ASSERT_TRUE(got.ok()) << c.element;
    EXPECT_EQ(*got, c.comment) << c.element;
  }
}

}  // namespace
}  // namespace tarvix
