// Test helpers: real operations over a scripted operation service.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/operations/operation.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"

namespace tarvix::operationwait::testing {

namespace pb = common::v1;

// Builds operation messages and a fake service so that tests run the real operation code without a
// network. The message builders feed the script of ScriptedService, and NewOperation joins a
// starting message to that service. Each later Get then plays the next scripted answer, so the
// script decides how the operation moves from running to finished.
inline std::shared_ptr<pb::Operation> RunningMessage(const std::string& id = "op-1",
                                                     const std::string& description = "Create instance") {
  auto m = std::make_shared<pb::Operation>();
  m->set_id(id);
  m->set_description(description);
  m->mutable_created_at()->set_seconds(1700000000);
  m->set_resource_id("computeinstance-e00abc");
  return m;
}

// Differs from a running message by its status and finish time, 100 seconds after creation. The
// status is set even for code 0, so success is a status that is present with code 0, not a missing
// one.
inline std::shared_ptr<pb::Operation> FinishedMessage(int code, const std::string& message,
                                                      const std::string& id = "op-1") {
  auto m = RunningMessage(id);
  m->mutable_status()->set_code(code);
  m->mutable_status()->set_message(message);
  m->mutable_finished_at()->set_seconds(1700000100);
  return m;
}

// Answers Get with the scripted results in order; the last one is repeated
// when the script runs out.
class ScriptedService : public operations::OperationServiceClient {
 public:
  explicit ScriptedService(std::deque<Result<std::shared_ptr<const pb::Operation>>> answers)
      : answers_(std::move(answers)) {}
  Result<std::shared_ptr<const pb::Operation>> Get(const Context&, const pb::GetOperationRequest&,
                                                   const pipeline::CallOptions&) override {
    // Get runs on the view's poll thread while a test may call Gets on its own, so both take the
    // lock.
    std::lock_guard<std::mutex> lock(mu_);
    ++gets_;
    // The script must hold at least one answer, since front() needs an element.
    auto a = answers_.front();
    // With {running, finished}, calls give running, finished, finished and so on.
    if (answers_.size() > 1) answers_.pop_front();
    return a;
  }
  Result<std::shared_ptr<pb::ListOperationsResponse>> List(const Context&, const pb::ListOperationsRequest&,
                                                           const pipeline::CallOptions&) override {
    return errors::New("not used");
  }
  int Gets() {
    std::lock_guard<std::mutex> lock(mu_);
    return gets_;
  }

 private:
  std::mutex mu_;
  std::deque<Result<std::shared_ptr<const pb::Operation>>> answers_;
  int gets_ = 0;
};

inline std::shared_ptr<operations::Operation> NewOperation(std::shared_ptr<const pb::Operation> msg,
                                                           std::shared_ptr<ScriptedService> service) {
  auto op = operations::New(std::move(msg), std::move(service));
  // The error is dropped here; a test that passes the null on to WaitWithProgress gets "operation
  // is nil".
  if (!op) return nullptr;
  return *op;
}

}  // namespace tarvix::operationwait::testing
