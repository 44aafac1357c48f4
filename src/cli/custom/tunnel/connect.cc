/*
 * Carries bytes between a local end, either an accepted TCP connection or standard input and
 * output, and a TLS connection to the tunnel edge. ConnectCmd turns the flags into ConnectOptions
 * and runs RunStdio or RunListener; both reach the edge through dialEdge and hand the two ends to
 * bidirectionalCopy, which runs one copy per direction. Waits go through waitFor, which polls a
 * Waker beside the descriptor, so that a cancelled context ends a blocked read, write or
 * handshake. ClassifyStreamEnd then turns the outcome of both copies into one result, unless the
 * run was cancelled.
 */
#include "cli/custom/tunnel/connect.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/context/on_cancel.h"
#include "base/io/io.h"
#include "base/text/duration.h"
#include "base/text/integer.h"
#include "cli/errors/kinds.h"
#include "cli/interrupt/interrupt.h"

namespace tarvix::tunnel {
namespace {

using Clock = std::chrono::steady_clock;

// Reads and writes that end because their stream was closed under them: the
// connection is being torn down, which is no failure of its own.
const Error& teardownError() {
  // One shared instance: isTeardownError recognises it with errors::Is, so the streams must return
  // this object and not a new error with the same text.
  static const Error err = errors::New("use of closed network connection");
  return err;
}

bool isTeardownError(const Error& err) { return errors::Is(err, teardownError()); }

Error interrupted() { return clierrors::NewCancelledByUserError(errors::New("interrupted")); }

Error sysError(const std::string& op, int err) { return errors::New(op + ": " + ::strerror(err)); }

// An eventfd that, once signalled, stays readable: it wakes every poll that
// waits on it, now or later. Closing a descriptor does not wake a thread
// blocked reading it; this does.
class Waker {
 public:
  // The counter is never read back, so it stays above zero once written. A second Signal only
  // raises it from 1 to 2 and changes nothing for those who poll.
  Waker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Waker() {
    if (fd_ >= 0) ::close(fd_);
  }
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  void Signal() {
    // An eventfd takes writes of exactly an 8-byte integer, hence the fixed-width type.
    const uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
  }
  bool Signalled() const {
    // A zero timeout makes this a check that returns at once, not a wait.
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

enum class Wait { kReady, kWoken, kTimeout };

// Waits until fd is ready for events, a waker fires or the deadline passes.
Wait waitFor(int fd, short events, std::initializer_list<const Waker*> wakers,
             std::optional<Clock::time_point> deadline = std::nullopt) {
  // Index 0 is the descriptor itself; the wakers start at index 1, which the scan after the poll
  // relies on.
  std::vector<pollfd> fds;
  fds.push_back({fd, events, 0});
  for (const Waker* w : wakers) fds.push_back({w->fd(), POLLIN, 0});
  for (;;) {
    int timeout = -1;
    if (deadline) {
      // Rounded up, so that 300 microseconds left poll for 1 ms. Rounded down they would become 0
      // and report a timeout before the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return Wait::kTimeout;
      // Keeps the value within an int for poll. When a wait this long runs out, poll returns 0 and
      // the loop works out the remaining time anew.
      timeout = static_cast<int>(std::min<int64_t>(left, 1 << 30));
    }
    const int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) continue;  // the deadline check above decides
    // Wakers are looked at before the descriptor: when both are ready, the teardown or
    // cancellation wins over data still waiting.
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents != 0) return Wait::kWoken;
    }
    // Also reached when poll reports an error or a hang-up on fd; the caller's next read or write
    // then gives the actual reason.
    return Wait::kReady;
  }
}

// Serialises the diagnostics of concurrent connections on one descriptor.
// They quote the edge's and the system's errors, so they pass the gate of
// standard error.
class Diagnostics {
 public:
  explicit Diagnostics(int fd) : fd_(fd) {}
  void Write(const std::string& line) {
    const std::string text = io::StderrGate(line);
    // Held for the whole line, not for each write, so that a line written in several pieces is not
    // mixed with one from another connection.
    std::lock_guard lock(mu_);
    size_t off = 0;
    while (off < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + off, text.size() - off);
      if (n < 0 && errno == EINTR) continue;
      // A failed write drops the rest of the line; a diagnostic that cannot be written does not
      // end the connection it is about.
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
  std::mutex mu_;
};

// One end of a carried connection.
class Stream {
 public:
  virtual ~Stream() = default;
  // Up to n bytes; 0 at the end of the source.
  virtual Result<size_t> Read(char* buf, size_t n) = 0;
  // Sends all n bytes or returns an error. There is no short count, so on an error the caller
  // cannot tell how much of the buffer went out.
  virtual Error Write(const char* buf, size_t n) = 0;
  // Stops sending and keeps receiving.
  virtual void CloseWrite() = 0;
  // Makes pending and later reads and writes end at once. Harmless twice.
  virtual void Close() = 0;
};

std::string formatAddr(const sockaddr* sa) {
  char host[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
  ::inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
}

// Gives "?" when the socket has no peer any more, for instance after a client that left right
// after connecting.
std::string peerOf(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "?";
  return formatAddr(reinterpret_cast<sockaddr*>(&ss));
}

// An accepted local connection (non-blocking).
class TCPStream : public Stream {
 public:
  // Takes ownership of fd. The peer's address is read now and kept, because the system no longer
  // gives it once the connection is gone, and later diagnostics quote it.
  explicit TCPStream(int fd) : fd_(fd), peer_(peerOf(fd)) {}
  ~TCPStream() override { ::close(fd_); }

  Result<size_t> Read(char* buf, size_t n) override {
    for (;;) {
      // Comes before recv: after the shutdown in Close, recv returns 0, which would pass for an
      // orderly end of the client's data.
      if (closed_.Signalled()) return teardownError();
      const ssize_t got = ::recv(fd_, buf, n, 0);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return sysError("read tcp " + peer_, errno);
      if (waitFor(fd_, POLLIN, {&closed_}) == Wait::kWoken) return teardownError();
    }
  }
  Error Write(const char* buf, size_t n) override {
    while (n > 0) {
      if (closed_.Signalled()) return teardownError();
      // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
      // default ends the whole process with its other connections. With it the call fails with
      // EPIPE.
      const ssize_t put = ::send(fd_, buf, n, MSG_NOSIGNAL);
      if (put >= 0) {
        buf += put;
        n -= static_cast<size_t>(put);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return sysError("write tcp " + peer_, errno);
      if (waitFor(fd_, POLLOUT, {&closed_}) == Wait::kWoken) return teardownError();
    }
    return Error();
  }
  void CloseWrite() override { ::shutdown(fd_, SHUT_WR); }
  // The waker fires before the shutdown, so a thread that the shutdown wakes already finds the
  // stream marked as closed. The descriptor stays open until the destructor: closed here, its
  // number could be reused while the other copy thread still works on it.
  void Close() override {
    closed_.Signal();
    ::shutdown(fd_, SHUT_RDWR);
  }
  const std::string& Peer() const { return peer_; }

 private:
  int fd_;
  std::string peer_;
  Waker closed_;
};

// Standard input and output of the process. Stopping to send is stopping to
// read standard input; standard output is never closed.
class StdioStream : public Stream {
 public:
  // Borrows both descriptors; neither is closed here, nor are they switched to non-blocking mode.
  StdioStream(int in, int out) : in_(in), out_(out) {}

  Result<size_t> Read(char* buf, size_t n) override {
    for (;;) {
      // Polled before each read because an inherited descriptor may be blocking: a read begun with
      // no data there could not be ended by the waker.
      if (waitFor(in_, POLLIN, {&interrupted_}) == Wait::kWoken) return teardownError();
      const ssize_t got = ::read(in_, buf, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno == EINTR || errno == EAGAIN) continue;
      return sysError("read stdin", errno);
    }
  }
  Error Write(const char* buf, size_t n) override {
    while (n > 0) {
      if (waitFor(out_, POLLOUT, {&interrupted_}) == Wait::kWoken) return teardownError();
      // No more than a pipe takes at once once it is writable, so that the
      // write does not block where the poll cannot interrupt it.
      const ssize_t put = ::write(out_, buf, std::min<size_t>(n, PIPE_BUF));
      if (put >= 0) {
        buf += put;
        n -= static_cast<size_t>(put);
        continue;
      }
      if (errno == EINTR || errno == EAGAIN) continue;
      return sysError("write stdout", errno);
    }
    return Error();
  }
  // Runs when the edge's stream has ended. The other copy may still wait for input that never
  // comes, such as a terminal's; the waker ends that read with teardownError, which
  // ClassifyStreamEnd does not count as a failure. The same waker stops writes too, so this must
  // follow the last write.
  void CloseWrite() override { interrupted_.Signal(); }
  void Close() override { interrupted_.Signal(); }

 private:
  int in_;
  int out_;
  Waker interrupted_;
};

// OpenSSL keeps its error queue per thread, so this must run on the thread whose call failed,
// before that thread clears the queue or makes another TLS call.
std::string sslErrorText() {
  const unsigned long e = ERR_peek_last_error();
  if (e == 0) return "unknown TLS error";
  const char* reason = ERR_reason_error_string(e);
  return reason ? reason : "TLS error " + std::to_string(e);
}

// The TLS connection to the edge on a non-blocking socket. The two copy
// directions share the TLS state, so every call into it holds the lock;
// waiting for the socket happens outside it.
class TLSStream : public Stream {
 public:
  // Takes ownership of the context, the connection and the socket. SSL_set_fd does not pass on the
  // socket, so the destructor closes it separately.
  TLSStream(SSL_CTX* ctx, SSL* ssl, int fd) : ctx_(ctx), ssl_(ssl), fd_(fd) {}
  ~TLSStream() override {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ::close(fd_);
  }

  Result<size_t> Read(char* buf, size_t n) override { return transfer(false, buf, n); }

  Error Write(const char* buf, size_t n) override {
    while (n > 0) {
      // The cast only fits the signature that reads and writes share; the writing path does not
      // change the buffer. One call may take fewer than n bytes, hence the loop.
      auto put = transfer(true, const_cast<char*>(buf), n);
      if (!put.ok()) return put.error();
      buf += *put;
      n -= *put;
    }
    return Error();
  }

  // Sends the close-notify alert; the edge's bytes keep coming.
  void CloseWrite() override {
    // Bounded in attempts and in the time of each wait, so that an edge that stops reading cannot
    // hold the copy thread forever.
    for (int attempt = 0; attempt < 100 && !closed_.Signalled(); ++attempt) {
      int rc, err;
      {
        std::lock_guard lock(mu_);
        // Once the alert is out, another SSL_shutdown would go on to wait for the edge's own alert
        // and take incoming data out of the reading side's hands.
        if (SSL_get_shutdown(ssl_) & SSL_SENT_SHUTDOWN) return;
        ERR_clear_error();
        rc = SSL_shutdown(ssl_);
        // A result of 0 means that our alert was sent and the edge's has not arrived yet, which is
        // all that is needed here.
        err = rc >= 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, rc);
      }
      if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ) return;
      if (waitFor(fd_, POLLOUT, {&closed_}, Clock::now() + std::chrono::seconds(5)) != Wait::kReady) return;
    }
  }
  // Takes no lock and sends no alert: it is called from the cancellation while either copy may be
  // inside a TLS call or waiting for the socket.
  void Close() override {
    closed_.Signal();
    ::shutdown(fd_, SHUT_RDWR);
  }

 private:
  // One read or write of up to n bytes, waiting for the socket as the TLS
  // layer asks; a read gives 0 at the end of the stream.
  Result<size_t> transfer(bool write, char* buf, size_t n) {
    const char* op = write ? "write tls" : "read tls";
    for (;;) {
      if (closed_.Signalled()) return teardownError();
      size_t done = 0;
      int err, sysErr;
      {
        std::lock_guard lock(mu_);
        // SSL_get_error looks at the thread's error queue too: an entry left by an earlier call
        // would turn a mere "try again" into a failure. With errno reset, 0 afterwards means that
        // no system call reported an error.
        ERR_clear_error();
        errno = 0;
        const int rc = write ? SSL_write_ex(ssl_, buf, n, &done) : SSL_read_ex(ssl_, buf, n, &done);
        // Still under the lock, because it reads the state that the call above left in ssl_. errno
        // is saved before unlocking or a later call can overwrite it.
        err = rc == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, rc);
        sysErr = errno;
      }
      switch (err) {
        case SSL_ERROR_NONE:
          return done;
        // The edge has sent its close-notify: a normal end for a read, while a write has nobody
        // left to take it and fails like one to a closed pipe.
        case SSL_ERROR_ZERO_RETURN:
          if (!write) return size_t{0};
          return sysError(op, EPIPE);
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
          // The direction comes from the TLS layer and not from the operation: a read may first
          // have to send protocol data, and a write to receive some. After the wait the call is
          // repeated with the same buffer and length, as OpenSSL requires.
          if (waitFor(fd_, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, {&closed_}) == Wait::kWoken) {
            return teardownError();
          }
          continue;
        case SSL_ERROR_SYSCALL:
          // Close may have shut the socket down during the call; the resulting error is then only
          // part of the teardown.
          if (closed_.Signalled()) return teardownError();
          // The connection ended with no system error and no close-notify. A read takes this as
          // the end of the stream, a write as a broken pipe.
          if (sysErr == 0) {
            if (!write) return size_t{0};
            sysErr = EPIPE;
          }
          return sysError(op, sysErr);
        default:
          if (closed_.Signalled()) return teardownError();
          return errors::New(std::string(op) + ": " + sslErrorText());
      }
    }
  }

