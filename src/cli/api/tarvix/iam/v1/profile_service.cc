#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable ProfileService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.ProfileService";
  t.use = "profile";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // "tarvix iam whoami": an alias one group up, in the version group, which
  // the v1 lifting then brings to iam.
  t.methods = {{.method = "Get", .nonlocalAliases = ".. whoami"}};
  return t;
}

}  // namespace tarvix::api::iam::v1
