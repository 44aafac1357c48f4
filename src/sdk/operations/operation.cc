/*
 * Turns a raw operation message into a checked object that can be polled. New and Poll both send a
 * message through validateAndUnmarshal, and the resulting version, the message plus its unpacked
 * payloads, is stored in opWrapper behind a shared mutex. Readers copy that pair under the lock
 * and work on the copy, so a poll on another thread can't change what they are reading. Progress
 * trackers hold the operation and look up its version at each call, whereas steps stay tied to the
 * message they came from. Wait goes through WaitWithTiming, which gives waitOperation a callback
 * to NewError.
 */
#include "sdk/operations/operation.h"


#include <shared_mutex>

#include "google/rpc/status.pb.h"
#include "sdk/serviceerror/convert.h"
#include "tarvix/common/v1/operation_service.pb.h"

namespace tarvix::operations {
namespace {

namespace pb = common::v1;
using google::protobuf::Message;

struct unmarshalled {
  std::shared_ptr<const Message> request;
  HeaderMap requestHeaders;
  std::shared_ptr<const Message> progressData;
};

// A message and the payloads unpacked from it. The two are replaced together, so one copy of this
// struct never mixes the request of one message with the status of another.
struct version {
  std::shared_ptr<const pb::Operation> proto;
  std::shared_ptr<const unmarshalled> parts;
};

// Payloads are unpacked once here, so accessors only copy pointers. A failed check wins over the
// unpacked parts, which are then dropped and never reach an operation.
Result<version> validateAndUnmarshal(std::shared_ptr<const pb::Operation> msg) {
  tarvix::Error invalid = validateOperation(*msg);
  auto parts = std::make_shared<unmarshalled>();
  parts->request = unmarshalNotEmpty(msg->has_request() ? &msg->request() : nullptr);
  parts->requestHeaders = requestHeadersOf(msg->request_headers());
  parts->progressData = unmarshalNotEmpty(msg->has_progress_data() ? &msg->progress_data() : nullptr);
  if (invalid) return invalid;
  return version{std::move(msg), std::move(parts)};
}

std::optional<Time> timeOf(bool has, const google::protobuf::Timestamp& ts) {
  if (!has) return std::nullopt;
  return toTime(ts);
}

// The casts avoid integer division: 3 of 4 ticks gives 0.75, not 0. Missing work or a total of 0
// gives {0, false}, which also keeps the division away from zero; 5 of 4 ticks would give 1.25.
Fraction workFraction(const pb::ProgressTracker_WorkDone* w) {
  if (!w || w->total_tick_count() == 0) return {0, false};
  return {static_cast<double>(w->done_tick_count()) / static_cast<double>(w->total_tick_count()), true};
}

// Declared early because the tracker stores a pointer to it; the tracker methods that call into
// opWrapper are defined below, once the class is complete.
class opWrapper;

class currentStep : public CurrentStep {
 public:
  explicit currentStep(std::shared_ptr<const pb::ProgressTracker_Step> step) : step_(std::move(step)) {}
  std::string Description() const override { return step_->description(); }
  std::optional<Time> FinishedAt() const override { return timeOf(step_->has_finished_at(), step_->finished_at()); }
  std::optional<Time> StartedAt() const override { return timeOf(step_->has_started_at(), step_->started_at()); }
  std::shared_ptr<const pb::ProgressTracker_WorkDone> WorkDone() const override {
    if (!step_->has_work_done()) return nullptr;
    // Shares ownership with step_ while pointing at a field inside it, so the result stays valid
    // after this object is gone.
    return {step_, &step_->work_done()};
  }
  Fraction WorkFraction() const override {
    return workFraction(step_->has_work_done() ? &step_->work_done() : nullptr);
  }

 private:
  std::shared_ptr<const pb::ProgressTracker_Step> step_;
};

class progressTrackerWrapper : public OperationProgressTracker {
 public:
  explicit progressTrackerWrapper(std::shared_ptr<const opWrapper> op) : op_(std::move(op)) {}
  std::string Description() const override { return trackerPtr()->description(); }
  std::optional<Time> EstimatedFinishedAt() const override;
  std::optional<Time> FinishedAt() const override {
    auto t = trackerPtr();
    return timeOf(t->has_finished_at(), t->finished_at());
  }
  std::optional<Time> StartedAt() const override {
    auto t = trackerPtr();
    return timeOf(t->has_started_at(), t->started_at());
  }
  std::vector<std::shared_ptr<CurrentStep>> Steps() const override;
  Fraction TimeFractionAt(Time now) const override;
  std::shared_ptr<const pb::ProgressTracker_WorkDone> WorkDone() const override;
  Fraction WorkFraction() const override;

