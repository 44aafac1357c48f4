// The hand-written AI commands joined to the generated `ai` tree.
#pragma once

#include "cli/msp/common/logs.h"

namespace tarvix::engine {
class TreeHooks;
}  // namespace tarvix::engine

namespace tarvix::ai {

// Registers what the hand-written AI package does to the generated `ai v1`
// groups: the engine applies it as it builds them, before the tree passes
// (so children of v1 are lifted under `ai` like generated ones). Called
// once, before the tree is built.
void AddCustomCommands(engine::TreeHooks& hooks);

// The project of a job, read through the job service (for `logs`).
msp::common::ParentGetter jobParent();

// The project of a Workbay, read through the Workbay service (for `logs`).
msp::common::ParentGetter workbayParent();

}  // namespace tarvix::ai
