#include "cli/output/print/print.h"

#include "base/term/color.h"

namespace tarvix::output {

void PrintColoredLine(io::Writer& w, bool color, term::Color attribute, std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Best effort: there is nowhere left to report a failed warning or error.
  (void)w.Write(term::Colorize(text, attribute, color) + "\n");
}

}  // namespace tarvix::output
