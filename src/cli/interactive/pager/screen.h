// The whole terminal for a view: raw input when the input is a terminal, the
// alternate screen, a hidden cursor and optionally mouse reports. All of it
// is undone by Close, and also when the process ends early (see
// base/rawterm/restore.h), so no view is left behind.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/rawterm/raw_mode.h"
#include "base/rawterm/restore.h"
#include "base/term/terminal.h"

namespace tarvix::interactive {

class FullScreen {
 public:
  static Result<std::unique_ptr<FullScreen>> Open(const std::shared_ptr<io::Reader>& in,
                                                  const std::shared_ptr<io::Writer>& out, bool mouse);
  ~FullScreen() { (void)Close(); }
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

  // The terminal's size; 80 by 24 when neither stream is a terminal.
  term::Size Size() const;
  // Draws the view's lines from the top, each cut to the width, as many as
  // the terminal has rows; unchanged frames are not redrawn.
  Error Render(const std::string& view);
  // Leaves the screen as it was. Later calls do nothing.
  Error Close();

 private:
  FullScreen(std::shared_ptr<io::Reader> in, std::shared_ptr<io::Writer> out, std::string leave)
      : in_(std::move(in)), out_(std::move(out)), leave_(std::move(leave)) {}

  std::shared_ptr<io::Reader> in_;
  std::shared_ptr<io::Writer> out_;
  std::string leave_;
  std::unique_ptr<rawterm::RawMode> raw_;
  rawterm::RestoreGuard guard_;
  bool open_ = false;
  std::string lastFrame_;
};

}  // namespace tarvix::interactive
