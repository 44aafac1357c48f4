#include "sdk/auth/tokener/basic_tokeners.h"

#include "base/text/quote.h"
#include "sdk/auth/tokener/token_display.h"

namespace tarvix::auth {
namespace {
const char* const kNoWrapped = "instrumented bearer tokener has no wrapped tokener";
}  // namespace

Result<auth::BearerToken> StaticBearerToken::BearerToken(const Context&) { return auth::BearerToken{token_, {}}; }

tarvix::Error StaticBearerToken::HandleError(const Context&, const auth::BearerToken&, const tarvix::Error& err) {
  return err;
}

std::string StaticBearerToken::String() const { return "StaticBearerToken(token=" + SanitizedToken(token_) + ")"; }

LogGroup StaticBearerToken::LogValue() const {
  return {{"type", "StaticBearerToken"}, {"token", SanitizedToken(token_)}};
}

Result<auth::BearerToken> InstrumentedBearerTokener::BearerToken(const Context& ctx) {
  if (!tokener_) return errors::New(kNoWrapped);
  const auto start = std::chrono::steady_clock::now();
  auto token = tokener_->BearerToken(ctx);
  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  if (!token.ok()) {
    metrics_.tokenAcquireError(ctx, this, took, 0);
  } else {
    metrics_.tokenAcquireSuccess(ctx, this, took, 0, *token, std::chrono::system_clock::now());
  }
  return token;
}

tarvix::Error InstrumentedBearerTokener::HandleError(const Context& ctx, const auth::BearerToken& token,
                                                     const tarvix::Error& err) {
  if (!tokener_) return err ? err : errors::New(kNoWrapped);
  return tokener_->HandleError(ctx, token, err);
}

void InstrumentedBearerTokener::SetMetrics(std::shared_ptr<Metrics> metrics) {
  metrics_.Store(metrics);
  if (auto* setter = dynamic_cast<MetricsSetter*>(tokener_.get())) setter->SetMetrics(metrics);
}

std::string InstrumentedBearerTokener::String() const {
  return "InstrumentedBearerTokener(" + DisplayText(tokener_.get()) + ")";
}

LogGroup InstrumentedBearerTokener::LogValue() const {
  LogGroup group = {{"type", "InstrumentedBearerTokener"}};
  AppendObject(group, "tokener", tokener_.get());
  return group;
}

std::shared_ptr<InstrumentedBearerTokener> NewInstrumentedBearerTokener(std::shared_ptr<BearerTokener> tokener) {
  return std::make_shared<InstrumentedBearerTokener>(std::move(tokener));
}

std::shared_ptr<InstrumentedBearerTokener> NewStaticTokener(std::string token, const TokenerOptions& opts) {
  auto tokener = NewInstrumentedBearerTokener(std::make_shared<StaticBearerToken>(std::move(token)));
  ApplyOptions(tokener.get(), opts);
  return tokener;
}

std::string NameWrapper::Type() const {
  if (!typ_.empty()) return typ_;
  auto [type, ok] = TypeOfTokener(tokener_.get());
  return ok ? type : "custom";
}

void NameWrapper::SetMetrics(std::shared_ptr<Metrics> metrics) {
  if (auto* setter = dynamic_cast<MetricsSetter*>(tokener_.get())) setter->SetMetrics(std::move(metrics));
}

std::string NameWrapper::String() const {
  return "NameWrapper(name=" + text::Quote(name_) + ", type=" + text::Quote(Type()) +
         ", tokener=" + DisplayText(tokener_.get()) + ")";
}

LogGroup NameWrapper::LogValue() const {
  LogGroup group = {{"type", "NameWrapper"}, {"name", name_}, {"tokener_type", Type()}};
  AppendObject(group, "tokener", tokener_.get());
  return group;
}

std::shared_ptr<NameWrapper> NewTypedNameWrapper(std::string name, std::string typ,
                                                 std::shared_ptr<BearerTokener> tokener) {
  return std::make_shared<NameWrapper>(std::move(name), std::move(typ), std::move(tokener));
}

}  // namespace tarvix::auth
