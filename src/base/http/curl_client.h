// The HTTP client of the CLI, over libcurl.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/http/client.h"

namespace tarvix::http {

struct CurlClientOptions {
  // Sent as User-Agent unless a request sets its own; none when empty.
  std::string user_agent;
  // A limit on each whole exchange, redirects included; zero means none (the
  // request context's deadline and cancellation still apply).
  std::chrono::milliseconds timeout{0};
  // How many redirects one request may follow.
  int max_redirects = 10;
};

// A client that keeps a few idle connections for reuse; safe to share
// between threads.
std::shared_ptr<Client> NewCurlClient(CurlClientOptions options = {});

// The process's shared client with default options.
std::shared_ptr<Client> DefaultClient();

}  // namespace tarvix::http
