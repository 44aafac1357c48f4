/*
 * Builds the table of the one-time export service, with its command group and a worked example for
 * each method it lists. Create also has its region flag suppressed.
 */
#include "cli/api/tarvix/billing/v1alpha1/tables.h"

namespace tarvix::api::billing::v1alpha1 {

engine::ServiceTable OneTimeExportService() {
  engine::ServiceTable t;
  t.service = "tarvix.billing.v1alpha1.OneTimeExportService";
  t.use = "one-time-export";
  // The Create example shows no --region to match the suppressed flag. A flag added to or taken
  // from that list has to be followed in the example.
  t.methods = {
      // The region is given in an input document only.
      {.method = "Create",
       .example = R"ex(**Create a one-time usage export**
```
tarvix billing v1alpha1 one-time-export create \
  --parent-id contract-e00*** \
  --start-period <yyyy-mm> \
  --end-period <yyyy-mm> \
  --format export_format_focus_1_2_csv
```)ex",
       .suppressedFlags = {"region"}},
      {.method = "Get",
       .example = R"ex(**Get a one-time usage export**
```
tarvix billing v1alpha1 one-time-export get \
  --id billingonetimeexport-e00***
```)ex"},
      {.method = "List",
       .example = R"ex(**List one-time usage exports**
```
tarvix billing v1alpha1 one-time-export list \
  --parent-id contract-e00***
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::billing::v1alpha1