 private:
  // The tracker of the message current at the call (an empty one when the
  // message has none); the message it belongs to stays alive with it.
  std::shared_ptr<const pb::ProgressTracker> trackerPtr() const;

  // Keeps the operation alive for as long as a caller holds the tracker, and lets the tracker see
  // later polls.
  std::shared_ptr<const opWrapper> op_;
};

// Must be owned by a shared_ptr, as New arranges with make_shared, because Poll, Wait and
// ProgressTracker call shared_from_this.
class opWrapper : public Operation, public std::enable_shared_from_this<opWrapper> {
 public:
  opWrapper(std::shared_ptr<OperationServiceClient> service, version v)
      : service_(std::move(service)), current_(std::move(v)) {}

  // Copies two pointers under the shared lock. A method that needs several fields should call this
  // once and keep the result, since two calls may straddle a poll and see different messages.
  version Current() const {
    std::shared_lock lock(mu_);
    return current_;
  }

  Time CreatedAt() const override {
    auto m = Current().proto;
    return m->has_created_at() ? toTime(m->created_at()) : Time();
  }
  std::string CreatedBy() const override { return Current().proto->created_by(); }
  std::string Description() const override { return Current().proto->description(); }
  bool Done() const override { return Current().proto->has_status(); }
  std::optional<Time> FinishedAt() const override {
    auto m = Current().proto;
    return timeOf(m->has_finished_at(), m->finished_at());
  }
  std::string ID() const override { return Current().proto->id(); }

  Result<std::shared_ptr<Operation>> Poll(const Context& ctx, const pipeline::CallOptions& opts) override {
    // A finished operation is final here: it makes no call and doesn't touch service_.
    if (Done()) return shared_from_this();
    pb::GetOperationRequest req;
    req.set_id(ID());
    auto got = service_->Get(ctx, req, opts);
    if (!got) return errors::Wrap(got.error(), "can't get operation");
    auto v = validateAndUnmarshal(*got);
    if (!v) return v.error();
    {
      // The exclusive lock covers only the swap, not the network call or the check, so readers
      // aren't held up while a poll is in flight. The error returns above leave current_ as it
      // was.
      std::unique_lock lock(mu_);
      current_ = std::move(*v);
    }
    return shared_from_this();
  }

  std::shared_ptr<const Message> ProgressData() const override { return Current().parts->progressData; }
  std::shared_ptr<OperationProgressTracker> ProgressTracker() const override {
    if (!Current().proto->has_progress_tracker()) return nullptr;
    return std::make_shared<progressTrackerWrapper>(shared_from_this());
  }
  std::shared_ptr<const pb::Operation> Raw() const override { return Current().proto; }
  std::shared_ptr<const Message> Request() const override { return Current().parts->request; }
  HeaderMap RequestHeaders() const override { return Current().parts->requestHeaders; }
  std::string ResourceID() const override { return Current().proto->resource_id(); }
  std::optional<status::Status> Status() const override {
    auto m = Current().proto;
    if (!m->has_status()) return std::nullopt;
    return toStatus(m->status());
  }
  // Presence matters as well as the code: a running operation has no status and isn't successful,
  // while an empty status has code 0 and is.
  bool Successful() const override {
    auto m = Current().proto;
    return m->has_status() && m->status().code() == 0;
  }

  Result<std::shared_ptr<Operation>> Wait(const Context& ctx, const pipeline::CallOptions& opts) override {
    return WaitWithTiming(shared_from_this(), ctx, opts, WaitTiming{});
  }

