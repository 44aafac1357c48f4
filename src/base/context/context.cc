#include "base/context/context.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace tarvix {
namespace context_internal {

struct CancelState : std::enable_shared_from_this<CancelState> {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  std::list<std::function<void()>> callbacks;
  std::optional<Clock::time_point> deadline;
  std::shared_ptr<CancelState> parent;
  // Takes this scope's callback off the parent's list once it is cancelled,
  // so a long-lived parent does not collect one entry per finished child.
  std::function<void()> detachFromParent;

  void Cancel() {
    std::list<std::function<void()>> run;
    std::function<void()> detach;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (cancelled) return;
      cancelled = true;
      run.swap(callbacks);
      detach.swap(detachFromParent);
    }
    cv.notify_all();
    for (auto& fn : run) fn();
    if (detach) detach();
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
  if (d > Clock::duration::zero() && d > Clock::time_point::max() - now) return Clock::time_point::max();
  if (d < Clock::duration::zero() && d < Clock::time_point::min() - now) return Clock::time_point::min();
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
  auto it = s->callbacks.insert(s->callbacks.end(), std::move(fn));
  std::weak_ptr<CancelState> weak = s;
  return [weak, it] {
    if (auto st = weak.lock()) {
      std::lock_guard<std::mutex> l(st->mu);
      if (!st->cancelled) st->callbacks.erase(it);
    }
  };
}

}  // namespace tarvix
