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
  // False: a redirect is not followed but returned as the response, so that
  // nothing of the request (its token) reaches any other address.
  bool follow_redirects = true;
};

// A client that keeps a few idle connections for reuse; safe to share
// between threads. HTTPS servers are verified against the system's
// certificate authorities, or against those of the file that SSL_CERT_FILE
// names when it is set, as the platform's TLS library does for other
// programs.
std::shared_ptr<Client> NewCurlClient(CurlClientOptions options = {});

// The process's shared client with default options.
std::shared_ptr<Client> DefaultClient();

}  // namespace tarvix::http
