// The logging area's rows: log exports and log streams of logging v1, and
// the agent manager's version service, which no command calls.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace logging_rows {
namespace {

// Serves both for dotted names and, with a slash in front, for call paths, so it ends in a dot and
// has no slash of its own.
const std::string lg = "tarvix.logging.v1.";
// This package does not begin with the logging prefix above, as "agentmanager" comes before the
// version. A match on that prefix does not cover it, and it needs an address of its own.
const std::string am = "tarvix.logging.agentmanager.v1.";

// Adds the export service's rows. Everything is inserted at the end of its list, because the
// stream and agent helpers write to many of the same lists; a plain assignment in any of the three
// could wipe out what another had added.
void AddExports(AreaRows& rows) {
  // A dotted name, for the method and comment tables: svc + "ExportLogs" gives
  // tarvix.logging.v1.LogExportService.ExportLogs. The variable of the same name in AddStreams
  // holds a call path, so lines cannot be moved between the two functions unchanged.
  const std::string svc = lg + "LogExportService.";
  // The third value of a field is its oneof, and it has to match the oneofs inserted below: id and
  // by_name both say "bucket", and TarvixObjectStorageDestination.bucket lists the same two.
  rows.members.insert(
      rows.members.end(),
      {
          NamesInOrder(lg + "LogExportService",
                       {"ExportLogs", "GetExportInfo", "ListExports", "ListExportsAggregated", "CancelExportLogs"}),
          // The listings of exports carry the token before the size, unlike
          // every other listing of the area.
          {lg + "ListExportsRequest",
           {{"parent_id", 1, ""}, {"page_token", 2, ""}, {"page_size", 3, ""}, {"order_by", 4, ""}, {"region", 5, ""}}},
          {lg + "ListExportsAggregatedRequest", {{"parent_id", 1, ""}, {"page_token", 2, ""}, {"page_size", 3, ""}}},
          // Numbers 1 and 3 are not assigned; the destination is declared
          // first, so its flags come first.
          {lg + "ExportParams", {{"tarvix_object_storage", 4, "export_destination"}, {"log", 2, "export_mode"}}},
          {lg + "TarvixObjectStorageDestination",
           {{"id", 1, "bucket"}, {"by_name", 2, "bucket"}, {"object_prefix", 3, ""}}},
      });
  // Starting an export returns an operation, while reading one returns ExportStatus. The
  // aggregated listing shares its response with the plain one, so a single redaction row for
  // ListExportsResponse serves both.
  rows.methods.insert(rows.methods.end(),
                      {
                          {.method = svc + "ExportLogs", .output = "tarvix.common.v1.Operation"},
                          {.method = svc + "GetExportInfo", .output = lg + "ExportStatus"},
                          {.method = svc + "ListExportsAggregated", .output = lg + "ListExportsResponse"},
                          {.method = svc + "CancelExportLogs", .output = "google.protobuf.Empty"},
                      });
  // Both ways to name the bucket are immutable, so the choice cannot be changed through the other
  // member of the oneof. Only the id has a kind, storagebucket. An export is identified by its
  // operation, whose kind is oplogexport.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = lg + "ExportFilter.from", .required = true},
          {.field = lg + "LogsExport.format", .required = true},
          {.field = lg + "ExportLogsRequest.params", .required = true},
          {.field = lg + "TarvixObjectStorageDestination.id",
           .behaviors = Behaviors{IMMUTABLE},
           .idKinds = Strings{"storagebucket"}},
          {.field = lg + "TarvixObjectStorageDestination.by_name", .behaviors = Behaviors{IMMUTABLE}},
          {.field = lg + "TarvixObjectStorageBucketByName.name", .required = true},
          {.field = lg + "GetExportInfoRequest.export_operation_id", .idKinds = Strings{"oplogexport"}, .required = true},
          {.field = lg + "CancelExportLogsRequest.export_operation_id", .idKinds = Strings{"oplogexport"}},
      });
  // The zero value of the format is named UNSUPPORTED, not UNSPECIFIED as in OrderBy, so its name
  // cannot be derived from a common pattern.
  rows.enums.insert(rows.enums.end(),
                    {
                        {lg + "LogsExportFormat", {{"EXPORT_FORMAT_UNSUPPORTED", 0}, {"JSON_GZIP", 1}, {"PARQUET", 2}}},
                        {lg + "OrderBy", {{"ORDER_BY_UNSPECIFIED", 0}, {"ORDER_BY_ASC", 1}, {"ORDER_BY_DESC", 2}}},
                    });
  // Neither oneof of the parameters nor the bucket choice is required.
  rows.oneofs.insert(rows.oneofs.end(), {
                                            {lg + "ExportParams.export_destination", Strings{"tarvix_object_storage"}},
                                            {lg + "ExportParams.export_mode", Strings{"log"}},
                                            {lg + "TarvixObjectStorageDestination.bucket", Strings{"id", "by_name"}},
                                        });
  // Two of these texts mention --bucket-parent-id and --parent-id. The first is an alias defined
  // in the annotations below, so renaming it there would leave the help text pointing to a flag
  // that no longer exists.
  rows.comments.insert(
      rows.comments.end(),
      {
          {lg + "LogExportService", "Export logs to a specified destination."},
          {svc + "ListExportsAggregated",
           "Lists export operations within the specified parent across available regions.\nThe newest operations come "
           "first."},
          // The commented-out members of the oneof are part of the text, one
          // of them with the blank that followed the comment marker.
          {lg + "ExportParams.tarvix_object_storage",
           "Write the export to a Tarvix Object Storage bucket.\n TarvixObjectStorageDestinationRegistered "
           "tarvix_object_storage_registered = 5; // to be added later\nObjectStorage object_storage = 6; // to be "
           "added later."},
          {lg + "ExportLogsRequest.parent_id",
           "Project ID whose logs are exported. Also used as the default owner of the destination bucket when the "
           "bucket is\nresolved by name and `--bucket-parent-id` is not set."},
          {lg + "TarvixObjectStorageBucketByName.parent_id",
           "Project ID that owns the bucket. Required only when the bucket lives in a different project than "
           "`--parent-id`;\ndefaults to `--parent-id` otherwise."},
          // Enum values are named in the scope of their enum.
          {lg + "JSON_GZIP",
           "JSON lines (one JSON object per line) compressed with gzip. Written as `.json.gz`."},
          {lg + "EXPORT_FORMAT_UNSUPPORTED", ""},
          {lg + "ExportParams.export_destination", ""},
      });
  // Help and the documentation read the short names from here.
  const std::string idAlias = R"([{"alias":"id","flag":"export-operation-id","hide_original":true}])";
  // A row holds the command, the annotation's key and its value as JSON text. The original flag
  // spells out the field path with hyphens: params.tarvix_object_storage.by_name.name becomes
  // params-tarvix-object-storage-by-name-name, shortened to bucket-name. The nine aliases of
  // create form one array split over several literals, so the comma closing each piece and the
  // brackets at both ends are needed for valid JSON. The two listings have the JSON word null,
  // which is not the same text as an empty array.
  rows.annotations.insert(
      rows.annotations.end(),
      {
          {"logging export create", "flag_aliases",
           R"([{"alias":"labels","flag":"params-log-export-labels","hide_original":true},)"
           R"({"alias":"from","flag":"params-log-filter-from","hide_original":true},)"
           R"({"alias":"filter","flag":"params-log-filter-match-expression","hide_original":true},)"
           R"({"alias":"to","flag":"params-log-filter-to","hide_original":true},)"
           R"({"alias":"log-format","flag":"params-log-format","hide_original":true},)"
           R"({"alias":"bucket-name","flag":"params-tarvix-object-storage-by-name-name","hide_original":true},)"
           R"({"alias":"bucket-parent-id","flag":"params-tarvix-object-storage-by-name-parent-id","hide_original":true},)"
           R"({"alias":"bucket-id","flag":"params-tarvix-object-storage-id","hide_original":true},)"
           R"({"alias":"object-prefix","flag":"params-tarvix-object-storage-object-prefix","hide_original":true}])"},
          {"logging export get", "flag_aliases", idAlias},
          {"logging export cancel", "flag_aliases", idAlias},
          {"logging export list", "flag_aliases", "null"},
          {"logging export list-aggregated", "flag_aliases", "null"},
      });
  // The two messages that hold an operation are redacted through it.
  rows.redacts.insert(rows.redacts.end(), {
                                              {lg + "ExportStatus", true},
                                              {lg + "ListExportsResponse", true},
                                              {lg + "ExportLogsRequest", false},
                                          });
  // No export method fills a parent: the listings are not named List, and
  // the export request has no resource metadata.
  rows.parentFill.insert(rows.parentFill.end(),
                         {
                             {"export list sends an empty parent", "project-e00proj", "tenant-e00tnt",
                              "/" + lg + "LogExportService/ListExports", "", "", "parent_id"},
                             {"export create fills nothing", "project-e00proj", "tenant-e00tnt",
                              "/" + lg + "LogExportService/ExportLogs", R"({"region":"eu-north1"})", "eu-north1",
                              "e00proj"},
                         });
}

