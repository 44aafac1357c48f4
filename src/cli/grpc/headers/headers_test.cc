/*
 * Checks the request metadata and the response recording against a fake transport. Calls go
 * through a real interceptor into FakeCall's invoker, which notes the outgoing metadata, fills the
 * capture sinks and returns a preset error. The recording test then reads the shared container and
 * the text log, while the metadata tests look at what was sent or at the context itself. Container
 * records follow call order, so the indexes in the assertions depend on the order of the calls.
 */
#include "cli/grpc/headers/headers.h"

#include <gtest/gtest.h>

#include "base/io/io.h"
#include "base/log/text_handler.h"
#include "cli/headers/container.h"
#include "cli/headers/trace.h"
#include "sdk/metadata/metadata.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::headers {
namespace {

using google::protobuf::Message;

// An invoker that answers with the given header and trailer metadata and
// remembers the outgoing metadata it was called with.
struct FakeCall {
  // header and trailer are set beforehand as the answer; sent is filled by the call.
  metadata::MD header, trailer, sent;
  // Left unset, this is the null error, so the call succeeds.
  Error result;
  pipeline::UnaryInvoker invoker() {
    // The lambda holds this, so the FakeCall has to outlive the invoker it hands out.
    return [this](const Context& ctx, const std::string&, const Message&, Message&, const pipeline::CallOptions& opts) {
      sent = metadata::OutgoingFromContext(ctx);
      // The sinks are filled before returning, because the interceptor reads them right after the
      // call.
      for (auto* sink : opts.headerSinks) *sink = header;
      for (auto* sink : opts.trailerSinks) *sink = trailer;
      return result;
    };
  }
};

std::string warningsBytes(const std::string& summary) {
  common::v1::Warnings w;
  w.add_warnings()->set_summary(summary);
  return w.SerializeAsString();
}

TEST(IncomingHeadersTest, RecordsEveryCallIncludingFailures) {
  auto container = std::make_shared<Container>();
  // The container goes in first, so that ContextWithTraceID can record the new trace ID in it.
  // That accounts for the first header entry checked below.
  Context ctx = ContextWithTraceID(ContextWithContainer(Context::Background(), container));
  auto logOut = std::make_shared<io::StringWriter>();
  // Debug level lets the Info lines checked at the end through.
  log::Logger logger(std::make_shared<log::TextHandler>(logOut, log::Level::kDebug));
  auto interceptor = IncomingHeadersUnaryClientInterceptor(logger);
  common::v1::GetOperationRequest req;
  // The reply's type does not matter here, since the fake never writes to it.
  common::v1::GetOperationRequest reply;

  // Without any metadata the call must still add an empty header record and a null Warnings.
  FakeCall bare;
  ASSERT_FALSE(interceptor(ctx, "/m", req, reply, {}, bare.invoker()));

  FakeCall failing;
  failing.header = {{"x-request-id", {"r2"}}, {"x-trace-id", {"t2"}}, {"x-trace-ui", {"https://trace/t2"}}};
  // The undecodable value comes first, which shows that decoding goes on to the good one after it.
  failing.trailer = {{kWarningsTrailer, {"\xff\xff not a message", warningsBytes("good")}}};
  failing.result = errors::New("call failed");
  Error err = interceptor(ctx, "/m", req, reply, {}, failing.invoker());
  EXPECT_EQ(err.Message(), "call failed");

  FakeCall onlyBad;
  // With nothing decodable, the outcome must differ from that of the bare call: an empty list, not
  // null.
  onlyBad.trailer = {{kWarningsTrailer, {"\xff"}}};
  ASSERT_FALSE(interceptor(ctx, "/m", req, reply, {}, onlyBad.invoker()));

  auto records = container->GetHeaders();
  // The trace ID's own entry plus three calls makes 4; the trailers below have just the 3.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_FALSE(records[0].TraceID.empty()) << "the invocation's own trace ID comes first";
  EXPECT_EQ(records[1].RequestID, "");
  EXPECT_EQ(records[2].RequestID, "r2");
  EXPECT_EQ(records[2].TraceURL, "https://trace/t2");
  auto trailers = container->GetTrailers();
  ASSERT_EQ(trailers.size(), 3u);
  EXPECT_EQ(trailers[0].Warnings, nullptr);
  ASSERT_NE(trailers[1].Warnings, nullptr);
  ASSERT_EQ(trailers[1].Warnings->warnings_size(), 1);
  EXPECT_EQ(trailers[1].Warnings->warnings(0).summary(), "good");
  ASSERT_NE(trailers[2].Warnings, nullptr) << "undecodable values still give an empty list";
  EXPECT_EQ(trailers[2].Warnings->warnings_size(), 0);

  std::string log = logOut->str();
  EXPECT_NE(log.find("msg=\"did not receive headers from the service\""), std::string::npos) << log;
  EXPECT_NE(log.find("msg=\"got headers from the service\" x-request-id=r2"), std::string::npos) << log;
  EXPECT_NE(log.find("level=ERROR msg=\"failed to unmarshal trailers\""), std::string::npos) << log;
}

TEST(RequestMetadataTest, KeysAreAddedWithoutDroppingOthers) {
  // Each step builds on the context of the one before, and the empty path must leave the earlier
  // command in place.
  Context ctx = ContextWithTraceparent(ContextWithTraceID(Context::Background()));
  ctx = ContextWithCLICommand(ctx, "compute.instance.get");
  ctx = ContextWithCLICommand(ctx, "");
  FakeCall call;
  common::v1::GetOperationRequest req, reply;
  ASSERT_FALSE(RegionRoutingFailoverUnaryClientInterceptor()(ctx, "/m", req, reply, {}, call.invoker()));
  // Presence is checked by count first, as operator[] would insert an empty entry for a missing
  // key.
  ASSERT_EQ(call.sent.count("traceparent"), 1u);
  auto trace = TraceIDFromContext(ctx);
  ASSERT_TRUE(trace);
  EXPECT_EQ(call.sent["traceparent"], (std::vector<std::string>{trace->Traceparent()}));
  EXPECT_EQ(call.sent["x-tarvix-cli-command"], (std::vector<std::string>{"compute.instance.get"}));
  EXPECT_EQ(call.sent["x-region-routing-failover"], (std::vector<std::string>{"allow"}));
}

TEST(RequestMetadataTest, FreshnessOnlyForTheFirstPage) {
  common::v1::ListOperationsRequest first;
  Context ctx = ContextWithListAggregatedFreshness(Context::Background(), "api.testing.example", first);
  auto md = metadata::OutgoingFromContext(ctx);
  ASSERT_EQ(md.count(kListAggregatedFreshnessHeader), 1u);
  const std::string& value = md[kListAggregatedFreshnessHeader].front();
  // rfind limited to position 0 is a starts-with check. The commas on both sides of the later
  // names show that each is a whole item with another after it.
  EXPECT_EQ(value.rfind("beta,", 0), 0u) << value;
  EXPECT_NE(value.find(",omega,"), std::string::npos) << value;
  EXPECT_NE(value.find(",gamma,"), std::string::npos) << value;

  common::v1::ListOperationsRequest later;
  // Any non-empty token means a later page, so no metadata may be added.
  later.set_page_token("next");
  EXPECT_EQ(metadata::OutgoingFromContext(ContextWithListAggregatedFreshness(Context::Background(), "", later)).size(), 0u);
  // This covers the other way out: the request has no page_token field to read.
  common::v1::GetOperationRequest noToken;
  EXPECT_EQ(metadata::OutgoingFromContext(ContextWithListAggregatedFreshness(Context::Background(), "", noToken)).size(), 0u);
}

}  // namespace
}  // namespace tarvix::headers
