// Coloured warning and error lines on standard error (or a command's error
// stream). They are best effort: a failed write is dropped.
//
// The colour decision is the caller's: it combines the --color flag with
// NO_COLOR before calling.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/term/color.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command

namespace tarvix::output {

// Writes text as one line: a trailing line break is dropped, the rest has
// its secrets hidden (tokensanitizer::HideSecrets), then its control
// characters but tabs and line breaks escaped (text::EscapeControls), on a
// terminal, a pipe or a file alike, and is coloured; one line break follows
// the reset sequence. Every error report and warning is written here.
void PrintColoredLine(io::Writer& w, bool color, term::Color attribute, std::string_view text);
// The same for a text of the CLI's own wording and quoted parts: the held
// secrets are hidden in the quoted parts only, and the gate of w lets the
// line pass as it is.
void PrintColoredLine(io::Writer& w, bool color, term::Color attribute, const tokensanitizer::FixedText& text);

// The values' texts joined by single blanks.
template <class... V>
std::string JoinValues(const V&... values) {
  std::string out;
  bool first = true;
  auto add = [&](const auto& v) {
    if (!first) out += ' ';
    first = false;
    out += fmt::format("{}", v);
  };
  (add(values), ...);
  return out;
}

// PrintColoredLine on the command's error stream (its own, an ancestor's, or
// standard error).
void PrintColoredLine(command::Command& cmd, bool color, term::Color attribute, std::string_view text);
void PrintColoredLine(command::Command& cmd, bool color, term::Color attribute, const tokensanitizer::FixedText& text);

// One yellow line of the values, joined by single blanks.
template <class... V>
void PrintWarn(io::Writer& w, bool color, const V&... values) {
  PrintColoredLine(w, color, term::Color::kYellow, JoinValues(values...));
}

// One red line of the values, joined by single blanks.
template <class... V>
void PrintError(io::Writer& w, bool color, const V&... values) {
  PrintColoredLine(w, color, term::Color::kRed, JoinValues(values...));
}

// The same on the command's error stream.
template <class... V>
void PrintWarnCMD(command::Command& cmd, bool color, const V&... values) {
  PrintColoredLine(cmd, color, term::Color::kYellow, JoinValues(values...));
}

template <class... V>
void PrintErrorCMD(command::Command& cmd, bool color, const V&... values) {
  PrintColoredLine(cmd, color, term::Color::kRed, JoinValues(values...));
}

}  // namespace tarvix::output
