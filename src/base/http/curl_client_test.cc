/*
 * Runs the curl client against real HTTP servers on other threads and checks both ends of an
 * exchange: the result that Do returns and the requests the server recorded. A test registers its
 * handlers, starts the server and only then sends, since request URLs are built from the server's
 * URL(). Recorded requests pile up until ClearRequests, so a test clears them first where earlier
 * ones would spoil a count or an index. Where an exchange must still be open when it is cut off, a
 * Gate holds the handler until Do has returned.
 */
#include "base/http/curl_client.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "testing/logfake/loopback_server.h"

namespace tarvix::http::curl_client_test {
namespace {

using logfake::LoopbackServer;
using logfake::RecordedRequest;

// Lets a test hold a handler until it is done with the client side.
class Gate {
 public:
  // Called on the handler's thread: it announces the arrival, then blocks. The wait releases the
  // mutex, which is what lets WaitEntered and Open get in meanwhile.
  void Enter() {
    std::unique_lock<std::mutex> lock(mu_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return entered_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  // Both flags go only from false to true, and the waits test them instead of relying on a signal,
  // so Open may come before Enter. A gate once open holds nobody any more; a second held exchange
  // needs a new Gate.
  bool entered_ = false, open_ = false;
};

// Serves "/slow", whose handler waits at the gate.
void serveSlow(LoopbackServer& srv, Gate& gate) {
  srv.server().Get("/slow", [&gate](const httplib::Request&, httplib::Response& res) {
    gate.Enter();
    res.set_content("late", "text/plain");
  });
  // On failure ASSERT_FALSE returns without a value, so it can stand only in a function returning
  // void, as this one does.
  ASSERT_FALSE(srv.Start());
}

TEST(CurlClientTest, SendsTheRequestAsGivenAndKeepsEveryResponseHeader) {
  LoopbackServer srv;
  // The answer echoes method and body, so the response alone shows what arrived: a PUT of "x"
  // comes back as "PUT:x". The two spellings of X-Multi must end up as two values of one name on
  // the client side.
  auto answer = [](const httplib::Request& req, httplib::Response& res) {
    res.status = req.path == "/missing" ? 404 : 200;
    res.set_header("X-Multi", "one");
    res.headers.emplace("x-multi", "two");
    res.set_content(req.method + ":" + req.body, "text/plain");
  };
  srv.server().Get(".*", answer).Post(".*", answer).Put(".*", answer).Delete(".*", answer);
  ASSERT_FALSE(srv.Start());
  auto client = NewCurlClient({.user_agent = "tarvix-test/1"});

  struct Case {
    std::string name;
    Request req;
    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> sent;  // headers the server must see
    // Names that must be absent altogether, even with an empty value.
    std::vector<std::string> not_sent;
  } cases[] = {
      {"plain get", {"GET", srv.URL() + "/a/b%2Fc?x=1&y=", {{"Authorization", "tok"}}, ""}, 200, "GET:",
       {{"Authorization", "tok"}, {"User-Agent", "tarvix-test/1"}}, {"Accept", "Content-Type"}},
      {"empty header value", {"GET", srv.URL() + "/", {{"Authorization", ""}, {"X-Empty", ""}}, ""}, 200, "GET:",
       {{"Authorization", ""}, {"X-Empty", ""}}, {}},
      {"own user agent", {"GET", srv.URL() + "/", {{"User-Agent", "mine"}}, ""}, 200, "GET:",
       {{"User-Agent", "mine"}}, {}},
      {"post with body", {"POST", srv.URL() + "/p", {{"Content-Type", "application/json"}}, "{\"a\":1}"}, 200,
       "POST:{\"a\":1}", {{"Content-Type", "application/json"}}, {"Expect"}},
      {"put without content type", {"PUT", srv.URL() + "/p", {}, "x"}, 200, "PUT:x", {}, {"Content-Type"}},
      {"delete", {"DELETE", srv.URL() + "/d", {}, ""}, 200, "DELETE:", {}, {}},
      {"error status is a response", {"GET", srv.URL() + "/missing", {}, ""}, 404, "GET:", {}, {}},
  };
  for (const Case& c : cases) {
    // Leaves only this case's request in the record, so that got[0] below belongs to it.
    srv.ClearRequests();
    Result<Response> resp = client->Do(Context::Background(), c.req);
    // A 404 must also get here as a success: an error result is for exchanges that gave no
    // response.
    ASSERT_TRUE(resp.ok()) << c.name << ": " << resp.error().Message();
    EXPECT_EQ(resp->status, c.status) << c.name;
    EXPECT_EQ(resp->body, c.body) << c.name;
    EXPECT_EQ(resp->headers.Values("X-MULTI"), (std::vector<std::string>{"one", "two"})) << c.name;
    EXPECT_EQ(resp->headers.Get("content-type"), "text/plain") << c.name;

    std::vector<RecordedRequest> got = srv.Requests();
    // One call makes one request; a silent retry would show up here.
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].method, c.req.method) << c.name;
    // Without the server's base URL, what remains of the request's URL is the target, for example
    // "/a/b%2Fc?x=1&y=".
    EXPECT_EQ(got[0].target, c.req.url.substr(srv.URL().size())) << c.name;
    for (const auto& [name, value] : c.sent) {
      // A count of one also catches a header sent twice, such as the client's User-Agent next to
      // the request's own.
      EXPECT_EQ(got[0].HeaderCount(name), 1u) << c.name << ": " << name;
      EXPECT_EQ(got[0].Header(name), value) << c.name << ": " << name;
    }
    for (const std::string& name : c.not_sent) EXPECT_FALSE(got[0].HasHeader(name)) << c.name << ": " << name;
  }
}

TEST(CurlClientTest, RefusesWhatCannotBeSentSafely) {
  LoopbackServer srv;
  srv.server().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
  ASSERT_FALSE(srv.Start());
  auto client = NewCurlClient();
  // The line break in the first value would otherwise start a second header line on the wire. In
  // the last case no URL could be parsed, so the message has none after the method.
  struct Case {
    std::string name;
    Request req;
    std::string error;
  } cases[] = {
      {"header injection", {"GET", srv.URL() + "/", {{"X-Region", "eu\r\nAuthorization: x"}}, ""},
       "GET " + srv.URL() + "/: invalid header field value for \"X-Region\""},
      {"bad header name", {"GET", srv.URL() + "/", {{"X Region", "eu"}}, ""},
       "GET " + srv.URL() + "/: invalid header field name \"X Region\""},
      {"other scheme", {"GET", "ftp://127.0.0.1/x", {}, ""}, "GET ftp://127.0.0.1/x: unsupported protocol scheme \"ftp\""},
      {"not a URL", {"GET", "nonsense", {}, ""}, "GET: parse \"nonsense\": "},
  };
  for (const Case& c : cases) {
    Result<Response> resp = client->Do(Context::Background(), c.req);
    ASSERT_FALSE(resp.ok()) << c.name;
    // rfind with position 0 matches only at the start, which makes this a prefix test. The last
    // case needs it, as its message goes on with the parser's reason.
    EXPECT_EQ(resp.error().Message().rfind(c.error, 0), 0u) << c.name << ": " << resp.error().Message();
  }
  // The two header cases were aimed at this server, so an empty record proves that they failed
  // before anything was sent.
  EXPECT_TRUE(srv.Requests().empty());
}

TEST(CurlClientTest, LoopbackRequestsSkipProxiesFromTheEnvironment) {
  LoopbackServer srv;
  srv.server().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  ASSERT_FALSE(srv.Start());
  // Nothing listens on port 1: a request through this proxy would fail.
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  // Both spellings are set because libcurl itself reads only the lower-case http_proxy, while
  // other code may look at the upper-case one.
  setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  // The client is created after the variables are set, so they would take effect whether they are
  // read at creation or for each request.
  Result<Response> resp = NewCurlClient()->Do(Context::Background(), {"GET", srv.URL() + "/", {}, ""});
  // The environment belongs to the whole process and ASSERT_TRUE may leave the test early, so the
  // variables go before the result is checked.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  EXPECT_EQ(resp->body, "ok");
}

TEST(CurlClientTest, CancellationOfTheContextEndsTheExchange) {
  LoopbackServer srv;
  Gate gate;
  serveSlow(srv, gate);
  auto client = NewCurlClient();

  auto [ctx, cancel] = Context::Background().WithCancel();
  // Waiting for the handler makes sure that the cancellation hits an exchange in flight, not one
  // yet to start. The init-capture gives the lambda its own copy of cancel, a structured binding,
  // which lambdas cannot capture directly before C++20.
  std::thread canceller([&, cancel = cancel] {
    gate.WaitEntered();
    cancel();
  });
  Result<Response> resp = client->Do(ctx, {"GET", srv.URL() + "/slow", {}, ""});
  canceller.join();
  // Opened only after Do has returned, so the result cannot have come from the server's answer.
  gate.Open();
  ASSERT_FALSE(resp.ok());
  EXPECT_TRUE(errors::Is(resp.error(), ContextCanceledError())) << resp.error().Message();
  EXPECT_EQ(resp.error().Message(), "GET " + srv.URL() + "/slow: context canceled");

  // A context that is already done sends nothing.
  srv.ClearRequests();
  // The gate is open by now, so a request that was sent would get its answer; the failure can come
  // only from the context.
  Result<Response> again = client->Do(ctx, {"GET", srv.URL() + "/slow", {}, ""});
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(errors::Is(again.error(), ContextCanceledError()));
  EXPECT_TRUE(srv.Requests().empty());
}

TEST(CurlClientTest, TimeoutOnlyWhenTheCallerSetsOne) {
  LoopbackServer srv;
  Gate gate;
  serveSlow(srv, gate);
  // The background context has no deadline, so the 50 ms of the options are the only limit.
  // Running out of them is reported with libcurl's own text and not as a cancelled context.
  auto client = NewCurlClient({.timeout = std::chrono::milliseconds(50)});
  Result<Response> resp = client->Do(Context::Background(), {"GET", srv.URL() + "/slow", {}, ""});
  gate.Open();
  ASSERT_FALSE(resp.ok());
  EXPECT_FALSE(errors::Is(resp.error(), ContextCanceledError()));
  EXPECT_NE(resp.error().Message().find("Timeout was reached"), std::string::npos) << resp.error().Message();

  // Now the limit is the context's and the client has none; the error must be the context's
  // deadline error. The first gate already stands open and would let the handler answer, hence a
  // fresh gate and server.
  auto [ctx, cancel] = Context::Background().WithTimeout(std::chrono::milliseconds(50));
  Gate gate2;
  LoopbackServer srv2;
  serveSlow(srv2, gate2);
  Result<Response> resp2 = NewCurlClient()->Do(ctx, {"GET", srv2.URL() + "/slow", {}, ""});
  gate2.Open();
  ASSERT_FALSE(resp2.ok());
  EXPECT_TRUE(errors::Is(resp2.error(), ContextDeadlineExceededError())) << resp2.error().Message();
}

TEST(CurlClientTest, RedirectsNeverCarryTheTokenToAnotherServer) {
  LoopbackServer other;
  other.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("other", "text/plain");
  });
  ASSERT_FALSE(other.Start());
  LoopbackServer origin;
  origin.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", other.URL() + "/landed?x=1");
  });
  origin.server().Get("/here", [](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", "/landed");
  });
  origin.server().Get("/landed", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("origin", "text/plain");
  });
  origin.server().Get("/remote", [](const httplib::Request&, httplib::Response& res) {
    res.status = 301;
    res.set_header("Location", "http://example.invalid/x");
  });
  origin.server().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/loop");
  });
  ASSERT_FALSE(origin.Start());
  // A low limit, so that "/loop" runs into it after three redirects.
  auto client = NewCurlClient({.max_redirects = 3});
  // Two headers that carry credentials and one that does not: the first two must stay behind when
  // the server changes, the third must go along.
  Request req{"GET", "", {{"Authorization", "secret-token"}, {"Cookie", "s=1"}, {"X-Region", "eu"}}, ""};

  req.url = origin.URL() + "/away";
  Result<Response> resp = client->Do(Context::Background(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  EXPECT_EQ(resp->body, "other");
  std::vector<RecordedRequest> seen = other.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/landed?x=1");
  EXPECT_FALSE(seen[0].HasHeader("Authorization"));
  EXPECT_FALSE(seen[0].HasHeader("Cookie"));
  EXPECT_EQ(seen[0].Header("X-Region"), "eu");

  origin.ClearRequests();
  req.url = origin.URL() + "/here";
  resp = client->Do(Context::Background(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  EXPECT_EQ(resp->body, "origin");
  seen = origin.Requests();
  ASSERT_EQ(seen.size(), 2u);
  // Entry 0 is the request for "/here", entry 1 the one for "/landed". The relative Location stays
  // on the same server, so the token is kept.
  EXPECT_EQ(seen[1].Header("Authorization"), "secret-token");

  req.url = origin.URL() + "/remote";
  resp = client->Do(Context::Background(), req);
  ASSERT_FALSE(resp.ok());
  // Plain http to the other loopback server was followed above, but to a remote host it is
  // refused. The ".invalid" domain is reserved and never resolves, and the exact message shows
  // that the refusal came first, not a failed lookup.
  EXPECT_EQ(resp.error().Message(), "GET " + origin.URL() +
                                        "/remote: redirect to http://example.invalid/x refused: only https "
                                        "redirects are followed");

  req.url = origin.URL() + "/loop";
  resp = client->Do(Context::Background(), req);
  ASSERT_FALSE(resp.ok());
  EXPECT_EQ(resp.error().Message(), "GET " + origin.URL() + "/loop: stopped after 3 redirects");

  // A client that follows nothing hands the redirect back as the answer.
  auto staying = NewCurlClient({.follow_redirects = false});
  other.ClearRequests();
  origin.ClearRequests();
  req.url = origin.URL() + "/away";
  resp = staying->Do(Context::Background(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  EXPECT_EQ(resp->status, 302);
  // The Location comes back as the server sent it, for the caller to judge.
  EXPECT_EQ(resp->headers.Get("Location"), other.URL() + "/landed?x=1");
  EXPECT_EQ(origin.Requests().size(), 1u);
  EXPECT_TRUE(other.Requests().empty());
}

TEST(CurlClientTest, UploadsFromAFileWithoutFollowingOrReadingTooMuch) {
  LoopbackServer srv;
  srv.server().Put("/put", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 200;
    res.set_content("got " + std::to_string(req.body.size()), "text/plain");
  });
  srv.server().Put("/moved", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", "/put");
    res.set_content("<Error><Code>Moved</Code></Error>", "application/xml");
  });
  srv.server().Put("/big", [](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content(std::string(100000, 'x'), "text/plain");
  });
  ASSERT_FALSE(srv.Start());
  // A writable array, because mkstemp replaces the X's in place. The name is unlinked right after,
  // and the file lives on through the descriptor.
  char path[] = "/tmp/tarvix-upload-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  const std::string content = "0123456789abcdef";
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  auto client = NewCurlClient();

  // One request serves all four uploads; fields set for an earlier step stay in force for the
  // later ones.
  Request req;
  req.method = "PUT";
  req.headers = Header{{"Authorization", "Bearer t"}};
  req.bodyFd = fd;
  // Fewer than the 16 bytes in the file: the server must get "0123456789" and nothing of "abcdef".
  req.bodyLength = 10;
  // The client follows redirects by default, so this setting of the single request has to win over
  // the client's.
  req.noRedirects = true;
  req.url = srv.URL() + "/put";
  // The write left the file offset at 16, and an upload may move it again, so it is put back to 0
  // before each request.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  Result<Response> resp = client->Do(Context::Background(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  EXPECT_EQ(resp->body, "got 10");
  std::vector<RecordedRequest> seen = srv.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "0123456789");
  // A known length is announced as such, with no chunked framing, though the body comes from a
  // descriptor.
  EXPECT_EQ(seen[0].Header("Content-Length"), "10");
  EXPECT_FALSE(seen[0].HasHeader("Transfer-Encoding"));
  EXPECT_FALSE(seen[0].HasHeader("Expect"));
  EXPECT_FALSE(seen[0].HasHeader("Content-Type"));
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer t");

  // The redirect is the answer; nothing is sent to where it points.
  srv.ClearRequests();
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  req.url = srv.URL() + "/moved";
  resp = client->Do(Context::Background(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  EXPECT_EQ(resp->status, 307);
  EXPECT_EQ(resp->body, "<Error><Code>Moved</Code></Error>");
  EXPECT_EQ(srv.Requests().size(), 1u);

  // Only the first bytes of a long answer are read.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  req.url = srv.URL() + "/big";
  // The server offers 100000 bytes. Stopping after 4097 must count as a success, with the status
  // kept and the body cut, not as a broken transfer.
  req.bodyLimit = 4097;
  resp = client->Do(Context::Background(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().Message();
  EXPECT_EQ(resp->status, 403);
  EXPECT_EQ(resp->body.size(), 4097u);

  // A file shorter than the stated length fails the upload.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  req.url = srv.URL() + "/put";
  // The file ends after 16 of the 100 bytes announced, so the request can never be completed and
  // Do must report an error.
  req.bodyLength = 100;
  EXPECT_FALSE(client->Do(Context::Background(), req).ok());
  ::close(fd);
}

}  // namespace
}  // namespace tarvix::http::curl_client_test
