/*
 * Decides by parsing the ID and comparing its type's text with the allowed list; both public
 * overloads share one template, so they cannot drift apart.
 */
#include "sdk/check-tvid/check_tvid.h"

#include "sdk/tvid/tvid.h"

namespace tarvix::checktvid {
namespace {

template <class Text>
bool allowedFor(std::string_view id, std::span<const Text> allowedTypes) {
  // Parsing comes first, so even a list that allows every type rejects malformed text.
  Result<tvid::Tvid> parsed = tvid::Parse(id);
  if (!parsed.ok()) return false;
  // "*" counts only when alone; beside other entries it is compared literally.
  if (allowedTypes.empty() || (allowedTypes.size() == 1 && allowedTypes[0] == "*")) return true;
  for (const Text& allowed : allowedTypes) {
    if (parsed->Type.String() == allowed) return true;
  }
  return false;
}

}  // namespace

bool IsTVIDAllowedForAutoFill(std::string_view id, std::span<const std::string> allowedTypes) {
  return allowedFor(id, allowedTypes);
}

bool IsTVIDAllowedForAutoFill(std::string_view id, std::span<const std::string_view> allowedTypes) {
  return allowedFor(id, allowedTypes);
}

}  // namespace tarvix::checktvid
