#include "testing/areas/rows.h"

namespace tarvix::areas {

const std::vector<AreaRows>& AllAreas() {
  static const auto* areas =
      new std::vector<AreaRows>{AIRows(), CommonRows(), ComputeRows(), IAMRows(), Mk8sRows(), MSPRows(), StorageRows(), VPCRows()};
  return *areas;
}

}  // namespace tarvix::areas