// Adds the stream service's rows after those of the exports, again by inserting at the end.
// Streams get their parent filled on List, GetByName and Create, which the export methods do not,
// so the two sets of fill rows expect opposite results from the same profile.
void AddStreams(AreaRows& rows) {
  // A call path up to the method: svc + "List" gives /tarvix.logging.v1.StreamService/List. It
  // serves the fill and mask rows, while the names in the other tables use the dotted prefix.
  const std::string svc = "/" + lg + "StreamService/";
  // The numbers have gaps that counting by position would miss: StreamSpec goes from 3 to 5, so
  // disabled is not 4, and StreamStatus has no 3.
  rows.members.insert(rows.members.end(),
                      {
                          NamesInOrder(lg + "StreamService", {"Get", "GetByName", "List", "Create", "Update", "Delete"}),
                          {lg + "ListStreamsRequest", {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}}},
                          {lg + "StreamSpec", {{"filter", 1, ""}, {"sink", 2, ""}, {"format", 3, ""}, {"disabled", 5, ""}}},
                          {lg + "StreamStatus",
                           {{"state", 1, ""},
                            {"last_error_message", 2, ""},
                            {"error_since", 4, ""},
                            {"object_storage_bucket_id", 5, ""}}},
                      });
  // A stream's sink uses the same destination message as an export, so the rows for that message
  // in AddExports, such as its immutable bucket, hold for streams as well. An empty
  // message_json_mode still selects its member of the oneof and must not be treated as unset. The
  // empty kind lists for the list and create parents fit the fill rows below, where a tenant ID is
  // accepted as well as a project's.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = lg + "StreamFormat.message_json_mode", .behaviors = Behaviors{MEANINGFUL_EMPTY_VALUE}},
          {.field = lg + "StreamSink.object_storage", .messageType = lg + "TarvixObjectStorageDestination"},
          {.field = lg + "GetStreamRequest.id", .idKinds = Strings{"loggingstream"}, .required = true},
          {.field = lg + "DeleteStreamRequest.id", .idKinds = Strings{"loggingstream"}},
          {.field = lg + "StreamStatus.object_storage_bucket_id", .idKinds = Strings{"storagebucket"}},
          {.field = lg + "ListStreamsRequest.parent_id", .idKinds = Strings{}, .required = true},
          {.field = lg + "CreateStreamRequest.metadata", .parentKinds = Strings{}, .required = true},
      });
  rows.enums.push_back({lg + "StreamStatus.State", {{"UNKNOWN", 0}, {"ACTIVE", 1}, {"DISABLED", 2}, {"ERROR", 3}}});
  // Both choices are required here, in contrast to the three export oneofs, which leave the last
  // value out.
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {lg + "StreamSink.target", Strings{"object_storage"}, true},
                         {lg + "StreamFormat.stream_mode", Strings{"log_attributes_mode", "message_json_mode"}, true},
                     });
  // The last row concerns a request of the common package, so its name is written in full. Other
  // services use that message too, and a description added to its parent_id would affect this row.
  rows.comments.insert(
      rows.comments.end(),
      {
          {lg + "StreamService",
           "StreamService manages log streams. A log stream continuously exports logs that match a filter to a sink."},
          {lg + "StreamFilter.match_expression",
           "LogQL match expression selecting log entries to export.\nExample: `{app=\"myapp\"} |= \"error\"` selects "
           "logs from app \"myapp\" containing the word \"error\"."},
          {lg + "StreamFormat.message_json_mode", "Enables \"message-as-json\" output format."},
          {lg + "StreamFormat.MessageJSON", ""},
          {"tarvix.common.v1.GetByNameRequest.parent_id", ""},
      });
  // Stream holds no operation, so unlike ExportStatus it is left alone.
  rows.redacts.push_back({lg + "Stream", false});
  // Streams accept a parent of any kind that parses as a resource ID.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"stream list falls back to the tenant when the parent is malformed", "not an id", "tenant-e00tnt",
           svc + "List", "", R"("parent_id":"tenant-e00tnt")", ""},
          {"stream list sends an empty parent without profile IDs", "", "", svc + "List", "", "", "parent_id"},
          {"stream by name takes a tenant-kind parent", "tenant-e00prnt", "", svc + "GetByName", R"({"name":"s"})",
           R"("parent_id":"tenant-e00prnt")", ""},
          {"stream create: a new metadata holding the parent", "project-e00proj", "tenant-e00tnt", svc + "Create", "",
           R"("metadata":{"parent_id":"project-e00proj"})", "e00tnt"},
          {"stream create keeps the caller's parent", "project-e00proj", "tenant-e00tnt", svc + "Create",
           R"({"metadata":{"parent_id":"project-e00mine"}})", R"("parent_id":"project-e00mine")", "e00proj"},
          {"stream update fills nothing", "project-e00proj", "tenant-e00tnt", svc + "Update",
           R"({"metadata":{"id":"loggingstream-e00x"}})", R"("id":"loggingstream-e00x")", "parent_id"},
      });
  // Only disabled is set, which leaves the filter unset and so a field for the computed mask to
  // name.
  const std::string update = R"({"metadata":{"id":"loggingstream-e00x"},"spec":{"disabled":true}})";
  // Both rows send the same request, so the mask is the one difference. Without a mask from the
  // caller the computed one must contain "filter"; with spec.filter given, that mask is the one to
  // be sent.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"stream: computed from the request", svc + "Update", update, "", "filter"},
                             {"stream: the caller's own", svc + "Update", update, "spec.filter", ""},
                         });
}