  SSL_CTX* ctx_;
  SSL* ssl_;
  int fd_;
  std::mutex mu_;
  Waker closed_;
};

// The result of copying src into dst; dst stops sending afterwards.
CopyResult copyStream(Stream& dst, Stream& src) {
  // The count n covers chunks that dst took whole. If 32768 bytes were delivered and the write of
  // the next chunk fails, n stays 32768 even if a part of that chunk went out.
  CopyResult res;
  std::vector<char> buf(32 * 1024);
  for (;;) {
    auto got = src.Read(buf.data(), buf.size());
    if (!got.ok()) {
      res.err = got.error();
      break;
    }
    if (*got == 0) break;
    if (Error err = dst.Write(buf.data(), *got)) {
      res.err = err;
      break;
    }
    res.n += static_cast<int64_t>(*got);
  }
  // Done after an error as well as at a normal end: dst learns that nothing more comes, which lets
  // the opposite direction finish.
  dst.CloseWrite();
  return res;
}

// Copies both ways until both directions have ended: first the copy from b
// into a (downstream: callers pass the edge as b), then from a into b.
std::pair<CopyResult, CopyResult> bidirectionalCopy(const Context& ctx, Stream& a, Stream& b) {
  CopyResult down, up;
  {
    // Registered before either copy starts and kept until both have ended, so a cancellation at
    // any point closes both ends. Pending reads and writes then return and the join below cannot
    // wait forever on an idle connection.
    OnCancel closeBoth(ctx, [&a, &b] {
      a.Close();
      b.Close();
    });
    std::thread downstream([&] { down = copyStream(a, b); });
    // The second direction runs on the calling thread, so a carried connection needs one extra
    // thread.
    up = copyStream(b, a);
    downstream.join();
  }
  return {std::move(down), std::move(up)};
}

// "[::1]:443" gives "::1" and "443"; ":8080" gives an empty host; "host:" gives an empty port and
// still succeeds. "::1:443" is refused, since without brackets nothing tells where the address
// ends.
bool splitHostPort(const std::string& addr, std::string& host, std::string& port) {
  if (!addr.empty() && addr[0] == '[') {
    const size_t close = addr.find(']');
    if (close == std::string::npos || close + 1 >= addr.size() || addr[close + 1] != ':') return false;
    host = addr.substr(1, close - 1);
    port = addr.substr(close + 2);
    return true;
  }
  const size_t colon = addr.rfind(':');
  if (colon == std::string::npos || addr.find(':') != colon) return false;
  host = addr.substr(0, colon);
  port = addr.substr(colon + 1);
  return true;
}

// The resolver reads a numeric port loosely (blanks, a sign) and keeps only
// its low 16 bits, so 4294975784 would reach port 8488: a port is decimal
// digits up to 65535, read as the resolver reads them (a leading 0 is no
// octal: 08080 is 8080, 070000 out of range), or a service name, which
// starts with a letter. Anything else is never handed to the resolver; the
// dial or the listen fails with "invalid port", as for a port that is
// missing.
bool validPort(const std::string& port) {
  if (port.empty()) return true;  // the resolver's own answer
  if (std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    uint64_t n = 0;
    return text::ParseDecimal(port, 65535, &n) == text::IntegerFault::kNone;
  }
  // The cast matters: isalpha is undefined for a negative char, which a byte above 127 can be.
  return std::isalpha(static_cast<unsigned char>(port[0])) != 0;
}

bool isIPLiteral(const std::string& name) {
  unsigned char buf[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, name.c_str(), buf) == 1 || ::inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// A connected non-blocking TCP socket to addr within the deadline.
Result<int> dialTCP(const std::string& addr, Clock::time_point deadline, const Waker& cancelled) {
  std::string host, port;
  if (!splitHostPort(addr, host, port)) {
    return clierrors::NewConnectionError(errors::New("TCP connection failed: dial tcp " + addr + ": missing port in address"));
  }
  if (!validPort(port)) {
    return clierrors::NewConnectionError(errors::New("TCP connection failed: dial tcp " + addr + ": invalid port"));
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    // For EAI_SYSTEM the reason is in errno; the other codes have their own texts.
    const std::string why = rc == EAI_SYSTEM ? ::strerror(errno) : ::gai_strerror(rc);
    return clierrors::NewConnectionError(errors::New("DNS resolution failed: lookup " + host + ": " + why));
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
  // The reason of the latest address that failed, reported when none of them could be connected.
  std::string last = "no address";
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    // Non-blocking from the start, so that connect returns with EINPROGRESS and the wait for it
    // can be cancelled or time out.
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      last = ::strerror(errno);
      continue;
    }
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
      last = ::strerror(errno);
      ::close(fd);
      continue;
    }
    // The addresses share one deadline. With 10 s in all, an address that refuses after 1 s leaves
    // 9 s for the next, while one that never answers uses up the rest and ends the dial.
    const Wait w = waitFor(fd, POLLOUT, {&cancelled}, deadline);
    if (w != Wait::kReady) {
      ::close(fd);
      if (w == Wait::kWoken) return interrupted();
      return clierrors::NewConnectionError(errors::New("TCP connection failed: dial tcp " + addr + ": i/o timeout"));
    }
    // A writable socket means only that the attempt is over; SO_ERROR tells whether it succeeded.
    int soErr = 0;
    socklen_t len = sizeof soErr;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
    if (soErr == 0) return fd;
    last = ::strerror(soErr);
    ::close(fd);
  }
  return clierrors::NewConnectionError(errors::New("TCP connection failed: dial tcp " + addr + ": " + last));
}

