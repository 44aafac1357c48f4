// The billing and capacity areas' rows: billing v1 (calculator, pricing
// policies), billing v1alpha1 (calculator, one-time exports, spot prices) and
// capacity v1 (allowances, block groups, intervals, resource advice).
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace billing_rows {
namespace {

// The three prefixes end in a dot, so a bare message, method or enum name can be added directly.
// The two billing versions declare some equal names, such as CalculatorService and OfferType, and
// the prefix alone keeps their rows apart.
const std::string b1 = "tarvix.billing.v1.";
const std::string ba = "tarvix.billing.v1alpha1.";
const std::string c1 = "tarvix.capacity.v1.";
// Full names from the common package. They stand in the service tables beside short names such as
// "PricingPolicy", which belong to the package passed to AddService, so a type from another
// package has to be written out in full like these.
const std::string kOperation = "tarvix.common.v1.Operation";
const std::string kByName = "tarvix.common.v1.GetByNameRequest";

// Adds the rows of both billing versions to one AreaRows. The lists are extended at their ends, so
// rows already there survive, but a second call on the same object would enter the rows twice.
void AddBilling(AreaRows& rows) {
  AddService(rows, b1, "CalculatorService", {{"EstimateBatch", "EstimateBatchRequest", "EstimateBatchResponse"}});
  // Each entry is a method, its request and its response. The changing methods Create, Update and
  // Delete answer with the common Operation, while the reading ones answer with the policy or a
  // list response. GetByName takes the common request instead of one from this package.
  AddService(rows, b1, "PricingPolicyService",
             {{"Create", "CreatePricingPolicyRequest", kOperation},
              {"Get", "GetPricingPolicyRequest", "PricingPolicy"},
              {"GetByName", kByName, "PricingPolicy"},
              {"List", "ListPricingPoliciesRequest", "ListPricingPoliciesResponse"},
              {"Update", "UpdatePricingPolicyRequest", kOperation},
              {"Delete", "DeletePricingPolicyRequest", kOperation}});
  // The same service name as in v1, with one method more: Estimate for a single resource exists in
  // this version's table alone. The prefix argument decides which version an entry belongs to.
  AddService(rows, ba, "CalculatorService",
             {{"Estimate", "EstimateRequest", "EstimateResponse"},
              {"EstimateBatch", "EstimateBatchRequest", "EstimateBatchResponse"}});
  AddService(rows, ba, "OneTimeExportService",
             {{"Create", "CreateOneTimeExportRequest", kOperation},
              {"Get", "GetOneTimeExportRequest", "OneTimeExport"},
              {"List", "ListOneTimeExportsRequest", "ListOneTimeExportsResponse"}});
  // ListSeries gives a fourth value; the other entries in this file stop at three and leave it at
  // its default.
  AddService(rows, ba, "SpotPriceService",
             {{"List", "ListSpotPricesRequest", "ListSpotPricesResponse"},
              {"ListSeries", "ListSpotPriceSeriesRequest", "ListSpotPriceSeriesResponse", true}});

  // The third part of a member names its oneof and may be left out, as in SkuCost. The three
  // cost_type members of ResourceCost have no row in oneofs below; the cost_type rows there belong
  // to TotalCost and ResourceGroupCost, which are other messages. Numbers have gaps that must be
  // kept, such as the missing 3 in ResourceCost, because a protobuf field is known on the wire by
  // its number.
  rows.members.insert(
      rows.members.end(),
      {
          {b1 + "ResourceCost",
           {{"metadata", 1, ""},
            {"override_metadata", 2, ""},
            {"aggregation_unit", 4, ""},
            {"general", 20, "cost_type"},
            {"fixed_instance", 21, "cost_type"},
            {"autoscale", 22, "cost_type"}}},
          {b1 + "SkuCost",
           {{"sku_id", 1}, {"quantity", 20}, {"quantity_rounded", 21}, {"cost", 30}, {"cost_rounded", 31}}},
          {b1 + "EstimateBatchRequest",
           {{"resource_specs", 1}, {"offer_types", 10}, {"currency", 11}, {"filter_aggregation_unit", 20}}},
          {ba + "ResourceSpec",
           {{"compute_instance_spec", 100, "resource_spec"},
            {"compute_instance_update_spec", 101, "resource_spec"},
            {"compute_disk_spec", 102, "resource_spec"},
            {"compute_disk_update_spec", 103, "resource_spec"},
            {"compute_filesystem_spec", 104, "resource_spec"},
            {"compute_filesystem_update_spec", 105, "resource_spec"}}},
          {ba + "CostBreakdown", {{"cost", 2}, {"cost_rounded", 3}}},
          {ba + "EstimateResponse", {{"hourly_cost", 10}, {"monthly_cost", 20}}},
          {ba + "ListSpotPricesRequest", {{"page_size", 2}, {"page_token", 3}}},
          {ba + "ListSpotPriceSeriesRequest",
           {{"page_size", 2}, {"page_token", 3}, {"filters", 4}, {"aggregation", 5}}},
      });

  // Shared by the id fields of the two Get requests below. AddCapacity declares its own, since
  // this one ends with the function.
  const Behaviors kIdentifier{IDENTIFIER};
  // Kinds are the part of an ID before the dash: "contract" fits contract-e00ctr. Fields that hold
  // an ID themselves use idKinds, while metadata fields use parentKinds for the parent named
  // inside them. These kinds agree with the fill cases further down, so a change to one calls for
  // a look at the other. Nested messages add a step to the name, as in
  // ListSpotPriceSeriesRequest.Filters.sku_ids, where Filters is the message and not the field
  // filters.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = b1 + "EstimateBatchRequest.resource_specs", .required = true},
          {.field = b1 + "PricingPolicy.metadata", .parentKinds = Strings{"project"}, .required = true},
          {.field = b1 + "PricingPolicy.status", .behaviors = Behaviors{OUTPUT_ONLY}},
          {.field = b1 + "PricingPolicySpec.compute_instance_spec", .behaviors = Behaviors{IMMUTABLE}, .required = true},
          {.field = b1 + "PricingPolicyStatus.sku_id", .idKinds = Strings{"sku"}},
          {.field = b1 + "GetPricingPolicyRequest.id", .behaviors = kIdentifier, .idKinds = Strings{"pricingpolicy"},
           .required = true},
          {.field = b1 + "ListPricingPoliciesRequest.parent_id", .idKinds = Strings{"project"}, .required = true},
          {.field = b1 + "UpdatePricingPolicyRequest.spec", .required = false},
          {.field = ba + "EstimateRequest.resource_spec", .required = true},
          {.field = ba + "OneTimeExport.metadata", .parentKinds = Strings{"contract"}, .required = true},
          {.field = ba + "OneTimeExportSpec.format", .required = true},
          {.field = ba + "GetOneTimeExportRequest.id", .behaviors = kIdentifier,
           .idKinds = Strings{"billingonetimeexport"}, .required = true},
          {.field = ba + "ListOneTimeExportsRequest.parent_id", .idKinds = Strings{"contract"}, .required = true},
          {.field = ba + "CreateOneTimeExportRequest.metadata", .parentKinds = Strings{"contract"}, .required = true},
          {.field = ba + "SpotPrice.sku_id", .idKinds = Strings{"sku"}},
          {.field = ba + "ListSpotPriceSeriesRequest.Filters.sku_ids", .idKinds = Strings{"sku"}},
          {.field = ba + "ListSpotPriceSeriesRequest.Filters.start_time", .required = true},
          {.field = ba + "ListSpotPriceSeriesRequest.Aggregation.granularity", .required = true},
      });

  // Equal value names are possible where the enums have different scopes. OFFER_TYPE_UNSPECIFIED
  // occurs in both versions because the packages differ, and the State enums sit inside messages.
  // The values of PricingPolicyStatus.State do not follow a policy's life: updating is 4, after
  // deleting at 3.
  rows.enums.insert(
      rows.enums.end(),
      {
          {b1 + "OfferType", {{"OFFER_TYPE_UNSPECIFIED", 0}, {"OFFER_TYPE_CONTRACT_PRICE", 1}}},
          {b1 + "FilterAggregationUnit.FilterAggregationUnitValue",
           {{"FILTER_AGGREGATION_UNIT_UNSPECIFIED", 0}, {"FILTER_AGGREGATION_UNIT_MINUTE", 1},
            {"FILTER_AGGREGATION_UNIT_HOUR", 2}, {"FILTER_AGGREGATION_UNIT_DAY", 3},
            {"FILTER_AGGREGATION_UNIT_WEEK", 4}, {"FILTER_AGGREGATION_UNIT_MONTH", 5}}},
          {b1 + "PricingPolicyStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"STATE_CREATING", 1}, {"STATE_ACTIVE", 2}, {"STATE_DELETING", 3},
            {"STATE_UPDATING", 4}}},
          {b1 + "PricingPolicyStatus.SchedulingState",
           {{"SCHEDULING_STATE_UNSPECIFIED", 0}, {"SCHEDULING_STATE_ALLOWED", 1}, {"SCHEDULING_STATE_BLOCKED", 2}}},
          {ba + "OfferType", {{"OFFER_TYPE_UNSPECIFIED", 0}, {"OFFER_TYPE_CONTRACT_PRICE", 1}}},
          // The PDF format is 100, not 2.
          {ba + "ExportFormat",
           {{"EXPORT_FORMAT_UNSPECIFIED", 0}, {"EXPORT_FORMAT_FOCUS_1_2_CSV", 1},
            {"EXPORT_FORMAT_CONSUMPTION_BREAKDOWN_PDF", 100}}},
          {ba + "OneTimeExportState",
           {{"ONE_TIME_EXPORT_STATE_UNSPECIFIED", 0}, {"ONE_TIME_EXPORT_STATE_SCHEDULED", 1},
            {"ONE_TIME_EXPORT_STATE_RUNNING", 2}, {"ONE_TIME_EXPORT_STATE_SUCCESS", 3},
            {"ONE_TIME_EXPORT_STATE_FAILED", 4}, {"ONE_TIME_EXPORT_STATE_ARCHIVED", 5}}},
          {ba + "ListSpotPriceSeriesRequest.Aggregation.Method",
           {{"METHOD_UNSPECIFIED", 0}, {"METHOD_FIRST_PRICE", 1}, {"METHOD_LAST_PRICE", 2}, {"METHOD_AVG_PRICE", 3}}},
      });

  // The values are positional, in the order audit.cc spells out: oneof, members, required,
  // behaviors. For PricingMethod.versions, true and false therefore mean that a member is required
  // and that behaviors is false. The two bools can be swapped without a compile error.
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {b1 + "ComputeInstanceSpec.versions", Strings{"v1"}, true, false},
                         {b1 + "PricingMethod.versions", Strings{"max_price_v1"}, true, false},
                         {b1 + "TotalCost.cost_type", Strings{"general", "range"}, false, false},
                         {ba + "ResourceGroupCost.cost_type", Strings{"general"}, false, false},
                     });

  // Enum values are keyed by the scope around their enum. OFFER_TYPE_CONTRACT_PRICE follows the
  // package directly, while GRANULARITY_MINUTE_15 follows ListSpotPriceSeriesRequest.Aggregation,
  // the message its enum is nested in. A key with the enum's own name in it would not be the
  // value's protobuf name.
  rows.comments.insert(
      rows.comments.end(),
      {
          {b1 + "PricingPolicyService",
           "Manages pricing policies for preemptible VMs.\nModifying methods return an Operation and support "
           "`X-Idempotency-Key`;\nthe common `common.v1.OperationService` is implemented as well."},
          {b1 + "PricingPolicyService.Get", ""},
          {b1 + "PricingPolicyService.List", ""},
          {b1 + "PricingPolicyService.Delete",
           "Deletes a pricing policy. Requires that no VM runs under the policy and\nnothing is being preempted "
           "(FAILED_PRECONDITION otherwise)."},
          {b1 + "MaxPriceV1.max_price", "Per-GPU hourly limit in USD, as a string with three decimal places.",
           CommentRow::Match::kPrefix},
          {ba + "CalculatorService", "Calculator service for estimating resource costs."},
          {ba + "CalculatorService.Estimate",
           "Estimates prices for a single resource.\nReturns both hourly and monthly cost estimates for the "
           "specified resource configuration."},
          {ba + "CalculatorService.EstimateBatch",
           "Estimates prices for multiple resources.\nReturns aggregated hourly and monthly cost estimates for all "
           "specified resources."},
          {ba + "EstimateRequest.offer_types", "Type of offers to be applied to the cost estimate."},
          {ba + "EstimateBatchRequest.resource_specs",
           "List of resource specifications for cost estimation.\nEach resource will be priced individually and "
           "then aggregated into total costs."},
          {ba + "OFFER_TYPE_CONTRACT_PRICE", "Contract price is a special price for SKU."},
          {ba + "OneTimeExportService",
           "Service for managing one-time billing report exports.\nEnables creation of downloadable archives of "
           "billing data for a specified period."},
          {ba + "OneTimeExportService.Get",
           "Retrieves details of a specific one-time export.\nWhen the export is complete, the response includes a "
           "fresh presigned download URL."},
          {ba + "OneTimeExportSpec.start_period",
           "The first billing period to include in the export (inclusive).\nExample: \"2025-04\"."},
          {ba + "SpotPriceService", "Spot market prices of GPU compute platforms."},
          {ba + "ListSpotPriceSeriesRequest.Aggregation.GRANULARITY_MINUTE_15",
           "15 minutes. Allowed for a time interval of up to 7 days."},
      });

  // Names the field alone and leaves the kind of mark at its default, where the audit rows give
  // kSensitive. The redacts rows for the export messages below follow from this field.
  rows.marked.push_back({ba + "OneTimeExportStatus.download_url"});
  // The download URL sits in OneTimeExportStatus, so the export that holds the status and the list
  // that holds exports are true as well. The create request and the spec are false: they carry
  // what the caller asks for, not the status. In the same way ResourceSpec makes both estimate
  // requests true, while EstimateResponse returns costs and is false.
  rows.redacts.insert(rows.redacts.end(),
                      {
                          {ba + "OneTimeExport", true},
                          {ba + "OneTimeExportStatus", true},
                          {ba + "ListOneTimeExportsResponse", true},
                          {ba + "CreateOneTimeExportRequest", false},
                          {ba + "OneTimeExportSpec", false},
                          // Only the instance members hold a secret (their cloud-init data).
                          {ba + "ResourceSpec", true},
                          {ba + "EstimateRequest", true},
                          {ba + "EstimateBatchRequest", true},
                          {ba + "EstimateResponse", false},
                          // A packed specification is unpacked, hidden and packed again.
                          {b1 + "ResourceSpec", true},
                          {b1 + "EstimateBatchRequest", true},
                          {b1 + "PricingPolicy", false},
                          {b1 + "ListPricingPoliciesResponse", false},
                      });

  // These end in a slash, so kPolicies + "Create" gives
  // "/tarvix.billing.v1.PricingPolicyService/Create", the path form used for calls, not the dotted
  // name used in the other lists.
  const std::string kPolicies = "/tarvix.billing.v1.PricingPolicyService/";
  const std::string kExports = "/tarvix.billing.v1alpha1.OneTimeExportService/";
  // Columns are as in the audit cases. The parent ID is tried first and the tenant ID second, and
  // each must be of a kind the method takes. For the export list, project-e00proj is no contract
  // and is passed over, then contract-e00ctr is taken although it stands in the tenant place. With
  // two project IDs, as in the first case, the parent ID wins. GetByName has no such limit and
  // takes even a tenant.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"policy create: the parent ID wins over a project tenant ID", "project-e00proj", "project-e00tnt",
           kPolicies + "Create", "", R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"policy list skips a tenant parent ID", "tenant-e00tnt", "", kPolicies + "List", "", "", "parent_id"},
          {"policy by name takes a parent ID of any kind", "tenant-e00tnt", "", kPolicies + "GetByName",
           R"({"name":"p"})", R"("parent_id":"tenant-e00tnt")", ""},
          {"export create fills only a contract", "project-e00proj", "tenant-e00tnt", kExports + "Create", "", "",
           "metadata"},
          {"export create takes a contract parent ID", "contract-e00ctr", "", kExports + "Create", "",
           R"("metadata":{"parent_id":"contract-e00ctr"})", ""},
          {"export list falls back to a contract tenant ID", "project-e00proj", "contract-e00ctr", kExports + "List",
           "", R"("parent_id":"contract-e00ctr")", ""},
          {"a contract given is sent unchanged", "contract-e00ctr", "", kExports + "List",
           R"({"parent_id":"contract-e00other"})", R"("parent_id":"contract-e00other")", "contract-e00ctr"},
          {"spot prices fill nothing", "project-e00proj", "tenant-e00tnt",
           "/tarvix.billing.v1alpha1.SpotPriceService/ListSeries", "", "", "parent_id"},
      });

  // The columns are a label, the path, the request, the mask given by the caller and the mask path
  // looked for. The first request sets spec.pricing.max_price_v1.max_price, and the path looked
  // for is the shorter spec.pricing. The second brings its own mask, metadata.labels, so nothing
  // has to be worked out from the request. Prices are quoted because max_price is a string.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"policy: computed from the request", kPolicies + "Update",
                              R"({"metadata":{"id":"pricingpolicy-e00pp"},"spec":{"pricing":{"max_price_v1":{"max_price":"3.515"}}}})",
                              "", "spec.pricing"},
                             {"policy: the caller's own", kPolicies + "Update",
                              R"({"metadata":{"id":"pricingpolicy-e00pp"}})", "metadata.labels", ""},
                         });
}