// Adds the rows of the version service. It has no commands, as LoggingRows records, but its
// shapes, redaction and parent fill are still described here.
void AddAgentManager(AreaRows& rows) {
  // The fields nop, update and restart are numbered 2, 3 and 4, while the Action values of the
  // same names below are 1, 2 and 3. The two sets are easily confused when one is extended.
  rows.members.insert(
      rows.members.end(),
      {
          NamesInOrder(am + "VersionService", {"GetVersion"}),
          {am + "GetVersionResponse",
           {{"action", 1, ""},
            {"nop", 2, "response"},
            {"update", 3, "response"},
            {"restart", 4, "response"},
            {"feature_flags", 5, ""},
            {"feature_flags_unavailable", 6, ""},
            {"config_version", 7, ""}}},
      });
  // Gives a single field's number without listing the whole message, which the members table would
  // call for.
  rows.fields.push_back({.field = am + "GetVersionRequest.last_seen_config_version", .number = 22});
  rows.enums.insert(rows.enums.end(), {
                                          {am + "AgentType", {{"AGENT_UNDEFINED", 0}, {"O11Y_AGENT", 1}}},
                                          {am + "AgentState", {{"STATE_UNDEFINED", 0}, {"STATE_HEALTHY", 1}, {"STATE_ERROR", 2}}},
                                          {am + "Action", {{"ACTION_UNDEFINED", 0}, {"NOP", 1}, {"UPDATE", 2}, {"RESTART", 3}}},
                                      });
  // The request has no marked field in these tables, so the walker is expected to pass it by.
  rows.redacts.push_back({am + "GetVersionRequest", false});
  // The agent names its parent itself; nothing is filled in.
  rows.parentFill.push_back({"agent version fills nothing", "project-e00proj", "tenant-e00tnt",
                             "/" + am + "VersionService/GetVersion", R"({"agent_version":"1.2"})", "1.2", "parent_id"});
}

}  // namespace
}  // namespace logging_rows

