#include "cli/interactive/spinner/spinner.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/rawterm/ansi.h"
#include "base/rawterm/chars.h"
#include "base/rawterm/restore.h"
#include "base/rawterm/window.h"
#include "base/term/color.h"
#include "base/term/terminal.h"

namespace tarvix::interactive {

namespace ansi = rawterm::ansi;

namespace {

// What the drawing task shares with the stopper.
struct Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool stopping = false;
};

class Spinner {
 public:
  explicit Spinner(SpinnerOptions opts) : opts_(std::move(opts)), shared_(std::make_shared<Shared>()) {
    if (opts_.hideCursor) {
      if (opts_.writer->Fd() >= 0) cursorGuard_ = rawterm::RestoreGuard::Arm(opts_.writer->Fd(), ansi::kShowCursor);
      (void)opts_.writer->Write(ansi::kHideCursor);
    }
    draw(0);
    thread_ = std::thread([this] { run(); });
  }

  ~Spinner() { Stop(); }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      if (shared_->stopping) return;
      shared_->stopping = true;
    }
    shared_->cv.notify_all();
    thread_.join();
    std::string erase = "\r";
    erase += ansi::kClearToLineEnd;
    if (opts_.hideCursor) erase += ansi::kShowCursor;
    (void)opts_.writer->Write(erase);
    cursorGuard_.Disarm();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(shared_->mu);
    for (size_t tick = 1;; ++tick) {
      if (shared_->cv.wait_for(lock, kSpinnerInterval, [&] { return shared_->stopping; })) return;
      lock.unlock();
      draw(tick);
      lock.lock();
    }
  }

  void draw(size_t tick) {
    std::string line = term::Colorize(kSpinnerFrames[tick % kSpinnerFrames.size()], term::Color::kWhite, true);
    line += opts_.suffix;
    // A line that wrapped could not be erased with one carriage return.
    if (auto size = rawterm::WindowOf({STDOUT_FILENO}); size && size->cols > 1) {
      line = rawterm::CropVisible(line, static_cast<size_t>(size->cols - 1));
    }
    std::string out = "\r";
    out += ansi::kClearToLineEnd;
    out += line;
    (void)opts_.writer->Write(out);
  }

  SpinnerOptions opts_;
  std::shared_ptr<Shared> shared_;
  rawterm::RestoreGuard cursorGuard_;
  std::thread thread_;
};

}  // namespace

StopSpinner StartSpinner(SpinnerOptions opts) {
  if (!opts.progressEnabled) return [] {};
  bool terminal = opts.stdoutIsTerminal.value_or(term::IsTerminal(STDOUT_FILENO));
  if (!terminal) return [] {};
  if (!opts.writer) opts.writer = io::Stdout();
  auto spinner = std::make_shared<Spinner>(std::move(opts));
  return [spinner] { spinner->Stop(); };
}

}  // namespace tarvix::interactive
