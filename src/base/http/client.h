// The CLI's HTTP client interface: one request in, one response out. Every
// HTTP user of the CLI (log queries, update check, sign-in, assistant) goes
// through a Client, so tests can put a fake in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/http/header.h"

namespace tarvix::http {

struct Request {
  std::string method = "GET";
  std::string url;  // absolute
  Header headers;
  std::string body;
  // A body streamed from an open file instead of body: exactly bodyLength
  // bytes from its current position, sent with that Content-Length (never
  // chunked, no "Expect"). The descriptor stays the caller's.
  int bodyFd = -1;
  int64_t bodyLength = 0;
  // A redirect is the response: nothing of the request goes elsewhere,
  // whatever the client's own setting.
  bool noRedirects = false;
  // Above zero: at most this many bytes of the answer's body are read; the
  // rest is left unread.
  size_t bodyLimit = 0;
};

struct Response {
  int status = 0;
  Header headers;  // every field received, in order
  std::string body;
};

class Client {
 public:
  virtual ~Client() = default;
  // Sends the request and reads the whole answer. Any status is a response;
  // errors are failures to get one (connection, TLS, cancellation of ctx,
  // time limit, refused redirect).
  virtual Result<Response> Do(const Context& ctx, const Request& request) = 0;
};

}  // namespace tarvix::http
