/*
 * Builds the table that binds the VM template service to its command group, with help order set
 * and no method entries.
 */
#include "cli/api/tarvix/applications/v1alpha1/tables.h"

namespace tarvix::api::applications::v1alpha1 {

engine::ServiceTable VmAppTemplateService() {
  engine::ServiceTable t;
  t.service = "tarvix.applications.v1alpha1.VmAppTemplateService";
  t.use = "vm-app-template";
  t.helpOrder = engine::HelpOrder::kMessagesThenMembers;
  return t;
}

}  // namespace tarvix::api::applications::v1alpha1
