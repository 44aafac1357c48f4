// A request context: typed values, a deadline and cancellation, passed by
// value down every call of one command. Deriving a context never changes the
// parent; values are looked up from the newest to the oldest.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/errors/errors.h"

namespace tarvix {

using Clock = std::chrono::steady_clock;

// A typed key; each key object is distinct by its address:
//   inline const ContextKey<Deps> kDepsKey;
template <class T>
class ContextKey {
 public:
  ContextKey() = default;
  ContextKey(const ContextKey&) = delete;
  ContextKey& operator=(const ContextKey&) = delete;
};

namespace context_internal {
struct Node;
struct CancelState;
}  // namespace context_internal

// now + d without overflow: a span beyond the clock's range gives
// time_point::max() (which a deadline reads as none), a negative one beyond
// it time_point::min().
Clock::time_point TimeAfter(Clock::duration d);

// The errors a finished context reports.
Error ContextCanceledError();          // "context canceled"
Error ContextDeadlineExceededError();  // "context deadline exceeded"

class Context;
// Cancels the context it was made with (and its descendants); safe to call
// more than once and from any thread.
using CancelFunc = std::function<void()>;

class Context {
 public:
  // An empty context: no values, no deadline, never cancelled.
  static Context Background();
  Context();

  template <class T>
  Context WithValue(const ContextKey<T>& key, T value) const {
    return withValue(&key, std::make_shared<T>(std::move(value)));
  }
  // The newest value stored under key, or nullptr.
  template <class T>
  const T* Value(const ContextKey<T>& key) const {
    return static_cast<const T*>(lookup(&key));
  }

  // A child that is cancelled by the returned function or when this one is.
  std::pair<Context, CancelFunc> WithCancel() const;
  // A child that also ends at the deadline (the earlier of it and ours).
  std::pair<Context, CancelFunc> WithDeadline(Clock::time_point deadline) const;
  // A timeout too long for the clock means no deadline.
  std::pair<Context, CancelFunc> WithTimeout(Clock::duration timeout) const;

  // The same values, but never cancelled and without a deadline: for work
  // that outlives the request that started it.
  Context WithoutCancel() const;

  std::optional<Clock::time_point> Deadline() const;
  // Nil while the context is live; the cancellation or deadline error after.
  Error Err() const;
  bool Done() const { return static_cast<bool>(Err()); }
  // Waits until the context is done or `timeout` passes; true when done.
  bool WaitDone(Clock::duration timeout) const;
  // Runs fn once when the context is cancelled (not at a deadline, which no
  // thread watches); at once when already cancelled. Returns a function that
  // unregisters it: once that has returned, fn does not start, and a run of
  // it under way on another thread has finished (a call from the thread
  // running the callbacks, fn itself among them, does not wait). OnCancel
  // (on_cancel.h) does this at the end of a scope.
  std::function<void()> AfterCancel(std::function<void()> fn) const;

 private:
  Context withValue(const void* key, std::shared_ptr<const void> value) const;
  const void* lookup(const void* key) const;

  std::shared_ptr<const context_internal::Node> node_;
};

}  // namespace tarvix