 private:
  std::shared_ptr<OperationServiceClient> service_;
  mutable std::shared_mutex mu_;
  version current_;
};

std::shared_ptr<const pb::ProgressTracker> progressTrackerWrapper::trackerPtr() const {
  auto m = op_->Current().proto;
  if (!m->has_progress_tracker()) return std::make_shared<pb::ProgressTracker>();
  return {m, &m->progress_tracker()};
}

std::optional<Time> progressTrackerWrapper::EstimatedFinishedAt() const {
  // One snapshot serves both the tracker and the operation, so the times compared belong to the
  // same message. An unset tracker reads as protobuf's default instance, whose has_ checks are
  // false.
  const auto m = op_->Current().proto;
  const auto& t = m->progress_tracker();
  if (t.has_finished_at()) return toTime(t.finished_at());
  if (m->has_finished_at()) return toTime(m->finished_at());
  if (t.has_estimated_finished_at()) return toTime(t.estimated_finished_at());
  return std::nullopt;
}

std::vector<std::shared_ptr<CurrentStep>> progressTrackerWrapper::Steps() const {
  auto t = trackerPtr();
  std::vector<std::shared_ptr<CurrentStep>> out;
  for (const auto& step : t->steps()) {
    // Each step pointer shares ownership through t, which in turn holds the whole message, so
    // steps outlive a later poll without being copied.
    out.push_back(std::make_shared<currentStep>(std::shared_ptr<const pb::ProgressTracker_Step>(t, &step)));
  }
  return out;
}

Fraction progressTrackerWrapper::TimeFractionAt(Time now) const {
  const auto m = op_->Current().proto;
  // A status decides first, even for a failed operation or one with no times at all.
  if (m->has_status()) return {1, true};
  const auto& t = m->progress_tracker();
  if (!t.has_started_at() || !t.has_estimated_finished_at()) return {0, false};
  const Time start = toTime(t.started_at());
  const Time estimate = toTime(t.estimated_finished_at());
  // Times outside the range are pinned to its ends: with 100 to 200, 50 gives 0 and 250 gives 1,
  // while 150 goes on to 50 / 100 = 0.5.
  if (now < start) return {0, true};
  if (now > estimate) return {1, true};
  const double total = std::chrono::duration<double>(estimate - start).count();
  const double elapsed = std::chrono::duration<double>(now - start).count();
  // Total is 0 when start, estimate and now are the same instant; that share is reported as
  // unknown instead of dividing by zero.
  if (total > 0 && elapsed >= 0) return {elapsed / total, true};
  return {0, false};
}

std::shared_ptr<const pb::ProgressTracker_WorkDone> progressTrackerWrapper::WorkDone() const {
  auto t = trackerPtr();
  if (!t->has_work_done()) return nullptr;
  return {t, &t->work_done()};
}

Fraction progressTrackerWrapper::WorkFraction() const {
  const auto m = op_->Current().proto;
  if (m->has_status()) return {1, true};
  const auto& t = m->progress_tracker();
  return workFraction(t.has_work_done() ? &t.work_done() : nullptr);
}

}  // namespace

Fraction OperationProgressTracker::TimeFraction() const {
  return TimeFractionAt(Time(std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch())));
}

Result<std::shared_ptr<Operation>> New(std::shared_ptr<const pb::Operation> msg,
                                       std::shared_ptr<OperationServiceClient> service) {
  // Only the message is checked for null. The service is first used by Poll on an unfinished
  // operation, so it may be null if that never happens.
  if (!msg) return errors::New("no operation");
  auto v = validateAndUnmarshal(std::move(msg));
  if (!v) return v.error();
  return std::shared_ptr<Operation>(std::make_shared<opWrapper>(std::move(service), std::move(*v)));
}

// The return type is spelled tarvix::Error because plain Error in this namespace is
// OperationError<Operation>. The pointer op is dereferenced at once and must not be null.
tarvix::Error NewError(const std::shared_ptr<Operation>& op) {
  if (op->Successful()) return tarvix::Error();
  const auto st = op->Status();
  tarvix::Error err(std::make_shared<Error>(op, st ? static_cast<uint32_t>(st->code) : 0, st ? st->message : ""));
  return serviceerror::FromError(err, st ? st->details : std::vector<status::PackedDetail>{});
}

Result<std::shared_ptr<Operation>> WaitWithTiming(const std::shared_ptr<Operation>& op, const Context& ctx,
                                                  const pipeline::CallOptions& opts, const WaitTiming& timing) {
  return waitOperation(op, ctx, opts, timing, [](const std::shared_ptr<Operation>& o) { return NewError(o); });
}

}  // namespace tarvix::operations
