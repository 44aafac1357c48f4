// The small building blocks of provider stacks: a fixed token, a wrapper that
// reports acquisitions, and a wrapper that gives a stack a name and a type.
#pragma once

#include <memory>
#include <string>

#include "sdk/auth/tokener/log_value.h"
#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth {

// A token given as text (the environment's token): never fails, cannot be
// renewed, so an authentication failure stands.
class StaticBearerToken : public BearerTokener, public TypedTokener, public LogValuer, public Stringer {
 public:
  explicit StaticBearerToken(std::string token) : token_(std::move(token)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override;
  std::string Type() const override { return "static"; }
  // "StaticBearerToken(token=<sanitised>)"
  std::string String() const override;
  LogGroup LogValue() const override;

 private:
  std::string token_;
};

// Reports each acquisition of the wrapped provider to its sink.
class InstrumentedBearerTokener : public BearerTokener,
                                  public Wrapper,
                                  public AcquisitionBudgetProvider,
                                  public MetricsSetter,
                                  public LogValuer,
                                  public Stringer {
 public:
  explicit InstrumentedBearerTokener(std::shared_ptr<BearerTokener> tokener) : tokener_(std::move(tokener)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override;
  std::shared_ptr<BearerTokener> Unwrap() const override { return tokener_; }
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override {
    return WrappedAcquisitionBudget(tokener_);
  }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override;
  std::string String() const override;
  LogGroup LogValue() const override;

 private:
  std::shared_ptr<BearerTokener> tokener_;
  AtomicMetrics metrics_;
};

std::shared_ptr<InstrumentedBearerTokener> NewInstrumentedBearerTokener(std::shared_ptr<BearerTokener> tokener);

// The static token, instrumented, with the options applied in order.
std::shared_ptr<InstrumentedBearerTokener> NewStaticTokener(std::string token, const TokenerOptions& opts = {});

// Gives a stack a name (the key of its tokens in the cache file) and a type.
class NameWrapper : public NamedTokener,
                    public TypedTokener,
                    public Wrapper,
                    public AcquisitionBudgetProvider,
                    public MetricsSetter,
                    public LogValuer,
                    public Stringer {
 public:
  NameWrapper(std::string name, std::string typ, std::shared_ptr<BearerTokener> tokener)
      : name_(std::move(name)), typ_(std::move(typ)), tokener_(std::move(tokener)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override { return tokener_->BearerToken(ctx); }
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override {
    return tokener_->HandleError(ctx, token, err);
  }
  std::string Name() const override { return name_; }
  // typ, else the type of the stack below, else "custom".
  std::string Type() const override;
  std::shared_ptr<BearerTokener> Unwrap() const override { return tokener_; }
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override {
    return WrappedAcquisitionBudget(tokener_);
  }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override;
  std::string String() const override;
  LogGroup LogValue() const override;

 private:
  std::string name_;
  std::string typ_;
  std::shared_ptr<BearerTokener> tokener_;
};

std::shared_ptr<NameWrapper> NewTypedNameWrapper(std::string name, std::string typ,
                                                 std::shared_ptr<BearerTokener> tokener);

}  // namespace tarvix::auth
