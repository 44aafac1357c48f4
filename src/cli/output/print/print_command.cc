/*
 * Resolves the command's error stream and passes the line to the io::Writer overload, which does
 * the hiding, escaping and colouring; without a stream the line is dropped.
 */
#include "cli/command/command.h"
#include "cli/output/print/print.h"

namespace tarvix::output {

void PrintColoredLine(command::Command& cmd, bool color, term::Color attribute, std::string_view text) {
  auto w = cmd.ErrOrStderr();
  if (w) PrintColoredLine(*w, color, attribute, text);
}

void PrintColoredLine(command::Command& cmd, bool color, term::Color attribute, const tokensanitizer::FixedText& text) {
  auto w = cmd.ErrOrStderr();
  if (w) PrintColoredLine(*w, color, attribute, text);
}

}  // namespace tarvix::output
