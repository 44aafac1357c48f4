/*
 * Pins the exit status for single kinds, for kinds nested in one another and for failed calls,
 * then checks the shift for auxiliary calls and the retry decision. Small helpers build the
 * errors: a bare gRPC status, a status that says OK, and a service error with details on top of a
 * status. The main table expresses precedence by nesting two kinds that would give different codes
 * alone, so reordering the checks in ExitCode shows up as a failing row.
 */
#include "cli/errors/exit_code.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/io/io.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "sdk/auth/errors/errors.h"
#include "sdk/config/errors/errors.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/status/status.h"

namespace tarvix::clierrors {
namespace {

using status::Code;
namespace se = serviceerror;

// The message is the same throughout because the exit status depends on the code alone.
Error grpc(Code code) { return status::NewError(code, "call failed"); }

// A node carrying an OK status; the status constructor refuses to make one,
// but a status read out of some other error may still say OK.
Error okStatus() { return Error(std::make_shared<status::StatusError>(status::Status{})); }

// Service, code and retry type are fixed, since the choice of exit status looks at nothing but the
// kind of the body.
se::Detail detail(se::DetailBody body) { return se::Detail{"compute", "E1", se::RetryType::Unspecified, body}; }

// Keeps the order of the bodies, which matters because the first one decides. The status is
// wrapped inside the service error, so a detail without its own exit code can still fall back to
// it: BadRequest followed by QuotaFailure on InvalidArgument gives 3, not 24.
Error withDetails(Code code, std::vector<se::DetailBody> bodies) {
  std::vector<se::Detail> details;
  for (auto& b : bodies) details.push_back(detail(b));
  return se::NewError(grpc(code), details, "req-1");
}

TEST(ExitCodeTest, RulesInOrderOverTheWholeChain) {
  // Carries neither a kind nor a status and gives 1 on its own, so any other result in a row comes
  // from what is wrapped around it.
  const Error boom = errors::New("boom");
  struct Case {
    std::string name;
    Error err;
    int want;
  };
  // Some rows are there for the order of the rules. End of input under a cancellation gives 2, not
  // 6, and an unknown profile inside the configuration marker gives 4, not 3. For authentication,
  // a file error with a path gives 4 even for an errno like EISDIR, whereas EIO without a path
  // gives 7. Job codes are tried at both edges: 255 passes through, while 0, 256 and -1 become 1.
  // A job's own 3 stays 3 inside an extra call, because the job check returns before the shift is
  // applied.
  const std::vector<Case> cases = {
      {"no error", Error(), 0},
      {"plain error", boom, 1},
      {"gRPC OK status", okStatus(), 0},

      // Kinds, each also behind prefixes.
      {"bad input", errors::Wrap(NewBadInputError(boom), "parse"), 2},
      {"invalid argument", NewInvalidArgumentError(boom), 3},
      {"internal", errors::Wrap(NewInternalError(boom), "build sdk"), 5},
      {"cancelled", NewCancelledByUserError(boom), 6},
      {"connection", NewConnectionError(boom), 8},
      {"job exit code passes through", errors::Wrap(NewJobExitError(boom, 137), "follow"), 137},
      {"job exit code zero is a failure", NewJobExitError(boom, 0), 1},
      {"job exit code 256 does not wrap to success", NewJobExitError(boom, 256), 1},
      {"job exit code 255", NewJobExitError(boom, 255), 255},
      {"negative job exit code", NewJobExitError(boom, -1), 1},

      // Errors of other parts.
      {"interrupt wins over cancelled", NewCancelledByUserError(interactive::ErrInterrupt()), 130},
      {"interrupt found in a join", errors::Join({NewInternalError(boom), interactive::ErrInterrupt()}), 130},
      {"end of input", errors::Wrap(interactive::ErrEOF(), "confirm"), 2},
      {"end of input under cancelled", NewCancelledByUserError(interactive::ErrEOF()), 2},
      {"parse error", interactive::NewParseError("int64", "x"), 2},
      {"config error", configerror::NewError(boom), 4},
      {"bad input around missing config", NewBadInputError(config::NewMissingConfigError(boom)), 4},
      {"internal around missing config", NewInternalError(config::NewMissingConfigError(boom)), 4},
      {"unknown profile", config::NewGetProfileError(boom, {"a"}), 3},
      {"unknown profile inside the config marker", configerror::NewError(config::NewGetProfileError(boom, {})), 4},

      // Authentication.
      {"auth, missing token file", auth::NewError(errors::Wrap(io::PathError("open", "/t", ENOENT), "read token")),
       4},
      {"auth, unreadable token file", auth::NewError(io::PathError("open", "/t", EACCES)), 4},
      {"auth, other file failure", auth::NewError(io::PathError("read", "/t", EISDIR)), 4},
      {"auth, config error", auth::NewError(configerror::NewError(boom)), 4},
      {"auth, rejected token", auth::NewError(grpc(Code::Unauthenticated)), 7},
      {"auth, plain cause", errors::Wrap(auth::NewError(boom), "call"), 7},
      {"auth hides the kinds of its cause", auth::NewError(NewBadInputError(boom)), 7},
      {"auth, errno without a path", auth::NewError(io::ErrnoError("read", EIO)), 7},

      // Failed calls.
      {"canceled", grpc(Code::Canceled), 11},
      {"unknown", grpc(Code::Unknown), 1},
      {"invalid argument status", grpc(Code::InvalidArgument), 3},
      {"deadline", errors::Wrap(grpc(Code::DeadlineExceeded), "get"), 12},
      {"not found", grpc(Code::NotFound), 13},
      {"already exists", grpc(Code::AlreadyExists), 14},
      {"permission denied", grpc(Code::PermissionDenied), 15},
      {"resource exhausted", grpc(Code::ResourceExhausted), 16},
      {"failed precondition", grpc(Code::FailedPrecondition), 17},
      {"aborted", grpc(Code::Aborted), 18},
      {"out of range", grpc(Code::OutOfRange), 19},
      {"unimplemented", grpc(Code::Unimplemented), 5},
      {"internal status", grpc(Code::Internal), 5},
      {"unavailable", grpc(Code::Unavailable), 20},
      {"data loss", grpc(Code::DataLoss), 5},
      {"unauthenticated", grpc(Code::Unauthenticated), 7},
      {"code outside the table", Error(std::make_shared<status::StatusError>(status::Status{Code(99), "?", {}})), 1},

      // Service-error details: only the first one counts.
      {"bad resource state", withDetails(Code::FailedPrecondition, {se::BadResourceState{"r", "m"}}), 21},
      {"resource conflict", withDetails(Code::Aborted, {se::ResourceConflict{"r", "m"}}), 22},
      {"too many requests", withDetails(Code::ResourceExhausted, {se::TooManyRequests{"v"}}), 23},
      {"quota failure", withDetails(Code::ResourceExhausted, {se::QuotaFailure{}}), 24},
      {"not enough resources", withDetails(Code::ResourceExhausted, {se::NotEnoughResources{}}), 25},
      {"bad request first, quota second", withDetails(Code::InvalidArgument, {se::BadRequest{}, se::QuotaFailure{}}),
       3},
      {"unknown detail falls through", withDetails(Code::NotFound, {se::Unknown{}}), 13},
      {"service error without details", se::NewError(grpc(Code::Unavailable), {}, "r"), 20},
      {"service error without a status", se::NewError(boom, {detail(se::QuotaFailure{})}, ""), 24},

      // Auxiliary calls.
      {"extra call, not found", NewExtraCallError(grpc(Code::NotFound)), 53},
      {"extra call, invalid argument stays", NewExtraCallError(grpc(Code::InvalidArgument)), 3},
      {"extra call, unauthenticated stays", errors::Wrap(NewExtraCallError(grpc(Code::Unauthenticated)), "re-read"),
       7},
      {"extra call, quota detail", NewExtraCallError(withDetails(Code::ResourceExhausted, {se::QuotaFailure{}})), 64},
      {"extra call, not enough resources", NewExtraCallError(withDetails(Code::Unavailable,
                                                                          {se::NotEnoughResources{}})),
       65},
      {"extra call around internal", NewExtraCallError(NewInternalError(boom)), 5},
      {"extra call without a status", NewExtraCallError(boom), 1},
      {"extra call around a job exit", NewExtraCallError(NewJobExitError(boom, 3)), 3},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the case name tells which rule broke.
  for (const auto& c : cases) EXPECT_EQ(ExitCode(c.err), c.want) << c.name;
}

TEST(ExitCodeTest, ExtraCallShift) {
  // 10 is the last code kept and 11 the first one moved; 25, the highest code a failed call can
  // give, ends at 65.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {10, 10}, {11, 51}, {25, 65}};
  for (const auto& [in, want] : cases) EXPECT_EQ(TargetCallToExtraCallExitCode(in), want) << in;
}

TEST(ExitCodeTest, CanBeRetriedWithNewInput) {
  // Covers the whole range of standard gRPC codes, from OK (0) to Unauthenticated (16), so a code
  // added to or dropped from the retriable set is noticed.
  for (int n = 0; n <= 16; ++n) {
    const Code code = static_cast<Code>(n);
    // The expected set is spelled out in the standard gRPC numbers, independently of the switch
    // under test: 3 InvalidArgument, 5 NotFound, 7 PermissionDenied, 8 ResourceExhausted, 9
    // FailedPrecondition and 11 OutOfRange.
    const bool want = n == 3 || n == 5 || n == 7 || n == 8 || n == 9 || n == 11;
    // The added prefix shows that the status is found inside the chain and not just at its top.
    EXPECT_EQ(CanBeRetriedWithNewInput(errors::Wrap(grpc(code), "update")), want) << status::CodeName(code);
  }
  // Details play no part here: the quota detail would turn the exit status into 24, yet the retry
  // decision still follows the NotFound status.
  EXPECT_TRUE(CanBeRetriedWithNewInput(withDetails(Code::NotFound, {se::QuotaFailure{}})));
  // Bad input detected by the CLI carries no gRPC status, so it is not retriable by this rule, and
  // neither is the absence of an error.
  EXPECT_FALSE(CanBeRetriedWithNewInput(NewBadInputError(errors::New("x"))));
  EXPECT_FALSE(CanBeRetriedWithNewInput(Error()));
}

}  // namespace
}  // namespace tarvix::clierrors
