#include "cli/api/tarvix/logging/v1/tables.h"

namespace tarvix::api::logging::v1 {

namespace {

// A short name for a long flag: help shows it in place of the full name,
// and both work.
engine::FlagAliasEntry shortName(const char* alias, const char* flag) {
  return {.alias = alias, .flag = flag, .hideOriginal = true};
}

}  // namespace

engine::ServiceTable LogExportService() {
  engine::ServiceTable t;
  t.service = "tarvix.logging.v1.LogExportService";
  t.use = "export";
  t.methods = {
      {.method = "ExportLogs",
       .use = "create",
       .example = R"ex(**Export logs to an Object Storage bucket**
```
tarvix logging export create \
  --parent-id <project_ID> \
  --bucket-name <bucket_name> \
  --filter '<LogQL_match_expression>' \
  --from <time_in_ISO_8601> \
  --to <time_in_ISO_8601> \
  --log-format <output_format>
```)ex",
       // By the full names, as the command's flag_aliases lists them.
       .flagAliases = {shortName("labels", "params-log-export-labels"), shortName("from", "params-log-filter-from"),
                       shortName("filter", "params-log-filter-match-expression"),
                       shortName("to", "params-log-filter-to"), shortName("log-format", "params-log-format"),
                       shortName("bucket-name", "params-tarvix-object-storage-by-name-name"),
                       shortName("bucket-parent-id", "params-tarvix-object-storage-by-name-parent-id"),
                       shortName("bucket-id", "params-tarvix-object-storage-id"),
                       shortName("object-prefix", "params-tarvix-object-storage-object-prefix")}},
      {.method = "GetExportInfo",
       .use = "get",
       .example = R"ex(**Get a log export operation**
```
tarvix logging export get --id <operation_ID>
```)ex",
       .flagAliases = {shortName("id", "export-operation-id")}},
      {.method = "ListExports",
       .use = "list",
       .example = R"ex(**List log export operations**
```
tarvix logging export list --parent-id <project_ID>
```)ex"},
      {.method = "ListExportsAggregated", .use = "list-aggregated"},
      {.method = "CancelExportLogs",
       .use = "cancel",
       .example = R"ex(**Cancel a log export operation**
```
tarvix logging export cancel --id <operation_ID>
```)ex",
       .flagAliases = {shortName("id", "export-operation-id")}},
  };
  return t;
}

}  // namespace tarvix::api::logging::v1
