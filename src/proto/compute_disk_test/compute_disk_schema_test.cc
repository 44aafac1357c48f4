// The compute schema of disks, disk snapshots, images and filesystems: every
// element registers under its full name, and the options and comments that the
// command layer reads come back from the descriptors as written.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "buf/validate/validate.pb.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/schemadocs.h"
#include "tarvix/annotations.pb.h"

namespace tarvix {
namespace {

namespace pb = google::protobuf;

// Joins two lookups: the message by full name, then the field by its short name. Null comes back
// both for an unknown message and for a message without that field, so a caller that needs the
// field has to assert on the result before reading its options.
const pb::FieldDescriptor* Field(const std::string& message, const std::string& field) {
  const pb::Descriptor* d = schemadocs::FindMessageType(message);
  return d == nullptr ? nullptr : d->FindFieldByName(field);
}

// field_behavior is a repeated option, so it is read entry by entry and the declared order is
// kept. A field without the option gives an empty vector, which the FieldOptions table writes as
// {}. f is dereferenced at once and must not be null.
std::vector<FieldBehavior> Behaviors(const pb::FieldDescriptor* f) {
  std::vector<FieldBehavior> out;
  const auto& opts = f->options();
  for (int i = 0; i < opts.ExtensionSize(field_behavior); ++i) {
    out.push_back(opts.GetExtension(field_behavior, i));
  }
  return out;
}

// Copies the list into a vector so that EXPECT_EQ can compare it with the vectors in the tables.
// Order counts: {"tenant", "project"} does not equal {"project", "tenant"}.
std::vector<std::string> Strings(const pb::RepeatedPtrField<std::string>& list) {
  return {list.begin(), list.end()};
}

// Looks up each file by its import path and compares its direct imports in declaration order.
// Imports of imports do not appear: disk_service.proto lists disk.proto but not
// buf/validate/validate.proto, which disk.proto imports itself. Adding, dropping or moving an
// import in a .proto file therefore needs the same change here.
TEST(ComputeDiskSchema, FilesRegisterWithTheirImports) {
  struct Case {
    std::string file;
    std::vector<std::string> imports;
  };
  const std::vector<Case> cases = {
      {"tarvix/compute/v1/disk.proto",
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto"}},
      {"tarvix/compute/v1/disk_service.proto",
       {"tarvix/annotations.proto", "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
        "tarvix/common/v1/operation_service.proto", "tarvix/compute/v1/disk.proto",
        "tarvix/compute/v1/operation_service.proto"}},
      {"tarvix/compute/v1/disk_snapshot.proto",
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto"}},
      {"tarvix/compute/v1/disk_snapshot_service.proto",
       {"tarvix/annotations.proto", "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
        "tarvix/compute/v1/disk_snapshot.proto"}},
      {"tarvix/compute/v1/image.proto",
       {"buf/validate/validate.proto", "google/protobuf/timestamp.proto", "tarvix/annotations.proto",
        "tarvix/common/v1/metadata.proto"}},
      {"tarvix/compute/v1/image_service.proto",
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto",
        "tarvix/common/v1/operation.proto", "tarvix/common/v1/operation_service.proto",
        "tarvix/compute/v1/image.proto", "tarvix/compute/v1/operation_service.proto"}},
      {"tarvix/compute/v1/filesystem.proto",
       {"buf/validate/validate.proto", "tarvix/annotations.proto", "tarvix/common/v1/metadata.proto"}},
      {"tarvix/compute/v1/filesystem_service.proto",
       {"tarvix/annotations.proto", "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
        "tarvix/common/v1/operation_service.proto", "tarvix/compute/v1/filesystem.proto",
        "tarvix/compute/v1/operation_service.proto"}},
  };
  for (const Case& c : cases) {
    const pb::FileDescriptor* file = schemadocs::FindFile(c.file);
    // The next lines dereference file, so a missing file has to end the test here, and files later
    // in the table then go unchecked. The EXPECT checks below let the loop go on, so one run can
    // report mismatches in several files.
    ASSERT_NE(file, nullptr) << c.file;
    EXPECT_EQ(file->package(), "tarvix.compute.v1") << c.file;
    EXPECT_EQ(file->extension_count(), 0) << c.file;
    std::vector<std::string> imports;
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(imports, c.imports) << c.file;
  }
}

// Top-level messages, enums and services per file, in declaration order, and
// every nested type by its full name.
TEST(ComputeDiskSchema, TypesResolveByFullName) {
  struct Case {
    std::string file;
    std::vector<std::string> messages;
    std::vector<std::string> services;
  };
  const std::vector<Case> cases = {
      {"tarvix/compute/v1/disk.proto",
       {"Disk", "DiskSpec", "SourceImageFamily", "DiskStatus", "DiskEncryption"}, {}},
      {"tarvix/compute/v1/disk_service.proto",
       {"GetDiskRequest", "ListDisksRequest", "ListAggregatedDisksRequest", "CreateDiskRequest",
        "UpdateDiskRequest", "DeleteDiskRequest", "ListDisksResponse"},
       {"DiskService"}},
      {"tarvix/compute/v1/disk_snapshot.proto", {"DiskSnapshot", "DiskSnapshotSpec", "DiskSnapshotStatus"}, {}},
      {"tarvix/compute/v1/disk_snapshot_service.proto",
       {"GetDiskSnapshotRequest", "ListDiskSnapshotsRequest", "ListAggregatedDiskSnapshotsRequest",
        "ListDiskSnapshotsResponse", "ListDiskSnapshotsByDiskRequest", "ListDiskSnapshotsByDiskResponse",
        "CreateDiskSnapshotRequest", "UpdateDiskSnapshotRequest", "DeleteDiskSnapshotRequest"},
       {"DiskSnapshotService"}},
      {"tarvix/compute/v1/image.proto", {"Image", "ImageSpec", "ImageStatus"}, {}},
      {"tarvix/compute/v1/image_service.proto",
       {"GetImageRequest", "GetImageLatestByFamilyRequest", "ListImagesRequest", "ListAggregatedImagesRequest",
        "CreateImageRequest", "UpdateImageRequest", "DeleteImageRequest", "ListImagesResponse",
        "ListPublicRequest"},
       {"ImageService"}},
      {"tarvix/compute/v1/filesystem.proto", {"Filesystem", "FilesystemSpec", "FilesystemStatus"}, {}},
      {"tarvix/compute/v1/filesystem_service.proto",
       {"GetFilesystemRequest", "ListFilesystemsRequest", "ListAggregatedFilesystemsRequest",
        "CreateFilesystemRequest", "UpdateFilesystemRequest", "DeleteFilesystemRequest",
        "ListFilesystemsResponse"},
       {"FilesystemService"}},
  };
  for (const Case& c : cases) {
    const pb::FileDescriptor* file = schemadocs::FindFile(c.file);
    ASSERT_NE(file, nullptr) << c.file;
    // Top-level enums are not allowed in these files, so an enum has to sit inside a message,
    // where the Nested table picks it up. Moving State out of DiskStatus, for example, would fail
    // here as well as there.
    EXPECT_EQ(file->enum_type_count(), 0) << c.file;
    std::vector<std::string> messages;
    for (int i = 0; i < file->message_type_count(); ++i) messages.push_back(file->message_type(i)->name());
    EXPECT_EQ(messages, c.messages) << c.file;
    std::vector<std::string> services;
    for (int i = 0; i < file->service_count(); ++i) services.push_back(file->service(i)->name());
    EXPECT_EQ(services, c.services) << c.file;
    // The names just compared came from the file descriptor; this loop takes the lookup by full
    // name instead. "Disk" becomes "tarvix.compute.v1.Disk", and both routes have to know it.
    for (const std::string& m : c.messages) {
      EXPECT_NE(schemadocs::FindMessageType("tarvix.compute.v1." + m), nullptr) << m;
    }
    for (const std::string& s : c.services) {
      EXPECT_NE(schemadocs::FindService("tarvix.compute.v1." + s), nullptr) << s;
    }
  }

  // Nested types, keyed by the full name of the message that holds them. A message that is not
  // listed is not checked for nested types, so one added inside DiskSnapshotSpec, say, needs a new
  // row to be covered.
  struct Nested {
    std::string parent;
    std::vector<std::string> messages;
    std::vector<std::string> enums;
  };
  const std::vector<Nested> nested = {
      {"tarvix.compute.v1.DiskSpec", {}, {"DiskType"}},
      {"tarvix.compute.v1.DiskStatus", {"LockState"}, {"State", "SourceImageCPUArchitecture"}},
      {"tarvix.compute.v1.DiskEncryption", {}, {"DiskEncryptionType"}},
      {"tarvix.compute.v1.DiskSnapshotStatus", {"LockState"}, {"State", "CPUArchitecture"}},
      {"tarvix.compute.v1.ImageSpec", {"SourceStorage", "UnsupportedPlatformsEntry", "UnsupportedPreset"},
       {"CPUArchitecture"}},
      {"tarvix.compute.v1.ImageStatus", {"ImageFamilyDeprecationStatus"}, {"State"}},
      {"tarvix.compute.v1.FilesystemSpec", {}, {"FilesystemType"}},
      {"tarvix.compute.v1.FilesystemStatus", {}, {"State"}},
  };
  for (const Nested& n : nested) {
    const pb::Descriptor* d = schemadocs::FindMessageType(n.parent);
    ASSERT_NE(d, nullptr) << n.parent;
    std::vector<std::string> messages;
    for (int i = 0; i < d->nested_type_count(); ++i) messages.push_back(d->nested_type(i)->name());
    EXPECT_EQ(messages, n.messages) << n.parent;
    std::vector<std::string> enums;
    for (int i = 0; i < d->enum_type_count(); ++i) enums.push_back(d->enum_type(i)->name());
    EXPECT_EQ(enums, n.enums) << n.parent;
    for (const std::string& m : n.messages) {
      EXPECT_NE(schemadocs::FindMessageType(n.parent + "." + m), nullptr) << m;
    }
    for (const std::string& e : n.enums) {
      EXPECT_NE(schemadocs::FindEnumType(n.parent + "." + e), nullptr) << e;
    }
  }
  // The protobuf compiler generates this type for the map field unsupported_platforms, derives its
  // name from the field and marks it with map_entry. An ordinary message of the same name would
  // pass the name checks above, so this option is what shows that the field is a real map.
  EXPECT_TRUE(schemadocs::FindMessageType("tarvix.compute.v1.ImageSpec.UnsupportedPlatformsEntry")
                  ->options()
                  .map_entry());
}

// Compares name and number as a pair, so a renamed, renumbered, moved, added or dropped value
// fails. Protobuf puts enum values in the scope around the enum, not in the enum itself, so two
// enums in one message cannot both hold UNSPECIFIED: in DiskStatus, State takes that name and
// SourceImageCPUArchitecture starts with SOURCE_IMAGE_CPU_UNSPECIFIED; in DiskSnapshotStatus,
// CPUArchitecture starts with UNDEFINED.
TEST(ComputeDiskSchema, EnumValuesInDeclarationOrder) {
  struct Case {
    std::string enum_name;
    std::vector<std::pair<std::string, int>> values;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.DiskSpec.DiskType",
       {{"UNSPECIFIED", 0}, {"NETWORK_SSD", 1}, {"NETWORK_HDD", 2}, {"NETWORK_SSD_NON_REPLICATED", 3},
        {"NETWORK_SSD_IO_M3", 4}}},
      {"tarvix.compute.v1.DiskStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"UPDATING", 3}, {"DELETING", 4}, {"ERROR", 5},
        {"BROKEN", 6}}},
      {"tarvix.compute.v1.DiskStatus.SourceImageCPUArchitecture",
       {{"SOURCE_IMAGE_CPU_UNSPECIFIED", 0}, {"AMD64", 1}, {"ARM64", 2}}},
      {"tarvix.compute.v1.DiskEncryption.DiskEncryptionType",
       {{"DISK_ENCRYPTION_UNSPECIFIED", 0}, {"DISK_ENCRYPTION_MANAGED", 1}}},
      {"tarvix.compute.v1.DiskSnapshotStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"DELETING", 3}, {"ERROR", 4}}},
      {"tarvix.compute.v1.DiskSnapshotStatus.CPUArchitecture", {{"UNDEFINED", 0}, {"AMD64", 1}, {"ARM64", 2}}},
      {"tarvix.compute.v1.ImageSpec.CPUArchitecture", {{"UNSPECIFIED", 0}, {"AMD64", 1}, {"ARM64", 2}}},
      {"tarvix.compute.v1.ImageStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"UPDATING", 3}, {"DELETING", 4}, {"ERROR", 5}}},
      {"tarvix.compute.v1.FilesystemSpec.FilesystemType",
       {{"UNSPECIFIED", 0}, {"NETWORK_SSD", 1}, {"NETWORK_HDD", 2}, {"WEKA", 3}, {"VAST", 4}}},
      {"tarvix.compute.v1.FilesystemStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"UPDATING", 3}, {"DELETING", 4}, {"ERROR", 5}}},
  };
  for (const Case& c : cases) {
    const pb::EnumDescriptor* e = schemadocs::FindEnumType(c.enum_name);
    ASSERT_NE(e, nullptr) << c.enum_name;
    std::vector<std::pair<std::string, int>> values;
    for (int i = 0; i < e->value_count(); ++i) values.emplace_back(e->value(i)->name(), e->value(i)->number());
    EXPECT_EQ(values, c.values) << c.enum_name;
  }
}

// Fields in declaration order with numbers and oneofs, where the numbering
// does not follow the declaration order.
TEST(ComputeDiskSchema, SpecFieldsInDeclarationOrder) {
  struct FieldCase {
    std::string name;
    int number;
    // Name of the oneof that holds the field, or empty when it is in none.
    std::string oneof;
  };
  struct Case {
    std::string message;
    std::vector<FieldCase> fields;
  };
  // Rows follow the declaration, so numbers may jump: in DiskSpec, source_snapshot_id stands at
  // position 8 with number 13, ahead of disk_encryption with 11 and forbid_deletion with 12.
  // Protobuf's binary format carries the number, so changing one breaks stored data and clients
  // that use the old one, while a changed position affects only code that walks the descriptor in
  // order.
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.DiskSpec",
       {{"size_bytes", 1, "size"}, {"size_kibibytes", 2, "size"}, {"size_mebibytes", 3, "size"},
        {"size_gibibytes", 4, "size"}, {"block_size_bytes", 5, ""}, {"type", 6, ""},
        {"source_image_id", 8, "source"}, {"source_image_family", 10, "source"},
        {"source_snapshot_id", 13, "source"}, {"disk_encryption", 11, ""}, {"forbid_deletion", 12, ""}}},
      {"tarvix.compute.v1.DiskStatus",
       {{"state", 1, ""}, {"state_description", 2, ""}, {"read_write_attachment", 3, ""},
        {"read_only_attachments", 4, ""}, {"source_image_id", 5, ""}, {"size_bytes", 6, ""},
        {"reconciling", 7, ""}, {"block_size_bytes", 8, ""}, {"source_image_cpu_architecture", 9, ""},
        {"lock_state", 11, ""}, {"managed_by", 12, ""}}},
      {"tarvix.compute.v1.ImageSpec",
       {{"description", 1, ""}, {"image_family", 2, ""}, {"version", 3, ""}, {"source_disk_id", 4, "source"},
        {"source_storage", 11, "source"}, {"source_disk_snapshot_id", 12, "source"},
        {"cpu_architecture", 6, ""}, {"image_family_human_readable", 7, ""}, {"recommended_platforms", 8, ""},
        {"unsupported_platforms", 9, ""}, {"unsupported_presets", 13, ""}}},
      {"tarvix.compute.v1.FilesystemSpec",
       {{"size_bytes", 1, "size"}, {"size_kibibytes", 2, "size"}, {"size_mebibytes", 3, "size"},
        {"size_gibibytes", 4, "size"}, {"block_size_bytes", 5, ""}, {"type", 6, ""}, {"forbid_deletion", 7, ""}}},
      {"tarvix.compute.v1.ListDiskSnapshotsRequest",
       {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}, {"region", 4, ""}}},
  };
  for (const Case& c : cases) {
    const pb::Descriptor* d = schemadocs::FindMessageType(c.message);
    ASSERT_NE(d, nullptr) << c.message;
    // Guards the indexing below: c.fields[i] is read for each i up to field_count(), so a message
    // with more fields than its row would run past the end of the vector.
    ASSERT_EQ(d->field_count(), static_cast<int>(c.fields.size())) << c.message;
    for (int i = 0; i < d->field_count(); ++i) {
      const pb::FieldDescriptor* f = d->field(i);
      const FieldCase& want = c.fields[i];
      EXPECT_EQ(f->name(), want.name) << c.message << " #" << i;
      EXPECT_EQ(f->number(), want.number) << c.message << "." << want.name;
      // For a proto3 scalar marked optional, containing_oneof() returns a synthetic oneof named
      // after the field with a leading underscore. Such a field shows up here with a oneof name,
      // and a row that expects an empty one fails.
      const pb::OneofDescriptor* o = f->containing_oneof();
      EXPECT_EQ(o == nullptr ? "" : o->name(), want.oneof) << c.message << "." << want.name;
      // Presence is accepted from message fields and oneof members only. A scalar outside a oneof
      // must not track it, so for such a field an unset value and an explicit zero look the same
      // to a reader.
      EXPECT_FALSE(f->has_presence() && o == nullptr && !f->message_type()) << c.message << "." << want.name;
    }
  }
}

// Checks a sample of fields, not the whole schema. Each row states the behaviors, id kinds and
// required rule in full, so an empty list or false is an expectation too: adding IMMUTABLE to
// DiskSpec.forbid_deletion would fail its row.
TEST(ComputeDiskSchema, FieldOptions) {
  struct Case {
    std::string message;
    std::string field;
    std::vector<FieldBehavior> behaviors;
    // tvid holds two lists, and the rows keep them apart: ListDiskSnapshotsRequest.parent_id names
    // tenant and project in resource(), whereas CreateDiskSnapshotRequest.metadata names the same
    // kinds in parent_resource().
    std::vector<std::string> tvid_resource;
    std::vector<std::string> tvid_parent;
    // Taken from the buf.validate rules, not from field_behavior, so the two vary independently:
    // DiskSpec.type is IMMUTABLE and required, ImageSpec.source_storage is IMMUTABLE but not
    // required, and ListPublicRequest.region is required with no behavior.
    bool required;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.DiskSpec", "type", {IMMUTABLE}, {}, {}, true},
      {"tarvix.compute.v1.DiskSpec", "size_gibibytes", {}, {}, {}, false},
      {"tarvix.compute.v1.DiskSpec", "source_snapshot_id", {IMMUTABLE}, {"computedisksnapshot"}, {}, false},
      {"tarvix.compute.v1.DiskSpec", "forbid_deletion", {}, {}, {}, false},
      {"tarvix.compute.v1.SourceImageFamily", "image_family", {}, {}, {}, true},
      {"tarvix.compute.v1.DiskStatus", "read_only_attachments", {}, {"computeinstance"}, {}, false},
      {"tarvix.compute.v1.DiskSnapshotSpec", "source_disk_id", {IMMUTABLE}, {"computedisk"}, {}, true},
      {"tarvix.compute.v1.ListDiskSnapshotsRequest", "parent_id", {}, {"tenant", "project"}, {}, false},
      {"tarvix.compute.v1.CreateDiskSnapshotRequest", "metadata", {}, {}, {"tenant", "project"}, false},
      {"tarvix.compute.v1.UpdateDiskRequest", "metadata", {}, {}, {"project"}, false},
      {"tarvix.compute.v1.ImageSpec", "source_storage", {IMMUTABLE}, {}, {}, false},
      {"tarvix.compute.v1.ImageSpec", "description", {}, {}, {}, false},
      {"tarvix.compute.v1.ListPublicRequest", "region", {}, {}, {}, true},
      {"tarvix.compute.v1.GetImageLatestByFamilyRequest", "parent_id", {}, {"project"}, {}, false},
      {"tarvix.compute.v1.FilesystemSpec", "block_size_bytes", {IMMUTABLE}, {}, {}, false},
      {"tarvix.compute.v1.FilesystemStatus", "read_write_attachments", {}, {"computeinstance"}, {}, false},
      {"tarvix.compute.v1.DeleteFilesystemRequest", "id", {}, {"computefilesystem"}, {}, false},
  };
  for (const Case& c : cases) {
    const pb::FieldDescriptor* f = Field(c.message, c.field);
    ASSERT_NE(f, nullptr) << c.message << "." << c.field;
    const std::string where = c.message + "." + c.field;
    EXPECT_EQ(Behaviors(f), c.behaviors) << where;
    // For a field without the option, GetExtension returns the default instance, whose lists are
    // empty, so no HasExtension check is needed. The same holds for the validate rules below,
    // where a missing rule reads as required() == false.
    const auto& tvid_opt = f->options().GetExtension(tvid);
    EXPECT_EQ(Strings(tvid_opt.resource()), c.tvid_resource) << where;
    EXPECT_EQ(Strings(tvid_opt.parent_resource()), c.tvid_parent) << where;
    EXPECT_EQ(f->options().GetExtension(buf::validate::field).required(), c.required) << where;
    EXPECT_FALSE(f->options().GetExtension(sensitive)) << where;
    EXPECT_FALSE(f->options().GetExtension(credentials)) << where;
  }
}

// The kind of a resource's own id is declared on the metadata field of its message, as a setting
// for the path "id" inside it. References elsewhere use the same kinds: FieldOptions expects
// computedisksnapshot on DiskSpec.source_snapshot_id and computedisk on
// DiskSnapshotSpec.source_disk_id.
TEST(ComputeDiskSchema, ResourceIdentityAndRules) {
  struct Case {
    std::string message;
    std::string id_kind;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.Disk", "computedisk"},
      {"tarvix.compute.v1.DiskSnapshot", "computedisksnapshot"},
      {"tarvix.compute.v1.Image", "computeimage"},
      {"tarvix.compute.v1.Filesystem", "computefilesystem"},
  };
  for (const Case& c : cases) {
    const pb::FieldDescriptor* f = Field(c.message, "metadata");
    ASSERT_NE(f, nullptr) << c.message;
    const auto& opts = f->options();
    // Exactly one setting is required: with none, the read of entry 0 would be invalid, and a
    // second one would go unseen by the checks below.
    ASSERT_EQ(opts.ExtensionSize(subfield_settings), 1) << c.message;
    const SubfieldSettings& s = opts.GetExtension(subfield_settings, 0);
    EXPECT_EQ(s.field_path(), "id") << c.message;
    EXPECT_EQ(Strings(s.tvid().resource()), std::vector<std::string>{c.id_kind}) << c.message;
    // Tests whether is_required was written at all, so even an explicit false in the .proto file
    // fails.
    EXPECT_FALSE(s.has_is_required()) << c.message;
  }

  // Required oneofs, and the one that is not.
  struct OneofCase {
    std::string message;
    std::string oneof;
    bool required;
  };
  // Required means that some member of the oneof has to be set: a DiskSpec must give one of its
  // size fields but may leave out source, while an ImageSpec must name its source.
  const std::vector<OneofCase> oneofs = {
      {"tarvix.compute.v1.DiskSpec", "size", true},
      {"tarvix.compute.v1.DiskSpec", "source", false},
      {"tarvix.compute.v1.ImageSpec", "source", true},
      {"tarvix.compute.v1.FilesystemSpec", "size", true},
  };
  for (const OneofCase& c : oneofs) {
    const pb::OneofDescriptor* o = schemadocs::FindMessageType(c.message)->FindOneofByName(c.oneof);
    ASSERT_NE(o, nullptr) << c.message << "." << c.oneof;
    EXPECT_EQ(o->options().GetExtension(buf::validate::oneof).required(), c.required) << c.message << "." << c.oneof;
    // oneof_behavior is a separate option and must stay unused here; the need for a member is
    // expressed through the buf.validate rule alone.
    EXPECT_EQ(o->options().ExtensionSize(oneof_behavior), 0) << c.message << "." << c.oneof;
  }

  // Character limits of the descriptions.
  for (const char* message : {"tarvix.compute.v1.DiskSnapshotSpec", "tarvix.compute.v1.ImageSpec"}) {
    const auto& rules = Field(message, "description")->options().GetExtension(buf::validate::field);
    // max_len counts characters, max_bytes counts encoded bytes. A description of 1024 Cyrillic
    // letters takes 2048 bytes in UTF-8 and still meets this rule, while a byte limit of 1024
    // would reject it. The next check keeps such a second limit out.
    EXPECT_EQ(rules.string().max_len(), 1024u) << message;
    EXPECT_FALSE(rules.string().has_max_bytes()) << message;
  }
}

// The list requests named in the loop keep filter under number 4 but mark it deprecated, with the
// details that explain it. ListDiskSnapshotsRequest has no filter, and its number 4 belongs to
// region, as SpecFieldsInDeclarationOrder expects, so the number does not mean the same thing in
// all list requests.
TEST(ComputeDiskSchema, DeprecatedFilterFields) {
  for (const char* message : {"tarvix.compute.v1.ListDisksRequest", "tarvix.compute.v1.ListImagesRequest",
                              "tarvix.compute.v1.ListFilesystemsRequest"}) {
    const pb::FieldDescriptor* f = Field(message, "filter");
    ASSERT_NE(f, nullptr) << message;
    EXPECT_EQ(f->number(), 4) << message;
    EXPECT_TRUE(f->options().deprecated()) << message;
    const DeprecationDetails& d = f->options().GetExtension(field_deprecation_details);
    // Compared as plain text, so the date has to keep this exact form in the schema.
    EXPECT_EQ(d.effective_at(), "2025-06-16") << message;
    EXPECT_EQ(d.description(), "it is not implemented, filtering could be done on client side") << message;
    EXPECT_EQ(d.description_cli(), "") << message;
  }
  EXPECT_EQ(Field("tarvix.compute.v1.ListDiskSnapshotsRequest", "filter"), nullptr);
}

// Compares methods by position, with full names for request and response. In these services
// Create, Update and Delete answer with an Operation, Get and GetByName with the resource itself,
// and List and ListAggregated share one list response.
TEST(ComputeDiskSchema, ServiceMethods) {
  struct Method {
    std::string name;
    std::string input;
    std::string output;
  };
  struct Case {
    std::string service;
    std::vector<Method> methods;
  };
  const std::string op = "tarvix.common.v1.Operation";
  const std::string by_name = "tarvix.common.v1.GetByNameRequest";
  // The request for listing operations belongs to the compute package, its response to the common
  // one. DiskSnapshotService does not offer that method, which fits the import table:
  // disk_snapshot_service.proto imports neither operation_service.proto.
  const std::string by_parent = "tarvix.compute.v1.ListOperationsByParentRequest";
  const std::string ops = "tarvix.common.v1.ListOperationsResponse";
  // Ends in a dot so that names can be appended directly; the lookup below completes service names
  // with it too, as in "tarvix.compute.v1.DiskService".
  const std::string v1 = "tarvix.compute.v1.";
  const std::vector<Case> cases = {
      {"DiskService",
       {{"Get", v1 + "GetDiskRequest", v1 + "Disk"},
        {"GetByName", by_name, v1 + "Disk"},
        {"List", v1 + "ListDisksRequest", v1 + "ListDisksResponse"},
        {"ListAggregated", v1 + "ListAggregatedDisksRequest", v1 + "ListDisksResponse"},
        {"Create", v1 + "CreateDiskRequest", op},
        {"Update", v1 + "UpdateDiskRequest", op},
        {"Delete", v1 + "DeleteDiskRequest", op},
        {"ListOperationsByParent", by_parent, ops}}},
      {"DiskSnapshotService",
       {{"Get", v1 + "GetDiskSnapshotRequest", v1 + "DiskSnapshot"},
        {"GetByName", by_name, v1 + "DiskSnapshot"},
        {"List", v1 + "ListDiskSnapshotsRequest", v1 + "ListDiskSnapshotsResponse"},
        {"ListAggregated", v1 + "ListAggregatedDiskSnapshotsRequest", v1 + "ListDiskSnapshotsResponse"},
        {"ListByDisk", v1 + "ListDiskSnapshotsByDiskRequest", v1 + "ListDiskSnapshotsByDiskResponse"},
        {"Create", v1 + "CreateDiskSnapshotRequest", op},
        {"Update", v1 + "UpdateDiskSnapshotRequest", op},
        {"Delete", v1 + "DeleteDiskSnapshotRequest", op}}},
      {"ImageService",
       {{"Get", v1 + "GetImageRequest", v1 + "Image"},
        {"GetByName", by_name, v1 + "Image"},
        {"GetLatestByFamily", v1 + "GetImageLatestByFamilyRequest", v1 + "Image"},
        {"List", v1 + "ListImagesRequest", v1 + "ListImagesResponse"},
        {"ListAggregated", v1 + "ListAggregatedImagesRequest", v1 + "ListImagesResponse"},
        {"Create", v1 + "CreateImageRequest", op},
        {"Update", v1 + "UpdateImageRequest", op},
        {"Delete", v1 + "DeleteImageRequest", op},
        {"ListOperationsByParent", by_parent, ops},
        {"ListPublic", v1 + "ListPublicRequest", v1 + "ListImagesResponse"}}},
      {"FilesystemService",
       {{"Get", v1 + "GetFilesystemRequest", v1 + "Filesystem"},
        {"GetByName", by_name, v1 + "Filesystem"},
        {"List", v1 + "ListFilesystemsRequest", v1 + "ListFilesystemsResponse"},
        {"ListAggregated", v1 + "ListAggregatedFilesystemsRequest", v1 + "ListFilesystemsResponse"},
        {"Create", v1 + "CreateFilesystemRequest", op},
        {"Update", v1 + "UpdateFilesystemRequest", op},
        {"Delete", v1 + "DeleteFilesystemRequest", op},
        {"ListOperationsByParent", by_parent, ops}}},
  };
  for (const Case& c : cases) {
    const pb::ServiceDescriptor* s = schemadocs::FindService(v1 + c.service);
    ASSERT_NE(s, nullptr) << c.service;
    EXPECT_EQ(s->options().GetExtension(api_service_name), "compute") << c.service;
    // The loop indexes c.methods with positions from the descriptor, so the counts must match
    // first. A method added to the schema therefore fails here until its row exists.
    ASSERT_EQ(s->method_count(), static_cast<int>(c.methods.size())) << c.service;
    for (int i = 0; i < s->method_count(); ++i) {
      const pb::MethodDescriptor* m = s->method(i);
      const Method& want = c.methods[i];
      const std::string where = c.service + "." + want.name;
      EXPECT_EQ(m->name(), want.name) << c.service << " #" << i;
      EXPECT_EQ(m->input_type()->full_name(), want.input) << where;
      EXPECT_EQ(m->output_type()->full_name(), want.output) << where;
      // Neither side may stream, so a List method returns its items in one response message.
      EXPECT_FALSE(m->client_streaming() || m->server_streaming()) << where;
      const auto& opts = m->options();
      EXPECT_EQ(opts.ExtensionSize(method_behavior), 0) << where;
      // Several services share the request type of this method, and the id kind for its parent_id
      // is read from the method's own request_fields option, not from the request message. The
      // expected list is the single literal entry "*". The branch goes by name, so giving
      // request_fields to another method means changing this condition.
      if (want.name == "ListOperationsByParent") {
        ASSERT_EQ(opts.ExtensionSize(request_fields), 1) << where;
        const SubfieldSettings& rf = opts.GetExtension(request_fields, 0);
        EXPECT_EQ(rf.field_path(), "parent_id") << where;
        EXPECT_EQ(Strings(rf.tvid().resource()), std::vector<std::string>{"*"}) << where;
      } else {
        EXPECT_EQ(opts.ExtensionSize(request_fields), 0) << where;
      }
    }
  }
}

// Comments are the command texts: Shorts of methods, usages of flags, group
// comments of oneofs; an element that shows no text has no comment.
TEST(ComputeDiskSchema, CommentsAreCommandTexts) {
  struct Case {
    // Full name of a service, method, field, oneof such as ImageSpec.source, or enum value. An
    // enum value takes the scope of the message around its enum, so the entry reads
    // DiskSpec.NETWORK_SSD, without DiskType in between.
    std::string element;
    // Empty is a real expectation: a comment written above ListDisksRequest.filter in the .proto
    // file would fail the test.
    std::string comment;
  };
  // Texts have to match to the letter, with "\n" between the lines of a comment and no space or
  // line break at either end. Adjacent literals join without a separator, so "organize related "
  // needs its final space to give "related images".
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.DiskService", ""},
      {"tarvix.compute.v1.FilesystemService", ""},
      {"tarvix.compute.v1.ImageService", ""},
      {"tarvix.compute.v1.DiskSnapshotService", "Disk snapshot service specification."},
      {"tarvix.compute.v1.DiskService.Get", "Retrieves information about a disk by its ID."},
      {"tarvix.compute.v1.DiskSnapshotService.Delete", "Deletes snapshot."},
      {"tarvix.compute.v1.ImageService.GetLatestByFamily",
       "Retrieves the most recent image from a specified family.\nImage families are used to organize related "
       "images and ensure easy access to the latest version."},
      {"tarvix.compute.v1.FilesystemService.ListOperationsByParent",
       "Lists all operations that were performed within a specific parent resource."},
      {"tarvix.compute.v1.GetDiskRequest.id", ""},
      {"tarvix.compute.v1.DeleteImageRequest.id", ""},
      {"tarvix.compute.v1.ListDisksRequest.parent_id", ""},
      {"tarvix.compute.v1.ListDisksRequest.filter", ""},
      {"tarvix.compute.v1.ListDisksRequest.region",
       "Region in which to list resources, such as `eu-north1` or `us-central1`.\n"
       "If omitted, the default resource region is used."},
      {"tarvix.compute.v1.ListDiskSnapshotsRequest.parent_id", "Identifier of the parent resource."},
      {"tarvix.compute.v1.ListDiskSnapshotsByDiskRequest.disk_id", "ID of computedisk resource."},
      {"tarvix.compute.v1.CreateDiskRequest.metadata", ""},
      {"tarvix.compute.v1.CreateDiskRequest.spec", ""},
      {"tarvix.compute.v1.GetImageLatestByFamilyRequest.image_family", ""},
      {"tarvix.compute.v1.GetImageLatestByFamilyRequest.parent_id",
       "The default is `project-{region}public-images`."},
      {"tarvix.compute.v1.DiskSpec.size_bytes", ""},
      {"tarvix.compute.v1.DiskSpec.source_image_id", ""},
      {"tarvix.compute.v1.DiskSpec.forbid_deletion", "Prevents deletion whilst set."},
      {"tarvix.compute.v1.DiskSpec.disk_encryption",
       "Defines how data on the disk is encrypted. By default, no encryption is applied."},
      {"tarvix.compute.v1.DiskSpec.NETWORK_SSD", ""},
      {"tarvix.compute.v1.DiskEncryption.type", ""},
      {"tarvix.compute.v1.DiskEncryption.DISK_ENCRYPTION_MANAGED",
       "Enables encryption using the platform's default root key from KMS.\n"
       "Available for disks with NETWORK_SSD_NON_REPLICATED and NETWORK_SSD_IO_M3 types only."},
      {"tarvix.compute.v1.SourceImageFamily.image_family", ""},
      {"tarvix.compute.v1.DiskSnapshotSpec.source_disk_id",
       "Identifier of the source disk. May become stale if the disk is deleted."},
      {"tarvix.compute.v1.ImageSpec.description", ""},
      {"tarvix.compute.v1.ImageSpec.source", ""},
      {"tarvix.compute.v1.ImageSpec.source_storage", ""},
      {"tarvix.compute.v1.ImageSpec.SourceStorage.bucket_name", ""},
      {"tarvix.compute.v1.ImageSpec.version", "Part of identifier into the image family."},
      {"tarvix.compute.v1.FilesystemSpec.NETWORK_SSD",
       "The list of available types will be clarified later, it is not final version."},
  };
  for (const Case& c : cases) {
    auto got = schemadocs::LeadingComment(c.element);
    // An element without a comment has to come back ok with an empty string. A result that is not
    // ok ends the test here, before *got reads a value that is not there.
    ASSERT_TRUE(got.ok()) << c.element;
    EXPECT_EQ(*got, c.comment) << c.element;
  }
}

}  // namespace
}  // namespace tarvix
