/*
 * Builds the engine's table for the job commands, with help examples for three methods and the
 * skipped List and Create entries appended.
 */
#include "cli/api/tarvix/ai/v1/tables.h"

namespace tarvix::api::ai::v1 {

engine::ServiceTable JobService() {
  engine::ServiceTable t;
  t.service = "tarvix.ai.v1.JobService";
  t.use = "job";
  // Restart and ListAggregated have no entry and still get commands; only .skip takes one away.
  t.methods = WithoutListAndCreate({
      {.method = "GetByName",
       .example = R"ex(**Save a job ID by name**
```
export JOB_ID=$(tarvix ai job get-by-name --name my-job \
  --format jsonpath='{.metadata.id}')
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a job**
```
tarvix ai job delete <job_ID>
```)ex"},
      {.method = "Cancel",
       .example = R"ex(**Cancel a job**
```
tarvix ai job cancel <job_ID>
```)ex"},
  });
  return t;
}

}  // namespace tarvix::api::ai::v1
