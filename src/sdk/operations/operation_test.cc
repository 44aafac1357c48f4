/*
 * Exercises the operation object from construction to the end of a wait, without a network or real
 * delays. Messages come from running and finished, fakeService replays scripted answers to Get,
 * and recordedTiming stores the requested sleeps. Table cases then compare exact error texts, the
 * number of polls and the recorded waits. The last test checks the back-off arithmetic on its own.
 */
#include "sdk/operations/operation.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include <deque>

#include "google/rpc/status.pb.h"
#include "sdk/pipeline/timeout.h"
#include "sdk/serviceerror/serviceerror.h"
#include "tarvix/common/v1/error.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"

namespace tarvix::operations {
namespace {

namespace pb = common::v1;
using std::chrono::seconds;

// The ID and created_at are what New insists on, so this is a valid message; without a status it
// counts as still running.
std::shared_ptr<pb::Operation> running(const std::string& id = "op-1") {
  auto m = std::make_shared<pb::Operation>();
  m->set_id(id);
  m->mutable_created_at()->set_seconds(1700000000);
  m->set_resource_id("computeinstance-e00abc");
  return m;
}

std::shared_ptr<pb::Operation> finished(int code, const std::string& message,
                                        std::vector<const google::protobuf::Message*> details = {}) {
  auto m = running();
  // Calling mutable_status makes the field present even for code 0, and presence is what makes the
  // operation done.
  m->mutable_status()->set_code(code);
  m->mutable_status()->set_message(message);
  for (const auto* d : details) m->mutable_status()->add_details()->PackFrom(*d);
  m->mutable_finished_at()->set_seconds(1700000100);
  return m;
}

// Answers Get with scripted results; counts the calls.
class fakeService : public OperationServiceClient {
 public:
  std::deque<Result<std::shared_ptr<const pb::Operation>>> answers;
  int gets = 0;
  Result<std::shared_ptr<const pb::Operation>> Get(const Context&, const pb::GetOperationRequest& req,
                                                   const pipeline::CallOptions&) override {
    ++gets;
    lastID = req.id();
    // A poll beyond the script becomes an ordinary error; calling front on an empty deque would be
    // undefined behaviour.
    if (answers.empty()) return errors::New("no answer scripted");
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  Result<std::shared_ptr<pb::ListOperationsResponse>> List(const Context&, const pb::ListOperationsRequest&,
                                                           const pipeline::CallOptions&) override {
    return errors::New("not used");
  }
  std::string lastID;
};

// Records the waits instead of waiting; a fixed r of 1/2 makes the back-off
// its base value.
struct recordedTiming {
  std::vector<Clock::duration> waits;
  // The sleep callback captures this, so the recordedTiming has to outlive the wait that uses the
  // returned value.
  WaitTiming Timing() {
    WaitTiming t;
    t.backoff = [](unsigned n) { return backoffDelay(n, 0.5); };
    t.sleep = [this](const Context& ctx, Clock::duration d) {
      waits.push_back(d);
      return ctx.Done();
    };
    return t;
  }
};

tarvix::Error unavailable() { return status::NewError(status::Code::Unavailable, "down"); }

TEST(OperationTest, NewChecksTheMessage) {
  struct Case {
    std::string name;
    std::function<void(pb::Operation&)> edit;
    std::string error;
  };
  // The two timestamp limits are missed by one second each: year 1 starts at -62135596800, and
  // 253402300800 is the first second of year 10000. The second case breaks two rules at once to
  // show that failures are joined with a newline, ID first.
  const std::vector<Case> cases = {
      {"valid", [](pb::Operation&) {}, ""},
      {"empty ID and no created_at",
       [](pb::Operation& m) {
         m.clear_id();
         m.clear_created_at();
       },
       "id: empty operation ID\ncreated_at: invalid nil Timestamp"},
      {"created_at before year 1", [](pb::Operation& m) { m.mutable_created_at()->set_seconds(-62135596801); },
       "created_at: timestamp (seconds:-62135596801) before 0001-01-01"},
      {"finished_at with bad nanos", [](pb::Operation& m) { m.mutable_finished_at()->set_nanos(-1); },
       "finished_at: timestamp (nanos:-1) has out-of-range nanos"},
      {"finished_at after 9999", [](pb::Operation& m) { m.mutable_finished_at()->set_seconds(253402300800); },
       "finished_at: timestamp (seconds:253402300800) after 9999-12-31"},
  };
  for (const auto& c : cases) {
    auto m = running();
    c.edit(*m);
    auto op = New(m, std::make_shared<fakeService>());
    if (c.error.empty()) {
      EXPECT_TRUE(op.ok()) << c.name << ": " << op.error().Message();
    } else {
      ASSERT_FALSE(op.ok()) << c.name;
      EXPECT_EQ(op.error().Message(), c.error) << c.name;
    }
  }
}

TEST(OperationTest, PayloadsAndHeaders) {
  auto m = running();
  pb::GetOperationRequest request;
  request.set_id("inner");
  m->mutable_request()->PackFrom(request);
  (*m->mutable_request_headers())["X-Mixed-Case"].add_values("v1");
  (*m->mutable_request_headers())["empty"];
  // Packing an Empty sets the field and its type URL but leaves the value with zero bytes, so
  // presence alone doesn't yield a payload.
  m->mutable_progress_data()->PackFrom(google::protobuf::Empty());
  auto op = New(m, std::make_shared<fakeService>());
  ASSERT_TRUE(op.ok());
  ASSERT_NE((*op)->Request(), nullptr);
  EXPECT_EQ(static_cast<const pb::GetOperationRequest&>(*(*op)->Request()).id(), "inner");
  EXPECT_EQ((*op)->ProgressData(), nullptr) << "the empty message is no payload";
  EXPECT_EQ((*op)->RequestHeaders(),
            (HeaderMap{{"X-Mixed-Case", {"v1"}}, {"empty", {}}}));
  EXPECT_EQ((*op)->Raw().get(), m.get()) << "the stored message itself";
  EXPECT_FALSE((*op)->Done());
  EXPECT_FALSE((*op)->FinishedAt().has_value());
  EXPECT_EQ((*op)->ProgressTracker(), nullptr);

  // The payload was unpacked when the first operation was built, so the changed type needs a
  // second New to take effect. A type that can't be resolved gives a null request, not a failed
  // check.
  m->mutable_request()->set_type_url("type.googleapis.com/tarvix.unknown.v1.Thing");
  auto unknown = New(m, std::make_shared<fakeService>());
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ((*unknown)->Request(), nullptr);
}

TEST(OperationTest, WaitPollsWithTheBackoff) {
  auto service = std::make_shared<fakeService>();
  using Answer = Result<std::shared_ptr<const pb::Operation>>;
  // Each answer serves one Get: two failures, one message still running, then the finished one.
  // That makes four polls, each preceded by a sleep.
  service->answers = {Answer(unavailable()), Answer(unavailable()), Answer(running()), Answer(finished(0, ""))};
  auto op = New(running(), service);
  ASSERT_TRUE(op.ok());
  recordedTiming timing;
  auto done = WaitWithTiming(*op, Context::Background(), {}, timing.Timing());
  ASSERT_TRUE(done.ok()) << done.error().Message();
  // The wait returns the same object it was given, updated in place, which is why op itself
  // reports success on the next line.
  EXPECT_EQ(done->get(), op->get());
  EXPECT_TRUE((*op)->Successful());
  EXPECT_EQ(service->gets, 4);
  EXPECT_EQ(service->lastID, "op-1");
  EXPECT_EQ(timing.waits, (std::vector<Clock::duration>{seconds(1), seconds(1), seconds(2), seconds(1)}))
      << "first poll after one interval; 1 s and 2 s after two failures; the interval again after a good poll";
}

TEST(OperationTest, WaitOutcomes) {
  // Packed into the status details of one case below, where it makes NewError wrap the operation
  // error in a service error.
  pb::ServiceError quota;
  quota.set_service("compute");
  quota.set_code("Q");
  quota.mutable_quota_failure()->add_violations()->set_quota("cpu");
  struct Case {
    std::string name;
    std::shared_ptr<pb::Operation> start;
    std::vector<Result<std::shared_ptr<const pb::Operation>>> answers;
    std::string error;  // "" for success
    // How many polls the case should take; 0 shows that a finished operation is settled without
    // asking the service.
    int gets;
    // Whether a serviceerror::Error can be found in the returned error's chain.
    bool serviceDetail;
  };
  // Between them the cases cover both kinds of failure: an operation that ended badly, and a poll
  // that failed. NotFound stops after one Get, the per-call timeout leads to a second one, and the
  // empty message arrives without error but is refused by the check inside Poll.
  const std::vector<Case> cases = {
      {"done and successful: no call", finished(0, ""), {}, "", 0, false},
      {"done and failed: no call", finished(9, "precondition"), {},
       "operation failed [id=op-1, code=9]: precondition", 0, false},
      {"failed with a service error", running(), {finished(8, "quota", {&quota})},
       "operation failed [id=op-1, code=8]: quota\ncaused by service error:\n"
       "  Quota failure Q: service compute, violations:\n    cpu (limit , requested ): ",
       1, true},
      {"not found ends the wait", running(), {status::NewError(status::Code::NotFound, "gone")},
       "can't get operation: rpc error: code = NotFound desc = gone", 1, false},
      {"per-call timeout is retried", running(),
       {pipeline::NewTimeoutError(status::NewError(status::Code::DeadlineExceeded, "x")), finished(0, "")}, "", 2,
       false},
      {"invalid new version ends the wait", running(),
       {std::shared_ptr<const pb::Operation>(std::make_shared<pb::Operation>())},
       "id: empty operation ID\ncreated_at: invalid nil Timestamp", 1, false},
  };
  for (const auto& c : cases) {
    auto service = std::make_shared<fakeService>();
    service->answers.assign(c.answers.begin(), c.answers.end());
    auto op = New(c.start, service);
    ASSERT_TRUE(op.ok()) << c.name;
    recordedTiming timing;
    auto done = WaitWithTiming(*op, Context::Background(), {}, timing.Timing());
    EXPECT_EQ(service->gets, c.gets) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(done.ok()) << c.name << ": " << done.error().Message();
      continue;
    }
    ASSERT_FALSE(done.ok()) << c.name;
    EXPECT_EQ(done.error().Message(), c.error) << c.name;
    EXPECT_EQ(errors::As<serviceerror::Error>(done.error()) != nullptr, c.serviceDetail) << c.name;
    // Only a failed operation yields this type. Errors from polling, such as NotFound, don't carry
    // an operation and skip the check.
    if (const auto* failed = errors::As<Error>(done.error())) {
      EXPECT_EQ(failed->GetOperation().get(), op->get()) << c.name << ": the error carries the operation";
    }
  }
}

TEST(OperationTest, CancelledWaitReturnsTheContextError) {
  auto service = std::make_shared<fakeService>();
  auto op = New(running(), service);
  ASSERT_TRUE(op.ok());
  auto [ctx, cancel] = Context::Background().WithCancel();
  // Cancelling before the wait starts means the default timing can be used and no Get is made. The
  // context's error must come back unwrapped, as the comparison below is with the error itself.
  cancel();
  auto done = (*op)->Wait(ctx);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), ContextCanceledError());
  EXPECT_EQ(service->gets, 0);
}

