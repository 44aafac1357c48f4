/*
 * Checks both halves of gRPC logging: where a line goes and what text it is recorded with. The
 * routing test swaps the process-wide logger twice while it writes lines through gRPC's and
 * protobuf's own log calls, then looks in two recording handlers for what arrived. The text test
 * runs a table of messages through GRPCLogText and compares whole strings. Both add secrets to the
 * process-wide secrets::HeldSecrets() and leave them there, so each uses strings that the other's
 * expected texts don't contain.
 */
#include "sdk/conn/grpc_log.h"

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdk/logging/recording_handler_test.h"
#include "base/secrets/secret_registry.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"

namespace tarvix::conn {
namespace {

TEST(RouteGRPCLogs, GRPCsAndProtobufsLinesBecomeRecordsOfTheLatestLogger) {
  // Shaped like an access token but not added to HeldSecrets, so its signature can be hidden only
  // by the token's shape.
  const std::string token = std::string(tokensanitizer::kAccessTokenPrefix) + "body.signature";
  auto first = std::make_shared<sdklog::RecordingHandler>();
  auto second = std::make_shared<sdklog::RecordingHandler>();

  // gRPC logs nothing before it has set its verbosity, as it does when it
  // starts: errors and worse unless GRPC_VERBOSITY says otherwise.
  gpr_log_verbosity_init();
  ::testing::internal::CaptureStderr();
  RouteGRPCLogs(sdklog::Logger(first));
  // Names the line of the gpr_log call directly below, which grpc.source must show; anything put
  // between the two makes the check fail.
  const int line = __LINE__ + 1;
  gpr_log(GPR_ERROR, "Handshake failed with fatal error %s", "SSL_ERROR_SSL");
  gpr_log(GPR_ERROR, "HDR: authorization: Bearer %s", token.c_str());
  // Added after RouteGRPCLogs has run, so the test also covers a secret the process comes to hold
  // after the routing is set.
  secrets::HeldSecrets().Add("held-in-protobufs-line");
  const int protobufLine = __LINE__ + 1;
  GOOGLE_LOG(WARNING) << "protobuf's line with held-in-protobufs-line";
  RouteGRPCLogs(sdklog::Logger(second));
  gpr_log(GPR_ERROR, "for the second");
  // With an empty logger the next line must reach neither handler, nor fall back to standard
  // error.
  RouteGRPCLogs(sdklog::Logger());
  gpr_log(GPR_ERROR, "for nobody");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const auto handshake = first->Find("Handshake failed with fatal error SSL_ERROR_SSL");
  ASSERT_EQ(handshake.size(), 1u);
  EXPECT_EQ(handshake[0].level, sdklog::Level::Error);
  EXPECT_EQ(handshake[0].Value("grpc.source"), "grpc_log_test.cc:" + std::to_string(line));
  // The token's signature never reaches the record.
  EXPECT_EQ(first->Find("HDR: authorization: Bearer " + token).size(), 0u);
  // The line must still be recorded once, with prefix and body readable; without this check,
  // losing the line altogether would satisfy the one above.
  EXPECT_EQ(
      first->Find("HDR: authorization: Bearer " + std::string(tokensanitizer::kAccessTokenPrefix) + "body.**").size(),
      1u);
  const auto protobuf = first->Find("protobuf's line with **HIDDEN**");
  ASSERT_EQ(protobuf.size(), 1u);
  EXPECT_EQ(protobuf[0].level, sdklog::Level::Warn);
  EXPECT_EQ(protobuf[0].Value("protobuf.source"), "grpc_log_test.cc:" + std::to_string(protobufLine));
  EXPECT_EQ(first->Find("for the second").size(), 0u);
  EXPECT_EQ(second->Find("for the second").size(), 1u);
  EXPECT_EQ(first->Find("for nobody").size() + second->Find("for nobody").size(), 0u);
}

// The dumps are the shapes gRPC writes: metadata values of the api trace,
// the wire bytes of the tcp and secure_endpoint traces.
TEST(GRPCLogText, DropsByteDumpsAndHidesSecrets) {
  const std::string access = std::string(tokensanitizer::kAccessTokenPrefix);
  const std::string held = "held-secret-of-grpc-log-test";
  secrets::HeldSecrets().Add(held);
  // Not one word: the word rule alone shows what follows the "!".
  const std::string heldWords = "grpc!logSECRETONE";  // 67 72 70 63 21 6c 6f 67 53 45 43 52 45 54 4f 4e 45
  // The last case quotes this secret three times. Its 17 pairs and the quoted column after them go
  // as one dump of 17 bytes, while the copy in parentheses is hidden as a held secret.
  secrets::HeldSecrets().Add(heldWords);
  struct Case {
    const char* name;
    std::string message;
    std::string want;
  };
  // The cases mark the border between a dump and ordinary text. Four pairs in a row are replaced
  // without a column (DE AD BE EF), while the three in "fd 12 be" stay. A single pair is replaced
  // when its column follows, as in "21 '!'", but "12 'quoted text'" stays: one pair against eleven
  // characters. The count is that of the pairs, so the 13 characters of "Bearer tv1A.B" give 13
  // bytes.
  const Case cases[] = {
      {"metadata values",
       "ops[0]: SEND_INITIAL_METADATA\nkey=authorization value=42 65 61 72 65 72 20 74 76 31 41 2e 42 "
       "'Bearer tv1A.B'\nkey=te value=74 72 61 69 6c 65 72 73 'trailers'",
       "ops[0]: SEND_INITIAL_METADATA\nkey=authorization value=[13 bytes not logged]\n"
       "key=te value=[8 bytes not logged]"},
      {"wire bytes with a token joined to its neighbours",
       "READ 0x440f22a7800: 00 0a 29 74 76 31 41 2e 42 1a '..)tv1A.B.'", "READ 0x440f22a7800: [10 bytes not logged]"},
      {"a column that holds quotes", "WRITE DATA: 00 27 27 40 '.''@'", "WRITE DATA: [4 bytes not logged]"},
      {"one byte with its column", "WRITE 0x1: 21 '!'", "WRITE 0x1: [1 byte not logged]"},
      {"hex without a column", "value=de ad be ef 00", "value=[5 bytes not logged]"},
      {"upper-case hex", "value=DE AD BE EF", "value=[4 bytes not logged]"},
      {"a dump ends before two digits a word goes on from", "value=de ad be ef 4f5 00",
       "value=[4 bytes not logged] 4f5 00"},
      {"two dumps", "a=00 01 02 03, b=04 '.'", "a=[4 bytes not logged], b=[1 byte not logged]"},
      {"pointers, counters and short words stay",
       "TCP:0x58b74222180 call_cb 0x58b78160208 0x5614170b6de0:0x58b78160000 refs=3 flags=0x0001 fd 12 be",
       "TCP:0x58b74222180 call_cb 0x58b78160208 0x5614170b6de0:0x58b78160000 refs=3 flags=0x0001 fd 12 be"},
      {"two digits inside words and numbers stay", "at 2026-12-19 19:05:17 id=ab12 cd 34ef 56 78",
       "at 2026-12-19 19:05:17 id=ab12 cd 34ef 56 78"},
      {"a lone pair before a quote that is no column", "ops 12 'quoted text'", "ops 12 'quoted text'"},
      {"a token in text", "HTTP:1:HDR:CLI:authorization: Bearer " + access + "body.signature",
       "HTTP:1:HDR:CLI:authorization: Bearer " + access + "body.**"},
      {"a held secret joined to other text", "subject_token=." + held + ".&", "subject_token=.**HIDDEN**.&"},
      {"a held secret as hex", "digest 68656c642d7365637265742d6f662d677270632d6c6f672d74657374",
       "digest **HIDDEN**"},
      {"a held token that is not one word", "HTTP:1:HDR:CLI: authorization: Bearer " + heldWords,
       "HTTP:1:HDR:CLI: authorization: Bearer **HIDDEN**"},
      {"a held token in a dump and beside it",
       "value=67 72 70 63 21 6c 6f 67 53 45 43 52 45 54 4f 4e 45 '" + heldWords + "' (Bearer " + heldWords + ")",
       "value=[17 bytes not logged] (Bearer **HIDDEN**)"},
  };
  for (const Case& c : cases) EXPECT_EQ(GRPCLogText(c.message), c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::conn
