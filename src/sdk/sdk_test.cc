/*
 * Checks how an SDK is built and closed, without a server: a FakeReader stands in for the
 * configuration and each test sets its fields before New. The tests go from the failures of New,
 * with the order in which they are found, to the endpoint and IDs taken from the reader, and then
 * to the lifetime of the SDK up to its release. The user agent helpers are tested at the end on
 * plain strings. Most calls to New pass a MapEnv, so keepalive settings in the real environment
 * cannot change a result.
 */
#include "sdk/sdk.h"

#include <gtest/gtest.h>

#include "sdk/fake_reader_test.h"
#include "sdk/constants/constants.h"
#include "sdk/user_agent.h"
#include "sdk/logging/recording_handler_test.h"

namespace tarvix::sdk {
namespace {

using testing::FakeReader;

// The texts are compared in full, so the prefixes such as "load config: " are part of what callers
// can rely on.
TEST(SDKTest, NewFailures) {
  struct Case {
    std::string name;
    std::vector<Option> opts;
    env::MapEnv env;
    std::function<void(FakeReader&)> setup;
    std::string error;
  };
  // The row "option error before keepalive" has two faults at once and expects the timeout text,
  // which pins the order: options are checked before the environment is read.
  const std::vector<Case> cases = {
      {"zero timeout", {WithTimeout(Clock::duration::zero())}, {}, nullptr, "zero timeout provided"},
      {"negative timeout", {WithTimeout(-std::chrono::seconds(1))}, {}, nullptr, "negative timeout provided"},
      {"zero auth timeout", {WithAuthTimeout(Clock::duration::zero())}, {}, nullptr, "zero auth timeout provided"},
      {"negative auth timeout", {WithAuthTimeout(-std::chrono::seconds(1))}, {}, nullptr,
       "negative auth timeout provided"},
      {"option error before keepalive", {WithTimeout(Clock::duration::zero())},
       {{"TARVIX_GRPC_KEEPALIVE_TIME", "x"}}, nullptr, "zero timeout provided"},
      {"keepalive", {}, {{"TARVIX_GRPC_KEEPALIVE_TIME", "30s"}, {"TARVIX_GRPC_KEEPALIVE_TIMEOUT", "0"}}, nullptr,
       "TARVIX_GRPC_KEEPALIVE_TIMEOUT must be positive when keepalive is enabled"},
      {"load", {}, {}, [](FakeReader& r) { r.loadErr = errors::New("bad yaml"); }, "load config: bad yaml"},
      {"credentials", {}, {}, [](FakeReader& r) { r.credErr = errors::New("no key"); }, "get credentials: no key"},
      {"impersonation", {}, {}, [](FakeReader& r) { r.impersonateErr = errors::New("denied"); },
       "impersonate token: denied"},
  };
  for (const auto& c : cases) {
    auto reader = std::make_shared<FakeReader>();
    // Rows without a setup hold an empty std::function, and calling that would throw.
    if (c.setup) c.setup(*reader);
    std::vector<Option> opts = c.opts;
    // Added to a copy of the row's options, as the table is const and the reader is new for each
    // row.
    opts.push_back(WithConfigReader(reader));
    auto sdk = SDK::New(Context::Background(), opts, c.env);
    ASSERT_FALSE(sdk.ok()) << c.name;
    EXPECT_EQ(sdk.error().Message(), c.error) << c.name;
  }
}

TEST(SDKTest, EndpointAndIDsFromTheReader) {
  struct Case {
    std::string configured;
    std::string endpoint;
    bool warned;
  };
  // Any colon counts as a port being present: "api.example" becomes "api.example:443", while "::1"
  // stays as it is. An empty endpoint takes the default, gets the port in the same way and logs a
  // warning.
  const std::vector<Case> cases = {
      {"api.example", "api.example:443", false},
      {"api.example:8443", "api.example:8443", false},
      {"[::1]:8443", "[::1]:8443", false},
      {"::1", "::1", false},
      {"", std::string(constants::DefaultAPIEndpoint()) + ":443", true},
  };
  for (const auto& c : cases) {
    auto reader = std::make_shared<FakeReader>();
    reader->endpoint = c.configured;
    auto handler = std::make_shared<sdklog::RecordingHandler>();
    auto sdk = SDK::New(Context::Background(), {WithConfigReader(reader), WithLogHandler(handler)}, env::MapEnv{});
    ASSERT_TRUE(sdk.ok()) << c.configured << ": " << sdk.error().Message();
    EXPECT_EQ((*sdk)->Endpoint(), c.endpoint) << c.configured;
    EXPECT_EQ((*sdk)->ParentID(), "project-e00parent");
    EXPECT_EQ((*sdk)->TenantID(), "tenant-e00tenant");
    const auto warnings = handler->Find("missing profile's endpoint, using default");
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.configured;
    if (c.warned) {
      EXPECT_EQ(warnings[0].level, sdklog::Level::Warn);
      EXPECT_EQ(warnings[0].Value("profile"), "dev");
      // The warning names the default as it is defined, before ":443" is added, unlike Endpoint()
      // above.
      EXPECT_EQ(warnings[0].Value("endpoint"), constants::DefaultAPIEndpoint());
    }
    auto address = (*sdk)->Resolve(Context::Background(), "tarvix.compute.v1.InstanceService");
    ASSERT_TRUE(address.ok());
    // The service part of the ID becomes the first label of the host: with "api.example"
    // configured, the compute service resolves to "compute.api.example:443".
    EXPECT_EQ(*address, "compute." + c.endpoint) << c.configured;
    auto token = (*sdk)->BearerToken(Context::Background());
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token->Token, "tok");
    EXPECT_TRUE(reader->gotLogger);
  }
}

TEST(SDKTest, DeferredClientAfterNewAndCloseOnce) {
  auto reader = std::make_shared<FakeReader>();
  auto sdk = SDK::New(Context::Background(), {WithConfigReader(reader)}, env::MapEnv{});
  ASSERT_TRUE(sdk.ok());
  ASSERT_TRUE(reader->deferred);
  // The reader was given this function while the SDK was still being built; once New has returned
  // it hands out the same object, as a further owner.
  auto handed = reader->deferred();
  ASSERT_TRUE(handed.ok());
  EXPECT_EQ(handed->get(), sdk->get());

  EXPECT_FALSE((*sdk)->Context().Done());
  // Nothing needs to listen on this port: gRPC channels connect lazily, so dialing succeeds
  // without a peer.
  ASSERT_TRUE((*sdk)->Dial(Context::Background(), "127.0.0.1:1").ok());
  EXPECT_FALSE((*sdk)->Close());
  EXPECT_TRUE((*sdk)->Context().Done());
  EXPECT_FALSE((*sdk)->Close());
  // The same address was dialed before Close, so this also shows that a closed dialer does not
  // hand out its earlier connection.
  EXPECT_EQ((*sdk)->Dial(Context::Background(), "127.0.0.1:1").error().Message(), "dialer is closed");

  // Both owners must let go before the SDK is destroyed. The error that follows shows that the
  // reader's function does not keep the SDK alive by itself.
  handed->reset();
  sdk->reset();
  EXPECT_EQ(reader->deferred().error().Message(), "SDK is not initialized");
}

TEST(SDKTest, UserAgent) {
  const std::string own = sdkUserAgent();
  EXPECT_TRUE(own.starts_with("tarvix-corekit (")) << own;
  EXPECT_TRUE(own.ends_with(")")) << own;
  EXPECT_EQ(userAgent(""), own);
  EXPECT_EQ(userAgent("tarvix-cli/1.2.3 (agent)"), "tarvix-cli/1.2.3 (agent) " + own);
  struct Case {
    std::string version;
    std::string release;
  };
  // The release is the second word of the version text, whatever follows it: "clang 16.0.6 (Debian
  // 1:16.0.6-15)" gives "16.0.6". A single word such as "gcc" gives an empty string.
  const std::vector<Case> cases = {
      {"gcc 12.2.0", "12.2.0"},
      {"clang 16.0.6 (Debian 1:16.0.6-15)", "16.0.6"},
      {"go 1.22.1 X:rangefunc", "1.22.1"},
      {"gcc", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toolchainRelease(c.version), c.release) << c.version;
}

}  // namespace
}  // namespace tarvix::sdk
