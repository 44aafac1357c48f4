/*
 * Takes over the terminal for a view and draws whole frames on it. Open builds the entering and
 * the leaving sequence together, sets up raw mode and the restore guard, and then writes the
 * first; Close writes the second and lets go of both. Between them Render compares each frame with
 * the one before.
 */
#include "cli/interactive/pager/screen.h"

#include "base/rawterm/ansi.h"
#include "base/rawterm/chars.h"
#include "base/rawterm/window.h"

namespace tarvix::interactive {

namespace ansi = rawterm::ansi;

Result<std::unique_ptr<FullScreen>> FullScreen::Open(const std::shared_ptr<io::Reader>& in,
                                                     const std::shared_ptr<io::Writer>& out, bool mouse) {
  std::string enter = std::string(ansi::kAltScreenOn) + std::string(ansi::kHideCursor);
  std::string leave = std::string(ansi::kShowCursor) + std::string(ansi::kAltScreenOff);
  if (mouse) {
    enter += ansi::kMouseOn;
    leave = std::string(ansi::kMouseOff) + leave;
  }
  std::unique_ptr<FullScreen> s(new FullScreen(in, out, leave));
  if (term::IsTerminal(in->Fd())) {
    auto raw = rawterm::RawMode::Enter(in->Fd());
    if (!raw.ok()) return raw.error();
    s->raw_ = std::move(*raw);
  }
  // Armed after raw mode, so an early end leaves the screen first and then
  // puts the keyboard back.
  if (out->Fd() >= 0) s->guard_ = rawterm::RestoreGuard::Arm(out->Fd(), leave);
  // Set before the write: if that fails, the destructor's Close still writes the leaving sequence
  // and puts the keyboard back.
  s->open_ = true;
  TARVIX_RETURN_IF_ERROR(out->Write(enter));
  return s;
}

term::Size FullScreen::Size() const {
  return rawterm::WindowOf({out_->Fd(), in_->Fd()}).value_or(term::Size{80, 24});
}

Error FullScreen::Render(const std::string& view) {
  term::Size size = Size();
  std::string frame(ansi::kCursorHome);
  size_t start = 0;
  for (int row = 0; row < size.rows; ++row) {
    std::string_view line;
    // After the last line start is view.size() + 1, so the rows that remain are cleared and stay
    // empty.
    if (start <= view.size()) {
      size_t end = view.find('\n', start);
      if (end == std::string::npos) end = view.size();
      line = std::string_view(view).substr(start, end - start);
      start = end + 1;
    }
    // The break goes between rows and not after the last one, where it would scroll the screen.
    if (row > 0) frame += "\r\n";
    // Cleared before it is written: clearing after a line that fills the
    // row would erase its last character.
    frame += ansi::kClearLine;
    frame += rawterm::CropVisible(line, static_cast<size_t>(size.cols));
  }
  if (frame == lastFrame_) return Error();
  lastFrame_ = frame;
  return out_->Write(frame);
}

Error FullScreen::Close() {
  if (!open_) return Error();
  open_ = false;
  Error err = out_->Write(leave_);
  guard_.Disarm();
  raw_.reset();
  return err;
}

}  // namespace tarvix::interactive
