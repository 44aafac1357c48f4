#include "sdk/auth/errors/errors.h"

namespace tarvix::auth {

tarvix::Error NewError(const tarvix::Error& cause) {
  if (!cause) return tarvix::Error();
  return tarvix::Error(std::make_shared<Error>(cause));
}

}  // namespace tarvix::auth
