/*
 * Builds the bracketed explanation that follows a job's final state, with a leading space so that
 * it can be appended directly.
 */
#include "cli/custom/ai/run/follow_text.h"

#include "base/text/strings.h"

namespace tarvix::airun {

std::string stateDetailsSuffix(std::string_view code, std::string_view message,
                               const std::vector<std::string>& quotaDetails) {
  std::vector<std::string> parts;
  if (!code.empty() && !message.empty()) {
    parts.push_back(std::string(code) + ": " + std::string(message));
  } else if (!code.empty() || !message.empty()) {
    // Exactly one of the two is non-empty here, so no stray ": " appears.
    parts.push_back(std::string(code.empty() ? message : code));
  }
  parts.insert(parts.end(), quotaDetails.begin(), quotaDetails.end());
  if (parts.empty()) return "";
  return " (" + text::Join(parts, "; ") + ")";
}

}  // namespace tarvix::airun
