// A pause at each step of a save (its temporary file made, written,
// renamed; its lock taken, given back), for the tests that end a save by a
// signal at each of its steps. Nothing unless a test sets one.
#pragma once

#include <chrono>

namespace tarvix::fs::testing {

void SetSavePause(std::chrono::microseconds pause);
void PauseInSave();
// How many pauses the process has begun, so that a test can act inside a
// given step however late the scheduler runs the save.
int SavePausesBegun();

}  // namespace tarvix::fs::testing
