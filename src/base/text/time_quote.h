// The quoting used inside duration and time parse errors. It differs from
// Quote: every byte outside printable ASCII is written as \xNN. Internal to
// tarvix_text.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::text::internal {

std::string TimeQuote(std::string_view s);

}  // namespace tarvix::text::internal
