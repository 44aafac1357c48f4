// Scoped registration of a cancellation callback.
#pragma once

#include <functional>

#include "base/context/context.h"

namespace tarvix {

// Runs fn when ctx is cancelled, and never once the destructor (or Release)
// has returned: a run already under way on the cancelling thread (an
// interrupt) is waited for, so fn may use what the owner frees next. Used
// from within fn itself it does not wait. Keep fn from taking a lock the
// owner holds while it lets go, or the two wait for each other.
class OnCancel {
 public:
  OnCancel(const Context& ctx, std::function<void()> fn);
  ~OnCancel();
  OnCancel(const OnCancel&) = delete;
  OnCancel& operator=(const OnCancel&) = delete;

  // Unregisters now rather than at the end of the scope; later calls do nothing.
  void Release();

 private:
  std::function<void()> unregister_;
};

}  // namespace tarvix
