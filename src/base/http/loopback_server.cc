/*
 * Serves HTTP/1.x on one background thread, with a poll loop over a wake pipe, the listening
 * socket and the open connections. A connection carries one request: its bytes gather until head
 * and body are whole, the handler fills in a response, and after the answer is written the
 * connection lingers briefly and is closed. Listen binds the socket and picks the port, Start
 * launches the thread, and Stop wakes it through the pipe and joins it. The thread owns the
 * connection list while it runs, so other threads leave the list alone until the join.
 */
#include "base/http/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>

#include "base/http/media_type.h"
#include "base/http/url.h"

namespace tarvix::http {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHead = 16 * 1024;
// Compared with the announced length, so an oversized body is refused as soon as the head is read.
constexpr std::size_t kMaxBody = 64 * 1024;
constexpr std::size_t kMaxConnections = 32;
// Counted from accept and not extended by traffic: receiving the request and sending the answer
// must both fit in it.
constexpr auto kConnectionTime = std::chrono::seconds(10);
// After the answer, what the client still sends is read and dropped for a
// moment: closing with unread input would reset the connection and could
// lose the answer on the way.
constexpr auto kLingerTime = std::chrono::seconds(1);

// Reads errno, so it must be called before anything else can change it.
Error SystemError(const std::string& what) { return errors::New(what + ": " + std::strerror(errno)); }

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
  }
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
    // strchr also finds the terminating zero of its list, so a NUL byte would pass as a token
    // character without the second test.
    if (!ok || c == 0) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The request line and header fields of head (without the blank line), or
// the status that refuses them.
int ParseHead(std::string_view head, ServerRequest& req) {
  // In "GET /cb?code=1 HTTP/1.1" the spaces are at 3 and 14, which gives the target "/cb?code=1"
  // and the path "/cb". A missing or an additional space is a 400. When no field follows the
  // request line, end is npos and the loop below does not run.
  std::size_t end = head.find("\r\n");
  const std::string_view line = head.substr(0, end);
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return 400;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  // Only targets that are a path are taken; a full URL or "*" gets a 400.
  if (!IsToken(method) || target.empty() || target.front() != '/') return 400;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return 400;
  for (unsigned char c : target) {
    if (c <= ' ' || c == 0x7f) return 400;
  }
  req.method = std::string(method);
  req.target = std::string(target);
  req.path = req.target.substr(0, req.target.find_first_of("?#"));
  while (end != std::string_view::npos) {
    const std::size_t start = end + 2;
    end = head.find("\r\n", start);
    const std::string_view field = head.substr(start, end == std::string_view::npos ? end : end - start);
    const std::size_t colon = field.find(':');
    // The name must touch the colon: "Host : x" fails because a space is no token character. A
    // folded line, which starts with a blank, fails in the same way.
    if (colon == std::string_view::npos || !IsToken(field.substr(0, colon))) return 400;
    const std::string_view value = Trim(field.substr(colon + 1));
    // Control characters other than the tab are refused, so no bare CR or LF gets into a stored
    // value.
    for (unsigned char c : value) {
      if ((c < ' ' && c != '\t') || c == 0x7f) return 400;
    }
    req.header.Add(field.substr(0, colon), value);
  }
  return 0;
}

// How many body bytes follow the head, or the status that refuses the
// request.
int BodyLength(const ServerRequest& req, std::size_t& length) {
  length = 0;
  // Browsers send no chunked bodies to a redirect target; a request that
  // does cannot be framed here.
  if (req.header.Has("Transfer-Encoding")) return 501;
  const std::vector<std::string> lengths = req.header.Values("Content-Length");
  if (lengths.empty()) return 0;
  for (const std::string& v : lengths) {
    // Repeated lengths are accepted only when identical: "5" and "5" pass, "5" and "6" are a 400.
    // At most nine digits means at most 999999999, so the stoul below cannot overflow.
    if (v != lengths.front() || v.empty() || v.size() > 9 ||
        v.find_first_not_of("0123456789") != std::string::npos) {
      return 400;
    }
  }
  length = std::stoul(lengths.front());
  return length > kMaxBody ? 413 : 0;
}

