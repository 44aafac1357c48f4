/*
 * Wraps a v1alpha1 operation message and refreshes it by polling. Wrap and Poll both send a
 * message through validateAndUnmarshal before keeping it, so the stored message has been checked
 * and sits beside the payloads unpacked from it. Poll replaces the two as a pair under mu_, and
 * the accessors read them through current(). Waiting is handed to operations::waitOperation, which
 * is given NewError to build the error of a failed operation.
 */
#include "sdk/operations/alphaops/alphaops.h"


#include <mutex>

#include "google/rpc/status.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"

namespace tarvix::alphaops {
namespace {

namespace pb = common::v1alpha1;
using operations::toTime;
using operations::unmarshalNotEmpty;

// Sends both calls over one shared connection; when Invoke fails, its error is returned and the
// reply is dropped.
class operationServiceClient : public OperationServiceClient {
 public:
  explicit operationServiceClient(std::shared_ptr<conn::ClientConn> cc) : cc_(std::move(cc)) {}

  Result<std::shared_ptr<const pb::Operation>> Get(const Context& ctx, const pb::GetOperationRequest& req,
                                                   const pipeline::CallOptions& opts) override {
    auto reply = std::make_shared<pb::Operation>();
    TARVIX_RETURN_IF_ERROR(cc_->Invoke(ctx, kGetOperationMethod, req, *reply, opts));
    return std::shared_ptr<const pb::Operation>(std::move(reply));
  }

  Result<std::shared_ptr<pb::ListOperationsResponse>> List(const Context& ctx, const pb::ListOperationsRequest& req,
                                                           const pipeline::CallOptions& opts) override {
    auto reply = std::make_shared<pb::ListOperationsResponse>();
    TARVIX_RETURN_IF_ERROR(cc_->Invoke(ctx, kListOperationsMethod, req, *reply, opts));
    return reply;
  }