// Works like AddBilling, but for the one capacity package, and extends the lists in the same way.
// It has no marked rows to add.
void AddCapacity(AreaRows& rows) {
  // List and ListByCapacityBlockGroup have different requests but share
  // ListCapacityAllowancesResponse, and the two Get methods share CapacityAllowance. A change to
  // either shared type therefore touches two methods. This is the one capacity service here whose
  // table has changing methods, which answer with an Operation.
  AddService(rows, c1, "CapacityAllowanceService",
             {{"List", "ListCapacityAllowancesRequest", "ListCapacityAllowancesResponse"},
              {"ListByCapacityBlockGroup", "ListCapacityAllowancesByCapacityBlockGroupRequest",
               "ListCapacityAllowancesResponse"},
              {"Get", "GetCapacityAllowanceRequest", "CapacityAllowance"},
              {"GetByParentAndCapacityBlockGroup", "GetCapacityAllowanceByParentAndCapacityBlockGroupRequest",
               "CapacityAllowance"},
              {"Create", "CreateCapacityAllowanceRequest", kOperation},
              {"Update", "UpdateCapacityAllowanceRequest", kOperation},
              {"Delete", "DeleteCapacityAllowanceRequest", kOperation}});
  // Both ways to get a group return the same message, by its ID or by its resource affinity.
  // ListResources has a response of its own, since it lists a group's resources and not groups.
  AddService(rows, c1, "CapacityBlockGroupService",
             {{"Get", "GetCapacityBlockGroupRequest", "CapacityBlockGroup"},
              {"GetByResourceAffinity", "GetCapacityBlockGroupByResourceAffinityRequest", "CapacityBlockGroup"},
              {"List", "ListCapacityBlockGroupsRequest", "ListCapacityBlockGroupsResponse"},
              {"ListResources", "ListCapacityBlockGroupResourcesRequest", "ListCapacityBlockGroupResourcesResponse"}});
  AddService(rows, c1, "CapacityIntervalService",
             {{"Get", "GetCapacityIntervalRequest", "CapacityInterval"},
              {"List", "ListCapacityIntervalsRequest", "ListCapacityIntervalsResponse"}});
  AddService(rows, c1, "ResourceAdviceService",
             {{"List", "ListResourceAdviceRequest", "ListResourceAdviceResponse"}});

  // "_limit" and "_next_change_to" are the oneofs that protobuf makes for proto3 optional fields:
  // an underscore and the field's name. They go with presence = true in the field rows below and
  // need no row in oneofs. The numbers leave gaps, for example 4 and 7 in
  // CapacityBlockGroupStatus, and reconciling is 100 in both status messages that list it.
  rows.members.insert(
      rows.members.end(),
      {
          {c1 + "CapacityAllowanceSpec", {{"capacity_block_group_id", 1, ""}, {"limit", 2, "_limit"}}},
          {c1 + "CapacityAllowanceStatus",
           {{"state", 1}, {"usage", 2}, {"usage_percentage", 3}, {"usage_state", 4}, {"unit", 5},
            {"reconciling", 100}}},
          {c1 + "CapacityBlockGroupStatus",
           {{"region", 1, ""},
            {"resource_affinity", 2, ""},
            {"service", 3, ""},
            {"state", 5, ""},
            {"current_limit", 6, ""},
            {"usage", 8, ""},
            {"usage_percentage", 9, ""},
            {"next_change_at", 10, ""},
            {"next_change_to", 11, "_next_change_to"},
            {"current_continuous_interval", 12, ""},
            {"usage_state", 13, ""},
            {"reconciling", 100, ""}}},
          {c1 + "ResourceAdviceSpec", {{"region", 1, ""}, {"fabric", 2, ""}, {"compute_instance", 10, "resource_details"}}},
          {c1 + "ResourceAdviceStatus.Availability",
           {{"data_state", 1}, {"available", 2}, {"limit", 4}, {"availability_level", 5}, {"effective_at", 10}}},
      });

  const Behaviors kIdentifier{IDENTIFIER};
  // Presence on limit tells a limit of 0 from no limit given, and according to the field's own
  // text a missing limit means an unlimited allowance. The update request has an empty list of
  // parent kinds, where the CapacityAllowance itself names "project". Block groups take two kinds,
  // tenant and aitenant, both for their parent and for the list request, while advice takes tenant
  // alone. An interval's parent is a block group, not a project or tenant.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = c1 + "CapacityAllowance.metadata", .parentKinds = Strings{"project"}, .required = true},
          {.field = c1 + "CapacityAllowance.status", .behaviors = Behaviors{OUTPUT_ONLY}},
          {.field = c1 + "CapacityAllowanceSpec.capacity_block_group_id", .idKinds = Strings{"capacityblockgroup"},
           .required = true},
          {.field = c1 + "CapacityAllowanceSpec.limit", .required = false, .presence = true},
          {.field = c1 + "GetCapacityAllowanceRequest.id", .behaviors = kIdentifier,
           .idKinds = Strings{"capacityallowance"}, .required = true},
          {.field = c1 + "GetCapacityAllowanceByParentAndCapacityBlockGroupRequest.parent_id",
           .idKinds = Strings{"project"}, .required = true},
          {.field = c1 + "UpdateCapacityAllowanceRequest.metadata", .parentKinds = Strings{}, .required = true},
          {.field = c1 + "CapacityBlockGroup.metadata", .parentKinds = Strings{"tenant", "aitenant"}, .required = true},
          {.field = c1 + "CapacityBlockGroup.spec", .required = false},
          {.field = c1 + "CapacityBlockGroupStatus.next_change_to", .presence = true},
          {.field = c1 + "ListCapacityBlockGroupsRequest.parent_id", .idKinds = Strings{"tenant", "aitenant"},
           .required = true},
          {.field = c1 + "GetCapacityBlockGroupByResourceAffinityRequest.resource_affinity", .required = true},
          {.field = c1 + "ResourceAffinityComputeV1.platform", .required = true},
          {.field = c1 + "ResourceAffinityComputeV1.fabric", .required = false},
          {.field = c1 + "CapacityInterval.metadata", .parentKinds = Strings{"capacityblockgroup"}, .required = true},
          {.field = c1 + "CapacityIntervalStatus.container_id", .idKinds = Strings{"tenant", "aitenant"}},
          {.field = c1 + "ListCapacityIntervalsRequest.parent_id", .idKinds = Strings{"capacityblockgroup"},
           .required = true},
          {.field = c1 + "GetCapacityIntervalRequest.id", .behaviors = kIdentifier,
           .idKinds = Strings{"capacityinterval"}},
          {.field = c1 + "ResourceAdvice.metadata", .parentKinds = Strings{"tenant"}, .required = true},
          {.field = c1 + "ResourceAdviceSpec.region", .behaviors = Behaviors{IMMUTABLE}},
          {.field = c1 + "ComputeInstanceDetails.preset", .behaviors = Behaviors{IMMUTABLE}},
          {.field = c1 + "ListResourceAdviceRequest.parent_id", .idKinds = Strings{"tenant"}, .required = true},
      });

  // Four State enums reuse names such as STATE_ACTIVE, which works because each is nested in its
  // own message. STATE_ACTIVE is 2 in all four, but 1 differs: provisioning, allocating or
  // scheduled. The unknown values do not share a number either: 3 for usage, 10 for the data state
  // and 5 for the availability level. A number therefore has a meaning only together with its
  // enum.
  rows.enums.insert(
      rows.enums.end(),
      {
          // No values between 2 and 100.
          {c1 + "CapacityAllowanceStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"STATE_PROVISIONING", 1}, {"STATE_ACTIVE", 2}, {"STATE_CONTAINER_DELETED", 100}}},
          {c1 + "CapacityAllowanceStatus.UsageState",
           {{"USAGE_STATE_UNSPECIFIED", 0}, {"USAGE_STATE_USED", 1}, {"USAGE_STATE_NOT_USED", 2},
            {"USAGE_STATE_UNKNOWN", 3}}},
          {c1 + "CapacityBlockGroupStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"STATE_ALLOCATING", 1}, {"STATE_ACTIVE", 2}, {"STATE_SHUTTING", 3},
            {"STATE_INACTIVE", 4}}},
          {c1 + "CurrentContinuousInterval.State",
           {{"STATE_UNSPECIFIED", 0}, {"STATE_SCHEDULED", 1}, {"STATE_ACTIVE", 2}, {"STATE_EXPIRED", 3}}},
          {c1 + "CapacityIntervalStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"STATE_SCHEDULED", 1}, {"STATE_ACTIVE", 2}, {"STATE_EXPIRED", 3}}},
          {c1 + "ResourceAdviceStatus.Availability.DataState",
           {{"DATA_STATE_UNSPECIFIED", 0}, {"DATA_STATE_FRESH", 1}, {"DATA_STATE_STALE", 2}, {"DATA_STATE_UNKNOWN", 10}}},
          {c1 + "ResourceAdviceStatus.Availability.AvailabilityLevel",
           {{"AVAILABILITY_LEVEL_UNSPECIFIED", 0}, {"AVAILABILITY_LEVEL_HIGH", 1}, {"AVAILABILITY_LEVEL_MEDIUM", 2},
            {"AVAILABILITY_LEVEL_LOW", 3}, {"AVAILABILITY_LEVEL_LIMIT_REACHED", 4}, {"AVAILABILITY_LEVEL_UNKNOWN", 5}}},
      });

  // No rule requires a member of these.
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {c1 + "ResourceAffinity.versions", Strings{"compute_v1"}, false, false},
                         {c1 + "ResourceAdviceSpec.resource_details", Strings{"compute_instance"}, false, false},
                     });

  // Rows without a match kind keep the default. The prefix row for ResourceAdviceService covers
  // the opening of a text, and the contains row for its List covers one sentence wherever it
  // stands, so the rest of those two texts can change without touching these rows.
  rows.comments.insert(
      rows.comments.end(),
      {
          {c1 + "CapacityAllowanceService",
           "Capacity Allowance service manages project limits for Capacity Block Groups."},
          {c1 + "CapacityAllowanceService.List",
           "Lists project limits.\nLists non-created Capacity Allowances as well for clarity, showing the default "
           "limit."},
          {c1 + "CapacityAllowanceSpec.limit",
           "Total amount of resources allocated.\nOptional is used to define an unlimited Capacity Allowance."},
          {c1 + "CapacityBlockGroupService",
           "Capacity Block Group service provides read access to Capacity Block Groups resources."},
          {c1 + "CapacityIntervalService",
           "Capacity Interval service provides read access to Capacity Intervals resources."},
          {c1 + "GetCapacityIntervalRequest.id", ""},
          {c1 + "ResourceAdviceService",
           "ResourceAdvisorService provides insights into capacity availability for various resources.",
           CommentRow::Match::kPrefix},
          {c1 + "ResourceAdviceService.List", "Supports filtering by region, resource type, or platform.",
           CommentRow::Match::kContains},
          {c1 + "ListResourceAdviceRequest.parent_id",
           "Tenant TVID.\nRequired to calculate 'available' numbers clipped by user quotas."},
      });

  // Both are false, which agrees with the absence of marked fields in this function. A marked
  // field added to an allowance or to the advice would turn the matching row to true.
  rows.redacts.insert(rows.redacts.end(),
                      {
                          {c1 + "CapacityAllowance", false},
                          {c1 + "ListResourceAdviceResponse", false},
                      });

  // Path prefixes for the two services with several cases below; the interval and advice cases
  // write their paths out in full.
  const std::string kAllowances = "/tarvix.capacity.v1.CapacityAllowanceService/";
  const std::string kGroups = "/tarvix.capacity.v1.CapacityBlockGroupService/";
  // What counts is the kind of an ID, not the place it comes from: capacityblockgroup-e00cbg is
  // taken for the interval list from the tenant place, while a project and a tenant are both
  // passed over. Kinds alone do not decide, however. GetByParentAndCapacityBlockGroup has a
  // parent_id that takes a project, is offered project-e00proj and still must not be filled, so
  // the method counts too. The group list passes over the project and falls back to tenant-e00tnt,
  // which is among its kinds.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"allowance list takes a project", "project-e00proj", "tenant-e00tnt", kAllowances + "List", "",
           R"("parent_id":"project-e00proj")", ""},
          {"allowance list skips tenants", "tenant-e00tnt", "tenant-e00tnt", kAllowances + "List", "", "",
           "parent_id"},
          {"allowance create: the parent ID wins", "project-e00proj", "project-e00tnt", kAllowances + "Create", "",
           R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"allowance by parent and group fills nothing", "project-e00proj", "", kAllowances +
           "GetByParentAndCapacityBlockGroup", "", "", "parent_id"},
          {"block group list falls back to the tenant", "project-e00proj", "tenant-e00tnt", kGroups + "List", "",
           R"("parent_id":"tenant-e00tnt")", ""},
          {"block group list takes an AI tenant", "aitenant-e00ait", "", kGroups + "List", "",
           R"("parent_id":"aitenant-e00ait")", ""},
          {"block group by affinity fills nothing", "tenant-e00tnt", "tenant-e00tnt",
           kGroups + "GetByResourceAffinity", "", "", "parent_id"},
          {"interval list takes only a block group", "project-e00proj", "tenant-e00tnt",
           "/tarvix.capacity.v1.CapacityIntervalService/List", "", "", "parent_id"},
          {"interval list takes a block group tenant ID", "", "capacityblockgroup-e00cbg",
           "/tarvix.capacity.v1.CapacityIntervalService/List", "", R"("parent_id":"capacityblockgroup-e00cbg")", ""},
          {"advice list takes the tenant ID", "project-e00proj", "tenant-e00tnt",
           "/tarvix.capacity.v1.ResourceAdviceService/List", "", R"("parent_id":"tenant-e00tnt")", ""},
      });

  // The limit of 0 is written as "0" because protobuf's JSON form puts 64-bit integers in quotes.
  // As limit has presence, this zero is a value that was set, not a missing limit. No mask is
  // given, and the path looked for is spec.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"allowance: computed from the request", kAllowances + "Update",
                              R"({"metadata":{"id":"capacityallowance-e00ca"},"spec":{"limit":"0"}})", "", "spec"},
                         });
}

}  // namespace
}  // namespace billing_rows

