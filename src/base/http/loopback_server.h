// A small HTTP/1.1 server on a loopback address, for what a browser sends
// back to the program (the redirect at the end of a sign-in): each request is
// answered on its own connection, which is then closed.
//
// A stray client can neither hold the server up nor make it grow: requests
// are read with limits (16 KiB of head, 64 KiB of body, 10 seconds per
// connection, 32 connections at once), and connections are served side by
// side, as a browser may open some that it never uses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "base/http/header.h"

namespace tarvix::http {

struct ServerRequest {
  std::string method;  // "GET"
  std::string target;  // as sent: "/callback?code=..."
  std::string path;    // the target without its query: "/callback"
  Header header;
  std::string body;
  // The query's parameters, then those of a form-encoded body, decoded.
  std::vector<std::pair<std::string, std::string>> params;

  // The first value of the parameter, or empty.
  std::string Param(std::string_view name) const;
};

struct ServerResponse {
  int status = 200;
  Header header;  // Content-Length and Connection are the server's own
  std::string body;
};

// Runs on the server's thread, one request at a time.
using ServerHandler = std::function<void(const ServerRequest&, ServerResponse&)>;

class LoopbackServer {
 public:
  // Listens on a port the system picks at host, a loopback address
  // ("127.0.0.1" or "::1"); the error says why it cannot.
  static Result<std::unique_ptr<LoopbackServer>> Listen(const std::string& host, ServerHandler handler);

  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  // The address as a URL authority: "127.0.0.1:port" or "[::1]:port".
  std::string Address() const;

  // Serves on a thread of its own until Stop. When serving ends for another
  // reason (the system refuses to go on), stopped is called with the error
  // on that thread.
  void Start(std::function<void(Error)> stopped = nullptr);

  // Stops serving, closes every connection and waits for the thread.
  // Idempotent; the destructor calls it. A stopped server does not start
  // again.
  void Stop();

 private:
  struct State;
  LoopbackServer(std::string host, int port, std::unique_ptr<State> state);

  std::string host_;
  int port_;
  std::unique_ptr<State> state_;
};

}  // namespace tarvix::http
