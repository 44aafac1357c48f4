// An HTTP server for tests: plain HTTP on 127.0.0.1 and a free port, serving
// from its own threads, recording every request byte for byte as it came.
//
// httplib answers the requests, but its parser decodes header values and
// drops empty ones, so the public port is a small relay that records the raw
// request heads (request line, header lines in order, empty values kept) on
// their way to the httplib server.
#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::logfake {

struct RecordedRequest {
  std::string method;
  std::string target;  // the request line's target, as sent: path and query
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;

  // The path and raw query parts of target.
  std::string Path() const;
  std::string Query() const;
  bool HasHeader(std::string_view name) const;
  // The first value of the header, or empty.
  std::string Header(std::string_view name) const;
  size_t HeaderCount(std::string_view name) const;
};

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Register handlers here before Start.
  httplib::Server& server() { return server_; }

  // Binds a free port and starts serving; returns once requests are taken.
  Error Start();
  // Stops serving. Handlers that are still running must be let go first.
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string URL() const;

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

 private:
  void acceptLoop();
  void relay(int client_fd, int server_fd);
  void record(RecordedRequest r);

  httplib::Server server_;
  std::thread server_thread_;
  int server_port_ = 0;

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread accept_thread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mu_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> relays_;
  std::vector<int> open_fds_;
};

}  // namespace tarvix::logfake
