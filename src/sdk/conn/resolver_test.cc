/*
 * Checks how a service ID becomes the address to connect to, from single resolvers up to the full
 * stack that sdkChain builds. A lookup in that stack enters the cache, goes on to the template
 * expander and the logging wrapper, and ends in a chain that tries the overrides before the
 * convention. The table tests send IDs through the whole stack and compare the final address,
 * while the later tests take one layer each and use a counting fake or a recording log handler to
 * see what happened inside.
 */
#include "sdk/conn/resolver.h"

#include <gtest/gtest.h>

#include <atomic>

#include "sdk/conn/registry.h"
#include "sdk/logging/recording_handler_test.h"

namespace tarvix::conn {
namespace {

// A few rows of the address registry, as the service packages register them.
void registerSome() {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"tarvix.compute.v1.InstanceService", "compute"},
      {"tarvix.compute.v2.MaintenanceService", "compute"},
      {"tarvix.iam.v1.ProjectService", "cpl.iam"},
      {"tarvix.iam.v1.TokenExchangeService", "tokens.iam"},
      {"tarvix.ai.v1.JobService", "apps.msp"},
      {"tarvix.billing.v1alpha1.OneTimeExportService", "api.billing-report-exporter.billing-data-plane"},
      {"tarvix.msp.postgresql.v1alpha1.ClusterService", "postgresql.msp"},
      {"tarvix.storage.v1.TransferService", "transfer.storage"},
      {"tarvix.storage.v1alpha1.TransferService", "transfer.storage"},
      {"tarvix.kms.v1.SymmetricCryptoService", "dpl.kms"},
  };
  // No registry object is passed in, so the rows outlive this call. Tests that don't call
  // registerSome should use IDs whose result doesn't depend on these rows.
  for (const auto& [id, name] : rows) RegisterAPIServiceName(id, name);
}

// The resolution the SDK assembles for endpoint E, with the given overrides.
std::shared_ptr<const Resolver> sdkChain(std::vector<std::shared_ptr<const Resolver>> overrides,
                                         const std::string& endpoint = "api.example:443") {
  // Last, so that the convention answers only for IDs no override has taken. The vector is a
  // by-value copy, which leaves the caller's list as it was.
  overrides.push_back(std::make_shared<ConventionResolver>());
  std::shared_ptr<const Resolver> r =
      NewLoggingResolver(sdklog::Logger(), std::make_shared<ResolversChain>(flattenResolvers(overrides)));
  // The convention is given no endpoint, so the endpoint in its addresses comes from this map.
  // Overrides pass through it too: "mirror.{domain}" becomes "mirror.api.example:443".
  r = std::make_shared<TemplateExpander>(std::map<std::string, std::string>{{"{domain}", endpoint}}, r);
  // Outermost, so a cached answer is already expanded.
  return std::make_shared<CachedResolver>(sdklog::Logger(), r);
}

// A registered name replaces the area taken from the ID: tarvix.iam.v1.ProjectService gives
// "cpl.iam", not "iam". An unregistered ID still resolves by its second part, so newarea gives
// "newarea.api.example:443". An ID that stops at the area, or starts with something other than
// "tarvix.", is an error.
TEST(ResolverTest, ConventionAndRegistry) {
  registerSome();
  struct Case {
    std::string id;
    std::string address;  // empty: an error
    // Compared only when address is empty; beside an address it is just a note, as in the newarea
    // row.
    std::string error;
  };
  const std::vector<Case> cases = {
      {"tarvix.compute.v1.InstanceService", "compute.api.example:443", ""},
      {"tarvix.compute.v2.MaintenanceService", "compute.api.example:443", ""},
      {"tarvix.iam.v1.ProjectService", "cpl.iam.api.example:443", ""},
      {"tarvix.iam.v1.TokenExchangeService", "tokens.iam.api.example:443", ""},
      {"tarvix.ai.v1.JobService", "apps.msp.api.example:443", ""},
      {"tarvix.billing.v1alpha1.OneTimeExportService",
       "api.billing-report-exporter.billing-data-plane.api.example:443", ""},
      {"tarvix.msp.postgresql.v1alpha1.ClusterService", "postgresql.msp.api.example:443", ""},
      {"tarvix.storage.v1alpha1.TransferService", "transfer.storage.api.example:443", ""},
      {"tarvix.kms.v1.SymmetricCryptoService", "dpl.kms.api.example:443", ""},
      {"tarvix.newarea.v1.ThingService", "newarea.api.example:443", "unregistered: its area"},
      {"tarvix.compute.v1.UnregisteredService", "compute.api.example:443", ""},
      {"tarvix.compute", "", "unknown service tarvix.compute"},
      {"other.compute.v1.InstanceService", "", "unknown service other.compute.v1.InstanceService"},
  };
  const auto r = sdkChain({});
  for (const auto& c : cases) {
    auto got = r->Resolve(Context::Background(), c.id);
    if (c.address.empty()) {
      ASSERT_FALSE(got.ok()) << c.id;
      EXPECT_EQ(got.error().Message(), c.error) << c.id;
    } else {
      ASSERT_TRUE(got.ok()) << c.id << ": " << got.error().Message();
      EXPECT_EQ(*got, c.address) << c.id;
    }
  }
}

