/*
 * Checks the text helpers that draw one progress line: cutting, joining, bars, times, colours,
 * padding and spinner marks. Most tests walk a table of inputs and exact output strings. No
 * operation or terminal takes part, since the current time and the terminal width are passed in as
 * arguments. Widths and positions count characters, not bytes, and the cases with multibyte text
 * hold the helpers to that.
 */
#include "cli/interactive/operationwait/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::operationwait {
namespace {

using namespace std::chrono_literals;

const std::string kEllipsis = "\u2026";
// Read by position: the left cap, an empty cell, eight fill levels from the thinnest to the full
// one, then the right cap.
const std::string kBar = "\u2595 \u258f\u258e\u258d\u258c\u258b\u258a\u2589\u2588\u258f";
const std::string kFull = "\u2588", kHalf = "\u258c", kThin = "\u258f";
// The right cap is the same character as the thinnest level, so only its place in a bar tells the
// two apart.
const std::string kLeft = "\u2595", kRight = "\u258f";
const std::string kTick = "\u2713";
const Style kYellow{{33}};
const Style kGreen{{32}};

TEST(ProgressLineTest, TruncatesWithEllipsis) {
  struct Case {
    std::string text;
    int width;
    std::string ellipsis;
    std::string want;
  };
  // The ellipsis counts towards the width: at 4, three letters stay and the mark takes the fourth
  // place. It is used only where it leaves room for text, so width 1 gives "a", and "..." at width
  // 3 gives a plain "abc".
  const Case cases[] = {
      {"abcdef", 4, kEllipsis, "abc" + kEllipsis},
      {"abcdef", 1, kEllipsis, "a"},
      {"abcdef", 6, kEllipsis, "abcdef"},
      {"abcdef", 10, kEllipsis, "abcdef"},
      {"abcdef", 0, kEllipsis, ""},
      {"abcdef", -2, kEllipsis, ""},
      {"abcdef", 3, "...", "abc"},
      {"abcdef", 4, "...", "a..."},
      {"\u00e9\u00e9\u00e9\u00e9", 3, kEllipsis, "\u00e9\u00e9" + kEllipsis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncateEllipsis(c.text, c.width, c.ellipsis), c.want) << c.text << " at " << c.width;
  }
}

TEST(ProgressLineTest, BuildsLines) {
  LineSettings m;
  m.ellipsis = kEllipsis;
  struct Case {
    std::string name;
    int width;
    std::string prefix, bar, label, suffix;
    std::string want;
  };
  // The label gives way first: at width 12, "P: " takes 3 and " s" takes 2, so 7 are left for six
  // letters and the ellipsis. When nothing is left for it, as at width 5, the label is dropped and
  // the joined line itself is cut.
  const Case cases[] = {
      {"prefix label suffix", 20, "P", "", "abc", "s", "P: abc s"},
      {"no prefix", 20, "", "", "abc", "s", "abc s"},
      {"no suffix", 20, "P", "", "abc", "", "P: abc"},
      {"bar follows the colon", 40, "x 3/10 30%", "[##]", "Creating", "elapsed 5s", "x 3/10 30%:[##]Creating elapsed 5s"},
      {"label cut to the room", 12, "P", "", "abcdefghij", "s", "P: abcdef" + kEllipsis + " s"},
      {"no room for the label", 5, "P", "", "abc", "sfx", "P:  " + kEllipsis},
      {"whole line cut", 4, "Prefix", "", "abc", "s", "Pre" + kEllipsis},
      {"zero width", 0, "P", "", "abc", "s", ""},
  };
  for (const Case& c : cases) {
    // An empty bar picks buildLine, which puts a space after the colon; a bar follows the colon
    // directly.
    std::string got = c.bar.empty() ? m.buildLine(c.width, c.prefix, c.label, c.suffix)
                                    : m.buildLineWithBar(c.width, c.prefix, c.bar, c.label, c.suffix);
    EXPECT_EQ(got, c.want) << c.name;
  }
  EXPECT_EQ(barStart(""), 0);
  // Eleven characters of head plus the colon put the bar at position 12.
  EXPECT_EQ(barStart("\u2808\u2801 3/10 30%"), 12);
  EXPECT_EQ(addSpinnerPrefix("", "3/10"), "3/10");
  EXPECT_EQ(addSpinnerPrefix("F", ""), "F");
  EXPECT_EQ(addSpinnerPrefix("F", "3/10"), "F 3/10");
}

TEST(ProgressLineTest, RendersBars) {
  struct Case {
    std::string name;
    int cells;
    double fraction;
    std::string want;
  };
  // From 2 cells up the count includes both caps: 12 cells leave 10 to fill, and 0.35 of them is
  // 3.5, hence three full cells and the half level. A single cell has no caps and shows the level
  // itself.
  const Case cases[] = {
      {"12 cells at 0.35", 12, 0.35, kLeft + kFull + kFull + kFull + kHalf + "      " + kRight},
      {"5 cells full", 5, 1, kLeft + kFull + kFull + kFull + kRight},
      {"5 cells at 0.01 shows the thinnest level", 5, 0.01, kLeft + kThin + "  " + kRight},
      {"5 cells empty", 5, 0, kLeft + "   " + kRight},
      {"fraction above 1 is full", 5, 7, kLeft + kFull + kFull + kFull + kRight},
      {"negative fraction is empty", 4, -1, kLeft + "  " + kRight},
      {"1 cell at 0.5", 1, 0.5, kHalf},
      {"1 cell at 0", 1, 0, " "},
      {"1 cell at 1", 1, 1, kFull},
      {"2 cells are the caps", 2, 0.5, kLeft + kRight},
      {"0 cells", 0, 0.5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(renderPlainBar(c.cells, kBar, c.fraction), c.want) << c.name;
  }
  // The caps and the empty cell use up three characters, so a fourth is needed to have a fill
  // level at all. With exactly one level, three inner cells at 0.5 make 1.5, and the started
  // second cell is drawn full.
  EXPECT_EQ(renderPlainBar(5, "[#]", 0.5), "") << "too few bar characters";
  EXPECT_EQ(renderPlainBar(5, "[ #]", 0.5), "[## ]") << "one level: a started cell is full";
  struct Width {
    int terminal, bar;
  };
  // The pairs sit on both sides of the steps at 20 and 40 columns.
  for (Width w : {Width{0, 5}, Width{19, 5}, Width{20, 7}, Width{39, 7}, Width{40, 12}, Width{200, 12}}) {
    EXPECT_EQ(barWidthForTerminal(w.terminal), w.bar) << w.terminal;
  }
  EXPECT_EQ(clamp01(-0.5), 0);
  EXPECT_EQ(clamp01(0.25), 0.25);
  EXPECT_EQ(clamp01(2), 1);
  EXPECT_EQ(safeFraction(3, 10), 0.3);
  // A total of zero or less gives 0 instead of a division.
  EXPECT_EQ(safeFraction(3, 0), 0);
  EXPECT_EQ(safeFraction(3, -1), 0);
}

TEST(ProgressLineTest, FormatsTimes) {
  struct Case {
    std::chrono::nanoseconds span;
    std::string want;
  };
  // The span is rounded to whole seconds before it is split into units, which is why 59.5 s reads
  // "1m0s" and not "60s". Hours are not folded into days, and a negative span counts as zero.
  const Case cases[] = {
      {0s, "0s"},       {1500ms, "2s"},  {1499ms, "1s"},       {-3s, "0s"},         {45s, "45s"},
      {60s, "1m0s"},    {125s, "2m5s"},  {3600s, "1h0m0s"},    {3725s, "1h2m5s"},   {59500ms, "1m0s"},
      {100h, "100h0m0s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDuration(c.span), c.want) << c.want;
  }
  // TimePoint{} stands for a time that is not set, so the clock is moved 1000 hours away from it
  // and no time derived from now here can be taken for unset.
  TimePoint now = TimePoint{} + 1000h;
  TimePoint zero{};
  EXPECT_EQ(formatTimeSuffix(zero, now + 5s, now), "");
  EXPECT_EQ(formatTimeSuffix(now - 65s, zero, now), "elapsed 1m5s");
  EXPECT_EQ(formatTimeSuffix(now - 65s, now + 30s, now), "elapsed 1m5s, eta 30s");
  EXPECT_EQ(formatTimeSuffix(now - 65s, now - 10s, now), "elapsed 1m5s, eta 0s") << "an estimate in the past";
  EXPECT_EQ(formatElapsedOnly(zero, now), "");
  EXPECT_EQ(formatElapsedOnly(now - 3s, now), "elapsed 3s");
}

TEST(ProgressLineTest, ColoursAndPads) {
  const std::string yellowAb = "\x1b[33mab\x1b[0m";
  EXPECT_EQ(applyStyle(std::nullopt, "ab"), "ab");
  EXPECT_EQ(applyStyle(kYellow, "ab"), yellowAb);
  EXPECT_EQ(applyStyle(Style{{1, 32}}, "x"), "\x1b[1;32mx\x1b[0m");
  EXPECT_EQ(visibleLen(yellowAb), 2u);

  struct Range {
    std::string name;
    std::string line;
    int start, length;
    std::optional<Style> style;
    std::string want;
  };
  // Start and length count characters: the tick is three bytes in UTF-8, yet a length of 1 covers
  // it. A negative start moves to 0 without shortening the range, so -3 with length 1 still
  // colours "a".
  const Range ranges[] = {
      {"middle", "abcdef", 2, 2, kYellow, "ab\x1b[33mcd\x1b[0mef"},
      {"to the end at most", "abc", 1, 10, kYellow, "a\x1b[33mbc\x1b[0m"},
      {"negative start counts as 0", "abc", -3, 1, kYellow, "\x1b[33ma\x1b[0mbc"},
      {"start beyond the line", "abc", 3, 1, kYellow, "abc"},
      {"no length", "abc", 0, 0, kYellow, "abc"},
      {"no style", "abc", 0, 2, std::nullopt, "abc"},
      {"multibyte", "\u2713 ok", 0, 1, kGreen, "\x1b[32m\u2713\x1b[0m ok"},
  };
  for (const Range& r : ranges) {
    EXPECT_EQ(colorizeRange(r.line, r.start, r.length, r.style), r.want) << r.name;
  }

  struct Pad {
    std::string name;
    std::string line;
    int width;
    std::string symbol;
    std::string want;
  };
  // A coloured line is measured without its escape sequences and is only ever extended here: a cut
  // could drop the closing reset and let the colour run on.
  const Pad pads[] = {
      {"extended", "ab", 4, "x", "abxx"},
      {"cut", "abcdef", 4, "x", "abcd"},
      {"zero width", "abc", 0, "x", "abc"},
      {"coloured line extended to its visible width", yellowAb, 4, " ", yellowAb + "  "},
      {"coloured line longer than the width stays", "\x1b[33mabcdef\x1b[0m", 4, " ", "\x1b[33mabcdef\x1b[0m"},
      {"multibyte counted as characters", "\u2713", 3, ".", "\u2713.."},
  };
  for (const Pad& p : pads) {
    EXPECT_EQ(padLine(p.line, p.width, p.symbol), p.want) << p.name;
  }
}

TEST(ProgressLineTest, SpinnerAndTickMarks) {
  // The mark takes the width of the frame it replaces, so the text after it does not shift.
  // tickmarkLen leaves out the padding, which is why it gives 1 where the mark is 2 wide.
  EXPECT_EQ(finishedMark("\u2808\u2801", kTick), kTick + " ");
  EXPECT_EQ(finishedMark("x", kTick), kTick);
  EXPECT_EQ(finishedMark("", kTick), kTick);
  EXPECT_EQ(finishedMark("ab", "xyz"), "xy") << "cut to the frame's width";
  EXPECT_EQ(tickmarkLen("", kTick), 0);
  EXPECT_EQ(tickmarkLen("\u2808\u2801", kTick), 1);
  EXPECT_EQ(tickmarkLen("ab", "xyz"), 2);

  LineSettings m;
  m.spinnerFrames = {"\u2808\u2801", "\u2808\u2811", "\u2808\u2831"};
  // Past the last of the three frames: 4 modulo 3 is 1, so the second frame is the current one.
  m.spinner = 4;
  m.finishedTickmark = kTick;
  m.padLineSymbol = " ";
  m.colorStyles = ColorStyles{kGreen, kYellow, kYellow, kGreen};
  EXPECT_EQ(m.spinnerFrame(), "\u2808\u2811");
  EXPECT_EQ(m.mainSpinnerPrefix(false), "\u2808\u2811");
  EXPECT_EQ(m.mainSpinnerPrefix(true), kTick + " ");
  EXPECT_EQ(LineSettings{}.spinnerFrame(), "");
  EXPECT_EQ(LineSettings{}.mainSpinnerPrefix(true), "");

  const std::string line = kTick + "  - done";
  EXPECT_EQ(m.colorizeSpinnerPrefix(line, true, 2, 1), line) << "no colour available";
  EXPECT_EQ(m.padLineIfColor("ab", 4), "ab");
  m.colorAvailable = true;
  // A finished line colours the tick's length in green, a running one the spinner's length in
  // yellow. A tick length of 0 falls back to the spinner's range, and with both at 0 the line
  // comes back unchanged.
  EXPECT_EQ(m.colorizeSpinnerPrefix(line, true, 2, 1), "\x1b[32m" + kTick + "\x1b[0m  - done");
  EXPECT_EQ(m.colorizeSpinnerPrefix("ab - x", false, 2, 1), "\x1b[33mab\x1b[0m - x");
  EXPECT_EQ(m.colorizeSpinnerPrefix("ab - x", true, 2, 0), "\x1b[33mab\x1b[0m - x");
  EXPECT_EQ(m.colorizeSpinnerPrefix("ab - x", false, 0, 0), "ab - x");
  EXPECT_EQ(m.padLineIfColor("ab", 4), "ab  ");
}

}  // namespace
}  // namespace tarvix::operationwait
