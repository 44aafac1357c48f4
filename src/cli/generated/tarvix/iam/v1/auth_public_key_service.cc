/*
 * Describes the auth-public-key group, which has one child from the custom code.
 */
#include "cli/custom/iam/auth_public_key_generate.h"
#include "cli/generated/tarvix/iam/v1/tables.h"

namespace tarvix::generated::iam::v1 {

engine::ServiceTable AuthPublicKeyService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.AuthPublicKeyService";
  t.use = "auth-public-key";
  // The builder is passed as a function, not called here.
  t.extraChildren = {{.build = cli::AuthPublicKeyGenerate}};
  return t;
}

}  // namespace tarvix::generated::iam::v1
