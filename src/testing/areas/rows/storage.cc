// The object-storage area's rows: buckets, inventories and transfers of
// storage v1, and the deprecated transfers of v1alpha1.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace storage_rows {
namespace {

// v1 and v1alpha1 both declare a TransferService with requests of the same names, so the prefix is
// all that keeps their rows apart. Both prefixes carry the trailing dot that AddService expects,
// since it joins package and service without adding one.
const std::string v1 = "tarvix.storage.v1.";
const std::string a1 = "tarvix.storage.v1alpha1.";
const std::string kOperation = "tarvix.common.v1.Operation";
// Inventories and transfers are looked up by name with this shared request. Buckets have
// GetBucketByNameRequest of their own, whose region is number 4.
const std::string kByName = "tarvix.common.v1.GetByNameRequest";

// Only ever appends to rows. The AddService calls come first and already put method and member
// rows in place, so assigning rows.members further down would drop the three services' name lists.
// In the member rows, the position in the list is the declaration order and the number stands
// beside the name: filesystem_bucket is 30 but comes before last_access at 15.
void AddV1(AreaRows& rows) {
  // Adds eleven method rows and one row with the method names in this order. The first entry
  // becomes tarvix.storage.v1.BucketService.Get, taking tarvix.storage.v1.GetBucketRequest and
  // returning tarvix.storage.v1.Bucket. The plain and the aggregated list share one response type,
  // and so do the two filtered lists, while the methods that change a bucket return an operation.
  AddService(rows, v1, "BucketService",
             {{"Get", "GetBucketRequest", "Bucket"},
              {"GetByName", "GetBucketByNameRequest", "Bucket"},
              {"List", "ListBucketsRequest", "ListBucketsResponse"},
              {"ListAggregated", "ListAggregatedBucketsRequest", "ListBucketsResponse"},
              {"ListWithFilter", "ListBucketsWithFilterRequest", "ListBucketsWithFilterResponse"},
              {"ListWithFilterAggregated", "ListBucketsWithFilterAggregatedRequest", "ListBucketsWithFilterResponse"},
              {"Create", "CreateBucketRequest", kOperation},
              {"Update", "UpdateBucketRequest", kOperation},
              {"Delete", "DeleteBucketRequest", kOperation},
              {"Purge", "PurgeBucketRequest", kOperation},
              {"Undelete", "UndeleteBucketRequest", kOperation}});
  // Has no aggregated list, unlike buckets and transfers: an inventory's parent is a bucket, as
  // the metadata and list rows below state.
  AddService(rows, v1, "InventoryService",
             {{"Get", "GetInventoryRequest", "Inventory"},
              {"GetByName", kByName, "Inventory"},
              {"List", "ListInventoriesRequest", "ListInventoriesResponse"},
              {"Create", "CreateInventoryRequest", kOperation},
              {"Update", "UpdateInventoryRequest", kOperation},
              {"Delete", "DeleteInventoryRequest", kOperation}});
  // Stop and Resume act on a transfer that exists already and return an operation like the other
  // changes. GetIterationHistory is a read with page fields in its request, although its name does
  // not begin with List.
  AddService(rows, v1, "TransferService",
             {{"Get", "GetTransferRequest", "Transfer"},
              {"GetByName", kByName, "Transfer"},
              {"List", "ListTransfersRequest", "ListTransfersResponse"},
              {"ListAggregated", "ListAggregatedTransfersRequest", "ListTransfersResponse"},
              {"Create", "CreateTransferRequest", kOperation},
              {"Update", "UpdateTransferRequest", kOperation},
              {"Stop", "StopTransferRequest", kOperation},
              {"Resume", "ResumeTransferRequest", kOperation},
              {"Delete", "DeleteTransferRequest", kOperation},
              {"GetIterationHistory", "GetIterationHistoryRequest", "GetIterationHistoryResponse"}});

  // Declaration order differs from number order in these.
  rows.members.insert(
      rows.members.end(),
      {
          {v1 + "BucketSpec",
           {{"versioning_policy", 2, ""},
            {"max_size_bytes", 4, ""},
            {"lifecycle_configuration", 5, ""},
            {"cors", 8, ""},
            {"default_storage_class", 9, ""},
            {"force_storage_class", 11, ""},
            {"object_audit_logging", 12, ""},
            {"bucket_policy", 13, ""},
            {"filesystem_bucket", 30, "bucket_type"},
            {"last_access", 15, ""},
            {"read_optimized", 18, ""}}},
          {v1 + "LifecycleTransition",
           {{"date", 1, "transited_with"},
            {"days", 2, "transited_with"},
            {"days_since_last_access", 4, "transited_with"},
            {"storage_class", 3, ""}}},
          {v1 + "BucketPolicy.Rule",
           {{"paths", 1, ""}, {"roles", 2, ""}, {"group_id", 4, "subject"}, {"anonymous", 5, "subject"}}},
          {v1 + "CORSRule",
           {{"id", 1, "_id"},
            {"allowed_headers", 2, ""},
            {"allowed_origins", 3, ""},
            {"allowed_methods", 4, ""},
            {"expose_headers", 5, ""},
            {"max_age_seconds", 6, "_max_age_seconds"}}},
          {v1 + "LifecycleNoncurrentVersionExpiration",
           {{"newer_noncurrent_versions", 1, "_newer_noncurrent_versions"}, {"noncurrent_days", 2, ""}}},
          {v1 + "DeleteBucketRequest", {{"id", 1, ""}, {"purge_at", 3, "purge"}, {"ttl", 4, "purge"}}},
          {v1 + "GetBucketByNameRequest", {{"parent_id", 1}, {"name", 2}, {"region", 4}}},
          {v1 + "ListBucketsRequest",
           {{"parent_id", 1}, {"page_size", 2}, {"page_token", 3}, {"filter", 4}, {"region", 6}}},
          {v1 + "ListBucketsWithFilterRequest",
           {{"parent_id", 1}, {"page_size", 2}, {"page_token", 3}, {"filters", 4}, {"region", 5}}},
          {v1 + "BucketStatus",
           {{"counters", 1},
            {"state", 2},
            {"suspension_state", 3},
            {"deleted_at", 4},
            {"purge_at", 5},
            {"domain_name", 6},
            {"region", 8},
            {"anonymous_access_enabled", 9},
            {"insecure_endpoint", 10},
            {"bucket_type", 11}}},
          {v1 + "TransferSpec",
           {{"source", 1, ""},
            {"destination", 2, ""},
            {"limiters", 3, ""},
            {"after_one_iteration", 4, "stop_condition"},
            {"after_n_empty_iterations", 5, "stop_condition"},
            {"infinite", 6, "stop_condition"},
            {"inter_iteration_interval", 7, ""},
            {"overwrite_strategy", 8, ""},
            {"enable_deletes_in_destination", 9, ""},
            {"touch_unmanaged", 10, ""}}},
          {v1 + "DeleteTransferRequest", {{"id", 1}, {"resource_version", 2}}},
          {v1 + "GetIterationHistoryRequest", {{"transfer_id", 1}, {"page_size", 2}, {"page_token", 3}}},
      });

  // Short local names for the behaviours that recur in the field rows. The ones written out there,
  // OUTPUT_ONLY and INPUT_ONLY, are used less often.
  const auto kImmutable = IMMUTABLE;
  // Goes on fields where an empty message already says something. A transfer with "infinite":{}
  // has chosen its stop condition although the object holds nothing, so dropping empty messages
  // from a request would lose that choice.
  const auto kEmpty = MEANINGFUL_EMPTY_VALUE;
  // Goes on fields that the service fills with a value of its own when the caller leaves them out,
  // such as inter_iteration_interval. An unset field of this sort does not mean an empty one.
  const auto kDefault = NON_EMPTY_DEFAULT;
  // parentKinds belongs to metadata fields, whose parent_id sits inside the message, and idKinds
  // to fields that hold an ID themselves. Strings{} in UpdateTransferRequest.metadata demands no
  // kind, whereas CreateTransferRequest.metadata demands a project; leaving the member out says
  // nothing about kinds. In the same way .required = false is a statement, as for
  // CreateBucketRequest.spec, and differs from a row without it. The presence flag of CORSRule.id
  // goes with its generated oneof _id in the member rows, so the two have to change together.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = v1 + "Bucket.metadata", .parentKinds = Strings{"project"}, .required = true},
          {.field = v1 + "Bucket.status", .behaviors = Behaviors{OUTPUT_ONLY}},
          {.field = v1 + "BucketSpec.versioning_policy", .behaviors = Behaviors{kDefault}},
          {.field = v1 + "BucketSpec.FilesystemBucketType.filesystem_id",
           .behaviors = Behaviors{kImmutable},
           .idKinds = Strings{"computefilesystem"},
           .required = true},
          {.field = v1 + "BucketSpec.FilesystemBucketType.directory", .behaviors = Behaviors{kImmutable}},
          {.field = v1 + "BucketPolicy.Rule.anonymous", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "BucketPolicy.Rule.group_id", .idKinds = Strings{"group"}},
          {.field = v1 + "CORSRule.id", .presence = true},
          {.field = v1 + "CORSRule.allowed_origins", .required = true},
          {.field = v1 + "LifecycleRule.filter", .behaviors = Behaviors{kDefault}},
          {.field = v1 + "LifecycleRule.status", .required = true},
          {.field = v1 + "GetBucketByNameRequest.parent_id", .idKinds = Strings{"project"}, .required = false},
          {.field = v1 + "CreateBucketRequest.spec", .behaviors = Behaviors{kDefault}, .required = false},
          {.field = v1 + "UpdateBucketRequest.metadata", .parentKinds = Strings{"project"}, .required = true},
          {.field = v1 + "DeleteBucketRequest.id", .idKinds = Strings{"storagebucket"}, .required = true},
          {.field = v1 + "ListBucketsWithFilterRequest.Filters.filesystem_id",
           .idKinds = Strings{"computefilesystem"}},
          {.field = v1 + "Inventory.metadata", .parentKinds = Strings{"storagebucket"}, .required = true},
          {.field = v1 + "InventorySpec.destination_bucket_id", .idKinds = Strings{"storagebucket"}, .required = true},
          {.field = v1 + "InventorySpec.output_format", .required = true},
          {.field = v1 + "ListInventoriesRequest.parent_id", .idKinds = Strings{"storagebucket"}, .required = true},
          {.field = v1 + "GetInventoryRequest.id", .idKinds = Strings{"storagebucketinventory"}},
          {.field = v1 + "TransferSpec.after_one_iteration", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "TransferSpec.infinite", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "TransferSpec.inter_iteration_interval", .behaviors = Behaviors{kDefault}},
          {.field = v1 + "TransferSpec.overwrite_strategy", .behaviors = Behaviors{kImmutable}, .required = true},
          {.field = v1 + "TransferSpec.touch_unmanaged", .behaviors = Behaviors{kImmutable}},
          {.field = v1 + "TransferSource.TarvixProvider.anonymous", .behaviors = Behaviors{kEmpty}},
          {.field = v1 + "TransferSource.prefix", .behaviors = Behaviors{kImmutable}},
          {.field = v1 + "TransferCredentialsAccessKey.secret_access_key",
           .behaviors = Behaviors{INPUT_ONLY},
           .required = false},
          {.field = v1 + "TransferCredentialsAccessKey.access_key_id", .required = true},
          {.field = v1 + "CreateTransferRequest.metadata", .parentKinds = Strings{"project"}, .required = true},
          {.field = v1 + "UpdateTransferRequest.metadata", .parentKinds = Strings{}, .required = true},
          {.field = v1 + "GetIterationHistoryRequest.transfer_id", .idKinds = Strings{"storagetransfer"}},
      });

  // An enum field that was not set reads as the value numbered 0. For InventoryStatus.Error that
  // is NO_ERROR, so an empty status means success there, while in the other enums 0 is an
  // unspecified value. FILESYSTEM appears twice with different numbers, 4 as a storage class and 2
  // as a bucket type, so the number has meaning only within its own enum.
  rows.enums.insert(
      rows.enums.end(),
      {
          {v1 + "StorageClass",
           {{"STORAGE_CLASS_UNSPECIFIED", 0}, {"STANDARD", 1}, {"ENHANCED_THROUGHPUT", 2}, {"INTELLIGENT", 3},
            {"FILESYSTEM", 4}}},
          {v1 + "BucketStatus.BucketType", {{"BUCKET_TYPE_UNSPECIFIED", 0}, {"REGULAR", 1}, {"FILESYSTEM", 2}}},
          {v1 + "InsecureEndpoint.Mode", {{"MODE_UNSPECIFIED", 0}, {"DISABLED", 1}, {"REGION_LOCAL", 2}, {"ALL", 3}}},
          // Two enums of the same values: each condition type has its own.
          {v1 + "LastAccessConfiguration.Condition.Type", {{"TYPE_UNSPECIFIED", 0}, {"INCLUDE", 1}, {"EXCLUDE", 2}}},
          {v1 + "LifecycleAccessFilter.Condition.Type", {{"TYPE_UNSPECIFIED", 0}, {"INCLUDE", 1}, {"EXCLUDE", 2}}},
          {v1 + "InventoryStatus.Error",
           {{"NO_ERROR", 0}, {"DESTINATION_BUCKET_NOT_FOUND", 1}, {"PERMISSION_DENIED", 2}, {"INVALID_INTENT", 3},
            {"QUOTA_EXCEEDED", 4}}},
          {v1 + "InventorySpec.OptionalField",
           {{"OPTIONAL_FIELD_UNSPECIFIED", 0}, {"LAST_ACCESS", 1}, {"CHECKSUM_ALGORITHMS", 2}, {"INTELLIGENT_TIER", 3},
            {"IS_MULTIPART_UPLOAD", 4}, {"LIFECYCLE_EXPIRATION", 5}, {"TAGS", 6}}},
          {v1 + "TransferSpec.OverwriteStrategy", {{"OVERWRITE_STRATEGY_UNSPECIFIED", 0}, {"NEVER", 1}, {"IF_NEWER", 2}}},
          {v1 + "TransferStatus.State",
           {{"STATE_UNSPECIFIED", 0}, {"ACTIVE", 1}, {"STOPPING", 2}, {"STOPPED", 3}, {"FAILING", 4}, {"FAILED", 5},
            {"DELETING", 6}}},
      });

  // Setting one member of a oneof clears the others, so a transfer has a single stop condition at
  // a time. The two closing flags are positional, and all four pairings occur in these rows, so
  // neither can be worked out from the other. The oneofs of BucketSpec, BucketPolicy.Rule,
  // DeleteBucketRequest and TransferSpec are also named in the member rows above; a rename has to
  // reach both places.
  rows.oneofs.insert(
      rows.oneofs.end(),
      {
          {v1 + "BucketSpec.bucket_type", Strings{"filesystem_bucket"}, false, true},
          {v1 + "BucketPolicy.Rule.subject", Strings{"group_id", "anonymous"}, false, false},
          {v1 + "DeleteBucketRequest.purge", Strings{"purge_at", "ttl"}, false, false},
          {v1 + "LifecycleExpiration.expired_with", Strings{"date", "days"}, false, false},
          {v1 + "TransferSpec.stop_condition", Strings{"after_one_iteration", "after_n_empty_iterations", "infinite"},
           true, false},
          {v1 + "TransferSource.provider", Strings{"tarvix", "s3_compatible", "azure_blob_storage"}, true, true},
          {v1 + "TransferDestination.provider", Strings{"tarvix", "s3_compatible"}, true, true},
          {v1 + "TransferSource.AzureBlobStorageProvider.credentials", Strings{"anonymous", "azure_storage_account"},
           true, false},
          {v1 + "TransferDestination.TarvixProvider.credentials", Strings{"access_key"}, true, false},
      });

  // The texts the commands show, and the ones that must stay empty.
  rows.comments.insert(
      rows.comments.end(),
      {
          {v1 + "BucketService", ""},
          {v1 + "BucketService.Get", ""},
          {v1 + "BucketService.Delete", ""},
          {v1 + "BucketService.Purge",
           "Purge instantly deletes the bucket in ScheduledForDeletion state.\n"
           "It can be used only for buckets in ScheduledForDeletion state.\n"
           "If you want to delete Active bucket instantly, use Delete with zero ttl."},
          {v1 + "BucketService.Undelete", "Undelete recovers the bucket from ScheduledForDeletion state to Active."},
          {v1 + "BucketService.ListWithFilterAggregated",
           "Lists buckets within the specified parent across available regions.\nApplies the specified filters."},
          {v1 + "DeleteBucketRequest.purge",
           "You can provide purge_at or ttl after which the bucket will be purged automatically.\n"
           "Otherwise, default ttl of 7 days will be applied."},
          {v1 + "LifecycleConfiguration.rules", ""},
          {v1 + "BucketSpec.versioning_policy",
           "Supports transitions:\n * disabled -> enabled\n * disabled -> suspended\n * enabled <-> suspended."},
          {v1 + "InventoryService", "InventoryService manages bucket inventory configurations."},
          {v1 + "InventorySpec", "Desired configuration of an inventory."},
          {v1 + "TransferService",
           "TransferService provides functionality for creating and managing transfers\n"
           "that migrate data from other providers or across different regions of Tarvix Object Storage."},
          {v1 + "TransferService.Stop", "Only transfers in Active state can be stopped.", CommentRow::Match::kContains},
          {v1 + "TransferService.GetIterationHistory", "Get transfer iteration history."},
          {v1 + "TransferSpec.after_one_iteration", ""},
          {v1 + "TransferSource.TarvixProvider.anonymous", ""},
          {v1 + "TransferSpec.infinite",
           "Infinite transfers do not stop automatically and can be stopped manually by the user."},
      });

  // In v1 the secret half of each key pair is marked. access_key_id has a field row as a required
  // field but no mark, in contrast to v1alpha1, where the ID is marked as well.
  rows.marked.insert(rows.marked.end(),
                     {
                         {v1 + "TransferCredentialsAccessKey.secret_access_key"},
                         {v1 + "TransferCredentialsAzureStorageAccount.access_key"},
                     });
  // True goes with messages from which a marked key can be reached at some depth: a create request
  // holds a transfer, whose source holds a provider, whose credentials hold the key. Transfer
  // itself and the list of transfers follow from that. The iteration messages and the bucket and
  // inventory ones lead to no marked key, so they are listed with false to pin that too.
  rows.redacts.insert(rows.redacts.end(),
                      {
                          {v1 + "CreateTransferRequest", true},
                          {v1 + "UpdateTransferRequest", true},
                          {v1 + "ListTransfersResponse", true},
                          {v1 + "Transfer", true},
                          {v1 + "TransferSource.AzureBlobStorageProvider", true},
                          {v1 + "TransferCredentialsAnonymous", false},
                          {v1 + "TransferIteration", false},
                          {v1 + "GetIterationHistoryResponse", false},
                          {v1 + "GetTransferRequest", false},
                          {v1 + "CreateBucketRequest", false},
                          {v1 + "Inventory", false},
                      });

  // Only the plain list is named here, as several cases call it; the other cases write their path
  // in full.
  const std::string kBucketList = "/tarvix.storage.v1.BucketService/List";
  // The parent ID is tried first, then the tenant ID, and the first of an accepted kind is used.
  // For the bucket list that kind is project: storagebucket-e00bkt is passed over and
  // project-e00tnt taken, but with tenant-e00tnt in second place nothing fits and parent_id must
  // be missing. A parent in the request is never checked or replaced, so tenant-e00other goes out
  // as it came. By-name requests accept any well-formed ID. The two filtered lists and the
  // iteration history stay unfilled even with a project at hand.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"bucket list takes a project parent ID", "project-e00proj", "tenant-e00tnt", kBucketList, "",
           R"("parent_id":"project-e00proj")", ""},
          {"bucket list skips a parent of another kind for a project tenant ID", "storagebucket-e00bkt",
           "project-e00tnt", kBucketList, "", R"("parent_id":"project-e00tnt")", ""},
          {"bucket list leaves the parent empty without a project ID", "storagebucket-e00bkt", "tenant-e00tnt",
           kBucketList, "", "", "parent_id"},
          {"a parent given is sent unchanged, whatever its kind", "project-e00proj", "",
           kBucketList, R"({"parent_id":"tenant-e00other"})", R"("parent_id":"tenant-e00other")", "project-e00proj"},
          {"bucket list with filter fills nothing", "project-e00proj", "project-e00tnt",
           "/tarvix.storage.v1.BucketService/ListWithFilter", "", "", "parent_id"},
          {"aggregated bucket list with filter fills nothing", "project-e00proj", "project-e00tnt",
           "/tarvix.storage.v1.BucketService/ListWithFilterAggregated", "", "", "parent_id"},
          {"bucket create without an accepted ID adds no metadata", "tenant-e00tnt", "",
           "/tarvix.storage.v1.BucketService/Create", "", "", "metadata"},
          {"bucket create: the parent ID wins over the tenant ID", "project-e00proj", "project-e00tnt",
           "/tarvix.storage.v1.BucketService/Create", "", R"("metadata":{"parent_id":"project-e00proj"})", ""},
          {"inventory by name takes a parent ID of any kind", "project-e00proj", "",
           "/tarvix.storage.v1.InventoryService/GetByName", R"({"name":"daily"})",
           R"("parent_id":"project-e00proj")", ""},
          {"inventory by name skips an unparsable parent ID", "not an id", "tenant-e00tnt",
           "/tarvix.storage.v1.InventoryService/GetByName", R"({"name":"daily"})", R"("parent_id":"tenant-e00tnt")",
           ""},
          {"inventory list fills no project", "project-e00proj", "", "/tarvix.storage.v1.InventoryService/List", "",
           "", "parent_id"},
          {"inventory list takes a bucket", "storagebucket-e00bkt", "", "/tarvix.storage.v1.InventoryService/List",
           "", R"("parent_id":"storagebucket-e00bkt")", ""},
          {"inventory create takes a bucket", "storagebucket-e00bkt", "project-e00tnt",
           "/tarvix.storage.v1.InventoryService/Create", "",
           R"("metadata":{"parent_id":"storagebucket-e00bkt"})", ""},
          {"transfer list takes a project", "project-e00proj", "", "/tarvix.storage.v1.TransferService/List", "",
           R"("parent_id":"project-e00proj")", ""},
          {"aggregated transfer list takes a project", "", "project-e00tnt",
           "/tarvix.storage.v1.TransferService/ListAggregated", "", R"("parent_id":"project-e00tnt")", ""},
          {"transfer by name takes any kind", "storagebucket-e00bkt", "",
           "/tarvix.storage.v1.TransferService/GetByName", R"({"name":"t"})",
           R"("parent_id":"storagebucket-e00bkt")", ""},
          {"iteration history fills nothing", "project-e00proj", "",
           "/tarvix.storage.v1.TransferService/GetIterationHistory", R"({"transfer_id":"storagetransfer-e00tr"})", "",
           "parent_id"},
      });

  // The path is shared by the two bucket cases; the transfer case updates another service and
  // writes its own.
  const std::string kUpdateBucket = "/tarvix.storage.v1.BucketService/Update";
  // The size is quoted because protobuf's JSON form writes 64-bit integers as strings. Only
  // max_size_bytes is set within the spec, so the other bucket settings are absent from the
  // request when the mask is computed.
  const std::string kBucketUpdate = R"({"metadata":{"id":"storagebucket-e00bkt"},"spec":{"max_size_bytes":"5"}})";
  // The first two cases send the same bucket body and differ in where the mask comes from:
  // computed from the request, or spec.cors as given by the caller. The third uses a body whose
  // only spec field is an empty message, infinite, and so covers a field marked with kEmpty.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"bucket: computed from the request", kUpdateBucket, kBucketUpdate, "", "spec"},
                             {"bucket: the caller's own", kUpdateBucket, kBucketUpdate, "spec.cors", ""},
                             {"transfer: computed from the request", "/tarvix.storage.v1.TransferService/Update",
                              R"({"metadata":{"id":"storagetransfer-e00tr"},"spec":{"infinite":{}}})", "", "spec"},
                         });
}

