#include "sdk/services/paging.h"

#include <fmt/format.h>

#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/utf8.h"

namespace tarvix::services {
namespace {

// A token as a message shows it: quoted, and a long one cut after a few
// dozen characters of its quoted form, so that a server's kilobytes of
// token do not flood the error.
std::string shownToken(std::string_view token) {
  constexpr size_t kShown = 40;
  std::string quoted = text::Quote(token);
  if (quoted.size() <= kShown + 2) return quoted;
  size_t cut = 0, width = 0;
  while (cut < token.size()) {
    const size_t rune = text::DecodeRune(token.substr(cut)).size;
    const size_t escaped = text::Quote(token.substr(cut, rune)).size() - 2;
    if (width + escaped > kShown) break;
    width += escaped;
    cut += rune;
  }
  return fmt::format("{}... ({} bytes)", text::Quote(token.substr(0, cut)), token.size());
}

}  // namespace

PageWalk::PageWalk(const std::string& firstToken, PageLimits limits) : limits_(limits) {
  if (!firstToken.empty()) sent_.insert(firstToken);
}

Error PageWalk::Received(size_t wireBytes) {
  ++pages_;
  bytes_ += wireBytes;
  if (bytes_ > limits_.bytes) {
    return errors::New(fmt::format(
        "list: the service's pages add up to more than {}; stopping at the limit of one listing",
        io::SizeText(limits_.bytes)));
  }
  return Error();
}

Error PageWalk::Next(const std::string& next) {
  if (pages_ >= limits_.pages) {
    return errors::New(fmt::format(
        "list: the service offers more than {} pages; stopping at the limit of one listing", limits_.pages));
  }
  if (!sent_.insert(next).second) {
    return errors::New(fmt::format("list: the service returned page token {} again; stopping to avoid an endless loop",
                                   shownToken(next)));
  }
  return Error();
}

}  // namespace tarvix::services
