/*
 * Builds ANSI styling around text: Sgr makes the start sequence, Colorize sets it before the text
 * and the reset after it, and the one-colour helpers call Colorize with styling switched on.
 */
#include "base/term/color.h"

namespace tarvix::term {

std::string Sgr(std::initializer_list<Color> attrs) {
  std::string out = "\x1b[";
  bool first = true;
  for (Color c : attrs) {
    if (!first) out.push_back(';');
    first = false;
    out += std::to_string(static_cast<int>(c));
  }
  out.push_back('m');
  return out;
}

std::string Colorize(std::string_view text, std::initializer_list<Color> attrs, bool enabled) {
  // The reset is left out as well, so disabled output is the text byte for byte.
  if (!enabled) return std::string(text);
  std::string out = Sgr(attrs);
  out.append(text);
  // The reset ends every attribute, not just those set here: in Bold("a" + Red("b") + "c") the c
  // comes out plain.
  out.append(kReset);
  return out;
}

std::string Colorize(std::string_view text, Color color, bool enabled) { return Colorize(text, {color}, enabled); }

std::string Red(std::string_view text) { return Colorize(text, Color::kRed, true); }
std::string Green(std::string_view text) { return Colorize(text, Color::kGreen, true); }
std::string Yellow(std::string_view text) { return Colorize(text, Color::kYellow, true); }
std::string Blue(std::string_view text) { return Colorize(text, Color::kBlue, true); }
std::string Magenta(std::string_view text) { return Colorize(text, Color::kMagenta, true); }
std::string Cyan(std::string_view text) { return Colorize(text, Color::kCyan, true); }
std::string Bold(std::string_view text) { return Colorize(text, Color::kBold, true); }
std::string Faint(std::string_view text) { return Colorize(text, Color::kFaint, true); }

}  // namespace tarvix::term
