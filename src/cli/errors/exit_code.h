// The exit status of an invocation, chosen from the kinds found anywhere in
// its error chain.
#pragma once

#include <optional>

#include "base/errors/errors.h"
#include "sdk/serviceerror/detail.h"
#include "sdk/status/status.h"

namespace tarvix::clierrors {

// 0 for no error. Otherwise, first match over the whole chain:
//   130 interrupted prompt; 4 configuration error or missing configuration;
//   2 bad input, unparsable prompt value or end of input at a prompt;
//   3 invalid argument or unknown profile; 5 internal; 6 cancelled by the
//   user; 8 connection; a followed job's own code (1 when outside 1-255); 4 or 7 authentication
//   (4 when caused by configuration or a file); 51-65 a failed auxiliary
//   call; else the status of the failed call (1 for anything unknown).
int ExitCode(const Error& err);

// The status for a failed API call: the first service-error detail's kind
// (21-25), else the gRPC status code's entry, else 1 without a status.
int codeFromCallError(const Error& err);

// 21-25 for the detail kinds that have a status of their own, else nothing.
std::optional<int> serviceErrorToCode(const serviceerror::Detail& detail);
int grpcStatusToCode(status::Code code);

// Codes up to 10 are kept; larger ones move up by 40 (11 becomes 51).
int TargetCallToExtraCallExitCode(int code);

// True when a corrected request may cure the failure: the error's gRPC code
// is InvalidArgument, NotFound, PermissionDenied, ResourceExhausted,
// FailedPrecondition or OutOfRange.
bool CanBeRetriedWithNewInput(const Error& err);
bool isRetriableGRPCCode(status::Code code);

}  // namespace tarvix::clierrors
