// A record's message, which knows whether the code wrote it: a literal is
// the program's own wording, and what a record quotes from elsewhere (a
// server's text, a library's line) is a text like any value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvix::log {

class Message {
 public:
  // The code's own words: only a literal binds here (a text held in a
  // variable takes one of the constructors below).
  template <size_t N>
  Message(const char (&words)[N]) : text_(words, N - 1), fixed_(true) {}
  // A text from elsewhere, or one the code made up at run time.
  Message(std::string_view text) : text_(text) {}
  Message(const std::string& text) : text_(text) {}

  std::string_view Text() const { return text_; }
  // Whether the code wrote it as it stands: no secret a user gave or a
  // server sent can be in it.
  bool Fixed() const { return fixed_; }

 private:
  std::string_view text_;
  bool fixed_ = false;
};

}  // namespace tarvix::log
