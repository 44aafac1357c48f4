#include "cli/usage/text_functions.h"

namespace tarvix::usage {

const TextFunctions& PlainTextFunctions() {
  static const TextFunctions plain = [] {
    TextFunc same = [](std::string_view s) { return std::string(s); };
    return TextFunctions{same, same, same, same};
  }();
  return plain;
}

}  // namespace tarvix::usage
