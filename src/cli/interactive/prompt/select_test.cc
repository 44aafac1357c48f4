/*
 * Tests the select list at three levels: whole prompts run over in-memory streams, a SelectList
 * fed decoded key bytes, and the exact lines of RenderSelect. The in-memory streams are no
 * terminals, so the prompts write just their final line and the expected output holds no redraws
 * or styles.
 */
#include "cli/interactive/prompt/select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/iobuf/buffered_reader.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/prompt/testing_prompt.h"

namespace tarvix::interactive {
namespace {

// The order matters: the cases below expect indexes into this list, and their searches rely on
// which of the texts contain "a", "cor" and "abo".
const std::vector<std::string> kActions = {"Apply", "Correct the values", "Abort"};

// Runs each key sequence through a complete prompt and checks both the result and what is left on
// the output. When wantErr is set, ExpectOutcome ignores want, so its 0 there means nothing.
TEST(SelectItemTest, ChoosesWithKeys) {
  const std::string down = "\x1b[B", up = "\x1b[A";
  struct Case {
    std::string name;
    std::string input;
    int want;
    Error wantErr;
  };
  // In "search then move within the matches", "a" occurs in all three texts, so one step down
  // lands on index 1. In "escape clears the search", "abo" leaves only "Abort"; Esc brings all
  // items back with the cursor on the first, so Enter takes 0 and not 2.
  const Case cases[] = {
      {"enter takes the first", "\r", 0, {}},
      {"down twice", down + down + "\r", 2, {}},
      {"down stops at the end", down + down + down + down + "\r", 2, {}},
      {"up stops at the start", up + "\r", 0, {}},
      {"application-mode arrows", "\x1bOB\r", 1, {}},
      {"search in capitals", "COR\r", 1, {}},
      {"search then move within the matches", "a" + down + "\r", 1, {}},
      {"escape clears the search", "abo\x1b\r", 0, {}},
      {"ctrl-c", down + "\x03", 0, ErrInterrupt()},
      {"ctrl-d", "\x04", 0, ErrEOF()},
      {"end of input", down, 0, ErrEOF()},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    auto got = SelectItem(FakeStreams(c.input, out), "Select an action", kActions);
    ExpectOutcome(got, c.want, c.wantErr, c.name);
    // Only the label stays when nothing was chosen.
    std::string choice = c.wantErr ? "" : kActions[c.want];
    // With an error the choice is empty, and the label's own trailing blank remains before the
    // line break.
    EXPECT_EQ(out->str(), "Select an action: " + choice + "\n") << c.name;
  }
}

// A line of redirected input that matches no item chose nothing, and the
// line after it answers the next question: the list fails as bad input,
// leaving that line unread.
TEST(SelectItemTest, ARedirectedLineThatMatchesNothingIsRefused) {
  // The test keeps its own pointer to the buffered reader, to look at what the prompt left in it.
  auto in = std::make_shared<io::BufferedReader>(std::make_shared<io::StringReader>("zz\nApply\n"));
  auto out = std::make_shared<io::StringWriter>();
  auto got = SelectItem(Streams{in, out, false}, "Select an action", kActions);
  // Must be an ASSERT: the lines below call error(), which needs a failed result.
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(),
            "invalid answer to \"Select an action\": the answer given matches none of the choices: Apply, Correct the "
            "values, Abort");
  // Both kinds are found in the one error, since RefusedAnswer puts a RefusedAnswerError inside
  // the bad-input error.
  EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr);
  EXPECT_NE(errors::As<RefusedAnswerError>(got.error()), nullptr);
  EXPECT_EQ(out->str(), "Select an action: \n");
  std::string rest;
  ASSERT_FALSE(in->Read(rest, 64));
  // Only "zz" and its line break may be consumed, even if the reader has buffered more than that.
  EXPECT_EQ(rest, "Apply\n");
}

// The cursor starts on the first item: Enter alone, typed or as an empty
// line of redirected input, chooses it, and the keys and the search move on
// from there.
TEST(SelectItemTest, StartsOnTheFirstItem) {
  const std::string down = "\x1b[B", up = "\x1b[A";
  struct Case {
    std::string name;
    std::string input;
    bool redirected;
    int want;
  };
  // The "\n" cases show that a line feed counts as Enter just as "\r" does. "abo" matches only
  // "Abort", so the line gives 2 although the cursor began on 0.
  const Case cases[] = {
      {"enter takes it", "\r", false, 0},
      {"an empty line takes it", "\n", true, 0},
      {"down from it", down + "\r", false, 1},
      {"up stops at the start", up + "\r", false, 0},
      {"a line that searches", "abo\n", true, 2},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    Streams streams = c.redirected
                          ? Streams{std::make_shared<io::BufferedReader>(std::make_shared<io::StringReader>(c.input)),
                                    out, false}
                          : FakeStreams(c.input, out);
    auto got = SelectItem(streams, "Select an action", kActions);
    ExpectOutcome(got, c.want, Error(), c.name);
    EXPECT_EQ(out->str(), "Select an action: " + kActions[static_cast<size_t>(c.want)] + "\n") << c.name;
  }
}

