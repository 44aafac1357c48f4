// The record of every call the fake cloud received, for tests to read.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvix::fakecloud {

struct Call {
  // The method path, "/tarvix.common.v1.OperationService/Get".
  std::string method;
  // The ":authority" the client addressed.
  std::string authority;
  // The request in the schema's JSON form with the schema's field names;
  // empty when the method is unknown or the request does not decode.
  std::string requestJSON;
  // The serialized request as received.
  std::string requestBytes;
  // Request metadata as received, keys in lower case, binary values decoded.
  std::vector<std::pair<std::string, std::string>> metadata;

  // The values of one metadata key, in order.
  std::vector<std::string> Values(std::string_view key) const;
  // The first value of the key; empty when there is none.
  std::string Value(std::string_view key) const;
};

// A list of calls that several server threads append to.
class Journal {
 public:
  void Add(Call call);
  std::vector<Call> All() const;
  // The calls of one method, in the order they arrived.
  std::vector<Call> Of(std::string_view method) const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<Call> calls_;
};

}  // namespace tarvix::fakecloud
