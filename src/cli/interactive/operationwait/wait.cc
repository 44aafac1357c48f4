/*
 * Waits for an operation, either through its own Wait or behind a live view. The view's loop stays
 * on the calling thread and sleeps in poll(2) on a wake pipe, the keys and window-size changes,
 * until the next spinner tick. Requests to the service run on a second thread, which stores its
 * result and then writes to the pipe. The loop takes that result, feeds it to the model and either
 * ends or starts the next request. On the way out the polls are cancelled and joined before the
 * last frame is painted and the terminal restored.
 */
#include "cli/interactive/operationwait/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "base/rawterm/ansi.h"
#include "base/rawterm/raw_mode.h"
#include "base/rawterm/resize.h"
#include "base/rawterm/restore.h"
#include "base/rawterm/window.h"
#include "cli/core/deps.h"
#include "cli/feedback/suggestion.h"
#include "cli/interactive/operationwait/progress_view.h"
#include "sdk/operations/operation.h"

namespace tarvix::operationwait {

namespace {

using namespace std::chrono_literals;

TimePoint wallNow() { return TimePoint(std::chrono::system_clock::now()); }

// A self-pipe that wakes the UI loop when a poll has ended.
class Wakeup {
 public:
  Wakeup() {
    // Non-blocking at both ends: Drain can read until the pipe is empty, and Signal cannot hang on
    // a full one. After a failure both stay -1, which ok() reports and the destructor skips.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Wakeup() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  bool ok() const { return fds_[0] >= 0; }
  int readFd() const { return fds_[0]; }
  void Signal() {
    char b = 1;
    // A failed write on a full pipe loses nothing, as the pipe is readable already.
    [[maybe_unused]] ssize_t n = ::write(fds_[1], &b, 1);
  }
  void Drain() {
    char buf[64];
    while (::read(fds_[0], buf, sizeof buf) > 0) {
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

// One poll at a time, each in a task of its own that only reports back.
class Poller {
 public:
  Poller(Context ctx, std::shared_ptr<operations::Operation> op, Wakeup& wake)
      : ctx_(std::move(ctx)), op_(std::move(op)), wake_(wake) {}
  // A std::thread destroyed while joinable ends the process. Join does not cancel, so a running
  // poll ends sooner only if its context is cancelled first.
  ~Poller() { Join(); }

  void Start(Clock::duration delay) {
    Join();
    finished_ = false;
    thread_ = std::thread([this, delay] {
      Clock::duration d = std::max(delay, Clock::duration::zero());
      Error err;
      Clock::duration took{};
      // The context ended during the delay: no request is sent and its error is reported as the
      // poll's result.
      if (ctx_.WaitDone(d)) {
        err = ctx_.Err();
      } else {
        auto start = Clock::now();
        auto polled = op_->Poll(ctx_);
        took = Clock::now() - start;
        if (!polled) err = polled.error();
      }
      // The plain fields are written before the atomic flag, so a Take that sees the flag also
      // sees them. The signal comes last; sent earlier, it could wake the loop before there was
      // anything to take.
      err_ = err;
      took_ = took;
      finished_ = true;
      wake_.Signal();
    });
  }
  // The result of the poll that has ended, once.
  bool Take(Error& err, Clock::duration& took) {
    // The exchange hands each result out once. The join after it is short, since the task has at
    // most its signal left to send.
    if (!finished_.exchange(false)) return false;
    Join();
    err = err_;
    took = took_;
    return true;
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  Context ctx_;
  std::shared_ptr<operations::Operation> op_;
  Wakeup& wake_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  Error err_;
  Clock::duration took_{};
};

// Redraws the frame in place: back to the start of the previous frame,
// erase below, write the new one. The frame already shown is not written
// again: most events change nothing that shows, and each write is traffic
// and flicker on a remote terminal.
class Painter {
 public:
  explicit Painter(io::Writer& out) : out_(out) {}
  Error Paint(const std::string& frame) {
    if (painted_ && frame == shown_) return nullptr;
    std::string buf;
    // After a frame of two lines this is "\r\x1b[2A\x1b[J". With no lines the move is left out,
    // because terminals take a count of 0 as 1.
    if (lines_ > 0) buf = "\r\x1b[" + std::to_string(lines_) + "A\x1b[J";
    buf += frame;
    // Counts line feeds, not screen rows, so the way back is right as long as no line of the frame
    // wraps.
    lines_ = static_cast<int>(std::count(frame.begin(), frame.end(), '\n'));
    shown_ = frame;
    painted_ = true;
    return out_.Write(buf);
  }

 private:
  io::Writer& out_;
  int lines_ = 0;
  bool painted_ = false;
  std::string shown_;
};

}  // namespace

int pollTimeout(Clock::duration untilTick) {
  const int64_t millis = std::chrono::ceil<std::chrono::milliseconds>(untilTick).count();
  // A negative time-out would make poll(2) wait without limit, so a tick 5 ms overdue gives 0.
  return static_cast<int>(std::clamp<int64_t>(millis, 0, std::numeric_limits<int>::max()));
}

Error waitInteractive(const Context& ctx, const std::shared_ptr<operations::Operation>& op,
                      const ResolvedOptions& options) {
  std::shared_ptr<io::Writer> out = options.writer ? options.writer : io::Discard();
  ProgressModel model(op, options.line, options.progressBarFrames, wallNow());
  // Nothing to wait for: one frame is written, with no thread and no change to the terminal.
  if (op->Done()) {
    model.MarkDone();
    if (Error err = out->Write(model.View())) return err;
    return model.Outcome();
  }

  Wakeup wake;
  if (!wake.ok()) return io::ErrnoError("progress view", errno);

  // Keys arrive one by one, Ctrl+C as a byte, while the view runs.
  std::unique_ptr<rawterm::RawMode> raw;
  int keyFd = options.keyFd;
  // A key descriptor that is no terminal, such as a pipe, is still read below, just without raw
  // mode.
  if (keyFd >= 0 && term::IsTerminal(keyFd)) {
    auto entered = rawterm::RawMode::Enter(keyFd);
    if (!entered) return entered.error();
    raw = std::move(*entered);
  }
  std::unique_ptr<rawterm::ResizeWatch> resize;
  // A size given by the caller is fixed: no window is asked and no resize watched.
  if (options.size) {
    model.Resize(options.size->cols, options.size->rows);
  } else {
    if (auto size = rawterm::WindowOf({out->Fd(), STDOUT_FILENO})) model.Resize(size->cols, size->rows);
    if (auto watch = rawterm::ResizeWatch::Start()) resize = std::move(*watch);
  }

  int outFd = out->Fd() >= 0 ? out->Fd() : STDOUT_FILENO;
  rawterm::RestoreGuard cursor;
  if (term::IsTerminal(outFd)) {
    // Armed before the cursor is hidden, so it is not hidden at any point without a restore in
    // place.
    cursor = rawterm::RestoreGuard::Arm(outFd, rawterm::ansi::kShowCursor);
    (void)out->Write(rawterm::ansi::kHideCursor);
  }

  // A context of its own lets the loop stop the polls without ending the caller's. The loop does
  // not watch ctx itself: its end arrives as the error of a poll.
  auto [pollCtx, cancelPolls] = ctx.WithCancel();
  // Declared after wake and so destroyed before it: the task may still signal until it is joined.
  Poller poller(pollCtx, op, wake);
  Painter painter(*out);
  Error writeErr = painter.Paint(model.View());
  poller.Start(Clock::duration::zero());
  auto nextTick = Clock::now() + kSpinnerTick;

  bool ended = false;
  while (!ended && !writeErr) {
    std::vector<pollfd> fds;
    fds.push_back({wake.readFd(), POLLIN, 0});
    // Once the keys have ended they are left out, or the closed descriptor would end every poll(2)
    // at once.
    if (keyFd >= 0) fds.push_back({keyFd, POLLIN, 0});
    if (resize) fds.push_back({resize->Fd(), POLLIN, 0});
    int n = ::poll(fds.data(), fds.size(), pollTimeout(nextTick - Clock::now()));
    // After an interrupted call all revents are still 0, so the round only checks the tick and
    // repaints.
    if (n < 0 && errno != EINTR) {
      writeErr = io::ErrnoError("progress view", errno);
      break;
    }
    if (Clock::now() >= nextTick) {
      model.SpinnerTick(wallNow());
      // Counted from now, so ticks missed during a delay are not made up in a burst.
      nextTick = Clock::now() + kSpinnerTick;
    }
    for (const auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == wake.readFd()) {
        wake.Drain();
        Error err;
        Clock::duration took{};
        if (poller.Take(err, took)) {
          if (model.PollResult(err, wallNow())) {
            ended = true;
          } else {
            // Aims at one request a second, with a pause of at least 300 ms: a poll that took 200
            // ms is followed by 800 ms, one that took 900 ms by 300 ms.
            poller.Start(std::max<Clock::duration>(1s - took, 300ms));
          }
        }
      } else if (p.fd == keyFd) {
        char buf[64];
        ssize_t got = ::read(keyFd, buf, sizeof buf);
        if (got <= 0) {
          keyFd = -1;  // no more keys: the view goes on without them
        } else if (std::find(buf, buf + got, '\x03') != buf + got) {
          model.Interrupt();
          ended = true;
        }
      } else if (resize && p.fd == resize->Fd()) {
        resize->Drain();
        if (auto size = rawterm::WindowOf({out->Fd(), STDOUT_FILENO})) model.Resize(size->cols, size->rows);
      }
    }
    if (!ended) writeErr = painter.Paint(model.View());
  }
  // Must come before Join, which would otherwise sit out the delay or the request in progress.
  cancelPolls();
  poller.Join();
  // The closing frame is due only when the model ended; after a write or poll(2) failure nothing
  // more is drawn.
  if (ended) writeErr = painter.Paint(model.View());
  if (cursor.Armed()) {
    (void)out->Write(rawterm::ansi::kShowCursor);
    cursor.Disarm();
  }
  if (raw) raw->Restore();
  // The operation's own outcome comes before a failure to draw it.
  if (Error outcome = model.Outcome()) return outcome;
  return writeErr;
}

Result<std::shared_ptr<operations::Operation>> WaitWithProgress(const Context& ctx,
                                                                std::shared_ptr<operations::Operation> op,
                                                                const WaitOptions& options) {
  if (!op) return errors::New("operation is nil");
  std::shared_ptr<log::Logger> contextLogger;
  if (auto deps = cli::GetDepsFromContext(ctx); deps.ok() && *deps) contextLogger = (*deps)->Logger;
  ResolvedOptions resolved = resolveOptions(options, contextLogger);
  // Printed before the first frame, because the painter counts its lines back from the cursor and
  // text in between would upset the redraw.
  if (!op->Done()) feedback::MaybePrint(ctx, resolved.logger.get(), resolved.writer.get());
  if (!resolved.interactive) return op->Wait(ctx);
  if (Error err = waitInteractive(ctx, op, resolved)) return err;
  return op;
}

}  // namespace tarvix::operationwait
