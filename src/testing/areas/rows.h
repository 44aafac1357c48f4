// The rows of the shared area tables: what differs between API areas, as
// data. The checks (the *_test.cc files beside this one) find every schema
// file, service and generated command by themselves and hold each of them
// to what all areas share; the rows add what an area states of its own. A
// new area writes its rows in a file of its own under rows/ (declared below,
// listed in AllAreas() and in CMakeLists.txt), or adds rows to an area's
// file; it never copies a check. At the least it names the address its
// services are served under.
//
// Elements are named by their full schema names: "tarvix.compute.v1.Disk"
// for a message, "tarvix.compute.v1.DiskSpec.type" for a field,
// "tarvix.compute.v1.DiskService.Get" for a method. Optional columns are
// checked only where a row sets them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tarvix/annotations.pb.h"

namespace tarvix::areas {

// Every service whose full name starts with prefix is served under this
// address name; an empty name: the service registers none and is reached at
// the address of the service that calls it (the operation services).
struct AddressRow {
  std::string prefix;
  std::string name;
};

// A schema file, a service or a method that is deprecated, with its notice.
// A file row names a path, or a folder ending in "/" for every file below
// it.
struct DeprecationRow {
  std::string element;
  std::string description;
};

// A service of the schema that has no generated commands, and why.
struct NoCommandsRow {
  std::string service;
  std::string why;
};

// The members of a service (its methods) or of a message (its fields), all
// of them, in declaration order: the order is the message index of the
// legacy accessors and the order of the generated commands.
struct MemberRow {
  struct Member {
    std::string name;
    std::optional<int> number = {};         // a field's number
    std::optional<std::string> oneof = {};  // a field's oneof, synthetic ones included; "" for none
  };
  std::string container;
  std::vector<Member> members;
};

// What the command layer and the SDK read from a method.
struct MethodRow {
  struct RequestField {
    std::string path;
    std::vector<std::string> kinds;  // the ID kinds its "tvid" allows
  };
  std::string method;
  std::optional<std::string> input = {}, output = {};  // full type names
  // Methods stream only where a row says so; every other method is unary.
  bool streaming = false;
  // The method's behaviours: marked METHOD_PAGINATED, METHOD_UPDATER (an
  // update not named Update), METHOD_WITHOUT_GET (the finished operation is
  // the whole result), some or none. Every method of the schema that carries
  // a behaviour needs a row that says which.
  std::optional<bool> paginated = {};
  std::optional<bool> updater = {};
  std::optional<bool> withoutGet = {};
  // The method's request-field settings, all of them (none have
  // is_required).
  std::optional<std::vector<RequestField>> requestFields = {};
};

// What the command layer reads from a field.
struct FieldRow {
  std::string field;
  std::optional<int> number = {};
  std::optional<std::vector<FieldBehavior>> behaviors = {};  // in order
  std::optional<std::vector<std::string>> idKinds = {};      // tvid.resource
  std::optional<std::vector<std::string>> parentKinds = {};  // tvid.parent_resource
  // The kind of the resource's own ID (a subfield setting of path "id"
  // without is_required); "" for no subfield settings at all.
  std::optional<std::string> ownIDKind = {};
  std::optional<bool> required = {};  // buf.validate required
  std::optional<bool> presence = {};  // explicit presence through a synthetic oneof (proto3 optional)
  std::optional<std::string> messageType = {};  // a message field's type
};

// A deprecated field and its details.
struct FieldDeprecationRow {
  std::string field;
  std::optional<std::string> effectiveAt = {};
  std::string description;
  std::optional<std::string> descriptionCLI = {};
};

// An enum's values, all of them, in declaration order.
struct EnumRow {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
};

// A oneof (real, not synthetic): its members in order, whether the rules
// require one of them, and whether it carries oneof behaviours.
struct OneofRow {
  std::string oneof;
  std::optional<std::vector<std::string>> members = {};
  bool required = false;
  std::optional<bool> behaviors = {};
};

// The leading comment of an element, which commands show as a text; an
// element whose command or flag shows none has the empty comment.
struct CommentRow {
  enum class Match { kWhole, kPrefix, kContains };
  std::string element;
  std::string text;
  Match match = Match::kWhole;
  std::optional<size_t> size = {};  // the whole comment's length in bytes
};

// A field marked as secret: its value never reaches a log.
struct MarkedFieldRow {
  enum class Mark { kSensitive, kCredentials };
  std::string field;
  Mark mark = Mark::kSensitive;
};

// Whether the redaction walker enters messages of a type.
struct RedactsRow {
  std::string message;
  bool redacts = false;
};

// One call through the SDK's generic call path with a profile's parent and
// tenant IDs: what the parent-ID auto-fill puts into the request sent.
struct ParentFillRow {
  std::string name;
  std::string parentID, tenantID;  // the profile's
  std::string method;              // "/tarvix.compute.v1.InstanceService/List"
  std::string request;             // the caller's request as JSON; "" for an empty one
  std::string want;                // in the request sent as JSON; "" for nothing to find
  std::string unwanted;            // not in the request sent; "" for nothing
};

// An update through the generic call path sends the X-ResetMask header once:
// the caller's own, or one computed from the request that names want.
struct ResetMaskRow {
  std::string name;
  std::string method;
  std::string request;  // JSON
  std::string callerMask;  // "" for none
  std::string want;        // a part of the computed mask; "" for no check of it
};

// The text of a command annotation that help or the documentation reads
// (flag_aliases, for example), on the command at path below the program
// ("logging export create").
struct AnnotationRow {
  std::string path;
  std::string key;
  std::string value;
};

using Strings = std::vector<std::string>;
using Behaviors = std::vector<FieldBehavior>;
using RequestFields = std::vector<MethodRow::RequestField>;

// The members of a container by name only.
inline MemberRow NamesInOrder(std::string container, const Strings& names) {
  MemberRow row{std::move(container), {}};
  for (const auto& n : names) row.members.push_back({n});
  return row;
}

struct AreaRows;

// One method of a service for AddService: its name and types (full names,
// or names within the service's package).
struct ServiceMethod {
  std::string name, input, output;
  bool paginated = false;
};

// A service's methods in declaration order, with their types and paging
// marks: a member row and one method row each.
void AddService(AreaRows& rows, const std::string& pkg, const std::string& service,
                const std::vector<ServiceMethod>& methods);

struct AreaRows {
  std::string area;
  std::vector<AddressRow> addresses = {};
  // Schema files that hold nothing but their package (the directory with
  // dots for slashes): no import, message, enum, service or extension. A
  // path, or a folder ending in "/" for every file below it.
  std::vector<std::string> placeholders = {};
  // The placeholders name the bindings of other languages' code generators:
  // the multiple-files switch and an outer class name formed from the file
  // name, and no other file option.
  bool placeholderBindings = false;
  std::vector<DeprecationRow> deprecatedFiles = {};
  std::vector<DeprecationRow> deprecatedServices = {};
  std::vector<DeprecationRow> deprecatedMethods = {};
  std::vector<NoCommandsRow> noCommands = {};
  std::vector<MemberRow> members = {};
  std::vector<MethodRow> methods = {};
  std::vector<FieldRow> fields = {};
  std::vector<FieldDeprecationRow> fieldDeprecations = {};
  std::vector<EnumRow> enums = {};
  std::vector<OneofRow> oneofs = {};
  std::vector<CommentRow> comments = {};
  std::vector<MarkedFieldRow> marked = {};
  std::vector<RedactsRow> redacts = {};
  std::vector<ParentFillRow> parentFill = {};
  std::vector<ResetMaskRow> resetMasks = {};
  std::vector<AnnotationRow> annotations = {};
};

AreaRows AIRows();
AreaRows ApplicationsRows();
AreaRows AuditRows();
AreaRows BillingRows();
AreaRows CapacityRows();
AreaRows CommonRows();
AreaRows ComputeRows();
AreaRows DNSRows();
AreaRows ExampleRows();
AreaRows IAMRows();
AreaRows KMSRows();
AreaRows LoggingRows();
AreaRows MaintenanceRows();
AreaRows Mk8sRows();
AreaRows MSPRows();
AreaRows PlaceholderAreaRows();
AreaRows QuotasRows();
AreaRows RegistryRows();
AreaRows SecretStoreRows();
AreaRows StorageRows();
AreaRows TunnelRows();
AreaRows VPCRows();

// Every area's rows.
const std::vector<AreaRows>& AllAreas();

}  // namespace tarvix::areas
