// One-line prompts: a label, a pre-filled editable answer, masked entry and
// validation. Keys: characters insert; Backspace and Delete remove; ←/→,
// Home/End (Ctrl+A/Ctrl+E) move; Ctrl+U and Ctrl+K cut before and after the
// cursor, Ctrl+W the word before it; Enter answers; Ctrl+C gives
// ErrInterrupt() and Ctrl+D or the end of input ErrEOF().
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/rawterm/keys.h"
#include "cli/interactive/prompt/input_value.h"
#include "cli/interactive/prompt/streams.h"

namespace tarvix::interactive {

// The editing state of the answer. A byte that is no UTF-8 stays in the
// answer as that byte, so that the answer can be refused for it rather than
// mended into U+FFFD; it is shown as U+FFFD.
class LineEditor {
 public:
  enum class Outcome { Editing, Submit, Interrupt, EndOfInput };

  explicit LineEditor(std::string_view initial);
  Outcome Handle(const rawterm::Key& key);

  // The answer's bytes as they were typed.
  std::string Text() const;
  // The answer as it is shown, one character for each held.
  std::u32string Shown() const;
  bool Empty() const { return text_.empty(); }
  size_t Cursor() const { return cursor_; }

 private:
  std::u32string text_;
  size_t cursor_;
};

// Accepts an answer or explains why not.
using Validator = std::function<Error(std::string_view answer)>;

struct LinePrompt {
  std::string label;
  std::string initial;  // pre-filled, editable
  bool mask = false;    // every character shown as '*'; the line is cleared afterwards
  Validator validate;   // none: every answer is accepted
  // The answer is the path of a local file, which may hold any bytes; with
  // fileAnswers, an answer that names a file ("file:<path>", see
  // inputValue) is one.
  bool localPath = false;
  bool fileAnswers = false;
};

// Runs the prompt until the validator accepts the answer (showing its error
// meanwhile) and returns the answer as typed. A masked prompt clears its
// line afterwards; any other leaves "<label>: <answer>" on screen.
// When the input is not a terminal, every line of it is a whole answer: an
// empty line takes the pre-filled text, and a refused line is replaced by
// the next one rather than edited.
// An answer that is not UTF-8 (other than a local path) is refused before
// the validator sees it: typed at a terminal, the prompt says so and asks
// again; a line of redirected input fails the prompt as bad input (a
// RefusedAnswerError), since the lines after it answer the questions after
// this one.
Result<std::string> RunLinePrompt(const Streams& s, const LinePrompt& prompt);

// A one-line prompt pre-filled with the default (its line breaks shown as
// "\n"), with file answers; the answer goes through inputValue, and a file's
// contents that are not UTF-8 are refused as bad input.
Result<std::string> InputString(const Streams& s, std::string_view label, std::string_view defaultText,
                                const PathResolver& resolve = cli::GetAbsolutePath);

// A one-line prompt with masked entry and file answers, whose answer is
// taken as InputString takes it.
Result<std::string> InputSensitiveString(const Streams& s, std::string_view label,
                                         const PathResolver& resolve = cli::GetAbsolutePath);

}  // namespace tarvix::interactive
