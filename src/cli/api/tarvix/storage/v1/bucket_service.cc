/*
 * Describes the bucket commands of storage v1 as data: the service to call, the word typed after
 * "storage", and extras for single methods. Nothing runs here; each call builds a fresh table,
 * which the area's Register passes to AttachVersion together with the inventory and transfer
 * tables. The help examples are raw strings closed by )ex", so their quotes, backslashes and line
 * breaks stand as written.
 */
#include "cli/api/tarvix/storage/v1/tables.h"

namespace tarvix::api::storage::v1 {

engine::ServiceTable BucketService() {
  engine::ServiceTable t;
  // The full protobuf service name; request paths are built on it, as in
  // /tarvix.storage.v1.BucketService/Create.
  t.service = "tarvix.storage.v1.BucketService";
  t.use = "bucket";
  // An entry adds to a method and does not switch it on: "bucket list" works without one. Members
  // that an entry leaves out keep their defaults, and those given must follow the struct's
  // declaration order, as designated initializers require.
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get the project ID of a bucket**
```
tarvix storage bucket get <bucket_ID> --format jsonpath='{.metadata.parent_id}'
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Save a bucket ID by name**
```
export BUCKET_ID=$(tarvix storage bucket get-by-name \
  --name <bucket_name> --format jsonpath='{.metadata.id}')
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a bucket**
```
tarvix storage bucket create --name <bucket_name>
```

**Create a bucket with a size limit**
```
tarvix storage bucket create --name <bucket_name> \
  --max-size-bytes 268435456000
```

**Create a bucket with a lifecycle rule**
```
tarvix storage bucket create --name <bucket_name> \
  --lifecycle-configuration-rules '[{
    "id": "lifecycle-delete-90-days-objects",
    "status": "ENABLED",
    "filter": {
      "prefix": ""
    },
    "expiration": {
      "days": 90
    }
  }]'
```)ex"},
      {.method = "Update",
       .example = R"ex(**Update a bucket size limit**
```
tarvix storage bucket update --id $BUCKET_ID --max-size-bytes 268435456000
```

**Enable versioning**
```
tarvix storage bucket update --id $BUCKET_ID --versioning-policy enabled
```

**Configure bucket policy**
```
tarvix storage bucket update \
  --id <bucket_ID> \
  --bucket-policy-rules "[{\"paths\": [\"<paths>\"], \"roles\": [\"<list_of_roles>\"], \"group_id\": \"<group_ID>\"}]"
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a bucket and schedule its purge at a specific time**
```
tarvix storage bucket delete --id $BUCKET_ID --purge-at <timestamp>
```

**Delete a bucket and schedule its purge after a delay**
```
tarvix storage bucket delete --id $BUCKET_ID --ttl <delay_time>
```

**Delete a bucket by name**
```
export BUCKET_ID=$(tarvix storage bucket get-by-name \
  --name <bucket_name> --format jsonpath='{.metadata.id}')
tarvix storage bucket delete --id $BUCKET_ID
```)ex"},
      // A purged bucket is gone: the run prints the finished operation, as
      // after a deletion.
      {.method = "Purge",
       .example = R"ex(**Purge a bucket**
```
tarvix storage bucket purge --id $BUCKET_ID
```)ex",
       .printsOperation = true},
      {.method = "Undelete",
       .example = R"ex(**Restore a bucket**
```
tarvix storage bucket undelete --id $BUCKET_ID
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::storage::v1
