// A TLS server for tests on a free loopback port, under the certificate of a
// throw-away test PKI: each accepted connection is handshaken and handed to
// the serve function on a thread of its own, which owns it until it returns
// (the server then frees and closes it).
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/fakecloud/test_pki.h"

namespace tarvix::tlsfake {

class TLSServer {
 public:
  using Serve = std::function<void(SSL* ssl, int fd)>;
  TLSServer(const fakecloud::TestPKI& pki, Serve serve);
  ~TLSServer();
  TLSServer(const TLSServer&) = delete;
  TLSServer& operator=(const TLSServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string Addr() const;

 private:
  void acceptLoop();

  Serve serve_;
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> conns_;
};

// One HTTP/1.1 request read from the connection: the head up to the empty
// line (a body is not read).
std::string ReadRequestHead(SSL* ssl);

// Writes a response with the headers given (each "Name: value\r\n") and
// Connection: close, then the close-notify.
void WriteResponse(SSL* ssl, const std::string& status, const std::string& headers, const std::string& body);

// A listening loopback socket and its port.
int ListenLoopback(int& port);
// A connected socket to a loopback port, or -1.
int DialLoopback(int port);

}  // namespace tarvix::tlsfake