 private:
  std::shared_ptr<conn::ClientConn> cc_;
};

Result<std::shared_ptr<const Operation::unmarshalled>> validateAndUnmarshal(const pb::Operation& m) {
  tarvix::Error invalid = operations::validateOperation(m);
  auto parts = std::make_shared<Operation::unmarshalled>();
  // Protobuf getters return a default message for an unset field, so absence is passed on as null
  // instead.
  parts->request = unmarshalNotEmpty(m.has_request() ? &m.request() : nullptr);
  parts->requestHeaders = operations::requestHeadersOf(m.request_headers());
  parts->resource = unmarshalNotEmpty(m.has_resource() ? &m.resource() : nullptr);
  parts->progressData = unmarshalNotEmpty(m.has_progress_data() ? &m.progress_data() : nullptr);
  // An invalid message yields only its validation error; the parts built above are discarded.
  if (invalid) return invalid;
  return std::shared_ptr<const Operation::unmarshalled>(std::move(parts));
}

}  // namespace

std::shared_ptr<OperationServiceClient> NewOperationServiceClient(std::shared_ptr<conn::ClientConn> cc) {
  return std::make_shared<operationServiceClient>(std::move(cc));
}

// Copies both pointers under one lock, so message and parts belong to the same poll. The copies
// keep that snapshot alive after a later Poll replaces it.
std::pair<std::shared_ptr<const pb::Operation>, std::shared_ptr<const Operation::unmarshalled>> Operation::current()
    const {
  std::shared_lock lock(mu_);
  return {proto_, parts_};
}

Time Operation::CreatedAt() const {
  auto m = current().first;
  // A missing creation time gives a default Time, whereas FinishedAt gives nullopt when its field
  // is missing.
  return m->has_created_at() ? toTime(m->created_at()) : Time();
}
std::string Operation::CreatedBy() const { return current().first->created_by(); }
std::string Operation::Description() const { return current().first->description(); }
// Only the presence of a status counts: an empty one or one with an error code also means done.
bool Operation::Done() const { return current().first->has_status(); }
std::optional<Time> Operation::FinishedAt() const {
  auto m = current().first;
  if (!m->has_finished_at()) return std::nullopt;
  return toTime(m->finished_at());
}
std::string Operation::ID() const { return current().first->id(); }
std::shared_ptr<const google::protobuf::Message> Operation::ProgressData() const {
  return current().second->progressData;
}
std::shared_ptr<const pb::Operation> Operation::Raw() const { return current().first; }
std::shared_ptr<const google::protobuf::Message> Operation::Request() const { return current().second->request; }
HeaderMap Operation::RequestHeaders() const { return current().second->requestHeaders; }
std::shared_ptr<const google::protobuf::Message> Operation::Resource() const { return current().second->resource; }
std::string Operation::ResourceID() const { return current().first->resource_id(); }
std::optional<status::Status> Operation::Status() const {
  // One snapshot serves both the check and the read, so a Poll on another thread cannot change the
  // message in between.
  auto m = current().first;
  if (!m->has_status()) return std::nullopt;
  return operations::toStatus(m->status());
}
bool Operation::Successful() const {
  auto m = current().first;
  // Code 0 is OK. The presence check is needed because an unset status also reads as code 0, which
  // would make a running operation look successful.
  return m->has_status() && m->status().code() == 0;
}

Result<std::shared_ptr<Operation>> Operation::Poll(const Context& ctx, const pipeline::CallOptions& opts) {
  // A finished operation is not fetched again. shared_from_this needs the object to be owned by a
  // shared_ptr, as Wrap creates it.
  if (Done()) return shared_from_this();
  pb::GetOperationRequest req;
  req.set_id(ID());
  // No lock is held during the call, so accessors are not blocked while the request is under way.
  auto got = service_->Get(ctx, req, opts);
  if (!got) return errors::Wrap(got.error(), "can't get operation");
  auto parts = validateAndUnmarshal(**got);
  // After a failed call or an invalid answer the earlier message and parts stay in place.
  if (!parts) return parts.error();
  {
    // Both members change under one exclusive lock; otherwise current() could pair a new message
    // with old parts.
    std::unique_lock lock(mu_);
    proto_ = std::move(*got);
    parts_ = std::move(*parts);
  }
  return shared_from_this();
}

Result<std::shared_ptr<Operation>> Operation::Wait(const Context& ctx, const pipeline::CallOptions& opts) {
  return WaitWithTiming(ctx, opts, operations::WaitTiming{});
}

Result<std::shared_ptr<Operation>> Operation::WaitWithTiming(const Context& ctx, const pipeline::CallOptions& opts,
                                                             const operations::WaitTiming& timing) {
  // The shared pointer passed here keeps the operation alive for the whole wait.
  return operations::waitOperation(shared_from_this(), ctx, opts, timing,
                                   [](const std::shared_ptr<Operation>& o) { return NewError(o); });
}

Result<std::shared_ptr<Operation>> Wrap(std::shared_ptr<const pb::Operation> msg,
                                        std::shared_ptr<OperationServiceClient> service) {
  // Checked first because the message is dereferenced next. The service is not checked: it is
  // first used by Poll, and not at all once the operation is done.
  if (!msg) return errors::New("no operation");
  auto parts = validateAndUnmarshal(*msg);
  if (!parts) return parts.error();
  return std::make_shared<Operation>(std::move(service), std::move(msg), std::move(*parts));
}

tarvix::Error NewError(const std::shared_ptr<Operation>& op) {
  // An operation without a status is not successful either, so it gets an Error with code 0 and an
  // empty message.
  if (op->Successful()) return tarvix::Error();
  const auto st = op->Status();
  return tarvix::Error(
      std::make_shared<Error>(op, st ? static_cast<uint32_t>(st->code) : 0, st ? st->message : std::string()));
}

}  // namespace tarvix::alphaops
