#include "cli/output/printer/held_texts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarvix::output {
namespace {

// A text of the given size that compresses well (as the pages of a listing
// do), different for each seed.
std::string textOf(size_t size, int seed) {
  std::string text;
  while (text.size() < size) text += "item-" + std::to_string(seed) + "-" + std::to_string(text.size() % 97) + ";";
  text.resize(size);
  return text;
}

// Bytes that do not compress.
std::string noiseOf(size_t size, int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

// Every text read back equals the one appended, in order, again out of
// order, and once more in order letting the blocks go as they are read;
// whether anything was compressed shows in the bytes held.
TEST(HeldTextsTest, TextsReadBackAsAppended) {
  constexpr size_t kStart = 1000;
  constexpr size_t kBlock = 300;
  struct Case {
    std::string name;
    std::vector<std::string> texts;
    bool packs;
  };
  auto texts = [](std::vector<size_t> sizes) {
    std::vector<std::string> out;
    for (size_t k = 0; k < sizes.size(); ++k) out.push_back(textOf(sizes[k], static_cast<int>(k)));
    return out;
  };
  const Case cases[] = {
      {"none", {}, false},
      {"one empty text", {""}, false},
      {"one text far over the start", texts({5000}), false},
      {"exactly the start, then a text", texts({500, 500, 1}), false},
      {"just over the start, then a text", texts({500, 501, 1}), true},
      {"just over the start, nothing after", texts({500, 501}), false},
      {"texts of a block each", texts({300, 300, 300, 300, 300, 300}), true},
      {"empty texts at every place", texts({0, 0, 400, 0, 300, 0, 0, 700, 0, 1, 0, 0}), true},
      {"many small texts", texts(std::vector<size_t>(200, 37)), true},
      {"texts larger than a block", texts({2000, 10, 3000, 2500}), true},
      {"noise", {noiseOf(700, 1), noiseOf(700, 2), noiseOf(700, 3), noiseOf(10, 4)}, false},
      {"noise among text", {textOf(700, 1), noiseOf(700, 2), textOf(700, 3), noiseOf(700, 4), textOf(1, 5)}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldTexts held(kStart, kBlock);
    size_t total = 0;
    for (size_t k = 0; k < c.texts.size(); ++k) {
      total += c.texts[k].size();
      // A third of them written in two steps, a third taken.
      if (k % 3 == 2) {
        std::string taken = c.texts[k];
        held.Take(taken);
        EXPECT_TRUE(taken.empty()) << "text " << k << " is taken";
        continue;
      }
      const size_t half = k % 3 == 0 ? 0 : c.texts[k].size() / 2;
      std::string& text = held.Begin();
      text += c.texts[k].substr(0, half);
      text += c.texts[k].substr(half);
      held.End();
    }
    ASSERT_EQ(held.Count(), c.texts.size());
    EXPECT_EQ(held.Empty(), c.texts.empty());
    if (c.packs) {
      EXPECT_LT(held.HeldBytes(), total);
    } else {
      EXPECT_EQ(held.HeldBytes(), total);
    }
    std::vector<size_t> order;
    for (size_t k = 0; k < c.texts.size(); ++k) order.push_back(k);
    for (size_t k = c.texts.size(); k-- > 0;) order.push_back(k);
    for (size_t k = 0; k < c.texts.size(); k += 3) order.push_back(k);
    HeldTexts::Reader again(held, /*release=*/false);
    for (size_t k : order) {
      auto text = again.Text(k);
      ASSERT_TRUE(text.ok()) << k << ": " << text.error().Message();
      EXPECT_TRUE(*text == c.texts[k]) << "text " << k;
    }
    HeldTexts::Reader once(held, /*release=*/true);
    for (size_t k = 0; k < c.texts.size(); ++k) {
      auto text = once.Text(k);
      ASSERT_TRUE(text.ok()) << k << ": " << text.error().Message();
      EXPECT_TRUE(*text == c.texts[k]) << "text " << k << " read once";
    }
    if (c.texts.size() > 1) EXPECT_LT(held.HeldBytes(), total) << "blocks read once are let go";
  }
}

// A block reads back whole whatever its length: shorter and longer than the
// 64 KiB within which LZ4 finds its matches, many times that, with stretches
// that do not compress among those that do.
TEST(HeldTextsTest, BlocksOfAnyLengthReadBackWhole) {
  constexpr size_t kWindow = size_t{64} << 10;
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"a byte", "a"},
      {"a byte short of the window", textOf(kWindow - 1, 1)},
      {"the window", textOf(kWindow, 2)},
      {"a byte over the window", textOf(kWindow + 1, 3)},
      {"many windows and a little", textOf(37 * kWindow + 5, 5)},
      {"noise in the middle", textOf(kWindow, 6) + noiseOf(kWindow, 6) + textOf(2 * kWindow + 9, 7)},
      {"noise across a window's bound", textOf(kWindow - 100, 8) + noiseOf(300, 8) + textOf(3 * kWindow, 9)},
      {"one byte repeated", std::string(5 * kWindow + 3, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compressed from the first byte, each text a block of its own; the
    // last, still open, stays as it is.
    HeldTexts held(0, 1);
    std::vector<std::string> texts = {c.text, c.text, "end"};
    for (const std::string& text : texts) held.Append(text);
    if (c.text.size() > 1) EXPECT_LT(held.HeldBytes(), c.text.size() + 3) << "compressed";
    for (const bool release : {false, true}) {
      HeldTexts::Reader reader(held, release);
      for (size_t k = 0; k < texts.size(); ++k) {
        auto text = reader.Text(k);
        ASSERT_TRUE(text.ok()) << k << ": " << text.error().Message();
        EXPECT_TRUE(*text == texts[k]) << "text " << k << (release ? " read once" : "");
      }
    }
  }
}

// Once compression has begun, a listing's pages take a fraction of their
// size; cleared, the texts are gone and the next ones start afresh.
TEST(HeldTextsTest, CompressesOnceEnoughIsHeldAndStartsAfreshWhenCleared) {
  HeldTexts held;
  const std::string page = textOf(40 << 10, 7);
  for (int k = 0; k < 100; ++k) held.Append(page);
  EXPECT_LT(held.HeldBytes(), 100 * page.size() / 4);
  held.Clear();
  EXPECT_TRUE(held.Empty());
  EXPECT_EQ(held.HeldBytes(), 0u);
  // Under the start again: held as it is.
  for (int k = 0; k < 5; ++k) held.Append(page);
  EXPECT_EQ(held.HeldBytes(), 5 * page.size());
  HeldTexts::Reader reader(held, /*release=*/false);
  auto last = reader.Text(4);
  ASSERT_TRUE(last.ok());
  EXPECT_TRUE(*last == page);
}

}  // namespace
}  // namespace tarvix::output
