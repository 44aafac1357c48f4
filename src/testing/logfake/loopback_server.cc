/*
 * Relays client connections to an httplib server on a second loopback port and records the
 * requests that pass through. Start brings up httplib first, then the public listener; acceptLoop
 * pairs an accepted client with a new upstream connection and gives the pair a relay thread. The
 * relay feeds client bytes to its own RequestSplitter before forwarding them, and completed
 * requests end up in requests_. mu_ guards requests_, relays_ and open_fds_, which these threads
 * share with the caller.
 */
#include "testing/logfake/loopback_server.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "base/http/header.h"

namespace tarvix::logfake {
namespace {

// Splits the client's byte stream into requests. Bodies are framed by
// Content-Length; a chunked body ends the recording of that connection.
class RequestSplitter {
 public:
  template <class Emit>
  void Feed(std::string_view data, Emit&& emit) {
    if (broken_) return;
    buf_.append(data);
    while (true) {
      if (!in_body_) {
        size_t end = buf_.find("\r\n\r\n");
        if (end == std::string::npos) return;
        // Parsed before the erase because the view points into buf_; parseHead copies what it
        // keeps.
        parseHead(std::string_view(buf_).substr(0, end));
        buf_.erase(0, end + 4);
        in_body_ = true;
      }
      if (broken_) return;
      // in_body_ stays set across calls: with Content-Length 5 and "hel" buffered this returns,
      // and a next Feed of "lo" skips the head search and emits "hello". The loop then goes on, as
      // one read can hold several requests.
      if (buf_.size() < body_left_) return;
      current_.body = buf_.substr(0, body_left_);
      buf_.erase(0, body_left_);
      in_body_ = false;
      emit(std::move(current_));
      current_ = RecordedRequest();
    }
  }

 private:
  void parseHead(std::string_view head) {
    size_t eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    size_t sp1 = line.find(' ');
    // The first and last spaces bound the target, so spaces inside it are kept. With one space or
    // none, the line cannot be split in three and recording ends.
    size_t sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) {
      broken_ = true;
      return;
    }
    current_.method = std::string(line.substr(0, sp1));
    current_.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    current_.version = std::string(line.substr(sp2 + 1));
    // A request without Content-Length has an empty body; the previous request's length must not
    // carry over.
    body_left_ = 0;
    std::string_view rest = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
    while (!rest.empty()) {
      size_t next = rest.find("\r\n");
      std::string_view h = rest.substr(0, next);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 2);
      size_t colon = h.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view value = h.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      std::string name(h.substr(0, colon));
      if (http::EqualFold(name, "Content-Length")) body_left_ = std::strtoull(std::string(value).c_str(), nullptr, 10);
      if (http::EqualFold(name, "Transfer-Encoding")) broken_ = true;
      // name is moved only here, after both comparisons have read it.
      current_.headers.emplace_back(std::move(name), std::string(value));
    }
  }

  std::string buf_;
  RecordedRequest current_;
  bool in_body_ = false;
  bool broken_ = false;
  size_t body_left_ = 0;
};

bool sendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    // send may take fewer bytes than asked, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE that would end the process.
    ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// For "/q?a=1" this gives "/q" and Query gives "a=1"; without a '?', find returns npos and the
// whole target is the path.
std::string RecordedRequest::Path() const { return target.substr(0, target.find('?')); }

std::string RecordedRequest::Query() const {
  size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

bool RecordedRequest::HasHeader(std::string_view name) const { return HeaderCount(name) > 0; }

// A missing header and one sent with an empty value both give an empty string; HasHeader tells
// them apart.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (http::EqualFold(k, name)) return v;
  }
  return std::string();
}

size_t RecordedRequest::HeaderCount(std::string_view name) const {
  size_t n = 0;
  for (const auto& [k, v] : headers) n += http::EqualFold(k, name) ? 1 : 0;
  return n;
}

Error LoopbackServer::Start() {
  server_port_ = server_.bind_to_any_port("127.0.0.1");
  if (server_port_ <= 0) return errors::New("loopback server: cannot bind a port on 127.0.0.1");
  server_thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::yield();

  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 lets the kernel choose; getsockname below reads the choice back into addr.
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 64) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return errors::New("loopback server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  accept_thread_ = std::thread([this] { acceptLoop(); });
  return Error();
}

void LoopbackServer::acceptLoop() {
  while (!stopping_) {
    int cfd = ::accept(listen_fd_, nullptr, nullptr);
    if (cfd < 0) {
      if (stopping_) return;
      continue;
    }
    int sfd = connectLoopback(server_port_);
    std::lock_guard<std::mutex> lock(mu_);
    if (sfd < 0 || stopping_) {
      ::close(cfd);
      if (sfd >= 0) ::close(sfd);
      continue;
    }
    // Both descriptors stay listed until Stop closes them. The relay only shuts them down: if it
    // closed them, the kernel could reuse the numbers and Stop would then act on unrelated
    // descriptors.
    open_fds_.push_back(cfd);
    open_fds_.push_back(sfd);
    relays_.emplace_back([this, cfd, sfd] { relay(cfd, sfd); });
  }
}

void LoopbackServer::relay(int client_fd, int server_fd) {
  RequestSplitter splitter;
  char buf[16384];
  pollfd fds[2] = {{client_fd, POLLIN, 0}, {server_fd, POLLIN, 0}};
  while (true) {
    if (::poll(fds, 2, -1) < 0) break;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      // Hang-ups and errors also set revents; recv then returns 0 or less, which ends the relay.
      if (fds[i].revents == 0) continue;
      ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (n <= 0) {
        done = true;
        break;
      }
      // The request is on record before the server can answer it.
      if (i == 0) splitter.Feed(std::string_view(buf, n), [this](RecordedRequest r) { record(std::move(r)); });
      done = !sendAll(fds[1 - i].fd, buf, static_cast<size_t>(n));
    }
    if (done) break;
  }
  ::shutdown(client_fd, SHUT_RDWR);
  ::shutdown(server_fd, SHUT_RDWR);
}

void LoopbackServer::record(RecordedRequest r) {
  std::lock_guard<std::mutex> lock(mu_);
  requests_.push_back(std::move(r));
}

void LoopbackServer::Stop() {
  if (listen_fd_ >= 0) {
    // Set before the shutdown that wakes accept, so the loop finds the flag up and returns.
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (accept_thread_.joinable()) accept_thread_.join();
    ::close(listen_fd_);
    listen_fd_ = -1;
    std::vector<std::thread> relays;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The relays poll without a timeout; shutting down their sockets wakes them.
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
      relays.swap(relays_);
    }
    // Joined without holding mu_: a relay may still be waiting for it in record, and the join
    // would then never return.
    for (std::thread& t : relays) t.join();
    std::lock_guard<std::mutex> lock(mu_);
    for (int fd : open_fds_) ::close(fd);
    open_fds_.clear();
  }
  // Outside the block above because httplib may be running even when Start got no listening
  // socket. A repeated Stop, as from the destructor, finds nothing left to do.
  if (server_thread_.joinable()) {
    server_.stop();
    server_thread_.join();
  }
}

// Gives the relay's port, not server_port_, since requests sent straight to httplib would not be
// recorded.
std::string LoopbackServer::URL() const { return fmt::format("http://127.0.0.1:{}", port_); }

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

void LoopbackServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mu_);
  requests_.clear();
}

}  // namespace tarvix::logfake
