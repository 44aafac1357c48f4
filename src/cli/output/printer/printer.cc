#include "cli/output/printer/printer.h"

#include <string>

#include "base/term/terminal.h"
#include "cli/command/command.h"
#include "cli/errors/kinds.h"

namespace tarvix::output {

Error WriterPrintln(io::Writer& w, std::string_view text) {
  std::string line = term::TerminalText(w, text);
  line += '\n';
  return clierrors::NewInternalError(w.Write(line));
}

Error WriterPrintlnStyled(io::Writer& w, std::string_view text) {
  std::string line(text);
  line += '\n';
  return clierrors::NewInternalError(w.Write(line));
}

Error Println(command::Command& cmd, std::string_view text) { return WriterPrintln(*cmd.OutOrStdout(), text); }

void PrintText(command::Command& cmd, std::string_view text) { (void)cmd.OutOrStdout()->Write(text); }

}  // namespace tarvix::output