// Sets up the parts that belong to the area as a whole, then lets AddBilling add the rows for
// services and messages. Capacity has a builder of its own, so its rows are not in this result.
AreaRows BillingRows() {
  using namespace billing_rows;
  AreaRows rows;
  rows.area = "billing";
  // Keyed by full service name, because services of one version go to different addresses.
  // Addresses can also be shared across versions: both calculators use one, and v1 pricing
  // policies share another with v1alpha1 spot prices. A new billing service needs its own entry
  // here, as there is no entry for a whole package.
  rows.addresses = {
      {"tarvix.billing.v1.CalculatorService", "api.calculator.billing-data-plane"},
      {"tarvix.billing.v1.PricingPolicyService", "pricing-policies.billing-cpl"},
      {"tarvix.billing.v1alpha1.CalculatorService", "api.calculator.billing-data-plane"},
      {"tarvix.billing.v1alpha1.OneTimeExportService", "api.billing-report-exporter.billing-data-plane"},
      {"tarvix.billing.v1alpha1.SpotPriceService", "pricing-policies.billing-cpl"},
  };
  // Pairs a service with the reason it has no commands. The entry names the v1 calculator alone;
  // the v1alpha1 service of the same name is not covered by it.
  rows.noCommands = {
      {b1 + "CalculatorService", "the v1 calculator has a client only"},
  };
  // Files that declare nothing, beside the declaring ones of v1alpha1.
  rows.placeholders = {"tarvix/billing/annotations.proto"};
  // Runs after the assignment to placeholders above and appends to it; in the other order the
  // assignment would throw these paths away. Names are given without folder and ending, and a
  // service's file is a separate entry from its message's file, as with budget and budget_service.
  for (const char* base :
      {"billing_group", "billing_group_service", "billing_report_exporter_service", "budget", "budget_service",
       "contract_price", "contract_price_service", "currency", "currency_service", "customer", "customer_service",
       "exchange_rate", "exchange_rate_service", "legal_type", "nexus", "order", "order_item", "order_item_service",
       "order_payment_term", "order_payment_term_service", "order_service", "payment", "payment_method",
       "payment_service", "percentage_discount", "percentage_discount_service", "product", "product_service",
       "purchase_type", "service_entity", "service_entity_service", "sku", "sku_filter", "sku_local_price", "sku_price",
       "sku_savings_plan", "sku_savings_plan_service", "sku_service", "subsidiary", "tether", "tether_service", "unit",
       "unit_service", "units_conversion", "units_conversion_service"}) {
    // Turns "budget" into "tarvix/billing/v1alpha1/budget.proto". The std::string around the first
    // part is needed, since two plain C strings cannot be joined with +.
    rows.placeholders.push_back(std::string("tarvix/billing/v1alpha1/") + base + ".proto");
  }
  // Set in the two areas that list placeholder files, billing and capacity. The audit area lists
  // none and leaves it at its default.
  rows.placeholderBindings = true;
  AddBilling(rows);
  return rows;
}

