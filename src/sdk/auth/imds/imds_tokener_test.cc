/*
 * Runs IMDSTokenizer against FakeMetadata, a loopback HTTP server that plays a script of replies
 * and counts the requests, and against a canned client where no request may go out. Tests shorten
 * the backoff to a millisecond to get through retries quickly, or stretch it to an hour so that
 * only a cancellation can end the wait.
 */
#include "sdk/auth/imds/imds_tokener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "base/http/canned_client_testing.h"
#include "sdk/auth/tokener/testing.h"
#include "testing/logfake/loopback_server.h"

namespace tarvix::auth::imds_tokener_test {
namespace {

const Context bg = Context::Background();

struct Reply {
  int status;
  std::string body;
};

// A metadata service that answers from a script (the last reply repeats).
class FakeMetadata {
 public:
  explicit FakeMetadata(std::vector<Reply> replies) : replies_(std::move(replies)) {
    server_.server().Get("/v1/iam/sa/token", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's threads, so the script is guarded by the mutex. The two
      // results are atomics because the test reads them without the lock.
      std::lock_guard lock(mu_);
      ++requests;
      sawMetadataHeader = req.get_header_value("Metadata") == "true";
      // Copied, since erasing the front would invalidate a reference to it. The script must hold
      // at least one reply.
      const Reply r = replies_.front();
      if (replies_.size() > 1) replies_.erase(replies_.begin());
      res.status = r.status;
      res.set_content(r.body, "application/json");
    });
    EXPECT_FALSE(server_.Start());
  }
  std::string endpoint() const { return server_.URL() + "/v1/iam/sa/token"; }
  std::atomic<int> requests{0};
  std::atomic<bool> sawMetadataHeader{false};

 private:
  std::mutex mu_;
  std::vector<Reply> replies_;
  // Declared last and so destroyed first, while the mutex and the replies that its handler uses
  // still exist.
  logfake::LoopbackServer server_;
};

TEST(IMDSTokenizer, Answers) {
  // Longer than the 65536 bytes an error message takes from a body.
  const std::string big(100000, 'x');
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    int wantRequests;
    std::string wantToken;
    // Empty means that the call succeeds, possibly with an empty token, as in the case without
    // access_token.
    std::string wantErr;  // prefix
  };
  const Case cases[] = {
      {"token with expiry", {{200, R"({"access_token":"tok","expires_at":"2030-01-01T00:00:00Z"})"}}, 1, "tok", ""},
      {"503 then 200", {{503, "busy"}, {200, R"({"access_token":"second"})"}}, 2, "second", ""},
      {"503 three times", {{503, "busy"}}, 3, "", "IMDS token request failed: HTTP 503: busy"},
      {"404", {{404, "no such thing"}}, 1, "", "IMDS token request failed: HTTP 404: no such thing"},
      {"not JSON", {{200, "<html>"}}, 1, "", "decode IMDS token response: "},
      {"no access_token", {{200, R"({"other":1})"}}, 1, "", ""},
      {"first value only", {{200, R"({"access_token":"a"} trailing)"}}, 1, "a", ""},
  };
  for (const Case& c : cases) {
    FakeMetadata fake(c.replies);
    auto t = NewIMDSTokenizer(fake.endpoint());
    ASSERT_TRUE(t.ok());
    (*t)->setBackoff(std::chrono::milliseconds(1));
    auto got = (*t)->BearerToken(bg);
    // The count tells retries apart: the lone 503 repeats until all three attempts are used, while
    // a 404 ends after one.
    EXPECT_EQ(fake.requests.load(), c.wantRequests) << c.name;
    EXPECT_TRUE(fake.sawMetadataHeader.load()) << c.name;
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(got->Token, c.wantToken) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      // Only the start is compared, because the rest of a decoding error is the JSON parser's own
      // wording.
      EXPECT_EQ(got.error().Message().rfind(c.wantErr, 0), 0u) << c.name << ": " << got.error().Message();
    }
  }
  // The reply repeats for all three attempts, and the last one's body of 100000 bytes is cut to
  // 65536 and marked as truncated.
  FakeMetadata huge({{500, big}});
  auto t = NewIMDSTokenizer(huge.endpoint());
  (*t)->setBackoff(std::chrono::milliseconds(1));
  const Error err = (*t)->BearerToken(bg).error();
  EXPECT_EQ(err.Message(), "IMDS token request failed: HTTP 500: " + big.substr(0, 65536) + "... (truncated)");
  // The body is the server's text, which ends where the error shows it end.
  const errors::QuotedText quoted = err.QuotedMessage();
  ASSERT_EQ(quoted.quotes.size(), 1u);
  const auto [begin, end] = quoted.quotes[0];
  EXPECT_EQ(quoted.text.substr(begin, end - begin), big.substr(0, 65536));
}

