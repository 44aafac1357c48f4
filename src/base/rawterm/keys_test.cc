/*
 * These tests feed byte strings to DecodeKey and compare the decoded key and the number of bytes
 * taken with tables of expected values. One table holds input whose first key is complete, one
 * holds input that stops inside a sequence and is decoded both with and without the final flag,
 * and one holds mouse reports in the extended and the old encoding. The row's name is streamed
 * into the assertions, so a failure points at its row.
 */
#include "base/rawterm/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::rawterm {
namespace {

TEST(DecodeKeyTest, DecodesCompleteKeys) {
  struct Case {
    std::string name;
    std::string in;
    KeyType type;
    char32_t rune;
    // Bytes the first key takes, which is less than in.size() where the row carries input for a
    // following key.
    size_t size;
    bool alt = false;
    bool ctrl = false;
    unsigned char invalidByte = 0;
  };
  // The size column checks that what follows a key stays in the input: "ab" takes 1 byte, and ESC
  // [15~x takes 5, leaving the x. A modifier parameter is 1 plus a bit set, with 2 for Alt and 4
  // for Ctrl, so 3 means Alt and 5 means Ctrl. An ESC ahead of another ESC or a carriage return is
  // taken alone, while ahead of a letter or 0x7f it sets alt.
  const Case cases[] = {
      {"letter", "a", KeyType::Rune, U'a', 1},
      {"letter before more input", "ab", KeyType::Rune, U'a', 1},
      {"two-byte character", "\xc3\xa9", KeyType::Rune, U'\u00e9', 2},
      {"four-byte character", "\xf0\x9f\x9a\x80", KeyType::Rune, U'\U0001F680', 4},
      {"invalid byte: a replacement, the byte kept", "\xff", KeyType::Rune, U'\uFFFD', 1, false, false, 0xff},
      {"a lead byte without its continuation", "\xe9\n", KeyType::Rune, U'\uFFFD', 1, false, false, 0xe9},
      {"a typed replacement character is a character", "\xef\xbf\xbd", KeyType::Rune, U'\uFFFD', 3},
      {"carriage return", "\r", KeyType::Enter, 0, 1},
      {"line feed", "\n", KeyType::Enter, 0, 1},
      {"tab", "\t", KeyType::Tab, 0, 1},
      {"delete byte is backspace", "\x7f", KeyType::Backspace, 0, 1},
      {"ctrl-h is backspace", "\x08", KeyType::Backspace, 0, 1},
      {"ctrl-c", "\x03", KeyType::Ctrl, U'c', 1},
      {"ctrl-d", "\x04", KeyType::Ctrl, U'd', 1},
      {"ctrl-u", "\x15", KeyType::Ctrl, U'u', 1},
      {"ctrl-underscore", "\x1f", KeyType::Ctrl, U'_', 1},
      {"up", "\x1b[A", KeyType::Up, 0, 3},
      {"down", "\x1b[B", KeyType::Down, 0, 3},
      {"right", "\x1b[C", KeyType::Right, 0, 3},
      {"left", "\x1b[D", KeyType::Left, 0, 3},
      {"application-mode up", "\x1bOA", KeyType::Up, 0, 3},
      {"home", "\x1b[H", KeyType::Home, 0, 3},
      {"home tilde", "\x1b[1~", KeyType::Home, 0, 4},
      {"end tilde", "\x1b[4~", KeyType::End, 0, 4},
      {"delete", "\x1b[3~", KeyType::Delete, 0, 4},
      {"page up", "\x1b[5~", KeyType::PageUp, 0, 4},
      {"page down", "\x1b[6~", KeyType::PageDown, 0, 4},
      {"ctrl-right", "\x1b[1;5C", KeyType::Right, 0, 6, false, true},
      {"alt-left", "\x1b[1;3D", KeyType::Left, 0, 6, true, false},
      {"unknown function key is consumed", "\x1b[15~x", KeyType::Unknown, 0, 5},
      {"alt-letter", "\x1b" "b", KeyType::Rune, U'b', 2, true},
      {"double escape is one escape first", "\x1b\x1b[A", KeyType::Escape, 0, 1},
      {"escape before enter is escape first", "\x1b\r", KeyType::Escape, 0, 1},
      {"alt-backspace", "\x1b\x7f", KeyType::Backspace, 0, 2, true},
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.in, false);
    EXPECT_EQ(d.key.type, c.type) << c.name;
    EXPECT_EQ(d.key.rune, c.rune) << c.name;
    EXPECT_EQ(d.size, c.size) << c.name;
    EXPECT_EQ(d.key.alt, c.alt) << c.name;
    EXPECT_EQ(d.key.ctrl, c.ctrl) << c.name;
    EXPECT_EQ(d.key.invalidByte, c.invalidByte) << c.name;
  }
}

