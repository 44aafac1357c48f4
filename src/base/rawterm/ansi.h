// ANSI control sequences the terminal views write (colours: base/term/color.h).
#pragma once

#include <string>
#include <string_view>

namespace tarvix::rawterm::ansi {

inline constexpr std::string_view kAltScreenOn = "\x1b[?1049h";
inline constexpr std::string_view kAltScreenOff = "\x1b[?1049l";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
// Button presses, releases, the wheel and motion while a button is held, in
// the extended coordinate encoding.
inline constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";
inline constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kClearLine = "\x1b[2K";
inline constexpr std::string_view kClearToLineEnd = "\x1b[K";
inline constexpr std::string_view kClearToScreenEnd = "\x1b[J";

inline std::string CursorUp(int n) { return n > 0 ? "\x1b[" + std::to_string(n) + "A" : std::string(); }
inline std::string CursorForward(int n) { return n > 0 ? "\x1b[" + std::to_string(n) + "C" : std::string(); }

}  // namespace tarvix::rawterm::ansi