void AddParams(ServerRequest& req) {
  const std::size_t q = req.target.find('?');
  if (q != std::string::npos) {
    const std::size_t hash = req.target.find('#', q);
    // For "/cb?a=1#f", q is 3 and hash is 7, so three characters from position 4 are parsed:
    // "a=1".
    req.params = ParseQuery(std::string_view(req.target).substr(q + 1, hash == std::string::npos ? hash : hash - q - 1));
  }
  if (req.body.empty()) return;
  Result<MediaType> type = ParseMediaType(req.header.Get("Content-Type"));
  if (type.ok() && type->type == "application/x-www-form-urlencoded") {
    // Form fields go behind those of the query, so Param finds the query's value when both have
    // the name.
    for (auto& p : ParseQuery(req.body)) req.params.push_back(std::move(p));
  }
}

std::string Serialize(const ServerResponse& res, bool withBody) {
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
  for (const auto& [name, value] : res.header.Fields()) {
    // These two are written below from what is really sent; the handler's own would duplicate or
    // contradict them.
    if (EqualFold(name, "Content-Length") || EqualFold(name, "Connection")) continue;
    out += name + ": " + value + "\r\n";
  }
  // The length is that of the body even when the body is left out, as HTTP allows for an answer to
  // HEAD.
  out += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (withBody) out += res.body;
  return out;
}

ServerResponse Refusal(int status) {
  ServerResponse res;
  res.status = status;
  res.header.Set("Content-Type", "text/plain; charset=utf-8");
  res.body = std::string(Reason(status)) + "\n";
  return res;
}

}  // namespace

// The first match wins, names compare with case, and a missing parameter looks the same as an
// empty one.
std::string ServerRequest::Param(std::string_view name) const {
  for (const auto& [k, v] : params) {
    if (k == name) return v;
  }
  return std::string();
}

struct LoopbackServer::State {
  // The state's own type, not a file-local one: the header names the state,
  // so what its members hold must not come from the anonymous namespace.
  struct Connection {
    // The phases are passed in this order and never go back. They decide what the loop polls for:
    // room to write in kWriting, input in the other two.
    enum class Phase { kReading, kWriting, kLingering };
    int fd = -1;
    Phase phase = Phase::kReading;
    Clock::time_point deadline;
    std::string in;
    // Zero doubles as "not found yet", since a head that was found ends at 4 or later.
    std::size_t headEnd = 0;  // past the blank line, once found
    std::size_t bodyLength = 0;
    std::string out;
    std::size_t written = 0;
  };

  int listenFD = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  ServerHandler handler;
  std::thread thread;
  std::list<Connection> connections;