TEST(DecodeKeyTest, WaitsForTheRestOfASequenceUnlessFinal) {
  struct Case {
    std::string name;
    std::string in;
    KeyType finalType;  // when nothing more will come
    size_t finalSize;
  };
  // More bytes could complete each of these inputs. With final set, just the first byte is taken
  // and the rest is left for later calls: ESC [1;5 gives Escape with size 1 and leaves the four
  // bytes [1;5.
  const Case cases[] = {
      {"lone escape", "\x1b", KeyType::Escape, 1},
      {"escape bracket", "\x1b[", KeyType::Escape, 1},
      {"half a parameter sequence", "\x1b[1;5", KeyType::Escape, 1},
      {"escape O", "\x1bO", KeyType::Escape, 1},
      {"half a character", "\xe2\x82", KeyType::Rune, 1},
      {"half a mouse report", "\x1b[M ", KeyType::Escape, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKey(c.in, false).size, 0u) << c.name;
    DecodedKey d = DecodeKey(c.in, true);
    EXPECT_EQ(d.key.type, c.finalType) << c.name;
    EXPECT_EQ(d.size, c.finalSize) << c.name;
  }
}

TEST(DecodeKeyTest, DecodesMouseReports) {
  using B = MouseEvent::Button;
  using A = MouseEvent::Action;
  struct Case {
    std::string name;
    std::string in;
    B button;
    A action;
    int x, y;
  };
  // Extended reports carry decimal numbers and end in M for a press or m for a release; adding 32
  // to the button marks motion, so 32 is a drag with the left button 0. Old-style reports add 32
  // to each value to keep it printable: column 2 is sent as byte 34. Their release code 3 names no
  // button, hence None.
  const Case cases[] = {
      {"extended wheel up", "\x1b[<64;10;5M", B::WheelUp, A::Press, 10, 5},
      {"extended wheel down", "\x1b[<65;1;2M", B::WheelDown, A::Press, 1, 2},
      {"extended left press", "\x1b[<0;3;4M", B::Left, A::Press, 3, 4},
      {"extended left release", "\x1b[<0;3;4m", B::Left, A::Release, 3, 4},
      {"extended drag", "\x1b[<32;7;8M", B::Left, A::Motion, 7, 8},
      {"old-style wheel down", std::string("\x1b[M") + char(32 + 65) + char(32 + 2) + char(32 + 3), B::WheelDown,
       A::Press, 2, 3},
      {"old-style release", std::string("\x1b[M") + char(32 + 3) + char(32 + 1) + char(32 + 1), B::None, A::Release,
       1, 1},
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.in, false);
    // Fatal, since the mouse fields mean nothing for another key type.
    ASSERT_EQ(d.key.type, KeyType::Mouse) << c.name;
    EXPECT_EQ(d.size, c.in.size()) << c.name;
    EXPECT_EQ(d.key.mouse.button, c.button) << c.name;
    EXPECT_EQ(d.key.mouse.action, c.action) << c.name;
    EXPECT_EQ(d.key.mouse.x, c.x) << c.name;
    EXPECT_EQ(d.key.mouse.y, c.y) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::rawterm
