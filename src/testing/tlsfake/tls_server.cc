/*
 * Accepts TLS connections on loopback and runs one shared serve callback for them, each connection
 * on its own thread. The constructor loads the certificate and key, opens the listener and starts
 * the accept thread, which adds a thread to conns_ per connection. Callbacks can overlap, so state
 * they share needs its own locking. The destructor stops accepting first, then waits for every
 * callback to return.
 */
#include "testing/tlsfake/tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvix::tlsfake {

int ListenLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  // The bind left sin_port at 0, so the kernel chose a free port; getsockname reads back which.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

int DialLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TLSServer::TLSServer(const fakecloud::TestPKI& pki, Serve serve) : serve_(std::move(serve)) {
  ctx_ = SSL_CTX_new(TLS_server_method());
  BIO* cert = BIO_new_mem_buf(pki.serverCertPEM.data(), static_cast<int>(pki.serverCertPEM.size()));
  BIO* key = BIO_new_mem_buf(pki.serverKeyPEM.data(), static_cast<int>(pki.serverKeyPEM.size()));
  X509* x = PEM_read_bio_X509(cert, nullptr, nullptr, nullptr);
  EVP_PKEY* k = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
  SSL_CTX_use_certificate(ctx_, x);
  SSL_CTX_use_PrivateKey(ctx_, k);
  // The context holds its own references to the certificate and key, so these can go.
  X509_free(x);
  EVP_PKEY_free(k);
  BIO_free(cert);
  BIO_free(key);
  fd_ = ListenLoopback(port_);
  acceptor_ = std::thread([this] {
    // A client may go away while a connection still writes to it (a test
    // kills the program under test mid-transfer): the write must fail with
    // EPIPE rather than end the whole test program with SIGPIPE. Blocking
    // it here covers the connection threads, which inherit the mask, and
    // leaves the rest of the process and the programs it starts alone.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    acceptLoop();
  });
}

TLSServer::~TLSServer() {
  // Set before the shutdown: that makes accept4 fail, and acceptLoop returns on failure only if it
  // sees this flag, otherwise it retries.
  stopping_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(fd_);
  std::vector<std::thread> conns;
  {
    // With the acceptor joined, no further thread can be added to conns_.
    std::lock_guard lock(mu_);
    conns.swap(conns_);
  }
  // Connection threads use ctx_ and serve_, so they must end before either is destroyed; a
  // callback that never returns blocks here.
  for (auto& t : conns) t.join();
  SSL_CTX_free(ctx_);
}

std::string TLSServer::Addr() const { return "127.0.0.1:" + std::to_string(port_); }

void TLSServer::acceptLoop() {
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mu_);
    conns_.emplace_back([this, fd] {
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) serve_(ssl, fd);
      SSL_free(ssl);
      ::close(fd);
    });
  }
}

// Reads single bytes so that a body stays unread in ssl for the caller. If the connection ends or
// fails early, the partial head is returned.
std::string ReadRequestHead(SSL* ssl) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && SSL_read(ssl, &c, 1) == 1) head.push_back(c);
  return head;
}

void WriteResponse(SSL* ssl, const std::string& status, const std::string& headers, const std::string& body) {
  const std::string reply = "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  // For status "200 OK", no headers and body "ok", this sends Content-Length: 2.
  SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
  SSL_shutdown(ssl);
}

}  // namespace tarvix::tlsfake
