// Shell-style matching of slash-separated paths: "*" is any run of
// characters other than "/", "?" one such character, "[...]" a class with
// ranges and "^" negation, "\" escapes. Case-sensitive; a malformed pattern
// matches nothing.
#pragma once

#include <string_view>

namespace tarvix::airun {

bool globMatch(std::string_view pattern, std::string_view name);

}  // namespace tarvix::airun
