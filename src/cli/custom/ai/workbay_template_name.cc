// Apart from the AI messages: the resource-ID header cannot be included
// beside them.
#include "cli/custom/ai/workbay_template_name.h"

#include <fmt/format.h>

#include "base/text/quote.h"
#include "cli/errors/kinds.h"
#include "sdk/tvid/tvid.h"

namespace tarvix::ai {

namespace {
constexpr std::string_view kTemplatePrefix = "vmapptemplate-";
constexpr std::string_view kWeakPrefix = "workbay-";
}  // namespace

Result<std::string> resolveWorkbayTemplateID(std::string_view value) {
  if (value.starts_with(kTemplatePrefix)) return std::string(value);
  const std::string weak = std::string(kWeakPrefix) + std::string(value);
  auto checked = tvid::NewWeakID(weak);
  if (!checked.ok()) {
    return clierrors::NewInvalidArgumentError(errors::WithMessage(
        checked.error(),
        fmt::format("invalid Workbay template name {}: {}", text::Quote(value), checked.error().Message())));
  }
  return "vmapptemplate-g00" + weak;
}

std::string workbayTemplateName(std::string_view id) {
  auto parsed = tvid::Parse(id);
  if (!parsed.ok()) return std::string(id);
  if (parsed->Type.String() != "vmapptemplate" || parsed->RoutingCode.String() != "g00" ||
      !parsed->Reserved.String().empty()) {
    return std::string(id);
  }
  const std::string weak = parsed->WeakID.String();
  if (!weak.starts_with(kWeakPrefix) || weak.size() == kWeakPrefix.size()) return std::string(id);
  return weak.substr(kWeakPrefix.size());
}

}  // namespace tarvix::ai
