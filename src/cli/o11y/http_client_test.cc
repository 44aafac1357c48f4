/*
 * Tests the logging HTTP client against a canned inner client, and the error helper against a real
 * header container. Each client test sets the canned answer, sends one request through the
 * fixture, then checks what the inner client saw and the text that was logged.
 */
#include "cli/o11y/http_client.h"

#include <gtest/gtest.h>

#include "base/http/canned_client_testing.h"
#include "base/log/text_handler.h"
#include "cli/headers/container.h"
#include "cli/useragent/useragent.h"

namespace tarvix::o11y {
namespace {

using http::testing::CannedClient;

// The client is declared last because members are initialized in order and it is built from the
// two above it. The debug level is needed, as finished requests are logged at debug.
struct Fixture {
  std::shared_ptr<CannedClient> next = std::make_shared<CannedClient>();
  std::shared_ptr<io::StringWriter> log = std::make_shared<io::StringWriter>();
  HTTPClient client{next, std::make_shared<log::Logger>(std::make_shared<log::TextHandler>(log, log::Level::kDebug))};

  Result<http::Response> get(const std::string& url) {
    http::Request req;
    req.url = url;
    // Both headers are bait: the first must be replaced, the second must not turn up in the log.
    req.headers.Set("User-Agent", "someone-else/1.0");
    req.headers.Set("Authorization", "secret-token");
    return client.Do(Context::Background(), req);
  }
};

TEST(HTTPClientTest, StampsTheUserAgentAndLogsEachRequest) {
  Fixture f;
  http::Response answer;
  answer.status = 500;
  answer.headers.Set("Content-Length", "12");
  f.next->answer = answer;
  auto got = f.get("http://127.0.0.1:1/projects/p/loki/api/v1/labels?start=1");
  ASSERT_TRUE(got.ok()) << "any status is an answer";
  EXPECT_EQ(got->status, 500);
  ASSERT_EQ(f.next->seen.size(), 1u);
  // Comparing the whole list shows that the caller's value was replaced, not joined by a second
  // one.
  EXPECT_EQ(f.next->seen[0].headers.Values("User-Agent"), std::vector<std::string>{cli::UserAgent().first});

  const std::string line = f.log->str();
  EXPECT_NE(line.find("level=DEBUG msg=\"http request finished\" url=\"http://127.0.0.1:1/projects/p/loki/api/v1/"
                      "labels?start=1\" method=GET duration="),
            std::string::npos)
      << line;
  // The line break in the pattern pins content_length as the last field of the record.
  EXPECT_NE(line.find(" code=500 content_length=12\n"), std::string::npos) << line;
  EXPECT_EQ(line.find("secret-token"), std::string::npos);

  // Emptied so that the next search can match only the second request's record.
  f.log->clear();
  f.next->answer = http::Response{};
  ASSERT_TRUE(f.get("http://h/x").ok());
  EXPECT_NE(f.log->str().find(" content_length=-1"), std::string::npos) << "no declared length";
}

TEST(HTTPClientTest, FailuresAreLoggedAsErrors) {
  Fixture f;
  f.next->answer = errors::New("context deadline exceeded");
  auto got = f.get("http://h/x");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "context deadline exceeded");
  const std::string line = f.log->str();
  EXPECT_NE(line.find("level=ERROR msg=\"http request failed\" url=http://h/x method=GET duration="), std::string::npos)
      << line;
  EXPECT_NE(line.find(" error=\"context deadline exceeded\""), std::string::npos) << line;
  // A failed call has no response, hence no status to log.
  EXPECT_EQ(line.find("code="), std::string::npos) << line;
}

TEST(ErrorInfoToErrorTest, RecordsTheTraceID) {
  auto container = std::make_shared<headers::Container>();
  Context ctx = headers::ContextWithContainer(Context::Background(), container);
  Error err = ErrorInfoToError(ctx, "boom", "t-1");
  EXPECT_EQ(err.Message(), "boom");
  auto records = container->GetHeaders();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].TraceID, "t-1");
  EXPECT_EQ(records[0].RequestID, "");

  EXPECT_EQ(ErrorInfoToError(ctx, "", "").Message(), "");
  EXPECT_TRUE(ErrorInfoToError(ctx, "", "")) << "an empty message is still an error";
  // Still one record: the two calls above had an empty trace ID.
  EXPECT_EQ(container->GetHeaders().size(), 1u) << "no trace ID, no record";
  // Without a container in the context the message must still come through.
  EXPECT_EQ(ErrorInfoToError(Context::Background(), "boom", "t-2").Message(), "boom");
}

}  // namespace
}  // namespace tarvix::o11y
