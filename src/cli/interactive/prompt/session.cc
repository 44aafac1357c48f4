/*
 * Sets up the terminal for a key-driven prompt, reads its keys and undoes the setup on
 * destruction. Open may fail halfway; the session already exists by then, so its destructor undoes
 * the steps that were done.
 */
#include "cli/interactive/prompt/session.h"

#include "base/iobuf/buffered_reader.h"
#include "base/rawterm/ansi.h"
#include "base/rawterm/window.h"
#include "base/term/terminal.h"
#include "base/text/quote.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"

namespace tarvix::interactive {

namespace ansi = rawterm::ansi;

bool Interactive(const Streams& s) {
  // A missing stream counts as descriptor -1, thus as no terminal.
  return term::IsTerminal(s.in ? s.in->Fd() : -1) || term::IsTerminal(s.out ? s.out->Fd() : -1);
}

Error RefusedAnswer(std::string_view question, std::string_view reason) {
  std::string message = "invalid answer to " + text::Quote(question) + ": " + std::string(reason);
  return clierrors::NewBadInputError(Error(std::make_shared<RefusedAnswerError>(std::move(message))));
}

Error AnswerReadError(const Error& err) {
  if (errors::As<io::LineTooLongError>(err) == nullptr) return err;
  return errors::Wrap(err, "read the answer");
}

// The frame's width callback captures `this`, so the session must keep its address; Open hands it
// out by unique_ptr.
KeySession::KeySession(const Streams& s, bool live)
    : streams_(s), keys_(io::Buffered(s.in)), frame_(*s.out, live, [this] { return Width(); }) {}

Result<std::unique_ptr<KeySession>> KeySession::Open(const Streams& s, bool hideCursor) {
  std::unique_ptr<KeySession> session(new KeySession(s, Interactive(s)));
  int inFd = s.in->Fd();
  if (term::IsTerminal(inFd)) {
    auto raw = rawterm::RawMode::Enter(inFd);
    if (!raw.ok()) return raw.error();
    session->raw_ = std::move(*raw);
  }
  if (hideCursor && session->live()) {
    // Armed before the cursor is hidden, leaving no gap without a guard.
    if (s.out->Fd() >= 0) session->cursorGuard_ = rawterm::RestoreGuard::Arm(s.out->Fd(), ansi::kShowCursor);
    // Set before the write, so that the cursor is shown again even if that write fails.
    session->cursorHidden_ = true;
    TARVIX_RETURN_IF_ERROR(s.out->Write(ansi::kHideCursor));
  }
  return session;
}

KeySession::~KeySession() {
  if (cursorHidden_) (void)streams_.out->Write(ansi::kShowCursor);
  // Disarmed only after the cursor has been shown.
  cursorGuard_.Disarm();
  raw_.reset();
}

Result<rawterm::Key> KeySession::NextKey() {
  // Redirected input answers a line at a time: each line is read ahead
  // whole, within the bound, before its keys are taken. Either byte of
  // Enter ends it.
  if (!typing()) TARVIX_RETURN_IF_ERROR(AnswerReadError(keys_.Input().BufferLine(kMaxAnswerBytes, "\r\n")));
  auto k = keys_.Next();
  if (!k.ok()) return k.error();
  // No key and no error means the input ended.
  if (!k->has_value()) return ErrEOF();
  return **k;
}

int KeySession::Width() const {
  auto size = rawterm::WindowOf({streams_.out->Fd(), streams_.in->Fd()});
  return size ? size->cols : 0;
}

}  // namespace tarvix::interactive
