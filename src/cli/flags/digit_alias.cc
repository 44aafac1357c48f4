/*
 * Builds the older spelling of a name by putting a hyphen wherever a letter and a digit touch, and
 * defines the switch for the aliases, which DigitSplitName itself does not consult.
 */
#include "cli/flags/digit_alias.h"

#include <cctype>

namespace tarvix::flags {

std::atomic<bool> flagAliasNormalizationOff{false};

std::string DigitSplitName(std::string_view name) {
  // Without a digit there is no boundary to split at (most names).
  if (name.find_first_of("0123456789") == std::string_view::npos) return std::string(name);
  std::string out;
  out.reserve(name.size() + 4);
  for (size_t i = 0; i < name.size(); ++i) {
    if (i > 0) {
      // A plain char may be negative, and isalpha and isdigit are undefined for such values.
      unsigned char prev = static_cast<unsigned char>(name[i - 1]);
      unsigned char cur = static_cast<unsigned char>(name[i]);
      bool boundary = (std::isalpha(prev) && std::isdigit(cur)) || (std::isdigit(prev) && std::isalpha(cur));
      if (boundary) out += '-';
    }
    out += name[i];
  }
  return out;
}

}  // namespace tarvix::flags
