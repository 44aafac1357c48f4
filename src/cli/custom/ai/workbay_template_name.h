// Global Workbay templates go by short names ("jupyter"): their IDs are
// "vmapptemplate-g00workbay-" followed by the name.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::ai {

// A value beginning with "vmapptemplate-" is taken as an ID as it is; a name
// whose "workbay-" weak ID is valid becomes the global template ID; anything
// else is the invalid-argument error "invalid Workbay template name %q: %w".
Result<std::string> resolveWorkbayTemplateID(std::string_view value);

// The name of a global Workbay template ID; any other text unchanged.
std::string workbayTemplateName(std::string_view id);

}  // namespace tarvix::ai
