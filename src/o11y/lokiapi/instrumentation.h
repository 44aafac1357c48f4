// What the log API client records about each operation: a request counter,
// an error counter, a duration histogram and a client span. The client
// talks to this small interface; the default records nothing.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace tarvix::lokiapi {

// The attributes of an operation: "oas.operation" (the operation id),
// "http.request.method" and "http.route" (the path template).
struct OperationAttributes {
  std::string_view Operation;
  std::string_view Method;
  std::string_view Route;
};

class Span {
 public:
  virtual ~Span() = default;
  virtual void RecordError(const errors::Error& err) = 0;
  // Marks the span failed; the description is the stage that failed.
  virtual void SetErrorStatus(std::string_view description) = 0;
  virtual void End() = 0;
};

class Instrumentation {
 public:
  virtual ~Instrumentation() = default;
  virtual void AddRequest(const Context& ctx, const OperationAttributes& attrs) = 0;
  virtual void AddError(const Context& ctx, const OperationAttributes& attrs) = 0;
  virtual void RecordDuration(const Context& ctx, double milliseconds, const OperationAttributes& attrs) = 0;
  // Starts a client span named name as a child of ctx; the operation goes
  // on in the returned context.
  virtual std::pair<Context, std::unique_ptr<Span>> StartSpan(const Context& ctx, std::string_view name,
                                                              const OperationAttributes& attrs) = 0;
};

// Records nothing.
std::shared_ptr<Instrumentation> NoopInstrumentation();

}  // namespace tarvix::lokiapi
