// What the SDK's call path relies on in the gRPC library, shown against the
// fake cloud: a generic unary call over TLS, TLS without certificate
// verification (the "no-tls-verify" override), trusting a CA through the
// gRPC roots setting, and where a server's response metadata arrives.
// docs/grpc-notes.md explains the findings.
#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/fs/atomic_write.h"
#include "base/fs/testing_tempdir.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"
#include "testing/fakecloud/client.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/process/process.h"

namespace tarvix::fakecloud {
namespace {

namespace w = tarvix::fakecloudtest::v1;

const std::string kPing = "/tarvix.fakecloudtest.v1.WidgetService/Ping";

std::unique_ptr<FakeCloud> StartFake(const Options& options = {}) {
  auto started = FakeCloud::Start(options);
  EXPECT_TRUE(started.ok()) << started.error().Message();
  if (!started.ok()) return nullptr;
  std::unique_ptr<FakeCloud> fake = std::move(started).value();
  fake->SetHandler(kPing, [](const google::protobuf::Message& request, google::protobuf::Message& response) {
    static_cast<w::PingResponse&>(response).set_text("pong " + static_cast<const w::PingRequest&>(request).text());
    return grpc::Status::OK;
  });
  return fake;
}

// TLS that accepts any server certificate. All three settings are needed:
// without a verifier of its own the default one still checks the host name
// during the handshake, and without check_call_host(false) every call fails
// its per-call host check.
std::shared_ptr<grpc::ChannelCredentials> NoTLSVerify(bool noopVerifier, bool noCallHostCheck) {
  grpc::experimental::TlsChannelCredentialsOptions options;
  options.set_verify_server_certs(false);
  if (noopVerifier) {
    options.set_certificate_verifier(std::make_shared<grpc::experimental::NoOpCertificateVerifier>());
  }
  if (noCallHostCheck) options.set_check_call_host(false);
  return grpc::experimental::TlsCredentials(options);
}

std::shared_ptr<grpc::ChannelCredentials> TrustCA(const FakeCloud& fake) {
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = fake.CACertPEM();
  return grpc::SslCredentials(ssl);
}

UnaryReply Ping(const std::shared_ptr<grpc::Channel>& channel, const std::string& text) {
  w::PingRequest request;
  request.set_text(text);
  return CallUnary(channel, kPing, request, {.timeout = std::chrono::milliseconds(10000)});
}

TEST(GrpcProof, GenericUnaryCallOverTLS) {
  std::unique_ptr<FakeCloud> fake = StartFake();
  ASSERT_NE(fake, nullptr);
  for (const std::string& target : {fake->Address(), "localhost:" + std::to_string(fake->Port())}) {
    auto channel = grpc::CreateChannel(target, TrustCA(*fake));
    // Two calls on one channel, each with a fresh context.
    for (const std::string& text : {"one", "two"}) {
      UnaryReply reply = Ping(channel, text);
      ASSERT_TRUE(reply.status.ok()) << target << ": " << reply.status.error_message();
      w::PingResponse response;
      ASSERT_TRUE(response.ParseFromString(reply.response)) << target;
      EXPECT_EQ(response.text(), "pong " + text) << target;
    }
  }
  EXPECT_EQ(fake->CallsTo(kPing).size(), 4u);
}

TEST(GrpcProof, CertificateChecks) {
  std::unique_ptr<FakeCloud> named = StartFake();
  // A certificate for another name only, under another unknown CA.
  std::unique_ptr<FakeCloud> misnamed = StartFake({.pki = {.dnsNames = {"elsewhere.invalid"}, .ipAddresses = {}}});
  std::unique_ptr<FakeCloud> plaintext = StartFake({.tls = false});
  ASSERT_TRUE(named && misnamed && plaintext);

  struct Case {
    std::string name;
    FakeCloud* server;
    std::function<std::shared_ptr<grpc::ChannelCredentials>()> credentials;
    grpc::StatusCode code;
  };
  const std::vector<Case> cases = {
      {"trusted CA", named.get(), [&] { return TrustCA(*named); }, grpc::StatusCode::OK},
      {"trusted CA, wrong name", misnamed.get(), [&] { return TrustCA(*misnamed); }, grpc::StatusCode::UNAVAILABLE},
      {"system roots only", named.get(), [] { return grpc::SslCredentials({}); }, grpc::StatusCode::UNAVAILABLE},
      {"no verification, unknown CA", named.get(), [] { return NoTLSVerify(true, true); }, grpc::StatusCode::OK},
      {"no verification, unknown CA, wrong name", misnamed.get(), [] { return NoTLSVerify(true, true); },
       grpc::StatusCode::OK},
      {"verification off alone still checks the name", misnamed.get(), [] { return NoTLSVerify(false, false); },
       grpc::StatusCode::UNAVAILABLE},
      {"no-op verifier alone fails the call host check", misnamed.get(), [] { return NoTLSVerify(true, false); },
       grpc::StatusCode::UNAUTHENTICATED},
      {"plaintext", plaintext.get(), [] { return grpc::InsecureChannelCredentials(); }, grpc::StatusCode::OK},
      {"TLS to a plaintext server", plaintext.get(), [] { return NoTLSVerify(true, true); },
       grpc::StatusCode::UNAVAILABLE},
  };
  for (const Case& c : cases) {
    auto channel = grpc::CreateChannel(c.server->Address(), c.credentials());
    UnaryReply reply = Ping(channel, c.name);
    EXPECT_EQ(reply.status.error_code(), c.code) << c.name << ": " << reply.status.error_message();
  }
}

TEST(GrpcProof, WhereResponseMetadataArrives) {
  std::unique_ptr<FakeCloud> fake = StartFake();
  ASSERT_NE(fake, nullptr);
  auto channel = NewChannel(*fake);

  struct Case {
    std::string name;
    Fault fault;
    grpc::StatusCode code;
    // Where "x-request-id" is found.
    bool initial;
    bool trailing;
  };
  const MetadataList ids = {{"x-request-id", "req-1"}, {"x-trace-id", "trace-1"}};
  const std::vector<Case> cases = {
      {"success", {.initialMetadata = ids}, grpc::StatusCode::OK, true, false},
      {"failure after headers", {.code = grpc::StatusCode::NOT_FOUND, .initialMetadata = ids},
       grpc::StatusCode::NOT_FOUND, true, false},
      {"failure, trailers only",
       {.code = grpc::StatusCode::NOT_FOUND, .initialMetadata = ids, .trailersOnly = true},
       grpc::StatusCode::NOT_FOUND, false, true},
      {"failure, the server sets it as a trailer", {.code = grpc::StatusCode::INTERNAL, .trailingMetadata = ids},
       grpc::StatusCode::INTERNAL, false, true},
  };
  for (const Case& c : cases) {
    fake->ClearFaults();
    fake->InjectFault(kPing, c.fault);
    UnaryReply reply = Ping(channel, c.name);
    EXPECT_EQ(reply.status.error_code(), c.code) << c.name;
    EXPECT_EQ(reply.Initial("x-request-id"), c.initial ? "req-1" : "") << c.name;
    EXPECT_EQ(reply.Trailing("x-request-id"), c.trailing ? "req-1" : "") << c.name;
    EXPECT_EQ(reply.Initial("x-trace-id"), c.initial ? "trace-1" : "") << c.name;
  }
}

// Run in a child process by the test below: the default roots are read once
// per process, on the first TLS channel that needs them.
TEST(GrpcRootsSetting, ChildTrustsRootsFile) {
  const char* address = std::getenv("TARVIX_PROOF_FAKE_ADDRESS");
  if (address == nullptr) GTEST_SKIP() << "runs as a child of GrpcProof.RootsSettingTrustsTheCA";
  auto channel = grpc::CreateChannel(address, grpc::SslCredentials({}));
  UnaryReply reply = Ping(channel, "child");
  EXPECT_TRUE(reply.status.ok()) << reply.status.error_message();
}

TEST(GrpcProof, RootsSettingTrustsTheCA) {
  std::unique_ptr<FakeCloud> fake = StartFake();
  ASSERT_NE(fake, nullptr);
  fs::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string caFile = dir / "ca.pem";
  ASSERT_FALSE(fs::WriteFileAtomic(caFile, fake->CACertPEM(), 0644));

  // The first entry of a name wins, so any setting already there goes.
  std::vector<std::string> env =
      testing::EnvironmentWithout({"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=", "TARVIX_PROOF_FAKE_ADDRESS="});
  env.push_back("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + caFile);
  env.push_back("TARVIX_PROOF_FAKE_ADDRESS=" + fake->Address());
  EXPECT_EQ(testing::RunTestsInChild("GrpcRootsSetting.ChildTrustsRootsFile", env, {"--gtest_brief=1"}), 0);
  EXPECT_EQ(fake->CallsTo(kPing).size(), 1u);
}

}  // namespace
}  // namespace tarvix::fakecloud