// Starts from a new AreaRows, so nothing from billing is carried over, although both builders use
// the helpers and constants of billing_rows. The using directive reaches them through the unnamed
// namespace and ends with the function.
AreaRows CapacityRows() {
  using namespace billing_rows;
  AreaRows rows;
  rows.area = "capacity";
  // Allowances, groups and intervals share one address, but advice has another, so a single entry
  // for "tarvix.capacity.v1." would not do.
  rows.addresses = {
      {"tarvix.capacity.v1.CapacityAllowanceService", "capacity-blocks.billing-cpl"},
      {"tarvix.capacity.v1.CapacityBlockGroupService", "capacity-blocks.billing-cpl"},
      {"tarvix.capacity.v1.CapacityIntervalService", "capacity-blocks.billing-cpl"},
      {"tarvix.capacity.v1.ResourceAdviceService", "capacity-advisor.billing-cpl"},
  };
  // Just two files, written out with their full paths instead of being built in a loop. The
  // transfer service has no AddService call in AddCapacity, in keeping with a file that declares
  // nothing.
  rows.placeholders = {"tarvix/capacity/v1/capacity_transfer.proto",
                       "tarvix/capacity/v1/capacity_transfer_service.proto"};
  rows.placeholderBindings = true;
  AddCapacity(rows);
  return rows;
}

}  // namespace tarvix::areas