// Feeds raw key bytes straight to a list of 25 items with a page of 10, without a session or a
// frame, and checks the two positions after the last key.
TEST(SelectListTest, KeepsTheCursorInTheWindow) {
  auto press = [](SelectList& l, std::string_view bytes) {
    while (!bytes.empty()) {
      auto d = rawterm::DecodeKey(bytes, true);
      l.Handle(d.key);
      // One key may take several bytes, so the decoder's size says where the next key starts.
      bytes.remove_prefix(d.size);
    }
  };
  struct Case {
    std::string name;
    std::string keys;
    size_t cursor;
    size_t top;
  };
  // End puts the cursor on 24 and the top on 24 - 10 + 1 = 15. Page up then goes to 14, which is
  // above the window, so the top follows to 14 instead of moving a whole page.
  const Case cases[] = {
      {"start", "", 0, 0},
      {"page down", "\x1b[6~", 10, 1},
      {"end", "\x1b[F", 24, 15},
      {"end then page up", "\x1b[F\x1b[5~", 14, 14},
      {"end then home", "\x1b[F\x1b[H", 0, 0},
      {"ctrl-n and ctrl-p", "\x0e\x0e\x10", 1, 0},
  };
  for (const Case& c : cases) {
    // The null searcher is allowed: these keys don't search, and without one every item stays
    // visible.
    SelectList l(25, 10, nullptr);
    press(l, c.keys);
    EXPECT_EQ(l.Cursor(), c.cursor) << c.name;
    EXPECT_EQ(l.Top(), c.top) << c.name;
  }
}

TEST(SelectListTest, RendersTheWindow) {
  // Only the label and the two item templates are set, as RenderSelect calls no others.
  SelectTemplates t;
  t.label = "Pick: ";
  t.active = [](size_t i) { return "> item" + std::to_string(i); };
  t.inactive = [](size_t i) { return "  item" + std::to_string(i); };
  auto search = [](std::string_view in, size_t i) { return std::to_string(i).find(in) != std::string::npos; };

  SelectList l(12, 10, search);
  l.Handle(rawterm::DecodeKey("\x1b[B", true).key);
  auto lines = RenderSelect(l, t, false);
  // The label, ten items and the status line; that this equals the item count is chance.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "Pick: ");
  EXPECT_EQ(lines[1], "  item0");
  EXPECT_EQ(lines[2], "> item1");
  EXPECT_EQ(lines[10], "  item9");
  EXPECT_EQ(lines[11], "\u2191/\u2193 move \u2022 type to search \u2022 Enter choose  (2/12)");

  l.Handle(rawterm::DecodeKey("1", true).key);
  lines = RenderSelect(l, t, false);
  // Of 0 to 11, the texts of 1, 10 and 11 contain "1". The cursor returns to the first match, and
  // three matches fit the page, so the counter is gone.
  EXPECT_EQ(lines, (std::vector<std::string>{"Pick: ", "> item1", "  item10", "  item11", "Search: 1"}));

  l.Handle(rawterm::DecodeKey("x", true).key);
  lines = RenderSelect(l, t, false);
  EXPECT_EQ(lines, (std::vector<std::string>{"Pick: ", "  no matches", "Search: 1x"}));
}

// The search looks at the IDs while the templates draw the names: "b2" occurs in no name, so index
// 1 can come only from the caller's searcher.
TEST(SelectItemWithOptionsTest, UsesTheCallersTemplatesAndSearch) {
  struct Project {
    std::string id, name;
  };
  const std::vector<Project> projects = {{"project-e0a1", "default"}, {"project-e0b2", "staging"},
                                         {"project-e0c3", "\u00c9tude"}};
  SelectTemplates t;
  t.label = "Choose a project:";
  t.active = [&](size_t i) { return "* " + projects[i].name; };
  t.inactive = [&](size_t i) { return "  " + projects[i].name; };
  t.selected = [&](size_t i) { return "Project: " + projects[i].name + " (" + projects[i].id + ")"; };
  auto byID = [&](std::string_view in, size_t i) { return projects[i].id.find(in) != std::string::npos; };

  auto out = std::make_shared<io::StringWriter>();
  auto got = SelectItemWithOptions(FakeStreams("b2\r", out), "Project", projects.size(), t, byID);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, 1);
  // The final line is entirely the text of `selected`; the "Project" argument isn't added to it.
  EXPECT_EQ(out->str(), "Project: staging (project-e0b2)\n");

  // The default search folds case beyond ASCII too.
  std::vector<std::string> names = {"default", "staging", "\u00c9tude"};
  // Capital U+00C9 in the item folds to U+00E9 and the typed "T" to "t", so the search text is
  // found at the start of the third name.
  auto accented = SelectItem(FakeStreams("\u00e9T\r", std::make_shared<io::StringWriter>()), "Project", names);
  ASSERT_TRUE(accented.ok());
  EXPECT_EQ(*accented, 2);
}

}  // namespace
}  // namespace tarvix::interactive
