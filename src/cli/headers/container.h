// The header container: what the responses of one invocation's calls said
// about themselves (request ID, trace ID, trace URL) and the warnings they
// carried, kept for the error report and the warning output at the end.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/context/context.h"

namespace tarvix::common::v1 {
class Warnings;
}  // namespace tarvix::common::v1

namespace tarvix::headers {

// The response metadata of one call; any field may be empty.
struct Headers {
  std::string RequestID;
  std::string TraceID;
  std::string TraceURL;
};

// The warnings of one call. Null means the call sent none, which differs
// from an empty message (sent, but nothing decoded).
struct Trailers {
  std::shared_ptr<const common::v1::Warnings> Warnings;
};

// One per invocation. Calls may finish on several threads at once, so every
// operation takes the lock; readers get copies. Records are only appended.
class Container {
 public:
  void AddHeaders(Headers h);
  void AddTrailers(Trailers t);
  std::vector<Headers> GetHeaders() const;
  std::vector<Trailers> GetTrailers() const;

 private:
  mutable std::mutex mu_;
  std::vector<Headers> headers_;
  std::vector<Trailers> trailers_;
};

Context ContextWithContainer(const Context& ctx, std::shared_ptr<Container> container);
// The container stored in ctx, or nullptr when it holds none.
std::shared_ptr<Container> ContainerFromContext(const Context& ctx);

}  // namespace tarvix::headers
