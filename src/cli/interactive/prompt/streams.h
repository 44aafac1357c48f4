// The streams a prompt works on: the command's input and output stream.
#pragma once

#include <memory>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::interactive {

struct Streams {
  std::shared_ptr<io::Reader> in;
  std::shared_ptr<io::Writer> out;
  // The --color value: confirmation questions are printed in bold with it.
  bool color = false;
};

// A person is at the other end: the input or the output is a terminal. Key
// prompts then draw and redraw themselves; otherwise only their final lines
// are written.
bool Interactive(const Streams& s);

// The longest answer line a prompt takes from its input, its line break
// included (a key-driven prompt's from redirected input): a longer one is
// refused rather than read on without end. Answers are names, IDs, labels
// and choices; a long value comes from a file ("file:<path>").
inline constexpr size_t kMaxAnswerBytes = 4096;
// "read the answer: <err>" when err refuses such a line; any other error
// unchanged.
Error AnswerReadError(const Error& err);

// The bad-input error of a refused line of redirected input: "invalid answer
// to <question>: <reason>" (a RefusedAnswerError).
Error RefusedAnswer(std::string_view question, std::string_view reason);

}  // namespace tarvix::interactive
