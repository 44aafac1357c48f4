/*
 * Talks to a real loopback server over plain TCP sockets and compares the raw bytes that come
 * back. The fixture starts a server whose handler stores each request it is given. A client then
 * sends text and reads until the connection is closed, so tests can check both the answer on the
 * wire and the request as the handler saw it. The handler runs on the server's thread and the
 * checks on the test's, so the stored requests are shared under a mutex.
 */
#include "base/http/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvix::http::loopback_server_test {
namespace {

// A client socket on the server's port.
class Client {
 public:
  // Records the outcome of connect instead of asserting it, because one test expects the
  // connection to fail.
  explicit Client(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() { ::close(fd_); }

  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a send to a connection the server has closed into a failed assertion;
  // without it SIGPIPE could end the whole test program.
  void Send(std::string_view data) { ASSERT_EQ(::send(fd_, data.data(), data.size(), MSG_NOSIGNAL), ssize_t(data.size())); }
  // Closes the sending half only: the server sees the end of input, while its answer can still be
  // read.
  void EndSending() { ::shutdown(fd_, SHUT_WR); }

  // Everything until the server closes (at most 5 seconds).
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // Each wait for data has its own five seconds. The marker added on a timeout makes an exact
      // comparison fail when the server leaves the connection open.
      if (::poll(&p, 1, 5000) <= 0) return out + "<timeout>";
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative value an error such as a reset; both end the read
      // with what has arrived so far.
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A server whose handler records each request and answers with a redirect.
class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = LoopbackServer::Listen("127.0.0.1", [this](const ServerRequest& req, ServerResponse& res) {
      {
        // The request is stored before the handler can throw, and the lock is held for the copy
        // alone.
        std::lock_guard lock(mu_);
        requests_.push_back(req);
      }
      if (req.path == "/boom") throw std::runtime_error("handler failed");
      res.status = 302;
      res.header.Set("Location", "https://example.test/done");
      // Must not reach the client: the expected answer carries 5, the length of "moved".
      res.header.Set("Content-Length", "999");  // the server's own
      res.body = "moved";
    });
    // A fatal failure here keeps the test body from running, so tests may use server_ without
    // checking it.
    ASSERT_TRUE(server.ok()) << server.error().Message();
    server_ = std::move(*server);
    server_->Start();
  }

  // Sends the pieces in order with one send each, then waits for the close. Once the handler's
  // answer is back, its request is already in requests_.
  std::string RoundTrip(const std::vector<std::string>& pieces) {
    Client c(server_->Port());
    EXPECT_TRUE(c.connected());
    for (const auto& p : pieces) c.Send(p);
    return c.ReadAll();
  }

  std::vector<ServerRequest> Requests() {
    // Returns a copy made under the lock, so the caller can inspect it while the server goes on.
    std::lock_guard lock(mu_);
    return requests_;
  }