  // Descriptors still at -1 are skipped, so Listen can return at any point and drop a half-built
  // state without a leak. Connections are not closed here; the thread and Stop do that.
  ~State() {
    for (int fd : {listenFD, wakeRead, wakeWrite}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void Close(std::list<Connection>::iterator it) {
    ::close(it->fd);
    connections.erase(it);
  }

  void Answer(Connection& c, const ServerResponse& res, bool withBody) {
    c.out = Serialize(res, withBody);
    c.written = 0;
    c.phase = Connection::Phase::kWriting;
  }

  // Reads what arrived (a bounded amount per call, so that one client
  // cannot keep the others waiting) and answers once the request is whole;
  // false when the connection is done.
  bool Read(Connection& c) {
    char buf[4096];
    // At most 16 reads of 4096 bytes, 64 KiB in a call; poll reports again whatever is left.
    for (int round = 0; round < 16; ++round) {
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      // A client may end its side once the request is sent; the answer
      // still goes out.
      if (n == 0) return c.phase == Connection::Phase::kWriting;
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      // Anything after the request is dropped.
      if (c.phase != Connection::Phase::kReading) continue;
      c.in.append(buf, static_cast<std::size_t>(n));
      if (c.headEnd == 0) {
        const std::size_t blank = c.in.find("\r\n\r\n");
        if (blank == std::string::npos) {
          if (c.in.size() > kMaxHead) Answer(c, Refusal(431), true);
          continue;
        }
        // The blank line may arrive in the same read that goes past the limit, so the head's own
        // size is checked as well.
        if (blank + 4 > kMaxHead) {
          Answer(c, Refusal(431), true);
          continue;
        }
        c.headEnd = blank + 4;
        // This parse only decides on refusal and body length. Serve parses the head again once the
        // body is there, so no request has to be kept between reads.
        ServerRequest probe;
        int status = ParseHead(std::string_view(c.in).substr(0, blank), probe);
        if (status == 0) status = BodyLength(probe, c.bodyLength);
        if (status != 0) {
          Answer(c, Refusal(status), true);
          continue;
        }
      }
      if (c.in.size() >= c.headEnd + c.bodyLength) Serve(c);
    }
    return true;
  }

  void Serve(Connection& c) {
    ServerRequest req;
    // The same bytes passed ParseHead in Read, so the status needs no second look; headEnd - 4
    // leaves out the blank line.
    ParseHead(std::string_view(c.in).substr(0, c.headEnd - 4), req);
    req.body = c.in.substr(c.headEnd, c.bodyLength);
    AddParams(req);
    ServerResponse res;
    // An exception that left the thread's function would end the process. Whatever the handler had
    // put in the response is replaced. The handler runs on the server's only thread, so all
    // connections, and Stop, wait while it works.
    try {
      handler(req, res);
    } catch (...) {
      res = Refusal(500);
    }
    Answer(c, res, req.method != "HEAD");
  }

  // Writes what the socket takes; false when the connection is done.
  bool Write(Connection& c) {
    while (c.written < c.out.size()) {
      // The socket may take only part; written remembers where the next call goes on. MSG_NOSIGNAL
      // turns a write to a closed connection into an error instead of a SIGPIPE.
      const ssize_t n = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      c.written += static_cast<std::size_t>(n);
    }
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::kLingering;
    // Replaces the deadline set at accept, so the linger time does not depend on how long the
    // exchange took.
    c.deadline = Clock::now() + kLingerTime;
    return true;
  }

  void Accept() {
    for (;;) {
      const int fd = ::accept4(listenFD, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      // Accepted and closed at once: left in the queue, the connection would keep the listening
      // socket readable and poll would return again and again.
      if (connections.size() >= kMaxConnections) {
        ::close(fd);
        continue;
      }
      Connection c;
      c.fd = fd;
      c.deadline = Clock::now() + kConnectionTime;
      connections.push_back(std::move(c));
    }
  }

  Error Loop() {
    for (;;) {
      // Rebuilt in every round: entry 0 is the wake pipe, entry 1 the listener, and entry i from 2
      // on is connection i - 2 of the list.
      std::vector<pollfd> fds = {{wakeRead, POLLIN, 0}, {listenFD, POLLIN, 0}};
      Clock::time_point next = Clock::now() + std::chrono::hours(1);
      for (const Connection& c : connections) {
        fds.push_back({c.fd, static_cast<short>(c.phase == Connection::Phase::kWriting ? POLLOUT : POLLIN), 0});
        next = std::min(next, c.deadline);
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      // The cast to milliseconds rounds down, so one is added: with 2.7 ms left it waits 3, not 2,
      // and does not spin just before a deadline. A deadline already past gives 0.
      const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait + 1, 0)));
      if (ready < 0 && errno != EINTR) return SystemError("poll");
      // The pipe carries nothing but the request to stop, so the byte is not read, and an empty
      // Error marks a wanted end.
      if (fds[0].revents != 0) return Error();
      if (fds[1].revents & POLLIN) Accept();
      const Clock::time_point now = Clock::now();
      std::size_t i = 2;
      // Accept may just have appended connections that have no poll entry; the bound on i ends the
      // walk before them, and they are polled in the next round.
      for (auto it = connections.begin(); it != connections.end() && i < fds.size(); ++i) {
        Connection& c = *it;
        bool keep = true;
        if (fds[i].revents & (POLLERR | POLLNVAL)) {
          keep = false;
        } else if (c.phase == Connection::Phase::kWriting && (fds[i].revents & (POLLOUT | POLLHUP))) {
          keep = Write(c);
        } else if (fds[i].revents & (POLLIN | POLLHUP)) {
          keep = Read(c);
          // The answer is tried at once, as the socket usually has room; what does not fit waits
          // for POLLOUT.
          if (keep && c.phase == Connection::Phase::kWriting) keep = Write(c);
        }
        if (keep && now >= c.deadline) keep = false;
        // Taken before Close, which erases the element and makes its iterator invalid.
        auto next = std::next(it);
        if (!keep) Close(it);
        it = next;
      }
    }
  }
};

LoopbackServer::LoopbackServer(std::string host, int port, std::unique_ptr<State> state)
    : host_(std::move(host)), port_(port), state_(std::move(state)) {}

LoopbackServer::~LoopbackServer() { Stop(); }

Result<std::unique_ptr<LoopbackServer>> LoopbackServer::Listen(const std::string& host, ServerHandler handler) {
  const std::string what = "listen tcp " + (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":0";
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_INET;
  // Only numeric addresses pass; a name such as "localhost" is not looked up but refused below.
  // Both pointers view the same zeroed storage, and the port left at 0 asks the system for a free
  // one.
  if (auto* v4 = reinterpret_cast<sockaddr_in*>(&addr); ::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    len = sizeof(sockaddr_in);
  } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr); ::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    family = AF_INET6;
    len = sizeof(sockaddr_in6);
  } else {
    return errors::New(what + ": not an IP address");
  }
  auto state = std::make_unique<State>();
  state->handler = std::move(handler);
  state->listenFD = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (state->listenFD < 0) return SystemError(what);
  if (family == AF_INET6) {
    const int one = 1;
    ::setsockopt(state->listenFD, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  }
  if (::bind(state->listenFD, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(state->listenFD, SOMAXCONN) != 0) {
    return SystemError(what);
  }
  sockaddr_storage bound{};
  socklen_t boundLen = sizeof bound;
  // Only the bound socket knows which port the system chose. Clients can connect from here on and
  // wait in the queue until Start.
  if (::getsockname(state->listenFD, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0) return SystemError(what);
  const int port = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                     : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  int wake[2];
  // Non-blocking at both ends, so that the write in Stop cannot hang.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return SystemError(what);
  state->wakeRead = wake[0];
  state->wakeWrite = wake[1];
  return std::unique_ptr<LoopbackServer>(new LoopbackServer(host, port, std::move(state)));
}

std::string LoopbackServer::Address() const {
  const std::string host = host_.find(':') == std::string::npos ? host_ : "[" + host_ + "]";
  return host + ":" + std::to_string(port_);
}

void LoopbackServer::Start(std::function<void(Error)> stopped) {
  // Does nothing when already started, nor after Stop, which gives up the socket for good.
  if (state_->thread.joinable() || state_->listenFD < 0) return;
  State* state = state_.get();
  // The thread holds a bare pointer to the state, which is sound because the destructor joins
  // through Stop first. The callback is called only for a failed loop and runs on this thread, so
  // it must not call Stop, which would make the thread join itself.
  state_->thread = std::thread([state, stopped = std::move(stopped)] {
    Error err = state->Loop();
    while (!state->connections.empty()) state->Close(state->connections.begin());
    if (err && stopped) stopped(err);
  });
}

void LoopbackServer::Stop() {
  if (!state_) return;
  if (state_->thread.joinable()) {
    const char byte = 0;
    while (::write(state_->wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    state_->thread.join();
  }
  while (!state_->connections.empty()) state_->Close(state_->connections.begin());
  // Connections not accepted yet are refused with the socket.
  if (state_->listenFD >= 0) {
    ::close(state_->listenFD);
    // Keeps the state's destructor from closing the descriptor again and makes a second Stop
    // harmless.
    state_->listenFD = -1;
  }
}

}  // namespace tarvix::http
