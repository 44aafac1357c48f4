/*
 * Runs KeyReader over strings and over a pipe and compares short names of the keys it returns. The
 * strings end by themselves, so a cut sequence there is settled by the end of input. The pipe's
 * write end stays open while keys are read, so there the escape wait has to settle it.
 */
#include "base/rawterm/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/iobuf/testing_pipe.h"

namespace tarvix::rawterm {
namespace {

std::string describe(const Key& k) {
  switch (k.type) {
    case KeyType::Rune: {
      std::string s = k.alt ? "alt-" : "";
      // The cast keeps a single byte, so the expected keys here are all ASCII.
      return s + static_cast<char>(k.rune);
    }
    case KeyType::Enter: return "enter";
    case KeyType::Escape: return "esc";
    case KeyType::Up: return "up";
    case KeyType::Ctrl: return std::string("ctrl-") + static_cast<char>(k.rune);
    case KeyType::Backspace: return "backspace";
    default: return "other";
  }
}

std::vector<std::string> readAll(KeyReader& r) {
  std::vector<std::string> out;
  for (;;) {
    auto k = r.Next();
    EXPECT_TRUE(k.ok());
    // EXPECT_TRUE does not leave the function, so a failed result must be caught here before it is
    // dereferenced.
    if (!k.ok() || !k->has_value()) return out;
    out.push_back(describe(**k));
  }
}

TEST(KeyReaderTest, ReadsKeysFromAStream) {
  struct Case {
    std::string name;
    std::string in;
    std::vector<std::string> keys;
  };
  // In "\r\r" the second byte is no LF, so each CR is its own Enter. For "\x1b[" the flush takes
  // ESC alone and leaves "[" to be read as a typed character.
  const Case cases[] = {
      {"typed line", "ab\r", {"a", "b", "enter"}},
      {"crlf is one enter", "a\r\nb\n", {"a", "enter", "b", "enter"}},
      {"two crs are two enters", "\r\r", {"enter", "enter"}},
      {"escape at the end", "x\x1b", {"x", "esc"}},
      {"arrow and ctrl", "\x1b[A\x03\x7f", {"up", "ctrl-c", "backspace"}},
      {"cut sequence at the end", "\x1b[", {"esc", "["}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    KeyReader r(std::make_shared<io::BufferedReader>(std::make_shared<io::StringReader>(c.in)));
    EXPECT_EQ(readAll(r), c.keys) << c.name;
  }
}

TEST(KeyReaderTest, LeavesUnreadBytesForTheNextReader) {
  auto in = std::make_shared<io::BufferedReader>(std::make_shared<io::StringReader>("y\rrest\n"));
  {
    KeyReader r(in);
    auto k = r.Next();
    ASSERT_TRUE(k.ok() && k->has_value());
    EXPECT_EQ(describe(**k), "y");
  }
  // Taking "y" consumed one byte of what was read; the rest outlives the KeyReader because the
  // test shares ownership of the buffered reader.
  EXPECT_EQ(in->Buffered(), "\rrest\n");
}

TEST(KeyReaderTest, LoneEscapeOnADescriptorIsTheEscapeKey) {
  io::TestPipe p;
  auto in = std::make_shared<io::BufferedReader>(std::make_shared<io::FdReader>(p.readFd));
  KeyReader r(in);
  // A full sequence that is already there is one key; a lone ESC with
  // nothing after it is Escape, without waiting for the writer to close.
  ASSERT_TRUE(p.put("\x1b[Aq\x1b"));
  std::vector<std::string> got;
  // The third call finds only ESC while the pipe is still open, so the poll times out and the
  // flush yields Escape.
  for (int i = 0; i < 3; ++i) {
    auto k = r.Next();
    ASSERT_TRUE(k.ok() && k->has_value());
    got.push_back(describe(**k));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"up", "q", "esc"}));
  p.closeWrite();
  auto end = r.Next();
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end->has_value());
}

}  // namespace
}  // namespace tarvix::rawterm