// The TLS connection to the edge, or an error of a CLI kind. The timeout
// bounds the dial and the handshake together.
Result<std::unique_ptr<TLSStream>> dialEdge(const ConnectOptions& opts, Diagnostics& diag, const Waker& cancelled) {
  // Written once per dial, so a listener repeats it for each connection it accepts.
  if (opts.insecure) {
    diag.Write("WARNING: --insecure: TLS certificate verification is disabled for this connection\n");
  }
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(opts.connectTimeout);
  auto fd = dialTCP(opts.addr, deadline, cancelled);
  if (!fd.ok()) return fd.error();

  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx != nullptr) {
    // Set before SSL_new, which copies them.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // An edge that drops the TCP connection without a close-notify ends the
    // stream like a close-notify would.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  }
  SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
  if (ssl == nullptr) {
    // Nothing owns the socket or the context before the TLSStream exists, so this path releases
    // them by hand. SSL_CTX_free accepts null, for the case that the context itself was not
    // created.
    SSL_CTX_free(ctx);
    ::close(*fd);
    return clierrors::NewConnectionError(errors::New("TLS handshake with " + opts.addr + " failed: " + sslErrorText()));
  }
  // From here on the stream owns ctx, ssl and the socket, and every return below that does not
  // hand it out frees them through its destructor.
  auto stream = std::make_unique<TLSStream>(ctx, ssl, *fd);
  // With partial writes SSL_write_ex returns after a part of the buffer, so a large write gives up
  // the lock between parts and the reading direction gets its turn.
  SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // With --sni the certificate is checked against that name and not against the host that was
  // dialed.
  const std::string name = ServerName(opts);
  if (opts.insecure) {
    SSL_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
  } else {
    // The system roots; SSL_CERT_FILE and SSL_CERT_DIR point elsewhere.
    SSL_CTX_set_default_verify_paths(ctx);
    // Set on ssl and not on ctx, whose verification settings were already copied by SSL_new.
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    // Certificates list IP addresses apart from host names, so a literal must be matched by the IP
    // check; the name check would not find it.
    if (isIPLiteral(name)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
    } else {
      SSL_set1_host(ssl, name.c_str());
    }
  }
  // A server name is a host name: an IP address is not sent.
  if (!name.empty() && !isIPLiteral(name)) SSL_set_tlsext_host_name(ssl, name.c_str());
  SSL_set_fd(ssl, *fd);

  // A rejected certificate is reported first, because its verification result names the cause,
  // such as an expired certificate, where the TLS error is more general. With --insecure a bad
  // result does not stop the handshake, so it must not be blamed for another failure.
  auto failed = [&](const std::string& why) -> Error {
    if (!opts.insecure && SSL_get_verify_result(ssl) != X509_V_OK) {
      return clierrors::NewConnectionError(errors::New(
          "TLS certificate verification failed for " + opts.addr + ": x509: " +
          X509_verify_cert_error_string(SSL_get_verify_result(ssl))));
    }
    return clierrors::NewConnectionError(errors::New("TLS handshake with " + opts.addr + " failed: " + why));
  };
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int rc = SSL_connect(ssl);
    if (rc == 1) return stream;
    const int err = SSL_get_error(ssl, rc);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      const Wait w = waitFor(*fd, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, {&cancelled}, deadline);
      if (w == Wait::kWoken) return interrupted();
      if (w == Wait::kTimeout) return failed("i/o timeout");
      continue;
    }
    // An errno of 0 here means that the edge closed the connection during the handshake without a
    // system error.
    if (err == SSL_ERROR_SYSCALL) return failed(errno == 0 ? "EOF" : ::strerror(errno));
    return failed(sslErrorText());
  }
}

