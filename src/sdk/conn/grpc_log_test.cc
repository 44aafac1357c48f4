#include "sdk/conn/grpc_log.h"

#include <grpc/support/log.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdk/logging/recording_handler_test.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"

namespace tarvix::conn {
namespace {

TEST(RouteGRPCLogs, GRPCsLinesBecomeRecordsOfTheLatestLogger) {
  const std::string token = std::string(tokensanitizer::kAccessTokenPrefix) + "body.signature";
  auto first = std::make_shared<sdklog::RecordingHandler>();
  auto second = std::make_shared<sdklog::RecordingHandler>();

  // gRPC logs nothing before it has set its verbosity, as it does when it
  // starts: errors and worse unless GRPC_VERBOSITY says otherwise.
  gpr_log_verbosity_init();
  ::testing::internal::CaptureStderr();
  RouteGRPCLogs(sdklog::Logger(first));
  const int line = __LINE__ + 1;
  gpr_log(GPR_ERROR, "Handshake failed with fatal error %s", "SSL_ERROR_SSL");
  gpr_log(GPR_ERROR, "HDR: authorization: Bearer %s", token.c_str());
  RouteGRPCLogs(sdklog::Logger(second));
  gpr_log(GPR_ERROR, "for the second");
  RouteGRPCLogs(sdklog::Logger());
  gpr_log(GPR_ERROR, "for nobody");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const auto handshake = first->Find("Handshake failed with fatal error SSL_ERROR_SSL");
  ASSERT_EQ(handshake.size(), 1u);
  EXPECT_EQ(handshake[0].level, sdklog::Level::Error);
  EXPECT_EQ(handshake[0].Value("grpc.source"), "grpc_log_test.cc:" + std::to_string(line));
  // The token's signature never reaches the record.
  EXPECT_EQ(first->Find("HDR: authorization: Bearer " + token).size(), 0u);
  EXPECT_EQ(
      first->Find("HDR: authorization: Bearer " + std::string(tokensanitizer::kAccessTokenPrefix) + "body.**").size(),
      1u);
  EXPECT_EQ(first->Find("for the second").size(), 0u);
  EXPECT_EQ(second->Find("for the second").size(), 1u);
  EXPECT_EQ(first->Find("for nobody").size() + second->Find("for nobody").size(), 0u);
}

}  // namespace
}  // namespace tarvix::conn
