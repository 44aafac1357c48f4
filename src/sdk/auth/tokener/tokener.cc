/*
 * Looks for capabilities in a stack of providers by dynamic_cast, from the outermost inward,
 * moving on through Wrapper when the current one lacks what is asked for. Options use that walk to
 * configure a single provider and the type lookup repeats it for a label, while the budget lookup
 * asks only the provider it is given. The attempt number travels separately, as a value in the
 * Context.
 */
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth {
namespace {
const ContextKey<int> kAttemptKey;
}  // namespace

void ApplyOptions(BearerTokener* tokener, const TokenerOptions& opts) {
  for (const auto& opt : opts) {
    // Null entries in the list are skipped.
    if (opt) opt->apply(tokener);
  }
}

void applyToTokenerOrWrapped(BearerTokener* tokener, const std::function<bool(BearerTokener*)>& fn) {
  std::shared_ptr<BearerTokener> keep;  // keeps an unwrapped provider alive while it is visited
  while (tokener != nullptr) {
    if (fn(tokener)) return;
    const auto* wrapper = dynamic_cast<const Wrapper*>(tokener);
    if (wrapper == nullptr) return;
    keep = wrapper->Unwrap();
    tokener = keep.get();
  }
}

void LoggerOption::apply(BearerTokener* tokener) const {
  applyToTokenerOrWrapped(tokener, [this](BearerTokener* t) {
    auto* setter = dynamic_cast<LoggerSetter*>(t);
    if (setter == nullptr) return false;
    setter->SetLogger(Logger);
    return true;
  });
}

TokenerOption WithLogger(sdklog::Logger logger) { return std::make_shared<LoggerOption>(std::move(logger)); }

std::pair<std::string, bool> TypeOfTokener(const BearerTokener* tokener) {
  std::shared_ptr<BearerTokener> keep;
  while (tokener != nullptr) {
    if (const auto* typed = dynamic_cast<const TypedTokener*>(tokener)) return {typed->Type(), true};
    const auto* wrapper = dynamic_cast<const Wrapper*>(tokener);
    if (wrapper == nullptr) break;
    // keep must own the provider before the raw pointer is taken, since Unwrap may return its only
    // owner.
    keep = wrapper->Unwrap();
    tokener = keep.get();
  }
  return {"", false};
}

std::pair<std::chrono::nanoseconds, bool> WrappedAcquisitionBudget(const std::shared_ptr<BearerTokener>& wrapped) {
  if (const auto* provider = dynamic_cast<const AcquisitionBudgetProvider*>(wrapped.get())) {
    return provider->AcquisitionBudget();
  }
  return {std::chrono::nanoseconds::zero(), false};
}

Context ContextWithAttempt(const Context& ctx, int attempt) { return ctx.WithValue(kAttemptKey, attempt); }

int AttemptFromContext(const Context& ctx) {
  const int* attempt = ctx.Value(kAttemptKey);
  // 0 means that no attempt was recorded.
  return attempt == nullptr ? 0 : *attempt;
}

}  // namespace tarvix::auth
