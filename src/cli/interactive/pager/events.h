// Waiting for what a terminal view reacts to: input, a wake-up from another
// task (a finished fetch, an ended context) and window-size changes.
#pragma once

#include <memory>

#include "base/errors/errors.h"

namespace tarvix::interactive {

class EventWaiter {
 public:
  static Result<std::unique_ptr<EventWaiter>> Make();
  ~EventWaiter();
  EventWaiter(const EventWaiter&) = delete;
  EventWaiter& operator=(const EventWaiter&) = delete;

  // Ends a Wait now or the next one; callable from any task.
  void Wake();

  struct Ready {
    bool input = false;
    bool woken = false;
    bool resized = false;  // resizeFd readable
  };
  // Waits up to timeoutMs (negative: no limit) for input on inputFd, a wake
  // or resizeFd (ignored when negative). Nothing ready means the time ran
  // out.
  Result<Ready> Wait(int inputFd, int resizeFd, int timeoutMs);

 private:
  EventWaiter(int r, int w) : wakeRead_(r), wakeWrite_(w) {}
  int wakeRead_;
  int wakeWrite_;
};

}  // namespace tarvix::interactive
