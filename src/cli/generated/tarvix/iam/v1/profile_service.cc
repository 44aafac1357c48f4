#include "cli/generated/tarvix/iam/v1/tables.h"

namespace tarvix::generated::iam::v1 {

engine::ServiceTable ProfileService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.ProfileService";
  t.use = "profile";
  // "tarvix iam whoami": an alias one group up, in the version group, which
  // the v1 lifting then brings to iam.
  t.methods = {{.method = "Get", .nonlocalAliases = ".. whoami"}};
  return t;
}

}  // namespace tarvix::generated::iam::v1
