// Walking a paginated listing page by page.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "base/errors/errors.h"

namespace tarvix::services {

// A lazy sequence: running it calls yield once per item (or once with the
// failure that ends it) until yield returns false or the items run out.
template <class T>
using Seq = std::function<void(const std::function<bool(Result<T>)>& yield)>;

// The page tokens sent in one walk. A service that hands out a token it was
// already sent would make the walk go round forever, so that ends it.
class PageWalk {
 public:
  explicit PageWalk(const std::string& firstToken);
  // Nil when next has not been sent in this walk (and records it).
  Error Next(const std::string& next);

 private:
  std::unordered_set<std::string> sent_;
};

}  // namespace tarvix::services