  std::unique_ptr<LoopbackServer> server_;
  std::mutex mu_;
  std::vector<ServerRequest> requests_;
};

const char* const kAnswer =
    "HTTP/1.1 302 Found\r\nLocation: https://example.test/done\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved";

TEST_F(LoopbackServerTest, AnswersWellFormedRequests) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string method, path;
    std::vector<std::pair<std::string, std::string>> params;
  };
  // 5002 bytes in all: the first 1000 go out with the head and the other 4002 in a second send, so
  // the server has to go on reading after the head.
  const std::string longBody = "x=" + std::string(5000, 'a');
  const Case cases[] = {
      {"query", {"GET /cb?code=a%2Fb+c&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, "GET", "/cb",
       {{"code", "a/b c"}, {"state", "s"}}},
      {"one byte at a time", [] {
         std::vector<std::string> bytes;
         for (char ch : std::string("GET /?a=1 HTTP/1.0\r\n\r\n")) bytes.emplace_back(1, ch);
         return bytes;
       }(),
       "GET", "/", {{"a", "1"}}},
      {"form body after the query",
       {"POST /cb?state=s HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
        "Content-Length: 6\r\n\r\n",
        "code=c"},
       "POST", "/cb", {{"state", "s"}, {"code", "c"}}},
      {"other body types give no parameters",
       {"PUT /cb HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\ncode=c!"}, "PUT", "/cb", {}},
      {"a body in several pieces",
       {"POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(longBody.size()) + "\r\n\r\n" + longBody.substr(0, 1000),
        longBody.substr(1000)},
       "POST", "/", {{"x", std::string(5000, 'a')}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTrip(c.pieces), kAnswer) << c.name;
    // Round trips run one after another, so the last stored request belongs to this case.
    std::vector<ServerRequest> got = Requests();
    ASSERT_FALSE(got.empty()) << c.name;
    EXPECT_EQ(got.back().method, c.method) << c.name;
    EXPECT_EQ(got.back().path, c.path) << c.name;
    EXPECT_EQ(got.back().params, c.params) << c.name;
  }
  // The first stored request is the "query" case. Its field was sent as "Host" and is looked up as
  // "host", so names must match without regard to case.
  EXPECT_EQ(Requests().front().Param("code"), "a/b c");
  EXPECT_EQ(Requests().front().Param("missing"), "");
  EXPECT_EQ(Requests().front().header.Get("host"), "127.0.0.1");
}

TEST_F(LoopbackServerTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // The oversized rows exceed the limits of 16 KiB for the head and 64 KiB for the body. The
  // control byte literal is in two parts because "\x01b" would be read as the single byte 0x1b.
  const Case cases[] = {
      {"no version", "GET /\r\n\r\n", 400},
      {"target not a path", "GET http://x/ HTTP/1.1\r\n\r\n", 400},
      {"other protocol", "GET / SPDY/3\r\n\r\n", 400},
      {"field without colon", "GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400},
      {"control byte in a value", "GET / HTTP/1.1\r\nX: a\x01" "b\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
      {"body too large", "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", 413},
      {"head too large", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"no blank line within the limit", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a'), 431},
  };
  for (const Case& c : cases) {
    const std::string got = RoundTrip({c.request});
    // rfind from position 0 is a prefix test; the rest of the answer is left open.
    EXPECT_EQ(got.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.name << ": " << got;
  }
  EXPECT_TRUE(Requests().empty()) << "the handler sees only well-formed requests";
}

TEST_F(LoopbackServerTest, HeadHalfCloseAndFailingHandler) {
  // HEAD gets the same head as GET, including the length 5, but no body.
  EXPECT_EQ(RoundTrip({"HEAD / HTTP/1.1\r\n\r\n"}),
            "HTTP/1.1 302 Found\r\nLocation: https://example.test/done\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
  {
    Client c(server_->Port());
    c.Send("GET /?a=1 HTTP/1.1\r\n\r\n");
    c.EndSending();
    EXPECT_EQ(c.ReadAll(), kAnswer) << "a client that ends its side once the request is sent";
  }
  // An exception from the handler must become an answer and not end the server's thread.
  EXPECT_EQ(RoundTrip({"GET /boom HTTP/1.1\r\n\r\n"}).rfind("HTTP/1.1 500 ", 0), 0u);
}

// A browser may open connections it never sends on: they hold nothing up.
TEST_F(LoopbackServerTest, IdleConnectionsHoldNothingUp) {
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<Client>(server_->Port()));
  // An unfinished request line; this client and the idle ones stay open during the round trip
  // below.
  Client partial(server_->Port());
  partial.Send("GET /half");
  EXPECT_EQ(RoundTrip({"GET /?code=c HTTP/1.1\r\n\r\n"}), kAnswer);
  // Exactly one request shows that neither the silent connections nor the half line reached the
  // handler.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].Param("code"), "c");
}

TEST_F(LoopbackServerTest, StopClosesEverything) {
  Client waiting(server_->Port());
  ASSERT_TRUE(waiting.connected());
  server_->Stop();
  // Nothing was sent, so a close without an answer gives an empty string, while a connection left
  // open would give the timeout marker.
  EXPECT_EQ(waiting.ReadAll(), "") << "an open connection is closed";
  Client late(server_->Port());
  EXPECT_FALSE(late.connected()) << "nothing listens any more";
  // Repeats the call to check that Stop can run twice; the destructor adds another.
  server_->Stop();
}

TEST(LoopbackServer, AddressesAndErrors) {
  // The handler may be null here because the server is never started.
  auto v4 = LoopbackServer::Listen("127.0.0.1", nullptr);
  ASSERT_TRUE(v4.ok()) << v4.error().Message();
  EXPECT_GT((*v4)->Port(), 0);
  EXPECT_EQ((*v4)->Address(), "127.0.0.1:" + std::to_string((*v4)->Port()));
  // A machine without IPv6 cannot listen on this address, so the check runs only when listening
  // works.
  if (auto v6 = LoopbackServer::Listen("::1", nullptr); v6.ok()) {
    EXPECT_EQ((*v6)->Address(), "[::1]:" + std::to_string((*v6)->Port()));
  }
  auto bad = LoopbackServer::Listen("localhost", nullptr);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "listen tcp localhost:0: not an IP address");
  // A valid IP address from a range reserved for documentation, so it parses but binding it fails.
  // The reason is the system's text, hence the prefix check.
  auto unbindable = LoopbackServer::Listen("192.0.2.1", nullptr);
  ASSERT_FALSE(unbindable.ok());
  EXPECT_EQ(unbindable.error().Message().rfind("listen tcp 192.0.2.1:0: ", 0), 0u) << unbindable.error().Message();
}

}  // namespace
}  // namespace tarvix::http::loopback_server_test
