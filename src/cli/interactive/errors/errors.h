// Errors of the interactive prompts, recognised anywhere in an error chain
// when the exit status is chosen.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::interactive {

// The user pressed Ctrl+C at a prompt: "^C". One shared value; match it
// with errors::Is.
Error ErrInterrupt();
// The input ended at a prompt (Ctrl+D): "^D". One shared value.
Error ErrEOF();

// A value typed at a prompt did not parse: "could not parse <Type> value:
// <Value>".
class ParseError : public errors::ErrorImpl {
 public:
  ParseError(std::string type, std::string value) : Type(std::move(type)), Value(std::move(value)) {}
  std::string Message() const override { return "could not parse " + Type + " value: " + Value; }

  const std::string Type;   // the name of the expected type
  const std::string Value;  // the offending text, or a reason
};

Error NewParseError(std::string type, std::string value);

// A line of redirected input that a question refused. Such input is read
// one line per question, so the lines after it answer the questions after
// this one: the dialogue ends here rather than asking again.
class RefusedAnswerError : public errors::ErrorImpl {
 public:
  explicit RefusedAnswerError(std::string message) : message_(std::move(message)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;
};

}  // namespace tarvix::interactive
