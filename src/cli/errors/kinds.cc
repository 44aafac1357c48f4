/*
 * Builds the CLI's error kinds by wrapping a cause, with shorthands that first make the cause from
 * a message. The kinds without data of their own share one Make function, while a job exit also
 * stores a code and is constructed directly.
 */
#include "cli/errors/kinds.h"

namespace tarvix::clierrors {

Error NewBadInputError(const Error& cause) { return BadInputError::Make(cause); }
Error NewInvalidArgumentError(const Error& cause) { return InvalidArgumentError::Make(cause); }
Error NewInternalError(const Error& cause) { return InternalError::Make(cause); }
Error InvalidArgument(std::string message) { return NewInvalidArgumentError(errors::New(std::move(message))); }
Error InvalidArgument(const Error& cause, std::string message) {
  return NewInvalidArgumentError(errors::WithMessage(cause, std::move(message)));
}
Error Internal(std::string message) { return NewInternalError(errors::New(std::move(message))); }
Error NewCancelledByUserError(const Error& cause) { return CancelledByUserError::Make(cause); }
Error NewConnectionError(const Error& cause) { return ConnectionError::Make(cause); }
Error NewExtraCallError(const Error& cause) { return ExtraCallError::Make(cause); }

Error NewJobExitError(const Error& cause, int code) {
  // Without this check, a job that ended without an error would yield a non-empty error and count
  // as failed.
  if (!cause) return Error();
  return Error(std::make_shared<JobExitError>(cause, code));
}

}  // namespace tarvix::clierrors
