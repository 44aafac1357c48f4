// ANSI colour: text wrapped in an SGR start sequence and the reset sequence
// "\x1b[0m". Whether colour is wanted is the caller's decision (see
// terminal.h); these helpers only format.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvix::term {

// SGR attribute numbers.
enum class Color : uint8_t {
  kBold = 1,
  kFaint = 2,
  kItalic = 3,
  kUnderline = 4,
  kBlack = 30,
  kRed = 31,
  kGreen = 32,
  kYellow = 33,
  kBlue = 34,
  kMagenta = 35,
  kCyan = 36,
  kWhite = 37,
  kHiBlack = 90,
  kHiRed = 91,
  kHiGreen = 92,
  kHiYellow = 93,
  kHiBlue = 94,
  kHiMagenta = 95,
  kHiCyan = 96,
  kHiWhite = 97,
};

inline constexpr std::string_view kReset = "\x1b[0m";

// "\x1b[" + the attribute numbers joined by ";" + "m".
std::string Sgr(std::initializer_list<Color> attrs);

// text in the given attributes followed by the reset sequence; text
// unchanged when enabled is false.
std::string Colorize(std::string_view text, Color color, bool enabled);
std::string Colorize(std::string_view text, std::initializer_list<Color> attrs, bool enabled);

// Always coloured.
std::string Red(std::string_view text);
std::string Green(std::string_view text);
std::string Yellow(std::string_view text);
std::string Blue(std::string_view text);
std::string Magenta(std::string_view text);
std::string Cyan(std::string_view text);
std::string Bold(std::string_view text);
std::string Faint(std::string_view text);

}  // namespace tarvix::term
