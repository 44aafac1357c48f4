#include "sdk/pipeline/retriable.h"

#include <gtest/gtest.h>

#include "base/context/context.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/status/status.h"

namespace tarvix::pipeline {
namespace {

using serviceerror::RetryType;

Error withDetails(status::Code code, std::vector<RetryType> types) {
  std::vector<serviceerror::Detail> details;
  for (RetryType t : types) details.push_back(serviceerror::Detail{"svc", "C", t, serviceerror::Unknown{}, nullptr});
  return serviceerror::NewError(status::NewError(code, "failed"), std::move(details), "r");
}

TEST(RetriableTest, Classifier) {
  constexpr char marker[] = "unexpected HTTP status code received from server: ";
  struct Case {
    std::string name;
    Error err;
    bool retriable;
  };
  const std::vector<Case> cases = {
      {"no error", Error(), false},
      {"context canceled", errors::Wrap(ContextCanceledError(), "call"), false},
      {"context deadline", ContextDeadlineExceededError(), false},
      {"unavailable", status::NewError(status::Code::Unavailable, "x"), true},
      {"resource exhausted", status::NewError(status::Code::ResourceExhausted, "x"), true},
      {"permission denied", status::NewError(status::Code::PermissionDenied, "x"), false},
      {"not found", status::NewError(status::Code::NotFound, "x"), false},
      {"unknown with 524", status::NewError(status::Code::Unknown, std::string(marker) + "524 (Timeout)"), true},
      {"unknown with 520", status::NewError(status::Code::Unknown, std::string(marker) + "520"), true},
      {"unknown with 503", status::NewError(status::Code::Unknown, std::string(marker) + "503"), false},
      {"unknown with 5240", status::NewError(status::Code::Unknown, std::string(marker) + "5240"), false},
      {"unknown with no number", status::NewError(status::Code::Unknown, std::string(marker) + "x"), false},
      {"detail UNSPECIFIED then CALL", withDetails(status::Code::PermissionDenied, {RetryType::Unspecified, RetryType::Call}),
       true},
      {"detail NOTHING then CALL", withDetails(status::Code::Unavailable, {RetryType::Nothing, RetryType::Call}), false},
      {"detail UNIT_OF_WORK", withDetails(status::Code::Unavailable, {RetryType::UnitOfWork}), false},
      {"unspecified detail falls to the code", withDetails(status::Code::Unavailable, {RetryType::Unspecified}), true},
      {"unnamed retry type counts as unspecified", withDetails(status::Code::NotFound, {static_cast<RetryType>(9)}),
       false},
      {"service error wrapped further", errors::Wrap(withDetails(status::Code::NotFound, {RetryType::Call}), "get"),
       true},
      {"network timeout", NewNetworkError("read", true, errors::New("i/o timeout")), true},
      {"network read without timeout", NewNetworkError("read", false, errors::New("broken")), false},
      {"refused dial", errors::Wrap(NewNetworkError("dial", false, errors::New("connection refused")), "token"), true},
      {"reset dial", NewNetworkError("dial", false, errors::New("connection reset")), true},
      {"other dial failure", NewNetworkError("dial", false, errors::New("no route to host")), false},
      {"name resolution", errors::New("lookup metadata: temporary failure in name resolution"), true},
      {"plain error", errors::New("boom"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRetriableTarvixError(c.err), c.retriable) << c.name;
}

}  // namespace
}  // namespace tarvix::pipeline
