/*
 * Builds the coloured text as one string; NO_COLOR is consulted when NewColor runs, so changing it
 * later leaves an existing Color as it was.
 */
#include "cli/output/printer/color.h"

#include "base/term/color.h"
#include "base/term/terminal.h"

namespace tarvix::output {

std::string Color::Sprint(std::string_view text) const {
  if (noColor_) return std::string(text);
  std::string out = "\x1b[";
  // Attributes 1 and 33 give "\x1b[1;33m".
  for (size_t i = 0; i < attributes_.size(); ++i) {
    if (i > 0) out += ';';
    out += std::to_string(attributes_[i]);
  }
  out += 'm';
  out += text;
  out += term::kReset;
  return out;
}

Color NewColor(int attribute, bool enabled) { return Color({attribute}, !enabled || term::NoColorSet()); }

}  // namespace tarvix::output
