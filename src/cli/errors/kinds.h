// The CLI's error kinds. Code along the way wraps a cause in a kind to
// classify it; the kind's text is the cause's text, and the classification
// survives any further wrapping, so the exit status can be chosen at the end.
#pragma once

#include "base/errors/errors.h"

namespace tarvix::clierrors {

// The user's input (arguments, flags, input document, environment setting)
// is malformed.
using BadInputError = errors::KindError<struct BadInputTag>;
// The input is well formed but not acceptable.
using InvalidArgumentError = errors::KindError<struct InvalidArgumentTag>;
// A failure inside the CLI (configuration not loaded, SDK not built, output
// not encoded).
using InternalError = errors::KindError<struct InternalTag>;
// The user declined a confirmation or stopped a wait.
using CancelledByUserError = errors::KindError<struct CancelledByUserTag>;
// A network connection of a hand-written command (a tunnel) failed.
using ConnectionError = errors::KindError<struct ConnectionTag>;
// An auxiliary call made after the command's main call had succeeded (such
// as re-reading the resource after an operation) failed.
using ExtraCallError = errors::KindError<struct ExtraCallTag>;

// A job the command followed ended with its own exit code, which becomes the
// process's status.
class JobExitError : public errors::WrapperError {
 public:
  JobExitError(Error cause, int code) : WrapperError(std::move(cause)), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Each gives nil for a nil cause, else the cause wrapped in the kind.
Error NewBadInputError(const Error& cause);
Error NewInvalidArgumentError(const Error& cause);
Error NewInternalError(const Error& cause);
Error NewCancelledByUserError(const Error& cause);
Error NewConnectionError(const Error& cause);
Error NewExtraCallError(const Error& cause);
Error NewJobExitError(const Error& cause, int code);

// Shorthands for the common cases: an invalid argument or an internal fault
// described by a new message, and an invalid argument explained by a cause.
Error InvalidArgument(std::string message);
Error InvalidArgument(const Error& cause, std::string message);
Error Internal(std::string message);

}  // namespace tarvix::clierrors
