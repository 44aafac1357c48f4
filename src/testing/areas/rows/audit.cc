// The audit area's rows: events and their exports of audit v2, served under
// one address name; the filters are secrets of the logs.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace audit_rows {
namespace {

// Ends in a dot, so v2 + "AuditEvent" gives "tarvix.audit.v2.AuditEvent". The string is built
// during static initialization, whose order across source files is not fixed, so AuditRows() must
// not be called from another file's static initializer.
const std::string v2 = "tarvix.audit.v2.";

// Assigns whole lists instead of appending, so rows put into these six lists before the call are
// lost. The full dotted name is what ties a row to its counterparts in the other lists.
void AddShapes(AreaRows& rows) {
  // A member is a name, its number and the oneof it sits in. "credential" on numbers 10 and 11 of
  // Authentication must agree with the Authentication.credential row in oneofs below. Entries need
  // not follow the numbers: Subject puts name, number 2, after 10 and 11. AuditEvent gives names
  // without numbers; its status is fourteenth in the list, although the field row below gives it
  // number 16.
  rows.members = {
      NamesInOrder(v2 + "AuditEventService", {"List"}),
      NamesInOrder(v2 + "AuditEventExportService", {"Start", "Cancel", "Get", "List"}),
      // Numbers 14 and 15 are not used.
      NamesInOrder(v2 + "AuditEvent", {"id", "source", "spec_version", "type", "service", "action", "time",
                                       "event_version", "authentication", "authorization", "resource", "request",
                                       "response", "status"}),
      {v2 + "Subject", {{"service_account_id", 10, "id"}, {"tenant_user_id", 11, "id"}, {"name", 2, ""}}},
      {v2 + "AccessToken", {{"masked_token", 2, ""}}},
      {v2 + "Authentication",
       {{"authenticated", 1, ""},
        {"subject", 2, ""},
        {"federation", 3, ""},
        {"authentication_type", 4, ""},
        {"token_credential", 10, "credential"},
        {"static_key_credential", 11, "credential"}}},
      {v2 + "ListAuditEventRequest",
       {{"parent_id", 1, ""},
        {"page_size", 2, ""},
        {"start", 3, ""},
        {"end", 4, ""},
        {"page_token", 5, ""},
        {"filter", 6, ""},
        {"event_type", 7, ""},
        {"region", 8, ""}}},
      {v2 + "StartRequest", {{"metadata", 1, ""}, {"spec", 2, ""}, {"region", 3, ""}}},
  };

  // Start states paginated = false outright, while Cancel and List leave that member at the row
  // type's default. Names here are dotted throughout, unlike the paths in AddFill, which put a
  // slash before the service and before the method.
  rows.methods = {
      {.method = v2 + "AuditEventExportService.Start",
       .input = v2 + "StartRequest",
       .output = "tarvix.common.v1.Operation",
       .paginated = false},
      {.method = v2 + "AuditEventExportService.Cancel",
       .input = v2 + "CancelRequest",
       .output = "tarvix.common.v1.Operation"},
      {.method = v2 + "AuditEventService.List",
       .input = v2 + "ListAuditEventRequest",
       .output = v2 + "ListAuditEventResponse"},
  };

  // Designated initializers must stay in the order in which the row type declares its members;
  // those left out keep their defaults. Strings{} states an empty list of kinds, which fits the
  // fill cases below, where a project ID and a tenant ID are both accepted as the parent.
  rows.fields = {
      {.field = v2 + "AuditEvent.status", .number = 16, .required = true},
      {.field = v2 + "ListAuditEventRequest.parent_id", .idKinds = Strings{}, .required = true},
      {.field = v2 + "ListAuditEventRequest.start", .required = true, .messageType = "google.protobuf.Timestamp"},
      {.field = v2 + "ListAuditEventRequest.event_type", .required = false},
      {.field = v2 + "ListAuditEventRequest.region", .required = true},
      {.field = v2 + "StartRequest.region", .required = true},
      {.field = v2 + "StartRequest.metadata", .parentKinds = Strings{}, .required = false},
      {.field = v2 + "AuditEventExportParams.event_type", .required = true},
      {.field = v2 + "AuditEventExportSpec.params", .required = true},
      {.field = v2 + "TarvixObjectStorageDestination.bucket_by_id", .behaviors = Behaviors{IMMUTABLE}},
      {.field = v2 + "ListRequest.page_size", .required = false},
  };
  rows.fieldDeprecations = {
      {.field = v2 + "Authorization.authorized", .description = "This flag is unreliable and soon will be removed."},
  };

  // Protobuf puts enum values in the scope around the enum, not inside it. DATA_PLANE is therefore
  // tarvix.audit.v2.DATA_PLANE, the key used in AddTexts, and a value name cannot occur twice
  // among the package's top-level enums.
  rows.enums = {
      {v2 + "Status", {{"RESPONSE_STATUS_UNSPECIFIED", 0}, {"STARTED", 1}, {"DONE", 2}, {"ERROR", 3}}},
      {v2 + "EventType", {{"EVENT_TYPE_UNSPECIFIED", 0}, {"CONTROL_PLANE", 1}, {"DATA_PLANE", 2}}},
      {v2 + "AuthenticationType", {{"AUTHENTICATION_TYPE_UNSPECIFIED", 0}, {"ACCESS_TOKEN", 1}, {"STATIC_KEY", 2}}},
      {v2 + "AuditEventExportState",
       {{"AUDIT_EVENT_EXPORT_STATE_UNSPECIFIED", 0},
        {"AUDIT_EVENT_EXPORT_STATE_RUNNING", 1},
        {"AUDIT_EVENT_EXPORT_STATE_CANCELED", 2},
        {"AUDIT_EVENT_EXPORT_STATE_DONE", 3},
        {"AUDIT_EVENT_EXPORT_STATE_FAILED", 4}}},
  };
  // The true behaviors on bucket stands beside the IMMUTABLE field row of its member bucket_by_id.
  // The destination oneof is required too, but its member has no such field row.
  rows.oneofs = {
      {.oneof = v2 + "Authentication.credential",
       .members = Strings{"token_credential", "static_key_credential"},
       .required = false},
      {.oneof = v2 + "AuditEventExportSpec.export_destination",
       .members = Strings{"tarvix_object_storage"},
       .required = true,
       .behaviors = false},
      {.oneof = v2 + "TarvixObjectStorageDestination.bucket",
       .members = Strings{"bucket_by_id"},
       .required = true,
       .behaviors = true},
  };
}

void AddTexts(AreaRows& rows) {
  using Match = CommentRow::Match;
  // A name may have more than one row: ListAuditEventRequest.filter has a prefix row for its
  // opening and a contains row for one line inside. The newlines on both sides of
  // authentication.subject.name make that row match a whole line, not part of a longer name.
  // Adjacent literals are joined with nothing between them, so a text breaks just where \n is
  // written.
  rows.comments = {
      // The event group and its listing show no text.
      {v2 + "AuditEventService", ""},
      {v2 + "AuditEventService.List", ""},
      {v2 + "AuditEventExportService", "Service for managing audit event exports."},
      {v2 + "AuditEventExportService.Cancel",
       "Stop active audit events export to s3 bucket, all data written before calling this API remains in the "
       "bucket."},
      {v2 + "ListAuditEventRequest.parent_id", "A tenant id must be provided."},
      {v2 + "ListAuditEventRequest.page_size", ""},
      {v2 + "ListAuditEventRequest.filter",
       "Example:\nservice.name = 'iam' AND resource.hierarchy.id:'container-e0t' AND regex(resource.metadata.name, "
       "'^.*test.*$')\n\nSupported filters:\n\"=\" - equals\n\"!=\" - not equals\n\":\" - contains\nregex - regular "
       "expression\n\nFields that can be used for filtering:\naction\n",
       Match::kPrefix},
      {v2 + "ListAuditEventRequest.filter", "\nauthentication.subject.name\n", Match::kContains},
      {v2 + "ListAuditEventRequest.region",
       "Region in which to list audit events, such as `eu-north1` or `us-central1`.\nLearn more: https://",
       Match::kPrefix},
      {v2 + "AuditEventExportParams.filter", "\nservice.name\ntype\nstatus.", Match::kContains},
      {v2 + "TarvixObjectStorageDestination.object_prefix", "Prefix for export objects.\nDefault value is `auditlogs`."},
      // The bucket heading shows no description.
      {v2 + "TarvixObjectStorageDestination.bucket_by_id", ""},
      {v2 + "BucketById", ""},
      {v2 + "DATA_PLANE", "Data plane events (S3)."},
  };
  rows.marked = {
      {v2 + "ListAuditEventRequest.filter", MarkedFieldRow::Mark::kSensitive},
      {v2 + "AuditEventExportParams.filter", MarkedFieldRow::Mark::kSensitive},
  };
  // True spreads outwards from the marked filters: AuditEventExportParams holds one,
  // AuditEventExportSpec holds the params, and StartRequest has a spec. A new message that carries
  // one of these needs true as well.
  rows.redacts = {
      {v2 + "ListAuditEventRequest", true},
      {v2 + "AuditEventExportParams", true},
      {v2 + "AuditEventExportSpec", true},
      {v2 + "AuditEventExport", true},
      {v2 + "StartRequest", true},
      {v2 + "ListAuditEventExportResponse", true},
      // Events hold nothing secret: the token is masked by the service.
      {v2 + "AuditEvent", false},
      {v2 + "ListAuditEventResponse", false},
      {v2 + "ListRequest", false},
      {v2 + "TarvixObjectStorageDestination", false},
  };
}

// The cases are positional: a label, the parent ID, the tenant ID, the method path, the request as
// given, a text the result shows and a text it must not show.
void AddFill(AreaRows& rows) {
  const std::string kEvents = "/tarvix.audit.v2.AuditEventService/List";
  const std::string kStart = "/tarvix.audit.v2.AuditEventExportService/Start";
  // In the first case both IDs are offered: the parent ID goes into parent_id, and e00tnt, the
  // tail of the tenant ID, must not turn up. The list calls take their parent at the top level,
  // Start takes it inside metadata. A parent written by the caller beats both IDs, so
  // tenant-e00mine stays and e00proj stays out.
  rows.parentFill = {
      {"event list takes the parent ID first", "project-e00proj", "tenant-e00tnt", kEvents, "",
       R"("parent_id":"project-e00proj")", "e00tnt"},
      {"event list takes the tenant ID without a parent", "", "tenant-e00tnt", kEvents, "",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"event list takes the tenant ID for an unparsable parent", "not an ID", "tenant-e00tnt", kEvents, "",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"export list takes a parent of any kind", "project-e00proj", "", "/tarvix.audit.v2.AuditEventExportService/List",
       "", R"("parent_id":"project-e00proj")", ""},
      {"export start: the parent ID wins", "project-e00proj", "tenant-e00tnt", kStart, "",
       R"("metadata":{"parent_id":"project-e00proj"})", "e00tnt"},
      {"export start takes the tenant ID alone", "", "tenant-e00tnt", kStart, "",
       R"("metadata":{"parent_id":"tenant-e00tnt"})", ""},
      {"export start without IDs sends no metadata", "", "", kStart, R"({"region":"eu-north1"})",
       R"("region":"eu-north1")", "metadata"},
      {"export start keeps the caller's parent", "project-e00proj", "tenant-e00tnt", kStart,
       R"({"metadata":{"parent_id":"tenant-e00mine"}})", R"("parent_id":"tenant-e00mine")", "e00proj"},
      {"export cancel fills nothing", "project-e00proj", "tenant-e00tnt",
       "/tarvix.audit.v2.AuditEventExportService/Cancel", R"({"id":"auditexport-e00x"})", R"("id":"auditexport-e00x")",
       "e00proj"},
  };
}

}  // namespace
}  // namespace audit_rows

// Builds a new set of rows on each call and returns it by value. The three helpers fill separate
// lists through the reference, so their order among themselves does not matter.
AreaRows AuditRows() {
  using namespace audit_rows;
  AreaRows rows;
  rows.area = "audit";
  // One entry is enough here because "tarvix.audit." begins each name built from v2. The billing
  // area lists service by service, since its services do not share one address.
  rows.addresses = {{"tarvix.audit.", "audit"}};
  AddShapes(rows);
  AddTexts(rows);
  AddFill(rows);
  return rows;
}

}  // namespace tarvix::areas