// Signals the waker when ctx ends, for as long as it lives.
class CancelWatch {
 public:
  // The callback holds this object's address. The Waker member cannot be copied, so neither can
  // the watch, and the address stays valid.
  explicit CancelWatch(const Context& ctx) : onCancel_(ctx, [this] { waker_.Signal(); }) {}
  const Waker& waker() const { return waker_; }

 private:
  Waker waker_;
  OnCancel onCancel_;  // after waker_: gone before it
};

// Carries one accepted connection on a thread of its own. Failures are written as diagnostics and
// go no further, so the listener and the other connections carry on; the local connection is
// closed on return.
void forward(const Context& ctx, const ConnectOptions& opts, std::unique_ptr<TCPStream> local, Diagnostics& diag,
             const Waker& cancelled) {
  auto edge = dialEdge(opts, diag, cancelled);
  if (!edge.ok()) {
    if (!ctx.Done()) diag.Write("connection from " + local->Peer() + ": " + edge.error().Message() + "\n");
    return;
  }
  auto [down, up] = bidirectionalCopy(ctx, *local, **edge);
  // After a cancellation the copies end because both streams were closed under them, which is not
  // worth a message.
  if (ctx.Done()) return;
  if (Error err = ClassifyStreamEnd(down.n, down.err, up.err)) {
    diag.Write("connection from " + local->Peer() + ": " + err.Message() + "\n");
  }
}

