// Walking a paginated listing page by page.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>

#include "base/errors/errors.h"

namespace tarvix::services {

// A lazy sequence: running it calls yield once per item (or once with the
// failure that ends it) until yield returns false or the items run out.
template <class T>
using Seq = std::function<void(const std::function<bool(Result<T>)>& yield)>;

// How far one walk may go. A service that hands out a fresh token with every
// page would keep the walk going, and its pages in memory, for ever.
struct PageLimits {
  // Pages fetched.
  size_t pages = 100000;
  // Bytes of those pages as they came over the wire.
  size_t bytes = size_t{256} << 20;
};

// The pages of one walk and the tokens it sent. A service that hands out a
// token it was already sent would make the walk go round forever, so that
// ends it, as does a walk that goes past its limits.
class PageWalk {
 public:
  explicit PageWalk(const std::string& firstToken, PageLimits limits = {});
  // Counts a page that arrived, of wireBytes on the wire; nil while the
  // pages so far stay within the limit of bytes.
  Error Received(size_t wireBytes);
  // Nil when the page next names may be fetched: next has not been sent in
  // this walk (and is recorded), and fewer pages than the limit have come.
  Error Next(const std::string& next);

 private:
  PageLimits limits_;
  size_t pages_ = 0;
  size_t bytes_ = 0;
  std::unordered_set<std::string> sent_;
};

}  // namespace tarvix::services
