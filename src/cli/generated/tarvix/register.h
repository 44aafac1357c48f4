// Registration of every generated API area under the generated root.
#pragma once

namespace tarvix::generated {

// Builds the service groups of every generated area (cheap command nodes;
// flags and texts are made when a command is used) and attaches them to
// their version groups. Called once, before the generated root is read.
void RegisterGeneratedCommands();

}  // namespace tarvix::generated