bool isLoopback(const sockaddr* sa) {
  if (sa->sa_family == AF_INET) {
    return (ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr) >> 24) == 127;
  }
  if (sa->sa_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a)) return a.s6_addr[12] == 127;
  }
  return false;
}

Result<int> listenOn(const std::string& listenAddr) {
  std::string host, port;
  if (!splitHostPort(listenAddr, host, port)) return errors::New("listen tcp " + listenAddr + ": missing port in address");
  if (!validPort(port)) return errors::New("listen tcp " + listenAddr + ": invalid port");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  // A null host together with AI_PASSIVE asks for the wildcard address, so ":8080" listens on
  // every interface.
  const int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) return errors::New("listen tcp " + listenAddr + ": " + ::gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
  // Reported if the loop has no address to try.
  int lastErr = EADDRNOTAVAIL;
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    // Non-blocking because a client can leave between the poll and the accept; a blocking accept
    // would then sit where the waker cannot reach it.
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      lastErr = errno;
      continue;
    }
    // Lets a restarted listener bind the same port while connections of the previous run are still
    // in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The first address that binds is the only one used: a name with both an IPv4 and an IPv6
    // address is served on just one of them.
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) return fd;
    lastErr = errno;
    ::close(fd);
  }
  return sysError("listen tcp " + listenAddr, lastErr);
}

}  // namespace

