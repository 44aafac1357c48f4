/*
 * Turns an error chain into the process's exit status. ExitCode tests the CLI's own kinds first,
 * in a fixed order, then authentication errors, and last falls back to the outcome of a failed API
 * call, where a service-error detail outranks the gRPC status. The same status lookup also decides
 * whether corrected input is worth another try.
 */
#include "cli/errors/exit_code.h"

#include "base/io/io.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "sdk/auth/errors/errors.h"
#include "sdk/config/errors/errors.h"
#include "sdk/serviceerror/serviceerror.h"

namespace tarvix::clierrors {
namespace {

template <class T>
bool has(const Error& err) {
  return errors::As<T>(err) != nullptr;
}

// An operating-system error about a file path (open, stat, ...).
bool hasFilePathError(const Error& err) {
  // The callback returns false at the first match to end the walk. Since found is assigned anew at
  // each visited node, going on could let a later node clear it.
  bool found = false;
  errors::Walk(err, [&](const Error& e) {
    const auto* sys = dynamic_cast<const io::SystemError*>(e.get());
    found = sys != nullptr && !sys->Path().empty();
    return !found;
  });
  return found;
}

int authCode(const auth::Error& authErr) {
  // The cause is searched separately because the kinds behind an authentication error are not seen
  // by the caller's checks: bad input inside one still ends in 7.
  const Error& cause = authErr.Cause();
  if (has<configerror::Error>(cause) || hasFilePathError(cause) || io::IsNotExist(cause) ||
      io::IsPermission(cause)) {
    return 4;
  }
  return 7;
}

}  // namespace

int ExitCode(const Error& err) {
  if (!err) return 0;
  // Tested before the cancelled kind, so an interrupt wrapped as a cancellation gives 130 and not
  // 6.
  if (errors::Is(err, interactive::ErrInterrupt())) return 130;
  // Stands ahead of the bad-input and internal checks, since either kind may wrap a missing
  // configuration, which must still give 4.
  if (has<configerror::Error>(err) || has<config::MissingConfigError>(err)) return 4;
  if (has<BadInputError>(err) || has<interactive::ParseError>(err)) return 2;
  if (errors::Is(err, interactive::ErrEOF())) return 2;
  if (has<InvalidArgumentError>(err) || has<config::GetProfileError>(err)) return 3;
  if (has<InternalError>(err)) return 5;
  if (has<CancelledByUserError>(err)) return 6;
  if (has<ConnectionError>(err)) return 8;
  // A process status carries only 1 to 255; any other code would wrap
  // around (256 to 0, a failed job reported as success), so it becomes 1.
  if (const auto* job = errors::As<JobExitError>(err)) return job->Code() >= 1 && job->Code() <= 255 ? job->Code() : 1;
  if (const auto* authErr = errors::As<auth::Error>(err)) return authCode(*authErr);
  // Kinds tested above have already returned unshifted, so an internal error inside an extra call
  // stays 5, while a NotFound status goes from 13 to 53.
  if (has<ExtraCallError>(err)) return TargetCallToExtraCallExitCode(codeFromCallError(err));
  return codeFromCallError(err);
}

std::optional<int> serviceErrorToCode(const serviceerror::Detail& detail) {
  if (detail.As<serviceerror::BadResourceState>()) return 21;
  if (detail.As<serviceerror::ResourceConflict>()) return 22;
  if (detail.As<serviceerror::TooManyRequests>()) return 23;
  if (detail.As<serviceerror::QuotaFailure>()) return 24;
  if (detail.As<serviceerror::NotEnoughResources>()) return 25;
  return std::nullopt;
}

int grpcStatusToCode(status::Code code) {
  using status::Code;
  switch (code) {
    case Code::OK: return 0;
    case Code::Canceled: return 11;
    case Code::Unknown: return 1;
    case Code::InvalidArgument: return 3;
    case Code::DeadlineExceeded: return 12;
    case Code::NotFound: return 13;
    case Code::AlreadyExists: return 14;
    case Code::PermissionDenied: return 15;
    case Code::ResourceExhausted: return 16;
    case Code::FailedPrecondition: return 17;
    case Code::Aborted: return 18;
    case Code::OutOfRange: return 19;
    case Code::Unimplemented: return 5;
    case Code::Internal: return 5;
    case Code::Unavailable: return 20;
    case Code::DataLoss: return 5;
    case Code::Unauthenticated: return 7;
  }
  // Reached by a value outside the enumeration, such as 99. The switch has no default, which lets
  // compilers warn when an enumerator is not handled.
  return 1;
}

int codeFromCallError(const Error& err) {
  // Only the first detail speaks for the failure; the rest are context.
  if (const auto* se = errors::As<serviceerror::Error>(err); se != nullptr && !se->Details().empty()) {
    if (auto code = serviceErrorToCode(se->Details().front())) return *code;
  }
  const auto code = status::CodeFromError(err);
  if (!code) return 1;
  return grpcStatusToCode(*code);
}

// Call codes 11 to 25 land on 51 to 65, clear of the unshifted ones.
int TargetCallToExtraCallExitCode(int code) { return code <= 10 ? code : code + 40; }

bool isRetriableGRPCCode(status::Code code) {
  using status::Code;
  switch (code) {
    case Code::InvalidArgument:
    case Code::NotFound:
    case Code::PermissionDenied:
    case Code::ResourceExhausted:
    case Code::FailedPrecondition:
    case Code::OutOfRange:
      return true;
    default:
      return false;
  }
}

bool CanBeRetriedWithNewInput(const Error& err) {
  // A missing status gives false, so kinds raised by the CLI itself do not count as retriable
  // here.
  const auto code = status::CodeFromError(err);
  return code.has_value() && isRetriableGRPCCode(*code);
}

}  // namespace tarvix::clierrors
