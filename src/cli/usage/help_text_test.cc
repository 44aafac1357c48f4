/*
 * Checks the text routines that the help forms share against tables of inputs and exact outputs,
 * blanks and line breaks included. GenUsage is tested by itself first, and its results then serve
 * as the reference for AppendGenUsage with a WrapMemo. The last test covers the one-line summary
 * that ValueSpecOf makes from a flag's annotation.
 */
#include "cli/usage/help_text.h"

#include <gtest/gtest.h>

#include "cli/usage/value_spec.h"

namespace tarvix::usage {
namespace {

TEST(FormatUsageTest, CapitalAndFullStop) {
  struct Case {
    const char* in;
    const char* want;
  };
  // The stop goes before the line breaks at the end, so "two\n" gives "Two.\n". Text of line
  // breaks alone is returned as it is, and a first character without an upper case, such as a
  // digit, is left alone.
  const Case cases[] = {
      {"", ""},
      {"list everything", "List everything."},
      {"Ends here.", "Ends here."},
      {"éclair au chocolat", "Éclair au chocolat."},
      {"щука", "Щука."},
      {"two\n", "Two.\n"},
      {"two lines\nend here.\n\n", "Two lines\nend here.\n\n"},
      {"carriage\r\n", "Carriage.\r\n"},
      {"\n", "\n"},
      {"1 based", "1 based."},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatUsage(c.in), c.want) << c.in;
}

TEST(GenUsageTest, Layout) {
  struct Case {
    const char* name;
    const char* text;
    int ident, indent, width;
    const char* want;
  };
  // Traced for "wrap keeps the column": two blanks of indent and one before the text, then "one
  // two", fill exactly 10 bytes and still fit; "three" would make 16 and starts a new line. Only
  // line breaks are removed at the end, so an empty last line still leaves its indent blanks.
  const Case cases[] = {
      {"empty", "", 0, 5, 10, ""},
      {"no wrapping at width 0", "a long line of words here", 0, 5, 0, "      a long line of words here"},
      {"each line at the column", "first\n  second\n\nfourth\n", 0, 5, 0, "      first\n        second\n     \n      fourth\n     "},
      {"wrap keeps the column", "one two three four", 0, 2, 10, "   one two\n   three\n   four"},
      {"later lines add ident", "a\nb", 4, 2, 0, "   a\n       b"},
      {"wrapped first line continues at indent + ident", "aa bb cc", 3, 0, 6, " aa bb\n    cc"},
      {"wrapped indented line keeps its own blanks", "  aa bb cc", 0, 0, 6, "   aa\n   bb\n   cc"},
      {"negative width puts every word alone", "x y z", 0, 1, -3, "  x\n  y\n  z"},
      {"long word stands alone", "tiny enormousword x", 0, 0, 8, " tiny\n enormousword\n x"},
      {"blank-only long line gives its head", "          ", 0, 1, 3, "           "},
  };
  for (const Case& c : cases) EXPECT_EQ(GenUsage(c.text, c.ident, c.indent, c.width), c.want) << c.name;
}

// Lines broken once and then taken from the memo come out as if broken
// again: the same line as a first and as a later line, at other widths and
// indents, and after more lines than the memo keeps.
TEST(GenUsageTest, AMemoChangesNothing) {
  struct Call {
    std::string text;
    int ident, indent, width;
  };
  // The text that holds the same line twice has ident 0, so both lines have the same blanks and
  // the second can come from the memo. Where ident is 3, the first and later positions differ and
  // must not share an entry.
  std::vector<Call> calls = {
      {"aa bb cc", 3, 0, 6},
      {"x\naa bb cc", 3, 0, 6},  // the same line where later lines add ident
      {"aa bb cc", 3, 0, 5},
      {"aa bb cc", 3, 1, 6},
      {"  aa bb cc", 0, 0, 6},
      {"one two three four\none two three four", 0, 2, 10},
      {"tiny enormousword x", 0, 0, 8},
      {"          ", 0, 1, 3},
  };
  // Each of these is broken at width 12, since 2 + 1 + 5 + 1 + 4 is 13. Ten different lines are
  // more than the eight entries, so older ones get replaced.
  for (int n = 0; n < 10; ++n) calls.push_back({"word" + std::to_string(n) + " more words here", 0, 2, 12});
  WrapMemo memo;
  for (int round = 0; round < 2; ++round) {
    for (const Call& c : calls) {
      // Text already in the output must neither change nor slip into a kept layout.
      std::string got = "kept ";
      AppendGenUsage(got, c.text, c.ident, c.indent, c.width, &memo);
      EXPECT_EQ(got, "kept " + GenUsage(c.text, c.ident, c.indent, c.width))
          << "round " << round << ": " << c.text << " (" << c.ident << ", " << c.indent << ", " << c.width << ")";
    }
  }
}

TEST(PrintTypeTest, PlaceholdersAndLabels) {
  struct Case {
    const char* type;
    const char* placeholder;
    const char* label;
  };
  // The element type is what precedes "Slice" or "Array"; for "Slice" alone it is empty, which
  // leaves a label starting with a blank.
  const Case cases[] = {
      {"bool", "", "bool"},
      {"duration", "<value>", "duration: 2h30m10s"},
      {"timestamp", "<value>", "timestamp: 1970-01-31T02:30:59Z"},
      {"stringToString", "<[key1=value1[,key2=value2...]]>", "string->string"},
      {"intSlice", "<value1[,value2...]>", "int array"},
      {"stringArray", "<value1[,value2...]>", "string array"},
      {"enumSlice", "<value1[,value2...]>", "enum array"},
      {"Slice", "<value1[,value2...]>", " array"},
      {"enum", "<value>", "enum"},
      {"string", "<value>", "string"},
  };
  for (const Case& c : cases) {
    TypeText t = PrintType(c.type);
    EXPECT_EQ(t.placeholder, c.placeholder) << c.type;
    EXPECT_EQ(t.label, c.label) << c.type;
  }
}

TEST(ValueSpecTest, SummaryAndReading) {
  struct Case {
    const char* name;
    const char* annotation;
    const char* want;
  };
  // Limits are strings in the annotation, so 9223372036854775806 keeps all its digits. Both limits
  // together read as a range, one alone is named by itself, and an annotation that can't be
  // decoded gives an empty summary.
  const Case cases[] = {
      {"range and default", R"({"minimum":"1","maximum":"9223372036854775806","default":"3"})",
       "Range: `1` to `9223372036854775806`; default: `3`"},
      {"format and default", R"({"format":"quantity","default":"250Gi"})", "Format: `quantity`; default: `250Gi`"},
      {"maximum only", R"({"maximum":"5"})", "Maximum: `5`"},
      {"all parts", R"({"format":"f","minimum":"0","pattern":"^a$","examples":["a","b"]})",
       "Format: `f`; minimum: `0`; pattern: `^a$`; examples: `a`, `b`"},
      {"backquote in a value", R"({"default":"a`b"})", "Default: `` a`b ``"},
      {"nothing", "{}", ""},
      {"undecodable", "{", ""},
  };
  for (const Case& c : cases) {
    command::Flag f;
    f.annotations["tarvix_annotation_value_spec"] = {c.annotation};
    EXPECT_EQ(ValueSpecOf(f).Summary(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::usage
