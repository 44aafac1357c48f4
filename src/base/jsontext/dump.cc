/*
 * Strips the bracketed tag from the JSON library's exception messages and returns a message
 * without that tag whole.
 */
#include "base/jsontext/dump.h"

#include <string_view>

namespace tarvix::jsontext {

std::string ExceptionMessage(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  if (const size_t close = what.find("] "); what.starts_with("[json.exception.") && close != what.npos) {
    what.remove_prefix(close + 2);
  }
  return std::string(what);
}

}  // namespace tarvix::jsontext
