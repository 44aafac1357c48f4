#include "cli/interactive/prompt/line_prompt.h"

#include <algorithm>
#include <vector>

#include "base/term/color.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/prompt/session.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::interactive {

using rawterm::Key;
using rawterm::KeyType;

namespace {

// A byte that is no UTF-8, held among the characters of the answer: above
// every code point, so that no typed character can be taken for one.
constexpr char32_t kByteMark = text::kMaxRune + 1;

char32_t heldByte(unsigned char b) { return kByteMark + b; }
bool isHeldByte(char32_t r) { return r >= kByteMark; }

std::u32string toRunes(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    text::DecodedRune r = text::DecodeRune(s.substr(i));
    out += r.rune == text::kRuneError && r.size == 1 ? heldByte(static_cast<unsigned char>(s[i])) : r.rune;
    i += r.size;
  }
  return out;
}

std::string fromRunes(std::u32string_view r) {
  std::string out;
  for (char32_t c : r) {
    if (isHeldByte(c)) {
      out += static_cast<char>(c - kByteMark);
    } else {
      text::AppendRune(out, c);
    }
  }
  return out;
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

LineEditor::LineEditor(std::string_view initial) : text_(toRunes(initial)), cursor_(text_.size()) {}

std::string LineEditor::Text() const { return fromRunes(text_); }

std::u32string LineEditor::Shown() const {
  std::u32string shown = text_;
  for (char32_t& c : shown) {
    if (isHeldByte(c)) c = text::kRuneError;
  }
  return shown;
}

LineEditor::Outcome LineEditor::Handle(const Key& key) {
  switch (key.type) {
    case KeyType::Enter:
      return Outcome::Submit;
    case KeyType::Rune:
      if (!key.alt && key.rune >= 0x20) {
        text_.insert(cursor_++, 1, key.invalidByte ? heldByte(key.invalidByte) : key.rune);
      }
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
    std::u32string shown = ed.Shown();
    if (p_.mask) shown.assign(shown.size(), U'*');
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
    const std::u32string shown = ed.Shown();
    return p_.label + ": " + (p_.mask ? std::string(shown.size(), '*') : fromRunes(shown));
  }

 private:
  const LinePrompt& p_;
  bool styled_;
  size_t scroll_ = 0;
};

// Why an answer that is not UTF-8 is refused, below the prompt: the bytes
// shown as the CLI quotes values (\xNN), unless the answer is a secret.
std::string notUTF8Problem(const LinePrompt& p, std::string_view answer) {
  return p.mask ? "invalid UTF-8 in the answer" : "invalid UTF-8 in the answer: " + text::Quote(answer);
}

// The same as the prompt's failure, naming the prompt.
Error notUTF8(const LinePrompt& p, std::string_view answer) {
  std::string message = "invalid UTF-8 in the answer to " + text::Quote(p.label);
  if (!p.mask) message += ": " + text::Quote(answer);
  return clierrors::NewBadInputError(Error(std::make_shared<RefusedAnswerError>(std::move(message))));
}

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
        if (!typing && ed.Empty()) ed = LineEditor(prompt.initial);
        std::string answer = ed.Text();
        // A masked answer is a secret from the moment it is typed, whatever
        // quotes it later.
        if (prompt.mask) secrets::HeldSecrets().AddSent(answer);
        const bool path = prompt.localPath || (prompt.fileAnswers && namesFile(answer));
        Error bad;
        if (!path && !text::ValidUTF8(answer)) {
          if (!typing) return finish(notUTF8(prompt, answer));
          bad = errors::New(notUTF8Problem(prompt, answer));
        } else if (prompt.validate) {
          bad = prompt.validate(answer);
        }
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

namespace {

// The text an answer stands for: a file's contents are text too, and are
// refused as bad input when they are not UTF-8.
Result<std::string> textValue(const Streams& s, const LinePrompt& p, const PathResolver& resolve) {
  auto answer = RunLinePrompt(s, p);
  if (!answer.ok()) return answer.error();
  auto value = inputValue(*answer, resolve);
  // A masked answer may name a file that holds the secret.
  if (value.ok() && p.mask) secrets::HeldSecrets().AddSent(*value);
  if (!value.ok() || text::ValidUTF8(*value)) return value;
  const std::string path(text::TrimSpace(std::string_view(*answer).substr(kFilePrefix.size())));
  return clierrors::NewBadInputError(errors::New("invalid UTF-8 in the file " + text::Quote(path)));
}

}  // namespace

Result<std::string> InputString(const Streams& s, std::string_view label, std::string_view defaultText,
                                const PathResolver& resolve) {
  LinePrompt p;
  p.label = std::string(label);
  p.initial = escapeNewlines(defaultText);
  p.fileAnswers = true;
  return textValue(s, p, resolve);
}

Result<std::string> InputSensitiveString(const Streams& s, std::string_view label, const PathResolver& resolve) {
  LinePrompt p;
  p.label = std::string(label);
  p.mask = true;
  p.fileAnswers = true;
  return textValue(s, p, resolve);
}

}  // namespace tarvix::interactive
