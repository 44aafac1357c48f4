#include "base/table/style.h"

#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace tarvix::table {
namespace {

Style LineStyle(std::string name, const BoxChars& box) {
  Style s;
  s.name = std::move(name);
  s.drawLines = true;
  s.box = box;
  return s;
}

// SGR colour numbers: foreground 30 + c, bright foreground 90 + c,
// background 40 + c, bright background 100 + c.
enum Color { kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6, kWhite = 7 };

std::string Sgr(int foreground, int background) { return fmt::format("{};{}", foreground, background); }

Style ColourStyle(std::string name, std::string header, std::string row, std::string rowAlternate) {
  Style s;
  s.name = std::move(name);
  s.headerColor = std::move(header);
  s.rowColor = std::move(row);
  s.rowAlternateColor = std::move(rowAlternate);
  return s;
}

// Dark text: black on a bright background in the accent colour for the
// header rows; black on bright white and on white for alternate data rows.
Style DarkOnBright(std::string name, Color accent) {
  return ColourStyle(std::move(name), Sgr(30 + kBlack, 100 + accent), Sgr(30 + kBlack, 100 + kWhite),
                     Sgr(30 + kBlack, 40 + kWhite));
}

// Bright text on dark backgrounds: the accent colour on dark grey for the
// header rows; bright white and white on black for alternate data rows.
Style BrightOnDark(std::string name, Color accent) {
  return ColourStyle(std::move(name), Sgr(90 + accent, 100 + kBlack), Sgr(90 + kWhite, 40 + kBlack),
                     Sgr(30 + kWhite, 40 + kBlack));
}

std::vector<Style> BuildStyles() {
  // Corners, joints (top, bottom, left, right, middle), horizontal, vertical.
  const BoxChars light = {"┌", "┐", "└", "┘", "┬", "┴", "├", "┤", "┼", "─", "│"};
  const BoxChars heavy = {"┏", "┓", "┗", "┛", "┳", "┻", "┣", "┫", "╋", "━", "┃"};
  const BoxChars dbl = {"╔", "╗", "╚", "╝", "╦", "╩", "╠", "╣", "╬", "═", "║"};
  const BoxChars rounded = {"╭", "╮", "╰", "╯", "┬", "┴", "├", "┤", "┼", "─", "│"};
  // The two generic coloured schemes use cyan as their accent.
  return {
      LineStyle("default", light),
      LineStyle("bold", heavy),
      LineStyle("double", dbl),
      LineStyle("rounded", rounded),
      DarkOnBright("colored-bright", kCyan),
      BrightOnDark("colored-dark", kCyan),
      DarkOnBright("colored-black-on-blue-white", kBlue),
      DarkOnBright("colored-black-on-cyan-white", kCyan),
      DarkOnBright("colored-black-on-green-white", kGreen),
      DarkOnBright("colored-black-on-magenta-white", kMagenta),
      DarkOnBright("colored-black-on-yellow-white", kYellow),
      DarkOnBright("colored-black-on-red-white", kRed),
      BrightOnDark("colored-blue-white-on-black", kBlue),
      BrightOnDark("colored-cyan-white-on-black", kCyan),
      BrightOnDark("colored-green-white-on-black", kGreen),
      BrightOnDark("colored-magenta-white-on-black", kMagenta),
      BrightOnDark("colored-red-white-on-black", kRed),
      BrightOnDark("colored-yellow-white-on-black", kYellow),
  };
}

const Style* FindStyle(std::string_view name) {
  for (const Style& s : Styles()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace

const std::vector<Style>& Styles() {
  static const std::vector<Style> styles = BuildStyles();
  return styles;
}

const Style& LightStyle() { return Styles().front(); }

Result<Style> StyleByName(std::string_view name) {
  if (const Style* s = FindStyle(name)) return *s;
  return errors::New(fmt::format("unknown table style \"{}\"", name));
}

Style StyleFromEnv(const EnvLookup& lookup) {
  const std::optional<std::string> name = lookup(kStyleEnvVar);
  if (name) {
    if (const Style* s = FindStyle(*name)) return *s;
  }
  return LightStyle();
}

Style StyleFromProcessEnv() {
  return StyleFromEnv([](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  });
}

}  // namespace tarvix::table
