// Service address resolution: a chain of small resolvers turns a ServiceID
// into an Address. User overrides come first, then the convention that
// derives the address from the service's registered address name and the API
// endpoint; the endpoint is substituted into the result, which is cached.
#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/conn/address.h"
#include "sdk/logging/logger.h"

namespace tarvix::conn {

class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual Result<Address> Resolve(const Context& ctx, const ServiceID& id) const = 0;
  // The kind of resolver, for logs.
  virtual std::string_view Kind() const = 0;
  // Extra attributes a resolver adds to the "resolved by resolver" record.
  virtual std::vector<sdklog::Attr> LogAttributes(const ServiceID& id, const Address& address) const { return {}; }
};

// The resolver knows no address for ID: "unknown service <ID>".
class UnknownServiceError : public errors::ErrorImpl {
 public:
  explicit UnknownServiceError(ServiceID id) : id_(std::move(id)) {}
  std::string Message() const override { return "unknown service " + id_; }
  const ServiceID& ID() const { return id_; }

 private:
  ServiceID id_;
};

Error NewUnknownServiceError(const ServiceID& id);

// Remembers every successful answer of next for the life of the resolver;
// failures are not remembered.
class CachedResolver : public Resolver {
 public:
  CachedResolver(sdklog::Logger logger, std::shared_ptr<const Resolver> next)
      : logger_(std::move(logger)), next_(std::move(next)) {}
  Result<Address> Resolve(const Context& ctx, const ServiceID& id) const override;
  std::string_view Kind() const override { return "CachedResolver"; }

 private:
  sdklog::Logger logger_;
  std::shared_ptr<const Resolver> next_;
  mutable std::shared_mutex mu_;
  mutable std::unordered_map<ServiceID, Address> cache_;
};

// Replaces every occurrence of each key of substitutions in next's answer.
class TemplateExpander : public Resolver {
 public:
  TemplateExpander(std::map<std::string, std::string> substitutions, std::shared_ptr<const Resolver> next)
      : substitutions_(std::move(substitutions)), next_(std::move(next)) {}
  Result<Address> Resolve(const Context& ctx, const ServiceID& id) const override;
  std::string_view Kind() const override { return "TemplateExpander"; }

 private:
  std::map<std::string, std::string> substitutions_;
  std::shared_ptr<const Resolver> next_;
};

// Asks its members in order; the first success wins. A member's "unknown
// service" for the same ID is passed over silently; other failures are
// joined and returned when no member knows the ID.
class ResolversChain : public Resolver {
 public:
  explicit ResolversChain(std::vector<std::shared_ptr<const Resolver>> members) : members_(std::move(members)) {}
  Result<Address> Resolve(const Context& ctx, const ServiceID& id) const override;
  std::string_view Kind() const override { return "ResolversChain"; }
  const std::vector<std::shared_ptr<const Resolver>>& Members() const { return members_; }

 private:
  std::vector<std::shared_ptr<const Resolver>> members_;
};

// The registered address name of a product service, or its area, followed
// by ".{domain}".
class ConventionResolver : public Resolver {
 public:
  Result<Address> Resolve(const Context& ctx, const ServiceID& id) const override;
  std::string_view Kind() const override { return "ConventionResolver"; }
  std::vector<sdklog::Attr> LogAttributes(const ServiceID&, const Address&) const override {
    return {{"route", "gateway"}};
  }
};

// address for exactly id.
class SingleResolver : public Resolver {
 public:
  SingleResolver(ServiceID id, Address address) : id_(std::move(id)), address_(std::move(address)) {}
  Result<Address> Resolve(const Context& ctx, const ServiceID& id) const override;
  std::string_view Kind() const override { return "SingleResolver"; }
  std::vector<sdklog::Attr> LogAttributes(const ServiceID&, const Address&) const override {
    return {{"route", "override"}};
  }

 private:
  ServiceID id_;
  Address address_;
};

// address for every ID that begins with prefix (an empty prefix: all).
class PrefixResolver : public Resolver {
 public:
  PrefixResolver(std::string prefix, Address address) : prefix_(std::move(prefix)), address_(std::move(address)) {}
  Result<Address> Resolve(const Context& ctx, const ServiceID& id) const override;
  std::string_view Kind() const override { return "PrefixResolver"; }
  std::vector<sdklog::Attr> LogAttributes(const ServiceID&, const Address&) const override {
    return {{"route", "override"}, {"resolver_prefix", prefix_}};
  }

 private:
  std::string prefix_;
  Address address_;
};

// Logs every answer of next at debug level.
class loggingResolver : public Resolver {
 public:
  loggingResolver(sdklog::Logger logger, std::shared_ptr<const Resolver> next)
      : logger_(std::move(logger)), next_(std::move(next)) {}
  Result<Address> Resolve(const Context& ctx, const ServiceID& id) const override;
  std::string_view Kind() const override { return "loggingResolver"; }
  const std::shared_ptr<const Resolver>& Next() const { return next_; }

 private:
  sdklog::Logger logger_;
  std::shared_ptr<const Resolver> next_;
};

// Wraps r in logging once: a logging resolver is re-made around its own
// inner resolver, and a chain becomes a flat chain of wrapped members.
std::shared_ptr<const Resolver> NewLoggingResolver(sdklog::Logger logger, std::shared_ptr<const Resolver> r);

// A PrefixResolver for a pattern ending in "*" (without the "*"), else a
// SingleResolver.
std::shared_ptr<const Resolver> NewBasicResolver(std::string_view pattern, Address address);

// Flattens nested chains into one list of members, in order.
std::vector<std::shared_ptr<const Resolver>> flattenResolvers(const std::vector<std::shared_ptr<const Resolver>>& rs);

// The address name of a product service ("tarvix.<area>.…"): its registered
// name, else its area. Any other ID is an UnknownServiceError.
Result<std::string> conventionServiceName(const ServiceID& id);

}  // namespace tarvix::conn
