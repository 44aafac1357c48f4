/*
 * Runs RoundTripper over a canned client and checks what it leaves in the container and in the
 * log. The helpers base64 and warnings build header values in the form parseWarnings reads, so a
 * test can state its warnings as plain summaries. Covered are an answer with good and broken
 * warnings, a failed request, an answer without headers, and the errors of parseWarnings.
 */
#include "cli/http/round_tripper.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "base/http/canned_client_testing.h"
#include "base/log/text_handler.h"
#include "cli/headers/container.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::clihttp {
namespace {

using http::testing::CannedClient;

std::string base64(const std::string& bytes) {
  // Base64 writes four characters for every started group of three bytes, and EVP_EncodeBlock adds
  // a NUL, hence the + 1: 4 bytes need 4 * 2 + 1 = 9.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned length does not count the NUL, so this cuts it off.
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string warnings(const std::vector<std::string>& summaries) {
  common::v1::Warnings w;
  for (const auto& s : summaries) w.add_warnings()->set_summary_fallback(s);
  return base64(w.SerializeAsString());
}

TEST(RoundTripperTest, RecordsIDsAndWarningsOfAnswers) {
  auto next = std::make_shared<CannedClient>();
  http::Response resp;
  resp.status = 503;
  // Written in mixed case while Do asks for "x-request-id", so the test also relies on header
  // lookup ignoring case.
  resp.headers.Add("X-Request-Id", "req-1");
  resp.headers.Add("x-trace-id", "trace-1");
  resp.headers.Add("X-Tarvix-Warnings-Bin", warnings({"w1", "w2"}));
  // Placed between two good values to show that the loop goes on after a failure and still reaches
  // "w3".
  resp.headers.Add("X-Tarvix-Warnings-Bin", "not base64!");
  resp.headers.Add("X-Tarvix-Warnings-Bin", warnings({"w3"}));
  next->answer = resp;
  auto out = std::make_shared<io::StringWriter>();
  log::Logger logger(std::make_shared<log::TextHandler>(out, log::Level::kDebug));
  RoundTripper rt(next, logger);

  auto container = std::make_shared<headers::Container>();
  Context ctx = headers::ContextWithContainer(Context::Background(), container);
  http::Request req;
  req.url = "https://logs.example/x";
  req.headers.Set("Authorization", "secret-token");
  auto got = rt.Do(ctx, req);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->status, 503) << "the answer passes unchanged";

  auto records = container->GetHeaders();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].RequestID, "req-1");
  EXPECT_EQ(records[0].TraceID, "trace-1");
  EXPECT_EQ(records[0].TraceURL, "");
  auto trailers = container->GetTrailers();
  ASSERT_EQ(trailers.size(), 1u);
  ASSERT_TRUE(trailers[0].Warnings);
  // Two warnings from the first value and one from the third, merged in header order, which puts
  // "w3" at index 2.
  ASSERT_EQ(trailers[0].Warnings->warnings_size(), 3);
  EXPECT_EQ(trailers[0].Warnings->warnings(2).summary_fallback(), "w3");

  const std::string log = out->str();
  // One search for the whole text also fixes the order of the attributes.
  EXPECT_NE(log.find("msg=\"got headers from the service\" x-request-id=req-1 x-trace-id=trace-1"), std::string::npos)
      << log;
  EXPECT_NE(log.find("msg=\"failed to parse warnings\" error=\"decode: "), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-token"), std::string::npos) << "request headers are never logged";
}

TEST(RoundTripperTest, NothingRecordedWithoutAnAnswer) {
  auto next = std::make_shared<CannedClient>();
  next->answer = errors::New("connection refused");
  RoundTripper rt(next, log::Logger::Discard());
  auto container = std::make_shared<headers::Container>();
  // The same container serves the second request below, so its single trailer there also shows
  // that this failed request added none.
  auto got = rt.Do(headers::ContextWithContainer(Context::Background(), container), http::Request{});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "connection refused");
  EXPECT_TRUE(container->GetHeaders().empty());

  // An answer without warnings records absent warnings.
  next->answer = http::Response{};
  ASSERT_TRUE(rt.Do(headers::ContextWithContainer(Context::Background(), container), http::Request{}).ok());
  ASSERT_EQ(container->GetTrailers().size(), 1u);
  EXPECT_FALSE(container->GetTrailers()[0].Warnings);
}

TEST(ParseWarningsTest, Errors) {
  // Only the prefix is compared, as the rest of the message comes from the Base64 decoder.
  EXPECT_EQ(parseWarnings("abc").error().Message().rfind("decode: ", 0), 0u);
  // Valid Base64 around bytes that are no message: each 0xff announces a further byte of the field
  // tag, and the data ends before the tag does. Decoding therefore succeeds and parsing fails.
  EXPECT_EQ(parseWarnings(base64("\xff\xff\xff")).error().Message(), "unmarshal: invalid wire format");
  auto empty = parseWarnings("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace tarvix::clihttp
