// Window-size changes made readable on a descriptor, for a UI loop that
// waits on input and other events with poll().
#pragma once

#include <memory>

#include "base/errors/errors.h"

namespace tarvix::rawterm {

class ResizeWatch {
 public:
  // One watch at a time per process.
  static Result<std::unique_ptr<ResizeWatch>> Start();
  ~ResizeWatch();
  ResizeWatch(const ResizeWatch&) = delete;
  ResizeWatch& operator=(const ResizeWatch&) = delete;

  // Readable after a change of the window size.
  int Fd() const { return readFd_; }
  // Takes the pending notifications.
  void Drain();

 private:
  explicit ResizeWatch(int readFd) : readFd_(readFd) {}
  int readFd_;
};

}  // namespace tarvix::rawterm
