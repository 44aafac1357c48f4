/*
 * Returns one error value, built on the first call and kept.
 */
#include "o11y/lokiapi/security.h"

namespace tarvix::lokiapi {

errors::Error ErrSkipClientSecurity() {
  static const errors::Error err = errors::New("skip client security");
  return err;
}

}  // namespace tarvix::lokiapi
