#include "base/fs/save_pause.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace tarvix::fs::testing {
namespace {

std::atomic<int64_t> pauseMicros{0};

}  // namespace

void SetSavePause(std::chrono::microseconds pause) { pauseMicros.store(pause.count()); }

void PauseInSave() {
  if (const int64_t us = pauseMicros.load(); us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace tarvix::fs::testing
