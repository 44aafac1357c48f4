#include "cli/output/printer/printer.h"

#include <string>

#include "base/term/terminal.h"
#include "base/text/quote.h"
#include "cli/command/command.h"
#include "cli/errors/kinds.h"

namespace tarvix::output {

namespace {

// Text up to this size goes out with its line break in one write; a larger
// one is written as it is, then the line break, rather than copied.
constexpr size_t kCopyLimit = size_t{16} << 10;

Error writeLine(io::Writer& w, std::string_view text) {
  if (text.size() <= kCopyLimit) {
    std::string line;
    line.reserve(text.size() + 1);
    line += text;
    line += '\n';
    return w.Write(line);
  }
  if (Error err = w.Write(text)) return err;
  return w.Write("\n");
}

}  // namespace

Error WriterPrintln(io::Writer& w, std::string_view text) {
  if (!term::IsTerminal(w.Fd()) || text::ControlFreePrefix(text) == text.size()) {
    return clierrors::NewInternalError(writeLine(w, text));
  }
  std::string line;
  line.reserve(text.size() + text.size() / 8 + 1);
  text::AppendEscapedControls(line, text);
  line += '\n';
  return clierrors::NewInternalError(w.Write(line));
}

Error WriterPrintlnStyled(io::Writer& w, std::string_view text) {
  return clierrors::NewInternalError(writeLine(w, text));
}

Error Println(command::Command& cmd, std::string_view text) { return WriterPrintln(*cmd.OutOrStdout(), text); }

void PrintText(command::Command& cmd, std::string_view text) { (void)cmd.OutOrStdout()->Write(text); }

}  // namespace tarvix::output