// Brackets are already gone from the host: "[2001:db8::1]:443" gives "2001:db8::1". An address
// that cannot be split is returned whole.
std::string ServerName(const ConnectOptions& opts) {
  if (!opts.sni.empty()) return opts.sni;
  std::string host, port;
  if (splitHostPort(opts.addr, host, port)) return host;
  return opts.addr;
}

// Callers check for a cancellation first, since a downstream teardown error would be reported here
// as a failure. No bytes and a clean end give the question about the agent; 120 bytes and then a
// reset give "connection error"; 500 bytes with a clean end and an upstream teardown error give
// success.
Error ClassifyStreamEnd(int64_t downstreamBytes, const Error& downstreamErr, const Error& upstreamErr) {
  // The errors carry only text, so a reset is recognised by the system's message that sysError put
  // into it.
  const bool reset = downstreamErr && downstreamErr.Message().find(::strerror(ECONNRESET)) != std::string::npos;
  if (downstreamBytes == 0 && (!downstreamErr || reset)) {
    return clierrors::NewConnectionError(
        errors::New("edge closed the connection immediately; is a tunnel agent connected and serving this service?"));
  }
  // A downstream error takes precedence; an upstream one is reported only if the edge's stream
  // ended normally.
  if (downstreamErr) return clierrors::NewConnectionError(errors::Wrap(downstreamErr, "connection error"));
  if (!upstreamErr || isTeardownError(upstreamErr)) return Error();
  return clierrors::NewConnectionError(errors::Wrap(upstreamErr, "connection error"));
}

