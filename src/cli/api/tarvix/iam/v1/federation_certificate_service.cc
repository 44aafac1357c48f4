/*
 * Builds the table that ties FederationCertificateService to the federation-certificate group and
 * supplies examples for four methods.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable FederationCertificateService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.FederationCertificateService";
  t.use = "federation-certificate";
  // The examples identify things differently: listing takes the federation's ID as a flag, update
  // and delete take the certificate's ID as a plain argument, and create reads its input from a
  // JSON file.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a federation certificate from a file**
```
tarvix iam federation-certificate create --file federation-cert.json
```)ex"},
      {.method = "ListByFederation",
       .example = R"ex(**List certificates for a federation**
```
tarvix iam federation-certificate list-by-federation --federation-id <federation_ID>
```)ex"},
      {.method = "Update",
       .example = R"ex(**Rename a federation certificate**
```
tarvix iam federation-certificate update <certificate_ID> --name <new_certificate_name>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a federation certificate**
```
tarvix iam federation-certificate delete <certificate_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