// Sets the area's own lists first and then runs the three helpers. No helper touches the
// addresses, the command exceptions or the placeholders, so those assignments overwrite nothing.
AreaRows LoggingRows() {
  using namespace logging_rows;
  AreaRows rows;
  rows.area = "logging";
  // The keys are package prefixes and not full service names as in the IAM and KMS areas, so one
  // row covers both the export and the stream service. The first key spells out the same text that
  // lg holds, and the two have to change together.
  rows.addresses = {{"tarvix.logging.v1.", "cpl.kelpa"}, {am, "observability-agent-manager"}};
  // Here the key is the full service name, together with the reason why it has no command.
  rows.noCommands = {{am + "VersionService", "the agents on the machines call it; no command does"}};
  // Single files are named because the same package also declares the export and stream services.
  // An entry for the directory, as in the KMS area, would be too wide.
  rows.placeholders = {"tarvix/logging/v1/common.proto",         "tarvix/logging/v1/metric.proto",
                       "tarvix/logging/v1/metric_service.proto", "tarvix/logging/v1/route.proto",
                       "tarvix/logging/v1/route_service.proto",  "tarvix/logging/v1/transformation.proto",
                       "tarvix/logging/v1/transformation_service.proto"};
  rows.placeholderBindings = true;
  // The calls settle the order of rows within the shared lists: exports, then streams, then the
  // agent manager. Since each helper only appends, swapping them would change that order but lose
  // nothing.
  AddExports(rows);
  AddStreams(rows);
  AddAgentManager(rows);
  return rows;
}

}  // namespace tarvix::areas
