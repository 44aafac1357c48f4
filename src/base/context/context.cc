#include "base/context/context.h"

#include "base/context/context_hooks.h"
#include "base/context/on_cancel.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <list>
#include <mutex>
#include <thread>

namespace tarvix {
namespace context_internal {

void (*deregisterWaitsHook)() = nullptr;

// One callback registered with AfterCancel. Its phase moves under the
// scope's lock: pending -> running -> done, or pending -> removed.
struct Callback {
  enum class Phase { kPending, kRunning, kDone, kRemoved };
  std::function<void()> fn;
  Phase phase = Phase::kPending;
};

struct CancelState : std::enable_shared_from_this<CancelState> {
  std::mutex mu;
  std::condition_variable cv;
  // Signalled each time a callback has finished running.
  std::condition_variable callbackDone;
  bool cancelled = false;
  // The thread running the callbacks once cancelled.
  std::thread::id runner;
  std::list<std::shared_ptr<Callback>> callbacks;
  std::optional<Clock::time_point> deadline;
  std::shared_ptr<CancelState> parent;
  // Takes this scope's callback off the parent's list once it is cancelled,
  // so a long-lived parent does not collect one entry per finished child.
  std::function<void()> detachFromParent;

  void Cancel() {
    std::list<std::shared_ptr<Callback>> run;
    std::function<void()> detach;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (cancelled) return;
      cancelled = true;
      runner = std::this_thread::get_id();
      run.swap(callbacks);
      detach.swap(detachFromParent);
    }
    cv.notify_all();
    for (auto& cb : run) {
      std::function<void()> fn;
      {
        std::lock_guard<std::mutex> lock(mu);
        if (cb->phase != Callback::Phase::kPending) continue;  // unregistered meanwhile
        cb->phase = Callback::Phase::kRunning;
        fn = std::move(cb->fn);
      }
      fn();
      fn = nullptr;  // what it holds goes before anyone is told it is done
      {
        std::lock_guard<std::mutex> lock(mu);
        cb->phase = Callback::Phase::kDone;
      }
      callbackDone.notify_all();
    }
    if (detach) detach();
  }

  // Takes cb off the scope. Once this returns, cb does not start, and a run
  // of it on another thread has finished: callers free what it uses next.
  // On the thread running the callbacks (cb itself, or a callback before
  // it, letting go of cb) nothing is waited for, which would never end.
  void Deregister(const std::shared_ptr<Callback>& cb, std::list<std::shared_ptr<Callback>>::iterator it) {
    std::function<void()> drop;
    {
      std::unique_lock<std::mutex> lock(mu);
      if (cb->phase == Callback::Phase::kPending) {
        // Before the cancellation the entry is still on the list; after it,
        // on the runner's own copy, which skips it.
        if (!cancelled) callbacks.erase(it);
        drop = std::move(cb->fn);
        cb->phase = Callback::Phase::kRemoved;
      } else if (cb->phase == Callback::Phase::kRunning && runner != std::this_thread::get_id()) {
        if (deregisterWaitsHook) deregisterWaitsHook();
        callbackDone.wait(lock, [&] { return cb->phase == Callback::Phase::kDone; });
      }
    }
    // drop's captures are destroyed here, outside the lock.
  }
};

struct Node {
  std::shared_ptr<const Node> parent;
  const void* key = nullptr;
  std::shared_ptr<const void> value;
  std::shared_ptr<CancelState> cancel;  // nearest cancel scope, may be null
};

}  // namespace context_internal

using context_internal::CancelState;
using context_internal::Node;

namespace {

std::shared_ptr<CancelState> scopeOf(const std::shared_ptr<const Node>& node) {
  return node ? node->cancel : nullptr;
}

bool deadlinePassed(const CancelState& s) { return s.deadline && Clock::now() >= *s.deadline; }

}  // namespace

Clock::time_point TimeAfter(Clock::duration d) {
  const Clock::time_point now = Clock::now();
  // The sum leaves the clock's range only when both parts have the same
  // sign; checking that first keeps the check itself from overflowing (the
  // clock's minimum minus a positive now does).
  using Limits = std::numeric_limits<Clock::rep>;
  const Clock::rep n = now.time_since_epoch().count(), r = d.count();
  if (r > 0 && n > 0 && r > Limits::max() - n) return Clock::time_point::max();
  if (r < 0 && n < 0 && r < Limits::min() - n) return Clock::time_point::min();
  return now + d;
}

