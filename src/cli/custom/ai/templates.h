// The global Workbay templates: their listing and `ai workbay template list`.
#pragma once

#include <memory>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"

namespace tarvix::applications::v1alpha1 {
class VmAppTemplate;
}  // namespace tarvix::applications::v1alpha1
namespace tarvix::iface {
class SDK;
}  // namespace tarvix::iface

namespace tarvix::ai {

// Every global Workbay template, all pages in order; templates of other IDs
// are skipped. A failed call (also a page token handed out twice) is an
// auxiliary call's error.
Result<std::vector<applications::v1alpha1::VmAppTemplate>> listGlobalWorkbayTemplates(
    const Context& ctx, const std::shared_ptr<iface::SDK>& sdk);

// The aligned table of the templates.
Error writeWorkbayTemplateTable(io::Writer& w, const std::vector<applications::v1alpha1::VmAppTemplate>& templates);

// The `template` group with its `list`, under `ai workbay`.
command::CommandPtr WorkbayTemplateCmd();

}  // namespace tarvix::ai