// Position decides, not how specific a pattern is: the same two overrides send InstanceService to
// a:1 with the exact one first and to b:2 with the prefix first.
TEST(ResolverTest, OverridesComeFirstInTheirOrder) {
  struct Case {
    std::string name;
    std::vector<std::shared_ptr<const Resolver>> overrides;
    std::string id;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"star sends everything", {NewBasicResolver("*", "127.0.0.1:5")}, "tarvix.iam.v1.ProjectService",
       "127.0.0.1:5"},
      {"star also takes foreign IDs", {NewBasicResolver("*", "127.0.0.1:5")}, "other.Service", "127.0.0.1:5"},
      {"exact before prefix",
       {NewBasicResolver("tarvix.compute.v1.InstanceService", "a:1"), NewBasicResolver("tarvix.compute.*", "b:2")},
       "tarvix.compute.v1.InstanceService", "a:1"},
      {"prefix before exact",
       {NewBasicResolver("tarvix.compute.*", "b:2"), NewBasicResolver("tarvix.compute.v1.InstanceService", "a:1")},
       "tarvix.compute.v1.InstanceService", "b:2"},
      {"unmatched override falls to the convention", {NewBasicResolver("tarvix.vpc.*", "b:2")},
       "tarvix.compute.v1.DiskService", "compute.api.example:443"},
      {"override address is expanded", {NewBasicResolver("tarvix.compute.*", "mirror.{domain}")},
       "tarvix.compute.v1.DiskService", "mirror.api.example:443"},
      {"nested chains are flattened",
       {std::make_shared<ResolversChain>(std::vector<std::shared_ptr<const Resolver>>{
           NewBasicResolver("tarvix.dns.*", "d:1")})},
       "tarvix.dns.v1.ZoneService", "d:1"},
  };
  for (const auto& c : cases) {
    // A new stack for each case, since InstanceService appears twice with different expected
    // addresses and a shared cache could return the earlier one.
    auto got = sdkChain(c.overrides)->Resolve(Context::Background(), c.id);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.address) << c.name;
  }
}

// Counts the resolutions that reach it; fails the first `failures` ones.
class countingResolver : public Resolver {
 public:
  explicit countingResolver(int failures) : failures_(failures) {}
  Result<Address> Resolve(const Context&, const ServiceID& id) const override {
    // fetch_add returns the count before this call, so with failures_ = 1 call 0 fails and call 1
    // succeeds. Failed calls are counted too.
    if (calls_.fetch_add(1) < failures_) return errors::New("resolver down");
    return Address("x:1");
  }
  std::string_view Kind() const override { return "countingResolver"; }
  int Calls() const { return calls_.load(); }

 private:
  int failures_;
  // Mutable because Resolve is const and still has to count.
  mutable std::atomic<int> calls_{0};
};

TEST(ResolverTest, CacheKeepsSuccessesOnly) {
  auto inner = std::make_shared<countingResolver>(1);
  CachedResolver cached(sdklog::Logger(), inner);
  EXPECT_FALSE(cached.Resolve(Context::Background(), "tarvix.a.v1.S").ok());
  EXPECT_TRUE(cached.Resolve(Context::Background(), "tarvix.a.v1.S").ok());
  EXPECT_TRUE(cached.Resolve(Context::Background(), "tarvix.a.v1.S").ok());
  // Of three lookups, the first fails and the second succeeds, both reaching inner; the third is
  // served from the cache.
  EXPECT_EQ(inner->Calls(), 2) << "the failure is asked again, the success is not";
}

TEST(ResolverTest, ChainJoinsRealFailures) {
  // The chain goes on after a failure, so both failing resolvers are asked. The one between them
  // merely doesn't match tarvix.y, and that adds no line to the joined message.
  ResolversChain chain({std::make_shared<countingResolver>(10), NewBasicResolver("tarvix.x.*", "x:1"),
                        std::make_shared<countingResolver>(10)});
  auto got = chain.Resolve(Context::Background(), "tarvix.y.v1.S");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "resolver down\nresolver down");
  // With no real failure to join, the chain reports the ID as unknown.
  EXPECT_EQ(ResolversChain({}).Resolve(Context::Background(), "tarvix.y.v1.S").error().Message(),
            "unknown service tarvix.y.v1.S");
}

TEST(ResolverTest, LoggingNamesTheResolverOnce) {
  auto handler = std::make_shared<sdklog::RecordingHandler>();
  sdklog::Logger logger(handler);
  // Wrapped twice on purpose: a resolver that already logs must not produce a second record for
  // the same lookup.
  auto wrapped = NewLoggingResolver(logger, NewLoggingResolver(logger, NewBasicResolver("tarvix.*", "p:1")));
  ASSERT_TRUE(wrapped->Resolve(Context::Background(), "tarvix.a.v1.S").ok());
  const auto records = handler->Find("service address is resolved by resolver");
  // ASSERT rather than EXPECT, because the lines below index records[0].
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Value("resolver_type"), "PrefixResolver");
  EXPECT_EQ(records[0].Value("route"), "override");
  // The pattern "tarvix.*" is logged without its star.
  EXPECT_EQ(records[0].Value("resolver_prefix"), "tarvix.");
  EXPECT_EQ(records[0].Value("address"), "p:1");
}

}  // namespace
}  // namespace tarvix::conn
