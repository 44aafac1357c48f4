/*
 * Lets a save sleep for a process-wide time, shared between threads through atomics.
 */
#include "base/fs/save_pause.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace tarvix::fs::testing {
namespace {

std::atomic<int64_t> pauseMicros{0};
std::atomic<int> pausesBegun{0};

}  // namespace

void SetSavePause(std::chrono::microseconds pause) { pauseMicros.store(pause.count()); }

void PauseInSave() {
  if (const int64_t us = pauseMicros.load(); us > 0) {
    // Counted before the sleep, so a watcher sees the pause while it lasts.
    pausesBegun.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
}

int SavePausesBegun() { return pausesBegun.load(); }

}  // namespace tarvix::fs::testing
