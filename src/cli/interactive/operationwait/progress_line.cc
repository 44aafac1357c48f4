/*
 * Turns a prefix, a progress fraction, a label and times into terminal lines of a given width. The
 * free functions measure, cut, draw bars, format times and colour; the LineSettings methods call
 * them with the view's own ellipsis, frames, marks and styles. No state is changed here: the
 * spinner index is read, not advanced. Lines have to be assembled and cut as plain text first,
 * then coloured and padded last, because cutting and column positions count the characters of
 * escape sequences like any others.
 */
#include "cli/interactive/operationwait/progress_line.h"

#include <algorithm>
#include <cmath>

#include "base/rawterm/chars.h"
#include "base/text/utf8.h"

namespace tarvix::operationwait {

namespace {

// The pieces are views into s and are valid only as long as its storage is.
std::vector<std::string_view> splitRunes(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = text::DecodeRune(s.substr(i)).size;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// A negative n is raised to 0 before the cast, which would otherwise turn it into a huge count.
std::string_view firstRunes(std::string_view s, int n) {
  return s.substr(0, rawterm::RuneOffset(s, static_cast<size_t>(std::max(n, 0))));
}

}  // namespace

size_t runeLen(std::string_view s) { return text::RuneCount(s); }

std::string truncateEllipsis(std::string_view text, int width, std::string_view ellipsis) {
  if (width <= 0) return "";
  int len = static_cast<int>(runeLen(text));
  if (len <= width) return std::string(text);
  int ell = static_cast<int>(runeLen(ellipsis));
  // Strictly less, so at least one character of the text stays before the ellipsis: "abcdefg" at
  // width 5 with "…" gives "abcd…", at width 1 just "a".
  if (ell < width) return std::string(firstRunes(text, width - ell)) + std::string(ellipsis);
  return std::string(firstRunes(text, width));
}

// The added 1 is the ":" that buildLineWithBar puts between prefix and bar; the two must change
// together. Prefix "ab" gives 3, counted from 0.
int barStart(std::string_view prefix) { return prefix.empty() ? 0 : static_cast<int>(runeLen(prefix)) + 1; }

std::string addSpinnerPrefix(std::string_view prefix, std::string_view counter) {
  if (prefix.empty()) return std::string(counter);
  if (counter.empty()) return std::string(prefix);
  return std::string(prefix) + " " + std::string(counter);
}

std::string finishedMark(std::string_view frame, std::string_view tickmark) {
  int len = static_cast<int>(runeLen(frame));
  if (len <= 1) return std::string(tickmark);
  return padLine(tickmark, len, " ");
}

// The length to colour, without the padding finishedMark adds: a two-character frame with "✓"
// gives 1.
int tickmarkLen(std::string_view frame, std::string_view tickmark) {
  if (frame.empty()) return 0;
  return static_cast<int>(std::min(runeLen(frame), runeLen(tickmark)));
}

double clamp01(double x) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  return x;
}

// Not limited to 1: 15 of 10 gives 1.5, which renderPlainBar clamps. An unknown or zero total
// counts as no progress.
double safeFraction(int64_t value, int64_t total) {
  if (total <= 0) return 0;
  return static_cast<double>(value) / static_cast<double>(total);
}

int barWidthForTerminal(int width) {
  if (width < 20) return 5;
  if (width < 40) return 7;
  return 12;
}

// Of n characters, index 0 and n-1 are the caps, 1 is the empty cell and 2 to n-2 are the fill
// levels, hence n-3 levels. With 11 characters, 12 cells and 0.37, the 10 inner cells hold 3.7:
// three full ones, then 0.7 * 8 = 5.6, rounded to level 6, at index 7.
std::string renderPlainBar(int cells, std::string_view barCharacters, double fraction) {
  std::vector<std::string_view> c = splitRunes(barCharacters);
  int n = static_cast<int>(c.size());
  if (cells < 1 || n < 4) return "";
  fraction = clamp01(fraction);
  int levels = n - 3;
  // A single cell has no room for caps and shows the whole fraction as one level, where 0 is the
  // empty cell.
  if (cells == 1) {
    int k = std::clamp(static_cast<int>(std::round(fraction * levels)), 0, levels);
    return std::string(c[k + 1]);
  }
  if (cells == 2) return std::string(c[0]) + std::string(c[n - 1]);
  int inner = cells - 2;
  std::vector<std::string_view> cell(inner, c[1]);
  double exact = inner * fraction;
  int full = std::clamp(static_cast<int>(std::floor(exact)), 0, inner);
  for (int i = 0; i < full; ++i) cell[i] = c[n - 2];
  // The lower limit 1 keeps a cell that has just begun visible: 0.02 * 8 rounds to 0 but is drawn
  // as the thinnest level. At fraction 1 full equals inner, and cell[full] would lie past the end.
  if (full < inner && exact - full > 0) {
    int k = std::clamp(static_cast<int>(std::round((exact - full) * levels)), 1, levels);
    cell[full] = c[k + 1];
  }
  std::string out(c[0]);
  for (auto s : cell) out += s;
  out += c[n - 1];
  return out;
}

std::string formatDuration(std::chrono::nanoseconds span) {
  using namespace std::chrono;
  if (span < nanoseconds::zero()) span = nanoseconds::zero();
  // Whole seconds, a half rounded up.
  int64_t secs = span.count() / 1000000000;
  // Testing the remainder avoids adding half a second to the count, which could overflow near its
  // maximum. Rounding comes before the split so that it carries: 59.5s becomes "1m0s".
  if (span.count() % 1000000000 >= 500000000) ++secs;
  int64_t h = secs / 3600, m = (secs % 3600) / 60, s = secs % 60;
  std::string out;
  if (h > 0) out += std::to_string(h) + "h";
  if (h > 0 || m > 0) out += std::to_string(m) + "m";
  out += std::to_string(s) + "s";
  return out;
}

std::string formatTimeSuffix(TimePoint start, TimePoint estimatedEnd, TimePoint now) {
  if (isZeroTime(start)) return "";
  std::string out = "elapsed " + formatDuration(now - start);
  // An estimate already passed gives a negative span, which formatDuration shows as "eta 0s".
  if (!isZeroTime(estimatedEnd)) out += ", eta " + formatDuration(estimatedEnd - now);
  return out;
}

std::string formatElapsedOnly(TimePoint start, TimePoint now) {
  if (isZeroTime(start)) return "";
  return "elapsed " + formatDuration(now - start);
}

std::string applyStyle(const std::optional<Style>& style, std::string_view text) {
  if (!style) return std::string(text);
  std::string out = "\x1b[";
  for (size_t i = 0; i < style->sgr.size(); ++i) {
    if (i > 0) out += ';';
    out += std::to_string(style->sgr[i]);
  }
  out += 'm';
  out += text;
  // The reset ends all attributes, so a style set around this text would not continue after it.
  out += "\x1b[0m";
  return out;
}

// Positions count every character of the line, escape sequences included. When several ranges are
// coloured, going from right to left keeps the earlier positions valid.
std::string colorizeRange(std::string_view line, int start, int length, const std::optional<Style>& style) {
  if (!style || length <= 0) return std::string(line);
  start = std::max(start, 0);
  if (static_cast<size_t>(start) >= runeLen(line)) return std::string(line);
  size_t from = rawterm::RuneOffset(line, static_cast<size_t>(start));
  std::string_view rest = line.substr(from);
  size_t len = rawterm::RuneOffset(rest, static_cast<size_t>(length));
  std::string out(line.substr(0, from));
  out += applyStyle(style, rest.substr(0, len));
  out += rest.substr(len);
  return out;
}

std::string padLine(std::string_view line, int width, std::string_view symbol) {
  if (width <= 0) return std::string(line);
  std::string out(line);
  // A line with sequences is not cut, since a cut could fall inside one or drop the reset. A
  // symbol of several characters can overshoot the width in either branch.
  if (line.find("\x1b[") == std::string_view::npos) {
    size_t len = runeLen(line);
    if (len > static_cast<size_t>(width)) return std::string(firstRunes(line, width));
    if (symbol.empty()) return out;  // nothing to pad with
    for (; len < static_cast<size_t>(width); len += runeLen(symbol)) out += symbol;
    return out;
  }
  // With an empty symbol the length would never grow and the loop below would not end.
  if (symbol.empty()) return out;
  for (size_t len = visibleLen(out); len < static_cast<size_t>(width); len = visibleLen(out)) out += symbol;
  return out;
}

size_t visibleLen(std::string_view line) { return rawterm::VisibleLen(line); }

std::string LineSettings::truncateEllipsis(std::string_view text, int width) const {
  return operationwait::truncateEllipsis(text, width, ellipsis);
}

// At width 20, prefix "Op", no bar, label "Copying files now" and suffix "elapsed 5s" take 2 + 2 +
// 11 fixed characters; the 5 left give "Op: Copy… elapsed 5s". The label follows a bar directly,
// so a blank between them has to come with the label.
std::string LineSettings::buildLineWithBar(int width, std::string_view prefix, std::string_view bar,
                                           std::string_view label, std::string_view suffix) const {
  if (width <= 0) return "";
  std::string sep = prefix.empty() ? "" : (!bar.empty() ? ":" : ": ");
  std::string tail;
  if (!suffix.empty()) {
    tail = " ";
    tail += suffix;
  }
  // The sum is cast to int first so that the room can go negative; the label is then dropped and
  // the final cut shortens the rest.
  int room = width - static_cast<int>(runeLen(prefix) + runeLen(sep) + runeLen(bar) + runeLen(tail));
  std::string labelPart = room > 0 ? truncateEllipsis(label, room) : "";
  std::string line = std::string(prefix) + sep + std::string(bar) + labelPart + tail;
  return truncateEllipsis(line, width);
}

std::string LineSettings::buildLine(int width, std::string_view prefix, std::string_view label,
                                    std::string_view suffix) const {
  return buildLineWithBar(width, prefix, "", label, suffix);
}

std::string LineSettings::spinnerFrame() const {
  // Also keeps the modulo below from dividing by zero; the modulo lets the index grow past the
  // last frame.
  if (spinnerFrames.empty()) return "";
  return spinnerFrames[spinner % spinnerFrames.size()];
}

std::string LineSettings::mainSpinnerPrefix(bool finished) const {
  std::string frame = spinnerFrame();
  // Without frames there is no mark either, even when finished.
  if (frame.empty()) return "";
  if (finished) return finishedMark(frame, finishedTickmark);
  return frame;
}

// The frame or mark must stand at the very start of the line. A finished line with tickLength 0
// falls through to the spinner style.
std::string LineSettings::colorizeSpinnerPrefix(std::string_view line, bool finished, int spinnerLength,
                                                int tickLength) const {
  if (!colorAvailable) return std::string(line);
  if (finished && tickLength > 0) return colorizeRange(line, 0, tickLength, colorStyles.Tick);
  if (spinnerLength > 0) return colorizeRange(line, 0, spinnerLength, colorStyles.Spinner);
  return std::string(line);
}

// Without colour the line is returned as it is, neither padded nor cut.
std::string LineSettings::padLineIfColor(std::string_view line, int width) const {
  if (!colorAvailable) return std::string(line);
  return padLine(line, width, padLineSymbol);
}

}  // namespace tarvix::operationwait
