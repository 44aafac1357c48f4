#include "sdk/check-tvid/check_tvid.h"

#include "sdk/tvid/tvid.h"

namespace tarvix::checktvid {

bool IsTVIDAllowedForAutoFill(std::string_view id, std::span<const std::string> allowedTypes) {
  Result<tvid::Tvid> parsed = tvid::Parse(id);
  if (!parsed.ok()) return false;
  if (allowedTypes.empty() || (allowedTypes.size() == 1 && allowedTypes[0] == "*")) return true;
  for (const std::string& allowed : allowedTypes) {
    if (parsed->Type.String() == allowed) return true;
  }
  return false;
}

}  // namespace tarvix::checktvid
