// A scripted end of the call chain for pipeline tests: records what each
// attempt carried and answers with the next scripted result.
#pragma once

#include <google/protobuf/empty.pb.h>

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "sdk/pipeline/call.h"
#include "sdk/status/status.h"

namespace tarvix::pipeline::testing {

struct Attempt {
  metadata::MD outgoing;
  std::optional<Clock::time_point> deadline;
};

class FakeInvoker {
 public:
  // Results of the attempts in order; once they run out, calls succeed.
  explicit FakeInvoker(std::vector<Error> results = {}) : results_(results.begin(), results.end()) {}

  // Makes an attempt block until its context ends, then fail as gRPC does.
  void BlockUntilDone(int attempts) { blocking_ = attempts; }

  UnaryInvoker Invoker() {
    return [this](const Context& ctx, const std::string&, const Message&, Message&, const CallOptions&) -> Error {
      std::unique_lock lock(mu_);
      attempts_.push_back({metadata::OutgoingFromContext(ctx), ctx.Deadline()});
      if (blocking_ > 0) {
        --blocking_;
        lock.unlock();
        ctx.WaitDone(std::chrono::hours(1));
        return errors::Is(ctx.Err(), ContextDeadlineExceededError())
                   ? status::NewError(status::Code::DeadlineExceeded, "Deadline Exceeded")
                   : status::NewError(status::Code::Canceled, "Cancelled");
      }
      if (results_.empty()) return Error();
      Error e = results_.front();
      results_.pop_front();
      return e;
    };
  }

  std::vector<Attempt> Attempts() const {
    std::lock_guard lock(mu_);
    return attempts_;
  }

 private:
  mutable std::mutex mu_;
  std::deque<Error> results_;
  std::vector<Attempt> attempts_;
  int blocking_ = 0;
};

// One call of invoker with an empty request and reply.
inline Error CallOnce(const UnaryInvoker& invoker, const Context& ctx, const CallOptions& opts = {}) {
  google::protobuf::Empty request, reply;
  return invoker(ctx, "/tarvix.test.v1.TestService/Do", request, reply, opts);
}

}  // namespace tarvix::pipeline::testing