// Appends as AddV1 does, for the lists already hold the v1 rows by the time this runs; an
// assignment to any of them would discard those. Names cannot clash, since every row here starts
// with a1. The rows to watch are the ones that resemble v1 but differ in a kind, a behaviour or a
// number.
void AddV1Alpha1(AreaRows& rows) {
  // The same methods as in v1 without ListAggregated, nine in all. Bare names resolve against a1
  // here, so Transfer means tarvix.storage.v1alpha1.Transfer and not the v1 message.
  AddService(rows, a1, "TransferService",
             {{"Get", "GetTransferRequest", "Transfer"},
              {"GetByName", kByName, "Transfer"},
              {"List", "ListTransfersRequest", "ListTransfersResponse"},
              {"Create", "CreateTransferRequest", kOperation},
              {"Update", "UpdateTransferRequest", kOperation},
              {"Stop", "StopTransferRequest", kOperation},
              {"Resume", "ResumeTransferRequest", kOperation},
              {"Delete", "DeleteTransferRequest", kOperation},
              {"GetIterationHistory", "GetIterationHistoryRequest", "GetIterationHistoryResponse"}});

  // Order and number part ways here as well: prefix is declared fourth in SourceBucket but has
  // number 6, and account_name with number 2 comes before access_key with 1. Sorting these entries
  // by number would change the declaration order they state. Source and destination also number
  // the same names differently, endpoint being 1 in one and 10 in the other.
  rows.members.insert(rows.members.end(),
                      {
                          {a1 + "TransferSpec.SourceBucket",
                           {{"endpoint", 1}, {"bucket_name", 2}, {"region", 3}, {"prefix", 6}, {"credentials", 4},
                            {"limiters", 5}}},
                          {a1 + "TransferSpec.DestinationBucket",
                           {{"bucket_name", 1}, {"prefix", 3}, {"credentials", 2}, {"endpoint", 10}, {"region", 11}}},
                          {a1 + "TransferSpec.BucketCredentials.AzureAccessKey", {{"account_name", 2}, {"access_key", 1}}},
                          NamesInOrder(a1 + "ListTransfersRequest", {"parent_id", "page_size", "page_token"}),
                      });

  // The looser of the two versions where parents are concerned: the list and the create request
  // give Strings{}, so they demand no kind, while v1 demands a project for create.
  // overwrite_strategy has an empty Behaviors{} against IMMUTABLE in v1, though it is required in
  // both. The ID to delete is still held to storagetransfer.
  rows.fields.insert(rows.fields.end(),
                     {
                         {.field = a1 + "TransferSpec.SourceBucket.credentials", .behaviors = Behaviors{INPUT_ONLY}},
                         {.field = a1 + "TransferSpec.DestinationBucket.endpoint",
                          .behaviors = Behaviors{IMMUTABLE},
                          .required = false},
                         {.field = a1 + "TransferSpec.overwrite_strategy", .behaviors = Behaviors{}, .required = true},
                         {.field = a1 + "ListTransfersRequest.parent_id", .idKinds = Strings{}, .required = true},
                         {.field = a1 + "CreateTransferRequest.metadata", .parentKinds = Strings{}, .required = true},
                         {.field = a1 + "DeleteTransferRequest.id", .idKinds = Strings{"storagetransfer"}},
                     });

  // The values shared with v1 have the same numbers, and ALWAYS at 3 exists in this version alone.
  // Copying this row to v1 would add a strategy that its enum does not have.
  rows.enums.push_back({a1 + "TransferSpec.OverwriteStrategy",
                        {{"OVERWRITE_STRATEGY_UNSPECIFIED", 0}, {"NEVER", 1}, {"IF_NEWER", 2}, {"ALWAYS", 3}}});
  // Credentials form one oneof of three kinds here, anonymous, access key and Azure access key. In
  // v1 they are split by provider, so the Azure kind shows up only under the Azure source. The
  // stop conditions are the same three in both versions.
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {a1 + "TransferSpec.stop_condition",
                          Strings{"after_one_iteration", "after_n_empty_iterations", "infinite"}, true, false},
                         {a1 + "TransferSpec.BucketCredentials.credentials",
                          Strings{"anonymous", "access_key", "azure_access_key"}, true, false},
                     });

  // Adjacent literals are joined into one string, so a break in the source is not a break in the
  // text; only \n is. In the long service text "source bucket and" ends one line and "moves those"
  // begins the next, although the literal itself is split before "and". Keep the space at the end
  // of a literal that continues on the same line, or two words run together.
  rows.comments.insert(
      rows.comments.end(),
      {
          {a1 + "TransferService",
           "TransferService provides functionality for creating and managing transfers\n"
           "that migrate data from other S3 providers or across different regions of Tarvix Object Storage.\n"
           "Each transfer consists of consecutive iterations where the service lists objects in the source bucket "
           "and\nmoves those that need to be transferred according to the specified overwrite strategy.\n"
           "After an iteration completes, the transfer will stop if its stop condition is met. Otherwise,\n"
           "it will wait for the defined inter-iteration interval before starting the next iteration."},
          {a1 + "TransferService.Delete",
           "Fully delete a transfer along with its history. Only stopped or failed transfers can be deleted."},
          {a1 + "TransferService.GetIterationHistory", ""},
          {a1 + "GetIterationHistoryRequest.transfer_id", ""},
          {a1 + "DeleteTransferRequest.resource_version", ""},
      });

  // All four credential strings are secret in the older API.
  for (const std::string f : {"CredentialsAccessKey.access_key_id", "CredentialsAccessKey.secret_access_key",
                              "AzureAccessKey.account_name", "AzureAccessKey.access_key"}) {
    // Builds the full field name from the nested message down, such as
    // tarvix.storage.v1alpha1.TransferSpec.BucketCredentials.AzureAccessKey.account_name. As in
    // v1, no mark is given, so the row's default applies.
    rows.marked.push_back({a1 + "TransferSpec.BucketCredentials." + f});
  }
  // BucketCredentials is walked because the marked strings lie in its nested messages, and the
  // create request and the list response because they carry transfers with such credentials. The
  // status and the history hold results of a transfer rather than its credentials.
  rows.redacts.insert(rows.redacts.end(),
                      {
                          {a1 + "CreateTransferRequest", true},
                          {a1 + "ListTransfersResponse", true},
                          {a1 + "TransferSpec.BucketCredentials", true},
                          {a1 + "TransferStatus", false},
                          {a1 + "GetIterationHistoryResponse", false},
                      });

  // These cases prove the empty kind lists above: a bucket ID is taken as the parent of a list and
  // a tenant ID as the parent of a new transfer. In v1 a transfer's create request accepts a
  // project only, so the tenant ID would not pass there.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"v1alpha1 transfer list takes any kind", "storagebucket-e00bkt", "",
           "/tarvix.storage.v1alpha1.TransferService/List", "", R"("parent_id":"storagebucket-e00bkt")", ""},
          {"v1alpha1 transfer create takes any kind", "tenant-e00tnt", "",
           "/tarvix.storage.v1alpha1.TransferService/Create", "", R"("metadata":{"parent_id":"tenant-e00tnt"})", ""},
      });
}

}  // namespace
}  // namespace storage_rows

