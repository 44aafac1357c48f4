// The quotas area's rows: quota allowances of tenants and projects, and the
// three schema files of the package that declare nothing.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace quotas_rows {
namespace {

// The trailing dot belongs to the prefix, so qt + "GetByNameRequest" gives
// tarvix.quotas.v1.GetByNameRequest. The string is built during static initialisation, so
// QuotasRows must not be called before this file's own statics exist.
const std::string qt = "tarvix.quotas.v1.";
// An ID's kind is the part before its dash, so aiproject-e00mine is of kind aiproject. The four
// parent rows below share this list: adding a kind here widens the create, list and by-name
// expectations together.
const Strings kContainers = {"tenant", "aitenant", "plowlytenant", "project", "aiproject"};

}  // namespace
}  // namespace quotas_rows

AreaRows QuotasRows() {
  using namespace quotas_rows;
  AreaRows rows;
  rows.area = "quotas";
  rows.addresses = {{"tarvix.quotas.", "quota-dispatcher.billing-cpl"}};
  // Whole file paths rather than the directories of PlaceholderAreaRows, because other names of
  // this same package do have rows below.
  rows.placeholders = {"tarvix/quotas/v1/quota_recommendation_service.proto", "tarvix/quotas/v1/quota_request.proto",
                       "tarvix/quotas/v1/quota_request_service.proto"};
  rows.placeholderBindings = true;
  // NamesInOrder rows give names and their order without writing numbers. QuotaAllowanceStatus
  // needs them written out, since its fourth member has number 6, which its position would not
  // give.
  rows.members = {
      NamesInOrder(qt + "QuotaAllowanceService", {"List", "Get", "GetByName", "Create", "Update", "Delete"}),
      // 4 and 5 are neither used nor reserved.
      {qt + "QuotaAllowanceStatus",
       {{"state", 1, ""},
        {"usage", 2, ""},
        {"service", 3, ""},
        {"description", 6, ""},
        {"service_description", 7, ""},
        {"unit", 8, ""},
        {"usage_percentage", 9, ""},
        {"usage_state", 10, ""}}},
      // The package's own by-name request, with a region of its own.
      NamesInOrder(qt + "GetByNameRequest", {"parent_id", "name", "region"}),
  };
  rows.methods = {{.method = qt + "QuotaAllowanceService.GetByName", .input = qt + "GetByNameRequest"}};
  // A row sets only the properties it speaks for. Metadata is required in QuotaAllowance but not
  // in CreateQuotaAllowanceRequest, so a create request without metadata, as in the fill cases
  // below, still agrees with these rows.
  rows.fields = {
      // An absent limit and a limit of 0 are different requests.
      {.field = qt + "QuotaAllowanceSpec.limit", .presence = true},
      {.field = qt + "QuotaAllowanceSpec.region", .behaviors = Behaviors{IMMUTABLE}},
      {.field = qt + "QuotaAllowance.metadata", .parentKinds = kContainers, .required = true},
      {.field = qt + "CreateQuotaAllowanceRequest.metadata", .parentKinds = kContainers, .required = false},
      {.field = qt + "ListQuotaAllowancesRequest.parent_id", .idKinds = kContainers, .required = true},
      {.field = qt + "GetByNameRequest.parent_id", .idKinds = kContainers},
      {.field = qt + "GetByNameRequest.region", .required = true},
      {.field = qt + "GetQuotaAllowanceRequest.id", .behaviors = Behaviors{IDENTIFIER},
       .idKinds = Strings{"quotaallowance"}},
      {.field = qt + "QuotaAllowance.status", .behaviors = Behaviors{OUTPUT_ONLY}},
  };
  // Numbers are written out because they can jump: STATE_DELETED is 10, right after STATE_FROZEN
  // at 3. Protobuf's binary form carries the number and not the name.
  rows.enums = {
      {qt + "QuotaAllowanceStatus.State",
       {{"STATE_UNSPECIFIED", 0},
        {"STATE_PROVISIONING", 1},
        {"STATE_ACTIVE", 2},
        {"STATE_FROZEN", 3},
        {"STATE_DELETED", 10}}},
      {qt + "QuotaAllowanceStatus.UsageState",
       {{"USAGE_STATE_UNSPECIFIED", 0},
        {"USAGE_STATE_USED", 1},
        {"USAGE_STATE_NOT_USED", 2},
        {"USAGE_STATE_UNKNOWN", 3},
        {"USAGE_STATE_NOT_APPLICABLE", 4}}},
  };
  rows.comments = {
      {qt + "QuotaAllowanceService.Delete",
       "Deletes a quota by its ID.\nThis is used to reset the quota value. It does not remove the quota entry."},
      {qt + "GetByNameRequest.name", "Name of the quota.\nExample: \"compute.disk.size.network-ssd\"."},
      {qt + "QuotaAllowanceSpec.limit", "Total amount of resources allocated."},
      {qt + "QuotaAllowanceSpec", ""},
      {qt + "CreateQuotaAllowanceRequest.metadata", ""},
  };
  rows.redacts = {{qt + "QuotaAllowance", false}};
  // Ends in a slash so that a method name completes the gRPC path. The cases that follow give a
  // title, the profile's parent ID, its tenant ID, the path, the request, a text expected in the
  // result and one that must be missing. With computedisk-e00disk and tenant-e00tnt, the first
  // kind is not in kContainers, so the tenant becomes the parent and e00disk must not appear.
  const std::string svc = "/" + qt + "QuotaAllowanceService/";
  // The fills accept the five container kinds only.
  rows.parentFill = {
      {"quota create: a new metadata holding a project parent", "project-e00proj", "", svc + "Create", "",
       R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"quota create: the parent ID wins over a tenant ID", "project-e00proj", "tenant-e00tnt", svc + "Create", "",
       R"("parent_id":"project-e00proj")", "e00tnt"},
      {"quota create takes the tenant when the parent is of another kind", "computedisk-e00disk", "tenant-e00tnt",
       svc + "Create", "", R"("parent_id":"tenant-e00tnt")", "e00disk"},
      {"quota create adds no metadata when neither ID passes", "not an id", "computedisk-e00disk", svc + "Create",
       R"({"spec":{"region":"eu-north1"}})", "eu-north1", "metadata"},
      {"quota list keeps the caller's parent", "project-e00proj", "tenant-e00tnt", svc + "List",
       R"({"parent_id":"aiproject-e00mine"})", R"("parent_id":"aiproject-e00mine")", "e00proj"},
      {"quota list falls back to the tenant", "not an id", "plowlytenant-e00tnt", svc + "List", "",
       R"("parent_id":"plowlytenant-e00tnt")", ""},
      {"quota list sends an empty parent when neither passes", "not an id", "", svc + "List", "", "", "parent_id"},
      {"quota by name fills an empty parent", "aitenant-e00ait", "", svc + "GetByName",
       R"({"name":"compute.disk.size.network-ssd","region":"eu-north1"})", R"("parent_id":"aitenant-e00ait")", ""},
  };
  // Both cases send this same body; the second brings spec.limit as a mask of its own.
  const std::string update = R"({"metadata":{"id":"quotaallowance-e00x"},"spec":{"limit":0}})";
  rows.resetMasks = {
      {"quota allowance: computed from the request", svc + "Update", update, "", "labels"},
      {"quota allowance: the caller's own", svc + "Update", update, "spec.limit", ""},
  };
  return rows;
}

}  // namespace tarvix::areas
