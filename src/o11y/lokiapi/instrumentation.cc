/*
 * Supplies the default instrumentation, whose counters, durations and spans do nothing, so the
 * client can make the same calls whether or not anything is recorded.
 */
#include "o11y/lokiapi/instrumentation.h"

namespace tarvix::lokiapi {
namespace {

class NoopSpan : public Span {
 public:
  void RecordError(const errors::Error&) override {}
  void SetErrorStatus(std::string_view) override {}
  void End() override {}
};

class Noop : public Instrumentation {
 public:
  void AddRequest(const Context&, const OperationAttributes&) override {}
  void AddError(const Context&, const OperationAttributes&) override {}
  void RecordDuration(const Context&, double, const OperationAttributes&) override {}
  std::pair<Context, std::unique_ptr<Span>> StartSpan(const Context& ctx, std::string_view,
                                                      const OperationAttributes&) override {
    // The context passes through unchanged; the span is a real object, so no null check is needed.
    return {ctx, std::make_unique<NoopSpan>()};
  }
};

}  // namespace

std::shared_ptr<Instrumentation> NoopInstrumentation() {
  // One stateless instance, built at the first call, serves all callers.
  static const std::shared_ptr<Instrumentation> noop = std::make_shared<Noop>();
  return noop;
}

}  // namespace tarvix::lokiapi
