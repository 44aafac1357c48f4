// The rows of the schema's shared packages: operations and errors.
#include "testing/areas/rows.h"

namespace tarvix::areas {

AreaRows CommonRows() {
  AreaRows rows;
  rows.area = "common";
  // Operations are read at the address of the service that started them.
  rows.addresses = {{"tarvix.common.", ""}};
  rows.deprecatedFiles = {
      {"tarvix/common/error/v1alpha1/", "migrate to common/v1"},
      {"tarvix/common/v1alpha1/", "migrate to common/v1"},
  };
  rows.deprecatedServices = {{"tarvix.common.v1alpha1.OperationService", "migrate to common/v1"}};
  rows.noCommands = {
      {"tarvix.common.v1.OperationService", "each service's operation group reads operations"},
      {"tarvix.common.v1alpha1.OperationService", "each v1alpha1 service's operation group reads operations"},
  };
  return rows;
}

}  // namespace tarvix::areas
