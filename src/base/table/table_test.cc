/*
 * Checks the exact text that tables are drawn as, both through Render and through the Drawing
 * steps beneath it. Golden files pin the look of each style that Styles() returns, while cases
 * written in the code pin the layout rules of the light style and of a coloured one. One test
 * drives Drawing by hand: it measures all the rows, asks for the byte count, then draws head, rows
 * and foot into a string and compares the sizes. Expected texts are compared byte for byte, so
 * trailing blanks and line ends count.
 */
#include "base/table/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::table {
namespace {

// The style's name becomes the file name, so two styles with the same name would share one golden
// file.
std::string GoldenPath(const std::string& name) {
  return std::string(TARVIX_SOURCE_DIR) + "/src/base/table/testdata/" + name + ".golden";
}

// Compares with a golden file byte for byte; TARVIX_UPDATE_GOLDEN=1 rewrites
// the file instead.
void ExpectGolden(const std::string& name, const std::string& got) {
  const std::string path = GoldenPath(name);
  const char* update = std::getenv("TARVIX_UPDATE_GOLDEN");
  // Just the exact value 1 switches to rewriting; with any other value, "true" included, the
  // comparison runs as usual.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A fatal assertion leaves only this function, so the caller's loop still goes on to the
  // remaining styles.
  ASSERT_TRUE(in.good()) << "missing golden file " << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str()) << "style " << name << " differs from " << path;
}

// A wide-character cell, a combining mark, an empty cell, a multi-line cell,
// a row with a missing cell, and a title that spans the columns.
Table Fixture() {
  // This table feeds the golden file of each style, so a change here means rewriting them all.
  Table t;
  t.title = "instances";
  t.header = {"metadata.id", "metadata.name", "metadata.labels"};
  t.rows = {
      {"computeinstance-e00a", "\u6771\u4eac-node", "{\n  \"env\": \"prod\",\n  \"team\": \"core\"\n}"},
      {"computeinstance-e00b", "", "{}"},
      {"ci-3", "cafe\u0301"},
  };
  return t;
}

TEST(RenderTest, MatchesGoldenForEveryStyle) {
  // A style added to Styles() is picked up here by itself and fails until its golden file exists.
  for (const Style& style : Styles()) {
    ExpectGolden(style.name, Render(Fixture(), style));
  }
}

