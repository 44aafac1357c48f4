// The hand-written AI commands joined to the generated `ai` tree.
#pragma once

namespace tarvix::engine {
class TreeHooks;
}  // namespace tarvix::engine

namespace tarvix::ai {

// Registers what the hand-written AI package does to the generated `ai v1`
// groups: the engine applies it as it builds them, before the tree passes
// (so children of v1 are lifted under `ai` like generated ones). Called
// once, before the tree is built.
void AddCustomCommands(engine::TreeHooks& hooks);

}  // namespace tarvix::ai
