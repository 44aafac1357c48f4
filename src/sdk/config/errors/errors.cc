#include "sdk/config/errors/errors.h"

namespace tarvix::configerror {

tarvix::Error NewError(const tarvix::Error& cause) {
  if (!cause) return tarvix::Error();
  return tarvix::Error(std::make_shared<Error>(cause));
}

}  // namespace tarvix::configerror

namespace tarvix::config {

Error NewMissingConfigError(const Error& cause) {
  if (!cause) return Error();
  return Error(std::make_shared<MissingConfigError>(cause));
}

Error NewGetProfileError(const Error& cause, std::vector<std::string> availableProfiles) {
  if (!cause) return Error();
  return Error(std::make_shared<GetProfileError>(cause, std::move(availableProfiles)));
}

}  // namespace tarvix::config