// The lists set by assignment here, for addresses and deprecations, are not touched by AddV1 or
// AddV1Alpha1, which append to the others. If one of the helpers starts adding to these lists, its
// call has to stay after the assignments, or its rows are lost.
AreaRows StorageRows() {
  using namespace storage_rows;
  AreaRows rows;
  rows.area = "storage";
  // Listed by service because the area has two addresses and a package prefix could not tell them
  // apart: buckets and inventories of v1 are under cpl.storage, while transfers of both versions
  // are under transfer.storage. A service added to either package needs a row of its own.
  rows.addresses = {
      {"tarvix.storage.v1.BucketService", "cpl.storage"},
      {"tarvix.storage.v1.InventoryService", "cpl.storage"},
      {"tarvix.storage.v1.TransferService", "transfer.storage"},
      {"tarvix.storage.v1alpha1.TransferService", "transfer.storage"},
  };
  // Deprecated file by file, with a text that names the v1 type to use instead. The transfer
  // service of the same package carries its notice on the service, in the next list.
  rows.deprecatedFiles = {
      {"tarvix/storage/v1alpha1/smart_cache.proto", "Use tarvix.storage.v1.SmartCache instead."},
      {"tarvix/storage/v1alpha1/smart_cache_service.proto", "Use tarvix.storage.v1.SmartCacheService instead."},
  };
  // The notice is kept apart from the service's descriptive text, which has its own row in
  // AddV1Alpha1. By its wording, transfers made through the older API can be reached through v1.
  rows.deprecatedServices = {
      {a1 + "TransferService",
       "Data Transfer v1alpha1 API is deprecated. Please use the v1 API instead. All existing transfers remain "
       "accessible through the v1 API."},
  };
  // Puts the v1 rows ahead of the v1alpha1 ones in the lists that both helpers extend. Swapping
  // the calls would change only that order, as neither reads what the other has written.
  AddV1(rows);
  AddV1Alpha1(rows);
  return rows;
}

}  // namespace tarvix::areas
