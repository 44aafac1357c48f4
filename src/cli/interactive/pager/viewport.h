// A scrollable window onto lines of text, with the usual scrolling keys:
// ↑/k and ↓/j a line, PgUp/b and PgDn/space/f a page, u/Ctrl+U and Ctrl+D
// half a page; the mouse wheel scrolls three lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/rawterm/keys.h"

namespace tarvix::interactive {

class viewport {
 public:
  viewport() = default;
  viewport(int width, int height) : Width(width), Height(height) {}

  int Width = 0;
  int Height = 0;
  int YOffset = 0;  // the first line shown

  // Lines end at "\n" (a final one without it counts too). The position
  // stays, pulled back when the text got shorter.
  void SetContent(std::string_view text);
  void GotoTop() { YOffset = 0; }
  void LineUp(int n);
  void LineDown(int n);
  void ViewUp() { LineUp(Height); }
  void ViewDown() { LineDown(Height); }
  void HalfViewUp() { LineUp(Height / 2); }
  void HalfViewDown() { LineDown(Height / 2); }
  int MaxYOffset() const;

  // Scrolls by the key's binding; other keys change nothing.
  void Update(const rawterm::Key& key);
  // Exactly Height lines (empty ones below the text), joined by "\n".
  std::string View() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tarvix::interactive
