/*
 * Keeps the per-call records behind one mutex and carries the shared container in the context
 * under a single key, so holders of that context append to the same lists.
 */
#include "cli/headers/container.h"

namespace tarvix::headers {
namespace {
const ContextKey<std::shared_ptr<Container>> kContainerKey;
}  // namespace

void Container::AddHeaders(Headers h) {
  std::lock_guard lock(mu_);
  headers_.push_back(std::move(h));
}

void Container::AddTrailers(Trailers t) {
  std::lock_guard lock(mu_);
  trailers_.push_back(std::move(t));
}

std::vector<Headers> Container::GetHeaders() const {
  std::lock_guard lock(mu_);
  // The copy is made before the lock is released.
  return headers_;
}

std::vector<Trailers> Container::GetTrailers() const {
  std::lock_guard lock(mu_);
  return trailers_;
}

Context ContextWithContainer(const Context& ctx, std::shared_ptr<Container> container) {
  return ctx.WithValue(kContainerKey, std::move(container));
}

std::shared_ptr<Container> ContainerFromContext(const Context& ctx) {
  // Value returns a pointer to the stored shared_ptr, null when there is no entry.
  const auto* stored = ctx.Value(kContainerKey);
  return stored ? *stored : nullptr;
}

}  // namespace tarvix::headers