TEST(IMDSTokenizer, ExpiryAndFailures) {
  FakeMetadata fake({{200, R"({"access_token":"tok","expires_at":"2030-01-01T00:00:00Z"})"}});
  auto t = NewIMDSTokenizer(fake.endpoint());
  auto got = (*t)->BearerToken(bg);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->ExpiresAt, std::chrono::system_clock::time_point(std::chrono::seconds(1893456000)));
  const tarvix::Error unauthenticated = errors::New("unauthenticated");
  // The script repeats tok, so the second fetch brings nothing new and the original error comes
  // back.
  EXPECT_EQ((*t)->HandleError(bg, *got, unauthenticated), unauthenticated) << "the service has nothing newer";
  // Here the failed token was another one, so the fetched tok counts as new and no error is
  // returned.
  EXPECT_FALSE((*t)->HandleError(bg, {"older", {}}, unauthenticated));

  EXPECT_EQ(NewIMDSTokenizer("").error().Message(), "empty IMDS endpoint");

  // The URL is well formed, so the failure comes from the connection: nothing is expected to
  // listen on port 1.
  auto refused = NewIMDSTokenizer("http://127.0.0.1:1/v1/iam/sa/token");
  EXPECT_EQ((*refused)->BearerToken(bg).error().Message().rfind("request IMDS token: ", 0), 0u);

  // Always answers 503, so the call enters its wait after the first reply.
  FakeMetadata busy({{503, "busy"}});
  auto waiting = NewIMDSTokenizer(busy.endpoint());
  (*waiting)->setBackoff(std::chrono::hours(1));
  auto [ctx, cancel] = bg.WithCancel();
  // Cancels from a second thread, because the call below blocks the test's own.
  std::thread stopper([&, cancel = cancel] {
    while (busy.requests.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Let the answer arrive, so that the cancellation meets the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel();
  });
  const std::string msg = (*waiting)->BearerToken(ctx).error().Message();
  // "context canceled" is 16 characters long, so this compares the end of the message. The min
  // keeps the start position from going below zero when the message is shorter.
  EXPECT_EQ(msg.substr(msg.size() - std::min<size_t>(msg.size(), 16)), "context canceled") << msg;
  stopper.join();
  // The cancelled wait must not be followed by another request.
  EXPECT_EQ(busy.requests.load(), 1);
}

// An endpoint that does not parse never reaches the client: the request
// cannot be built, and that failure is counted once.
TEST(IMDSTokenizer, MalformedEndpoints) {
  struct Case {
    const char* name;
    std::string endpoint;
    std::string wantErr;  // prefix
  };
  // The first lacks the closing bracket of its IPv6 address; the second has a port above 65535.
  // Creating the tokenizer still succeeds, as the endpoint is parsed on each call.
  const Case cases[] = {
      {"unclosed IPv6 bracket", "http://[::1", "build IMDS token request: parse \"http://[::1\": "},
      {"port out of range", "http://169.254.169.254:99999/v1/iam/sa/token",
       "build IMDS token request: parse \"http://169.254.169.254:99999/v1/iam/sa/token\": "},
  };
  for (const Case& c : cases) {
    // Stands in for the network and records in seen whatever reaches it, so an empty list proves
    // that nothing was sent.
    auto client = std::make_shared<http::testing::CannedClient>();
    auto metrics = std::make_shared<testing::RecordingMetrics>();
    auto t = NewIMDSTokenizer(c.endpoint, {WithMetrics(metrics)}, client);
    ASSERT_TRUE(t.ok()) << c.name;
    auto got = (*t)->BearerToken(bg);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message().rfind(c.wantErr, 0), 0u) << c.name << ": " << got.error().Message();
    EXPECT_TRUE(client->seen.empty()) << c.name;
    // Comparing the whole list shows that the failure was counted exactly once, as attempt 1.
    EXPECT_EQ(metrics->Lines(), std::vector<std::string>{"TokenAcquire imds error 1"}) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::auth::imds_tokener_test
