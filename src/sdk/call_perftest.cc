// One unary call through the SDK's whole call path against the loopback fake
// cloud over verified TLS: on a reused connection, on a new connection each
// time (new SDK, new TLS handshake), and a bare generic gRPC call on a reused
// channel for comparison. Prints the figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "base/fs/atomic_write.h"
#include "base/fs/testing_tempdir.h"
#include "sdk/fake_reader_test.h"
#include "sdk/pipeline/retry.h"
#include "sdk/services/client.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"
#include "testing/fakecloud/client.h"
#include "testing/fakecloud/fakecloud.h"

namespace {

namespace w = tarvix::fakecloudtest::v1;
using tarvix::Context;

const std::string kService = "tarvix.fakecloudtest.v1.WidgetService";
const std::string kPing = "/" + kService + "/Ping";

tarvix::fakecloud::FakeCloud* fake = nullptr;

std::shared_ptr<tarvix::sdk::SDK> newSDK() {
  auto overrides = tarvix::conn::ParseResolverAndDialOptions("*=" + fake->Address());
  auto sdk = tarvix::sdk::SDK::New(Context::Background(),
                                   {tarvix::sdk::WithConfigReader(std::make_shared<tarvix::sdk::testing::FakeReader>()),
                                    tarvix::sdk::WithResolvers({overrides->resolver})});
  if (!sdk.ok()) {
    std::fprintf(stderr, "new SDK: %s\n", sdk.error().Message().c_str());
    std::exit(1);
  }
  return *sdk;
}

void ping(benchmark::State& state, const tarvix::services::ServiceClient& client) {
  w::PingRequest req;
  req.set_text("x");
  auto reply = client.Invoke<w::PingRequest, w::PingResponse>(Context::Background(), kPing, req);
  if (!reply.ok()) state.SkipWithError(reply.error().Message().c_str());
}

void BM_SDKCallReusedConnection(benchmark::State& state) {
  auto sdk = newSDK();
  tarvix::services::ServiceClient client(sdk, kService);
  ping(state, client);  // connect once before measuring
  for (auto _ : state) ping(state, client);
}
BENCHMARK(BM_SDKCallReusedConnection)->Unit(benchmark::kMicrosecond);

void BM_SDKCallNewConnection(benchmark::State& state) {
  for (auto _ : state) {
    auto sdk = newSDK();
    tarvix::services::ServiceClient client(sdk, kService);
    ping(state, client);
    state.PauseTiming();
    (void)sdk->Close();
    sdk.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SDKCallNewConnection)->Unit(benchmark::kMicrosecond);

void BM_BareGenericCallReusedChannel(benchmark::State& state) {
  auto channel = tarvix::fakecloud::NewChannel(*fake);
  w::PingRequest req;
  req.set_text("x");
  tarvix::fakecloud::CallUnary(channel, kPing, req);
  for (auto _ : state) {
    auto reply = tarvix::fakecloud::CallUnary(channel, kPing, req);
    if (!reply.status.ok()) state.SkipWithError(reply.status.error_message().c_str());
  }
}
BENCHMARK(BM_BareGenericCallReusedChannel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  auto started = tarvix::fakecloud::FakeCloud::Start();
  if (!started.ok()) {
    std::fprintf(stderr, "start the fake cloud: %s\n", started.error().Message().c_str());
    return 1;
  }
  fake = started->get();
  fake->SetHandler(kPing, [](const google::protobuf::Message& request, google::protobuf::Message& response) {
    static_cast<w::PingResponse&>(response).set_text(static_cast<const w::PingRequest&>(request).text());
    return grpc::Status::OK;
  });
  // The SDK verifies the fake's certificate against the default roots, which
  // gRPC reads once, from this setting, on the first TLS connection.
  tarvix::fs::testing::TempDir dir;
  const std::string ca = dir / "ca.pem";
  if (tarvix::Error err = tarvix::fs::WriteFileAtomic(ca, fake->CACertPEM(), 0644)) {
    std::fprintf(stderr, "write CA: %s\n", err.Message().c_str());
    return 1;
  }
  ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", ca.c_str(), 1);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fake->Shutdown();
  return 0;
}
