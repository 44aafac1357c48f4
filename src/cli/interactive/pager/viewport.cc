/*
 * Keeps a text as separate lines and moves a window of Height lines over it. The position is
 * clamped to 0 and MaxYOffset() whenever the text is replaced or a key scrolls, so a key can ask
 * for a step of any size, and View needs to guard just the rows below a short text.
 */
#include "cli/interactive/pager/viewport.h"

#include <algorithm>

namespace tarvix::interactive {

using rawterm::KeyType;
using rawterm::MouseEvent;

void viewport::SetContent(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines_.emplace_back(text.substr(start, end - start));
    // A "\n" at the very end leaves start at the size of the text and adds no empty line.
    start = end + 1;
  }
  YOffset = std::clamp(YOffset, 0, MaxYOffset());
}

// 50 lines in a window of 10 give 40, the offset that puts the last line in the last row; a text
// that fits gives 0.
int viewport::MaxYOffset() const { return std::max(0, static_cast<int>(lines_.size()) - std::max(Height, 0)); }

void viewport::LineUp(int n) { YOffset = std::clamp(YOffset - n, 0, MaxYOffset()); }

void viewport::LineDown(int n) { YOffset = std::clamp(YOffset + n, 0, MaxYOffset()); }

void viewport::Update(const rawterm::Key& key) {
  constexpr int kWheelLines = 3;
  switch (key.type) {
    case KeyType::Up: LineUp(1); return;
    case KeyType::Down: LineDown(1); return;
    case KeyType::PageUp: ViewUp(); return;
    case KeyType::PageDown: ViewDown(); return;
    case KeyType::Ctrl:
      if (key.rune == U'u') HalfViewUp();
      if (key.rune == U'd') HalfViewDown();
      return;
    case KeyType::Mouse:
      if (key.mouse.button == MouseEvent::Button::WheelUp) LineUp(kWheelLines);
      if (key.mouse.button == MouseEvent::Button::WheelDown) LineDown(kWheelLines);
      return;
    case KeyType::Rune:
      // A letter typed with Alt is no binding, so Alt+j does not scroll.
      if (key.alt) return;
      switch (key.rune) {
        case U'k': LineUp(1); return;
        case U'j': LineDown(1); return;
        case U'b': ViewUp(); return;
        case U'f':
        case U' ': ViewDown(); return;
        case U'u': HalfViewUp(); return;
        default: return;
      }
    default:
      return;
  }
}

std::string viewport::View() const {
  std::string out;
  for (int i = 0; i < Height; ++i) {
    if (i > 0) out += '\n';
    size_t line = static_cast<size_t>(YOffset + i);
    if (line < lines_.size()) out += lines_[line];
  }
  return out;
}

}  // namespace tarvix::interactive
