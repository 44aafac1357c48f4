/*
 * Gathers one message by reading lines until the input ends, and builds the error for a message
 * that holds invalid UTF-8. Reading enforces sizes but not encoding, so a returned message may
 * still be unsendable until messageNotUTF8 has passed it. That check counts lines by "\n", which
 * matches how the reader joins them.
 */
#include "cli/custom/quillo/multiline_input.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text/quote.h"
#include "base/text/utf8.h"
#include "cli/output/printer/printer.h"

namespace tarvix::cli::quillo {

Result<std::string> multilineInput(io::Writer& out, const TextStyle& style, io::BufferedReader& in) {
  const std::string prompt = "Your message (Ctrl+D on empty line to send):";
  // The prompt is the CLI's own text: its style's codes reach the terminal.
  TARVIX_RETURN_IF_ERROR(output::WriterPrintlnStyled(out, style ? style(prompt) : prompt));
  std::string message;
  bool first = true;
  for (;;) {
    std::string line;
    bool eof = false;
    if (Error err = in.ReadLine(line, eof, kMaxLineBytes)) {
      return errors::As<io::LineTooLongError>(err) != nullptr ? errors::Wrap(err, "read message") : err;
    }
    // An input ending right after a line end adds no empty last line: "a\n" gives "a". A blank
    // line still arrives as "\n", so it is kept.
    if (eof && line.empty()) return message;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Counts the joining "\n" before anything is appended, so message never grows past the limit.
    if (message.size() + (first ? 0 : 1) + line.size() > kMaxMessageBytes) {
      return errors::Wrap(Error(std::make_shared<io::TooLargeError>("", kMaxMessageBytes)), "read message");
    }
    if (!first) message += "\n";
    message += line;
    first = false;
    if (eof) return message;
  }
}

Error messageNotUTF8(std::string_view message) {
  const size_t at = text::InvalidUTF8At(message);
  if (at == std::string_view::npos) return Error();
  const size_t lineBreak = message.rfind('\n', at);
  const size_t start = lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
  // On the last line find gives npos, which min turns into the message's end.
  const size_t end = std::min(message.find('\n', at), message.size());
  const std::string_view line = message.substr(start, end - start);
  const size_t number = 1 + static_cast<size_t>(std::count(message.begin(), message.begin() + at, '\n'));
  return errors::New(fmt::format("invalid UTF-8 in line {} of the message: {}", number, text::Quote(line)));
}

}  // namespace tarvix::cli::quillo