Error RunStdio(const Context& ctx, const ConnectOptions& opts, int inFd, int outFd, int errFd) {
  Diagnostics diag(errFd);
  CancelWatch watch(ctx);
  auto edge = dialEdge(opts, diag, watch.waker());
  if (!edge.ok()) return edge.error();
  StdioStream local(inFd, outFd);
  auto [down, up] = bidirectionalCopy(ctx, local, **edge);
  // Checked before the classification: a cancellation closes both streams, and the errors of the
  // copies then say nothing about the edge.
  if (ctx.Done()) return interrupted();
  return ClassifyStreamEnd(down.n, down.err, up.err);
}

Error RunListener(const Context& ctx, const ConnectOptions& opts, const std::string& listenAddr, int outFd,
                  int errFd) {
  Diagnostics diag(errFd);
  auto fd = listenOn(listenAddr);
  if (!fd.ok()) {
    return clierrors::NewConnectionError(errors::Wrap(fd.error(), "failed to listen on " + listenAddr));
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(*fd, reinterpret_cast<sockaddr*>(&bound), &len);
  const std::string boundAddr = formatAddr(reinterpret_cast<sockaddr*>(&bound));
  // Judges the address actually bound and not the text of the flag, so a host name or an empty
  // host is covered too.
  if (!isLoopback(reinterpret_cast<sockaddr*>(&bound))) {
    diag.Write("WARNING: --listen " + listenAddr +
               " is not a loopback address: anyone who can reach it can use the tunnel\n");
  }
  // Written once the socket is listening, so whoever reads this line can connect at once.
  Diagnostics(outFd).Write(boundAddr + "\n");

  CancelWatch watch(ctx);
  std::vector<std::thread> tasks;
  Error failure;
  for (;;) {
    if (waitFor(*fd, POLLIN, {&watch.waker()}) == Wait::kWoken) break;
    const int conn = ::accept4(*fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) {
      // None of these concerns the listener itself: a signal arrived, or the client left before it
      // was accepted.
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      failure = clierrors::NewConnectionError(sysError("accept on " + boundAddr + " failed: accept", errno));
      break;
    }
    auto local = std::make_unique<TCPStream>(conn);
    // The thread refers to diag and watch, which live on this function's stack, so every thread
    // must be joined before the function returns. The lambda is mutable because it moves the
    // stream out to forward.
    tasks.emplace_back([&ctx, &opts, &diag, &watch, l = std::move(local)]() mutable {
      forward(ctx, opts, std::move(l), diag, watch.waker());
    });
  }
  // Active connections end through the cancellation.
  for (auto& t : tasks) t.join();
  ::close(*fd);
  // Without an accept failure the loop ends only through the cancellation, so an interrupted run
  // is this function's ordinary result and it never returns success.
  if (failure && !ctx.Done()) return failure;
  return interrupted();
}

command::CommandPtr ConnectCmd() {
  auto cmd = command::Command::New();
  cmd->use = "connect [--stdio] [--listen <addr>] <address>";
  cmd->shortDesc = "Connect to a tunnel TCP service through the public edge";
  cmd->longDesc =
      "Connect to a tunnel TCP service through the public edge.\n\nThe argument is the tunnel route address "
      "<service>-<weakid>.<domain>:<port>\nand is passed to the dialer as-is. The host part is sent as the TLS "
      "server\nname (SNI), which is how the edge routes the connection; --sni overrides it,\ne.g. when connecting "
      "to an IP address directly. The server certificate is\nverified against the system roots by default.\n\nThe "
      "command performs no API calls and does not require a configured profile.\n\nBy default the command is a "
      "local port forwarder: it binds --listen\n(127.0.0.1:0 unless set), prints the actual bound address to "
      "stdout as a\nsingle line, and forwards every accepted connection through its own TLS\nconnection to the "
      "edge. It runs until interrupted; active connections are\nclosed on shutdown.\n\nWith --stdio the process "
      "instead becomes a byte pipe suitable as an SSH\nProxyCommand: stdout carries tunnel bytes exclusively, and "
      "all diagnostics\ngo to stderr.";
  cmd->example =
      "\n```\n"
      "# SSH to a VM behind a tunnel (service \"ssh\" targeting 127.0.0.1:22)\n"
      "$ ssh -o ProxyCommand='{{ .CLIName }} tunnel connect --stdio %h:%p' -p 443 "
      "ubuntu@ssh-e00a1b2c3d4e5f6g7h.tunnel.eu-north1.tarvix.cloud\n\n"
      "# Local port forward for a GUI DB client; prints the bound address (e.g. 127.0.0.1:54321)\n"
      "$ {{ .CLIName }} tunnel connect pg-e00a1b2c3d4e5f6g7h.tunnel.eu-north1.tarvix.cloud:443\n\n"
      "# Same as the first example, dialing the edge by IP address; the route is selected by --sni\n"
      "$ ssh -o ProxyCommand='{{ .CLIName }} tunnel connect --stdio --sni "
      "ssh-e00a1b2c3d4e5f6g7h.tunnel.eu-north1.tarvix.cloud 203.0.113.10:443' ubuntu@vm\n"
      "```\n";
  cmd->args = command::ExactArgs(1);
  struct Flags {
    bool stdio = false;
    std::string listen;
    std::string sni;
    bool insecure = false;
    std::chrono::nanoseconds connectTimeout{};
  };
  // Shared by the flag setup and runE, which both run after this function has returned.
  auto flags = std::make_shared<Flags>();
  cmd->SetLazyInit([flags](command::Command& self) {
    command::FlagSet set("connect");
    set.sortFlags = false;
    set.BoolVar(&flags->stdio, "stdio", "", false,
                "Pipe stdin/stdout to the TLS connection (for use as an SSH ProxyCommand).");
    set.StringVar(&flags->listen, "listen", "", "127.0.0.1:0",
                  "Listener mode (the default) bind address; address is printed to stdout.");
    set.StringVar(&flags->sni, "sni", "", "",
                  "TLS server name (SNI) to send instead of the host part of the address; the edge routes on SNI, "
                  "so set this when connecting by IP address.");
    set.BoolVar(&flags->insecure, "insecure", "", false,
                "Skip TLS certificate verification; prints a warning to stderr.");
    set.DurationVar(&flags->connectTimeout, "connect-timeout", "", std::chrono::seconds(10),
                    "TCP+TLS dial timeout per connection.");
    self.Flags().sortFlags = false;
    self.Flags().AddFlagSet(set);
    self.MarkFlagsMutuallyExclusive({"stdio", "listen"});
  });
  // No dependency bundle, update check or feedback hint: the command needs
  // no profile and makes no API call.
  cmd->preRunE = [](command::Command&, const command::Args&) { return Error(); };
  cmd->postRun = [](command::Command&, const command::Args&) {};
  cmd->runE = [flags](command::Command& self, const command::Args& args) -> Error {
    // Zero or a negative value would put the deadline in the past before the dial begins, and
    // connections would fail with a timeout that hides the cause.
    if (flags->connectTimeout <= std::chrono::nanoseconds::zero()) {
      return clierrors::NewBadInputError(
          errors::New("--connect-timeout must be positive, got " + text::FormatDuration(flags->connectTimeout)));
    }
    ConnectOptions opts{args[0], flags->sni, flags->insecure, flags->connectTimeout};
    auto [ctx, claim] = interrupt::CancelOnInterrupt(self.GetContext());
    // The copy loops poll descriptors and cannot use stream objects; where the command's stream
    // has none, the process's own standard descriptor is used. The same holds for the two lines
    // below.
    const int in = self.InOrStdin()->Fd() >= 0 ? self.InOrStdin()->Fd() : STDIN_FILENO;
    const int out = self.OutOrStdout()->Fd() >= 0 ? self.OutOrStdout()->Fd() : STDOUT_FILENO;
    const int err = self.ErrOrStderr()->Fd() >= 0 ? self.ErrOrStderr()->Fd() : STDERR_FILENO;
    if (flags->stdio) return RunStdio(ctx, opts, in, out, err);
    return RunListener(ctx, opts, flags->listen, out, err);
  };
  return cmd;
}

}  // namespace tarvix::tunnel
