// Undoing terminal changes however the process ends. A change (raw input,
// the alternate screen, a hidden cursor) registers its undo here; besides
// the owner's normal undo, the undo runs when the process calls exit() and
// when a signal that would end it by default arrives (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGABRT). Signals the program handles or ignores itself
// are left to it: it will unwind and undo normally.
#pragma once

#include <string_view>

struct termios;

namespace tarvix::rawterm {

class RestoreGuard {
 public:
  RestoreGuard() = default;
  // Registers an undo that writes `sequence` (at most 255 bytes) to outFd
  // when it is >= 0, then puts *attrs back on termFd when attrs is given.
  // An unarmed guard results when all slots are taken.
  static RestoreGuard Arm(int outFd, std::string_view sequence, int termFd = -1, const termios* attrs = nullptr);

  RestoreGuard(RestoreGuard&& other) noexcept;
  RestoreGuard& operator=(RestoreGuard&& other) noexcept;
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;
  // Disarms without running the undo: the owner has undone its change.
  ~RestoreGuard() { Disarm(); }

  // Runs the undo now, then disarms.
  void Run();
  void Disarm();
  bool Armed() const { return slot_ >= 0; }

 private:
  explicit RestoreGuard(int slot) : slot_(slot) {}
  int slot_ = -1;
};

}  // namespace tarvix::rawterm
