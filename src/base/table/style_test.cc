/*
 * Pins down the list of named table styles and the two ways of choosing from it. The first tests
 * walk the shared list itself, checking its names and order and then the drawing data of each
 * entry. The others run tables of cases through the lookups, which treat an unmatched name
 * differently: StyleByName returns an error, StyleFromEnv the default style. Environment values
 * come from a map built for each case, so the process environment plays no part.
 */
#include "base/table/style.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "base/text/width.h"

namespace tarvix::table {
namespace {

TEST(StyleTest, NamesEveryStyleOnce) {
  const std::vector<std::string> want = {
      "default",
      "bold",
      "double",
      "rounded",
      "colored-bright",
      "colored-dark",
      "colored-black-on-blue-white",
      "colored-black-on-cyan-white",
      "colored-black-on-green-white",
      "colored-black-on-magenta-white",
      "colored-black-on-yellow-white",
      "colored-black-on-red-white",
      "colored-blue-white-on-black",
      "colored-cyan-white-on-black",
      "colored-green-white-on-black",
      "colored-magenta-white-on-black",
      "colored-red-white-on-black",
      "colored-yellow-white-on-black",
  };
  // Comparing whole vectors also catches a duplicate, a missing name or a changed order. Order
  // matters because LightStyle returns the first entry.
  std::vector<std::string> got;
  for (const Style& s : Styles()) got.push_back(s.name);
  EXPECT_EQ(got, want);
  EXPECT_EQ(LightStyle().name, "default");
}

// The renderer lays out line styles assuming one column per box character,
// and coloured styles must draw no lines at all.
TEST(StyleTest, LineStylesUseSingleColumnCharacters) {
  for (const Style& s : Styles()) {
    if (!s.drawLines) {
      EXPECT_FALSE(s.headerColor.empty()) << s.name;
      EXPECT_FALSE(s.rowColor.empty()) << s.name;
      // Without lines, alternating colours are what keep neighbouring data rows apart, so the two
      // must differ.
      EXPECT_NE(s.rowColor, s.rowAlternateColor) << s.name;
      continue;
    }
    const BoxChars& b = s.box;
    for (const std::string* c : {&b.topLeft, &b.topRight, &b.bottomLeft, &b.bottomRight, &b.topJoint,
                                 &b.bottomJoint, &b.leftJoint, &b.rightJoint, &b.middleJoint, &b.horizontal,
                                 &b.vertical}) {
      // Width is counted in display columns, not bytes: "─" takes three bytes in UTF-8 but one
      // column. The renderer repeats the horizontal character once per column of room, so a wider
      // one would push the borders out of line.
      EXPECT_EQ(text::DisplayWidth(*c), 1u) << s.name << " '" << *c << "'";
    }
    EXPECT_TRUE(s.headerColor.empty() && s.rowColor.empty() && s.rowAlternateColor.empty()) << s.name;
  }
}

TEST(StyleTest, StyleByNameMatchesExactly) {
  struct Case {
    std::string name;
    std::string lookup;
    std::string want;  // empty: an error
  };
  const Case cases[] = {
      {"default", "default", "default"},
      {"bold", "bold", "bold"},
      {"coloured", "colored-red-white-on-black", "colored-red-white-on-black"},
      {"wrong case", "Bold", ""},
      {"surrounding blanks", " bold ", ""},
      {"empty", "", ""},
      {"unknown", "light", ""},
      {"british spelling", "coloured-dark", ""},
  };
  for (const Case& c : cases) {
    Result<Style> got = StyleByName(c.lookup);
    if (c.want.empty()) {
      // ASSERT rather than EXPECT, since the next line reads the error, which only a failed result
      // holds.
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), "unknown table style \"" + c.lookup + "\"") << c.name;
    } else {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(got->name, c.want) << c.name;
    }
  }
}

TEST(StyleTest, StyleFromEnvFallsBackToLight) {
  struct Case {
    std::string name;
    std::optional<std::string> value;
    std::string want;
  };
  const Case cases[] = {
      {"unset", std::nullopt, "default"},
      {"empty", "", "default"},
      {"default", "default", "default"},
      {"bold", "bold", "bold"},
      {"double", "double", "double"},
      {"rounded", "rounded", "rounded"},
      {"coloured", "colored-dark", "colored-dark"},
      {"wrong case", "Bold", "default"},
      {"trailing blank", "bold ", "default"},
      {"unknown", "fancy", "default"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string, std::less<>> env;
    // An unset variable leaves the key out, while "" stores an empty value; both must end at the
    // default.
    if (c.value) env[std::string(kStyleEnvVar)] = *c.value;
    // A decoy: a lookup under the wrong name that hit it would yield "bold" where the unset case
    // wants "default".
    env["OTHER"] = "bold";
    const Style got = StyleFromEnv([&](std::string_view name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(got.name, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::table