TEST(RenderTest, LightStyleLayout) {
  struct Case {
    std::string name;
    Table table;
    std::string want;
  };
  // A column is as wide as its widest cell plus a blank on each side. In the wide title case
  // OPERATIONS needs 10 + 2 = 12 between the borders, but two one-character columns give 3 + 1 + 3
  // = 7; the missing 5 are split 3 and 2, giving 6 + 1 + 5. When a title cannot be centred
  // exactly, the odd blank goes to its right: AB in 11 columns has 4 before it and 5 after.
  const Case cases[] = {
      {"no columns draws nothing", Table{"items", {}, {}}, ""},
      {"rows without cells draw nothing", Table{"", {}, {{}, {}}}, ""},
      {"header only",
       Table{"", {"id", "name"}, {}},
       "┌────┬──────┐\n"
       "│ ID │ NAME │\n"
       "└────┴──────┘\n"},
      {"header and rows, data keeps its case",
       Table{"", {"id", "name"}, {{"a1", "web"}, {"b22", "Db"}}},
       "┌─────┬──────┐\n"
       "│ ID  │ NAME │\n"
       "├─────┼──────┤\n"
       "│ a1  │ web  │\n"
       "│ b22 │ Db   │\n"
       "└─────┴──────┘\n"},
      {"rows without header",
       Table{"", {}, {{"a", "bb"}, {"ccc", ""}}},
       "┌─────┬────┐\n"
       "│ a   │ bb │\n"
       "│ ccc │    │\n"
       "└─────┴────┘\n"},
      {"short and long rows",
       Table{"", {"a", "b"}, {{"1"}, {"1", "2", "3"}}},
       "┌───┬───┬───┐\n"
       "│ A │ B │   │\n"
       "├───┼───┼───┤\n"
       "│ 1 │   │   │\n"
       "│ 1 │ 2 │ 3 │\n"
       "└───┴───┴───┘\n"},
      {"title spans the columns and is centred",
       Table{"ab", {"id", "name"}, {{"1", "x"}}},
       "┌───────────┐\n"
       "│    AB     │\n"
       "│ ID │ NAME │\n"
       "├────┼──────┤\n"
       "│ 1  │ x    │\n"
       "└────┴──────┘\n"},
      {"wide title widens the columns evenly",
       Table{"operations", {"a", "b"}, {{"1", "2"}}},
       "┌────────────┐\n"
       "│ OPERATIONS │\n"
       "│ A    │ B   │\n"
       "├──────┼─────┤\n"
       "│ 1    │ 2   │\n"
       "└──────┴─────┘\n"},
      {"title above rows without header",
       Table{"t", {}, {{"1", "2"}}},
       "┌───────┐\n"
       "│   T   │\n"
       "├───┬───┤\n"
       "│ 1 │ 2 │\n"
       "└───┴───┘\n"},
      {"title and header without rows",
       Table{"items", {"id"}, {}},
       "┌───────┐\n"
       "│ ITEMS │\n"
       "│ ID    │\n"
       "└───────┘\n"},
      {"multi-line cells pad the shorter cells below",
       Table{"", {"k", "v"}, {{"a\nbb\n", "x"}, {"c", "y\nz"}}},
       "┌────┬───┐\n"
       "│ K  │ V │\n"
       "├────┼───┤\n"
       "│ a  │ x │\n"
       "│ bb │   │\n"
       "│    │   │\n"
       "│ c  │ y │\n"
       "│    │ z │\n"
       "└────┴───┘\n"},
      {"wide and combining characters align by display width",
       Table{"", {"n"}, {{"\u6771\u4eac"}, {"e\u0301e"}, {"\U0001F680!"}}},
       "┌──────┐\n"
       "│ N    │\n"
       "├──────┤\n"
       "│ \u6771\u4eac │\n"
       "│ e\u0301e   │\n"
       "│ \U0001F680!  │\n"
       "└──────┘\n"},
      {"only ascii letters are upper-cased",
       Table{"", {"caf\u00e9_1"}, {{"x"}}},
       "┌────────┐\n"
       "│ CAF\u00e9_1 │\n"
       "├────────┤\n"
       "│ x      │\n"
       "└────────┘\n"},
      {"empty header names keep the header row",
       Table{"", {"", ""}, {{"1", "2"}}},
       "┌───┬───┐\n"
       "│   │   │\n"
       "├───┼───┤\n"
       "│ 1 │ 2 │\n"
       "└───┴───┘\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(c.table, LightStyle()), c.want) << c.name;
  }
}

TEST(RenderTest, ColouredStylesWrapEveryLine) {
  Style style = StyleByName("colored-black-on-blue-white").value();
  style.headerColor = "H";
  style.rowColor = "R";
  style.rowAlternateColor = "S";
  struct Case {
    std::string name;
    Table table;
    std::string want;
  };
  // Colours alternate by row, not by drawn line: the first row covers two lines and both carry R,
  // the second carries S, the third R again. Title and header share H.
  const Case cases[] = {
      {"title, header and alternating rows",
       Table{"x", {"id", "name"}, {{"1", "a\nb"}, {"2", ""}, {"3", "c"}}},
       "\x1b[Hm    X     \x1b[0m\n"
       "\x1b[Hm ID  NAME \x1b[0m\n"
       "\x1b[Rm 1   a    \x1b[0m\n"
       "\x1b[Rm     b    \x1b[0m\n"
       "\x1b[Sm 2        \x1b[0m\n"
       "\x1b[Rm 3   c    \x1b[0m\n"},
      {"no columns draws nothing", Table{"x", {}, {}}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(c.table, style), c.want) << c.name;
  }
}

// Bytes is what the drawing writes, to the byte, so that reserving it
// makes room for a table of thousands of rows once: in every style, with
// titles, headers or neither, multi-line and short rows, wide, combining and
// coloured text, invalid UTF-8, and rows alternating in colour.
TEST(DrawingTest, BytesAreTheBytesDrawn) {
  // Among the edges covered are tables without columns, with and without a title, cells that end
  // in a line break or hold nothing else, and a colour sequence cut off before its final letter.
  std::vector<Table> tables = {
      Fixture(),
      Table{"", {}, {}},
      Table{"", {}, {{}, {}}},
      Table{"", {"id", "name"}, {}},
      Table{"items", {}, {}},
      Table{"", {}, {{"a", "bb"}, {"ccc", ""}}},
      Table{"operations", {"a", "b"}, {{"1"}, {"1", "2", "3"}}},
      Table{"t", {}, {{"a\nbb\n", "x"}, {"c", "y\nz"}, {"", "\n\n"}}},
      Table{"", {"n"}, {{"\u6771\u4eac"}, {"e\u0301e"}, {"\U0001F680!"}, {"\xff\xfe\x01\t"}}},
      Table{"", {"Type"}, {{"\x1b[32mNormal\x1b[0m"}, {"\x1b[1"}}},
  };
  Table keptCase{"x", {"Id"}, {{"1"}, {"2\n3"}, {"4"}}};
  keptCase.keepHeaderCase = true;
  tables.push_back(keptCase);
  std::vector<Style> styles = Styles();
  Style alternating = StyleByName("colored-black-on-blue-white").value();
  // The two row colours differ in length, 1 byte against 6, so a count that took one colour for
  // all the rows would not match the bytes drawn.
  alternating.rowColor = "1";
  alternating.rowAlternateColor = "30;106";
  styles.push_back(alternating);
  for (const Style& style : styles) {
    for (size_t i = 0; i < tables.size(); ++i) {
      const Table& t = tables[i];
      // The column count is fixed when Drawing is built, so it has to cover the longest row as
      // well as the header: two header names and a row of three cells make 3.
      size_t columns = t.header.size();
      for (const auto& row : t.rows) columns = std::max(columns, row.size());
      Drawing drawing(style, t.title, t.header, t.keepHeaderCase, columns);
      std::vector<std::vector<std::string_view>> rows;
      // These are views into the strings of t, which stays unchanged while the drawing uses them.
      for (const auto& row : t.rows) rows.emplace_back(row.begin(), row.end());
      // Any row may hold the widest cell of a column, so all are measured before the size is taken
      // or the head is drawn.
      for (const auto& row : rows) drawing.Measure(row);
      const size_t bytes = drawing.Bytes();
      std::string out;
      drawing.DrawHead(out);
      for (const auto& row : rows) drawing.DrawRow(out, row);
      drawing.DrawFoot(out);
      EXPECT_EQ(bytes, out.size()) << "style " << style.name << ", table " << i << ":\n" << out;
    }
  }
}

// A table drawn without lines, its header as given: colour sequences in cells
// take no room, so coloured and plain cells line up.
TEST(RenderTest, KeptHeaderCaseAndColouredCells) {
  Style plain = LightStyle();
  plain.drawLines = false;
  // The coloured Normal is 15 bytes but shows 6 columns. The widest cell, <unknown>, shows 9, so
  // Normal gets 3 blanks of padding, then one blank closing its cell and one opening the next: the
  // 5 before 5m.
  Table t{"", {"Type", "Age"}, {{"\x1b[32mNormal\x1b[0m", "5m"}, {"<unknown>", "1h"}}};
  t.keepHeaderCase = true;
  EXPECT_EQ(Render(t, plain),
            " Type       Age \n"
            " \x1b[32mNormal\x1b[0m     5m  \n"
            " <unknown>  1h  \n");
}

}  // namespace
}  // namespace tarvix::table
