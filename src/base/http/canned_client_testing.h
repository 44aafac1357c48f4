// An HTTP client for tests of code that wraps one: it answers every request
// with the same outcome and keeps the requests it was given.
#pragma once

#include <vector>

#include "base/http/client.h"

namespace tarvix::http::testing {

class CannedClient : public Client {
 public:
  Result<Response> answer = Response{};
  std::vector<Request> seen;

  Result<Response> Do(const Context&, const Request& request) override {
    seen.push_back(request);
    return answer;
  }
};

}  // namespace tarvix::http::testing
