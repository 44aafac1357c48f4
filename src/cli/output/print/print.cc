#include "cli/output/print/print.h"

namespace tarvix::output {

std::string Colorize(std::string_view text, int attribute, bool enabled) {
  if (!enabled) return std::string(text);
  std::string out = "\x1b[" + std::to_string(attribute) + "m";
  out += text;
  out += "\x1b[0m";
  return out;
}

void PrintColoredLine(io::Writer& w, bool color, int attribute, std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Best effort: there is nowhere left to report a failed warning or error.
  (void)w.Write(Colorize(text, attribute, color) + "\n");
}

}  // namespace tarvix::output
