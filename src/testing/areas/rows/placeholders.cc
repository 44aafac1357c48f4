// The areas present by name only: their schema files declare nothing, and
// no service, address or command comes from them.
#include "testing/areas/rows.h"

namespace tarvix::areas {

AreaRows PlaceholderAreaRows() {
  AreaRows rows;
  rows.area = "placeholder areas";
  // Four of them are called cluster.proto: their paths and packages tell
  // them apart.
  rows.placeholders = {
      "tarvix/monitoring/v1/",
      "tarvix/pds/inner/v1alpha1/",
      "tarvix/sched/legacy/hivetender/v1alpha1/",
      "tarvix/sched/legacy/v1alpha1/",
      "tarvix/secmon/v1/",
      "tarvix/shell/v1alpha1/",
      "tarvix/hivetender/planner/v1/",
      "tarvix/hivetender/v1alpha1/",
      "tarvix/modelforge/",
      "tarvix/alerting/v1alpha1/",
      "tarvix/builder/v1/",
      "tarvix/connect/v1/",
      "tarvix/edge/v1/",
      "tarvix/firewall/v1/",
  };
  rows.placeholderBindings = true;
  return rows;
}

}  // namespace tarvix::areas
