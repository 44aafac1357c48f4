// The capabilities a token provider (BearerTokener) may offer beside its
// tokens. Providers are stacked by wrapping; a capability is found by walking
// down the stack through Wrapper::Unwrap, and a construction option
// configures the first provider of the stack that takes it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/context/context.h"
#include "sdk/auth/bearer_token.h"
#include "sdk/logging/logger.h"

namespace tarvix::auth {

class Metrics;

// Has a name (the key under which a file cache keeps its tokens).
class Named {
 public:
  virtual ~Named() = default;
  virtual std::string Name() const = 0;
};

// A BearerTokener with a name.
class NamedTokener : public BearerTokener, public Named {};

// Has a short label of its kind, used in metrics and logs.
class TypedTokener {
 public:
  virtual ~TypedTokener() = default;
  virtual std::string Type() const = 0;
};

// Wraps another provider.
class Wrapper {
 public:
  virtual ~Wrapper() = default;
  virtual std::shared_ptr<BearerTokener> Unwrap() const = 0;
};

// Has a background loop that runs until ctx ends.
class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual tarvix::Error Run(const Context& ctx) = 0;
};

// Knows how long one acquisition may take; false when it has no opinion.
class AcquisitionBudgetProvider {
 public:
  virtual ~AcquisitionBudgetProvider() = default;
  virtual std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const = 0;
};

class LoggerSetter {
 public:
  virtual ~LoggerSetter() = default;
  virtual void SetLogger(sdklog::Logger logger) = 0;
};

class MetricsSetter {
 public:
  virtual ~MetricsSetter() = default;
  // A null sink installs the discarding one.
  virtual void SetMetrics(std::shared_ptr<Metrics> metrics) = 0;
};

// A construction option: configures the provider it is applied to or one of
// the providers below it.
class Option {
 public:
  virtual ~Option() = default;
  virtual void apply(BearerTokener* tokener) const = 0;
};
using TokenerOption = std::shared_ptr<const Option>;
using TokenerOptions = std::vector<TokenerOption>;

// Applies each option in order.
void ApplyOptions(BearerTokener* tokener, const TokenerOptions& opts);

// Applies fn to tokener and then to each wrapped provider, inward, until fn
// returns true or the stack ends.
void applyToTokenerOrWrapped(BearerTokener* tokener, const std::function<bool(BearerTokener*)>& fn);

// Gives the logger to the outermost provider of the stack that takes one.
class LoggerOption : public Option {
 public:
  explicit LoggerOption(sdklog::Logger logger) : Logger(std::move(logger)) {}
  void apply(BearerTokener* tokener) const override;
  sdklog::Logger Logger;
};
TokenerOption WithLogger(sdklog::Logger logger);

// The label of the first typed provider down the stack; (empty, false) when
// there is none.
std::pair<std::string, bool> TypeOfTokener(const BearerTokener* tokener);

// The budget of the wrapped provider when it offers one, else (0, false).
std::pair<std::chrono::nanoseconds, bool> WrappedAcquisitionBudget(const std::shared_ptr<BearerTokener>& wrapped);

// The attempt number a cached provider records in the context of an
// acquisition (read by the metrics helpers).
Context ContextWithAttempt(const Context& ctx, int attempt);
int AttemptFromContext(const Context& ctx);

}  // namespace tarvix::auth
