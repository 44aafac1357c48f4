#include "sdk/services/paging.h"

#include <fmt/format.h>

#include "base/text/quote.h"

namespace tarvix::services {

PageWalk::PageWalk(const std::string& firstToken) {
  if (!firstToken.empty()) sent_.insert(firstToken);
}

Error PageWalk::Next(const std::string& next) {
  if (!sent_.insert(next).second) {
    return errors::New(fmt::format("list: the service returned page token {} again; stopping to avoid an endless loop",
                                   text::Quote(next)));
  }
  return Error();
}

}  // namespace tarvix::services