TEST(OperationTest, NewErrorWithoutStatus) {
  auto op = New(running(), std::make_shared<fakeService>());
  ASSERT_TRUE(op.ok());
  // With no status the code falls back to 0 and the message is empty, so the text ends right after
  // the colon and space.
  EXPECT_EQ(NewError(*op).Message(), "operation failed [id=op-1, code=0]: ");
}

TEST(OperationTest, Backoff) {
  struct Case {
    unsigned n;
    double r;
    Clock::duration want;
  };
  // The delay doubles from 1 s and is scaled by 0.8 + 0.4 * r, then capped at 30 s. For n=6 the
  // base is 32 s: r=0 gives 25.6 s, still under the cap, while r=0.5 gives 32 s and is cut to 30
  // s. The n=1000 case shows that a huge count stays at the cap too.
  const std::vector<Case> cases = {
      {1, 0.0, std::chrono::milliseconds(800)},   {1, 0.5, seconds(1)},   {1, 0.999999, std::chrono::nanoseconds(1199999600)},
      {2, 0.5, seconds(2)},                       {5, 0.5, seconds(16)},  {6, 0.0, std::chrono::milliseconds(25600)},
      {6, 0.5, seconds(30)},                      {7, 0.0, seconds(30)},  {1000, 0.0, seconds(30)},
  };
  for (const auto& c : cases) EXPECT_EQ(backoffDelay(c.n, c.r), c.want) << "n=" << c.n << " r=" << c.r;
  // No r is passed here, so only the bounds are checked. Counts up to 79 go past the point where
  // doubling a 64-bit integer would overflow.
  for (unsigned n = 1; n < 80; ++n) {
    const auto d = defaultBackoff(n);
    EXPECT_GT(d, Clock::duration::zero()) << n;
    EXPECT_LE(d, seconds(30)) << n;
  }
}

}  // namespace
}  // namespace tarvix::operations
