// The pieces of the lines of the operation progress view: cutting text to a
// width with an ellipsis, assembling a line from prefix, bar, label and time
// suffix, bars of block characters, elapsed and remaining times, colouring
// ranges and padding. Widths and positions are counted in characters (code
// points), never in bytes or terminal cells.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::operationwait {

using TimePoint = std::chrono::system_clock::time_point;
// "No time": the default time point.
inline bool isZeroTime(TimePoint t) { return t == TimePoint{}; }

// A terminal text style: its SGR attribute numbers.
struct Style {
  std::vector<int> sgr;
};

// The view's styles; an absent style means no colour.
struct ColorStyles {
  std::optional<Style> ProgressFinished;  // finished progress
  std::optional<Style> Progress;          // progress under way
  std::optional<Style> Spinner;           // the spinner frame
  std::optional<Style> Tick;              // the finished mark
};

// --- text ---
size_t runeLen(std::string_view text);
// Empty for width <= 0; the text when it fits; otherwise its first
// characters and the ellipsis (without it when the ellipsis does not leave
// room).
std::string truncateEllipsis(std::string_view text, int width, std::string_view ellipsis);
// The column where a bar starts after the prefix and its colon.
int barStart(std::string_view prefix);
std::string addSpinnerPrefix(std::string_view prefix, std::string_view counter);
// The tick mark in place of a spinner frame, padded or cut to the frame's
// width so a finished line keeps its columns.
std::string finishedMark(std::string_view frame, std::string_view tickmark);
int tickmarkLen(std::string_view frame, std::string_view tickmark);

// --- numbers and bars ---
double clamp01(double x);
double safeFraction(int64_t value, int64_t total);
// The bar's whole width for a terminal width, caps included.
int barWidthForTerminal(int width);
// A bar of `cells` characters drawn with barCharacters: left cap, empty
// cell, the partly filled cells from thinnest to full, right cap (at least
// four characters; fewer give an empty bar).
std::string renderPlainBar(int cells, std::string_view barCharacters, double fraction);

// --- time ---
// Whole seconds (halves rounded up) as "1h2m5s", "2m5s", "45s"; negative
// spans count as 0.
std::string formatDuration(std::chrono::nanoseconds span);
// "elapsed %s" and, with an estimated end, ", eta %s"; empty without start.
std::string formatTimeSuffix(TimePoint start, TimePoint estimatedEnd, TimePoint now);
std::string formatElapsedOnly(TimePoint start, TimePoint now);

// --- colour and padding ---
// The text between the style's SGR sequence and a reset; unchanged without
// a style.
std::string applyStyle(const std::optional<Style>& style, std::string_view text);
std::string colorizeRange(std::string_view line, int start, int length, const std::optional<Style>& style);
// Without control sequences: extended with the symbol to `width`
// characters, or cut to them. With control sequences: extended until the
// visible length reaches `width`, never cut.
std::string padLine(std::string_view line, int width, std::string_view symbol);
// Characters shown: ESC "[" ... final byte counts nothing.
size_t visibleLen(std::string_view line);

// The settings of a progress view that its line functions read.
struct LineSettings {
  std::vector<std::string> spinnerFrames;
  size_t spinner = 0;  // index of the current frame
  std::string ellipsis;
  std::string finishedTickmark;
  std::string padLineSymbol;
  bool colorAvailable = false;
  ColorStyles colorStyles;

  std::string truncateEllipsis(std::string_view text, int width) const;
  // prefix, separator (none without prefix, ":" before a bar, ": " else),
  // bar, the label cut to the room left, and " " with the suffix; the whole
  // cut to width.
  std::string buildLineWithBar(int width, std::string_view prefix, std::string_view bar, std::string_view label,
                               std::string_view suffix) const;
  std::string buildLine(int width, std::string_view prefix, std::string_view label, std::string_view suffix) const;
  std::string spinnerFrame() const;
  std::string mainSpinnerPrefix(bool finished) const;
  std::string colorizeSpinnerPrefix(std::string_view line, bool finished, int spinnerLength, int tickLength) const;
  std::string padLineIfColor(std::string_view line, int width) const;
};

}  // namespace tarvix::operationwait
