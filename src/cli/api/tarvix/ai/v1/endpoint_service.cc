/*
 * Builds the engine's table for the endpoint commands: the service, its command word and the
 * method entries. The entries written here only attach help examples, and WithoutListAndCreate
 * appends the two that are skipped.
 */
#include "cli/api/tarvix/ai/v1/tables.h"

namespace tarvix::api::ai::v1 {

engine::ServiceTable EndpointService() {
  engine::ServiceTable t;
  t.service = "tarvix.ai.v1.EndpointService";
  t.use = "endpoint";
  // A method needs no entry to get a command: Restart has none, yet "ai endpoint restart" runs.
  // Leaving a method out therefore does not remove it.
  t.methods = WithoutListAndCreate({
      {.method = "GetByName",
       .example = R"ex(**Save an endpoint ID by name**
```
export ENDPOINT_ID=$(tarvix ai endpoint get-by-name \
  --name qs-endpoint-nginx --format jsonpath='{.metadata.id}')
```

**Save an endpoint URL by name**
```
ENDPOINT_URL=$(tarvix ai endpoint get-by-name --name qs-vllm-chat --format json \
  | jq -r '.status.public_endpoints[] | select(startswith("https://"))' | head -1)
echo "ENDPOINT_URL=$ENDPOINT_URL"
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete an endpoint**
```
tarvix ai endpoint delete --id <endpoint_ID>
```)ex"},
      {.method = "Start",
       .example = R"ex(**Start an endpoint**
```
tarvix ai endpoint start --id <endpoint_ID>
```)ex"},
      {.method = "Stop",
       .example = R"ex(**Stop an endpoint**
```
tarvix ai endpoint stop --id <endpoint_ID>
```)ex"},
  });
  return t;
}

}  // namespace tarvix::api::ai::v1
