// Double-quoted text for error messages: printable Unicode kept, everything
// else escaped (\n, \t, \xNN for bytes that are not UTF-8, \uNNNN for other
// invisible characters), so a hostile key cannot disturb a terminal or a log.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::mask::internal {

std::string Quote(std::string_view s);

}  // namespace tarvix::mask::internal