Error ContextCanceledError() {
  static const Error err = errors::New("context canceled");
  return err;
}

Error ContextDeadlineExceededError() {
  static const Error err = errors::New("context deadline exceeded");
  return err;
}

Context Context::Background() { return Context(); }
Context::Context() = default;

Context Context::withValue(const void* key, std::shared_ptr<const void> value) const {
  auto node = std::make_shared<Node>();
  node->parent = node_;
  node->key = key;
  node->value = std::move(value);
  node->cancel = scopeOf(node_);
  Context c;
  c.node_ = std::move(node);
  return c;
}

const void* Context::lookup(const void* key) const {
  for (const Node* n = node_.get(); n; n = n->parent.get()) {
    if (n->key == key) return n->value.get();
  }
  return nullptr;
}

std::pair<Context, CancelFunc> Context::WithCancel() const {
  return WithDeadline(Clock::time_point::max());
}

std::pair<Context, CancelFunc> Context::WithDeadline(Clock::time_point deadline) const {
  auto state = std::make_shared<CancelState>();
  auto parent = scopeOf(node_);
  state->parent = parent;
  if (deadline != Clock::time_point::max()) state->deadline = deadline;
  if (parent) {
    if (parent->deadline && (!state->deadline || *parent->deadline < *state->deadline)) {
      state->deadline = parent->deadline;
    }
    std::weak_ptr<CancelState> weak = state;
    Context tmp;
    tmp.node_ = node_;
    auto detach = tmp.AfterCancel([weak] {
      if (auto s = weak.lock()) s->Cancel();
    });
    std::lock_guard<std::mutex> lock(state->mu);
    if (!state->cancelled) state->detachFromParent = std::move(detach);
  }
  auto node = std::make_shared<Node>();
  node->parent = node_;
  node->cancel = state;
  Context c;
  c.node_ = std::move(node);
  return {c, [state] { state->Cancel(); }};
}

std::pair<Context, CancelFunc> Context::WithTimeout(Clock::duration timeout) const {
  return WithDeadline(TimeAfter(timeout));
}

Context Context::WithoutCancel() const {
  auto node = std::make_shared<Node>();
  node->parent = node_;
  node->cancel = nullptr;
  Context c;
  c.node_ = std::move(node);
  return c;
}

std::optional<Clock::time_point> Context::Deadline() const {
  auto s = scopeOf(node_);
  return s ? s->deadline : std::nullopt;
}

Error Context::Err() const {
  auto s = scopeOf(node_);
  if (!s) return Error();
  {
    std::lock_guard<std::mutex> lock(s->mu);
    if (s->cancelled) return ContextCanceledError();
  }
  if (deadlinePassed(*s)) return ContextDeadlineExceededError();
  return Error();
}

bool Context::WaitDone(Clock::duration timeout) const {
  auto s = scopeOf(node_);
  auto until = TimeAfter(timeout);
  if (!s) {
    std::this_thread::sleep_until(until);
    return false;
  }
  if (s->deadline && *s->deadline < until) until = *s->deadline;
  std::unique_lock<std::mutex> lock(s->mu);
  s->cv.wait_until(lock, until, [&] { return s->cancelled; });
  lock.unlock();
  return Done();
}

std::function<void()> Context::AfterCancel(std::function<void()> fn) const {
  auto s = scopeOf(node_);
  if (!s) return [] {};
  std::unique_lock<std::mutex> lock(s->mu);
  if (s->cancelled) {
    lock.unlock();
    fn();
    return [] {};
  }
  auto cb = std::make_shared<context_internal::Callback>();
  cb->fn = std::move(fn);
  auto it = s->callbacks.insert(s->callbacks.end(), cb);
  std::weak_ptr<CancelState> weak = s;
  return [weak, cb, it] {
    if (auto st = weak.lock()) st->Deregister(cb, it);
  };
}

OnCancel::OnCancel(const Context& ctx, std::function<void()> fn) : unregister_(ctx.AfterCancel(std::move(fn))) {}

OnCancel::~OnCancel() { Release(); }

void OnCancel::Release() {
  if (!unregister_) return;
  auto unregister = std::move(unregister_);
  unregister_ = nullptr;
  unregister();
}

}  // namespace tarvix
