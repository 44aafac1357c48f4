// The token exchange of the fake cloud for tests of service-account sign-in:
// it checks each assertion (header, claims, RS256 signature with the
// public key registered for its key ID) and answers with a token that names
// the account. Impersonation requests get a token naming both sides.
#pragma once

#include <grpcpp/support/status.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::fakecloud {
class FakeCloud;
}  // namespace tarvix::fakecloud

namespace tarvix::credfake {

class FakeTokenService {
 public:
  // Tokens start with this prefix: the platform's access-token form.
  explicit FakeTokenService(std::string prefix) : prefix_(std::move(prefix)) {}

  void AddKey(const std::string& kid, const std::string& publicPEM);
  void SetLifetime(int64_t seconds) { lifetime_ = seconds; }
  int Calls() const { return calls_.load(); }
  // Why assertions were refused, for the test's failure message.
  std::vector<std::string> Problems();

  // A fake cloud handler of TokenExchangeService/Exchange.
  grpc::Status Exchange(const google::protobuf::Message& request, google::protobuf::Message& response);
  // Makes this the cloud's token exchange; the service outlives the cloud.
  void ServeOn(fakecloud::FakeCloud& cloud);

 private:
  Error check(const google::protobuf::Message& request, std::string& sub);

  std::string prefix_;
  std::mutex mu_;
  std::map<std::string, std::string> keys_;
  std::vector<std::string> problems_;
  std::atomic<int> calls_{0};
  std::atomic<int64_t> lifetime_{3600};
};

}  // namespace tarvix::credfake
