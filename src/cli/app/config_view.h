// What warning templates read of the configuration that a run loaded into
// its dependency bundle.
#pragma once

#include <memory>

#include "cli/warnings/bindings.h"

namespace tarvix::cli {

struct Deps;

// The view of the bundle's CLI configuration, read when a template is
// rendered; null when the bundle holds no configuration.
std::shared_ptr<const warnings::ConfigView> ConfigViewOf(const Deps& deps);

}  // namespace tarvix::cli
