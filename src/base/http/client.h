// The CLI's HTTP client interface: one request in, one response out. Every
// HTTP user of the CLI (log queries, update check, sign-in, assistant) goes
// through a Client, so tests can put a fake in its place.
#pragma once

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
