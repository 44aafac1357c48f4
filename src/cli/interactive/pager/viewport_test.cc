/*
 * Checks the scrolling keys and the shape of the output. Keys are decoded from the bytes a
 * terminal sends, wheel events are built by hand, and each key case gets a fresh viewport, so none
 * depends on the one before.
 */
#include "cli/interactive/pager/viewport.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::interactive::viewport_test {
namespace {

rawterm::Key key(std::string_view bytes) { return rawterm::DecodeKey(bytes, true).key; }

rawterm::Key wheel(rawterm::MouseEvent::Button b) {
  rawterm::Key k;
  k.type = rawterm::KeyType::Mouse;
  k.mouse.button = b;
  return k;
}

TEST(ViewportTest, ScrollsByItsKeys) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\n";
  struct Case {
    std::string name;
    int start;
    rawterm::Key k;
    int want;
  };
  using B = rawterm::MouseEvent::Button;
  // 50 lines in 10 rows: a page is 10 lines, half a page is 5, and the offset ends at 50 - 10 =
  // 40.
  const Case cases[] = {
      {"down arrow", 0, key("\x1b[B"), 1},
      {"j", 0, key("j"), 1},
      {"up arrow", 5, key("\x1b[A"), 4},
      {"k", 5, key("k"), 4},
      {"up stops at the top", 0, key("k"), 0},
      {"page down", 0, key("\x1b[6~"), 10},
      {"space", 0, key(" "), 10},
      {"f", 0, key("f"), 10},
      {"page up", 20, key("\x1b[5~"), 10},
      {"b", 20, key("b"), 10},
      {"ctrl-d half down", 0, key("\x04"), 5},
      {"u half up", 20, key("u"), 15},
      {"ctrl-u half up", 20, key("\x15"), 15},
      {"down stops at the end", 40, key("\x1b[6~"), 40},
      {"wheel down", 0, wheel(B::WheelDown), 3},
      {"wheel up", 10, wheel(B::WheelUp), 7},
      {"h does nothing", 10, key("h"), 10},
      {"l does nothing", 10, key("l"), 10},
      {"alt-j does nothing", 10, key("\x1bj"), 10},
  };
  for (const Case& c : cases) {
    viewport vp(20, 10);
    vp.SetContent(text);
    vp.YOffset = c.start;
    vp.Update(c.k);
    EXPECT_EQ(vp.YOffset, c.want) << c.name;
  }
}

TEST(ViewportTest, ViewHasExactlyItsHeight) {
  viewport vp(10, 4);
  vp.SetContent("a\nb\n");
  // Two lines of text and two empty rows make three "\n", with none after the last row.
  EXPECT_EQ(vp.View(), "a\nb\n\n");
  vp.SetContent("1\n2\n3\n4\n5\n6");
  // Six lines in four rows allow an offset of 2 at most, so a step of 5 stops there.
  vp.LineDown(5);
  EXPECT_EQ(vp.YOffset, 2);
  EXPECT_EQ(vp.View(), "3\n4\n5\n6");
  vp.SetContent("x\n");
  EXPECT_EQ(vp.YOffset, 0) << "a shorter text pulls the position back";
  EXPECT_EQ(viewport(10, 0).View(), "");
}

}  // namespace
}  // namespace tarvix::interactive::viewport_test
