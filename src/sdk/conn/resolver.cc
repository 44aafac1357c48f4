/*
 * Implements the resolvers that turn a service ID into an address, and the helpers that build and
 * wrap them. Wrapping resolvers ask their next one and pass its failure on unchanged; the leaves
 * answer from their own data or with UnknownServiceError. That error is what lets ResolversChain
 * tell "not mine" from a real failure and move on quietly.
 */
#include "sdk/conn/resolver.h"

#include <mutex>

#include "sdk/conn/registry.h"

namespace tarvix::conn {

Error NewUnknownServiceError(const ServiceID& id) { return Error(std::make_shared<UnknownServiceError>(id)); }

Result<Address> CachedResolver::Resolve(const Context& ctx, const ServiceID& id) const {
  {
    std::shared_lock lock(mu_);
    auto it = cache_.find(id);
    if (it != cache_.end()) return it->second;
  }
  logger_.Debug("resolving service address", {{"service", id}});
  auto address = next_->Resolve(ctx, id);
  if (!address) return address;
  logger_.Debug("service address is resolved", {{"address", *address}});
  // No lock is held while next_ works, so a slow answer doesn't block cached ones. Two callers
  // that miss together may both ask next_, and the last to finish sets the entry.
  std::unique_lock lock(mu_);
  cache_[id] = *address;
  return address;
}

Result<Address> TemplateExpander::Resolve(const Context& ctx, const ServiceID& id) const {
  auto address = next_->Resolve(ctx, id);
  if (!address) return address;
  std::string out = std::move(*address);
  // Keys are applied in the map's sorted order, so a later key also matches text that an earlier
  // replacement put in.
  for (const auto& [key, replacement] : substitutions_) {
    // An empty key is found at every position, so the loop below would not end.
    if (key.empty()) continue;
    // The search goes on after the inserted text, so a replacement that contains its own key, such
    // as "a" by "aa", is not expanded again.
    for (size_t pos = out.find(key); pos != std::string::npos; pos = out.find(key, pos + replacement.size())) {
      out.replace(pos, key.size(), replacement);
    }
  }
  return out;
}

Result<Address> ResolversChain::Resolve(const Context& ctx, const ServiceID& id) const {
  std::vector<Error> failures;
  for (const auto& member : members_) {
    auto address = member->Resolve(ctx, id);
    if (address) return address;
    const auto* unknown = errors::As<UnknownServiceError>(address.error());
    // An unknown service error about another ID counts as a failure, since it doesn't say that
    // this member lacks id.
    if (unknown && unknown->ID() == id) continue;
    failures.push_back(address.error());
  }
  if (!failures.empty()) return errors::Join(std::move(failures));
  return NewUnknownServiceError(id);
}

Result<std::string> conventionServiceName(const ServiceID& id) {
  std::vector<std::string_view> parts;
  std::string_view rest = id;
  // Cuts the ID at its dots: "tarvix.compute.v1.DiskService" gives four parts, and "compute" is
  // the answer if no name is registered. The parts are views into id, so the result is copied out.
  for (size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
    parts.push_back(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
  }
  parts.push_back(rest);
  if (parts.size() < 3 || parts[0] != "tarvix") return NewUnknownServiceError(id);
  if (auto name = APIServiceName(id)) return *name;
  return std::string(parts[1]);
}

Result<Address> ConventionResolver::Resolve(const Context&, const ServiceID& id) const {
  auto name = conventionServiceName(id);
  if (!name) return name.error();
  // The placeholder stays in the answer until a TemplateExpander with that key replaces it.
  return *name + ".{domain}";
}

Result<Address> SingleResolver::Resolve(const Context&, const ServiceID& id) const {
  if (id == id_) return address_;
  return NewUnknownServiceError(id);
}

Result<Address> PrefixResolver::Resolve(const Context&, const ServiceID& id) const {
  if (id.starts_with(prefix_)) return address_;
  return NewUnknownServiceError(id);
}

Result<Address> loggingResolver::Resolve(const Context& ctx, const ServiceID& id) const {
  auto address = next_->Resolve(ctx, id);
  if (!address) return address;
  // Skips building the attributes when no debug record would be written.
  if (logger_.Enabled(sdklog::Level::Debug)) {
    std::vector<sdklog::Attr> attrs = {
        {"service", id}, {"address", *address}, {"resolver_type", std::string(next_->Kind())}};
    for (auto& a : next_->LogAttributes(id, *address)) attrs.push_back(std::move(a));
    logger_.Debug("service address is resolved by resolver", std::move(attrs));
  }
  return address;
}

std::vector<std::shared_ptr<const Resolver>> flattenResolvers(const std::vector<std::shared_ptr<const Resolver>>& rs) {
  std::vector<std::shared_ptr<const Resolver>> out;
  for (const auto& r : rs) {
    if (const auto* chain = dynamic_cast<const ResolversChain*>(r.get())) {
      for (auto& m : flattenResolvers(chain->Members())) out.push_back(std::move(m));
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::shared_ptr<const Resolver> NewLoggingResolver(sdklog::Logger logger, std::shared_ptr<const Resolver> r) {
  if (const auto* logging = dynamic_cast<const loggingResolver*>(r.get())) {
    return std::make_shared<loggingResolver>(std::move(logger), logging->Next());
  }
  if (dynamic_cast<const ResolversChain*>(r.get())) {
    std::vector<std::shared_ptr<const Resolver>> wrapped;
    // The flattened list holds no chains, so the recursion goes one level deep, and members that
    // already log are re-made with this logger instead of logging twice.
    for (auto& m : flattenResolvers({r})) wrapped.push_back(NewLoggingResolver(logger, std::move(m)));
    return std::make_shared<ResolversChain>(std::move(wrapped));
  }
  return std::make_shared<loggingResolver>(std::move(logger), std::move(r));
}

std::shared_ptr<const Resolver> NewBasicResolver(std::string_view pattern, Address address) {
  if (pattern.ends_with('*')) {
    return std::make_shared<PrefixResolver>(std::string(pattern.substr(0, pattern.size() - 1)), std::move(address));
  }
  return std::make_shared<SingleResolver>(std::string(pattern), std::move(address));
}

}  // namespace tarvix::conn
