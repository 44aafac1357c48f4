#include "cli/interactive/prompt/line_prompt.h"

#include <algorithm>
#include <vector>

#include "base/term/color.h"
#include "base/text/utf8.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/prompt/session.h"

namespace tarvix::interactive {

using rawterm::Key;
using rawterm::KeyType;

namespace {

std::u32string toRunes(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    text::DecodedRune r = text::DecodeRune(s.substr(i));
    out += r.rune;
    i += r.size;
  }
  return out;
}

std::string fromRunes(std::u32string_view r) {
  std::string out;
  for (char32_t c : r) text::AppendRune(out, c);
  return out;
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

LineEditor::LineEditor(std::string_view initial) : text_(toRunes(initial)), cursor_(text_.size()) {}

std::string LineEditor::Text() const { return fromRunes(text_); }

LineEditor::Outcome LineEditor::Handle(const Key& key) {
  switch (key.type) {
    case KeyType::Enter:
      return Outcome::Submit;
    case KeyType::Rune:
      if (!key.alt && key.rune >= 0x20) text_.insert(cursor_++, 1, key.rune);
      break;
    case KeyType::Backspace:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      break;
    case KeyType::Delete:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      break;
    case KeyType::Left:
      if (cursor_ > 0) --cursor_;
      break;
    case KeyType::Right:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case KeyType::Home:
      cursor_ = 0;
      break;
    case KeyType::End:
      cursor_ = text_.size();
      break;
    case KeyType::Ctrl:
      switch (key.rune) {
        case U'c': return Outcome::Interrupt;
        case U'd': return Outcome::EndOfInput;
        case U'a': cursor_ = 0; break;
        case U'e': cursor_ = text_.size(); break;
        case U'b': if (cursor_ > 0) --cursor_; break;
        case U'f': if (cursor_ < text_.size()) ++cursor_; break;
        case U'u':
          text_.erase(0, cursor_);
          cursor_ = 0;
          break;
        case U'k':
          text_.erase(cursor_);
          break;
        case U'w': {
          size_t start = cursor_;
          while (start > 0 && isSpace(text_[start - 1])) --start;
          while (start > 0 && !isSpace(text_[start - 1])) --start;
          text_.erase(start, cursor_ - start);
          cursor_ = start;
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
  return Outcome::Editing;
}

namespace {

// Draws the prompt line, scrolled sideways so that the cursor stays within
// the terminal's width, and the validator's message below it.
class LineView {
 public:
  LineView(const LinePrompt& p, bool styled) : p_(p), styled_(styled) {}

  Error Draw(Frame& frame, const LineEditor& ed, const std::string& problem, int width) {
    std::string head = p_.label + ": ";
    size_t headLen = text::RuneCount(head);
    std::u32string shown = p_.mask ? std::u32string(ed.Runes().size(), U'*') : ed.Runes();
    size_t cursor = ed.Cursor();
    size_t room = width > 1 && static_cast<size_t>(width - 1) > headLen + 1 ? width - 1 - headLen : 0;
    if (room > 0) {
      if (cursor < scroll_) scroll_ = cursor;
      if (cursor >= scroll_ + room) scroll_ = cursor - room + 1;
      shown = shown.substr(std::min(scroll_, shown.size()), room);
      cursor -= scroll_;
    }
    std::vector<std::string> lines = {head + fromRunes(shown)};
    if (!problem.empty()) lines.push_back(term::Colorize("\u2717 " + problem, term::Color::kRed, styled_));
    return frame.Draw(lines, 0, static_cast<int>(headLen + cursor));
  }

  std::string FinalLine(const LineEditor& ed) const {
    return p_.label + ": " + (p_.mask ? std::string(ed.Runes().size(), '*') : ed.Text());
  }

 private:
  const LinePrompt& p_;
  bool styled_;
  size_t scroll_ = 0;
};

}  // namespace

Result<std::string> RunLinePrompt(const Streams& s, const LinePrompt& prompt) {
  auto opened = KeySession::Open(s, false);
  if (!opened.ok()) return opened.error();
  KeySession& session = **opened;
  Frame& frame = session.frame();
  // Redirected input cannot edit a pre-filled text; it answers line by line.
  const bool typing = session.typing();
  LineEditor ed(typing ? prompt.initial : "");
  LineView view(prompt, session.live());
  std::string problem;

  // Leaves the answered line (or, masked, nothing) and ends with err.
  auto finish = [&](Error err) -> Error {
    Error drawErr = prompt.mask ? frame.Clear() : frame.Finish({view.FinalLine(ed)});
    return err ? err : drawErr;
  };

  for (;;) {
    TARVIX_RETURN_IF_ERROR(view.Draw(frame, ed, problem, session.Width()));
    auto key = session.NextKey();
    if (!key.ok()) return finish(key.error());
    switch (ed.Handle(*key)) {
      case LineEditor::Outcome::Interrupt:
        return finish(ErrInterrupt());
      case LineEditor::Outcome::EndOfInput:
        return finish(ErrEOF());
      case LineEditor::Outcome::Submit: {
        if (!typing && ed.Runes().empty()) ed = LineEditor(prompt.initial);
        std::string answer = ed.Text();
        Error bad = prompt.validate ? prompt.validate(answer) : Error();
        if (!bad) {
          TARVIX_RETURN_IF_ERROR(finish(Error()));
          return answer;
        }
        problem = bad.Message();
        TARVIX_RETURN_IF_ERROR(frame.Note(view.FinalLine(ed) + "\n\u2717 " + problem));
        if (!typing) ed = LineEditor("");
        break;
      }
      case LineEditor::Outcome::Editing:
        problem.clear();
        break;
    }
  }
}

Result<std::string> InputString(const Streams& s, std::string_view label, std::string_view defaultText,
                                const PathResolver& resolve) {
  LinePrompt p;
  p.label = std::string(label);
  p.initial = escapeNewlines(defaultText);
  auto answer = RunLinePrompt(s, p);
  if (!answer.ok()) return answer.error();
  return inputValue(*answer, resolve);
}

Result<std::string> InputSensitiveString(const Streams& s, std::string_view label, const PathResolver& resolve) {
  LinePrompt p;
  p.label = std::string(label);
  p.mask = true;
  auto answer = RunLinePrompt(s, p);
  if (!answer.ok()) return answer.error();
  return inputValue(*answer, resolve);
}

}  // namespace tarvix::interactive
