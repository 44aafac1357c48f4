// Keys as a terminal in raw mode sends them, decoded from bytes: plain
// characters, control keys and the ANSI escape sequences of cursor and
// editing keys and of mouse reports.
#pragma once

#include <string_view>

namespace tarvix::rawterm {

enum class KeyType {
  Rune,  // a typed character (Key::rune)
  Enter,
  Tab,
  BackTab,
  Backspace,
  Delete,
  Insert,
  Escape,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Ctrl,   // Ctrl with a letter or symbol (Key::rune: 'a'..'z', '@', '\\', ']', '^', '_')
  Mouse,  // a mouse report (Key::mouse)
  Unknown,
};

struct MouseEvent {
  enum class Button { None, Left, Middle, Right, WheelUp, WheelDown, WheelLeft, WheelRight };
  enum class Action { Press, Release, Motion };
  Button button = Button::None;
  Action action = Action::Press;
  int x = 0;  // 1-based column
  int y = 0;  // 1-based row
};

struct Key {
  KeyType type = KeyType::Unknown;
  char32_t rune = 0;
  bool alt = false;  // sent with a leading ESC, or reported as a modifier
  bool ctrl = false;
  bool shift = false;
  // A byte that begins no UTF-8 character (rune is then U+FFFD): that byte,
  // so that an editor can keep what was sent apart from a typed U+FFFD; 0
  // for every other key.
  unsigned char invalidByte = 0;
  MouseEvent mouse;

  bool IsCtrl(char c) const { return type == KeyType::Ctrl && rune == static_cast<char32_t>(c); }
  bool IsRune(char32_t c) const { return type == KeyType::Rune && !alt && rune == c; }
};

struct DecodedKey {
  Key key;
  size_t size = 0;  // bytes taken; 0 when more bytes are needed
};

// Decodes the first key in `in`. When `in` ends inside a sequence the result
// has size 0, unless `final` says no more bytes will follow soon: then a lone
// ESC is the Escape key and the other bytes are decoded on their own.
DecodedKey DecodeKey(std::string_view in, bool final);

}  // namespace tarvix::rawterm
